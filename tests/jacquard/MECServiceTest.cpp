#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/OwnerLoop.h"
#include "JacquardFixture.h"
#include "document/FabricObserver.h"
#include "jacquard/MECServer.h"
#include "jacquard/MECService.h"
#include "platform/UserInterface.h"

namespace mec_service_test {

using namespace std::chrono_literals;

// The server on a socket of the test's own folder, a companion connected to
// it, and a thread that stands for the user-interface thread.
struct MECServiceTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  std::string folder;
  TOwnerLoop gui;
  TMECServer server{dm, gui.Poster()};
  TLocalSocketClient client;
  TMECService_Proxy proxy{client, 5000};

  void SetUp() override {
    std::string t = ::testing::TempDir() + "mecXXXXXX";
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    folder = t;
  }
  void TearDown() override {
    client.Close();
    server.Stop();
    gui.Drain();
    d.DesignImage.reset();
    std::filesystem::remove_all(folder);
  }
  void Start(TLocalServerOptions options = {}) {
    std::string error;
    ASSERT_TRUE(server.Start(folder + "/MECNamedPipeServer", std::move(options), &error)) << error;
    ASSERT_TRUE(client.Connect(folder + "/MECNamedPipeServer", &error)) << error;
  }
  // A 400 x 300 design in a 256-entry palette, mapped from a file of its own.
  std::string MappedDesign() {
    const std::string file = folder + "/design.bmp";
    auto map = std::make_shared<TZDataBitMap>();
    TPalArray palette(256);
    map->Allocate(mmDisk, file, 400, 300, pf8bit, false, palette);
    d.JacquardMode = true;
    d.DesignImage = map;
    d.DesignColourCount = 256;
    return file;
  }
};

// Counts the point-paper redraws and the thread they ran on.
struct RedrawCounter : IFabricObserver {
  std::atomic<int> draws{0};
  std::thread::id thread;
  void DrawDesignView() override {
    ++draws;
    thread = std::this_thread::get_id();
  }
};

TEST_F(MECServiceTest, TheCompanionGetsSumsTimeAndWhetherADesignIsLoaded) {
  Start();
  EXPECT_EQ(proxy.Sum(2, 3), 5);
  EXPECT_EQ(proxy.Sum(2147483647, 1), -2147483647 - 1) << "32-bit arithmetic wraps";
  EXPECT_EQ(proxy.AsMECInWeave(), false);
  jacfix::Design(d, 8, 6, 3);
  EXPECT_EQ(proxy.AsMECInWeave(), true);

  // Now in days since 30 December 1899, local time, worked out apart.
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const double expected = 25569.0 + double(t + local.tm_gmtoff) / 86400.0;
  auto now = proxy.GetServerTime();
  ASSERT_TRUE(now) << proxy.LastError();
  EXPECT_NEAR(*now, expected, 5.0 / 86400.0);
}

TEST_F(MECServiceTest, AMappedDesignGivesItsSizeColoursAndFile) {
  Start();
  std::int32_t w = 0, h = 0, n = 0;
  bool mapped = true;
  std::string name = "stale";
  // Without a design: false, zero sizes, an empty name.
  EXPECT_EQ(proxy.GetMECFromweave(w, h, n, mapped, name), false) << proxy.LastError();
  EXPECT_EQ(std::tie(w, h, n, mapped), std::make_tuple(0, 0, 0, false));
  EXPECT_EQ(name, "");

  const std::string file = MappedDesign();
  w = 1, h = 2, n = 3, mapped = false;  // the incoming values are not read
  EXPECT_EQ(proxy.GetMECFromweave(w, h, n, mapped, name), true) << proxy.LastError();
  EXPECT_EQ(std::tie(w, h, n, mapped), std::make_tuple(400, 300, 256, true));
  EXPECT_EQ(name, file);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(MappedFileSizeOf(*d.DesignImage), std::uint64_t(st.st_size));

  // A design in memory names no file.
  jacfix::Design(d, 5, 4, 2);
  EXPECT_EQ(proxy.GetMECFromweave(w, h, n, mapped, name), true);
  EXPECT_EQ(std::tie(w, h, n, mapped), std::make_tuple(5, 4, 2, false));
  EXPECT_EQ(name, "");
}

TEST_F(MECServiceTest, UpdateWeaveRepliesAndPostsTheRedrawOnTheInterfaceThread) {
  Start();
  EXPECT_TRUE(proxy.UpdateWeave()) << "no design, no form: still a reply";
  jacfix::Design(d, 8, 6, 3);
  EXPECT_TRUE(proxy.UpdateWeave()) << "the form is closed: nothing to redraw, still a reply";
  // The redraws posted so far have run before the form comes.
  gui.Drain();
  RedrawCounter form;
  dm.AttachObserver(&form);
  EXPECT_TRUE(proxy.UpdateWeave());
  gui.Drain();
  dm.DetachObserver(&form);
  EXPECT_EQ(form.draws, 1);
  EXPECT_EQ(form.thread, gui.Id());
}

TEST_F(MECServiceTest, RequestsWaitForTheInterfaceThreadWithinATimeOut) {
  server.RequestTimeout = 100ms;
  Start();
  jacfix::Design(d, 8, 6, 3);
  gui.Hold(true);
  EXPECT_FALSE(proxy.AsMECInWeave());
  EXPECT_NE(proxy.LastError().find("busy"), std::string::npos) << proxy.LastError();
  gui.Hold(false);
  EXPECT_EQ(proxy.AsMECInWeave(), true) << "the connection goes on after a busy reply";

  // Shutting down releases a request that waits for the interface thread.
  // Waits far past the test's own time limit on both sides: only the stop can end them in time.
  server.RequestTimeout = 24h;
  TMECService_Proxy patient{client, 24 * 3600 * 1000};
  gui.Drain();
  gui.Hold(true);
  std::atomic<bool> answered{true};
  std::thread companion([&] { answered = patient.Sum(1, 1).has_value(); });
  gui.WaitForQueued(1);
  server.Stop();
  companion.join();
  EXPECT_FALSE(answered);
  gui.Hold(false);
}

TEST_F(MECServiceTest, UnknownRequestsAndBadFramesAreRefused) {
  TLocalServerOptions options;
  options.MaxFrameBytes = 4096;
  Start(options);
  TMECMessage nope;
  nope.Name = "DeleteEverything";
  auto reply = client.Call(EncodeMECMessage(nope));
  ASSERT_TRUE(reply) << client.LastError();
  TMECMessage r = DecodeMECMessage(*reply);
  EXPECT_EQ(r.Name, "Error");
  EXPECT_EQ(r.String("Message"), "Unknown message DeleteEverything");

  const std::uint8_t oversized[] = {0x01, 0x10, 0x00, 0x00};  // 4097 bytes announced
  ASSERT_TRUE(client.SendRaw(oversized, sizeof oversized));
  EXPECT_TRUE(client.ServerClosed(3000));
  ASSERT_TRUE(client.Connect(server.Socket().Path()));
  const std::uint8_t shortFrame[] = {0x20, 0x00, 0x00, 0x00, 0x0A, 0x00};
  ASSERT_TRUE(client.SendRaw(shortFrame, sizeof shortFrame));
  client.ShutdownSending();
  EXPECT_TRUE(client.ServerClosed(3000));
  EXPECT_EQ(server.Socket().RefusedFrames(), 2);
}

TEST_F(MECServiceTest, APeerOfAnotherUserIsRefused) {
  TLocalServerOptions options;
  // Stands for SO_PEERCRED reporting another uid.
  options.AcceptPeer = [](const TPeerCredentials& peer) { return peer.Uid == std::int64_t(::geteuid()) + 1; };
  Start(options);
  EXPECT_FALSE(proxy.Sum(2, 3));
  EXPECT_EQ(server.Socket().RefusedPeers(), 1);
  EXPECT_EQ(server.Socket().ServedFrames(), 0);
}

TEST_F(MECServiceTest, AFileOfAnotherSizeIsRefusedAndTheDesignKept) {
  Start();
  const std::string file = MappedDesign();
  const TZDataBitMap* design = d.DesignImage.get();
  EXPECT_TRUE(proxy.ImagePropertiesChangedInPoint(400, 300, 256)) << proxy.LastError();
  EXPECT_FALSE(proxy.ImagePropertiesChangedInPoint(401, 300, 256)) << "a size the design cannot take";
  EXPECT_NE(proxy.LastError().find("401 x 300"), std::string::npos) << proxy.LastError();

  // The companion has written a larger picture into the design's file.
  std::ofstream(file, std::ios::app | std::ios::binary) << std::string(4000, '\0');
  EXPECT_FALSE(proxy.ImagePropertiesChangedInPoint(400, 300, 256));
  EXPECT_NE(proxy.LastError().find("refused"), std::string::npos) << proxy.LastError();
  // The redraws posted so far have run before the form comes.
  gui.Drain();
  RedrawCounter form;
  dm.AttachObserver(&form);
  EXPECT_FALSE(proxy.UpdateWeave());
  gui.Drain();
  dm.DetachObserver(&form);
  EXPECT_EQ(form.draws, 0) << "no redraw over a file that no longer fits";
  EXPECT_EQ(d.DesignImage.get(), design);
  EXPECT_EQ(d.DesignImage->Width(), 400);
  ASSERT_EQ(ui.Messages.size(), 3u) << "the user is told each time";
  EXPECT_NE(ui.Messages[2].find(file), std::string::npos) << ui.Messages[2];
}

}  // namespace mec_service_test
