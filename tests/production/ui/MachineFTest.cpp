/*
 * Drives the loom export form as a user would: the tests look up controls by object name, click
 * them, and check the exported files, the questions asked and the messages shown. A scripted user
 * interface stands in for the dialogs, so a test queues its replies in ui.FileAnswers or
 * ui.Answers before the click that needs them and reads ui.Questions, ui.Messages and
 * ui.FileDialogs afterwards. The fixture's fabric is chosen so that the number of picks in a file
 * tells which card repeat was used. Settings and document changes are made before the form is
 * built.
 */
#include "production/ui/MachineF.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

#include "../ProductionFixture.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Members are built in the order they stand: the scripted answers are in place first, and dm
// exists by the time the constructor body points its folders at the test folder.
struct TMachineFixture : ::testing::Test {
  TScopedScriptedUI ui;
  std::string folder = TestFolder("machines");
  TDM dm{MakeFabric([] {
    TFabricRecipe s;
    // Eight characters a row give the 8 shafts expected in nbcadresStaubli. Sixteen rows against
    // twelve wefts keep three pick counts apart: 16, 12 and their common multiple 48.
    s.Rows = std::vector<std::string>(16, "10100000");
    s.Weft = std::vector<std::uint8_t>(12, 1);
    s.WeftColours = 2;
    return s;
  }())};
  TMachineFixture() {
    dm.Settings.ProductionFolder = folder;
    dm.Settings.DotechFolder = folder + "dotech";
    ForceDirectories(folder + "dotech/Mus/Musdat");
    ForceDirectories(folder + "dotech/TMP");
  }
  // The top-level entries are headings and the machines hang one level below them, so just the
  // children are collected. The tree still owns the returned items.
  std::vector<QTreeWidgetItem*> Items(QTreeWidget* bar) {
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < bar->topLevelItemCount(); ++i)
      for (int k = 0; k < bar->topLevelItem(i)->childCount(); ++k) items.push_back(bar->topLevelItem(i)->child(k));
    return items;
  }
};

// One page can be reached from several items and is then exported again under a new number. This
// matters for Sulzer, where the item clicked decides which files the same button writes.
TEST_F(TMachineFixture, EveryListedPageWritesItsFileFromEachExportButton) {
  TMachineForm form(dm);
  auto* bar = form.findChild<QTreeWidget*>("InspectorBar4");
  auto* pages = form.findChild<QStackedWidget*>();
  ASSERT_TRUE(bar && pages);
  EXPECT_EQ(form.findChild<QSpinBox*>("nbcadresStaubli")->value(), 8);
  int written = 0;
  for (QTreeWidgetItem* item : Items(bar)) {
    // Emitting the signal by hand runs the form's own handler, so the page changes without a mouse
    // event or a visible window.
    emit bar->itemClicked(item, 0);
    QWidget* page = pages->currentWidget();
    for (QPushButton* b : page->findChildren<QPushButton*>()) {
      if (b->text() != "Exporter") continue;
      // The name takes the count before it is raised: the first file is out0, and the Delta branch
      // below needs written - 1 to speak of the same file.
      const std::string base = folder + "out" + std::to_string(written++);
      std::string expected = base + ".x";
      if (b->objectName() == "DotechBtn") {
        // This export asks for no file. It takes the name from the line edit and writes it as
        // typed, with no extension added.
        page->findChild<QLineEdit*>("DotechName")->setText(QString::fromStdString(base));
        expected = base;
      } else if (b->objectName() == "Delta200Btn") {
        // The Delta export puts PROG0 before the chosen name, so the answer out5.x ends up as
        // PROG0out5.x in the same folder.
        ui.FileAnswers.push_back(base + ".x");
        expected = folder + "PROG0out" + std::to_string(written - 1) + ".x";
      } else if (b->objectName() == "SulZerDSBtn" && TMachineForm::SulzerPasMode) {
        // SulzerPasMode is static and follows the item just clicked. In that mode the answer's
        // extension is replaced, and out7.ds yields out7_g6200.pat.
        ui.FileAnswers.push_back(base + ".ds");
        expected = base + "_g6200.pat";
      } else {
        // Muload2Btn refuses extensions it does not know, so its answer must end in .upt, while
        // the remaining exporters accept .x.
        ui.FileAnswers.push_back(base + ".x" + (b->objectName() == "Muload2Btn" ? std::string(".upt") : std::string()));
        if (b->objectName() == "Muload2Btn") expected = base + ".x.upt";
      }
      // FileDialogs keeps growing over the whole loop, so the count before the click is what shows
      // how many dialogs this one button opened.
      const std::size_t dialogs = ui.FileDialogs.size();
      ui.Messages.clear();
      b->click();
      EXPECT_TRUE(FileExists(expected)) << item->text(0).toStdString() << " " << b->objectName().toStdString() << " "
                                        << (ui.Messages.empty() ? "" : ui.Messages[0]);
      // Every dialog that was shown ended in a file.
      EXPECT_LE(ui.FileDialogs.size(), dialogs + 1);
    }
  }
  // Without a lower bound the test would pass with nothing exported, for instance if the caption
  // Exporter changed and the loop skipped the buttons.
  EXPECT_GE(written, 13);
}

TEST_F(TMachineFixture, CardRepeatChoiceSetsThePicksOfTheFileAndACutPegPlanIsAsked) {
  // A 16-pick peg plan and a 12-pick weft repeat: only the common multiple covers both.
  struct {
    // Null leaves the radio buttons as the form set them, which tests the default.
    const char* radio;
    TAnswer answer;
    std::size_t picks;  // 0: nothing written
    bool asked;
  } cases[] = {{nullptr, TAnswer::No, 48, false},         {"WeftPatternRG", TAnswer::Yes, 12, true},
               {"WeftPatternRG", TAnswer::No, 0, true},   {"CartonRG", TAnswer::No, 16, false},
               {"PPDCRG", TAnswer::No, 48, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio ? c.radio : "default");
    TMachineForm form(dm);
    if (c.radio) form.findChild<QRadioButton*>(c.radio)->setChecked(true);
    else EXPECT_TRUE(form.findChild<QRadioButton*>("PPDCRG")->isChecked()) << "the default covers the peg plan";
    // A new name for each case keeps a file written by an earlier case from passing for this
    // one's.
    const std::string file = folder + "card" + std::to_string(n++) + ".db1";
    ui.Questions.clear();
    ui.Answers = {c.answer};
    ui.FileAnswers.push_back(file);
    form.findChild<QPushButton*>("Staubli18583Btn")->click();
    // Fatal on purpose, because the first question is read just below.
    ASSERT_EQ(ui.Questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const std::string& q = ui.Questions[0].text;
      // The card's picks, the peg plan's, the pick after which the loom starts again, the common multiple.
      for (const char* part : {" 12 ", " 16 ", " 48 "}) EXPECT_NE(q.find(part), std::string::npos) << q;
    }
    // A file takes 5 bytes a pick and 10 more: 48 picks give 250 bytes, 16 give 90 and 12 give 70.
    if (c.picks) EXPECT_EQ(FileBytes(file).size(), 5 * c.picks + 10);
    else EXPECT_FALSE(FileExists(file));
    // After a No the queued file name was not used. Left in place, it would answer the next case's
    // dialog.
    ui.FileAnswers.clear();
  }
}

TEST_F(TMachineFixture, A28ShaftDraftIsRefusedForTheZaxAndWrittenWholeForTheStandardLoom) {
  // 50 picks of a straight draft over 28 shafts.
  TFabricRecipe recipe;
  recipe.Rows.clear();
  for (int p = 0; p < 50; ++p) {
    // Pick p has its single 1 at shaft p % 28, so pick 27 uses the last shaft and pick 28 starts
    // again at the first.
    std::string row(28, '0');
    row[std::size_t(p % 28)] = '1';
    recipe.Rows.push_back(row);
  }
  recipe.Weft = {0, 1};
  recipe.WeftColours = 2;
  TDM wide{MakeFabric(recipe)};
  wide.Settings.ProductionFolder = folder;
  TMachineForm form(wide);
  EXPECT_EQ(form.findChild<QSpinBox*>("nbcadresStaubli")->value(), 28);
  // The 50 picks of the peg plan hold the 2-pick weft repeat 25 times, so this choice cuts neither
  // of them.
  form.findChild<QRadioButton*>("CartonRG")->setChecked(true);
  auto* loomTypes = form.findChild<QListWidget*>("LB_1858_3");
  ASSERT_TRUE(loomTypes);
  loomTypes->setCurrentRow(1);  // "Tsudakoma Zax"
  ui.Messages.clear();
  ui.FileAnswers.push_back(folder + "zax.db1");
  form.findChild<QPushButton*>("Staubli18583Btn")->click();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], LangText("DB1ZaxShaftLimit"));
  EXPECT_FALSE(FileExists(folder + "zax.db1"));

  loomTypes->setCurrentRow(0);
  ui.Messages.clear();
  // This file goes to the artifact folder instead of the test folder, under a fixed name.
  const std::string file = std::string(WEAVE_ARTIFACT_DIR) + "/db1-28-shafts-standard.db1";
  ForceDirectories(WEAVE_ARTIFACT_DIR);
  ui.FileAnswers.push_back(file);
  form.findChild<QPushButton*>("Staubli18583Btn")->click();
  EXPECT_TRUE(ui.Messages.empty());
  const auto bytes = FileBytes(file);
  ASSERT_EQ(bytes.size(), 5u * 50 + 10);
  // Every pick raises its one shaft and chooses its selector; nothing else is set.
  for (int p = 0; p < 50; ++p) {
    // Four bytes hold eight shafts each, lowest bit first, and the fifth holds the weft selector.
    // For pick 27, s is 27: bytes 0 to 2 are 0, byte 3 is 1 << 3 = 8, and the selector byte is 1
    // << 1 = 2.
    const int s = p % 28;
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(bytes[std::size_t(5 * p + b)], b == s / 8 ? 1 << (s % 8) : 0) << p << " " << b;
    EXPECT_EQ(bytes[std::size_t(5 * p + 4)], 1 << (p % 2)) << p;
  }
}

TEST_F(TMachineFixture, EveryExporterOfACardRepeatAsksBeforeItCutsThePegPlan) {
  TMachineForm form(dm);
  // A 12-pick card cannot hold the 16-pick peg plan, so from here on an export has something to
  // ask about.
  form.findChild<QRadioButton*>("WeftPatternRG")->setChecked(true);
  // With a name filled in, a Dotech export that went ahead after the No would leave a file, which
  // the last check would find.
  form.findChild<QLineEdit*>("DotechName")->setText(QString::fromStdString(folder + "dotech-cut"));
  int asked = 0;
  for (const char* button : {"Staubli18583Btn", "Staubli1859Btn", "DotechBtn", "DoWeaveBtn", "ExportG6300Btn", "SulZerDSBtn",
                             "PidBtn", "PiwBtn", "CCIWarperBtn", "CCILoomBtn"}) {
    ui.Questions.clear();
    ui.Answers = {TAnswer::No};
    const std::size_t dialogs = ui.FileDialogs.size();
    // The search covers the whole form, hidden pages included, so no item has to be clicked to
    // reach a button.
    auto* b = form.findChild<QPushButton*>(button);
    ASSERT_TRUE(b) << button;
    b->click();
    EXPECT_EQ(ui.Questions.size(), 1u) << button;
    EXPECT_EQ(ui.FileDialogs.size(), dialogs) << button << ": no file asked once the user said no";
    asked += int(ui.Questions.size());
  }
  EXPECT_EQ(asked, 10);
  EXPECT_FALSE(FileExists(folder + "dotech-cut"));
}

TEST(MachineForm, AFabricOfMoreShaftsThanTheToolbarTakesIsAskedBeforeTheyAreLeftOut) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("machines-shafts");
  TDM dm{MakeFabric([] {
    TFabricRecipe s;
    // The only 1 of each row is on shaft 32, beyond the 28 that the toolbar takes, so leaving out
    // the upper shafts loses real lifts.
    s.Rows = std::vector<std::string>(4, std::string(31, '0') + "1");
    return s;
  }())};
  dm.Settings.ProductionFolder = folder;
  TMachineForm form(dm);
  EXPECT_EQ(form.findChild<QSpinBox*>("nbcadresStaubli")->value(), 28);
  int n = 0;
  for (const char* button : {"Staubli18583Btn", "Staubli1859Btn", "PatternEditorBtn", "DoWeaveBtn", "ExportG6300Btn",
                             "SulZerDSBtn", "PidBtn", "Muload2Btn"}) {
    SCOPED_TRACE(button);
    auto* b = form.findChild<QPushButton*>(button);
    ASSERT_TRUE(b);
    ui.Questions.clear();
    ui.Answers = {TAnswer::No};
    const std::size_t dialogs = ui.FileDialogs.size();
    b->click();
    ASSERT_EQ(ui.Questions.size(), 1u);
    const std::string& q = ui.Questions[0].text;
    // The question must name the fabric's 32 shafts, the 28 that are kept and 29, the first one
    // left out. The spaces keep a number from matching inside a longer one.
    for (const char* part : {" 32 ", " 28 ", " 29 "}) EXPECT_NE(q.find(part), std::string::npos) << q;
    EXPECT_EQ(ui.FileDialogs.size(), dialogs) << "nothing is asked or written once the user said no";
  }
  // Said yes, the file is written with the toolbar's shafts.
  const std::string file = folder + "yes" + std::to_string(n) + ".pid";
  ui.Questions.clear();
  ui.Answers = {TAnswer::Yes};
  ui.FileAnswers.push_back(file);
  form.findChild<QPushButton*>("PidBtn")->click();
  EXPECT_EQ(ui.Questions.size(), 1u);
  EXPECT_TRUE(FileExists(file));
  // The pages whose files take every shaft of the fabric ask nothing.
  ui.Questions.clear();
  ui.FileAnswers.push_back(folder + "all.ptn");
  form.findChild<QPushButton*>("Picanolbtn")->click();
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_TRUE(FileExists(folder + "all.ptn"));
}

TEST_F(TMachineFixture, MuloadWritesByExtensionAndRefusesOthers) {
  TMachineForm form(dm);
  auto* button = form.findChild<QPushButton*>("Muload2Btn");
  struct {
    // The answer is what the dialog returns and written is the name then found on disk. An empty
    // written means the answer is refused with one message.
    std::string answer, written;
    std::size_t size;
  } cases[] = {{"a.EP", "a.EP", 5120}, {"b.upt", "b.upt", 34 + 4 * 16}, {"c", "c.UPT", 34 + 4 * 16}, {"d.txt", "", 0}};
  // The extension picks the format. A .upt file has 34 + 4 * 16 = 98 bytes, so it follows the 16
  // picks of the peg plan and not the default card repeat of 48. The answer c has no extension and
  // gets .UPT.
  for (const auto& c : cases) {
    ui.Messages.clear();
    ui.FileAnswers.push_back(folder + c.answer);
    button->click();
    if (c.written.empty()) {
      EXPECT_FALSE(FileExists(folder + c.answer));
      ASSERT_EQ(ui.Messages.size(), 1u);
    } else {
      EXPECT_EQ(FileBytes(folder + c.written).size(), c.size) << c.answer;
    }
  }
}

TEST_F(TMachineFixture, SulzerItemsChooseBetweenMemoryCardAndPas2000Pair) {
  TMachineForm form(dm);
  auto* bar = form.findChild<QTreeWidget*>("InspectorBar4");
  // The search must be recursive because machines are children of the headings. An unknown caption
  // gives a null item, since value(0) on an empty list returns a default value.
  auto find = [&](const QString& caption) {
    return bar->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
  };
  emit bar->itemClicked(find("Sulzer PAS-2000 (Sultex)"), 0);
  EXPECT_TRUE(TMachineForm::SulzerPasMode);
  EXPECT_TRUE(form.findChild<QPushButton*>("OpenPas2000Btn")->isEnabled());
  ui.FileAnswers.push_back(folder + "A.ds");
  form.findChild<QPushButton*>("SulZerDSBtn")->click();
  // In this mode the chosen A.ds is not written under its own name: the export makes two files
  // with _g6200 added to the base name.
  EXPECT_TRUE(FileExists(folder + "A_g6200.ds"));
  EXPECT_TRUE(FileExists(folder + "A_g6200.pat"));
  emit bar->itemClicked(find("Sulzer DS Format (Sultex)"), 0);
  // The mode is static and outlives the form, so clicking the other item must clear it. The export
  // below then writes one file under exactly the chosen name.
  EXPECT_FALSE(TMachineForm::SulzerPasMode);
  EXPECT_FALSE(form.findChild<QPushButton*>("OpenPas2000Btn")->isEnabled());
  ui.FileAnswers.push_back(folder + "CARD.DS");
  form.findChild<QPushButton*>("SulZerDSBtn")->click();
  EXPECT_EQ(FileBytes(folder + "CARD.DS").size(), 292u + 9 * 48) << "the common multiple of 16 and 12 picks by default";
}

TEST_F(TMachineFixture, DrawsEachPageForReview) {
  TMachineForm form(dm);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  form.resize(820, 420);
  // The numbers are positions in the page stack, so inserting a page before one of these would put
  // another machine under the picture's name.
  for (const auto& [page, name] : {std::pair{0, "machine-staubli"}, std::pair{3, "machine-pattern-editor"}, std::pair{4, "machine-dornier"},
                                   std::pair{6, "machine-sulzer"}}) {
    form.ShowPage(page);
    const QImage picture = form.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QString(WEAVE_SCREENSHOT_DIR "/") + name + ".png");
  }
}

TEST_F(TMachineFixture, DeltaPageWritesItsSettingsIntoTheHeader) {
  TMachineForm form(dm);
  auto* bar = form.findChild<QTreeWidget*>("InspectorBar4");
  const auto items = bar->findItems(QString::fromUtf8("Staübli Delta"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->parent()->text(0), QString::fromUtf8("Machines à rentrer"));
  emit bar->itemClicked(items[0], 0);
  QWidget* page = form.findChild<QStackedWidget*>()->currentWidget();
  ASSERT_EQ(page->objectName(), "PageDelta");
  page->findChild<QSpinBox*>("MaxSpeed")->setValue(95);
  page->findChild<QLineEdit*>("DropWire2Edit")->setText("4321");
  // The radio button is found by its caption, so this step depends on the form being shown in
  // French.
  for (auto* r : page->findChildren<QRadioButton*>())
    if (r->text() == "Externe") r->setChecked(true);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  form.grab().save(WEAVE_SCREENSHOT_DIR "/machine-delta.png");
  ui.FileAnswers.push_back(folder + "STYLE.DAT");
  page->findChild<QPushButton*>("Delta200Btn")->click();
  const auto bytes = FileBytes(folder + "PROG0STYLE.DAT");
  ASSERT_EQ(bytes.size(), 13830u);
  // The name, without its extension, is padded with spaces to 20 characters, and the speed 95
  // follows as three digits, 095.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 26), "PROG0STYLE          095  0");
  EXPECT_EQ(bytes[44], '2');
  EXPECT_EQ(std::string(bytes.begin() + 99, bytes.begin() + 103), "4321");
}

TEST_F(TMachineFixture, ElmPageWritesBothDrawingInFiles) {
  TMachineForm form(dm);
  auto* bar = form.findChild<QTreeWidget*>("InspectorBar4");
  const auto items = bar->findItems("Elm SuperVega", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->parent()->text(0), QString::fromUtf8("Machines à rentrer"));
  emit bar->itemClicked(items[0], 0);
  QWidget* page = form.findChild<QStackedWidget*>()->currentWidget();
  ASSERT_EQ(page->objectName(), "PageVega");
  page->findChild<QSpinBox*>("DropWireEdit")->setValue(2);
  page->findChild<QDoubleSpinBox*>("EpaisseurEdit")->setValue(0.5);
  page->findChild<QCheckBox*>("doubleReed")->setChecked(true);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  form.grab().save(WEAVE_SCREENSHOT_DIR "/machine-elm.png");
  // The answer has no extension. Each button adds its own, .vif here and .SVI below, so the same
  // answer serves both exports without a clash.
  ui.FileAnswers.push_back(folder + "STYLE");
  page->findChild<QPushButton*>("VEGAKLBtn")->click();
  // The line breaks in the searched text make sure that the key starts a line and that the lines
  // follow each other directly.
  EXPECT_NE(FileText(folder + "STYLE.vif").find("\r\n*NM=STYLE\r\n*GE="), std::string::npos);
  EXPECT_NE(FileText(folder + "STYLE.vif").find("\r\n*NL=2\r\n"), std::string::npos);
  ui.FileAnswers.push_back(folder + "STYLE");
  page->findChild<QPushButton*>("SuperVegaBtn")->click();
  const std::string svi = FileText(folder + "STYLE.SVI");
  EXPECT_NE(svi.find("\r\n*PD=1\r\n*LX=0\r\n"), std::string::npos);
  EXPECT_NE(svi.find("\r\n*LAS=2,5\r\n"), std::string::npos);
  EXPECT_EQ(svi.find("*LAS=3"), std::string::npos);
}

TEST_F(TMachineFixture, CciPagesWriteTheirFilesForTheChosenBeam) {
  dm.Doc().WarpRepeat = 2;
  // Of the two warp ends, the second gets yarn 1 and beam 1, both counted from 0. This makes the
  // files of the two beams differ.
  dm.Doc().WarpSequence[1] = 1;
  dm.Doc().WarpBeams[1] = 1;
  TMachineForm form(dm);
  auto* bar = form.findChild<QTreeWidget*>("InspectorBar4");
  QStackedWidget* pages = form.findChild<QStackedWidget*>();
  // EXPECT is used because a fatal ASSERT cannot stand in a lambda that returns a value. If the
  // caption is not found, the page already showing is returned.
  const auto show = [&](const char* caption) {
    const auto items = bar->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(items.size(), 1) << caption;
    if (!items.isEmpty()) emit bar->itemClicked(items[0], 0);
    return pages->currentWidget();
  };
  QWidget* warper = show("CCI SW550");
  EXPECT_EQ(bar->findItems("CCI SW550", Qt::MatchExactly | Qt::MatchRecursive)[0]->parent()->text(0), "Ourdissoirs");
  // Beam 2 on the page is beam 1 of the document, so the warp block must hold the second end's
  // yarn, written as 2. The SF2 page below keeps its initial choice and gives 1.
  warper->findChild<QSpinBox*>("rouleauEdit")->setValue(2);
  ui.FileAnswers.push_back(folder + "WARP");
  warper->findChild<QPushButton*>("CCIWarperBtn")->click();
  EXPECT_NE(FileText(folder + "WARP.sf2").find("<info,4>\r\nWARP\r\n"), std::string::npos);
  EXPECT_NE(FileText(folder + "WARP.sf2").find("<warp,1>\r\n2\r\n"), std::string::npos);

  QWidget* sf2 = show("CCI SF2");
  ui.FileAnswers.push_back(folder + "LOOM");
  sf2->findChild<QPushButton*>("CCISF2ExportBtn")->click();
  EXPECT_NE(FileText(folder + "LOOM.sf2").find("<warp,1>\r\n1\r\n<warp rgb,8>"), std::string::npos);

  QWidget* loom = show("CCI SL8900");
  loom->findChild<QPlainTextEdit*>("CCILoomMemo")->setPlainText("Line 1\nLine 2");
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  form.grab().save(WEAVE_SCREENSHOT_DIR "/machine-cci-loom.png");
  // The card repeat belongs to the form and not to the page, hence the search from form. It makes
  // the pick count in the file 16 instead of 48.
  form.findChild<QRadioButton*>("CartonRG")->setChecked(true);
  ui.FileAnswers.push_back(folder + "LOOM");
  loom->findChild<QPushButton*>("CCILoomBtn")->click();
  const std::string slf = FileText(folder + "LOOM.slf");
  // The 25 characters are the form feed line (3), two memo lines with their line ends (16), the
  // second form feed line (3) and the start of the pick count (3).
  EXPECT_EQ(slf.substr(0, 25), "\f\r\nLine 1\r\nLine 2\r\n\f\r\n16,");
  EXPECT_NE(slf.find("\r\n5,0,2,50.8\r\n"), std::string::npos);
}

// No file answer is queued, so the scripted dialog comes back as cancelled. A cancel is no error:
// one dialog is shown and no message follows.
TEST_F(TMachineFixture, CancellingTheDialogWritesNothing) {
  TMachineForm form(dm);
  form.findChild<QPushButton*>("PidBtn")->click();
  EXPECT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_TRUE(ui.Messages.empty());
}

}  // namespace

TEST_F(TMachineFixture, FollowsTheLanguageWhileOpen) {
  // The language store is shared by the whole process, so the destructor puts language 1 back even
  // when a check ends the test early. Being declared before the form, the guard acts after the
  // form is gone.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TMachineForm form(dm);
  auto* bar = form.findChild<QTreeWidget*>("InspectorBar4");
  auto text = [&](const char* name) { return form.findChild<QAbstractButton*>(name)->text().toStdString(); };
  // The form is already open, so the captions checked below can be right only if it translates
  // itself again on the change.
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(form.windowTitle().toStdString(), "Maschinensteuerung");
  EXPECT_EQ(bar->topLevelItem(0)->text(0).toStdString(), "Schaftmaschinen");
  EXPECT_EQ(text("Staubli18583Btn"), "Exportieren");
  EXPECT_EQ(form.findChild<QLabel*>("ShaftsLabel")->text().toStdString(), "Anzahl der Schäfte: ");
  ForceDirectories(WEAVE_SCREENSHOT_DIR "/lang");
  form.resize(820, 520);
  form.ShowPage(form.findChild<QStackedWidget*>()->indexOf(form.findChild<QWidget*>("PageDelta")));
  form.grab().save(WEAVE_SCREENSHOT_DIR "/lang/machine-delta-de.png");
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(bar->topLevelItem(1)->text(0).toStdString(), "织机");
  EXPECT_EQ(text("Staubli1859Btn"), "发送");
  EXPECT_EQ(form.findChild<QCheckBox*>("LissesdoubleCB")->text().toStdString(), "双综丝");
  form.grab().save(WEAVE_SCREENSHOT_DIR "/lang/machine-delta-zh.png");
  // A page added after the change still joins its panel.
  const int before = bar->topLevelItemCount();
  // The heading is given by its untranslated name while the tree shows Chinese. An unchanged
  // number of headings proves that the match does not rely on the displayed text.
  form.AddMachinePage("Looms", {"Extra"}, new QWidget);
  EXPECT_EQ(bar->topLevelItemCount(), before);
}
