/*
 * Drives the card import window through its own buttons, lists and actions, looked up by object
 * name, and checks the card it holds, the picture it draws, the messages it gives and the fabric
 * document it changes. A test makes a Jacquard fabric, opens the window, queues the scripted
 * answers and only then clicks, because a click runs the whole dialogue before it returns. Cards
 * arrive by file, floppy image, serial reader, FTP or directly through SetCard, and an import then
 * carries them into the document. The reader source, floppy setup, serial link setup and user
 * interface are shared beyond one window, so tests that change them set them again afterwards.
 */
#include "production/ui/ImportCardF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QBuffer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QComboBox>
#include <QTimer>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "../../support/HostileFtp.h"
#include "../../support/LoopbackFtp.h"
#include "../../support/MainWindowFixture.h"
#include "../SerialPeer.h"
#include "imaging/ZDataBitMap.h"
#include "production/CardFiles.h"
#include "production/MachineConfigFile.h"
#include "production/S19x3Staubli.h"
#include "settings/SecretStore.h"
#include "settings/SettingsFile.h"
#include "production/ui/CardImportCommands.h"
#include "production/ui/ComPortSetupF.h"
#include "production/ui/FloppyF.h"
#include "production/ui/SerialCardLink.h"
#include "settings/SecretStore.h"

namespace {

namespace fs = std::filesystem;

// Lifts every fifth hook and moves the pattern by two hooks a pick: pick 0 lifts 0, 5, 10, pick 1
// lifts 3, 8, 13, pick 2 lifts 1, 6, 11. With several picks, a card read upside down or mirrored
// therefore compares unequal.
TCardBits ImportCardPattern(int columns, int picks) {
  TCardBits c;
  c.Resize(columns, picks);
  for (int p = 0; p < picks; ++p)
    for (int x = 0; x < columns; ++x) c.SetLifted(p, x, (x + 2 * p) % 5 == 0);
  return c;
}

// The stream is a temporary, so the file is closed when the statement ends and can be read at
// once. Writing to an existing path replaces its content, which is how the floppy tests change the
// disk in the drive.
void ImportCardWrite(const std::string& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A main window with the import commands attached and a configuration folder holding three machine
// files: one usable, one marked newer, one without ground hooks. Tests pick among them by file
// name.
struct TCardImportWindow : WindowFixture {
  TCardImportWindow() : WindowFixture({"cardimport"}) {}
  void Prepare() override {
    // Captions and messages are compared word for word, so the language has to be fixed.
    TTranslationStore::Instance().SetLanguage(2);  // English
    ForceDirectories(dir + "mcn/");
    dm.Settings.ColletageFolder = dir + "mcn/";
    dm.Settings.ProductionFolder = dir;
    // Two ground hooks, then a regulator.
    TJacquardMachine m;
    // Hooks 0 and 1 weave the design and hook 2 drives the regulator, so a card of three columns
    // gives a weave only two wide.
    m.HookCount = m.HooksInUse = 3;
    m.HookTypes = {HookDesign, HookDesign, HookRegulator};
    m.MachineType = mtBitmap;
    ImportCardWrite(dir + "mcn/three.mcn", WriteMachineConfig(m));
    TBytes newer = WriteMachineConfig(m);
    // Only the first byte differs from the usable file; this alone makes the import refuse it as
    // newer.
    newer[0] = 12;
    ImportCardWrite(dir + "mcn/newer.mcn", newer);
    // A regulator and a fringe hook: no hook weaves the design.
    m.HookTypes = {HookRegulator, HookFringe, HookUnused};
    // The same machine object is written again, so hook count and type stay as in three.mcn and
    // only the hook types differ.
    ImportCardWrite(dir + "mcn/noground.mcn", WriteMachineConfig(m));
  }
  void Attach() override { AttachCardImportCommands(*form, dm); }
  // Returns null when the action is disabled for the current fabric, and also when the form has
  // any number of import windows other than one. A second call that gives the same pointer thus
  // proves that the window was reused.
  TImportCardFrom* Open() {
    // The enabled state is brought up to date first; it would otherwise still describe the fabric
    // before the last New.
    form->Actions().RunUpdates();
    if (!Act("ActOpenCard")->isEnabled()) return nullptr;
    Act("ActOpenCard")->trigger();
    QApplication::processEvents();
    auto windows = form->findChildren<TImportCardFrom*>();
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  // The name must match one entry exactly, extension included. A failed ASSERT here leaves only
  // this helper, and the calling test runs on.
  void SelectConfiguration(TImportCardFrom* f, const QString& name) {
    auto* list = f->findChild<QListWidget*>("FileListBox1");
    const auto items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items[0]->setSelected(true);
  }
  // QPushButton::click() runs the connected slots before it returns and does nothing on a disabled
  // button, so a test that depends on the click checks its effect afterwards.
  void Click(TImportCardFrom* f, const char* name) { f->findChild<QPushButton*>(name)->click(); }
};

// A dobby fabric must leave the action disabled; after a Jacquard fabric is made, opening twice
// must give one window that does not block the main one.
TEST_F(TCardImportWindow, OpensForJacquardFabricsOnlyAndComesBackToTheFront) {
  commands->Files().NewDobby();
  EXPECT_EQ(Open(), nullptr);
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), "Card import") << "the title in the window's language";
  EXPECT_FALSE(f->isModal());
  EXPECT_EQ(Open(), f);
  // The three files that Prepare wrote.
  EXPECT_EQ(f->findChild<QListWidget*>("FileListBox1")->count(), 3);
}

// Follows one card from the file through the picture into the weave, with the import first
// declined and then accepted.
TEST_F(TCardImportWindow, CardFileIsShownFirstPickAtTheBottomAndImportedStraight) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  const TCardBits card = ImportCardPattern(40, 24);
  ImportCardWrite(dir + "card.bmp", CardBitsToBmp(card));
  // The answer to the file dialog must be queued before the click that opens it.
  ui.FileAnswers.push_back(dir + "card.bmp");
  Click(f, "ReadFileBTN");
  ASSERT_EQ(f->Card().Card, card);
  TZDataBitMap* pic = f->Picture();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Height(), 24);
  // Row 23 is the last of 24 and shows pick 0. A lifted hook is drawn as 0 and one left down as
  // 255: of the four columns tried, 0 and 5 are lifted, 1 and 39 are not.
  for (int x : {0, 1, 5, 39}) EXPECT_EQ(pic->GetByte(x, 23), card.Lifted(0, x) ? 0 : 255) << x;
  EXPECT_EQ(f->findChild<QLabel*>("Label3")->text(), "40 hooks  x  24 picks ");
  EXPECT_EQ(f->findChild<QPushButton*>("ReadFileBTN")->text(), "Read file") << "the captions speak the window's language";
  EXPECT_EQ(f->findChild<QGroupBox*>("CartonBox")->title(), "Card card.bmp");
  EXPECT_EQ(f->windowTitle(), "card.bmp");
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/card-import.png"));

  // No to "Apply card" changes nothing, not even the undo snapshot.
  const TMatrix before = dm.Doc().WeaveMatrix;
  // A mark no real pick count can equal. Had the declined import taken an undo snapshot, the
  // document's own count would have replaced it.
  dm.UndoSet.PegPlanPicks = -7;
  ui.Answers = {TAnswer::No};
  Click(f, "ImportBtn");
  EXPECT_EQ(dm.Doc().WeaveMatrix, before);
  EXPECT_EQ(dm.UndoSet.PegPlanPicks, -7);
  // Kept from before the accepted import: the snapshot must hold this count and not the 24 picks
  // of the card, which shows that it was taken before the document changed.
  const std::int32_t picksBefore = dm.Doc().PegPlanPicks;
  ASSERT_NE(picksBefore, 0);

  // A configuration chosen and then deselected: straight.
  SelectConfiguration(f, "three.mcn");
  Click(f, "TntBitBtn1");
  ui.Answers = {TAnswer::Yes, TAnswer::No};
  Click(f, "ImportBtn");
  EXPECT_EQ(dm.UndoSet.PegPlanPicks, picksBefore);
  // All 40 columns weave. With three.mcn still in force its regulator hook would have been left
  // out.
  EXPECT_EQ(dm.Doc().DraftingRepeat, 40);
  EXPECT_EQ(dm.Doc().PegPlanPicks, 24);
  // The weave holds the inverse of the lift: hook 5 is lifted at pick 0, so the cell is 0.
  EXPECT_EQ(dm.Doc().WeaveMatrix[0][5], card.Lifted(0, 5) ? 0 : 1);
}

// Imports the same small card under two configurations. The refused one must leave the weave
// untouched, and the accepted one must split the columns between weave and regulator.
TEST_F(TCardImportWindow, ConfigurationDecidesTheHooksAndANewerOneIsRefused) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  TCardBits card;
  card.Resize(3, 2);
  // Pick 0 lifts ground hook 0 and pick 1 lifts hook 2, the regulator of three.mcn, so each
  // column's destination can be told apart.
  card.SetLifted(0, 0, true);
  card.SetLifted(1, 2, true);
  TImportedCard imported;
  imported.Card = card;
  // Hands the card over directly; no file or dialog is involved.
  f->SetCard(imported);
  SelectConfiguration(f, "newer.mcn");
  const TMatrix before = dm.Doc().WeaveMatrix;
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  ui.Messages.clear();
  Click(f, "ImportBtn");
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_EQ(ui.Messages.back(), "Weave setting file newer than the one that this version can aford !");
  EXPECT_EQ(dm.Doc().WeaveMatrix, before);
  // Clears the refused choice before the next one is selected.
  Click(f, "TntBitBtn1");
  SelectConfiguration(f, "three.mcn");
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  Click(f, "ImportBtn");
  // Two of the three hooks are ground hooks, so the repeat is 2 and the regulator column is not
  // woven.
  EXPECT_EQ(dm.Doc().DraftingRepeat, 2);
  // At pick 0 hook 0 is lifted and gives 0, while hook 1 stays down and gives 1.
  EXPECT_EQ(dm.Doc().WeaveMatrix[0][0], 0);
  EXPECT_EQ(dm.Doc().WeaveMatrix[0][1], 1);
  // Unlike the weave, the regulator sequence holds the lift itself: 1 at pick 1, where hook 2 is
  // lifted, and 0 at pick 0.
  EXPECT_EQ(dm.Doc().RegulatorSequence[1], 1);
  EXPECT_EQ(dm.Doc().RegulatorSequence[0], 0);
}

// Guards the order of steps in the import: the ground hooks must be looked for before the fabric's
// point-paper design is dropped, since a refusal after that would cost the user the design.
TEST_F(TCardImportWindow, AConfigurationWithoutGroundHooksIsRefusedBeforeTheDesignIsCleared) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  auto& d = dm.Doc();
  // A point-paper design of 6 x 4 in the fabric.
  d.DesignImage = std::make_shared<TZDataBitMap>();
  d.DesignImage->AllocateInMemory(6, 4, pf8bit, false);
  // Read back from the bitmap, so the later comparison rests on what the bitmap itself reports.
  const int designWidth = d.DesignImage->Width();
  TImportedCard imported;
  imported.Card = ImportCardPattern(3, 2);
  f->SetCard(imported);
  SelectConfiguration(f, "noground.mcn");
  const TMatrix before = d.WeaveMatrix;
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  ui.Messages.clear();
  Click(f, "ImportBtn");
  // One message only: the refusal ends the import and no second complaint follows.
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("no ground hook"), std::string::npos) << ui.Messages[0];
  EXPECT_EQ(d.WeaveMatrix, before);
  ASSERT_TRUE(d.DesignImage && d.DesignImage->Allocated());
  EXPECT_EQ(d.DesignImage->Width(), designWidth);
}

// Loads two kinds of card file into the same window, so that the parts shown for the first must
// also go away for the second.
TEST_F(TCardImportWindow, ProgramCardFileShowsTheLattageAndJC5PicturesTheirPreview) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  auto* tabs = f->findChild<QTabWidget*>("PageControl1");
  EXPECT_EQ(tabs->count(), 1);
  ImportCardWrite(dir + "card.zqc", WriteZqcCard(ImportCardPattern(16, 8), "vetrokamb"));
  f->ReadCardFile(dir + "card.zqc");
  // The second tab is there only for a card that has a lattage; the JC5 file further down brings
  // the count back to one.
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(f->Card().Card, ImportCardPattern(16, 8));
  // A click on a lattage cell raises it.
  f->findChild<QTableWidget*>("ZBinaire")->cellClicked(7, 1);
  // The signal is emitted directly, so the cell need not be on the visible tab. Its row and column
  // index the lattage in the same order, and a raised cell is stored as 0.
  EXPECT_EQ(f->Lattage().Cells[7][1], 0);
  tabs->setCurrentIndex(1);
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/card-import-lattage.png"));

  TJC5Card jc5;
  jc5.Name = "CARD";
  // Two zones of 8 make up the 16 hooks of the card; the second row of the zone grid is expected
  // to show that 16 in column 3.
  jc5.Zones = {{3, 8, JC5ZoneLabel(3, 8)}, {1, 8, JC5ZoneLabel(1, 8)}};
  jc5.Card = ImportCardPattern(16, 4);
  // The preview decodes its pictures, so the card needs real JPEG bytes. The width of 16 comes
  // back in the last check on the picture box, which shows the picture at its own size.
  QImage thumb(16, 12, QImage::Format_RGB32);
  thumb.fill(Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  thumb.save(&buffer, "JPG");
  jc5.Pictures = {TBytes(jpeg.begin(), jpeg.end()), TBytes(jpeg.begin(), jpeg.end())};
  ImportCardWrite(dir + "CARD.zc5", WriteZC5(jc5));
  f->ReadCardFile(dir + "CARD.zc5");
  EXPECT_EQ(tabs->count(), 1);
  auto* zones = f->findChild<QTableWidget*>("ZoneGrid");
  // Asks whether the grid was hidden explicitly; isVisible() would also depend on its parents
  // being shown.
  EXPECT_FALSE(zones->isHidden());
  ASSERT_EQ(zones->rowCount(), 2);
  EXPECT_EQ(zones->item(1, 3)->text(), "16");
  // Each zone's name on one line, the selvedge zone's too: its text and the
  // item's margins on both sides.
  const int margins = 2 * (zones->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, zones) + 1);
  for (int r = 0; r < 2; ++r)
    EXPECT_GE(zones->columnWidth(1), zones->fontMetrics().horizontalAdvance(zones->item(r, 1)->text()) + margins)
        << zones->item(r, 1)->text().toStdString();
  QAction* show = f->findChild<QAction*>("ActShowImage");
  ASSERT_TRUE(show->isEnabled());
  show->trigger();
  auto* preview = f->findChild<TJC6ImageForm*>();
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->Thumbnails()->count(), 2);
  // Items count from 0, their captions from 1.
  EXPECT_EQ(preview->Thumbnails()->item(1)->text(), "Picture 2");
  preview->ShowPicture(1);
  EXPECT_EQ(preview->PictureBox()->pixmap().width(), 16);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/card-import-jc5-zones.png"));
}

// First takes all reading sources away, then installs one that can succeed or fail, and follows
// what the window says in each case.
TEST_F(TCardImportWindow, FloppyAndCardReaderSayWhenTheyAreNotAvailable) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  // With no readers installed, each button has to answer with one message of its own.
  InstallFloppyCardReaders(nullptr, nullptr);
  InstallCardReaderSource(nullptr);
  ui.Messages.clear();
  Click(f, "ReadBtn");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_FALSE(f->findChild<QPushButton*>("ReadJC3JC4CardBtn")->isEnabled());
  ui.InputAnswers.push_back(std::string("12"));
  Click(f, "L1923Btn");
  EXPECT_EQ(ui.Messages.size(), 2u);

  // An installed reader gives its card; an error number is told.
  int asked = 0;
  // The source returns 0 when it has filled the card and any other number as an error. It fails
  // for 13 picks before touching the card, and otherwise reports progress once a pick.
  InstallCardReaderSource([&asked](const TCardReaderRequest& r, TCardBits& card) -> std::optional<int> {
    asked = r.Picks;
    if (r.Picks == 13) return 4;
    card = ImportCardPattern(8, r.Picks);
    for (int i = 0; i < r.Picks; ++i) r.Progress();
    return 0;
  });
  ui.InputAnswers.push_back(std::string("12"));
  Click(f, "L1923Btn");
  EXPECT_EQ(asked, 12);
  EXPECT_EQ(f->Card().Card, ImportCardPattern(8, 12));
  ui.InputAnswers.push_back(std::string("13"));
  Click(f, "L1923Btn");
  EXPECT_EQ(ui.Messages.back(), "Error n° 4 when trying to read the card");
  ui.InputAnswers.push_back(std::string("x"));
  Click(f, "L1923Btn");
  // An answer that is no number still starts a reading, with 100 picks.
  EXPECT_EQ(asked, 100);
  // The source holds a reference to the local counter, so it must be gone before the test returns.
  InstallCardReaderSource(nullptr);
}

// Answers like the scripted interface, and lets the test change floppies
// when the window asks for the next one.
struct TCardImportSwapUI : TScriptedUserInterface {
  // May be left empty; questions are then simply answered from the script.
  std::function<void()> OnAsk;
  // The hook runs before the answer is returned, so whatever it changes is in place when the
  // asking code goes on.
  TAnswer Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) override {
    if (OnAsk) OnAsk();
    return TScriptedUserInterface::Ask(text, buttons, kind);
  }
};

// Lets a plain file named fd0 in the test's own folder play the floppy drive. Writing the file
// inserts a disk and removing it empties the drive.
struct TCardImportFloppyWindow : TCardImportWindow {
  std::string floppy;
  void Prepare() override {
    // The configurations of the base fixture are still needed, so its preparation runs first.
    TCardImportWindow::Prepare();
    ForceDirectories(dir + "dev");
    FloppyDriveSetup().DeviceFolder = dir + "dev";
    floppy = dir + "dev/fd0";
  }
  void TearDown() override {
    TCardImportWindow::TearDown();
    // Back to the default setup, or later tests would look for floppies in this test's folder.
    FloppyDriveSetup() = {};
  }
  QListWidget* Lines(TImportCardFrom* f) { return f->findChild<QListWidget*>("FileList"); }
};

// Goes from a readable floppy to a foreign one and then to none, checking each time that the list
// and the read button follow the disk in the drive.
TEST_F(TCardImportFloppyWindow, AJC4FloppyOfOurWriterListsItsCardAndReadsItBack) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  const TCardBits card = ImportCardPattern(224, 40);
  ImportCardWrite(floppy, BuildJC4FloppyImages(card, 14, "CARD", {})[0]);
  // Drive "a" is the first floppy drive.
  Click(f, "ReadBtn");
  ASSERT_EQ(Lines(f)->count(), 1);
  // The line gives the card's name, floppy 1 of 1, hooks by picks and the controller type.
  EXPECT_EQ(Lines(f)->item(0)->text(), "CARD             01/01-224X40 | JC4");
  ASSERT_TRUE(f->findChild<QPushButton*>("ReadJC3JC4CardBtn")->isEnabled());
  ui.Messages.clear();
  // Nothing is selected yet, so the click must only ask for a selection.
  Click(f, "ReadJC3JC4CardBtn");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Select the file that you want to open"});
  // Selected and current are separate states of a Qt list; a user's click sets both, and so does
  // the test.
  Lines(f)->item(0)->setSelected(true);
  Lines(f)->setCurrentRow(0);
  Click(f, "ReadJC3JC4CardBtn");
  // Still the one message from the click before: the reading itself said nothing.
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(f->Card().Card, card);
  EXPECT_EQ(f->Picture()->Height(), 40);
  EXPECT_EQ(form->StatusPanel(1)->text(), "");
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/card-import-jc4-floppy.png"));

  // A floppy of no controller, and no floppy at all, leave no list behind.
  ImportCardWrite(floppy, TBytes(FloppyBytes, 0xF6));
  Click(f, "ReadBtn");
  EXPECT_EQ(ui.Messages.back(), "No JC3 or JC4 card found");
  EXPECT_EQ(Lines(f)->count(), 0);
  EXPECT_FALSE(f->findChild<QPushButton*>("ReadJC3JC4CardBtn")->isEnabled());
  // The good disk goes back in so that there is a list to lose when the drive is emptied.
  ImportCardWrite(floppy, BuildJC4FloppyImages(card, 14, "CARD", {})[0]);
  Click(f, "ReadBtn");
  ASSERT_EQ(Lines(f)->count(), 1);
  fs::remove(floppy);
  Click(f, "ReadBtn");
  EXPECT_EQ(ui.Messages.back(), "Error Reading Floppy");
  EXPECT_EQ(Lines(f)->count(), 0);
}

// Checks that a card spread over two disks is put together again, with the second disk inserted
// while the window asks for it.
TEST_F(TCardImportFloppyWindow, AJC3CardOfTwoFloppiesAsksForTheSecondAndReadsBackWhole) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  // Seven picks more than one floppy holds at 1344 hooks, so the second disk is needed for the
  // last few picks.
  const TCardBits card = ImportCardPattern(1344, JC3PicksPerFloppy(1344) + 7);
  const auto images = BuildJC3FloppyImages(card, 14, "TWO", {});
  ASSERT_EQ(images.size(), 2u);
  ImportCardWrite(floppy, images[0]);
  Click(f, "ReadBtn");
  ASSERT_EQ(Lines(f)->count(), 1);
  EXPECT_EQ(Lines(f)->item(0)->text().toStdString().substr(0, 3), "TWO");
  EXPECT_TRUE(Lines(f)->item(0)->text().endsWith("  01/02 (JC3)")) << Lines(f)->item(0)->text().toStdString();
  Lines(f)->item(0)->setSelected(true);
  Lines(f)->setCurrentRow(0);

  TCardImportSwapUI swap;
  swap.Answers = {TAnswer::Yes};
  // The second image overwrites the same device file just before Yes is returned.
  swap.OnAsk = [&] { ImportCardWrite(floppy, images[1]); };
  SetUserInterface(&swap);
  Click(f, "ReadJC3JC4CardBtn");
  // Put back straight after the click, because the swapping interface is a local object.
  SetUserInterface(&ui);
  // One question for two disks: the first was already in the drive.
  ASSERT_EQ(swap.Questions.size(), 1u);
  EXPECT_EQ(swap.Questions[0].text, "Please insert floppy n° 2 then valid");
  EXPECT_TRUE(swap.Messages.empty());
  EXPECT_EQ(f->Card().Card, card);
}

// Plays the reader on the far side of a pseudo terminal while the window reads through its real
// serial link, from the port dialog to the picture.
TEST_F(TCardImportWindow, ACardFromTheSerialReaderIsShownFirstPickAtTheBottom) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  // Pick 0 lifts hook 0 only; pick 1 lifts every hook but 7. A set bit of
  // the reader's bytes is a hook left down, the first hook in the lowest bit.
  serialpeer::TPtyPeer peer;
  serialpeer::TReaderScript script;
  // Each block has two leading bytes and 168 of data, 170 in all; 168 * 8 gives the 1344 hooks.
  // The resize below fills only the data part.
  serialpeer::TBytes b1{'0', 168}, b2{'@', 168};
  b1.resize(170, 0xFF);
  // 0xFE clears the lowest bit, so hook 0 alone is lifted in the first block.
  b1[2] = 0xFE;
  b2.resize(170, 0x00);
  // 0x80 sets bit 7 alone, so hook 7 is the only one left down in the second block.
  b2[2] = 0x80;
  script.Blocks = {b1, b2};
  const auto peerRun = peer.Run([&script](serialpeer::TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  SetSerialCardLinkSetup([](TS19x3Staubli& link) {
    ShortenLinkWaits(link);
    // Set after the general shortening so that this longer wait is the one that holds on a busy
    // machine.
    link.LongWait = serialpeer::LoadedMachineWait;
  });
  const std::string port = peer.SlavePath;
  // The click below blocks in the modal port dialog, so the dialog has to be filled in from its
  // own event loop. The timer must be started beforehand.
  QTimer::singleShot(0, [&port] {
    auto* setup = qobject_cast<TComPortSetupForm*>(QApplication::activeModalWidget());
    ASSERT_NE(setup, nullptr);
    setup->PortBox()->setEditText(QString::fromStdString(port));
    setup->accept();
  });
  ui.Messages.clear();
  // The number of picks to read, one for each block of the script.
  ui.InputAnswers.push_back(std::string("2"));
  Click(f, "L1923Btn");
  peer.Join();
  // An empty setup ends the shortened waits for links made later.
  SetSerialCardLinkSetup({});
  EXPECT_TRUE(ui.Messages.empty());
  TCardBits expected;
  expected.Resize(1344, 2);
  expected.SetLifted(0, 0, true);
  for (int x = 0; x < 1344; ++x) expected.SetLifted(1, x, x != 7);
  EXPECT_EQ(f->Card().Card, expected);
  // Shown with the first pick in the bottom row.
  EXPECT_EQ(f->Picture()->GetByte(0, 1), 0);
  EXPECT_EQ(f->Picture()->GetByte(1, 1), 255);
  EXPECT_EQ(f->Picture()->GetByte(7, 0), 255);
}

// Only the first file is chosen in the dialog; the window has to find the others beside it, and to
// name the one it misses.
TEST_F(TCardImportWindow, ABonasCardSplitOverThreeFilesComesInWholeAndAMissingPartIsNamed) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  // 4091 picks a floppy at 2688 hooks: X.EP and X.01 hold 4091 each, X.02 the last 18.
  const TCardBits card = ImportCardPattern(2688, 8200);
  const auto files = WriteBonasFiles(card, dir + "X.EP", false);
  // 2 * 4091 = 8182 picks fill two files, and the remaining 18 of 8200 need the third.
  ASSERT_EQ(files.size(), 3u);
  for (const auto& file : files) ImportCardWrite(file.Name, file.Bytes);
  ui.Messages.clear();
  ui.FileAnswers.push_back(dir + "X.EP");
  Click(f, "ReadFileBTN");
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(f->Card().Card, card);
  EXPECT_EQ(f->findChild<QLabel*>("Label3")->text(), "2688 hooks  x  8200 picks ");
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/card-import-bonas-split.png"));

  // The middle part goes, so the first file still opens and the gap shows only when the parts are
  // joined.
  fs::remove(dir + "X.01");
  ui.FileAnswers.push_back(dir + "X.EP");
  Click(f, "ReadFileBTN");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find(dir + "X.01"), std::string::npos) << ui.Messages[0];
}

// Fetches a listing from a local FTP server, stops the server and fetches again. Names from the
// first listing must not stay selectable after the second one fails.
TEST_F(TCardImportWindow, AFailedControllerListingLeavesNoListBehind) {
  const std::string python = fixture::FtpPython();
  if (python.empty()) {
    // A missing server package may skip the test on a developer's machine but must fail it in
    // continuous integration.
    if (std::getenv("CI")) FAIL() << "python3-pyftpdlib is missing";
    GTEST_SKIP() << "python3-pyftpdlib is missing";
  }
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  const std::string root = dir + "ftproot";
  fs::create_directories(root + "/users");
  // The content is no valid card, which does not matter: the file is only listed and never opened.
  ImportCardWrite(root + "/users/CARD.zc5", TBytes{1, 2, 3});
  const int port = fixture::FtpFreePort();
  fixture::TFtpServerProcess server(python, port, {"-d", root, "-u", "staubli", "-P", "listing"});
  if (!server.Started()) FAIL() << "the FTP server did not start";
  // Must equal the password the server was started with, or the listing fails at login.
  TSecretStore(folders.AppDataProductFolder).Set("Controller FTP password", "listing");
  f->findChild<QLineEdit*>("IPEdit1")->setText(QString::fromStdString("127.0.0.1:" + std::to_string(port)));
  auto* list = f->findChild<QListWidget*>("JC5ListBox");
  ui.Messages.clear();
  f->findChild<QAction*>("ActGetList")->trigger();
  // Turns an unexpected message into a failure that shows its text.
  for (const auto& m : ui.Messages) ADD_FAILURE() << m;
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "CARD.zc5");

  // The controller goes away: the list it gave is no longer shown.
  server.Stop();
  f->findChild<QAction*>("ActGetList")->trigger();
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Cannot connect to contoler !"});
  EXPECT_EQ(list->count(), 0);
  // With the list empty there is nothing to fetch, so the open action must be disabled too.
  EXPECT_FALSE(f->findChild<QAction*>("ActOpen")->isEnabled());
}

// Without a time limit the transfer would never end by itself, so the test finishes only if Cancel
// gets through while data is still arriving.
TEST_F(TCardImportWindow, CancelEndsACardTheControllerTrickles) {
  commands->Files().NewJacquard();
  TImportCardFrom* f = Open();
  ASSERT_TRUE(f);
  // A controller that sends two bytes a second for ever; no time limit, so
  // only the Cancel of the transfer's progress can end it.
  fixture::THostileFtp peer(fixture::THostileFtp::TMode::Trickle);
  TSecretStore(folders.AppDataProductFolder).Set("Controller FTP password", "x");
  {
    // The settings object lives in a block of its own and is gone before the window starts the
    // transfer.
    TSettingsFile settings(folders.SettingsFileName(), folders);
    settings.WriteInteger("Production", "Controller Time Limit", 0);
    settings.Commit();
  }
  f->findChild<QLineEdit*>("IPEdit1")->setText(QString("127.0.0.1:%1").arg(peer.Port()));
  auto* list = f->findChild<QListWidget*>("JC5ListBox");
  // The entry is put in by hand, since this peer is only needed for the transfer.
  list->addItem("SLOW.zc5");
  list->item(0)->setSelected(true);
  bool cancelled = false;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    // Waits for the progress dialog and for two sent bytes, so that Cancel meets a running
    // transfer and not the connecting phase.
    if (!progress || peer.Sent() < 2) return;
    cancelled = true;
    progress->cancel();
  });
  press.start(20);
  ui.Messages.clear();
  // Returns only when the transfer is over; the timer fires from the event loop that runs
  // meanwhile.
  f->findChild<QAction*>("ActOpen")->trigger();
  press.stop();
  EXPECT_TRUE(cancelled);
  // A cancelled transfer is reported like a failed one, and the window stays open.
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Fail to read card file !"});
  EXPECT_TRUE(f->isVisible());
}

}  // namespace
