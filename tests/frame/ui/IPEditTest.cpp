/*
 * Drives an address field by simulated keys, by whole texts and by numbers, and checks that the
 * three views agree. SetText refuses a bad text at once and keeps the old address, whereas a field
 * out of range is judged only when its editing ends, with a message that the scripted interface
 * collects. The typing cases show and activate the window first, since keyboard focus needs an
 * active window.
 */
#include "frame/ui/IPEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include "platform/UserInterface.h"

namespace {

// Every key goes straight to w, even after a dot or colon has moved the focus to another field.
void IPEditType(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Other characters use their upper-case code: 'a' gives Key_A, and ':' gives Key_A - 7 = 0x3A,
    // which is Key_Colon.
    const int key = c == '.' ? Qt::Key_Period : c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

TEST(IPEdit, ADotMovesToTheNextFieldAndOnlyDigitsPass) {
  TScopedScriptedUI ui;
  TIPEdit edit;
  edit.show();
  edit.activateWindow();
  QApplication::processEvents();
  edit.Field(0)->setFocus();
  edit.Field(0)->clear();
  IPEditType(edit.Field(0), "1a2.");
  EXPECT_EQ(edit.Field(0)->text(), "12");
  EXPECT_EQ(QApplication::focusWidget(), edit.Field(1));
  edit.Field(3)->clear();
  IPEditType(edit.Field(3), "7.");
  EXPECT_EQ(edit.Field(3)->text(), "7");  // the last field drops the dot
  EXPECT_EQ(edit.Text(), "12.0.0.7");
}

TEST(IPEdit, TextValueAndAFieldOutsideAByteRefusedWhenLeft) {
  TScopedScriptedUI ui;
  TIPEdit edit;
  QString seen;
  QObject::connect(&edit, &TIPEdit::TextChanged, [&](const QString& t) { seen = t; });
  ASSERT_TRUE(edit.SetText("192.168.1.20"));
  EXPECT_EQ(seen, "192.168.1.20");
  EXPECT_EQ(edit.Value(), 0xC0A80114u);
  EXPECT_FALSE(edit.SetText("300.1.1.1"));
  EXPECT_EQ(edit.Text(), "192.168.1.20");
  edit.SetValue(16909060u);
  EXPECT_EQ(edit.Text(), "1.2.3.4");
  // "300" is kept as typed, with a message, and the address has no value.
  edit.Field(2)->setText("300");
  // setText does not emit editingFinished, so the test emits it in place of leaving the field.
  emit edit.Field(2)->editingFinished();
  EXPECT_EQ(edit.Field(2)->text(), "300");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("300"), std::string::npos);
  EXPECT_FALSE(edit.Value());
  edit.Field(2)->setText("007");
  emit edit.Field(2)->editingFinished();
  EXPECT_EQ(edit.Field(2)->text(), "7");
  EXPECT_EQ(edit.Value(), 0x01020704u);
  edit.setEnabled(false);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(edit.Field(i)->isEnabled());
  EXPECT_FALSE(edit.PortField()->isEnabled());
}

TEST(IPEdit, TakesAPortAfterAColon) {
  TScopedScriptedUI ui;
  TIPEdit edit;
  ASSERT_TRUE(edit.SetText("127.0.0.1:2121"));
  EXPECT_EQ(edit.Text(), "127.0.0.1:2121");
  EXPECT_EQ(edit.Value(), 0x7F000001u) << "the address without its port";
  ASSERT_TRUE(edit.SetText("10.0.0.2"));
  EXPECT_EQ(edit.Text(), "10.0.0.2") << "no port: the controller's own";
  // Port zero, a port beyond 16 bits, an empty one, a sign or a trailing letter refuses the whole
  // text, address included.
  for (const char* refused : {"10.0.0.3:0", "10.0.0.3:70000", "10.0.0.3:", "10.0.0.3:+21", "10.0.0.3:2x"})
    EXPECT_FALSE(edit.SetText(refused)) << refused;
  EXPECT_EQ(edit.Text(), "10.0.0.2");
  // Typed: the colon in the last field moves on to the port.
  edit.show();
  edit.activateWindow();
  QApplication::processEvents();
  edit.Field(3)->setFocus();
  edit.Field(3)->clear();
  IPEditType(edit.Field(3), "9:");
  EXPECT_EQ(QApplication::focusWidget(), edit.PortField());
  IPEditType(edit.PortField(), "2a1");
  EXPECT_EQ(edit.Text(), "10.0.0.9:21");
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(edit.grab().save(WEAVE_SCREENSHOT_DIR "/controller-address-with-port.png"));
  edit.PortField()->setText("99999");
  emit edit.PortField()->editingFinished();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("99999"), std::string::npos);
}

}  // namespace
