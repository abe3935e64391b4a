/*
 * Plays the companion program against the main window's MEC server: a client on a second thread
 * connects to the server's local socket and makes two calls, while the test's own thread goes on
 * handling events. XDG_RUNTIME_DIR is pointed at a private folder before the window is built, so
 * the socket path is known in advance, and is put back at the end. An observer on the data module
 * counts the redraws that the calls cause.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "document/DM.h"
#include "document/FabricObserver.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/MECLibrary.h"
#include "jacquard/MECServer.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LocalSocket.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainForm.h"

namespace main_form_server_test {

// The count needs no lock: the redraw is expected on the interface thread, which is also the one
// that reads it.
struct RedrawCounter : IFabricObserver {
  int draws = 0;
  void DrawDesignView() override { ++draws; }
};

// Runs the companion's calls on a thread of their own while this one, the
// interface thread, goes on handling events.
template <class F>
void WithCompanion(F calls) {
  std::atomic<bool> done{false};
  std::thread companion([&] {
    calls();
    done = true;
  });
  for (int i = 0; i < 1000 && !done; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  companion.join();
  // One last pass delivers what was queued for this thread after the loop saw done, such as a
  // redraw posted behind the reply.
  QApplication::processEvents();
}

TEST(MainFormServer, TheWindowServesThePointPaperOnItsOwnThreadAndStopsAtShutdown) {
  TScopedScriptedUI ui;
  const std::string dir = PrivateTempFolder() + "mecserver-" + NewGuidText();
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may change the text getenv points to; the pointer itself then only tells
  // unset from empty.
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);

  TSettingsFolders folders{dir + "/cfg/", dir + "/data/", dir + "/docs/"};
  ForceDirectories(folders.SettingsFolder);
  ForceDirectories(folders.AppDataProductFolder);
  TDM dm{std::make_unique<TFabricDocument>(7)};
  auto form = std::make_unique<TMainForm>(folders);
  ASSERT_TRUE(form->StartMECServer(dm));
  const std::string path = dir + "/Vexa-Weave/MECNamedPipeServer";
  EXPECT_EQ(form->MECServer()->Socket().Path(), path);

  auto design = std::make_shared<TZDataBitMap>();
  design->AllocateInMemory(6, 4, pf8bit, false, TPalArray(3));
  dm.Doc().DesignImage = design;
  RedrawCounter view;
  dm.AttachObserver(&view);
  std::optional<bool> loaded;
  bool updated = false;
  WithCompanion([&] {
    TLocalSocketClient client;
    // A failed ASSERT leaves only this lambda; the checks after it still run and find loaded
    // empty.
    ASSERT_TRUE(client.Connect(path));
    TMECService_Proxy proxy(client);
    loaded = proxy.AsMECInWeave();
    updated = proxy.UpdateWeave();
  });
  EXPECT_EQ(loaded, true);
  EXPECT_TRUE(updated);
  EXPECT_EQ(view.draws, 1) << "the redraw ran after the reply, on the window's thread";
  // view is declared after dm and so destroyed first; it must not stay attached.
  dm.DetachObserver(&view);

  form.reset();
  EXPECT_FALSE(std::filesystem::exists(path)) << "the window's end stops the server";
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(dir);
}

}  // namespace main_form_server_test
