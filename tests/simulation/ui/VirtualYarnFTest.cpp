/*
 * Drives the virtual yarn designer through its widgets and checks what it shows, what it writes to
 * the fabric document and what it saves to a file. The fixture builds a fabric with a two-colour
 * yarn in weft slot 1, and each fixture test opens the designer on one slot of it. File dialogs
 * and messages go through a scripted interface: a test queues the answer first, then reads the
 * recorded dialogs and messages. The designer hangs on one global pointer, and the display
 * profile, the colour correction and the language are global too, so tests put back what they
 * change. The last test does without the fixture and opens the designer from the main window.
 */
#include "simulation/ui/VirtualYarnF.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <cstring>
#include <filesystem>
#include <memory>

#include "colour/CMProfile.h"
#include "colourtools/ColourwayModel.h"
#include "colourtools/ui/VarianteF.h"
#include "colour/ColorLib.h"
#include "colourtools/ColourAdjust.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/VirtualYarnRecord.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainForm.h"
#include "simulation/ui/SimulationCommands.h"

namespace {

// A fabric whose weft yarn 1 of colourway 0 is a two-colour virtual yarn,
// with the standard display profile.
struct DesignerWindow : ::testing::Test {
  // Stands in for the user: FileAnswers holds the paths the next file dialogs return, while
  // FileDialogs and Messages record what was asked and said.
  TScopedScriptedUI ui;
  // A new GUID in the name keeps runs side by side from sharing files.
  std::string dir = PrivateTempFolder() + "virtualyarn-" + NewGuidText() + "/";
  TDM dm{std::make_unique<TFabricDocument>(7)};

  void SetUp() override {
    std::filesystem::create_directories(dir);
    // The profile is global and stays loaded for the tests that follow, so just the first one to
    // need it reads the file.
    if (!DisplayProfile) DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    ASSERT_TRUE(DisplayProfile);
    dm.NewDobbyFabric();
    auto& d = dm.Doc();
    d.WeftColourCount = 3;
    // Slots 0 to 2 start as the same one-colour yarn; slot 1 is then made two-coloured below, and
    // slot 2 stays plain for the test that switches slots.
    for (int i = 0; i < 3; ++i) {
      TParamYarnImage& y = d.WeftYarnParams[0][std::size_t(i)];
      InitVirtualYarn(y, cuNm, 1, RGBColor(200, 60, 40), "Coton", 30);
      y.CountText = BuildCountText(y.Count, y.CountUnit, y.Plies);
    }
    TParamYarnImage& y = Yarn();
    y.ColourCount = 2;
    y.Colours[0] = {90, 170, 150, 255};
    y.Colours[1] = {210, 120, 100, 255};
    // Shares of 8 and 4, a ratio of 2 to 1, which the designer's sliders show on a scale of their
    // own.
    y.ColourShares[0] = 8;
    y.ColourShares[1] = 4;
    y.Twist = 500;
    d.WeftYarnFiles[0][1] = "Fantaisie";
    TColor c;
    // Draws the yarn's picture from the parameters set above, so it has to come after them; the OK
    // test compares its bytes with the picture made later.
    BuildVirtualYarnImages(y, c, dm.YarnContext());
  }
  void TearDown() override {
    // Several tests leave the designer open. It is deleted here, while dm still exists, because
    // the fixture's members are destroyed after TearDown. The pointer is null if the designer has
    // already closed.
    if (VirtualYarnform) delete VirtualYarnform.data();
    std::filesystem::remove_all(dir);
  }
  TParamYarnImage& Yarn(int slot = 1) { return dm.Doc().WeftYarnParams[0][std::size_t(slot)]; }
  TVirtualYarnform& Open(int slot = 1) {
    // Opens on the weft side (false), colourway 0, which is where Yarn() looks, so both mean the
    // same yarn for the same slot.
    OpenVirtualYarnDesigner(dm, false, 0, slot);
    // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(VirtualYarnform);
    // Begins with an empty Picker on each opening; a test that picks a colour sets its own answer
    // first.
    VirtualYarnform->Picker = {};
    return *VirtualYarnform;
  }
};

// Runs the deletions that closing the designer posted.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Copies four bytes per pixel, row by row through GetScanLine, so the result doesn't depend on how
// the rows lie in memory. Two pictures can then be compared as plain vectors.
std::vector<std::uint8_t> PictureBytes(const TDibImage& p) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < p.GetHeight(); ++y) out.insert(out.end(), p.GetScanLine(y), p.GetScanLine(y) + 4 * p.GetWidth());
  return out;
}

}  // namespace

TEST_F(DesignerWindow, OpensOnTheSlotPreviewsAndOkChangesTheYarnsPicture) {
  TVirtualYarnform& f = Open();
  EXPECT_EQ(f.windowTitle().toStdString(), "Assistant fil virtuel");
  EXPECT_EQ(f.NameEdit->text().toStdString(), "Fantaisie");
  EXPECT_EQ(f.fil_torsion->value(), 500);
  EXPECT_TRUE(f.ColorCB[0]->isChecked());
  EXPECT_TRUE(f.ColorCB[1]->isChecked());
  EXPECT_FALSE(f.ColorCB[2]->isChecked());
  // The sliders keep the proportion of the stored shares, not their numbers: 8 and 4 appear as 10
  // and 5, still 2 to 1.
  EXPECT_EQ(f.TB[0]->value(), 10);
  EXPECT_EQ(f.TB[1]->value(), 5);
  EXPECT_FALSE(f.Tabs->isTabVisible(2)) << "the effects page stays hidden";

  f.ActPreview->trigger();
  const QImage preview = f.YarnPreview->Picture();
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(preview.height(), 150);
  // Row 10 of 150 lies near the top edge, outside the yarn; row 75, checked next, is the middle
  // and must hit it.
  EXPECT_EQ(QColor(preview.pixel(2, 10)), QColor(Qt::white)) << "Lab white around the yarn, shown as white";
  EXPECT_NE(QColor(preview.pixel(2, 75)), QColor(Qt::white));

  // A copy of the bytes, taken before OK, since the yarn's picture is replaced or redrawn by then.
  const auto before = PictureBytes(*Yarn().Picture);
  // Slot 1 leaves the mix and slot 4 enters it, so the count is 2 again after OK. The yarn stores
  // its colours without gaps: slots 0 and 4 become Colours[0] and Colours[1], which is why slot
  // 4's first byte 40 and share 3 are looked for at index 1.
  f.ColorCB[1]->setChecked(false);
  f.SetSlotColour(4, {40, 128, 200});
  f.TB[4]->setValue(3);
  f.NameEdit->setText("Bleu nuit");
  f.OkBtn->click();
  // The designer is deleted through a posted event, so the global pointer turns null when that
  // event has been run.
  Flush();
  EXPECT_FALSE(VirtualYarnform) << "OK closes the designer";
  ASSERT_TRUE(Yarn().Picture);
  EXPECT_NE(PictureBytes(*Yarn().Picture), before);
  EXPECT_EQ(Yarn().ColourCount, 2);
  EXPECT_EQ(Yarn().Colours[1][0], 40);
  EXPECT_EQ(Yarn().ColourShares[1], 3);
  EXPECT_EQ(dm.Doc().WeftYarnFiles[0][1], "Bleu nuit");
  EXPECT_TRUE(dm.Modified());
}

TEST_F(DesignerWindow, CancelWritesNothingAndReopeningReloadsEveryControl) {
  TVirtualYarnform& f = Open();
  f.fil_torsion->setValue(900);
  f.CancelBtn->click();
  Flush();
  EXPECT_FALSE(VirtualYarnform);
  EXPECT_EQ(Yarn().Twist, 500);

  TVirtualYarnform& again = Open();
  // Leaves slot 6 filled in the open window; loading the next yarn has to clear it, which the loop
  // over slots 1 to 9 checks.
  again.SetSlotColour(6, {100, 100, 100});
  // Another slot while open: the same window, loaded from the one-colour yarn.
  TVirtualYarnform& other = Open(2);
  // The same address proves that the open window was reused and not replaced by a second one.
  EXPECT_EQ(&other, &again);
  EXPECT_TRUE(other.ColorCB[0]->isChecked());
  for (int k = 1; k < 10; ++k) EXPECT_FALSE(other.ColorCB[std::size_t(k)]->isChecked()) << k;
  EXPECT_EQ(other.fil_torsion->value(), Yarn(2).Twist);
}

TEST_F(DesignerWindow, InterlocksBetweenTypeAndTwist) {
  TVirtualYarnform& f = Open();
  // Puts the type on 1 first, so that its return to 0 can come from nowhere but the twist's rule.
  f.YarnTypeCB->setCurrentIndex(1);
  f.TwistCB->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test sends it by hand to run the rule.
  emit f.TwistCB->activated(2);
  EXPECT_EQ(f.YarnTypeCB->currentIndex(), 0) << "untwisted is a plain twisted yarn";
  f.YarnTypeCB->setCurrentIndex(1);
  emit f.YarnTypeCB->activated(1);
  EXPECT_EQ(f.TwistCB->currentIndex(), 1) << "a speckled yarn is twisted Z";
  // The number of materials sets the rows of the grid: 3 gives rows 0 to 2, so row 2 exists for
  // the next step.
  f.RangeEdit->setValue(3);
  EXPECT_EQ(f.GrilleMatiere->rowCount(), 3);
  // The table takes ownership of the item. Its text can't be read as a number, and the share then
  // counts as 100.
  f.GrilleMatiere->setItem(2, 0, new QTableWidgetItem("beaucoup"));
  EXPECT_EQ(f.ControlValues().Materials[2].Percentage, 100) << "a share that is no number";
  // The compress actions toggle.
  const bool compressed = f.ControlValues().CompressRelief;
  f.ActCompressRelief->trigger();
  EXPECT_EQ(f.ControlValues().CompressRelief, !compressed);
  f.ActCompressRelief->trigger();
  EXPECT_EQ(f.ControlValues().CompressRelief, compressed);
}

TEST_F(DesignerWindow, ColourSlotsFromTheAtlasThePickerAndTheAdjustment) {
  TVirtualYarnform& f = Open();
  auto lib = std::make_unique<TColorLib>();
  lib->L = 50;
  lib->A = 10;
  lib->B = -20;
  dm.ColourLibraries.push_back(std::move(lib));
  // The library was just appended, so its index is the size less one, whatever the document held
  // before.
  f.DropLibraryColour(3, int(dm.ColourLibraries.size()) - 1);
  EXPECT_TRUE(f.ColorCB[3]->isChecked());
  // The library colour is in Lab units and the slot in bytes, so the expected value goes through
  // the same two conversions: one for L, one for a and b.
  EXPECT_EQ(f.Slots[3], (TLabBytes{std::uint8_t(LabLToByte(50)), std::uint8_t(LabABToByte(10)),
                                   std::uint8_t(LabABToByte(-20))}));

  // Takes the place of the colour dialog: it writes the chosen colour through the reference and
  // returns true for OK, false for Cancel.
  f.Picker = [](TLabBytes& lab) {
    lab = {77, 88, 99};
    return true;
  };
  f.PickColour(5);
  EXPECT_EQ(f.Slots[5], (TLabBytes{77, 88, 99}));
  EXPECT_TRUE(f.ColorCB[5]->isChecked());
  f.Picker = [](TLabBytes&) { return false; };
  f.PickColour(6);
  EXPECT_FALSE(f.ColorCB[6]->isChecked()) << "Cancel changes nothing";

  // The correction is taken away from the colour. L is scaled to bytes first, 2 of 100 being about
  // 5 of 255, so 77 gives 72; a and b count one to one, so 88 - (-3) = 91 and 99 - 4 = 95.
  AdjustLabCorrection = {2.0f, -3.0f, 4.0f};
  f.AdjustDialog = [] { return true; };
  f.ActAdjustColor[5]->trigger();
  EXPECT_EQ(f.Slots[5], (TLabBytes{77 - 5, 91, 95}));
  // The correction is global; cleared so that a later test doesn't start with it.
  AdjustLabCorrection = {};
}

TEST_F(DesignerWindow, FileSavedAndOpenedBackAndBadFilesRefusedWithNoControlChanged) {
  TVirtualYarnform& f = Open();
  // A twist of 0 is a real value and has to come back from the file as 0, not as some default.
  f.fil_torsion->setValue(0);
  f.RangeEdit->setValue(2);
  f.GrilleMatiere->setItem(0, 0, new QTableWidgetItem("60"));
  f.GrilleMatiere->setItem(0, 1, new QTableWidgetItem("Laine"));
  f.GrilleMatiere->setItem(1, 0, new QTableWidgetItem("40"));
  f.GrilleMatiere->setItem(1, 1, new QTableWidgetItem("Soie"));
  const std::string file = dir + "fil.zqy";
  ui.FileAnswers.push_back(file);
  ASSERT_TRUE(f.SaveFile());
  EXPECT_EQ(ui.FileDialogs.back().Title, "Sauver le fil virtuel");
  // The state at the moment of saving; reading the file back must give an equal value after the
  // controls have been changed.
  const TVirtualYarnValues saved = f.ControlValues();
  EXPECT_EQ(saved.Twist, 0);

  // Everything changed, then read back.
  f.fil_torsion->setValue(321);
  // Fewer rows than were saved, so opening the file has to enlarge the grid again before it can
  // show the second material.
  f.RangeEdit->setValue(1);
  f.NameEdit->setText("autre");
  f.ColorCB[0]->setChecked(false);
  ui.FileAnswers.push_back(file);
  ASSERT_TRUE(f.OpenFile());
  EXPECT_EQ(f.ControlValues(), saved);
  EXPECT_EQ(f.GrilleMatiere->item(1, 1)->text().toStdString(), "Soie");

  const auto bytes = *ReadFileBytes(file);
  // Taken after the good file was read. Each refused file must leave the controls equal to this.
  const TVirtualYarnValues shown = f.ControlValues();
  const std::string cut = dir + "cut.zqy";
  // An empty file, one cut after 30 bytes, and one that lacks just its last byte. The last is the
  // hardest to notice, since nearly the whole record can be read before the end is missed.
  for (std::size_t size : {std::size_t(0), std::size_t(30), bytes.size() - 1}) {
    ASSERT_TRUE(WriteFileAtomic(cut, std::span(bytes.data(), size)));
    ui.FileAnswers.push_back(cut);
    // Cleared for each file, so the count of one below belongs to this attempt alone.
    ui.Messages.clear();
    EXPECT_FALSE(f.OpenFile());
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(f.ControlValues(), shown) << size;
  }
  auto newer = bytes;
  // With 2 as its first byte the otherwise complete file is taken for one of a newer format, and
  // gets its own message instead of the one for a damaged file.
  newer[0] = 2;
  ASSERT_TRUE(WriteFileAtomic(cut, newer));
  ui.FileAnswers.push_back(cut);
  ui.Messages.clear();
  EXPECT_FALSE(f.OpenFile());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], NewerVirtualYarnMessage);

  // A save that cannot be written keeps the old file and says so.
  const std::string locked = dir + "locked.zqy";
  ASSERT_TRUE(WriteFileAtomic(locked, std::string_view("old")));
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
  ui.FileAnswers.push_back(locked);
  ui.Messages.clear();
  EXPECT_FALSE(f.SaveFile());
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(*ReadFileText(locked), "old");
  // Write permission is given back before TearDown removes the folder.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(DesignerWindow, DeformationRunsOnTheYarnTurnedAlongTheView) {
  TVirtualYarnform& f = Open();
  f.TrackBar_AmplitudeHorizontale->setValue(30);
  f.TrackBar_AmplitudeVerticale->setValue(2);
  // Runs the deformation on the work record, a copy apart from the document: the amplitude of 30
  // is found there, while the document's yarn still has 0.
  f.ActSimulate->trigger();
  const QImage shown = f.ImgView32_ImageResultat->Picture();
  ASSERT_FALSE(shown.isNull());
  // 20 rows across the yarn, turned: 20 columns plus the room for a 3-pixel shift.
  EXPECT_EQ(shown.width(), 20 + 2 * 4 + 1);
  ASSERT_TRUE(VirtualYarnWorkRecord().Picture);
  // The yarn is turned by a quarter, so its length, the width of the work picture, becomes the
  // height of the view.
  EXPECT_EQ(shown.height(), VirtualYarnWorkRecord().Picture->GetWidth());
  EXPECT_EQ(Yarn().HorizontalAmplitude, 0) << "the document's yarn waits for OK";
  EXPECT_EQ(VirtualYarnWorkRecord().HorizontalAmplitude, 30);
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(shown.scaled(shown.width() * 3, shown.height()).save(WEAVE_SCREENSHOT_DIR "/virtual-yarn-deformation.png"));
  // Moving the slider redraws the result by itself, without another trigger of the action. With no
  // shift the extra columns go too, from 29 back to 20.
  f.TrackBar_AmplitudeHorizontale->setValue(0);
  EXPECT_EQ(f.ImgView32_ImageResultat->Picture().width(), 20) << "no amplitude: the yarn itself";
}

TEST_F(DesignerWindow, Screenshot) {
  TVirtualYarnform& f = Open();
  f.PilositeEdit->setValue(3);
  f.DensPoilEdit->setValue(30);
  f.ActPreview->trigger();
  f.resize(346, 534);
  f.show();
  // Lets the pending show, layout and paint events run; the positions measured below are right
  // just after the layout.
  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  const QImage shot = f.grab().toImage();
  EXPECT_TRUE(shot.save(WEAVE_SCREENSHOT_DIR "/virtual-yarn-designer.png"));
  // The preview shows the yarn at half size across its width: a band of
  // yarn along its middle, white around it.
  const QImage yarn = f.YarnPreview->Picture();
  ASSERT_FALSE(yarn.isNull());
  // The preview's place in window coordinates, at half the picture's size, clipped to the
  // screenshot so that pixel() isn't asked for points outside it.
  const QRect at = QRect(f.YarnPreview->mapTo(&f, QPoint(0, 0)), QSize(yarn.width() / 2, yarn.height() / 2)) & shot.rect();
  // Makes sure a real area is left after clipping; the proportions below would mean nothing on a
  // sliver.
  ASSERT_GT(at.width(), 100);
  int inked = 0, middle = 0;
  for (int x = at.left(); x <= at.right(); ++x) {
    // Each comparison adds 0 or 1. inked counts the non-white pixels of the whole area, middle
    // those of the centre row alone: more than a tenth of the area, but over nine tenths of that
    // row, must be yarn.
    for (int y = at.top(); y <= at.bottom(); ++y) inked += QColor(shot.pixel(x, y)) != QColor(Qt::white);
    middle += QColor(shot.pixel(x, at.center().y())) != QColor(Qt::white);
  }
  EXPECT_GT(inked, at.width() * at.height() / 10);
  EXPECT_GT(middle, at.width() * 9 / 10) << "the yarn runs the whole width";
  EXPECT_EQ(QColor(shot.pixel(at.center().x(), at.top() + 2)), QColor(Qt::white)) << "white beside the yarn";
  f.Tabs->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/virtual-yarn-designer-aspect.png"));
}

TEST_F(DesignerWindow, FollowsTheLanguageWhileOpen) {
  // Puts language 1 back even when an ASSERT leaves the test early, so that later tests find the
  // texts they expect.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TVirtualYarnform& f = Open();
  // A position other than the default, to see that a change of language translates the label but
  // keeps the number in it.
  f.TrackBar_AmplitudeVerticale->setValue(7);
  const auto label = [&](const char* name) { return f.findChild<QLabel*>(name)->text().toStdString(); };
  const auto group = [&](const char* name) { return f.findChild<QGroupBox*>(name)->title().toStdString(); };
  const auto header = [&](int column) { return f.GrilleMatiere->horizontalHeaderItem(column)->text().toStdString(); };
  // Opens a three-byte file, far too short for a yarn, and returns the message shown, or an empty
  // string if there was none. This checks that texts made at the moment of use follow the language
  // too, not just the captions already on the window.
  const auto openBadFile = [&] {
    const std::string bad = dir + "bad.zqy";
    EXPECT_TRUE(WriteFileAtomic(bad, std::string_view("abc")));
    ui.FileAnswers.push_back(bad);
    ui.Messages.clear();
    EXPECT_FALSE(f.OpenFile());
    return ui.Messages.empty() ? std::string() : ui.Messages.back();
  };

  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(f.windowTitle().toStdString(), "Assistent für virtuelle Garne");
  EXPECT_EQ(f.ActOpen->text().toStdString(), "Öffnen");
  EXPECT_EQ(f.ActOpen->toolTip().toStdString(), "Virtuelles Garn öffnen");
  EXPECT_EQ(f.Tabs->tabText(0).toStdString(), "Haupteigenschaften");
  EXPECT_EQ(f.Tabs->tabText(1).toStdString(), "Aussehen");
  EXPECT_EQ(group("TwistGroup"), "Drehung und Stärke des Garns");
  EXPECT_EQ(label("CountLabel"), "Garnnummer");
  EXPECT_EQ(label("VerticalAmplitude"), "Vertikale Amplitude: 7") << "the position stays beside the new name";
  EXPECT_EQ(f.YarnTypeCB->itemText(1).toStdString(), "Melange");
  EXPECT_EQ(header(0), "Anteil (%)");
  EXPECT_EQ(f.fil_torsion->toolTip().toStdString(), "Drehung (T/m)");
  EXPECT_EQ(f.CancelBtn->text().toStdString(), "Abbrechen");
  EXPECT_EQ(openBadFile(), "Die Datei " + dir + "bad.zqy ist kein vollständiges virtuelles Garn und wurde nicht gelesen.");
  EXPECT_EQ(ui.FileDialogs.back().Title, "Virtuelles Garn öffnen");
  EXPECT_EQ(ui.FileDialogs.back().Filter, "Virtuelles Garn|*.zqy");
  const auto screenshot = [&](const char* file) {
    // Back to the first tab, so that the pictures of the languages can be compared.
    f.Tabs->setCurrentIndex(0);
    f.show();
    QApplication::processEvents();
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(QString(WEAVE_SCREENSHOT_DIR "/") + file));
  };
  screenshot("virtual-yarn-designer-de.png");

  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(f.windowTitle().toStdString(), "虚拟纱线向导");
  EXPECT_EQ(group("ColourGroup"), "颜色分布");
  EXPECT_EQ(f.cbtitle->text().toStdString(), "修改相同支数的纱线");
  EXPECT_EQ(f.Tabs->tabText(0).toStdString(), "主要特性");
  EXPECT_EQ(header(1), "原料");
  EXPECT_EQ(label("VerticalAmplitude"), "垂直幅度：7");
  // The grid header needs a font with Chinese characters; it is checked on the header itself, as a
  // widget may keep a font of its own.
  EXPECT_EQ(f.GrilleMatiere->horizontalHeader()->font().family().toStdString(), "Noto Sans CJK SC");
  EXPECT_EQ(openBadFile(), "文件 " + dir + "bad.zqy 不是完整的虚拟纱线，未读取。");
  screenshot("virtual-yarn-designer-zh.png");

  TTranslationStore::Instance().SetLanguage(1);
  EXPECT_EQ(f.windowTitle().toStdString(), "Assistant fil virtuel");
  EXPECT_EQ(label("VerticalAmplitude"), "Amplitude verticale : 7");
}

TEST_F(DesignerWindow, MaterialsAreShownInTheLanguageAndStoredAsBefore) {
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TVirtualYarnform& f = Open();
  TVirtualYarnValues v = f.ControlValues();
  // Two names from the material list and one typed by hand, which has no translation.
  v.Materials = {{"Laine", 60}, {"Soie", 30}, {"fibre maison", 10}};
  f.ShowValues(v);
  const auto cell = [&](int row) { return f.GrilleMatiere->item(row, 1)->text().toStdString(); };
  // Reads the names as the document would get them: in French, whatever language the cells show.
  const auto stored = [&] {
    std::vector<std::string> names;
    for (const auto& m : f.ControlValues().Materials) names.push_back(m.Name);
    return names;
  };
  const std::vector<std::string> french = {"Laine", "Soie", "fibre maison"};
  // The grid's editor: the list in the language, its choice kept as stored.
  const auto choose = [&](int row, const char* shown) {
    const QModelIndex index = f.GrilleMatiere->model()->index(row, 1);
    auto* delegate = f.GrilleMatiere->itemDelegateForIndex(index);
    std::unique_ptr<QWidget> editor(delegate->createEditor(f.GrilleMatiere->viewport(), QStyleOptionViewItem(), index));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    delegate->setEditorData(combo, index);
    const int at = combo->findText(shown);
    // findText gives -1 for a missing entry; setting that index would clear the choice and store
    // an empty one.
    ASSERT_GE(at, 0) << shown;
    combo->setCurrentIndex(at);
    delegate->setModelData(combo, f.GrilleMatiere->model(), index);
  };

  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(cell(0), "Wolle");
  EXPECT_EQ(cell(1), "Seide");
  EXPECT_EQ(cell(2), "fibre maison") << "a name of no list stays as typed";
  EXPECT_EQ(stored(), french);
  // Chosen by its German name but stored as "Coton", so the same cell can read "棉" after the next
  // change of language.
  choose(1, "Baumwolle");
  EXPECT_EQ(cell(1), "Baumwolle");
  EXPECT_EQ(stored()[1], "Coton");

  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(cell(0), "羊毛");
  EXPECT_EQ(cell(1), "棉");
  choose(0, "亚麻");
  EXPECT_EQ(stored(), (std::vector<std::string>{"Lin", "Coton", "fibre maison"}));
  TTranslationStore::Instance().SetLanguage(1);
  EXPECT_EQ(cell(0), "Lin");
}

TEST(VirtualYarnDesignerEntry, TheColourwayEditorsRightClickOpensItInTheMainWindow) {
  TScopedScriptedUI ui;
  const std::string dir = PrivateTempFolder() + "virtualyarn-entry-" + NewGuidText() + "/";
  // Needed here as well, since this test has no fixture and may be run alone.
  if (!DisplayProfile) DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
  TMainForm form(TSettingsFolders{dir + "cfg/", dir + "data/", dir + "docs/"});
  TDM dm(std::make_unique<TFabricDocument>(7));
  dm.NewDobbyFabric();
  // Installs the opener that the colourway editor calls; the editor itself isn't needed for the
  // test.
  AttachSimulationCommands(form, dm);
  form.resize(1000, 700);
  form.show();
  // Another window maximized: it goes back to its normal size.
  auto* other = form.DocumentArea()->addSubWindow(new QWidget);
  other->showMaximized();
  // Checked before the call, because calling an empty function would throw.
  ASSERT_TRUE(TVarianteForm::OpenVirtualYarnDesigner());
  // The warp side, colourway 0, slot 2: the arguments a right click on that colour would pass.
  TVarianteForm::OpenVirtualYarnDesigner()(TColourwaySide::Warp, 0, 2);
  ASSERT_TRUE(VirtualYarnform);
  EXPECT_FALSE(other->isMaximized());
  // Inside the main window the designer's parent is the MDI frame, so a null here would mean that
  // it opened as a window of its own.
  auto* frame = qobject_cast<QMdiSubWindow*>(VirtualYarnform->parentWidget());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->mdiArea(), form.DocumentArea());
  EXPECT_EQ(VirtualYarnTarget().Warp, true);
  EXPECT_EQ(VirtualYarnTarget().Slot, 2);
  EXPECT_EQ(VirtualYarnform->size(), QSize(346, 534));
  form.SkipCloseConfirmation = true;
  // Deleted while the form and dm both exist. Locals go in reverse order, so dm would otherwise be
  // destroyed before the form that holds the designer opened on it.
  delete VirtualYarnform.data();
  std::filesystem::remove_all(dir);
}
