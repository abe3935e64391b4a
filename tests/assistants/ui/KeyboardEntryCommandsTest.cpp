// The literal-sequence dialogs opened through their actions on the main
// window, driven through their widgets, with a screenshot of each.
#include "assistants/ui/KeyboardEntryCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSlider>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../../support/MainWindowFixture.h"
#include "assistants/PiquageClavier.h"
#include "assistants/ui/ClavierJacF.h"
#include "assistants/ui/CustLattageF.h"
#include "assistants/ui/LattageClavierF.h"
#include "assistants/ui/PiquageClavierF.h"
#include "assistants/ui/RegSeqF.h"
#include "assistants/ui/RentrageClavierF.h"
#include "assistants/ui/ScanF.h"
#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "imaging/ZDataBitMap.h"
#include "production/ui/HookTableForm.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "production/ui/ProductionCommands.h"
#include "platform/Translation.h"

namespace {

// Hook table that counts the PaintHookTable calls and ignores the other notifications, which lets
// a test tell how often a repaint was asked for.
struct TPaintRecorder : IHookTableForm {
  int Paints = 0;
  void ResizeHookTableForHooks(int) override {}
  void ResizeHookTableForHeads(int) override {}
  void ResizeHookTableForDepth(int) override {}
  void PaintHookTable() override { ++Paints; }
  void RepaintHookGrid() override {}
};

// 4 shafts drafted straight, a 1/3 twill of 8 picks, denting 2 ends a dent.
void KeyboardEntryFabric(TDM& dm) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 4;
  d.PegPlanPicks = 8;
  d.DraftingRepeat = d.DentingRepeat = 4;
  d.TotalEnds = 40;
  // The matrix starts full of 1 and each pick then gets a single 0, moving one shaft per pick:
  // picks 0 and 4 have it on shaft 0, picks 3 and 7 on shaft 3.
  ResizeMatrix(d.PegPlan, 8, 4, 1);
  for (int p = 0; p < 8; ++p) d.PegPlan[p][p % 4] = 0;
  for (int e = 0; e < 4; ++e) {
    d.Drafting[e] = e;
    // Ends 0 and 1 go into dent 0, ends 2 and 3 into dent 1, which the denting dialog shows as
    // "2-2-".
    d.Denting[e] = std::uint8_t(e / 2);
  }
  d.WeftRepeat = d.RegulatorRepeat = 8;
  // These calls come last, after the repeats, drafting and peg plan they work from have been set.
  dm.RepeatAllSequences();
  dm.ComposeWeaveMatrix();
}

// Fixture for the dialogs opened by keyboard entry actions. Prepare writes a small dobby fabric to
// disk and Attach adds the commands. A test then calls OpenFabric when it needs a fabric and
// RunDialog for each modal dialog; the helpers below build and read the pick strip.
class KeyboardEntry : public WindowFixture {
protected:
  KeyboardEntry() : WindowFixture({"keyentry", 3, true}) {}
  TPaintRecorder hooks;

  void Prepare() override {
    ForceDirectories(dir + "yarns/Yarns");
    // A separate document manager writes the file, so the one under test starts without a fabric
    // until OpenFabric loads it.
    TDM writer(std::make_unique<TFabricDocument>(7));
    writer.Settings.DefaultYarnFolder = dir + "yarns";
    KeyboardEntryFabric(writer);
    ASSERT_TRUE(writer.SaveFabricFile(dir + "twill.zqf"));
    dm.Settings.DefaultYarnFolder = dir + "yarns";
  }
  void Attach() override {
    AttachTechDobbyCommands(*form, dm);
    AttachProductionCommands(*form, dm);
    AttachKeyboardEntryCommands(*form, dm);
    form->resize(1200, 800);
  }
  void TearDown() override {
    // The exporter may still point at hooks, a member of this fixture, so it is detached before
    // the fixture is destroyed.
    if (auto* ex = JacquardExportOf(*form)) ex->SetHookTableForm(nullptr);
    // The remembered text outlives a dialog and would otherwise reach the next test, where the
    // restore button is expected to start disabled.
    PreviousDentingText().clear();
    WindowFixture::TearDown();
  }
  void OpenFabric() {
    // A failed ASSERT here returns from this helper and not from the test that called it.
    ASSERT_TRUE(dm.LoadFabricFile(dir + "twill.zqf"));
    ShowTechDobbyForm(*form, dm);
    Settle();
    ASSERT_TRUE(TechDobbyForm);
  }
  void Settle() {
    // Handling an event can post further ones, so a single round may leave work behind.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // processEvents does not deliver deferred deletions at this level, so they are sent
    // explicitly. Without this line the checks that a form pointer is null after closing could
    // fail.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form->Actions().RunUpdates();
  }
  // Runs the action; step drives its modal dialog once it is up.
  template <class TDialog>
  void RunDialog(const char* action, std::function<void(TDialog&)> step) {
    bool reached = false;
    // The timer is queued before the action is triggered, because trigger does not return while
    // the modal dialog runs. It fires inside the dialog's own event loop and there finds the
    // active modal widget.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TDialog*>(QApplication::activeModalWidget());
      if (!d) {
        // A dialog of another type is closed, so that trigger returns and the test fails on
        // reached instead of hanging.
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
        return;
      }
      reached = true;
      step(*d);
      // A step that left the dialog open ends it as Cancel does.
      if (QApplication::activeModalWidget() == d) d->reject();
    });
    form->Actions().RunUpdates();
    ASSERT_TRUE(Act(action)->isEnabled()) << action;
    Act(action)->trigger();
    // Runs after the dialog has ended, so its deferred deletion is done before the test looks at
    // the form pointer.
    Settle();
    EXPECT_TRUE(reached) << action << " showed no " << TDialog::staticMetaObject.className();
  }
  static void Shot(QWidget& w, const char* name) {
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    // Lets pending layout and paint events finish before the picture is taken.
    QApplication::processEvents();
    w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name + ".png");
  }
  std::string Ends() const {
    std::string s;
    // Shaft 0 is written as A, so the straight drafting over 4 shafts reads "ABCD".
    for (int i = 0; i < dm.Doc().DraftingRepeat; ++i) s += char('A' + dm.Doc().Drafting[i]);
    return s;
  }
  // A jacquard design of n picks, every pick without lats.
  void PickStrip(int picks) {
    auto& d = dm.Doc();
    d.DesignPickStrip = std::make_shared<TZDataBitMap>();
    d.DesignPickStrip->AllocateInMemory(12, picks, pf8bit, false, TPalArray(256));
    // 255 marks a slot without a lat; codes from 200 stand for lats, 200 being A.
    d.DesignPickStrip->FillBytes(255);
  }
  void SetLat(int pick, int slot, std::uint8_t code) {
    auto& s = *dm.Doc().DesignPickStrip;
    // Picks count from 0 at the bottom row: in a strip of 40 picks, pick 0 is row 39 and pick 39
    // is row 0.
    s.SetByte(slot, s.Height() - 1 - pick, code);
  }
  // Returns int rather than a byte, so a failed comparison prints a number and not a character.
  int Lat(int pick, int slot) {
    auto& s = *dm.Doc().DesignPickStrip;
    return s.GetByte(slot, s.Height() - 1 - pick);
  }
};

}  // namespace

TEST_F(KeyboardEntry, CommandsWaitForAFabricOfTheirKind) {
  Settle();
  for (auto name : {"ActRentrageKeybd", "ActPiquageClavier", "ActLattageClavier"})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  EXPECT_TRUE(Act("Actkeyboard")->isEnabled()) << "the machine is there from the start";
  OpenFabric();
  EXPECT_TRUE(Act("ActRentrageKeybd")->isEnabled());
  EXPECT_TRUE(Act("ActPiquageClavier")->isEnabled());
  EXPECT_FALSE(Act("ActLattageClavier")->isEnabled()) << "no design";
}

TEST_F(KeyboardEntry, DraftingDialogShowsTheDraftingAndOkAppliesTheConvertedText) {
  OpenFabric();
  RunDialog<TRentrageClavierForm>("ActRentrageKeybd", [&](TRentrageClavierForm& f) {
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Séquence littérale du rentrage"));
    EXPECT_EQ(f.Memo()->toPlainText().toStdString(), dm.BuildDraftingText());
    EXPECT_EQ(f.TotalWarp()->text(), "4");
    // Plain shaft numbers are accepted as well as letters. Symmetry adds the mirror image, so 4
    // ends count as 8 and the document receives ABCD followed by DCBA.
    f.Memo()->setPlainText("1,2,3,4");
    f.Symmetry()->click();
    EXPECT_EQ(f.TotalWarp()->text(), "8");
    Shot(f, "drafting-keyboard");
    f.OkButton()->click();
    // OK has closed the dialog, but the object lives until Settle sends the deferred deletion, so
    // the converted memo can still be read.
    EXPECT_EQ(f.Memo()->toPlainText(), "1A1B1C1D");
  });
  EXPECT_EQ(Ends(), "ABCDDCBA");
  EXPECT_FALSE(RentrageClavierForm) << "freed on close";
  EXPECT_TRUE(dm.Modified());
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(KeyboardEntry, DraftingDialogSpeaksTheLanguageOfTheMoment) {
  // Restores French in its destructor, which also runs when an ASSERT leaves the test early.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  OpenFabric();
  TTranslationStore::Instance().SetLanguage(3);
  RunDialog<TRentrageClavierForm>("ActRentrageKeybd", [&](TRentrageClavierForm& f) {
    // Reads the widgets afresh at each call, so the same lambda shows whether an open dialog
    // followed the change of language.
    const auto texts = [&] {
      return f.windowTitle().toStdString() + "|" + f.findChild<QLabel*>("RzLabel1")->text().toStdString() + "|" +
             f.Command("Getwarpsequence")->text().toStdString() + "|" + f.Symmetry()->text().toStdString() + "|" +
             f.findChild<QPushButton*>("cancelbtn")->text().toStdString();
    };
    EXPECT_EQ(texts(), "Einzug als Textfolge|Einzug (max. 26 Schäfte)|Folge holen|Symmetrie|Abbrechen");
    TTranslationStore::Instance().SetLanguage(8);
    EXPECT_EQ(texts(), "穿综文字序列|穿综（最多 26 片综框）|获取序列|对称|取消") << "follows a change while open";
    TTranslationStore::Instance().SetLanguage(1);
    EXPECT_EQ(texts(), "Séquence littérale du rentrage|Rentrage (Max 26 cadres)|Capturer Séquence|Symétrie|Annuler");
  });
}

TEST_F(KeyboardEntry, DraftingTooLongStaysOpenAndMoreThan26ShaftsAreNotCaptured) {
  OpenFabric();
  RunDialog<TRentrageClavierForm>("ActRentrageKeybd", [&](TRentrageClavierForm& f) {
    // One number and one letter ask for 50001 ends, which is refused with a message and leaves the
    // drafting at ABCD.
    f.Memo()->setPlainText("50001A");
    f.OkButton()->click();
    EXPECT_TRUE(f.isVisible()) << "a refused text keeps the dialog";
  });
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(Ends(), "ABCD");
  // One more than the 26 letters can name: the memo stays empty and a second message appears.
  dm.Doc().ShaftCount = 27;
  RunDialog<TRentrageClavierForm>("ActRentrageKeybd", [&](TRentrageClavierForm& f) {
    EXPECT_EQ(f.Memo()->toPlainText(), "");
  });
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[1], "Number of Shaft higher than 26");
}

TEST_F(KeyboardEntry, DraftingTextsGoToFilesAndBack) {
  OpenFabric();
  const std::string path = dir + "drafting.txt";
  // The length is given because a string_view built from the literal alone would stop at the zero
  // byte, and that byte is what gets the file refused.
  ASSERT_TRUE(WriteFileAtomic(dir + "bad.txt", std::string_view("1A\0", 3)));
  // The answers are used up in order: the save, the first open and then the open of the refused
  // file.
  ui.FileAnswers = {path, path, dir + "bad.txt"};
  RunDialog<TRentrageClavierForm>("ActRentrageKeybd", [&](TRentrageClavierForm& f) {
    f.Memo()->setPlainText("2(1A1B)\n3C");
    f.Command("SaveChaineBtn")->trigger();
    f.Memo()->setPlainText("");
    f.Command("OpenChaineBtn")->trigger();
    EXPECT_EQ(f.Memo()->toPlainText(), "2(1A1B)\n3C");
    f.Command("OpenChaineBtn")->trigger();
    EXPECT_EQ(f.Memo()->toPlainText(), "2(1A1B)\n3C") << "a refused file leaves the memo";
  });
  ASSERT_EQ(ui.FileDialogs.size(), 3u);
  EXPECT_TRUE(ui.FileDialogs[0].Save);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Fichiers Texte|*.txt");
  EXPECT_EQ(ui.FileDialogs[1].Title, "Ouvrir une séquence");
  ASSERT_EQ(ui.Messages.size(), 1u) << "the refused file";
  EXPECT_EQ(Ends(), "ABCD") << "cancel applies nothing";
}

TEST_F(KeyboardEntry, DentingApplyThenOkRemembersTheTextForPrecedent) {
  OpenFabric();
  RunDialog<TPiquageClavierForm>("ActPiquageClavier", [&](TPiquageClavierForm& f) {
    EXPECT_EQ(f.Memo()->toPlainText(), "2-2-");
    EXPECT_TRUE(f.ClearEmptyDents()->isChecked());
    EXPECT_FALSE(f.Button("restaureBtn")->isEnabled());
    // The numbers are ends per dent and 0 is an empty dent: 2 + 2 + 0 + 3 gives a repeat of 7
    // ends.
    f.Memo()->setPlainText("2-2-0-3-");
    f.Button("ApplyBtn")->click();
    EXPECT_EQ(dm.Doc().DentingRepeat, 7);
    EXPECT_TRUE(f.isVisible());
    Shot(f, "denting-keyboard");
    // Written after Apply, so the document still holds 7 ends when OK takes its undo snapshot and
    // then sets 3 + 3 = 6.
    f.Memo()->setPlainText("3-3-");
    f.Button("okBtn")->click();
  });
  EXPECT_EQ(dm.Doc().DentingRepeat, 6);
  EXPECT_EQ(PreviousDentingText(), "3-3-");
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(dm.Doc().DentingRepeat, 7) << "OK's snapshot holds what Apply wrote";
  RunDialog<TPiquageClavierForm>("ActPiquageClavier", [&](TPiquageClavierForm& f) {
    ASSERT_TRUE(f.Button("restaureBtn")->isEnabled());
    f.Button("restaureBtn")->click();
    EXPECT_EQ(f.Memo()->toPlainText(), "3-3-");
    f.reject();
  });
  EXPECT_EQ(dm.Doc().DentingRepeat, 7) << "Precedent applies nothing";
}

TEST_F(KeyboardEntry, DentingFilesKeepTheMemoLines) {
  OpenFabric();
  const std::string path = dir + "reed.dnt";
  ui.FileAnswers = {path, path};
  RunDialog<TPiquageClavierForm>("ActPiquageClavier", [&](TPiquageClavierForm& f) {
    f.Memo()->setPlainText("2(3-0-)\n1-");
    f.Button("savebtn")->click();
    f.Memo()->setPlainText("4-");
    f.Button("openBtn")->click();
    EXPECT_EQ(f.Memo()->toPlainText(), "2(3-0-)\n1-");
  });
  const auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  // The file ends each line with a carriage return and line feed, the last one too, yet loading it
  // gives back the memo without an extra line.
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "2(3-0-)\r\n1-\r\n");
  EXPECT_EQ(ui.FileDialogs[0].DefaultExt, "dnt");
  EXPECT_EQ(ui.FileDialogs[0].Title, "Sauver le piquage au peigne");
}

TEST_F(KeyboardEntry, HookSequenceInjectsIntoTheMachineAndRepaintsItsTable) {
  TJacquardExport* ex = JacquardExportOf(*form);
  ASSERT_NE(ex, nullptr);
  ex->SetHookTableForm(&hooks);
  ex->Machine.HookTypes.assign(8, 0);
  ex->Machine.HookTypes[1] = 11;
  RunDialog<TClavierJacForm>("Actkeyboard", [&](TClavierJacForm& f) {
    // Type 0 reads as A and 11 as B. Equal neighbours are grouped, so one 0, one 11 and six 0
    // become 1A1B6A.
    EXPECT_EQ(f.Memo()->toPlainText(), "1A1B6A");
    EXPECT_EQ(f.parent(), nullptr) << "owned by the application";
    f.Memo()->setPlainText("2A3C1D");
    Shot(f, "hook-sequence");
    f.Command("setwarpsequence")->trigger();
  });
  // 2A gives two 0, 3C numbers its hooks 200, 201, 202 and 1D gives 3. The text covers 6 of the 8
  // hooks, and the last two are still 0.
  EXPECT_EQ(ex->Machine.HookTypes, (std::vector<std::uint8_t>{0, 0, 200, 201, 202, 3, 0, 0}));
  EXPECT_EQ(hooks.Paints, 1);
  // Closed without injecting: nothing written, the table painted all the same.
  RunDialog<TClavierJacForm>("Actkeyboard", [&](TClavierJacForm& f) {
    f.Memo()->setPlainText("8D");
    f.reject();
  });
  // With "8D" injected this would be 3, so 0 shows that rejecting the dialog wrote nothing.
  EXPECT_EQ(ex->Machine.HookTypes[0], 0);
  EXPECT_EQ(hooks.Paints, 2);
}

TEST_F(KeyboardEntry, LattageGridListsThePicksRepeatsRowsAndWritesThemBack) {
  OpenFabric();
  PickStrip(40);
  // Blocks of 10 picks alternate between lats A and B together and lat C alone, which the grid
  // folds into four rows of 10 picks.
  for (int p = 0; p < 40; ++p) {
    if ((p / 10) % 2 == 0) SetLat(p, 0, 200), SetLat(p, 1, 201);
    else SetLat(p, 0, 202);
  }
  // The answer to ActRepeat's question for the number of copies. ActRepeatDown asks nothing, hence
  // the single caption checked at the end.
  ui.InputAnswers = {std::string("2")};
  RunDialog<TLattageClavierForm>("ActLattageClavier", [&](TLattageClavierForm& f) {
    QTableWidget* g = f.Grid();
    ASSERT_EQ(f.DataRows(), 4);
    const char* texts[] = {"1A1B", "1C", "1A1B", "1C"};
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(g->item(r, 0)->text(), texts[r]);
      EXPECT_EQ(g->item(r, 1)->text(), "10");
    }
    EXPECT_EQ(g->item(4, 1)->text(), "40") << "footer";
    EXPECT_FALSE(f.Command("ActRepeat")->isEnabled());
    // Rows 1 and 2 twice more at the end.
    g->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    EXPECT_TRUE(f.Command("ActRepeat")->isEnabled());
    EXPECT_TRUE(f.Command("ActRepeatDown")->isEnabled());
    f.Command("ActRepeat")->trigger();
    ASSERT_EQ(f.DataRows(), 8);
    EXPECT_EQ(g->item(6, 0)->text(), "1A1B");
    // Two copies of the two selected rows add 2 x 20 picks to the 40, and the footer moves down to
    // row 8.
    EXPECT_EQ(g->item(8, 1)->text(), "80");
    // The first row copied down over the selection.
    g->clearSelection();
    g->setRangeSelected(QTableWidgetSelectionRange(0, 1, 2, 1), true);
    f.Command("ActRepeatDown")->trigger();
    EXPECT_EQ(g->item(2, 0)->text(), "1A1B") << "only the selected column";
    EXPECT_EQ(g->item(1, 1)->text(), "10");
    g->item(0, 0)->setText("1D");
    g->item(0, 1)->setText("3");
    // Editing a count updates the footer at once: 80 - 10 + 3 = 73.
    EXPECT_EQ(g->item(8, 1)->text(), "73");
    Shot(f, "lattage-grid");
    f.findChild<QPushButton*>("SeSkinButton5")->click();
  });
  EXPECT_EQ(ui.InputCaptions.size(), 1u);
  EXPECT_EQ(Lat(0, 0), 203);
  // The first row now uses a single lat, so the B that pick 2 held in slot 1 has been cleared.
  EXPECT_EQ(Lat(2, 1), 255);
  EXPECT_EQ(Lat(3, 0), 202) << "row 2 now starts at pick 4";
  EXPECT_FALSE(LattageClavierForm);
}

TEST_F(KeyboardEntry, CustomLattageCountsItsLinesAndFillsTheRange) {
  OpenFabric();
  PickStrip(12);
  RunDialog<TCustomLattageForm>("ActCustomLattage", [&](TCustomLattageForm& f) {
    EXPECT_EQ(f.RapportLabel()->text(), "");
    EXPECT_EQ(f.EndEdit()->maximum(), 12);
    // The newline at the end does not count as a fourth line, so the label says 3.
    f.Memo()->setPlainText("1A\n1B\n1C\n");
    EXPECT_EQ(f.RapportLabel()->text(), "3 Rows of design");
    // The limits are given in reverse and count from 1. Picks 5 to 9 are filled, which are indices
    // 4 to 8 below, and the three lines start over after C.
    f.StartEdit()->setValue(9);
    f.EndEdit()->setValue(5);
    Shot(f, "custom-lattage");
    f.findChild<QPushButton*>("OKBtn")->click();
  });
  const int expected[] = {255, 255, 255, 255, 200, 201, 202, 200, 201, 255};
  for (int p = 0; p < 10; ++p) EXPECT_EQ(Lat(p, 0), expected[p]) << p;
}

TEST_F(KeyboardEntry, RegulatorSequenceFlagsThePicksOfOneWeft) {
  OpenFabric();
  auto& d = dm.Doc();
  d.JacquardWeftLayers = 2;
  // Value 1 on the odd picks is the second weft, the one the dialog addresses as 2.
  for (int p = 0; p < 8; ++p) d.WeftSequence[p] = std::uint8_t(p % 2);
  dm.RepeatWeftSequence();
  Act("ActSave")->setEnabled(true);
  RunDialog<TRegulatorSequenceform>("ActCustomRegulator", [&](TRegulatorSequenceform& f) {
    EXPECT_EQ(f.WeftEdit()->value(), 2);
    EXPECT_TRUE(f.RaccordCB()->isChecked());
    // The letters run over the picks of the chosen weft alone: picks 1, 3, 5 and 7 get a, b, a, b.
    // The b sets the flag, so picks 3 and 7 are marked.
    f.SequenceEdit()->setText("1a1b");
    Shot(f, "regulator-sequence");
    f.findChild<QPushButton*>("SeSkinButton5")->click();
  });
  std::string flags;
  for (int p = 0; p < 8; ++p) flags += char('0' + d.RegulatorSequence[p]);
  EXPECT_EQ(flags, "00010001");
}

TEST_F(KeyboardEntry, ScanningPaintsMarksOverThePictureAndConvertsThem) {
  OpenFabric();
  // 30 threads per cm in both directions, which together with the picture's resolution turns pixel
  // widths into thread counts at the conversion.
  dm.Doc().WarpDensity = 30;
  dm.Doc().WeftDensities[0] = 30;
  Run("ActScanFabric");
  Settle();
  ASSERT_TRUE(ScanForm);
  TScanForm& f = *ScanForm;
  EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(f.parentWidget())) << "a child of the document area";
  EXPECT_FALSE(f.Command("ActConvert")->isEnabled()) << "no picture";
  QImage picture(400, 120, QImage::Format_RGB32);
  picture.fill(QColor(200, 190, 170));
  for (int x = 0; x < 400; x += 20) picture.setPixelColor(x, 10, Qt::darkBlue);
  f.SetPicture(picture, 200);
  EXPECT_TRUE(f.Command("ActConvert")->isEnabled());
  EXPECT_EQ(f.ResolEdit()->text(), "200");
  // The warp has one mark per pixel column and the weft one per pixel row.
  ASSERT_EQ(f.Warp().Size(), 400);
  ASSERT_EQ(f.Weft().Size(), 120);

  // A left drag from column 50 back to column 20, through the view's own mouse events.
  QWidget* view = f.findChild<QWidget*>("IMGFabric");
  ASSERT_NE(view, nullptr);
  // As in real Qt events, button is the one that changed and held are those down at that moment,
  // so a move has no button but keeps the drag's button in held.
  auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  };
  dm.CurrentWarpColour = 1;
  mouse(QEvent::MouseButtonPress, {50.5, 60.5}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, {20.5, 60.5}, Qt::NoButton, Qt::LeftButton);
  // A left drag paints the warp with both end columns included, in either direction: columns 20 to
  // 50 are marked and the extent is 50 + 1.
  EXPECT_EQ(f.Warp().Marks[20], 1);
  EXPECT_EQ(f.Warp().Marks[50], 1);
  EXPECT_EQ(f.Warp().Marks[19], 0);
  EXPECT_EQ(f.Warp().Extent, 51);
  EXPECT_EQ(QColor(f.WarpLayer().pixel(30, 0)).rgb(), QColor(f.WarpLayer().pixel(30, 119)).rgb()) << "a full-height line";
  EXPECT_EQ(qAlpha(f.WarpLayer().pixel(10, 0)), 0) << "unpainted columns stay clear";
  // Rows counted from the bottom: pixel row 119 is row 0.
  dm.CurrentWeftColour = 2;
  // A right drag paints the weft. Pixel rows 119 to 110 are rows 0 to 9 from the bottom, hence an
  // extent of 10.
  mouse(QEvent::MouseButtonPress, {5.5, 119.5}, Qt::RightButton, Qt::RightButton);
  mouse(QEvent::MouseMove, {5.5, 110.5}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(f.Weft().Extent, 10);
  EXPECT_EQ(f.Weft().Marks[9], 2);

  // "Mise au raccord" at column 99 repeats columns 0 to 99 three more times.
  f.Command("raccordBtn")->setChecked(true);
  // The picture is 400 wide and the repeat 100, which leaves room for three copies. Column 320
  // copies column 20, the first painted one, and 319 copies the bare column 19.
  f.IMGFabricMouseDown(Qt::LeftButton, 99, 60);
  EXPECT_FALSE(f.Command("raccordBtn")->isChecked());
  EXPECT_EQ(f.Warp().Extent, 100);
  EXPECT_EQ(f.Warp().Marks[320], 1);
  EXPECT_EQ(f.Warp().Marks[319], 0);
  f.Slider("ZoomTB")->setValue(20);
  f.Slider("WarpTB")->setValue(200);
  Settle();
  Shot(*f.parentWidget(), "fabric-scanning");

  f.WarpSymmetry()->setChecked(true);
  f.Command("ActConvert")->trigger();
  // 200 dpi: 78.74 px per cm; 20 px of colour 0: 7.62 ends, 31 px of 1: 11.8 ends, 49 px of 0: 18.67 ends.
  const auto& d = dm.Doc();
  // 8 + 12 + 19 ends are 39, and the symmetry doubles them to 78. The mirrored end has 8 ends of
  // colour 0 at 70 to 77, so index 69 is colour 1 again.
  EXPECT_EQ(d.WarpRepeat, 2 * (8 + 12 + 19));
  EXPECT_EQ(d.WarpSequence[8], 1);
  EXPECT_EQ(d.WarpSequence[d.WarpRepeat - 9], 1) << "mirrored";
  EXPECT_EQ(d.WeftRepeat, 4) << "10 rows of 30 picks per cm";
  EXPECT_EQ(d.WeftSequence[0], 2);
  EXPECT_TRUE(ui.Messages.empty());
  // A resolution that is not a number cannot be converted and gives a message, where the valid one
  // above gave none.
  f.ResolEdit()->setText("abc");
  f.Command("ActConvert")->trigger();
  EXPECT_EQ(ui.Messages.size(), 1u) << "the conversion message";
  f.parentWidget()->close();
  // Delivers the deferred deletion of the closed child window, after which ScanForm is null.
  Settle();
  EXPECT_FALSE(ScanForm);
}
