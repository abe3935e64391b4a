// The main window wired as the program wires it, every subsystem's commands
// attached: the fixture of the tests that follow a user's road through the
// program. Screenshots and the files a road writes are kept with the build.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "../support/MainWindowFixture.h"
#include "ProgramSetup.h"
#include "assistants/ui/FabricAssistantCommands.h"

namespace {

struct RoadFixture : WindowFixture {
  explicit RoadFixture(TMainWindowOptions options = {.Folder = "road"}) : WindowFixture(options) {}
  // The commands that reach the data module through DM(), as the program's
  // do, find this window's.
  TDMOwner dmBinding{dm};

  void Attach() override {
    InstallProgramHooks();
    // The start-up opens the library database, which the sheets' tables live in.
    if (!dm.DatabaseOpen()) dm.OpenDatabase(dm.Settings.DefaultYarnFolder);
    AttachProgramCommands(*form, dm);
  }
  // The new-fabric assistant's "Go", pressed as the user presses it once
  // opened has seen the assistant.
  template <class Form>
  void PressGoIn(std::function<void(QDialog&)> opened) {
    FabricAssistantDialogRunner() = [opened](QDialog& d) {
      auto* f = dynamic_cast<Form*>(&d);
      EXPECT_NE(f, nullptr);
      if (!f) return int(QDialog::Rejected);
      opened(d);
      f->GoBtn->click();
      return d.result();
    };
  }
  // A picture of what the user sees, kept under screenshots/road/.
  void KeepScreenshot(QWidget& w, const std::string& name) {
    QApplication::processEvents();
    QDir().mkpath(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOT_DIR "/") + name))) << name;
  }
  // A four-colour picture of 240 x 240, squares of 60 in diagonal rows,
  // written into the test's folder: the design of a new jacquard fabric.
  std::string FourColourPicture(const std::string& name) {
    QImage image(240, 240, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(30, 40, 200), qRgb(230, 220, 40)};
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 240; ++x) image.setPixel(x, y, colours[(x / 60 + y / 60) % 4]);
    const std::string picture = dir + name;
    EXPECT_TRUE(image.save(QString::fromStdString(picture))) << picture;
    return picture;
  }
  // A file the road wrote, copied under artifacts/road/ for a person to look at.
  void KeepArtifact(const std::string& path, const std::string& name) {
    std::filesystem::create_directories(WEAVE_ARTIFACT_DIR);
    std::error_code ec;
    std::filesystem::copy_file(path, std::string(WEAVE_ARTIFACT_DIR "/") + name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << path << ": " << ec.message();
  }
};

}  // namespace
