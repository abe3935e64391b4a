/*
 * Opens a real preview through the report run and works it by its actions, zoom box and close,
 * checking page text, zoom, files and pixels. The fixture prepares a four-page report, one page
 * per colourway, and the tests move through it or change it. Dialogs are answered from lists
 * queued in the fixture beforehand. The later tests grab the window as an image and compare it
 * with the display items the report holds, and check the window's size against the screen's.
 */
#include "reports/ui/CustPreviewF.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "../../support/ScreenRun.h"
#include "ReportUiFixture.h"

namespace {

// A failed expectation in a constructor doesn't stop the test, so the tests assert Form themselves
// before using it. Form is only borrowed from FrontEnd and isn't updated when a preview closes or
// a new one opens. That is why the destructor asks FrontEnd again: the test may have closed the
// preview already.
struct TPreviewCase : TReportUiCase {
  TCustPreviewForm* Form = nullptr;
  TPreviewCase() {
    Run.RunFabricReport(ReportPreview);
    Form = FrontEnd.Preview();
    EXPECT_NE(Form, nullptr);
    QApplication::processEvents();
  }
  ~TPreviewCase() {
    if (FrontEnd.Preview()) FrontEnd.Preview()->close();
    QApplication::processEvents();
  }
  QString Page() const { return Form->PageE()->text(); }
};

// Dropping the current item first makes the box hold free text rather than a list choice. The
// handler is then called directly, as the last step, so it reads the new text.
void TypeZoom(TCustPreviewForm& form, const QString& text) {
  form.ZoomCB()->setCurrentIndex(-1);
  form.ZoomCB()->setEditText(text);
  form.ZoomCBChange();
}

}  // namespace

TEST(CustPreviewForm, PagesForwardAndBackShowingPageAndCount) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  EXPECT_EQ(f.Page(), "1 / 4");
  f.Form->Action("NextPageBtn")->trigger();
  EXPECT_EQ(f.Page(), "2 / 4");
  f.Form->Action("LastPageBtn")->trigger();
  EXPECT_EQ(f.Page(), "4 / 4");
  f.Form->Action("NextPageBtn")->trigger();
  EXPECT_EQ(f.Page(), "4 / 4") << "no page after the last";
  f.Form->Action("PrevPageBtn")->trigger();
  EXPECT_EQ(f.Page(), "3 / 4");
  f.Form->Action("FirstPageBtn")->trigger();
  EXPECT_EQ(f.Page(), "1 / 4");
}

TEST(CustPreviewForm, ZoomBoxTakesTypedPercentAndItsLastItems) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  EXPECT_EQ(f.Form->ZoomMode(), TPreviewZoomMode::WholePage) << "whole page when shown";
  TypeZoom(*f.Form, "150 %");
  EXPECT_DOUBLE_EQ(f.Form->Zoom(), 1.5);
  EXPECT_EQ(f.Form->ZoomCB()->currentText(), "150%");
  // Index 6 is chosen by position, and the handler must turn it into page width without parsing
  // the item's wording.
  f.Form->ZoomCB()->setCurrentIndex(6);
  f.Form->ZoomCBChange();
  EXPECT_EQ(f.Form->ZoomMode(), TPreviewZoomMode::PageWidth) << "the seventh item, whatever it reads";
  EXPECT_TRUE(f.Form->Action("ZoomPageWidthB")->isChecked());
  f.Form->Action("Zoom100Btn")->trigger();
  EXPECT_DOUBLE_EQ(f.Form->Zoom(), 1.0);
  EXPECT_EQ(f.Form->ZoomCB()->currentText(), "100%");
  TypeZoom(*f.Form, "");
  EXPECT_DOUBLE_EQ(f.Form->Zoom(), 1.0) << "an empty text changes nothing";
}

TEST(CustPreviewForm, SearchGoesToTheNextPageHoldingTheText) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  // Every page's warp arrangement lists the four colourways: the next page holds any of them.
  f.Ui.InputAnswers = {std::string("coloris 2"), std::string("no such text")};
  // Answers are taken in order, one per search. The first is in lower case while the sheet prints
  // "Coloris 2", so case is ignored. Page 1 holds the text too, yet the search lands on page 2
  // because it starts after the current page. The second finds nothing, so the page stays and a
  // message quotes the text.
  f.Form->Action("FindBtn")->trigger();
  EXPECT_EQ(f.Page(), "2 / 4");
  f.Form->Action("FindBtn")->trigger();
  EXPECT_EQ(f.Page(), "2 / 4");
  ASSERT_FALSE(f.Ui.Messages.empty());
  EXPECT_NE(f.Ui.Messages.back().find("no such text"), std::string::npos);
}

TEST(CustPreviewForm, DeletePageThenSaveAndOpenThePreparedReport) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  f.Form->Action("NextPageBtn")->trigger();
  // Deleting page 2 of 4 keeps the position, so the former third page is now shown as "2 / 3".
  f.Form->Action("DeleteBtn")->trigger();
  EXPECT_EQ(f.Page(), "2 / 3");
  // The title is the topmost text naming a colourway.
  auto title = [&f](int page) {
    // Items needn't be in vertical order, so the smallest Y wins. A page without such a text gives
    // an empty string.
    const TDisplayItem* top = nullptr;
    for (const auto& i : f.Form->Report().Pages[std::size_t(page)].Items)
      if (i.Kind == TDisplayKind::Text && i.Text.find("Coloris") != std::string::npos && (!top || i.Y < top->Y)) top = &i;
    return top ? top->Text : std::string();
  };
  EXPECT_EQ((std::vector<std::string>{title(0), title(1), title(2)}),
            (std::vector<std::string>{"Article : Demo   -   Coloris 0", "Article : Demo   -   Coloris 2", "Article : Demo   -   Coloris 3"}))
      << "the page of colourway 1 is gone";
  const std::string file = f.Folder + "kept.vrp";
  // The first answer serves the save dialog, the second the open dialog.
  f.Ui.FileAnswers = {file, file};
  f.Form->Action("SaveBtn")->trigger();
  ASSERT_TRUE(FileExists(file));
  // Two more deletions go from "2 / 3" to a single page, so the "1 / 3" after opening can only
  // come from the saved file.
  f.Form->Action("DeleteBtn")->trigger();
  f.Form->Action("DeleteBtn")->trigger();
  EXPECT_EQ(f.Page(), "1 / 1");
  f.Form->Action("OpenBtn")->trigger();
  EXPECT_EQ(f.Page(), "1 / 3");
  EXPECT_EQ(f.Form->Report().Name, "Fiche technique de Demo");
}

TEST(CustPreviewForm, PrintAndExportAreOffWhilePreparing) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  f.Form->UpdateActions();
  EXPECT_TRUE(f.Form->Action("ActPrint")->isEnabled());
  EXPECT_TRUE(f.Form->Action("ActExport")->isEnabled());
  // The flag alone doesn't change the actions: UpdateActions has to run after it to bring their
  // enabled state up to date.
  f.Run.ReportPreparing = true;
  f.Form->UpdateActions();
  EXPECT_FALSE(f.Form->Action("ActPrint")->isEnabled());
  EXPECT_FALSE(f.Form->Action("ActExport")->isEnabled());
  // Called directly, this bypasses the disabled action, so Print must check the flag itself. The
  // dialog count staying at 0 shows that it does.
  f.Form->Print();
  EXPECT_EQ(f.PrinterDialogs, 0);
  f.Run.ReportPreparing = false;
  f.Form->Print();
  EXPECT_EQ(f.PrinterDialogs, 1) << "a preview's print goes to the printer";
}

TEST(CustPreviewForm, ClosingEmptiesTheTablesAndGivesTheColourwayBack) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  EXPECT_FALSE(f.TablesEmpty()) << "the preview keeps its rows";
  // Moved away from 2 on purpose: the value checked after closing then proves that closing
  // restores the colourway the report started with.
  f.D().CurrentColourway = 0;
  f.Form->close();
  QApplication::processEvents();
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
  EXPECT_FALSE(f.FrontEnd.PreviewOpen());
  f.Run.RunFabricReport(ReportPreview);
  EXPECT_TRUE(f.FrontEnd.PreviewOpen()) << "a new preview once the first is closed";
}

TEST(CustPreviewForm, ScreenshotOfTheSheet) {
  TPreviewCase f;
  ASSERT_TRUE(f.Form);
  f.Form->resize(900, 1000);
  f.Form->ApplyZoom({TPreviewZoomMode::WholePage, 1});
  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  const QImage shot = f.Form->grab().toImage();
  EXPECT_TRUE(shot.save(QString(WEAVE_SCREENSHOT_DIR) + "/report-preview.png"));
  // Every drawing and grid of the first page is drawn where the page has it:
  // the paper starts 10 pixels into the page view, at its zoom.
  QWidget* view = f.Form->findChild<QScrollArea*>()->widget();
  ASSERT_NE(view, nullptr);
  // Mapped into the form's coordinates, because the screenshot is of the whole form and not of the
  // page view.
  const QPointF paper = QPointF(view->mapTo(f.Form, QPoint(10, 10)));
  // Items are measured in tenths of a millimetre, 254 to the inch. At 96 dpi and zoom 0.5 one unit
  // is about 0.19 pixels, so a page 2100 units wide takes about 397.
  const double scale = f.Form->Zoom() * view->logicalDpiX() / 254.0;
  int drawings = 0;
  for (const TDisplayItem& item : f.Form->Report().Pages[0].Items) {
    if (item.Kind != TDisplayKind::Image && item.Kind != TDisplayKind::Cells) continue;
    ++drawings;
    // Clipping to the screenshot keeps the pixel reads below within the image.
    const QRect box = QRectF(paper + QPointF(item.X, item.Y) * scale, QSizeF(item.W, item.H) * scale).toRect() & shot.rect();
    // Anything but opaque white counts as ink, and more than one percent is needed: a box of 100
    // by 80 pixels must have over 80 inked.
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) inked += shot.pixel(x, y) != 0xFFFFFFFFu;
    EXPECT_GT(inked, box.width() * box.height() / 100) << "a blank drawing at " << item.X << "," << item.Y;
  }
  EXPECT_GE(drawings, 3) << "the weave, the drafting and the peg plan at least";

  // The weave block, the leftmost rows of cells, shows the fabric's 2/2
  // twill as the user sees it: pick 0 at the bottom, each cell dark where the
  // pick raises its shaft and light where it does not.
  std::vector<const TDisplayItem*> weave;
  for (const TDisplayItem& item : f.Form->Report().Pages[0].Items) {
    if (item.Kind != TDisplayKind::Cells) continue;
    // A row further left than those gathered starts the collection again. Rows at X 500, 500, 300,
    // 300, 500 leave just the two at 300.
    if (!weave.empty() && item.X < weave[0]->X) weave.clear();
    if (weave.empty() || item.X == weave[0]->X) weave.push_back(&item);
  }
  // Y grows downwards, so descending order puts the bottom row at index 0, where pick 0 belongs.
  std::sort(weave.begin(), weave.end(), [](auto* a, auto* b) { return a->Y > b->Y; });
  const auto& d = f.D();
  // One row of cells per pick is required before the loop below indexes weave by pick.
  ASSERT_EQ(int(weave.size()), d.PegPlanPicks);
  int dark = 0;
  for (int pick = 0; pick < d.PegPlanPicks; ++pick) {
    const TDisplayItem& row = *weave[std::size_t(pick)];
    ASSERT_EQ(row.Image->Width, d.ShaftCount);
    for (int shaft = 0; shaft < d.ShaftCount; ++shaft) {
      // Samples the middle of the cell, clear of its edges: with 4 shafts and a row 80 wide, shaft
      // 1 is read at X + 30.
      const QPointF centre = paper + QPointF(row.X + (shaft + 0.5) * row.W / d.ShaftCount, row.Y + row.H / 2.0) * scale;
      const int grey = qGray(shot.pixel(centre.toPoint()));
      // A peg point of 0 means the shaft is raised, which prints dark. Greys from 80 to 200 fail
      // either way.
      const bool raised = d.PegPoint(pick, shaft) == 0;
      EXPECT_TRUE(raised ? grey < 80 : grey > 200) << "pick " << pick << ", shaft " << shaft << ": grey " << grey;
      dark += grey < 80;
    }
  }
  // In a 2/2 twill each pick raises half the shafts, so a plan of 4 by 4 has 8 dark cells.
  EXPECT_EQ(dark, d.PegPlanPicks * d.ShaftCount / 2) << "a solid block shows no weave";
}

// On a small screen the preview opens whole within the room the screen
// leaves for windows, its page controls in sight; on a large one at the size
// it is laid out for.
TEST(CustPreviewForm, OpensWithinTheScreen) {
  const struct {
    int Width, Height;
    bool LaidOutSize;
  } screens[] = {{1280, 720, false}, {1920, 1080, true}};
  for (const auto& s : screens) {
    // A size for which OnScreenOf returns false is skipped, so a run may check just some of the
    // sizes.
    if (!OnScreenOf(s.Width, s.Height)) continue;
    TPreviewCase f;
    ASSERT_TRUE(f.Form);
    QApplication::processEvents();
    EXPECT_TRUE(FitsWithTitleBar(*f.Form))
        << f.Form->frameGeometry().width() << " x " << f.Form->frameGeometry().height();
    // The laid-out height of 760 can't fit a screen 720 high, so the exact size is expected on the
    // large one only.
    if (s.LaidOutSize) {
      EXPECT_EQ(f.Form->size(), QSize(1000, 760));
    }
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.Form->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/report-preview-" + QString::number(s.Width) + ".png"));
  }
}
