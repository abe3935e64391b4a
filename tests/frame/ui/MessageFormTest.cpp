/*
 * Builds message windows from a text, a type, a set of buttons and a language number, and checks
 * titles, captions, order and size without showing them. Only the last case runs a form modally,
 * where a timer has to press the button because the call blocks until then.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "frame/ui/MessageForm.h"

namespace {

TEST(MessageForm, ConfirmationInEnglishHasYesAsDefaultAndNoAsCancel) {
  auto form = BuildTranslatedMessageForm("Download now?", TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, 0);
  EXPECT_EQ(form->windowTitle(), "Confirm");
  ASSERT_NE(form->Button(TMsgDlgBtn::Yes), nullptr);
  EXPECT_EQ(form->Button(TMsgDlgBtn::Yes)->text(), "Yes");
  EXPECT_EQ(form->Button(TMsgDlgBtn::No)->objectName(), "No");
  EXPECT_EQ(form->DefaultButton(), form->Button(TMsgDlgBtn::Yes));
  EXPECT_EQ(form->CancelButton(), form->Button(TMsgDlgBtn::No));
  EXPECT_NE(form->ImageLabel(), nullptr);
  EXPECT_EQ(form->Button(TMsgDlgBtn::OK), nullptr);
  // Buttons in order, left to right.
  EXPECT_LT(form->Button(TMsgDlgBtn::Yes)->x(), form->Button(TMsgDlgBtn::No)->x());
}

TEST(MessageForm, OtherTablesAndLongTextsWrap) {
  auto fr = BuildTranslatedMessageForm("x", TMsgDlgType::Warning, {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}, 6);
  EXPECT_EQ(fr->windowTitle(), "Avertissement");
  EXPECT_EQ(fr->Button(TMsgDlgBtn::Cancel)->text(), "Annuler");
  // Number 12 is outside the language tables and falls back to the English title.
  auto outside = BuildTranslatedMessageForm("x", TMsgDlgType::Error, {TMsgDlgBtn::OK}, 12);
  EXPECT_EQ(outside->windowTitle(), "Error");
  auto custom = BuildTranslatedMessageForm("x", TMsgDlgType::Custom, {TMsgDlgBtn::OK}, 0);
  EXPECT_EQ(custom->ImageLabel(), nullptr);

  auto shortOne = BuildTranslatedMessageForm("Hi", TMsgDlgType::Custom, {TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}, 0);
  QPushButton* last = shortOne->Button(TMsgDlgBtn::Cancel);
  EXPECT_GE(shortOne->width(), last->x() + last->width());  // as wide as its buttons
  // Five characters repeated 400 times, with no line break, must wrap to more than three lines of
  // text.
  auto longOne = BuildTranslatedMessageForm(QString("word ").repeated(400), TMsgDlgType::Information, {TMsgDlgBtn::OK}, 0);
  EXPECT_GT(longOne->MessageLabel()->height(), 3 * longOne->fontMetrics().height());
}

TEST(MessageForm, ShownModallyItReturnsThePressedButtonsResult) {
  int pressed = 0;
  // Has to be queued before the blocking call below: it fires inside the modal event loop and
  // looks for the visible form among the top-level windows, since the test holds no pointer to it.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TMessageForm*>(w); f && f->isVisible()) f->Button(TMsgDlgBtn::No)->click();
  });
  pressed = ShowTranslatedMessage("Quit?", TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, 0);
  // The result belongs to the No button and is not its position in the set.
  EXPECT_EQ(pressed, 7);
}

}  // namespace
