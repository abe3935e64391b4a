/*
 * Tests two services of the main window base through a stub subclass: opening windows by name, and
 * the global MainForm pointer that clears itself. OfferWindow registers a factory under a name,
 * OpenWindow calls it with the caller's arguments and hands back its widget, and a name nobody
 * offered gives a null pointer.
 */
#include "frame/ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <stdexcept>

namespace {

// The least main window: what the frame's own services need, nothing of the program's.
class TBareMainWindow : public TMainWindow {
public:
  // Members that return a reference to something the stub lacks throw, so a test that reaches one
  // fails at once; those that return a pointer give null.
  TMainActions& Actions() const override { throw std::logic_error("no actions"); }
  TRibbon* Ribbon() const override { return nullptr; }
  QMdiArea* DocumentArea() const override { return nullptr; }
  QLabel* StatusPanel(int) const override { return nullptr; }
  QProgressBar* StatusProgress() const override { return nullptr; }
  QToolBar* ColourStrip() const override { return nullptr; }
  QWidget* ColourBox() const override { return nullptr; }
  QDockWidget* Panel(const QString&) const override { return nullptr; }
  QLabel* TitleLabel() const override { return nullptr; }
  const TSettingsFolders& Folders() const override { return folders_; }
  TRecentFileList& RecentFiles() override { throw std::logic_error("no recent files"); }
  TRecentFileList& RecentHarnessTies() override { throw std::logic_error("no recent files"); }
  IDocumentServices& Document() const override { throw std::logic_error("no document"); }
  bool OpenFabricFile(const QString&) override { return false; }
  void UpdateTitleLabel() override {}
  void ShowMaximizedDocumentWindow(QWidget*) override {}

private:
  TSettingsFolders folders_{"cfg/", "data/", "docs/"};
};

TEST(MainWindow, OpensTheWindowsOfferedByNameWithTheCallersArguments) {
  TBareMainWindow window;
  EXPECT_FALSE(window.OffersWindow("FullRepeat"));
  EXPECT_EQ(window.OpenWindow("FullRepeat"), nullptr);

  std::map<std::string, std::string> received;
  window.OfferWindow("FullRepeat", [&](const std::map<std::string, std::string>& arguments) -> QWidget* {
    received = arguments;
    // The window is the label's parent and deletes it, so the test does not.
    auto* label = new QLabel(&window);
    label->setObjectName("FullRepeatView");
    return label;
  });
  ASSERT_TRUE(window.OffersWindow("FullRepeat"));
  QWidget* opened = window.OpenWindow("FullRepeat", {{"mode", "real scale"}});
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->objectName(), "FullRepeatView");
  EXPECT_EQ(received.at("mode"), "real scale");
  // Another name stays unknown.
  EXPECT_EQ(window.OpenWindow("Catalogue"), nullptr);
}

TEST(MainWindow, TheOneMainWindowIsForgottenWhenItGoes) {
  auto window = std::make_unique<TBareMainWindow>();
  // MainForm does not own the window: the unique_ptr destroys it, and the pointer must then read
  // null instead of dangling.
  MainForm = window.get();
  EXPECT_EQ(MainForm.data(), window.get());
  window.reset();
  EXPECT_TRUE(MainForm.isNull());
}

}  // namespace
