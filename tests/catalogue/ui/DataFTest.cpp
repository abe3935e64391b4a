/*
 * Runs the technical data form of a fabric from its menu action to its closing and checks what
 * reaches the document. Each test prepares the document or the settings files, then WithForm
 * replaces the dialog runner, triggers the action and works on the shown form until a button
 * closes it. Some figures go into the document while the user types, others wait for OK, and the
 * tests check both sides. The same runner hook catches the care-code and bar-code dialogs opened
 * from the form. Further tests cover layout editing, languages, care symbols and small screens.
 */
#include "catalogue/ui/DataF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "../../support/MainWindowFixture.h"
#include "../../support/ScreenRun.h"
#include "assistants/ui/WeaveRepeatF.h"
#include "catalogue/ui/CareCodesF.h"
#include "catalogue/ui/FormDesigner.h"
#include "platform/IniFile.h"
#include "platform/Translation.h"
#include "frame/ui/UnitSpinEdit.h"
#include "reports/CareSymbols.h"
#include "reports/ReportFiller.h"
#include "reports/ui/ReportPainter.h"

namespace {

// sendEvent delivers at once, so the effect of the key can be checked as soon as this returns.
void Key(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}
// Takes letters only, since the key code is counted from A; the text passed on keeps its case.
void Type(QWidget* w, const QString& text) {
  for (QChar c : text) Key(w, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
}
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = {}) {
  // Follows Qt's rules for mouse events: on release the button is named but no longer held, and on
  // a move it is held but not named as the cause.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
  QApplication::sendEvent(w, &e);
}

void Shot(QWidget& w, const char* name) {
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name);
}

// Common ground for the form tests: a new dobby fabric with 4 shafts, the form's commands
// attached, and WithForm to run the form.
struct DataFormCommands : WindowFixture {
  DataFormCommands() : WindowFixture({"dataform"}) {}
  std::string vexaIni;
  void Prepare() override {
    dm.Doc().ShaftCount = 4;
    dm.NewDobbyFabric();
    // A derived fixture has to fill vexaIni before it calls this Prepare, or no settings file is
    // written.
    if (!vexaIni.empty()) {
      std::ofstream(folders.SettingsFileName()) << vexaIni;
    }
  }
  void Attach() override { AttachDataFormCommands(*form, dm); }
  void TearDown() override {
    // Both hooks outlive a test while the lambdas put into them refer to its locals, so the real
    // dialogs are put back before the next test.
    DataFormDialogRunner() = [](QDialog& d) { return d.exec(); };
    DataFormRepeatDialog() = [](TDM& dm, QWidget* p) { return RunWeaveRepeatDialog(dm, p); };
    WindowFixture::TearDown();
  }
  // Opens the form through ActData and runs f on it while it is up.
  void WithForm(const std::function<void(TDataForm&)>& f) {
    bool ran = false;
    // Stands in for the modal loop: the form is shown, f works on it and closes it with one of its
    // buttons, and the result goes back to the command as exec would give it. Dialogs of other
    // types still run modally.
    DataFormDialogRunner() = [&](QDialog& d) {
      auto* data = qobject_cast<TDataForm*>(&d);
      if (!data) return d.exec();
      ran = true;
      data->show();
      QApplication::processEvents();
      f(*data);
      return data->result();
    };
    // A new or opened fabric makes the command usable.
    Act("ActData")->setEnabled(true);
    Run("ActData");
    EXPECT_TRUE(ran);
    // The global pointer has to be cleared once the command ends, since the form it pointed to is
    // finished with.
    EXPECT_FALSE(DataForm);
  }
};

struct MillimetreDensities : DataFormCommands {
  void Prepare() override {
    // Set ahead of the base Prepare, which writes it to the settings file.
    vexaIni = "[Units]\r\nDensity=1\r\nWidth=1\r\nLenght=0\r\n[Fields]\r\nText1=Article\r\n";
    DataFormCommands::Prepare();
    // Shown densities are multiplied by their factor and widths divided by theirs: 20 ends per cm
    // show as 2 per mm, and 160 cm as 1600 mm. A length factor of 100 shows metres.
    dm.Settings.DensityUnitFactor = 0.1L;
    dm.Settings.WidthUnitFactor = 0.1L;
    dm.Settings.LengthUnitFactor = 100;
    auto& d = dm.Doc();
    d.TotalEnds = 3200;
    d.RawWidth = 160;
    d.FinishedWidth = 150;
    d.WarpDensity = 1;  // not yet in step with the ends and the width
  }
};

TEST_F(MillimetreDensities, ShowsTheUnitsAndKeepsBaseUnitsAfterOk) {
  WithForm([&](TDataForm& f) {
    // The form works the density out anew when it opens: 3200 ends / 160 cm = 20, times 0.1 = 2,
    // in place of the stored 1.
    EXPECT_EQ(f.Ed_Fils->text(), "2.0000");
    EXPECT_EQ(f.ED_LaizeEcrue->text(), "1600.0000");
    EXPECT_EQ(f.Label14->text(), "Nb fils / mm Ecru");
    EXPECT_EQ(f.Label2->text(), "Largeur au peigne (mm)");
    EXPECT_EQ(f.Cell(f.RouleauGrid, 0, 4), "Longueur (m)");
    EXPECT_EQ(f.Cell(f.DensiteGrid, 1, 0), "Duites/mm");
    EXPECT_EQ(f.Texts[0]->EditLabel->text(), "Article");
    // Text2 has no entry in the settings, so the caption falls back to its key.
    EXPECT_EQ(f.Texts[1]->EditLabel->text(), "Text2");
    EXPECT_EQ(f.ActEntretien->isEnabled(), dm.Doc().ColourwayCount > 0);
    Shot(f, "technical-data-form.png");
    f.OKBtn->click();
  });
  // The document gets base units back: 20 and 160, not the 2 and 1600 on screen.
  EXPECT_EQ(dm.Doc().WarpDensity, 20);
  EXPECT_EQ(dm.Doc().RawWidth, 160);
}

TEST_F(DataFormCommands, LiveFiguresFollowTypingAndCancelKeepsOnlyThem) {
  auto& d = dm.Doc();
  d.RawWidth = 100;
  d.FinishedWidth = 80;
  const std::string weave = d.WeaveName;
  WithForm([&](TDataForm& f) {
    f.Ed_NbFilsChaine->SetValue(2000);
    // The document changes while the form is still open: 2000 / 100 = 20 on the raw width and 2000
    // / 80 = 25 on the finished one.
    EXPECT_EQ(d.TotalEnds, 2000);
    EXPECT_EQ(d.WarpDensity, 20);
    EXPECT_EQ(d.WarpFinishedDensity, 25);
    EXPECT_EQ(f.Ed_FilsFini->text(), "25.0000");
    // A raw width of 0 leaves the grey density alone.
    f.ED_LaizeEcrue->SetValue(0);
    f.Ed_NbFilsChaine->SetValue(1000);
    EXPECT_EQ(d.WarpDensity, 20);
    EXPECT_EQ(f.Ed_Fils->text(), "20.0000");
    f.EditArmure->setText("Nouveau");
    f.CancelBtn->click();
  });
  // Cancel does not take back the live total of 1000, but the width of 0 and the new weave name
  // were waiting for OK and are dropped.
  EXPECT_EQ(d.TotalEnds, 1000);
  EXPECT_EQ(d.RawWidth, 100);
  EXPECT_EQ(d.WeaveName, weave);
}

TEST_F(DataFormCommands, TooFewEndsWarnTwiceAndWriteOnlyTheRaisedTotal) {
  auto& d = dm.Doc();
  d.CustomerText = "Avant";
  WithForm([&](TDataForm& f) {
    // The selvedges take 20 + 20 = 40 ends and the total must exceed them, so 40 is one too few
    // and is raised to 41.
    f.Ed_LisiereGauche->SetValue(20);
    f.Ed_LisiereDroite->SetValue(20);
    f.Ed_NbFilsChaine->SetValue(40);
    f.ClientEdit->setText("Apres");
    f.OKBtn->click();
  });
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[0], "Le nombre total de fils doit être supérieur au nombre de fils de lisières");
  EXPECT_EQ(ui.Messages[1], "Votre nombre total de fils a été fixé à 41 fils");
  EXPECT_EQ(d.TotalEnds, 41);
  // OK stops after the correction, so the other fields, such as the customer, are not written.
  EXPECT_EQ(d.CustomerText, "Avant");
}

TEST_F(DataFormCommands, DensityGridAndShrinkageGiveTheMeanFinishedDensity) {
  auto& d = dm.Doc();
  d.DensityRepeat = 4;
  // Two picks use density 0 and two use density 1, so both densities weigh the same in the repeat
  // of 4.
  d.DensitySequence[0] = d.DensitySequence[1] = 0;
  d.DensitySequence[2] = d.DensitySequence[3] = 1;
  d.RegulatorRepeat = 1;
  d.RegulatorSequence[0] = 0;
  d.Shrinkage = 0;
  d.WeftDensities[0] = 20;
  d.WeftDensities[1] = 0;
  WithForm([&](TDataForm& f) {
    // Cell and EditCell take the column before the row, so this is the second density, below the
    // one in row 1.
    f.EditCell(f.DensiteGrid, 1, 2, "30");
    EXPECT_EQ(f.WorkDensities[1], 30);
    // The mean goes by the length the picks take up: 4 / (2 / 20 + 2 / 30) = 24, where a plain
    // average would give 25. With no shrinkage it is the finished density too.
    EXPECT_NEAR(double(d.WeftFinishedDensity), 24, 1e-9);
    EXPECT_EQ(f.Ed_duitesFini->text(), "24.0000");
    // Row 1 mirrors the loom picks edit.
    f.EditCell(f.DensiteGrid, 1, 1, "40");
    EXPECT_EQ(f.Ed_duites->Value(), 40);
    EXPECT_EQ(f.Cell(f.DensiteGrid, 1, 1), f.Ed_duites->text());
    f.OKBtn->click();
  });
  // The densities typed in the grid sit in WorkDensities while the form is open and are checked in
  // the document after OK.
  EXPECT_EQ(d.WeftDensities[0], 40);
  EXPECT_EQ(d.WeftDensities[1], 30);
}

TEST_F(DataFormCommands, BeamLengthsFollowTheGridAndAreWrittenAtOk) {
  auto& d = dm.Doc();
  d.FinishedLength = 100;
  d.Shrinkage = 0;
  dm.Settings.LengthUnitFactor = 100;  // metres
  WithForm([&](TDataForm& f) {
    // The ends have to be counted per beam first, as the number of used beams is read from that
    // count.
    dm.CountEndsPerBeam();
    ASSERT_GE(dm.CountUsedBeams(), 1);
    // Column 1 is the first beam, row 1 its weaving-in in per cent and row 2 its loss in metres.
    f.EditCell(f.RouleauGrid, 1, 1, "20");
    f.EditCell(f.RouleauGrid, 1, 2, "0.5");
    EXPECT_EQ(f.WorkBeamLosses[0], 50);
    // 100 cm / (1 - 0.20) = 125 cm, plus the loss of 50 cm = 175 cm, shown as 1.7500 m.
    EXPECT_EQ(f.Cell(f.RouleauGrid, 1, 4), "1.7500");
    // The length row is no place to type.
    f.EditCell(f.RouleauGrid, 1, 4, "9");
    EXPECT_EQ(f.Cell(f.RouleauGrid, 1, 4), "1.7500");
    f.OKBtn->click();
  });
  EXPECT_EQ(d.BeamWeavingIn[0], 20);
  EXPECT_EQ(d.BeamWarpLoss[0], 50);
  EXPECT_NEAR(double(d.BeamWarpLength[0]), 175, 1e-9);
  WithForm([&](TDataForm& f) {
    f.EditCell(f.RouleauGrid, 1, 1, "100");
    // At 100 per cent the divisor 1 - 1 is zero, so the length is given as 0 and no division takes
    // place.
    EXPECT_EQ(f.Cell(f.RouleauGrid, 1, 4), "0.0000");
    f.CancelBtn->click();
  });
}

TEST_F(DataFormCommands, SelvedgeDentingAppliesAtOnceAndTheRepeatButtonRecomputes) {
  auto& d = dm.Doc();
  int asked = 0;
  // Replaces the repeat dialog with one that puts a total of 999 into the document and reports
  // acceptance.
  DataFormRepeatDialog() = [&](TDM& m, QWidget*) {
    ++asked;
    m.Doc().TotalEnds = 999;
    return true;
  };
  WithForm([&](TDataForm& f) {
    f.Ed_PiquageLisieres->SetValue(3);
    f.suiButton1->click();
    f.dxButton1->click();
    // The form's own total goes back into the fabric.
    EXPECT_EQ(d.TotalEnds, int(f.Ed_NbFilsChaine->Value()));
    f.CancelBtn->click();
  });
  EXPECT_EQ(asked, 1);
  // With 3 ends per dent the entry is (k / 3) % 2: three 0, three 1, then 0 again at k = 6. The
  // pattern outlives Cancel, while the typed 3 does not reach SelvedgeEndsPerDent.
  const int dents[] = {0, 0, 0, 1, 1, 1, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(d.LeftSelvedgeDenting[k], dents[k]) << k;
  EXPECT_EQ(d.SelvedgeEndsPerDent, 2);
}

struct PickListForm : DataFormCommands {
  void Prepare() override {
    DataFormCommands::Prepare();
    dm.Settings.LookupLists = true;
    // Two customers are on the list beforehand, so a newly entered name has to become Item3.
    std::ofstream(folders.AppDataProductFolder + "Lookup.ini") << "[Customer]\r\nItem1=Dupont\r\nItem2=Martin\r\n";
  }
};

TEST_F(PickListForm, CompletesWhileTypingAndWritesTheListsAtClose) {
  WithForm([&](TDataForm& f) {
    f.ClientEdit->clear();
    Type(f.ClientEdit, "du");
    // The typed letters keep their case and the rest is taken from "Dupont". That rest is
    // selected, so the next key replaces it.
    EXPECT_EQ(f.ClientEdit->text(), "dupont");
    EXPECT_EQ(f.ClientEdit->selectedText(), "pont");
    Key(f.ClientEdit, Qt::Key_Backspace);
    // Backspace removes the selected rest and must not complete again, or the user could never
    // stop at "du".
    EXPECT_EQ(f.ClientEdit->text(), "du");
    f.ClientEdit->setText("Durand");
    // Leaving the edit is what adds its text to the list. The list is written when the form
    // closes, even by Cancel, and the fragment "du" has not become an entry.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.ClientEdit, &out);
    f.CancelBtn->click();
  });
  TIniFile file(folders.AppDataProductFolder + "Lookup.ini");
  EXPECT_EQ(file.ReadString("Customer", "Item3"), "Durand");
  EXPECT_EQ(file.ReadString("Customer", "Item4"), "");
}

struct LayoutForm : DataFormCommands {
  // Mixes good entries with two that must be skipped: a position that is no number and a control
  // that does not exist.
  void Prepare() override {
    DataFormCommands::Prepare();
    std::ofstream(folders.AppDataProductFolder + "dataform.ini")
        << "[DataForm]\r\nOKBtn  Left=16\r\nOKBtn  Top=abc\r\nGone  Left=5\r\nWindow  Width=1100\r\n";
  }
};

TEST_F(LayoutForm, AppliesTheSavedLayoutAndSavesOnlyWhenAsked) {
  const std::string file = folders.AppDataProductFolder + "dataform.ini";
  WithForm([&](TDataForm& f) {
    EXPECT_EQ(f.OKBtn->x(), 16);
    // "abc" cannot be read, so the button keeps the top it was built with, while its valid left of
    // 16 is applied.
    EXPECT_EQ(f.OKBtn->y(), 244);
    EXPECT_EQ(f.PageSize().width(), 1100);
    EXPECT_FALSE(f.FD->Active());
    EXPECT_EQ(f.ActSetup->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F10));
    f.ActSetup->trigger();
    ASSERT_TRUE(f.FD->Active());
    // Entering layout mode asks nothing; the question about saving comes on leaving it.
    EXPECT_TRUE(ui.Questions.empty());
    ASSERT_TRUE(f.FD->Palette()->isVisible());
    QWidget* overlay = f.FD->Overlay();
    // Clicking a disabled control selects it; dragging moves it on the grid.
    const QPoint at = f.ED_DentsCmFini->geometry().center();
    // The overlay receives the mouse in place of the controls beneath it, which is why even a
    // disabled control can be picked.
    Mouse(overlay, QEvent::MouseButtonPress, at);
    Mouse(overlay, QEvent::MouseMove, at + QPoint(21, 2));
    // 131, 28 go to the nearest grid points.
    EXPECT_EQ(f.FD->Hint(), "128, 32");
    Mouse(overlay, QEvent::MouseButtonRelease, at + QPoint(21, 2));
    EXPECT_EQ(f.ED_DentsCmFini->pos(), QPoint(128, 32));
    // With Shift the second control joins the selection and does not replace it.
    Mouse(overlay, QEvent::MouseButtonPress, f.ED_DentsCm->geometry().center(), Qt::ShiftModifier);
    Mouse(overlay, QEvent::MouseButtonRelease, f.ED_DentsCm->geometry().center(), Qt::ShiftModifier);
    EXPECT_EQ(f.FD->Designer().Selection.size(), 2u);
    f.FD->Palette()->Button(TAlignCommand::Tops)->click();
    // The second control takes the top of the one selected first, 32.
    EXPECT_EQ(f.ED_DentsCm->y(), 32);
    Shot(f, "technical-data-form-layout.png");
    // No leaves the moved controls where they are on the open form but writes nothing to the file.
    // Yes, on the second round, saves them.
    ui.Answers = {TAnswer::No};
    f.ActSetup->trigger();
    EXPECT_FALSE(f.FD->Active());
    EXPECT_EQ(ui.Questions.size(), 1u);
    EXPECT_EQ(f.ED_DentsCmFini->pos(), QPoint(128, 32));
    EXPECT_FALSE(TIniFile(file).ValueExists("DataForm", "ED_DentsCmFini  Left"));
    f.ActSetup->trigger();
    ui.Answers = {TAnswer::Yes};
    f.ActSetup->trigger();
    f.CancelBtn->click();
  });
  TIniFile saved(file);
  EXPECT_EQ(saved.ReadString("DataForm", "ED_DentsCmFini  Left"), "128");
  EXPECT_EQ(saved.ReadString("DataForm", "ED_DentsCm  Top"), "32");
  EXPECT_EQ(saved.ReadString("DataForm", "Window  Width"), "1100");
  // A newly opened form has to read the saved places back, even though the last one was cancelled.
  WithForm([&](TDataForm& f) {
    EXPECT_EQ(f.ED_DentsCmFini->pos(), QPoint(128, 32));
    f.CancelBtn->click();
  });
}

TEST_F(DataFormCommands, CareCodesAndBarCodesEditTheColourways) {
  auto& d = dm.Doc();
  d.ColourwayCount = 3;
  d.ColourwayCareCodes[0] = {4, 1, 2, 3, 1};
  d.ColourwayBarcodes[1] = "ABC-123";
  int dialogs = 0;
  WithForm([&](TDataForm& f) {
    ASSERT_TRUE(f.ActEntretien->isEnabled());
    // Keeps the runner set by WithForm so that it can be put back once the two inner dialogs have
    // been handled.
    auto inner = DataFormDialogRunner();
    DataFormDialogRunner() = [&](QDialog& dlg) {
      ++dialogs;
      if (auto* care = qobject_cast<TEntretienForm*>(&dlg)) {
        // One heading row and three colourways, so grid row n belongs to colourway n - 1.
        EXPECT_EQ(care->AdvStringGrid1->rowCount(), 4);
        // Copies the codes of the first colourway, 4 1 2 3 1, to the two that had none set here.
        care->ActApplyToAll->trigger();
        care->show();
        QApplication::processEvents();
        Shot(*care, "care-codes.png");
        care->OkBtn->click();
      } else if (auto* bar = qobject_cast<TBarcodeForm*>(&dlg)) {
        bar->Grid->setCurrentCell(2, 1);
        EXPECT_FALSE(bar->Preview->pixmap().isNull());
        bar->show();
        QApplication::processEvents();
        Shot(*bar, "bar-codes.png");
        // Row 2 is colourway 1, whose code is emptied, and row 3 is colourway 2, which gets a new
        // one.
        bar->Grid->item(2, 1)->setText("");
        bar->Grid->item(3, 1)->setText("NEW");
        bar->OkBtn->click();
      }
      return dlg.result();
    };
    f.ActEntretien->trigger();
    f.ActBarCode->trigger();
    DataFormDialogRunner() = inner;
    f.CancelBtn->click();
  });
  EXPECT_EQ(dialogs, 2);
  // The codes were accepted with the inner dialog's own OK, so cancelling the data form afterwards
  // does not undo them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.ColourwayCareCodes[i], (std::array<std::uint8_t, 5>{4, 1, 2, 3, 1})) << i;
  EXPECT_EQ(d.ColourwayBarcodes[1], "");
  EXPECT_EQ(d.ColourwayBarcodes[2], "NEW");
}

// The symbols picked in the care-codes dialog are the ones the report's care
// label draws: each cell of the painted label is the dialog's picture.
TEST_F(DataFormCommands, TheReportsCareLabelShowsTheSymbolsPickedInTheDialog) {
  auto& d = dm.Doc();
  d.ColourwayCount = 1;
  const int picked[] = {10, 1, 3, 5, 2};
  WithForm([&](TDataForm& f) {
    auto inner = DataFormDialogRunner();
    DataFormDialogRunner() = [&](QDialog& dlg) {
      if (auto* care = qobject_cast<TEntretienForm*>(&dlg)) {
        // Row 1 is the single colourway and column 0 is not a symbol, so symbol k sits in column k
        // + 1.
        for (int k = 0; k < 5; ++k) care->AdvStringGrid1->item(1, k + 1)->setText(QString::number(picked[k]));
        care->OkBtn->click();
      }
      return dlg.result();
    };
    f.ActEntretien->trigger();
    DataFormDialogRunner() = inner;
    f.CancelBtn->click();
  });
  EXPECT_EQ(d.ColourwayCareCodes[0], (std::array<std::uint8_t, 5>{10, 1, 3, 5, 2}));
  const TCadPicture label = DrawCarePicture(dm, 0);
  ASSERT_FALSE(label.Empty());
  // The label is measured in CareSymbolUnits to the pixel; dividing by it here and scaling by its
  // inverse while painting gives one pixel of the label per pixel of the symbol.
  const int w = label.W / CareSymbolUnits, h = label.H / CareSymbolUnits;
  QImage painted(w, h, QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  {
    QPainter p(&painted);
    PaintDisplayPage(p, TDisplayPage{label.W, label.H, label.Items}, 1.0 / CareSymbolUnits);
  }
  std::filesystem::create_directories(WEAVE_ARTIFACT_DIR);
  painted.save(QString(WEAVE_ARTIFACT_DIR) + "/care-label.png");
  // The symbols stand along the foot of the label, so the comparison starts one symbol height
  // above its lower edge.
  const int top = h - CareSymbolHeight;
  for (int k = 0; k < 5; ++k) {
    const QImage cell = painted.copy(k * CareSymbolWidth, top, CareSymbolWidth, CareSymbolHeight);
    // Converted to the format of the painted image, so that both sides hold their alpha and colour
    // in the same way.
    const QImage want = CareSymbolPicture(k, picked[k]).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The same drawing at another place in a picture: the same pixels, up to
    // the rounding of the antialiased edges.
    ASSERT_EQ(cell.size(), want.size());
    // Keeps the largest difference in alpha or grey over the whole cell. A limit of 8 out of 255
    // lets edge rounding pass but not a different symbol.
    int worst = 0;
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x) {
        const QRgb a = cell.pixel(x, y), b = want.pixel(x, y);
        worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qGray(a) - qGray(b))});
      }
    EXPECT_LE(worst, 8) << "cell " << k;
  }
}

TEST_F(DataFormCommands, FollowsTheLanguageAndTheKindOfFabric) {
  TTranslationStore::Instance().SetLanguage(2);
  // A jacquard fabric switches the two selvedge edits off, and having no colourways switches off
  // the care-code and bar-code actions.
  dm.NewJacquardFabric();
  dm.Doc().ColourwayCount = 0;
  WithForm([&](TDataForm& f) {
    EXPECT_EQ(f.findChild<QLabel*>("Label12")->text(), "Shrinkage (%)");
    EXPECT_EQ(f.Cell(f.RouleauGrid, 0, 1), "Weaving in (%)");
    EXPECT_EQ(f.windowTitle(), "Technical Datas");
    EXPECT_FALSE(f.Ed_LisiereGauche->isEnabled());
    EXPECT_FALSE(f.Ed_LisiereDroite->isEnabled());
    EXPECT_FALSE(f.ActEntretien->isEnabled());
    EXPECT_FALSE(f.ActBarCode->isEnabled());
    f.CancelBtn->click();
  });
}

TEST_F(DataFormCommands, FollowsAChangeOfLanguageWhileOpenAndRefitsItsCaptions) {
  // Puts French back when the test is left by whatever way, so later tests do not meet another
  // language.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TTranslationStore::Instance().SetLanguage(1);
  WithForm([&](TDataForm& f) {
    auto* total = f.findChild<QLabel*>("Label8");
    // Taken in French before any change. The cases end in French again, so the controls moved to
    // make room for longer captions must be back at this place.
    const int builtX = f.Ed_duites->x();
    const struct {
      int language;
      const char *title, *shrinkage, *weavingIn, *costs;
    } cases[] = {{3, "Technische Daten", "Schrumpfung (%)", "Einarbeitung (%)", "Produktionskosten"},
                 {8, "技术数据", "缩率 (%)", "织缩 (%)", "生产成本"},
                 {1, "Données Techniques", "Retrait (%)", "Embuvage (%)", "Coûts de production"}};
    for (const auto& c : cases) {
      TTranslationStore::Instance().SetLanguage(c.language);
      QApplication::processEvents();
      EXPECT_EQ(f.windowTitle(), c.title);
      EXPECT_EQ(f.findChild<QLabel*>("Label12")->text(), c.shrinkage);
      EXPECT_EQ(f.Cell(f.RouleauGrid, 0, 1), c.weavingIn);
      EXPECT_EQ(f.CostsBox->title(), c.costs);
      // The label must be at least as wide as its text wants, or a longer translation would be cut
      // off.
      EXPECT_GE(total->width(), total->sizeHint().width()) << c.language;
    }
    EXPECT_EQ(f.Ed_duites->x(), builtX) << "back in French, the places it was built with";
    f.CancelBtn->click();
  });
}

TEST(CareSymbols, EveryIndexOfEveryListHasAPictureAndNoneBeyond) {
  // Number of symbols in each of the five lists. Indexes start at 0, so the size itself is the
  // first one without a picture: list 1 has 0, 1 and 2, and 3 gives null.
  const int sizes[] = {12, 3, 4, 9, 3};
  for (int k = 0; k < 5; ++k) {
    for (int i = 0; i < sizes[k]; ++i) EXPECT_EQ(CareSymbolPicture(k, i).size(), QSize(30, 25)) << k << " " << i;
    EXPECT_TRUE(CareSymbolPicture(k, sizes[k]).isNull());
  }
}

}  // namespace

// On a screen of 1280 x 720 the form opens within the room the screen leaves
// and scrolls down to the controls at the foot of its page; on one of
// 1920 x 1080 it shows its whole page as laid out, unscrolled.
TEST_F(DataFormCommands, OpensWithinTheScreenAndScrollsToTheFootOfItsPage) {
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    // A size that cannot be had in this run is passed over, so a run may check one of the two or
    // neither.
    if (!OnScreenOf(width, height)) continue;
    WithForm([&](TDataForm& f) {
      EXPECT_TRUE(FitsWithTitleBar(f)) << f.width() << " x " << f.height();
      // Finds the control that reaches lowest on the page. Hidden ones and separate windows are
      // left out, as their geometry says nothing about what the user can scroll to.
      QWidget* foot = nullptr;
      for (QWidget* w : f.Page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow() && (!foot || w->geometry().bottom() > foot->geometry().bottom())) foot = w;
      ASSERT_NE(foot, nullptr);
      // As the user drags the bar down to its end.
      auto* scroll = f.findChild<QScrollArea*>("DataScroll");
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "only the cut side scrolls";
      QScrollBar* bar = scroll->verticalScrollBar();
      bar->setValue(bar->maximum());
      QApplication::processEvents();
      // mapTo includes the scroll offset, so this holds only if the lowest control has really come
      // into the visible part of the form.
      EXPECT_TRUE(f.rect().contains(QRect(foot->mapTo(&f, QPoint(0, 0)), foot->size()))) << foot->objectName().toStdString() << " at " << foot->mapTo(&f, QPoint(0, 0)).y() << " of " << f.height()
          << ", page " << f.Page()->height();
      // The large screen has room for the full page, so the form takes the page's size and the
      // page stays at the origin even with the bar set to its maximum.
      if (width == 1920) {
        EXPECT_EQ(f.size(), f.PageSize());
        EXPECT_EQ(f.Page()->pos(), QPoint(0, 0));
      }
      Shot(f, ("technical-data-form-" + std::to_string(width) + ".png").c_str());
    });
  }
}
