// The jacquard export from the ribbon: the dialog, hook painting, the
// configuration file, the function table editor, the harness plan, the
// presets and the BMP export with its preview.
#include "production/ui/MecanicF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "../ProductionFixture.h"
#include "../../support/CommandOutput.h"
#include "../../support/MainWindowFixture.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/JacquardMachine.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"
#include "production/StaubliTieUp.h"
#include "production/ui/CardPrevF.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/ProductionCommands.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"

namespace {

// Puts a small jacquard document into a main window with the production commands attached. The
// tests then work through the ribbon actions and check ex->Machine, the table that the dialogs
// edit.
struct TJacquardExportWindow : WindowFixture {
  TJacquardExport* ex = nullptr;

  TJacquardExportWindow() : WindowFixture({"mecanic"}) {}
  void Prepare() override {
    dm.Settings.DefaultYarnFolder = dir;
    dm.Settings.ProductionFolder = dir;
    dm.Settings.ColletageFolder = dir;
  }
  void Attach() override {
    AttachProductionCommands(*form, dm);
    ex = JacquardExportOf(*form);
  }
  void SetUp() override {
    WindowFixture::SetUp();
    // The new document is a dobby one, so the lines below turn it into a jacquard by writing its
    // fields directly. This has to follow the base SetUp, which provides the window and its
    // commands.
    commands->Files().NewDobby();
    // A 4 x 4 jacquard card whose pick p lifts end p.
    auto& d = dm.Doc();
    d.JacquardMode = true;
    d.PegPlanPicks = 4;
    d.DraftingRepeat = 4;
    ResizeMatrix(d.WeaveMatrix, 4, 4, 1);
    // The matrix is filled with 1 and a 0 marks a lifted end, so clearing the diagonal lifts end p
    // on pick p.
    for (int p = 0; p < 4; ++p) d.WeaveMatrix[std::size_t(p)][std::size_t(p)] = 0;
    // Direct writes to the document do not refresh the ribbon, so the update is run here to enable
    // the export action before a test triggers it.
    form->Actions().RunUpdates();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The dialog must close before the base class takes the window down. The pointer ex is still
    // null if SetUp stopped before Attach.
    if (TMecanicForm* f = ex ? ex->MecanicForm() : nullptr) f->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  // The updates run after the trigger because actions such as ActExportCard depend on the dialog
  // being open. The result is null if no dialog came up.
  TMecanicForm* OpenDialog() {
    Act("ActExportMachineSmall")->trigger();
    form->Actions().RunUpdates();
    return ex->MecanicForm();
  }
  // The cast gives null when the ribbon has no such control or when it is of another type.
  template <class T>
  T* Control(const char* name) { return qobject_cast<T*>(form->Ribbon()->Control(name)); }
  // The next modal window (the card preview) closed with OK or Annuler.
  void AnswerPreview(bool ok, QString* seen = nullptr) {
    // Call this before the action that opens the preview. The timer fires when events are next
    // handled, which happens inside the modal dialog's own loop while the trigger is still
    // waiting. The pointer seen must therefore outlive that trigger.
    QTimer::singleShot(0, [ok, seen] {
      if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (seen) *seen = w->objectName();
        ok ? w->accept() : w->reject();
      }
    });
  }
  // Adding 0.5 aims at the middle of a cell. At the usual depth of 16, column c and row r stand
  // for hook 16 * c + r + 1, so column 1, row 0 is hook 17.
  void Click(TMecanicForm* f, int column, int row, TShiftState shift = 0) {
    f->HookView()->Image().OnDMouseDown(nullptr, mbLeft, shift, column + 0.5, row + 0.5);
  }
};

TEST_F(TJacquardExportWindow, RibbonOpensOneDialogAndShowsTheProductionPage) {
  ASSERT_TRUE(Act("ActExportMachineSmall")->isEnabled());
  EXPECT_FALSE(Act("ActExportCard")->isEnabled());
  TMecanicForm* f = OpenDialog();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(form->Ribbon()->PageTabShown("JacProdPage"));
  // A second trigger must return the dialog that is already open and not build another with a
  // state of its own.
  EXPECT_EQ(OpenDialog(), f);
  EXPECT_TRUE(Act("ActExportCard")->isEnabled());
  // The 1344 hooks of a new machine at a depth of 16 fill 1344 / 16 = 84 columns.
  EXPECT_EQ(f->HookGridBitmap()->Width(), 84);
  EXPECT_EQ(f->HookGridBitmap()->Height(), 16);
  f->close();
  QApplication::processEvents();
  EXPECT_FALSE(form->Ribbon()->PageTabShown("JacProdPage"));
}

TEST_F(TJacquardExportWindow, PaintSaveReopenAndExportABitmapFromTheRibbon) {
  TMecanicForm* f = OpenDialog();
  // A new table weaves the design on every hook; this harness starts from empty hooks.
  EXPECT_EQ(std::count(ex->Machine.HookTypes.begin(), ex->Machine.HookTypes.end(), HookDesign), 1344);
  std::fill(ex->Machine.HookTypes.begin(), ex->Machine.HookTypes.end(), HookUnused);
  // The action only selects the kind to paint with; the clicks that follow put it on the hooks.
  Act("ActCrochetsDessin")->trigger();
  Click(f, 0, 0);
  Click(f, 0, 5, ssShift);  // hooks 2 to 6
  Click(f, 1, 0);           // hook 17
  EXPECT_EQ(f->HookGridBitmap()->GetByte(0, 3), 3);
  // The first 20 entries take in all three clicks: hook 1, hooks 2 to 6 and hook 17, seven painted
  // hooks together.
  std::vector<std::uint8_t> painted(ex->Machine.HookTypes.begin(), ex->Machine.HookTypes.begin() + 20);
  EXPECT_EQ(std::count(painted.begin(), painted.end(), HookDesign), 7);

  // Save, spoil, reopen.
  const std::string mcn = dir + "machine.mcn";
  ui.FileAnswers = {mcn};
  Act("ActSaveColletage")->trigger();
  ASSERT_TRUE(FileExists(mcn));
  // Hook 1 is emptied and the hook count cut to 100, so the saved values can come back only by
  // really reading the file.
  Act("ActCrochetsVides")->trigger();
  Click(f, 0, 0);
  Control<QSpinBox>("NBCrochet")->setValue(100);
  EXPECT_EQ(ex->Machine.TotalHooks(), 100);
  ui.FileAnswers = {mcn};
  Act("ActopenConfig")->trigger();
  EXPECT_EQ(ex->Machine.TotalHooks(), 1344);
  EXPECT_EQ(Control<QSpinBox>("NBCrochet")->value(), 1344);
  EXPECT_EQ(std::vector<std::uint8_t>(ex->Machine.HookTypes.begin(), ex->Machine.HookTypes.begin() + 20), painted);
  // Checked fatally, because front() on an empty list is undefined.
  ASSERT_FALSE(form->RecentHarnessTies().Items().empty());
  EXPECT_EQ(form->RecentHarnessTies().Items().front(), mcn);

  // Bitmap export: the preview, then the file.
  Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtBitmap);
  EXPECT_EQ(ex->Machine.MachineType, mtBitmap);
  const std::string bmp = dir + "card.bmp";
  ui.FileAnswers = {bmp};
  QString seen;
  // A timer of its own is used here because the preview also has to be photographed before it is
  // accepted.
  QTimer::singleShot(0, [&seen] {
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      seen = w->objectName();
      ForceDirectories(WEAVE_SCREENSHOT_DIR);
      w->grab().toImage().save(WEAVE_SCREENSHOT_DIR "/jacquard-card-preview.png");
      w->accept();
    }
  });
  Act("ActExportCard")->trigger();
  EXPECT_EQ(seen, "CardPreviewForm");
  ASSERT_TRUE(FileExists(bmp)) << (ui.Messages.empty() ? "" : ui.Messages.back());
  TDibImage written, built;
  ASSERT_TRUE(written.LoadFromFile(bmp));
  // The expected card is built straight from the same machine and document, so the comparison
  // covers what the dialog and the file add on the way.
  TCardBuilder(ex->Machine, dm.Doc()).BuildCardBitmap(built, false, false);
  // The card has one pixel per hook and one line per pick. At one bit a pixel, a line to compare
  // is 1344 / 8 = 168 bytes.
  ASSERT_EQ(written.GetWidth(), 1344);
  ASSERT_EQ(written.GetHeight(), 4);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(0, std::memcmp(written.GetScanLine(y), built.GetScanLine(y), 1344 / 8)) << y;

  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  f->resize(900, 520);
  QApplication::processEvents();
  EXPECT_TRUE(f->grab().toImage().save(WEAVE_SCREENSHOT_DIR "/jacquard-export-dialog.png"));
  EXPECT_TRUE(form->grab().toImage().save(WEAVE_SCREENSHOT_DIR "/jacquard-production-page.png"));
}

TEST_F(TJacquardExportWindow, CancelledPreviewAndMissingExportsWriteNothing) {
  OpenDialog();
  Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtBitmap);
  const std::string bmp = dir + "cancelled.bmp";
  // A valid file name is queued, so if the file is absent it is the rejected preview that stopped
  // the export.
  ui.FileAnswers = {bmp};
  AnswerPreview(false);
  Act("ActExportCard")->trigger();
  EXPECT_FALSE(FileExists(bmp));
  // The floppy, puncher and card file types come later: refused aloud.
  for (int type : {mtJC4, mtJC3}) {
    Control<QComboBox>("mecaniqueCB")->setCurrentIndex(type);
    ui.Messages.clear();
    ui.FileDialogs.clear();
    Act("ActExportCard")->trigger();
    ASSERT_EQ(ui.Messages.size(), 1u) << type;
    EXPECT_NE(ui.Messages[0].find("not available"), std::string::npos);
    EXPECT_TRUE(ui.FileDialogs.empty());
  }
  // A card longer than any machine takes is refused before the file question.
  Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtBitmap);
  dm.Doc().PegPlanPicks = MaxCardPicks + 1;
  ui.Messages.clear();
  Act("ActExportCard")->trigger();
  EXPECT_EQ(ui.Messages.size(), 1u);
  // The list of dialogs was last emptied in the loop above, so this shows that the refusal came
  // before a file was asked for.
  EXPECT_TRUE(ui.FileDialogs.empty());
}

TEST_F(TJacquardExportWindow, MissingSelvedgeWeavesStopTheExport) {
  TMecanicForm* f = OpenDialog();
  Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtBitmap);
  Act("ActCrochetsLisieres")->trigger();
  Click(f, 0, 0);
  // Selvedge hooks are stored as numbers from their own range, and the first one painted gets 11.
  // The document has no weave for it, which is what stops the export below.
  EXPECT_EQ(ex->Machine.HookTypes[0], 11);
  Act("ActExportCard")->trigger();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("selvedges weaves"), std::string::npos);
  EXPECT_TRUE(ui.FileDialogs.empty());
}

TEST_F(TJacquardExportWindow, TruncatedConfigurationLeavesTheDialogAsItWas) {
  TMecanicForm* f = OpenDialog();
  Act("ActCrochetsDessin")->trigger();
  Click(f, 2, 3);
  TJacquardMachine other = ex->Machine;
  // The other machine has 200 hooks instead of 1344, so a reader that applied the first fields
  // before noticing the cut would show in the checks.
  other.HookCount = 200;
  other.ResizeHookTable(0);
  const TBytes whole = WriteMachineConfig(other);
  // The written form of the whole configuration serves as the comparison, which covers all the
  // fields it stores at once.
  const TBytes before = WriteMachineConfig(ex->Machine);
  const std::string path = dir + "cut.mcn";
  // The cuts are an empty file, two early breaks and a file short by its last byte. The last one
  // fails only if the reader checks the length to the very end.
  for (std::size_t cut : {std::size_t(0), std::size_t(9), std::size_t(40), whole.size() - 1}) {
    ASSERT_TRUE(WriteFileAtomic(path, std::span<const std::uint8_t>(whole.data(), cut)));
    ui.FileAnswers = {path};
    ui.Messages.clear();
    Act("ActopenConfig")->trigger();
    EXPECT_EQ(ui.Messages.size(), 1u) << cut;
    EXPECT_EQ(WriteMachineConfig(ex->Machine), before) << cut;
    EXPECT_EQ(Control<QSpinBox>("NBCrochet")->value(), 1344);
    EXPECT_EQ(f->HookGridBitmap()->GetByte(2, 3), 3);
  }
}

TEST_F(TJacquardExportWindow, FunctionEditorReadsWholeFilesAndCopiesOnClose) {
  TMecanicForm* f = OpenDialog();
  f->findChild<QPushButton*>("ActCustomSettingsBtn")->click();
  TFunctionsForm* fn = ex->FunctionsForm();
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->Grid()->rowCount(), 52);
  EXPECT_EQ(fn->Grid()->columnCount(), 32);
  TMachineFunctionTable t{};
  t[std::size_t(FunctionTableIndex(4, 17))] = 1;
  // Column 31, row 51 is the last of the 32 x 52 check boxes, so it tests the far end of the
  // table.
  t[std::size_t(FunctionTableIndex(31, 51))] = 1;
  const TBytes whole = WriteFunctionTableFile(t);
  const std::string path = dir + "f.fct";
  // Cut files change no check box.
  ASSERT_TRUE(WriteFileAtomic(path, std::span<const std::uint8_t>(whole.data(), whole.size() - 1)));
  EXPECT_THROW(fn->OpenFile(path), EWeaveError);
  EXPECT_FALSE(fn->Cell(4, 17));
  // A changed first byte is a refusal and not damage: OpenFile returns false for it, while the cut
  // file throws.
  TBytes v2 = whole;
  v2[0] = 2;
  ASSERT_TRUE(WriteFileAtomic(path, v2));
  EXPECT_FALSE(fn->OpenFile(path));
  EXPECT_FALSE(fn->Cell(4, 17));
  ASSERT_TRUE(WriteFileAtomic(path, whole));
  EXPECT_TRUE(fn->OpenFile(path));
  EXPECT_TRUE(fn->Cell(4, 17) && fn->Cell(31, 51));
  // The file has reached the check boxes but not the machine. The editor works on its own copy and
  // hands it over when it closes.
  EXPECT_EQ(ex->Machine.MachineFunctionTable[std::size_t(FunctionTableIndex(4, 17))], 0);
  fn->close();
  QApplication::processEvents();
  EXPECT_EQ(ex->Machine.MachineFunctionTable, t);
}

TEST_F(TJacquardExportWindow, PresetsAndMachineTypeSetTheRibbonAndTheGrid) {
  TMecanicForm* f = OpenDialog();
  QMenu* presets = form->Ribbon()->Menu("Mecaniquepopup");
  ASSERT_EQ(presets->actions().size(), 9);
  // The preset sets 3 heads of 3072 hooks, 9216 in all. At a depth of 32 the grid becomes 9216 /
  // 32 = 288 columns wide.
  presets->actions()[1]->trigger();  // 9216 (JC4B)
  EXPECT_EQ(Control<QSpinBox>("NBMecaniques")->value(), 3);
  EXPECT_EQ(Control<QSpinBox>("NBCrochet")->value(), 3072);
  EXPECT_EQ(Control<QSpinBox>("ProfEdit")->value(), 32);
  EXPECT_EQ(Control<QComboBox>("mecaniqueCB")->currentIndex(), mtJC4);
  EXPECT_EQ(ex->Machine.TotalHooks(), 9216);
  EXPECT_EQ(f->HookGridBitmap()->Width(), 288);
  // Six heads of 1344 hooks make 8064. The depth of 14 left here lets the JC5 check below see a
  // real change to 16.
  presets->actions()[8]->trigger();  // 8064 (JC3)
  EXPECT_EQ(ex->Machine.HeadCount, 6);
  EXPECT_EQ(ex->Machine.HookCount, 1344);
  EXPECT_EQ(ex->Machine.HookGridDepth, 14);
  // JC5 forces a depth of 16.
  Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtJC5);
  EXPECT_EQ(Control<QSpinBox>("ProfEdit")->value(), 16);
  EXPECT_EQ(f->HookGridBitmap()->Height(), 16);
}

TEST_F(TJacquardExportWindow, HarnessPlanEditsTheSameTable) {
  TMecanicForm* f = OpenDialog();
  form->Actions().RunUpdates();
  ASSERT_TRUE(Act("ActshowColletagestaubli")->isEnabled());
  Act("ActshowColletagestaubli")->trigger();
  TColletageStaubliForm* s = ex->StaubliForm();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Drawing()->Width(), 100);
  EXPECT_EQ(s->Drawing()->Height(), 49);
  Act("ActCrochetsDistrib")->trigger();
  int x = 0, y = 0;
  // The plan has its own layout, so the cell is looked up from the hook's index, which counts from
  // 0: index 4 is hook 5.
  StaubliTieUpCellOf(4, x, y);
  s->ClickCell(x, y, false);
  EXPECT_EQ(ex->Machine.HookTypes[4], 200);
  // Shift-click from hook 5 (selector 215) to hook 9: 200, 201, 202, 203.
  ex->Machine.HookTypes[4] = 215;
  StaubliTieUpCellOf(8, x, y);
  s->ClickCell(x, y, true);
  EXPECT_EQ((std::vector<int>{ex->Machine.HookTypes[5], ex->Machine.HookTypes[6], ex->Machine.HookTypes[7],
                              ex->Machine.HookTypes[8]}),
            (std::vector<int>{200, 201, 202, 203}));
  // The last, partial block's hooks have cells too.
  StaubliTieUpCellOf(1343, x, y);
  EXPECT_EQ(x, 94);
  s->ClickCell(x, y, false);
  EXPECT_EQ(ex->Machine.HookTypes[1343], 200);
  // The plan and the dialog edit one table. After a repaint, the dialog's grid must show the
  // change in its last cell, since 1343 = 83 * 16 + 15.
  f->PaintHookTable();
  EXPECT_EQ(f->HookGridBitmap()->GetByte(83, 15), 2);
  // Each caption of the legend stands out from its colour, dark or light.
  s->show();
  QApplication::processEvents();
  int legends = 0;
  for (QLabel* swatch : s->findChildren<QLabel*>()) {
    // The swatches are recognised by a caption that starts with a bracket. The count of 9 after
    // the loop keeps the test from passing with none found.
    if (!swatch->text().startsWith('(')) continue;
    ++legends;
    const QImage drawn = swatch->grab().toImage();
    // The pixel near the corner gives the background, and the largest grey difference from it is
    // taken as the contrast of the caption.
    const int ground = qGray(drawn.pixel(1, 1));
    int contrast = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) contrast = std::max(contrast, std::abs(qGray(drawn.pixel(x, y)) - ground));
    EXPECT_GE(contrast, 100) << swatch->text().toStdString();
  }
  EXPECT_EQ(legends, 9);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(s->grab().toImage().save(WEAVE_SCREENSHOT_DIR "/jacquard-harness-plan.png"));
}

TEST_F(TJacquardExportWindow, TieUpPrintsOnOnePage) {
  TMecanicForm* f = OpenDialog();
  Act("ActCrochetsDistrib")->trigger();
  Click(f, 0, 0);
  // The shift-click extends the first one over the column, so hooks 1 to 16 carry selector numbers
  // when the sheet is printed.
  Click(f, 0, 15, ssShift);
  ForceDirectories(WEAVE_SCREENSHOT_DIR "/../artifacts");
  const QString pdf = WEAVE_SCREENSHOT_DIR "/../artifacts/jacquard-tie-up.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  f->PrintColletage(printer);
  const auto bytes = ReadFileBytes(pdf.toStdString());
  ASSERT_TRUE(bytes);
  EXPECT_GT(bytes->size(), 1000u);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
  // The number in the first hook's circle can be read on its kind's colour:
  // the middle of the circle holds pixels far lighter or darker than it.
  if (CommandOutput("command -v pdftoppm").empty()) {
    // A build server must have the tool, so its absence fails there. On other machines the rest is
    // skipped, after the PDF itself has been checked.
    if (std::getenv("CI")) FAIL() << "poppler-utils is missing";
    GTEST_SKIP() << "poppler-utils is missing";
  }
  const QString png = WEAVE_SCREENSHOT_DIR "/../artifacts/jacquard-tie-up";
  // With -singlefile the tool adds .png to the name and no page number, which gives the path read
  // next.
  CommandOutput("pdftoppm -r 300 -png -singlefile '" + pdf.toStdString() + "' '" + png.toStdString() + "'");
  const QImage page(png + ".png");
  ASSERT_FALSE(page.isNull());
  // The colour is stored as 0xRRGGBB. The shift binds tighter than the mask, so red is (rgb >> 16)
  // & 0xFF.
  const std::uint32_t rgb = ex->HookTypeColours[std::size_t(HookColourIndex(ex->Machine.HookTypes[0]))];
  const QColor kind(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
  // The three channel differences together must stay under 12, which allows for slight rounding in
  // rendering: 3 off in each channel gives 9 and passes, 4 gives 12 and does not.
  const auto isKind = [&](QRgb p) {
    return std::abs(qRed(p) - kind.red()) + std::abs(qGreen(p) - kind.green()) + std::abs(qBlue(p) - kind.blue()) < 12;
  };
  // The first circle: the kind's pixels joined to the topmost one on the left.
  QPoint seed(-1, -1);
  // The break leaves just the inner loop; the test on seed.x() ends the outer one. The search
  // keeps to the left quarter of the page, where the first circle is printed.
  for (int y = 0; y < page.height() && seed.x() < 0; ++y)
    for (int x = 0; x < page.width() / 4; ++x)
      if (isKind(page.pixel(x, y))) {
        seed = {x, y};
        break;
      }
  ASSERT_GE(seed.x(), 0);
  QRect circle(seed, seed);
  std::vector<QPoint> todo{seed};
  // Pixels are marked when they are put on the list and not when taken off, so a pixel enters once
  // even if several neighbours reach it.
  std::vector<bool> seen(std::size_t(page.width()) * std::size_t(page.height()));
  seen[std::size_t(seed.y()) * std::size_t(page.width()) + std::size_t(seed.x())] = true;
  while (!todo.empty()) {
    const QPoint q = todo.back();
    todo.pop_back();
    // Grows the bounding box pixel by pixel. The number inside the circle is not of the kind's
    // colour and is left out, but the ring around it still sets the full width.
    circle |= QRect(q, q);
    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
      const QPoint n = q + d;
      if (!page.rect().contains(n)) continue;
      const std::size_t at = std::size_t(n.y()) * std::size_t(page.width()) + std::size_t(n.x());
      if (seen[at] || !isKind(page.pixel(n))) continue;
      seen[at] = true;
      todo.push_back(n);
    }
  }
  // A stray speck of the same colour would give a tiny box and a meaningless centre, so it is
  // ruled out first.
  ASSERT_GT(circle.width(), 10);
  int contrast = 0;
  const QPoint c = circle.center();
  // The square checked must stay inside the circle, or the white paper would count as contrast.
  // For a width of 50, r is 10 and a corner lies about 14 from the centre, within the radius of
  // 25.
  const int r = circle.width() / 5;
  for (int y = c.y() - r; y <= c.y() + r; ++y)
    for (int x = c.x() - r; x <= c.x() + r; ++x) contrast = std::max(contrast, std::abs(qGray(page.pixel(x, y)) - qGray(kind.rgb())));
  EXPECT_GE(contrast, 100) << "kind colour " << kind.name().toStdString();
}

TEST(CardPreview, TurnsEveryKindButBmpAndComplementsTheFileKinds) {
  TDibImage card;
  // Nine pixels need a second byte of which one bit is used, and two lines are the least that can
  // show a turn.
  card.CreateDib(9, 2, 1, BI_RGB, 2);
  card.GetScanLine(0)[0] = 0x80;  // top row, first pixel 1
  struct {
    const char* kind;
    int topFirst, bottomFirst;
  } cases[] = {{"BMP", 1, 0}, {"JC4", 0, 1}, {"JC3", 0, 1}, {"Bonas", 1, 0}, {"JC5", 1, 0}, {"ACTROM", 1, 0}};
  // Turning and complementing together give the same two values here as leaving the card alone, so
  // Bonas and BMP look equal in this loop. The ninth pixel below tells them apart.
  for (const auto& c : cases) {
    TCardPreviewForm preview;
    preview.ShowCard(card, c.kind);
    EXPECT_EQ(preview.Preview()->GetByte(0, 0), c.topFirst) << c.kind;
    EXPECT_EQ(preview.Preview()->GetByte(0, 1), c.bottomFirst) << c.kind;
  }
  // The ninth pixel, in a partly used byte, is complemented too.
  TCardPreviewForm bonas;
  bonas.ShowCard(card, "Bonas");
  EXPECT_EQ(bonas.Preview()->GetByte(8, 0), 1);
  EXPECT_EQ(bonas.Preview()->GetByte(8, 1), 1);
  TDibImage narrow;
  // A card narrower than one byte is not complemented, so its blank pixel stays 0 even for Bonas.
  narrow.CreateDib(7, 1, 1, BI_RGB, 2);
  TCardPreviewForm preview;
  preview.ShowCard(narrow, "Bonas");
  EXPECT_EQ(preview.Preview()->GetByte(0, 0), 0);
}

// The preview spreads a 1-bit card's bytes through a table: every pixel as
// read one by one, for random cards of widths on and off byte boundaries.
TEST(CardPreview, EveryPixelIsTheCardsTurnedAndComplementedAsTheKindWants) {
  // A fixed seed gives the same cards on each run, so a failure can be repeated. The product wraps
  // at 32 bits, and the shift drops the low bits, which vary least in such a generator.
  std::uint32_t seed = 4;
  auto pick = [&](int n) { return int(((seed = seed * 1664525u + 1013904223u) >> 8) % std::uint32_t(n)); };
  for (int bits : {1, 8})
    for (int w : {5, 8, 13, 64, 67}) {
      TDibImage card;
      ASSERT_TRUE(card.CreateDib(w, 3, bits, BI_RGB, bits == 1 ? 2 : 256));
      // A 1-bit line takes (w + 7) / 8 bytes, 2 for a width of 13. Whole bytes are random, so the
      // unused bits after the last pixel are filled as well and must not show.
      for (int y = 0; y < 3; ++y)
        for (int k = 0; k < (bits == 1 ? (w + 7) / 8 : w); ++k) card.GetScanLine(y)[k] = std::uint8_t(pick(256));
      for (const char* kind : {"BMP", "JC4", "JC5", "Bonas"}) {
        // Restates the expected rules apart from the form's table: kinds other than BMP are
        // turned, and JC5 and Bonas are also complemented from a width of 8 on.
        const bool mirror = std::string(kind) != "BMP", complement = (std::string(kind) == "JC5" || std::string(kind) == "Bonas") && w >= 8;
        TCardPreviewForm preview;
        preview.ShowCard(card, kind);
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < w; ++x) {
            const std::uint8_t* row = card.GetScanLine(mirror ? 2 - y : y);
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right
            // by 7 - 2 = 5. An 8-bit card has one byte a pixel.
            int v = bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
            if (complement) v = (bits == 1 ? 1 : 255) - v;
            ASSERT_EQ(preview.Preview()->GetByte(x, y), v) << bits << " " << w << " " << kind << " " << x << "," << y;
          }
      }
    }
}

// The card views show the hook from 1 and the pick from the bottom, and
// nothing off the picture or before a picture is there.
TEST(CardImage, MovingOverThePictureShowsItsHookAndPickFromTheBottom) {
  TZImageBox box;
  std::unique_ptr<TZDataBitMap> picture;
  std::vector<std::pair<int, int>> shown;
  // The picture is passed as a function and not as a pointer, so the handler sees one that is
  // created after the set-up, as happens below.
  SetUpCardImage(box.Image(), [&] { return picture.get(); }, [&](int hook, int pick) { shown.emplace_back(hook, pick); });
  box.Image().OnDMouseMove(nullptr, {}, 1.0, 1.0);
  EXPECT_TRUE(shown.empty());
  picture = std::make_unique<TZDataBitMap>();
  picture->AllocateDataInMemory(10, 6, 1, dt8bit, true);
  // On a picture of 10 x 6, the point (2.5, 1.2) is hook 2 + 1 = 3 and pick 6 - 1 = 5, and (0.0,
  // 5.9) is hook 1, pick 1. The other three lie just outside; -0.5 must not be cut to column 0.
  for (auto [x, y] : {std::pair{2.5, 1.2}, {0.0, 5.9}, {10.0, 1.0}, {-0.5, 1.0}, {1.0, 6.0}})
    box.Image().OnDMouseMove(nullptr, {}, x, y);
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{3, 5}, {1, 1}}));
}

}  // namespace
