// The unit spin edit as a widget: keys, its button, leaving the edit, and
// Enter reaching the dialog's default button.
#include "frame/ui/UnitSpinEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Press and release go through sendEvent, which returns only after the widget has handled them, so
// a test can check the result on its next line without an event loop. The text must be passed
// along: the edit gets its characters from the event's text, not from the key code alone.
void SpinKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// Digits get their real key code, for example '7' becomes Key_0 + 7. Other characters go out as
// Key_unknown, so only the text tells the edit what was typed.
void SpinType(QWidget* w, const QString& text) {
  for (QChar c : text) SpinKey(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, QString(c));
}

// The focus event is sent by hand because the edit is never shown in the tests that use this, and
// so has no focus to lose.
void SpinLeave(QWidget* w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

TEST(UnitSpinEdit, TypedInchesBecomeCentimetresWhenTheEditIsLeft) {
  TUnitSpinEdit edit;
  edit.SetFactorUnit(2.54L);
  // The value is kept in centimetres and the text shows it divided by the factor: 254 / 2.54 =
  // 100.
  edit.SetValue(254);
  EXPECT_EQ(edit.text(), "100.00");
  edit.selectAll();
  SpinType(&edit, "10");
  EXPECT_EQ(edit.text(), "10");
  // The value follows the typing at once, 10 x 2.54 = 25.4, while the text waits for the focus to
  // leave before it gets its two decimals.
  EXPECT_NEAR(double(edit.Value()), 25.4, 1e-12);
  SpinLeave(&edit);
  EXPECT_EQ(edit.text(), "10.00");
  EXPECT_NEAR(double(edit.Value()), 25.4, 1e-12);
}

TEST(UnitSpinEdit, TypingOverTheBoundKeepsTheTextUntilLeaving) {
  TUnitSpinEdit edit;
  edit.SetMinValue(1);
  // The bounds are in the shown unit, not in centimetres: the largest value expected below is 16 x
  // 2.54 = 40.64.
  edit.SetMaxValue(16);
  edit.SetFactorUnit(2.54L);
  edit.SetValue(2.54L * 4);
  edit.selectAll();
  SpinType(&edit, "20");
  EXPECT_EQ(edit.text(), "20");
  // The typed 20 is over the bound, so the value already stands at the bound while the text still
  // shows what was typed.
  EXPECT_NEAR(double(edit.Value()), 16 * 2.54, 1e-12);
  SpinLeave(&edit);
  EXPECT_EQ(edit.text(), "16.00");
}

TEST(UnitSpinEdit, RefusedCharactersAreDropped) {
  TUnitSpinEdit edit;
  edit.setText("");
  // Character by character: 1 stays, x goes, the point becomes the locale's decimal sign, 5 stays,
  // the second point goes, e and 3 stay, and the second exponent letter goes.
  SpinType(&edit, "1x.5.e3E");
  EXPECT_EQ(edit.text(), QString("1") + QString(QLocale().decimalPoint()) + "5e3");
}

TEST(UnitSpinEdit, ArrowKeysAndTheButtonStepAndReportTheirClick) {
  TUnitSpinEdit edit;
  edit.resize(120, 24);
  edit.SetIncrement(0.5L);
  int top = 0, bottom = 0, changes = 0;
  QObject::connect(&edit, &TUnitSpinEdit::TopClick, [&] { ++top; });
  QObject::connect(&edit, &TUnitSpinEdit::BottomClick, [&] { ++bottom; });
  QObject::connect(&edit, &TUnitSpinEdit::Changed, [&] { ++changes; });
  SpinKey(&edit, Qt::Key_Up);
  SpinKey(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "1.00");
  EXPECT_EQ(top, 2);
  // Only a lower limit, so that more than one report for a step does not break the test.
  EXPECT_GE(changes, 2);
  TRxUpDown* button = edit.Button();
  ASSERT_TRUE(button->isVisibleTo(&edit));
  // Two pixels above the bottom edge is well inside the lower half, the one that steps down: 1.00
  // - 0.5 = 0.50.
  const QPointF lower(button->width() / 2.0, button->height() - 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, lower, button->mapToGlobal(lower), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, lower, button->mapToGlobal(lower), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button, &release);
  EXPECT_EQ(edit.text(), "0.50");
  EXPECT_EQ(bottom, 1);
  // Read-only: no step, only the beep; the click event still does not run.
  edit.setReadOnly(true);
  SpinKey(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "0.50");
  EXPECT_EQ(top, 2);
  // Without arrow keys the keys do nothing to the value.
  edit.setReadOnly(false);
  edit.SetArrowKeys(false);
  SpinKey(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "0.50");
}

TEST(UnitSpinEdit, EnterAndEscapeReachTheDialogsButtons) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new TUnitSpinEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  // Enter is not handled by a connection from the edit: the dialog clicks its default button, and
  // it can do so only if the edit lets the key through to its parent.
  ok->setDefault(true);
  layout->addWidget(edit);
  layout->addWidget(ok);
  bool accepted = false;
  QObject::connect(ok, &QPushButton::clicked, [&] { accepted = true; });
  dialog.show();  // a default button works only when shown
  SpinKey(edit, Qt::Key_Return, "\r");
  EXPECT_TRUE(accepted);
  // Escape reaches it too: the dialog is cancelled.
  dialog.show();
  bool rejected = false;
  QObject::connect(&dialog, &QDialog::rejected, [&] { rejected = true; });
  SpinKey(edit, Qt::Key_Escape, "\x1b");
  EXPECT_TRUE(rejected);
}

TEST(UnitSpinEdit, ButtonLeavesRoomAndCanBeHidden) {
  TUnitSpinEdit edit;
  edit.resize(120, 24);
  // The right margin must be wider than the button, or typed text would run under it. Hiding the
  // button has to give that room back.
  EXPECT_GT(edit.textMargins().right(), edit.Button()->width());
  EXPECT_LE(edit.Button()->width(), 15);
  edit.SetVisibleButton(false);
  // isVisibleTo asks whether the button would show if the edit did. isVisible would be false in
  // both cases, as the edit itself is never shown.
  EXPECT_FALSE(edit.Button()->isVisibleTo(&edit));
  EXPECT_EQ(edit.textMargins().right(), 0);
}

}  // namespace
