// The "Production" page's machine controls against a recording hook-table
// form: each control stores its value and forwards one call while a form
// exists, none without.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>

#include "../ProductionFixture.h"
#include "../../support/MainWindowFixture.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/JacquardMachine.h"
#include "production/ui/HookTableForm.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/ProductionCommands.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/IPEdit.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"

namespace {

// Writes each call down as text with its argument, such as "hooks 2688". Comparing the whole list
// checks the kind, the number and the order of calls at once.
struct TRecordingHookTable : IHookTableForm {
  std::vector<std::string> Calls;
  void ResizeHookTableForHooks(int hooks) override { Calls.push_back("hooks " + std::to_string(hooks)); }
  void ResizeHookTableForHeads(int heads) override { Calls.push_back("heads " + std::to_string(heads)); }
  void ResizeHookTableForDepth(int depth) override { Calls.push_back("depth " + std::to_string(depth)); }
  void PaintHookTable() override { Calls.push_back("paint"); }
  void RepaintHookGrid() override { Calls.push_back("repaint"); }
};

using TCalls = std::vector<std::string>;

// A main window with the production commands attached and a recording table that a test installs
// when it wants a hook-table form to exist.
struct TMachinePage : WindowFixture {
  TJacquardExport* ex = nullptr;
  TRecordingHookTable table;

  TMachinePage() : WindowFixture({"machinepage", 7, false}) {}
  void Attach() override {
    AttachProductionCommands(*form, dm);
    // The export object is created with the commands, so it can be fetched only after they are
    // attached.
    ex = JacquardExportOf(*form);
    form->resize(1600, 900);
  }
  void TearDown() override {
    // The table is a member of this fixture, so the export must let go of it before the window is
    // taken down. The pointer is still null if Attach never ran.
    if (ex) ex->SetHookTableForm(nullptr);
    WindowFixture::TearDown();
  }
  // Gives null, and notes a failure with the name, when the control is missing or of another type.
  // The test is not stopped, so callers that use the result rely on the control being there.
  template <class T>
  T* Control(const char* name) {
    auto* c = qobject_cast<T*>(form->Ribbon()->Control(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  void Updates() { form->Actions().RunUpdates(); }
  // Types text over the box's text as a user does, then Return.
  static void Type(QSpinBox* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    // Erases the selected text, so the new digits do not join the old ones.
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(box, &erase);
    for (QChar c : text) {
      // Characters are sent singly with their text and no key code. The box validates after each
      // one, so a digit that would break the bounds is refused while those before it stay.
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    // Losing the focus makes the box settle on a valid value, as when the user moves on.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(box, &out);
  }
};

// The list is cleared after each control, so every comparison sees the calls of one change only.
TEST_F(TMachinePage, EachControlStoresItsValueAndForwardsOneCall) {
  ex->SetHookTableForm(&table);
  Control<QSpinBox>("NBCrochet")->setValue(2688);
  EXPECT_EQ(ex->Machine.HookCount, 2688);
  EXPECT_EQ(table.Calls, TCalls{"hooks 2688"});
  table.Calls.clear();
  Control<QSpinBox>("NBMecaniques")->setValue(3);
  EXPECT_EQ(ex->Machine.HeadCount, 3);
  EXPECT_EQ(table.Calls, TCalls{"heads 3"});
  table.Calls.clear();
  Control<QSpinBox>("ProfEdit")->setValue(24);
  EXPECT_EQ(ex->Machine.HookGridDepth, 24);
  EXPECT_EQ(table.Calls, TCalls{"depth 24"});
  table.Calls.clear();
  Control<QRadioButton>("amalgamecb")->click();
  EXPECT_EQ(ex->Machine.TieUpMode, tuMixed);
  EXPECT_EQ(table.Calls, TCalls{"paint"});
  table.Calls.clear();
  Control<QRadioButton>("suiviCB")->click();
  EXPECT_EQ(ex->Machine.TieUpMode, tuStraight);
  EXPECT_EQ(table.Calls, TCalls{"paint"});
  table.Calls.clear();
  // trigger() does nothing on a disabled action, so the enabled states are refreshed first.
  Updates();
  Act("ActShowHookcounted")->trigger();
  EXPECT_EQ(table.Calls, TCalls{"repaint"});
  table.Calls.clear();
  // The switches store their mark and call nothing.
  Act("ActCentre")->trigger();
  EXPECT_TRUE(ex->Machine.CentreDesign);
  // The starting state is read and not assumed; the trigger flips it and the flag must follow: 0
  // if it was on, 1 if it was off.
  const bool oneZone = Act("ActOneZone")->isChecked();
  Act("ActOneZone")->trigger();
  EXPECT_EQ(ex->Machine.CardExportFlags[0], oneZone ? 0 : 1);
  EXPECT_TRUE(table.Calls.empty());
}

// The port is optional: with it the stored text ends in a colon and the number, and clearing the
// field must take the colon away as well.
TEST_F(TMachinePage, TheControllerAddressTakesAPortForTheLink) {
  auto* address = Control<TIPEdit>("IPEdit1");
  ASSERT_TRUE(address);
  ASSERT_TRUE(address->SetText("192.168.0.12:2121"));
  EXPECT_EQ(ex->Machine.ControllerAddress, "192.168.0.12:2121");
  address->PortField()->clear();
  EXPECT_EQ(ex->Machine.ControllerAddress, "192.168.0.12") << "no port: the controller's own";
}

// Changes the machine type back and forth and watches depth, calls and commands together.
TEST_F(TMachinePage, StaubliTypesForceADepthOfSixteen) {
  ex->SetHookTableForm(&table);
  auto* type = Control<QComboBox>("mecaniqueCB");
  auto* depth = Control<QSpinBox>("ProfEdit");
  // Starts from a type that accepts other depths, so that 24 can be set and the change to 16 is
  // visible.
  type->setCurrentIndex(mtBonasEP);
  depth->setValue(24);
  table.Calls.clear();
  type->setCurrentIndex(mtJC5);
  EXPECT_EQ(depth->value(), 16);
  EXPECT_EQ(ex->Machine.HookGridDepth, 16);
  // The forced depth reaches the table like a typed one, and only once.
  EXPECT_EQ(table.Calls, TCalls{"depth 16"});
  Updates();
  EXPECT_TRUE(Act("ActOneZone")->isEnabled());
  EXPECT_TRUE(Act("ActshowColletagestaubli")->isEnabled());
  // Another type keeps the depth and leaves the Stäubli commands.
  depth->setValue(24);
  table.Calls.clear();
  type->setCurrentIndex(mtBonasEP);
  EXPECT_EQ(depth->value(), 24);
  EXPECT_TRUE(table.Calls.empty());
  Updates();
  EXPECT_FALSE(Act("ActOneZone")->isEnabled());
  EXPECT_FALSE(Act("ActshowColletagestaubli")->isEnabled());
  // JC6 at depth 24 comes back to 16 too, and the plan with it.
  type->setCurrentIndex(mtJC6);
  EXPECT_EQ(depth->value(), 16);
  Updates();
  EXPECT_TRUE(Act("ActshowColletagestaubli")->isEnabled());
}

// Covers the count without a form, then typed values below, above and exactly on the bounds.
TEST_F(TMachinePage, HookCountIsStoredWithoutAFormAndBoundedToTheTable) {
  auto* hooks = Control<QSpinBox>("NBCrochet");
  EXPECT_EQ(hooks->minimum(), 1);
  EXPECT_EQ(hooks->maximum(), 65536);
  // No hook-table form yet: the value is kept, nothing is said.
  ASSERT_EQ(ex->HookTable(), nullptr);
  hooks->setValue(4032);
  EXPECT_EQ(ex->Machine.HookCount, 4032);
  EXPECT_TRUE(ui.Messages.empty());
  // Typed values outside the bounds are refused: 0 leaves the count as it
  // was, the last digit of 70000 is not taken.
  ex->SetHookTableForm(&table);
  // 0 is below the minimum of 1, so the box falls back to 4032.
  Type(hooks, "0");
  EXPECT_EQ(hooks->value(), 4032);
  EXPECT_EQ(ex->Machine.HookCount, 4032);
  for (const auto& call : table.Calls) EXPECT_EQ(call, "hooks 4032") << "the box gives its value again at most";
  // 7000 is within the bounds, but a further 0 would make 70000, more than 65536. The checks
  // therefore ask only that the stored count stays in range.
  Type(hooks, "70000");
  EXPECT_NE(hooks->value(), 70000);
  EXPECT_LE(ex->Machine.HookCount, 65536);
  EXPECT_GE(ex->Machine.HookCount, 1);
  for (const auto& call : table.Calls) EXPECT_NE(call, "hooks 70000");
  table.Calls.clear();
  Type(hooks, "65536");
  EXPECT_EQ(ex->Machine.HookCount, 65536);
  // Only the last call is compared, since the values on the way there may be reported while
  // typing.
  EXPECT_EQ(table.Calls.back(), "hooks 65536");
}

// The two menus work independently: a choice in one must uncheck its neighbours and leave the
// other menu's choice alone.
TEST_F(TMachinePage, PaintingMenusGiveTheirCodesAndStayExclusive) {
  QMenu* selvedges = form->Ribbon()->Menu("Lisierepopup");
  QMenu* distributors = form->Ribbon()->Menu("Distribpopup");
  ASSERT_EQ(selvedges->actions().size(), 8);
  ASSERT_EQ(distributors->actions().size(), 16);
  EXPECT_TRUE(selvedges->actions()[0]->isChecked());
  EXPECT_TRUE(distributors->actions()[0]->isChecked());
  selvedges->actions()[2]->trigger();  // "Armure 3"
  distributors->actions()[4]->trigger();  // "Distributeur 5"
  EXPECT_EQ(selvedges->actions()[2]->text(), "Armure 3");
  // The third selvedge entry stands for code 30 and the fifth distributor entry for 204.
  EXPECT_EQ(ex->Machine.SelectedSelvedgeCode, 30);
  EXPECT_EQ(ex->Machine.SelectedDistributorCode, 204);
  for (QMenu* menu : {selvedges, distributors}) {
    int checked = 0;
    for (QAction* a : menu->actions()) checked += a->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1) << menu->objectName().toStdString();
  }
  EXPECT_TRUE(selvedges->actions()[2]->isChecked());
  EXPECT_FALSE(selvedges->actions()[0]->isChecked());
  // Painted afterwards: a selvedge hook takes 31, a distributor hook 204.
  ex->Machine.HookPaintKind = 1;
  ex->Machine.ClickHook(5, false);
  // The selvedge hook gets 31 and not the menu's 30, while the distributor code below is stored
  // unchanged.
  EXPECT_EQ(ex->Machine.HookTypes[5], 31);
  ex->Machine.HookPaintKind = 2;
  ex->Machine.ClickHook(6, false);
  EXPECT_EQ(ex->Machine.HookTypes[6], 204);
}

// Goes through every loom in the box, then checks that the tie-up text can be edited only while
// the custom tie-up is in force.
TEST_F(TMachinePage, ControllerTableBelongsToThePicanolLoomAndTheCustomTieUpToItsText) {
  auto* loom = Control<QComboBox>("MetierCB");
  // The table's own form is not there yet: the rule is, the action stays disabled.
  for (int i = 0; i < loom->count(); ++i) {
    loom->setCurrentIndex(i);
    Updates();
    EXPECT_FALSE(Act("ActControler")->isEnabled()) << i;
    // The box's index is stored as the loom configuration, so the order of its entries has to
    // match those values.
    EXPECT_EQ(ex->Machine.LoomConfiguration, i);
  }
  EXPECT_TRUE(Act("ActControler")->isVisible());
  auto* custom = Control<QRadioButton>("customCB");
  auto* text = Control<QLineEdit>("colletageEdit");
  EXPECT_FALSE(custom->isEnabled());
  EXPECT_FALSE(text->isEnabled());
  // A configuration that brings a custom tie-up shows its text for editing.
  ex->Machine.TieUpMode = tuCustom;
  // Setting the field alone does not reach the controls; this call carries the machine's values to
  // the ribbon.
  ex->PushToRibbon();
  EXPECT_TRUE(custom->isChecked());
  EXPECT_TRUE(text->isEnabled());
  ex->Machine.TieUpMode = tuStraight;
  ex->PushToRibbon();
  EXPECT_FALSE(text->isEnabled());
  Control<QRadioButton>("amalgamecb")->click();
  EXPECT_FALSE(text->isEnabled());
}

// Compares the grabbed page with each control's own picture, which finds controls that are cut
// off, covered or left undrawn.
TEST_F(TMachinePage, TheProductionPageWithItsControls) {
  // Wide enough for the whole page, so that no control is cut off at the edge.
  form->resize(2700, 900);
  form->Ribbon()->SetActivePage("JacProdPage");
  Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtJC5);
  Control<QComboBox>("MetierCB")->setCurrentIndex(lcPicanol);
  Control<QSpinBox>("NBCrochet")->setValue(2688);
  Updates();
  // Layout and painting can post further events, so the queue is worked off several times before
  // the grab.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  const QImage shot = form->Ribbon()->grab().toImage();
  EXPECT_TRUE(shot.save(QString(WEAVE_SCREENSHOT_DIR) + "/ribbon-production.png"));
  // Each control is on the page, whole and uncovered: the page's picture
  // holds the control's own picture at its place, with the value set.
  EXPECT_EQ(Control<QComboBox>("mecaniqueCB")->currentIndex(), mtJC5);
  EXPECT_EQ(Control<QSpinBox>("NBCrochet")->text(), "2688");
  for (const char* name : {"mecaniqueCB", "MetierCB", "NBCrochet"}) {
    QWidget* c = form->Ribbon()->Control(name);
    ASSERT_TRUE(c->isVisible()) << name;
    // The control's place in the ribbon's coordinates, which are also those of the grabbed
    // picture.
    const QRect at(c->mapTo(form->Ribbon(), QPoint(0, 0)), c->size());
    ASSERT_TRUE(shot.rect().contains(at)) << name;
    // QImage comparison also looks at the format, so both pictures need the same one.
    const QImage own = c->grab().toImage().convertToFormat(shot.format());
    EXPECT_EQ(shot.copy(at), own) << name;
    // Two equal blank areas would pass the comparison too; more than two colours in the palette
    // show that something was drawn.
    EXPECT_GT(own.convertToFormat(QImage::Format_Indexed8).colorCount(), 2) << name << " is drawn";
  }
}

}  // namespace
