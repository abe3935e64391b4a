#include "jacquard/ui/PointPaperCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <filesystem>

#include "../JacquardFixture.h"
#include "document/MainWindowHooks.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

class PointPaperCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserInterface(&ui_);
    dir_ = PrivateTempFolder() + "ppcmd-" + NewGuidText() + "/";
    TSettingsFolders f{dir_ + "cfg/", dir_ + "data/", dir_ + "docs/"};
    ForceDirectories(f.SettingsFolder);
    ForceDirectories(f.AppDataProductFolder);
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    main_ = std::make_unique<TMainForm>(f);
    MainForm = main_.get();
    SetMainWindowHooks(main_.get());
    AttachJacquardCommands(*main_, *dm_);
    saved_ = LisagePrintDialogs();
  }
  void TearDown() override {
    LisagePrintDialogs() = saved_;
    point_.reset();
    SetMainWindowHooks(nullptr);
    main_->SkipCloseConfirmation = true;
    main_.reset();
    MainForm = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    design_.reset();
    dm_.reset();
    SetUserInterface(nullptr);
    std::filesystem::remove_all(dir_);
  }

  TScriptedUserInterface ui_;
  std::string dir_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TJacquardDesign> design_;
  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TJacquardFrom> point_;
  std::function<void(TJacquardFrom&, QPrinter&)> saved_;
};

TEST_F(PointPaperCommandsTest, ThePrintOfTheLisageNeedsTheOpenWindow) {
  QAction* print = main_->Actions().Find("ActPrintLisage");
  ASSERT_NE(print, nullptr);
  int runs = 0;
  TJacquardFrom* printed = nullptr;
  LisagePrintDialogs() = [&](TJacquardFrom& form, QPrinter& printer) {
    ++runs;
    printed = &form;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir_ + "lisage.pdf"));
    form.PrintLisage(printer);
  };
  print->trigger();
  EXPECT_EQ(runs, 0) << "no point-paper window";
  jacfix::Design(dm_->Doc(), 8, 8, 2);
  dm_->Doc().JacquardCellWeaves[1][0][0] = jacfix::Weave({"01", "10"});
  dm_->Doc().JacquardCellWeaveNames[1][0][0] = "Toile";
  design_ = std::make_unique<TJacquardDesign>(*dm_);
  point_ = std::make_unique<TJacquardFrom>(*dm_, design_.get());
  JacquardForm = point_.get();
  print->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(printed, point_.get());
  const auto bytes = ReadFileBytes(dir_ + "lisage.pdf");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
}

}  // namespace
