/*
 * Drives the picker form's library, range and gradient pages, its search and its template choice
 * through their widgets, then checks the lists, the form's current colour and the globals behind
 * them. Before each test the fixture puts three known colours into DM() and routes messages,
 * questions and prompts to a scripted interface. A test therefore queues InputAnswers or Answers
 * before the click that uses them. Expected rows and matches rest on the order and the Lab values
 * of that fill.
 */
#include "colourtools/ui/PickerLibraryPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "colourtools/ui/CPickerF.h"
#include "colourtools/ui/PickerDialogs.h"
#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// The profile is built on the first call and kept by the static pointer, so the resets in TearDown
// drop only the globals' references and later tests reuse the same object.
std::shared_ptr<TCMProfile> LibraryPageTestProfile() {
  static const std::shared_ptr<TCMProfile> p = [] {
    auto profile = std::make_shared<TCMProfile>();
    profile->LoadFromBytes(MakeStandardProfileBytes(true, 17), StandardProfileFileName, 0);
    return profile;
  }();
  return p;
}

// sendEvent delivers synchronously, so the widget's reaction is complete on return. The buttons
// argument holds what is still down after the event, hence none for a release.
void LibraryPageTestMouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent press(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Appends at the end, so the order of calls is the row order the tests index by. The library takes
// ownership of the entry.
void LibraryPageTestAdd(const std::string& name, long double L, long double a, long double b) {
  auto e = std::make_unique<TColorLib>();
  e->Name = name;
  e->L = L;
  e->A = a;
  e->B = b;
  DM().ColourLibraries.push_back(std::move(e));
}

}  // namespace

class PickerLibraryPageTest : public ::testing::Test {
protected:
  // These are globals, set here because each test builds its form in its own body. Resetting
  // PickerLabColour keeps a colour chosen in one test from becoming the starting colour of the
  // next.
  void SetUp() override {
    DisplayProfile = PrinterProfile = LibraryPageTestProfile();
    SetUserInterface(&ui_);
    PickerLabColour = {128, 128, 128};
    DM().ColourLibraries.clear();
    LibraryPageTestAdd("Rouge", 50, 60, 40);
    LibraryPageTestAdd("Bleu nuit", 20, 10, -40);
    LibraryPageTestAdd("Câble", 70, -5, 5);
  }
  void TearDown() override {
    // The global must let go of ui_ before the fixture, which owns it, is destroyed.
    SetUserInterface(nullptr);
    DM().ColourLibraries.clear();
    DisplayProfile.reset();
    PrinterProfile.reset();
  }
  TScriptedUserInterface ui_;
};

TEST_F(PickerLibraryPageTest, AddRenameFindAndDoubleClickThroughThePage) {
  TCPickerForm form;
  form.Pages()->setCurrentWidget(form.LibraryPage());
  TPickerLibraryPage& page = *form.LibraryPage();
  QListWidget* list = page.List();
  ASSERT_EQ(list->count(), 3);
  EXPECT_FALSE(page.Button("Copier")->isEnabled());
  EXPECT_FALSE(page.Button("Coller")->isEnabled());
  EXPECT_TRUE(page.Button("Chercher")->isEnabled());
  EXPECT_TRUE(page.Button("Imprimer")->isEnabled());

  // Add the current colour under a new name.
  form.SetCurrentColour({40, 5, 6});
  form.NameEdit()->setText("Neuf");
  page.Button("Ajouter")->click();
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->item(3)->text(), "Neuf");
  EXPECT_EQ(DM().ColourLibraries[3]->L, 40);

  // Rename without a selection, then to a name in use answered No, then Yes.
  list->setCurrentRow(-1);
  // No name is queued yet: the missing selection has to end the action with a message before any
  // prompt matters.
  page.Button("Renommer")->click();
  EXPECT_EQ(ui_.Messages.back(), "Select color first");
  list->setCurrentRow(3);
  // One name per click. "Rouge" belongs to row 0, so the question comes up, and No leaves row 3 as
  // "Neuf". "Vert" is free, so the second click needs no answer queued.
  ui_.InputAnswers = {std::string("Rouge"), std::string("Vert")};
  ui_.Answers = {TAnswer::No};
  page.Button("Renommer")->click();
  EXPECT_EQ(ui_.Questions.back().text, "A color Rouge already exists, do you still want to use this name ?");
  EXPECT_EQ(list->item(3)->text(), "Neuf");
  page.Button("Renommer")->click();
  EXPECT_EQ(list->item(3)->text(), "Vert");

  // Checking an item enables copy and cut; copy enables paste.
  list->item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(page.Button("Copier")->isEnabled());
  page.Button("Copier")->click();
  EXPECT_TRUE(page.Button("Coller")->isEnabled());

  // Find: first name containing "BLE", taken into the picker.
  ui_.InputAnswers = {std::string("BLE")};
  page.Button("Chercher")->click();
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(form.NameEdit()->text(), "Bleu nuit");
  EXPECT_EQ(form.CurrentColour(), (TPickerLab{20, 10, -40}));
  ui_.InputAnswers = {std::string("zzz")};
  page.Button("Chercher")->click();
  EXPECT_EQ(ui_.Messages.back(), "No color name similar !");

  // Double click on an item takes its colour.
  list->setCurrentRow(2);
  // visualItemRect gives viewport coordinates, which is why the events go to the viewport and not
  // to the list itself.
  const QRect r = list->visualItemRect(list->item(2));
  LibraryPageTestMouse(list->viewport(), QEvent::MouseButtonPress, r.center());
  LibraryPageTestMouse(list->viewport(), QEvent::MouseButtonRelease, r.center());
  LibraryPageTestMouse(list->viewport(), QEvent::MouseButtonDblClick, r.center());
  EXPECT_EQ(form.NameEdit()->text(), "Câble");
  EXPECT_EQ(form.CurrentColour(), (TPickerLab{70, -5, 5}));

  // Saving a pixmap does not create missing folders, so the directory has to exist first.
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  form.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/picker-library.png");
}

TEST_F(PickerLibraryPageTest, RangePageListsTheLibraryColoursNearTheBoxAfterARelease) {
  TCPickerForm form;
  form.Pages()->setCurrentWidget(form.RangePage());
  form.show();
  TPickerRangePage& page = *form.RangePage();
  EXPECT_EQ(page.Box()->Value(), 99);
  EXPECT_EQ(page.Threshold()->value(), 10);
  // The change from 10 to 200 is enough to refill the list; no mouse release is needed for it.
  page.Threshold()->setValue(200);  // refreshes with every colour in range
  EXPECT_EQ(page.List()->count(), 3);
  page.Threshold()->setValue(0);
  // A release at the box's bottom left: saturation 0, so white at value 99.
  LibraryPageTestMouse(page.Box(), QEvent::MouseButtonRelease, QPoint(0, page.Box()->height() - 1));
  EXPECT_EQ(page.Box()->Saturation(), 0);
  float L, a, b;
  page.BoxLab(L, a, b);
  EXPECT_EQ(page.LabLabel()->text().toStdString(), ColourRangeLabel(L, a, b));
  EXPECT_EQ(page.List()->count(), 0);
  // A library colour identical to the box colour is the only one at threshold 0.
  LibraryPageTestAdd("Blanc", L, a, b);
  LibraryPageTestMouse(page.Box(), QEvent::MouseButtonRelease, QPoint(0, page.Box()->height() - 1));
  ASSERT_EQ(page.List()->count(), 1);
  EXPECT_EQ(page.List()->item(0)->text(), "Blanc");
  page.List()->setCurrentRow(0);
  page.TakeSelected();
  EXPECT_EQ(form.NameEdit()->text(), "Blanc");
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  form.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/picker-range.png");
}

// OK follows the number of ticked components: a and b (2) allow it, L, a and b (3) do not, b alone
// does, none does not, and L alone does again. GradientFlags holds them in the order L, a, b.
TEST_F(PickerLibraryPageTest, GradientOkNeedsOneOrTwoComponentsAndOkSetsThePicker) {
  TCPickerForm form;
  TDegradeForm dialog(form);
  EXPECT_TRUE(dialog.OkButton()->isEnabled());  // a and b at the start
  dialog.LCB()->setChecked(true);
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  dialog.LCB()->setChecked(false);
  dialog.aCB()->setChecked(false);
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  dialog.bCB()->setChecked(false);
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  dialog.LCB()->setChecked(true);
  dialog.DispersiteEdit()->setValue(3.5);
  dialog.accept();
  EXPECT_EQ(form.GradientFlags(), (std::array<bool, 3>{true, false, false}));
  EXPECT_EQ(form.GradientStep(), 3.5L);
}

TEST_F(PickerLibraryPageTest, SearchListsTheNearestLibraryColoursAndOkTakesTheChosenOne) {
  TCPickerForm form;
  EXPECT_TRUE(form.SearchButton()->isEnabled());
  // In plain Lab distance the colour is about 3.5 from Rouge (2 off on each axis), 74 from Câble
  // and 96 from Bleu nuit. The limit of 2 therefore drops Bleu nuit, and the threshold of 5 leaves
  // Rouge.
  form.SetCurrentColour({48, 58, 38});
  TFindColorForm dialog(form);
  EXPECT_EQ(dialog.NBColorEdit()->value(), 20);
  EXPECT_EQ(dialog.DEmaxEdit()->value(), 5.0);
  EXPECT_TRUE(dialog.PrintBtn()->isEnabled());
  dialog.NBColorEdit()->setValue(2);
  dialog.GamutCB()->setChecked(true);  // no effect without the threshold
  dialog.Search();
  ASSERT_EQ(dialog.FindListBox()->count(), 2);
  EXPECT_EQ(dialog.FindListBox()->item(0)->text(), "Rouge");
  EXPECT_EQ(dialog.FindListBox()->item(1)->text(), "Câble");
  dialog.UseDeltaEThresholdCB()->setChecked(true);  // searches again: only Rouge lies within 5
  ASSERT_EQ(dialog.FindListBox()->count(), 1);
  dialog.FindListBox()->setCurrentRow(0);
  // Accept asks for confirmation, so the answer must be queued before the call.
  ui_.Answers = {TAnswer::Yes};
  dialog.Accept();
  EXPECT_EQ(ui_.Questions.back().text, form.Text("IDS_99", "The nearest color is ") + "Rouge" +
                                           form.Text("IDS_100", ", use this one ?"));
  EXPECT_EQ(form.NameEdit()->text(), "Rouge");
  EXPECT_EQ(form.CurrentColour(), (TPickerLab{50, 60, 40}));
}

TEST_F(PickerLibraryPageTest, SearchOpensNothingOnAnEmptyLibrary) {
  DM().ColourLibraries.clear();
  TCPickerForm form;
  form.SearchLibrary();  // would block in a modal dialog otherwise
  EXPECT_TRUE(form.findChildren<TFindColorForm*>().isEmpty());
}

TEST_F(PickerLibraryPageTest, TemplateChoiceListsTheFolderTemplatesAndKeepsTheSelectedOne) {
  const auto folder = std::filesystem::path(WEAVE_SCREENSHOT_DIR).parent_path() / "artifacts" / "colour-sheet-templates";
  // Files left by an earlier run would change the counts below. The first dialog is built while
  // the folder does not exist, which must give no templates and no failure.
  std::filesystem::remove_all(folder);
  TChoixImpFormColor missing(folder.string());
  EXPECT_FALSE(missing.HasTemplates());
  std::filesystem::create_directories(folder);
  // "b.vrt" is written before "a.vrt" and a text file is added, so the checks cover both the
  // sorting and the filter on the extension. Each temporary stream closes at the end of its
  // statement, before the dialog reads the folder.
  for (const char* name : {"b.vrt", "a.vrt", "notes.txt"}) std::ofstream(folder / name) << "x";
  TChoixImpFormColor dialog(folder.string());
  ASSERT_TRUE(dialog.HasTemplates());
  ASSERT_EQ(dialog.FileListBox1()->count(), 2);
  EXPECT_EQ(dialog.FileListBox1()->item(0)->text(), "a.vrt");
  dialog.FileListBox1()->setCurrentRow(1);
  dialog.StandardBtn()->click();
  // The choice travels through the global ColourSheetTemplateFile; the dialog's result stays
  // Rejected even though a template was taken.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(ColourSheetTemplateFile, (folder / "b.vrt").string());
  EXPECT_EQ(TChoixImpFormColor::TemplateFolder("/home/u/Documents"), "/home/u/Documents/Vexa/ZE-Vozo/");
}
