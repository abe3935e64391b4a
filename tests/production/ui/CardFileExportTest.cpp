// The card file exports from the ribbon: each machine type's file written
// after its preview and read back to the card the builder made, and a JC5
// card sent to a real FTP server on 127.0.0.1.
#include "production/ui/CardFileExport.h"

#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/MecanicF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../ProductionFixture.h"
#include "../../support/DropEvents.h"
#include "../../support/LoopbackFtp.h"
#include "../../support/MainWindowFixture.h"
#include "../../support/WaitForEvents.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/ui/FloppyExport.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "production/ui/ProductionCommands.h"
#include "settings/SecretStore.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/WeaveMimeData.h"

namespace {

// Drives card exports through the real ribbon of a main window. SetUp gives the window a small
// jacquard fabric and an open machine form, Export picks a machine type and triggers the command
// with scripted dialog answers, and Built draws the same card directly with TCardBuilder as the
// expected result. Both sides read ex->Machine and dm.Doc(), so a test must finish changing the
// machine before it calls either of them.
struct TCardFileExportWindow : WindowFixture {
  // Stays null until Attach has run, which is why TearDown tests it before asking for the form.
  TJacquardExport* ex = nullptr;

  TCardFileExportWindow() : WindowFixture({"cardfiles"}) {}
  void Prepare() override { dm.Settings.ProductionFolder = dir; }
  void Attach() override {
    AttachProductionCommands(*form, dm);
    // The exporter is looked up on the window after AttachProductionCommands, the call that equips
    // the window with it.
    ex = JacquardExportOf(*form);
  }
  void SetUp() override {
    WindowFixture::SetUp();
    commands->Files().NewDobby();
    // The new document is a dobby fabric; MakeDiagonalJacquard then turns it into the jacquard
    // whose 6 picks the tests expect to read back.
    MakeDiagonalJacquard(dm.Doc(), 6);
    // Refreshes the enabled state of the actions after the fabric changed, because a disabled
    // QAction ignores trigger().
    form->Actions().RunUpdates();
    QApplication::processEvents();
    form->Actions().Find("ActExportMachineSmall")->trigger();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
    // MecanicForm() without checking it again.
    ASSERT_NE(ex->MecanicForm(), nullptr);
    form->Actions().RunUpdates();
    // 24 design hooks after 8 empty ones.
    for (int h = 8; h < 32; ++h) ex->Machine.HookTypes[std::size_t(h)] = HookDesign;
    QApplication::processEvents();
  }
  void TearDown() override {
    // The machine form is closed and its events are handled while the window still exists, before
    // the base class takes the window down.
    if (TMecanicForm* f = ex ? ex->MecanicForm() : nullptr) f->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  // Runs one export as a user would. The name in file answers a save dialog if one opens. Pass
  // preview as false when the export is expected to end, or to write its file, without a preview
  // dialog to accept. The messages of an earlier export are cleared here, so ui.Messages
  // afterwards holds only those of this one. The ASSERTs leave this helper only, not the calling
  // test.
  void Export(int type, const std::string& file, bool preview = true) {
    qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(type);
    // The index in the combo box doubles as the machine type, so this catches a list whose order
    // no longer matches the mt constants.
    ASSERT_EQ(ex->Machine.MachineType, type);
    ui.FileAnswers = {file};
    ui.Messages.clear();
    // The accept has to be queued before the trigger: a modal preview blocks inside trigger(), and
    // the timer fires in the event loop of that dialog. If no dialog is active by then, the cast
    // gives null and nothing happens.
    if (preview)
      QTimer::singleShot(0, [] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->accept();
      });
    form->Actions().RunUpdates();
    ASSERT_TRUE(form->Actions().Find("ActExportCard")->isEnabled());
    form->Actions().Find("ActExportCard")->trigger();
  }
  // Gives the card an export should contain, without going through any file format. The member
  // pointer selects the drawing routine of the machine type, liftedIndex is the picture value that
  // counts as a lifted hook, and bottomUp is the row order to read the picture in. Both must suit
  // the chosen routine: the JC5 picture is read with 1 and false.
  TCardBits Built(int liftedIndex, bool bottomUp, void (TCardBuilder::*member)(TDibImage&)) {
    TCardBuilder b(ex->Machine, dm.Doc());
    // The builder is new, so its hook numbers and mixer are set up from the current machine before
    // anything is drawn.
    b.RecomputeHookNumbers();
    b.ResetMixer();
    TDibImage pic;
    (b.*member)(pic);
    return CardBitsFromPicture(pic, liftedIndex, bottomUp);
  }
};

TEST_F(TCardFileExportWindow, EveryMachineTypeWritesAFileThatReadsBack) {
  const TCardBits jc5 = Built(1, false, &TCardBuilder::BuildJC5CardBitmap);
  Export(mtJC5, dir + "card.jc5");
  // No message is expected; each one that did appear becomes a failure showing its own text.
  for (auto& m : ui.Messages) ADD_FAILURE() << m;
  EXPECT_EQ(ui.FileDialogs.size(), 1u);
  ASSERT_TRUE(FileExists(dir + "card.jc5"));
  const TJC5Card back = ReadJC5CardFile(dir + "card.jc5");
  EXPECT_EQ(back.Name, "card");
  // "One zone" is on: every hook but the function hooks counts as design.
  ASSERT_EQ(back.Zones.size(), 1u);
  EXPECT_EQ(back.Zones[0].Label, "Design (1344 hooks) )");
  EXPECT_EQ(back.Card.Picks, 6);
  // Compared hook by hook over the width of the built picture, so a failure names the pick and the
  // hook.
  for (int p = 0; p < 6; ++p)
    for (int x = 0; x < jc5.Columns; ++x) ASSERT_EQ(back.Card.Lifted(p, x), jc5.Lifted(p, x)) << p << "," << x;

  // The same fabric in the other format must give the very card just read from the JC5 file, so no
  // new picture is built.
  Export(mtJC6, dir + "card.zc5");
  EXPECT_EQ(ReadJC5CardFile(dir + "card.zc5").Card, back.Card);

  Export(mtBonasEP, dir + "CARD.EP");
  ASSERT_TRUE(FileExists(dir + "CARD.EP"));
  EXPECT_EQ(ParseBonasFile(*ReadFileBytes(dir + "CARD.EP")).Rows, Built(1, false, &TCardBuilder::BuildBonasCardBitmap));

  // The chosen name is only the base for this type: the export puts an S before it for the .P file
  // and a d before it for the .S01 file, so CARD.S01 leads to SCARD.P and dCARD.S01.
  Export(mtActromS01, dir + "CARD.S01");
  ASSERT_TRUE(FileExists(dir + "SCARD.P"));
  // BuildCardBitmap takes two flags besides the picture and does not fit the member pointer of
  // Built, so the same steps are written out here, and again for the .zqc card.
  TCardBuilder ab(ex->Machine, dm.Doc());
  ab.RecomputeHookNumbers();
  ab.ResetMixer();
  TDibImage actrom;
  ab.BuildCardBitmap(actrom, true, false);
  EXPECT_EQ(ReadActromCardFile(dir + "dCARD.S01"), CardBitsFromPicture(actrom, 1, true));

  Export(mtGrosseWEA, dir + "card.wea", false);
  ASSERT_TRUE(FileExists(dir + "card.wea"));
  EXPECT_EQ(ParseGrosseWea(*ReadFileBytes(dir + "card.wea")), Built(1, false, &TCardBuilder::BuildGrosseCardBitmap));

  Export(mtCardFile, dir + "card.zqc");
  ASSERT_TRUE(FileExists(dir + "card.zqc"));
  TCardBuilder zb(ex->Machine, dm.Doc());
  zb.RecomputeHookNumbers();
  zb.ResetMixer();
  TDibImage generic;
  zb.BuildCardBitmap(generic, false, false);
  // Here value 0 marks a lifted hook and the rows are read bottom up, unlike the JC5 picture
  // above.
  EXPECT_EQ(ParseZqcCard(*ReadFileBytes(dir + "card.zqc"), "vetrokamb"), CardBitsFromPicture(generic, 0, true));
}

// The export adds function hooks to the card for this loom setup, but the user's hook table must
// be the same after a completed export and after a cancelled one.
TEST_F(TCardFileExportWindow, FunctionHooksJoinTheJC5CardAndLeaveTheTableAsItWas) {
  ex->Machine.LoomConfiguration = lcPanter;
  ex->Machine.LoomModes[lmPanter] = 0;
  ex->Machine.FunctionsOnRight = true;
  // A copy taken before the first export; both outcomes below are held against it.
  const auto before = ex->Machine.HookTypes;
  Export(mtJC5, dir + "functions.jc5");
  EXPECT_EQ(ex->Machine.HookTypes, before);
  const TJC5Card back = ReadJC5CardFile(dir + "functions.jc5");
  ASSERT_FALSE(back.Zones.empty());
  // With the functions on the right, their zone is expected last in the file.
  EXPECT_EQ(back.Zones.back().Label, "Functions (16 hooks) )");
  // A cancelled preview writes nothing and restores the table too.
  qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(mtJC5);
  ui.FileAnswers = {dir + "cancelled.jc5"};
  QTimer::singleShot(0, [] {
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->reject();
  });
  form->Actions().Find("ActExportCard")->trigger();
  EXPECT_FALSE(FileExists(dir + "cancelled.jc5"));
  EXPECT_EQ(ex->Machine.HookTypes, before);
}

TEST_F(TCardFileExportWindow, NetworkExportSendsTheZC5ToTheControllersUsersFolder) {
  const std::string python = fixture::FtpPython();
  // Without the Python FTP server the test is skipped on a developer's machine but fails when the
  // CI variable is set, so it cannot drop out there unnoticed.
  if (python.empty()) {
    if (std::getenv("CI")) FAIL() << "python3-pyftpdlib is missing";
    GTEST_SKIP() << "python3-pyftpdlib is missing";
  }
  const std::string root = dir + "ftproot";
  // The card is delivered into "users" below the server's root, so the folder must exist before
  // the first transfer.
  std::filesystem::create_directories(root + "/users");
  const int port = fixture::FtpFreePort();
  const std::string password = "Zq-9-controller";
  fixture::TFtpServerProcess server(python, port, {"-w", "-d", root, "-u", "staubli", "-P", password});
  if (!server.Started()) FAIL() << "the FTP server did not start";
  // The password was asked on first use and kept by the secrets accessor.
  TSecretStore(folders.AppDataProductFolder).Set("Controller FTP password", password);
  ex->Machine.NetworkExport = true;
  ex->Machine.ControllerAddress = "127.0.0.1:" + std::to_string(port);
  // The card goes by the name typed in the input box, not through a save dialog.
  ui.InputAnswers = {std::string("sent")};
  Export(mtJC6, dir + "chosen.zc5");
  // Copied now because the second export clears ui.Messages.
  const std::vector<std::string> sentMessages = ui.Messages;
  EXPECT_EQ(ui.InputCaptions, std::vector<std::string>{"Write name of card"});
  EXPECT_TRUE(ui.FileDialogs.empty());
  // Without its folder the controller refuses the card: the user is told why.
  ui.Messages.clear();
  // Renaming the folder makes the server refuse the second card with a 550 reply. It gets its name
  // back afterwards so that the first card can still be read from users.
  std::filesystem::rename(root + "/users", root + "/kept");
  ui.InputAnswers = {std::string("lost")};
  Export(mtJC6, dir + "lost.zc5");
  std::filesystem::rename(root + "/kept", root + "/users");
  server.Stop();
  ASSERT_EQ(sentMessages, std::vector<std::string>{"Carton Transféré avec succés !"});
  ASSERT_EQ(ui.Messages.size(), 1u);
  // Calling rfind with position 0 tests for a prefix: the fixed text and the reply code must
  // match, while the server's own wording after them is free.
  EXPECT_EQ(ui.Messages[0].rfind("L'ecriture du carton a échoué !\n550 ", 0), 0u) << ui.Messages[0];
  const TJC5Card sent = ParseZC5(*ReadFileBytes(root + "/users/sent.zc5"));
  EXPECT_EQ(sent.Card.Picks, 6);
  EXPECT_EQ(sent.Name, "sent");
  EXPECT_FALSE(FileExists(dir + "lost.zc5"));
  EXPECT_FALSE(FileExists(PrivateTempFolder() + "lost.zc5"));
  // Only the temporary copy was written, and it is gone.
  EXPECT_FALSE(FileExists(dir + "sent.zc5"));
  EXPECT_FALSE(FileExists(dir + "chosen.zc5"));
  EXPECT_FALSE(FileExists(PrivateTempFolder() + "sent.zc5"));
  std::ifstream ini(folders.SettingsFileName());
  const std::string text((std::istreambuf_iterator<char>(ini)), {});
  // The password must not appear as plain text in the settings file.
  EXPECT_EQ(text.find(password), std::string::npos);
}

}  // namespace

namespace {

// Each address is malformed in its own way: a part above 255, a negative part, a letter, a blank,
// and only three parts. Cut down to one byte, 300 would become 44 and name another host, so it has
// to be refused, not wrapped. One message that quotes the address is expected, and no file in the
// production or the temporary folder.
TEST_F(TCardFileExportWindow, NetworkExportRefusesAWrappingAddressBeforeWritingAnything) {
  ex->Machine.NetworkExport = true;
  for (const char* address : {"300.1.1.1", "-1.2.3.4", "10.0.x.7", " ", "10.0.0"}) {
    ui.Messages.clear();
    ex->Machine.ControllerAddress = address;
    Export(mtJC6, dir + "refused.zc5");
    ASSERT_EQ(ui.Messages.size(), 1u) << address;
    EXPECT_NE(ui.Messages[0].find(address), std::string::npos) << address;
    EXPECT_FALSE(FileExists(dir + "refused.zc5")) << address;
    EXPECT_FALSE(FileExists(PrivateTempFolder() + "refused.zc5")) << address;
  }
}

}  // namespace

namespace {

TEST_F(TCardFileExportWindow, CardExportOptionsFollowTheMachineTypeAndEachOther) {
  // The first three fields are the input, the last four the expected enabled states. For example,
  // all colourways is open only for mtJC6 with pictures on, and for mtJC5 turning the network on
  // closes the no-floppy option.
  struct {
    int type;
    bool network, picture;
    bool noFloppy, jc5Network, jc6Picture, allColourways;
  } cases[] = {
      {mtJC6, false, false, false, true, true, false}, {mtJC6, false, true, false, true, true, true},
      {mtJC5, false, false, true, true, false, false}, {mtJC5, true, false, false, true, false, false},
      {mtBonasEP, true, false, true, false, false, false}, {mtJC4, false, false, false, false, false, false},
      {mtBitmap, false, true, false, false, false, false},
  };
  TMainActions& A = form->Actions();
  for (const auto& c : cases) {
    // Packs the case into one number for the failure trace: the type times 100, plus 10 for
    // network, plus 1 for picture.
    SCOPED_TRACE(c.type * 100 + c.network * 10 + c.picture);
    qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(c.type);
    ex->Machine.NetworkExport = c.network;
    ex->Machine.JC6Pictures = c.picture;
    // Set again in every case, so that the check at the end of the loop shows that disabling the
    // option does not clear it.
    A.Find("ActJC6AllColorways")->setChecked(true);
    A.RunUpdates();
    EXPECT_EQ(A.Find("ActNoFloppy")->isEnabled(), c.noFloppy);
    EXPECT_EQ(A.Find("ActJC5Network")->isEnabled(), c.jc5Network);
    EXPECT_EQ(A.Find("ActJC6picture")->isEnabled(), c.jc6Picture);
    EXPECT_EQ(A.Find("ActJC6AllColorways")->isEnabled(), c.allColourways);
    // Disabled, it keeps its mark.
    EXPECT_TRUE(A.Find("ActJC6AllColorways")->isChecked());
  }
  // Commands without a card export of their own yet stay disabled.
  for (auto name : {"ActJC4ToFile", "ActExportFunctions", "ActFormat", "ActOpenCard", "ActFormatFloppy"})
    EXPECT_FALSE(A.Find(name)->isEnabled()) << name;
}

}  // namespace

namespace {

// Lists the files directly in the folder, without entering subfolders; the lists before and after
// an export show whether it left anything behind.
std::vector<std::string> CardFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  return names;
}

TEST_F(TCardFileExportWindow, NetworkExportAsksTheCardNameWritesNothingLocallyAndTellsEveryOutcome) {
  EXPECT_EQ(DefaultControllerCardName("/mill/fabrics/Damas.zqf"), "Damas");
  EXPECT_EQ(DefaultControllerCardName(""), "");
  // A password is already stored, so the card name should be the only thing asked for; the single
  // input caption checked below confirms it.
  TSecretStore(folders.AppDataProductFolder).Set("Controller FTP password", "unused");
  ex->Machine.NetworkExport = true;
  // A loopback port that nobody listens on.
  ex->Machine.ControllerAddress = "127.0.0.1:" + std::to_string(fixture::FtpFreePort());
  const auto before = CardFilesIn(dir);
  struct {
    std::optional<std::string> typed;
    std::vector<std::string> messages;
  } cases[] = {
      {std::nullopt, {}},  // Cancel in the input box: nothing at all
      {std::string("card"), {"Impossible de se connecter au controleur !"}},
      {std::string("../card"), {LangText("ControllerCardNameRefused") + " \"../card\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.value_or("(cancelled)"));
    ui.InputAnswers = {c.typed};
    ui.InputCaptions.clear();
    // A preview is expected only for a name that is accepted. Cancelling, or a name with a slash
    // such as "../card", ends the export before it, so no accept is queued for those cases.
    Export(mtJC5, dir + "never.jc5", c.typed && c.typed->find('/') == std::string::npos);
    EXPECT_EQ(ui.InputCaptions.size(), 1u);
    // Each message as it starts; the link may add its own reason below it.
    ASSERT_EQ(ui.Messages.size(), c.messages.size());
    for (std::size_t k = 0; k < c.messages.size(); ++k) EXPECT_EQ(ui.Messages[k].rfind(c.messages[k], 0), 0u) << ui.Messages[k];
    EXPECT_TRUE(ui.FileDialogs.empty());
    EXPECT_EQ(CardFilesIn(dir), before);
    EXPECT_FALSE(FileExists(PrivateTempFolder() + "card.zc5"));
  }
}

// The extension decides the format, whatever its case and although the machine type stays mtJC5:
// X.Jc5 must start with the plain file's byte 0x81, X.zc5 with the packed file's 0x1F.
TEST_F(TCardFileExportWindow, AJC5NameInAnyCaseIsWrittenPlainAndAPackedCardMovesTheProgressBar) {
  Export(mtJC5, dir + "X.Jc5");
  ASSERT_TRUE(FileExists(dir + "X.Jc5"));
  EXPECT_EQ(ReadFileBytes(dir + "X.Jc5")->front(), 0x81);
  EXPECT_EQ(ReadJC5CardFile(dir + "X.Jc5").Card.Picks, 6);

  std::vector<int> seen;
  QProgressBar* bar = form->StatusProgress();
  ASSERT_NE(bar, nullptr);
  // Connected just for the packed export and cut right after it, so that seen holds the values of
  // that export alone.
  const auto watch = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { seen.push_back(v); });
  Export(mtJC5, dir + "X.zc5");
  QObject::disconnect(watch);
  ASSERT_TRUE(FileExists(dir + "X.zc5"));
  EXPECT_EQ(ReadFileBytes(dir + "X.zc5")->front(), 0x1F);
  ASSERT_FALSE(seen.empty());
  // The range may already be back at its idle maximum of 100 when this runs; the export is then
  // expected to have counted up to 1000. Otherwise the highest value must equal the maximum still
  // set.
  EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), bar->maximum() == 100 ? 1000 : bar->maximum());
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(TCardFileExportWindow, GrosseExportWarnsOfTheMissingCheckWordsEachTime) {
  // Two exports in a row show that the warning is not limited to the first; Export clears the
  // messages, so each round must produce exactly one.
  for (int k = 0; k < 2; ++k) {
    Export(mtGrosseWEA, dir + "card" + std::to_string(k) + ".wea", false);
    EXPECT_TRUE(FileExists(dir + "card" + std::to_string(k) + ".wea"));
    EXPECT_EQ(ui.Messages, std::vector<std::string>{LangText("GrosseCheckWordsMissing")});
  }
  // A key without a translation would make the comparisons above pass on the bare key, so it must
  // resolve to a different text.
  EXPECT_NE(LangText("GrosseCheckWordsMissing"), "GrosseCheckWordsMissing");
}

TEST_F(TCardFileExportWindow, SelvedgeWeavesDroppedFromTheLibraryExportAndARightClickEditsThem) {
  // Hooks 9 and 10 weave "Armure 1".
  ex->Machine.HookTypes[8] = ex->Machine.HookTypes[9] = 11;
  // No weave is loaded yet, so the export stops with a message before any preview or file.
  Export(mtJC5, dir + "without.jc5", false);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Please select selvedges weaves before writting datas!"});
  EXPECT_FALSE(FileExists(dir + "without.jc5"));

  TMecanicForm* f = ex->MecanicForm();
  QTableWidget* list = f->SelvedgeWeaveList();
  TZDataBitMap twill;
  // A 2 by 2 weave with the warp up on one diagonal: every row lifts exactly one of its two
  // threads, which is what the check on hooks 9 and 10 relies on.
  AllocateWeave(twill, 2, 2);
  twill.SetByte(0, 0, WeaveWarpUp);
  twill.SetByte(1, 1, WeaveWarpUp);
  std::unique_ptr<QMimeData> mime(NewWeaveMimeData("Serge", WeavePictureBytes(twill)));
  // Row 0 is the header, so the first weave sits in row 1. SelvedgeWeaveLoaded counts from 1 in
  // the same way, while the SelvedgeWeaves array starts at 0.
  const QPoint at = list->visualItemRect(list->item(1, 0)).center();
  const auto dropped = fixture::DropOn(list->viewport(), at, mime.get());
  EXPECT_TRUE(dropped.Entered);
  EXPECT_TRUE(dropped.Dropped);
  ASSERT_TRUE(ex->Machine.SelvedgeWeaveLoaded(1));
  EXPECT_FALSE(list->item(1, 0)->icon().isNull());
  // The header row takes no weave.
  const QPoint header = list->visualItemRect(list->item(0, 0)).center();
  QDragMoveEvent onHeader(header, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &onHeader);
  EXPECT_FALSE(onHeader.isAccepted());

  // Built after the drop, so that the expected card already contains the selvedge weave.
  const TCardBits built = Built(1, false, &TCardBuilder::BuildJC5CardBitmap);
  Export(mtJC5, dir + "selvedge.jc5");
  for (auto& m : ui.Messages) ADD_FAILURE() << m;
  const TJC5Card card = ReadJC5CardFile(dir + "selvedge.jc5");
  EXPECT_EQ(card.Card, built);
  // The twill lifts one of the two selvedge hooks on every pick, each in turn.
  for (int p = 0; p < card.Card.Picks; ++p) EXPECT_NE(card.Card.Lifted(p, 8), card.Card.Lifted(p, 9)) << p;
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/mecanic-selvedge-weaves.png"));

  // A right click opens the weave editor on a copy; OK keeps the edited weave.
  bool edited = false;
  // Queued before the click, because the editor is modal and blocks inside sendEvent. The handler
  // changes one point in the editor, checks that the machine's weave still has its old value
  // there, and only then accepts.
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<TFlipWeaveForm*>(QApplication::activeModalWidget());
    if (!editor) return;
    editor->Weave().SetByte(1, 0, WeaveWarpUp);
    EXPECT_TRUE(ex->Machine.SelvedgeWeaveLoaded(1));
    EXPECT_EQ(ex->Machine.SelvedgeWeaves[0]->GetByte(1, 0), WeaveWeftUp) << "the row's weave is not edited in place";
    edited = true;
    editor->accept();
  });
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &release);
  // Shows that the editor really opened; without this, a click that did nothing would be seen only
  // through the weave's values.
  ASSERT_TRUE(edited);
  EXPECT_EQ(ex->Machine.SelvedgeWeaves[0]->GetByte(1, 0), WeaveWarpUp);
  // A point that was not edited keeps its value, so accepting carries over the edit without
  // disturbing the rest.
  EXPECT_EQ(ex->Machine.SelvedgeWeaves[0]->GetByte(0, 1), WeaveWeftUp);
}

// Two windows live side by side, each with its own document, exporter and status bar. The second
// exports and is destroyed, then the first must still work, which it could not if its exporters
// held on to the other window.
TEST_F(TCardFileExportWindow, EachMainWindowExportsThroughItsOwnExporters) {
  // A second window with a fabric of its own, made while the first lives.
  TDM otherDm(std::make_unique<TFabricDocument>(dm.Doc()));
  otherDm.Settings.ProductionFolder = dir;
  auto other = std::make_unique<TMainForm>(folders);
  AttachProductionCommands(*other, otherDm);
  // Only the second window gets the floppy commands. That is why the table below expects exporters
  // for mtJC4 and mtJC3 there and none in the first window.
  AttachFloppyCommands(*other, otherDm);
  TJacquardExport* otherEx = JacquardExportOf(*other);
  ASSERT_NE(otherEx, nullptr);
  ASSERT_NE(otherEx, ex);
  ASSERT_NE(otherEx->OpenMecanicForm(), nullptr);
  for (TJacquardExport* e : {ex, otherEx})
    for (int type : {int(mtJC5), int(mtJC6), int(mtBonasEP), int(mtGrosseWEA), int(mtActromS01), int(mtCardFile),
                     int(mtPuncher), int(mtBitmap), int(mtJC4), int(mtJC3)})
      EXPECT_EQ(e->CardExporter(type) != nullptr, e == otherEx || (type != mtJC4 && type != mtJC3)) << type;

  // Each window's export moves its own status bar.
  int otherSteps = 0;
  QObject::connect(other->StatusProgress(), &QProgressBar::valueChanged, [&](int) { ++otherSteps; });
  // Export() is tied to the fixture's own window, so its steps are repeated here for the second
  // one.
  qobject_cast<QComboBox*>(other->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(mtJC5);
  ui.FileAnswers = {dir + "other.zc5"};
  ui.Messages.clear();
  QTimer::singleShot(0, [] {
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->accept();
  });
  other->Actions().RunUpdates();
  other->Actions().Find("ActExportCard")->trigger();
  EXPECT_TRUE(FileExists(dir + "other.zc5"));
  EXPECT_GT(otherSteps, 0);

  // The second window goes; the first still exports, through itself.
  otherEx->MecanicForm()->close();
  // Lets the window close without asking for confirmation, which nobody would answer here.
  other->SkipCloseConfirmation = true;
  other->close();
  other.reset();
  // Objects released with deleteLater() are destroyed now, so that the first window's export runs
  // after the second window is completely gone. otherEx must not be used from here on.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int steps = 0;
  QObject::connect(form->StatusProgress(), &QProgressBar::valueChanged, [&](int) { ++steps; });
  Export(mtJC5, dir + "first.zc5");
  EXPECT_TRUE(FileExists(dir + "first.zc5"));
  EXPECT_GT(steps, 0);
  // The second document is a copy of the first, so both windows must write the same card.
  EXPECT_EQ(ReadJC5CardFile(dir + "first.zc5").Card, ReadJC5CardFile(dir + "other.zc5").Card);
}

// A transfer to the controller shows its progress after half a second, not
// after the four seconds a Qt progress dialog waits before its first value,
// its cancel button in the user's language.
TEST(ControllerProgress, ShowsAfterHalfASecond) {
  // Puts language 1 back when the test ends, even if an ASSERT leaves it early, because the
  // translation store is shared by the whole program.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TTranslationStore::Instance().SetLanguage(2);
  QWidget owner;
  owner.show();
  TControllerAccount account;
  QElapsedTimer clock;
  // Started before the progress object is made, so the measured time includes its construction.
  clock.start();
  TControllerProgress progress(&owner, "transfer", account);
  auto* dialog = owner.findChild<QProgressDialog*>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(WaitForEvents([&] { return dialog->isVisible(); }, 10000));
  // The lower bound leaves 100 ms of slack below the half second for timer inaccuracy; the upper
  // one stays clearly under Qt's own four seconds yet tolerates a slow machine.
  EXPECT_GE(clock.elapsed(), 400);
  EXPECT_LT(clock.elapsed(), 3500);
  auto* cancel = dialog->findChild<QPushButton*>();
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->text(), "Cancel");
  // Showing the dialog must not by itself mark the transfer as cancelled.
  EXPECT_FALSE(account.Cancelled());
}

}  // namespace
