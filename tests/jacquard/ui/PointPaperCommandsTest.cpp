/*
 * Triggers the lisage print action twice, first with no point-paper window and then with one, and
 * checks that only the second run reaches the print dialog hook. The hook is a shared replaceable
 * function, so the test swaps in a lambda that prints to a PDF in the test folder, and the fixture
 * puts the original back afterwards.
 */
#include "jacquard/ui/PointPaperCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <filesystem>

#include "../JacquardFixture.h"
#include "../../support/MainWindowFixture.h"
#include "document/MainWindowHooks.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

class PointPaperCommandsTest : public WindowFixture {
 protected:
  PointPaperCommandsTest() : WindowFixture({"ppcmd", 3, false}) {}
  void Attach() override { AttachJacquardCommands(*form, dm); }
  void SetUp() override {
    WindowFixture::SetUp();
    saved_ = LisagePrintDialogs();
  }
  // The order matters: the window goes before the base fixture is torn down, and the design it was
  // built on goes last because the window holds its raw pointer.
  void TearDown() override {
    LisagePrintDialogs() = saved_;
    point_.reset();
    WindowFixture::TearDown();
    design_.reset();
  }

  std::unique_ptr<TJacquardDesign> design_;
  std::unique_ptr<TJacquardFrom> point_;
  std::function<void(TJacquardFrom&, QPrinter&)> saved_;
};

TEST_F(PointPaperCommandsTest, ThePrintOfTheLisageNeedsTheOpenWindow) {
  QAction* print = form->Actions().Find("ActPrintLisage");
  ASSERT_NE(print, nullptr);
  int runs = 0;
  TJacquardFrom* printed = nullptr;
  // The lambda captures locals by reference, so it must not run after the test body returns;
  // TearDown replaces it.
  LisagePrintDialogs() = [&](TJacquardFrom& window, QPrinter& printer) {
    ++runs;
    printed = &window;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "lisage.pdf"));
    window.PrintLisage(printer);
  };
  print->trigger();
  EXPECT_EQ(runs, 0) << "no point-paper window";
  jacfix::Design(dm.Doc(), 8, 8, 2);
  dm.Doc().JacquardCellWeaves[1][0][0] = jacfix::Weave({"01", "10"});
  dm.Doc().JacquardCellWeaveNames[1][0][0] = "Toile";
  design_ = std::make_unique<TJacquardDesign>(dm);
  point_ = std::make_unique<TJacquardFrom>(dm, design_.get());
  // The window is built directly here, so the global is set by hand before the second trigger.
  JacquardForm = point_.get();
  print->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(printed, point_.get());
  const auto bytes = ReadFileBytes(dir + "lisage.pdf");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
}

}  // namespace
