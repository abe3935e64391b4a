// The JC3 and JC4 exports and the floppy formatting from the main window,
// on a fake drive tree whose floppy "fd0" is an image file: cards written to
// the floppy and to image files read back to the builder's card, and every
// way of stopping leaves the floppy as it was. Messages are those of the
// forms' own language, French.
#include "production/ui/FloppyExport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "../ProductionFixture.h"
#include "../../support/MainWindowFixture.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FloppyF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "production/ui/ProductionCommands.h"
#include "production/ui/SelectFloppyF.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/TNTDriveComboBox.h"

namespace {

namespace fs = std::filesystem;

// Object name under which the accepter below records the card preview.
const std::string PreviewName = "CardPreviewForm";

// A drive tree with the floppy "fd0" and the fixed disk "sda"; fd0's device
// is an image file in the test's device folder.
TFloppyDriveSetup FloppyFakeTree(const std::string& dir, bool withFloppy) {
  // The two variants have separate roots, so one test can switch between them without leftovers of
  // the other.
  const fs::path root = dir + (withFloppy ? "tree" : "bare");
  auto device = [&](const char* name, const char* removable) {
    fs::create_directories(root / "sys/block" / name);
    std::ofstream(root / "sys/block" / name / "removable") << removable << "\n";
    // The size is counted in sectors of 512 bytes: 2880 of them make 1474560 bytes, a 1.44 MB
    // floppy.
    std::ofstream(root / "sys/block" / name / "size") << "2880\n";
  };
  if (withFloppy) device("fd0", "1");
  device("sda", "0");
  fs::create_directories(root / "labels");
  std::ofstream(root / "mounts") << "";
  TFloppyDriveSetup s;
  s.Sources = {(root / "sys").string(), (root / "mounts").string(), (root / "labels").string()};
  // Both variants share this folder, so the image of fd0 stays readable for checks even when the
  // tree lists no floppy.
  s.DeviceFolder = dir + "dev";
  return s;
}

// Accepts every modal dialog that comes up until stopped; the dialogs seen are counted.
struct TModalAccepter {
  QTimer timer;
  std::vector<std::string> Seen;
  // The default matches none of the dialogs in these tests, so they are accepted unless a test
  // names one.
  std::string RejectName = "-";  // the dialog to cancel; "" for the preview
  TModalAccepter() {
    // A modal dialog runs its own event loop inside the call that opened it, and this timer keeps
    // firing there. That is how a dialog gets closed while the test itself is still waiting in
    // trigger() or click(), so the accepter must exist before the command is started.
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // Recorded before the dialog is closed, so a cancelled one is counted too. A dialog still
        // open at the next tick would be entered a second time.
        Seen.push_back(w->objectName().toStdString());
        if (Seen.back() == RejectName) w->reject();
        else w->accept();
      }
    });
    timer.start(5);
  }
};

// Main window with the production and floppy commands, a small Jacquard fabric and a writable fake
// floppy. The drive tree, the selected drive and the card name are process-wide, so Prepare sets
// them anew for each test.
struct TFloppyExportWindow : WindowFixture {
  TJacquardExport* ex = nullptr;
  std::string floppy;
  // Filling the floppy with one known value makes bytes that the program left alone easy to tell
  // from written ones.
  TBytes blank = TBytes(FloppyBytes, 0x11);

  TFloppyExportWindow() : WindowFixture({"floppies"}) {}
  void Prepare() override {
    dm.Settings.ProductionFolder = dir;
    FloppyDriveSetup() = FloppyFakeTree(dir, true);
    ForceDirectories(dir + "dev");
    floppy = dir + "dev/fd0";
    ASSERT_TRUE(WriteFileAtomic(floppy, blank));
    SelectedFloppyDrive() = "fd0";
    // With no name remembered from an earlier test, the export falls back to the name of the
    // fabric.
    SelectedCardName().clear();
  }
  void Attach() override {
    AttachProductionCommands(*form, dm);
    AttachFloppyCommands(*form, dm);
    ex = JacquardExportOf(*form);
  }
  void SetUp() override {
    WindowFixture::SetUp();
    // Picks reshapes the current document, so the new fabric has to exist first; the updates
    // afterwards bring the actions in line with it.
    commands->Files().NewDobby();
    Picks(6);
    form->Actions().RunUpdates();
    QApplication::processEvents();
    // This opens the machine form, and the hook types and depth are set only after that.
    form->Actions().Find("ActExportMachineSmall")->trigger();
    ASSERT_NE(ex->MecanicForm(), nullptr);
    // Hooks 8 to 31, 24 in number, carry the design.
    for (int h = 8; h < 32; ++h) ex->Machine.HookTypes[std::size_t(h)] = HookDesign;
    ex->Machine.HookGridDepth = 14;
    QApplication::processEvents();
  }
  void TearDown() override {
    // ex is still null if the set-up stopped before Attach. The machine form is closed and its
    // events are run while the main window still exists.
    if (TMecanicForm* f = ex ? ex->MecanicForm() : nullptr) f->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
    FloppyDriveSetup() = {};
  }
  void Picks(int picks) { MakeDiagonalJacquard(dm.Doc(), picks); }
  // Runs one export from the ribbon and returns when its last dialog is closed. Questions and
  // messages are emptied first, so checks see this run alone, whereas queued answers are kept
  // because the test supplies them beforehand.
  void Export(int type, bool toFile) {
    qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(type);
    // Set after the machine type is chosen, so the export runs at depth 14 whatever that choice
    // does to the depth.
    ex->Machine.HookGridDepth = 14;
    form->Actions().RunUpdates();
    QAction* a = form->Actions().Find("ActJC4ToFile");
    ASSERT_TRUE(a->isEnabled());
    a->setChecked(toFile);
    ui.Messages.clear();
    ui.Questions.clear();
    ASSERT_TRUE(form->Actions().Find("ActExportCard")->isEnabled());
    form->Actions().Find("ActExportCard")->trigger();
  }
  // Builds the expected card directly from the current machine and document, without the export.
  // It reflects the picks at the time of the call, so it belongs after Picks.
  TCardBits Built() {
    TCardBuilder b(ex->Machine, dm.Doc());
    b.RecomputeHookNumbers();
    b.ResetMixer();
    TDibImage pic;
    b.BuildJC3JC4CardBitmap(pic);
    return CardBitsFromJC3JC4Picture(pic);
  }
  // Reads the whole image and needs the file to exist; tests that delete it do not call this
  // afterwards.
  TBytes Floppy() { return *ReadFileBytes(floppy); }
};

TEST_F(TFloppyExportWindow, TheFileToggleIsOfferedForJC4AndJC3Only) {
  TMainActions& A = form->Actions();
  for (int type = 0; type < MachineTypeCount; ++type) {
    qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(type);
    A.RunUpdates();
    EXPECT_EQ(A.Find("ActJC4ToFile")->isEnabled(), type == mtJC4 || type == mtJC3) << type;
  }
  EXPECT_TRUE(A.Find("ActFormatFloppy")->isEnabled());
  // Formatting is tied to Jacquard mode, not to the chosen machine type.
  dm.Doc().JacquardMode = false;
  A.RunUpdates();
  EXPECT_FALSE(A.Find("ActFormatFloppy")->isEnabled());
}

TEST_F(TFloppyExportWindow, AJC4CardGoesToTheFloppyAndReadsBack) {
  const TCardBits card = Built();
  TModalAccepter accept;
  ui.Answers = {TAnswer::Yes};
  Export(mtJC4, false);
  // The drive dialog, then the question, then the preview.
  EXPECT_EQ(accept.Seen, (std::vector<std::string>{"SelectFloppyForm", PreviewName}));
  // The question is answered by the scripted interface rather than a real dialog, which is why it
  // is missing from the list of dialogs seen.
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, "Voulez-vous vraiment écrire une disquette JC4 ?");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Transfert des données JC4 terminé."});
  const TBytes f = Floppy();
  const TJC4FloppyDirectory d = ParseJC4FloppyDirectory(f);
  ASSERT_EQ(d.Cards.size(), 1u);
  // The card is named after the fabric.
  EXPECT_EQ(d.Cards[0].Name, "Nouveau tissu 1 ");
  EXPECT_EQ(ReadJC4FloppyCard({f}, 0), card);
  // Only the cylinders up to the card's end are written.
  EXPECT_EQ(f[FloppyCylinderBytes], 0x11);
  // The status text is cleared once the export is over.
  EXPECT_EQ(form->StatusPanel(1)->text(), "");
}

TEST_F(TFloppyExportWindow, AJC3CardOfTwoFloppiesAsksForTheSecond) {
  // At this length the card no longer fits on one floppy.
  Picks(9000);
  const TCardBits card = Built();
  TModalAccepter accept;
  // One answer covers both floppies: the change of floppy is announced by a message, not by a
  // second question.
  ui.Answers = {TAnswer::Yes};
  Export(mtJC3, false);
  EXPECT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Veuillez insérer la disquette n° 2 puis valider", "Ecriture des données JC3 terminée !"}));
  // The drive holds the second floppy now; with the first as written, the card is whole.
  const TBytes second = Floppy();
  EXPECT_EQ(ParseJC3FloppyHeader(second).Floppy, 2);
  // Nobody swaps floppies here, so the second image has overwritten the first in the same file. A
  // freshly built first image takes its place; reading the pair gives the card only if the written
  // second half fits it.
  const auto images = BuildJC3FloppyImages(card, 14, "Tissu1", {});
  EXPECT_EQ(ReadJC3FloppyCard({images[0], second}), card);
}

TEST_F(TFloppyExportWindow, CardsGoToCompressedImageFilesNamedPerFloppy) {
  Picks(9000);
  const TCardBits card = Built();
  TModalAccepter accept;
  ui.FileAnswers = {dir + "card.flp"};
  Export(mtJC3, true);
  // Nothing on a floppy is overwritten, so no confirmation is asked.
  EXPECT_TRUE(ui.Questions.empty());
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Exporter pour Vexa Floppy Utility");
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Vexa Floppy Utility|*.flp");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Ecriture des données JC3 terminée !"});
  std::vector<TBytes> images;
  // The chosen name gets the number of the floppy and the total before its extension: card.flp
  // becomes card-D1-2.flp and card-D2-2.flp.
  for (const char* name : {"card-D1-2.flp", "card-D2-2.flp"}) {
    auto bytes = ReadFileBytes(dir + name);
    ASSERT_TRUE(bytes) << name;
    // The files hold compressed images, which must be inflated before the header or the card can
    // be read.
    images.push_back(InflateFloppyImage(*bytes));
  }
  EXPECT_EQ(ParseJC3FloppyHeader(images[0]).Name, "card            ");
  EXPECT_EQ(ReadJC3FloppyCard(images), card);
  EXPECT_EQ(Floppy(), blank);

  Picks(6);
  // A card that fits on one floppy keeps the chosen file name as it is.
  ui.FileAnswers = {dir + "small.flp"};
  Export(mtJC4, true);
  auto bytes = ReadFileBytes(dir + "small.flp");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(ReadJC4FloppyCard({InflateFloppyImage(*bytes)}, 0), Built());
}

// Each case has its own accepter, whose timer ends with the block, so a dialog name set for
// rejection does not carry over into the next case.
TEST_F(TFloppyExportWindow, EveryWayOfStoppingLeavesTheFloppyAsItWas) {
  {
    // No at the question.
    TModalAccepter accept;
    ui.Answers = {TAnswer::No};
    Export(mtJC4, false);
    EXPECT_EQ(ui.Questions.size(), 1u);
  }
  {
    // Cancel in the drive dialog: nothing asked.
    TModalAccepter reject;
    reject.RejectName = "SelectFloppyForm";
    Export(mtJC4, false);
    EXPECT_TRUE(ui.Questions.empty());
  }
  {
    // Cancel in the preview.
    TModalAccepter reject;
    reject.RejectName = PreviewName;
    ui.Answers = {TAnswer::Yes};
    Export(mtJC4, false);
    // The drive dialog was accepted and the preview rejected, so even after a Yes to the question
    // the preview can still stop the write.
    EXPECT_EQ(reject.Seen.size(), 2u);
    EXPECT_EQ(ui.Questions.size(), 1u);
    EXPECT_TRUE(ui.Messages.empty());
  }
  {
    // No floppy drive on the machine: the export stops without a word.
    FloppyDriveSetup() = FloppyFakeTree(dir, false);
    TModalAccepter accept;
    Export(mtJC4, false);
    EXPECT_TRUE(ui.Questions.empty());
    EXPECT_TRUE(ui.Messages.empty());
  }
  {
    // A depth the JC4 cannot take is refused before anything is asked.
    FloppyDriveSetup() = FloppyFakeTree(dir, true);
    // The steps are spelled out because Export would put the depth back to 14.
    qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"))->setCurrentIndex(mtJC4);
    ex->Machine.HookGridDepth = 16;
    form->Actions().RunUpdates();
    ui.Messages.clear();
    TModalAccepter accept;
    form->Actions().Find("ActExportCard")->trigger();
    EXPECT_TRUE(accept.Seen.empty());
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].find("groups of 8 x 16"), std::string::npos);
  }
  // The image is not restored between the cases, so this one comparison covers them together.
  EXPECT_EQ(Floppy(), blank);
}

TEST_F(TFloppyExportWindow, AFloppyThatCannotBeWrittenIsReportedAndNotCalledDone) {
  // With the image gone the write fails instead of creating a new file. The exact comparison of
  // messages also shows that no success text follows the error.
  fs::remove(floppy);
  TModalAccepter accept;
  ui.Answers = {TAnswer::Yes};
  Export(mtJC4, false);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"L'écriture de la disquette JC4 n'a pas pu se dérouler correctement "});
}

// Same set-up under a suite name of its own for the formatting and drive dialogs.
struct TFloppyFormWindow : TFloppyExportWindow {};

TEST_F(TFloppyFormWindow, FormattingWritesTheBlankImageOfEachMachine) {
  TFloppyForm f(*form);
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Formatage de disquette Stäubli "));
  EXPECT_EQ(f.cbDrive->Drive(), "fd0");
  f.show();
  QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/floppy-format.png"));
  // Each machine has its own fill value for the first 9216 bytes; the rest of the floppy gets 0xF6
  // for both.
  struct {
    bool jc4;
    std::uint8_t firstTrack;
    const char* question;
  } cases[] = {{true, 0xAA, "Voulez-vous vraiment formater cette disquette JC4 ?"},
               {false, 0xE5, "Voulez-vous vraiment formater cette disquette JC3 ?"}};
  // The second pass formats over the result of the first, so finding 0xE5 at the start shows that
  // the 0xAA fill was really replaced.
  for (const auto& c : cases) {
    ui.Questions.clear();
    ui.Messages.clear();
    ui.Answers = {TAnswer::Yes};
    if (c.jc4) f.JC4Btn->click();
    else f.JC3BTN->click();
    ASSERT_EQ(ui.Questions.size(), 1u);
    EXPECT_EQ(ui.Questions[0].text, c.question);
    EXPECT_EQ(ui.Messages, std::vector<std::string>{"Formatage terminé"});
    const TBytes b = Floppy();
    ASSERT_EQ(b.size(), FloppyBytes);
    EXPECT_TRUE(std::all_of(b.begin(), b.begin() + 9216, [&](std::uint8_t x) { return x == c.firstTrack; }));
    EXPECT_TRUE(std::all_of(b.begin() + 9216, b.end(), [](std::uint8_t x) { return x == 0xF6; }));
    // The progress text is emptied when formatting ends.
    EXPECT_EQ(f.ProgressLabel->text(), "");
  }
  // No: the floppy keeps its blank.
  ASSERT_TRUE(WriteFileAtomic(floppy, blank));
  ui.Answers = {TAnswer::No};
  f.JC4Btn->click();
  EXPECT_EQ(Floppy(), blank);
  // A drive that cannot be written fails the format.
  fs::remove(floppy);
  ui.Messages.clear();
  ui.Answers = {TAnswer::Yes};
  f.JC3BTN->click();
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Le formatage de la disquette JC3 a échoué."});
}

TEST_F(TFloppyFormWindow, WithoutAFloppyDriveTheButtonsDoNothing) {
  FloppyDriveSetup() = FloppyFakeTree(dir, false);
  TFloppyForm f(*form);
  EXPECT_EQ(f.cbDrive->count(), 0);
  // Answers are at hand for both buttons, so the empty question list means that they stopped
  // before asking.
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  f.JC4Btn->click();
  f.JC3BTN->click();
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(Floppy(), blank);
}

TEST_F(TFloppyFormWindow, TheCommandOpensTheFormModally) {
  TModalAccepter accept;
  // The call comes back only after the form is closed, which the accepter does from inside the
  // form's event loop.
  Run("ActFormatFloppy");
  EXPECT_EQ(accept.Seen, std::vector<std::string>{"FloppyForm"});
}

TEST_F(TFloppyFormWindow, TheDriveDialogKeepsItsChoiceForTheNextExport) {
  SelectedCardName() = "Fabric";
  TSelectFloppyForm s(form.get());
  EXPECT_EQ(s.cbDrive->Drive(), "fd0");
  EXPECT_EQ(s.JC4NameEdit->text(), "Fabric");
  s.JC4NameEdit->setText("Other");
  s.show();
  QApplication::processEvents();
  EXPECT_TRUE(s.grab().save(WEAVE_SCREENSHOT_DIR "/floppy-select.png"));
  // Accepting is what stores the edited name; the global keeps it for the next export until
  // Prepare clears it for another test.
  s.accept();
  EXPECT_EQ(SelectedCardName(), "Other");
  EXPECT_EQ(SelectedFloppyDrive(), "fd0");
}

}  // namespace
