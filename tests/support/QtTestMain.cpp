// One QApplication for every ui test executable, offscreen, with the source tree's resources.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    // What a test saves in the user's documents (sheet templates, lists) stays
    // with this process: no file of one run reaches another's windows.
    char documents[] = "/tmp/weave-ui-documents-XXXXXX";
    if (::mkdtemp(documents)) {
      documents_ = documents;
      ::setenv("XDG_DOCUMENTS_DIR", documents, 1);
    }
    app_ = new QApplication(argc, argv);
    SetResourcesFolder(WEAVE_RESOURCES_DIR "/");
  }
  void TearDown() override {
    delete app_;
    if (!documents_.empty()) std::filesystem::remove_all(documents_);
  }

private:
  QApplication* app_ = nullptr;
  std::string documents_;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
