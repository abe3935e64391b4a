// The translated message box: its title and button captions come from one
// of the nine built-in language tables, whatever the program's language.
// Laid out in dialog units of the message font, as the system's own boxes.
#pragma once

#include <QDialog>
#include <memory>

#include "frame/MessageTables.h"

class QLabel;
class QPushButton;
class TFormTranslator;

class TMessageForm : public QDialog {
  Q_OBJECT
public:
  TMessageForm(QWidget* parent = nullptr);
  ~TMessageForm() override;
  // From now on the title and the buttons take the table of the program's
  // language, also when the language changes while the box is up.
  void FollowProgramLanguage();
  QLabel* MessageLabel() const { return message_; }
  QLabel* ImageLabel() const { return image_; }
  QPushButton* Button(TMsgDlgBtn button) const;
  QPushButton* DefaultButton() const { return default_; }
  QPushButton* CancelButton() const { return cancel_; }
  int HelpContext = 0;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  friend std::unique_ptr<TMessageForm> BuildTranslatedMessageForm(const QString&, TMsgDlgType, TMsgDlgButtons, int,
                                                                  QWidget*);
  // Places the icon, the message and the buttons in dialog units of the
  // form's font, and fixes the form's size to them.
  void Arrange();
  QLabel* message_ = nullptr;
  QLabel* image_ = nullptr;
  QPushButton* buttons_[MsgDlgBtnCount] = {};
  QPushButton* default_ = nullptr;
  QPushButton* cancel_ = nullptr;
  TMsgDlgType type_ = TMsgDlgType::Custom;
  std::unique_ptr<TFormTranslator> translator_;
};

// A new, unshown form laid out for the message; the caller owns it.
std::unique_ptr<TMessageForm> BuildTranslatedMessageForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                                        int language, QWidget* parent = nullptr);
// Shows the form modally (moved to left/top when both are 0 or more) and
// returns the modal result of the pressed button.
int ShowTranslatedMessageAt(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int language, int top,
                            int left, int helpContext = 0, QWidget* parent = nullptr);
int ShowTranslatedMessage(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int language,
                          int helpContext = 0, QWidget* parent = nullptr);
// The same in the table of the program's language, which it follows while it is up.
int ShowProgramLanguageMessage(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                               QWidget* parent = nullptr);
