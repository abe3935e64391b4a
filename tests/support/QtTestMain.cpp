// One QApplication for every ui test executable, offscreen, with the source tree's resources.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Folders.h"

namespace {
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "weave_ui_tests";
    static char* argv[] = {name, nullptr};
    // The tests never need a screen; ctest's environment may not say so.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc, argv);
    SetResourcesFolder(WEAVE_RESOURCES_DIR "/");
  }
  void TearDown() override { delete app_; }

private:
  QApplication* app_ = nullptr;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
