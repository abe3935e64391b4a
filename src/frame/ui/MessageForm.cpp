/*
 * Builds a modal message box from an optional icon, a text and a set of buttons, and returns the
 * pressed button's result. BuildTranslatedMessageForm creates the child widgets, Arrange measures
 * them and fixes the size, and the Show functions run exec(). A click on a button other than Help
 * ends the box through done(), whose value exec() gives back. FollowProgramLanguage works on a
 * finished form and rewrites its title and captions when the language changes.
 */
#include "frame/ui/MessageForm.h"
#include "frame/ui/QtText.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "platform/Translation.h"
#include "frame/FormTranslator.h"

namespace {
}  // namespace

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent) {}
TMessageForm::~TMessageForm() = default;

// A second call does nothing, since translator_ is already set. A Custom box keeps the title it
// was built with.
void TMessageForm::FollowProgramLanguage() {
  if (translator_) return;
  translator_ = std::make_unique<TFormTranslator>("MessageForm");
  translator_->OnChange = [this](int language) {
    // The program's own table has every language; the built-in tables stand
    // in for a text it lacks.
    const int table = MessageTableForProgramLanguage(language);
    if (type_ != TMsgDlgType::Custom)
      setWindowTitle(Q(FormText("MessageForm", MessageTitleKey(type_), MessageTitle(type_, table))));
    for (int i = 0; i < MsgDlgBtnCount; ++i)
      if (buttons_[i])
        buttons_[i]->setText(Q(FormText("MessageForm", ButtonName(TMsgDlgBtn(i)), ButtonCaption(TMsgDlgBtn(i), table))));
  };
  translator_->Attach();
}

QPushButton* TMessageForm::Button(TMsgDlgBtn button) const { return buttons_[int(button)]; }

void TMessageForm::keyPressEvent(QKeyEvent* e) {
  // Escape gives the cancel button's result, not the dialog's "rejected".
  if (e->key() == Qt::Key_Escape) {
    // Without a cancel button Escape is swallowed and the box stays open.
    if (cancel_) cancel_->click();
    return;
  }
  QDialog::keyPressEvent(e);
}

// BuildTranslatedMessageForm sets the font before the labels exist, so message_ may still be null
// here, and Arrange would dereference it.
void TMessageForm::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // A window that takes another font (the Chinese one) is measured again.
  if (e->type() == QEvent::FontChange && message_) Arrange();
}

void TMessageForm::Arrange() {
  QFontMetrics fm(font());
  // Dialog units from the average size of the 52 letters.
  QRect letters = fm.boundingRect("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  double avgW = letters.width() / 52.0, avgH = fm.height();
  // A horizontal unit is a quarter of the average letter width, a vertical one an eighth of the
  // font height; the product is rounded to the nearest pixel. With avgW 7 and avgH 16, hx(50) is
  // int(87.5 + 0.5) = 88 and vy(14) is 28.
  auto hx = [&](int du) { return int(du * avgW / 4.0 + 0.5); };
  auto vy = [&](int du) { return int(du * avgH / 8.0 + 0.5); };
  const int hMargin = hx(8), vMargin = vy(8), hSpacing = hx(10), vSpacing = vy(10);
  const int buttonHeight = vy(14), buttonSpacing = hx(4);
  // Every button as wide as the widest caption needs, and never narrower than the system's.
  int buttonWidth = hx(50);
  for (QPushButton* b : buttons_)
    if (b) buttonWidth = std::max(buttonWidth, b->sizeHint().width());

  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  // The text wraps at half the available screen width; the rectangle's zero height does not limit
  // the result.
  QRect text = fm.boundingRect(QRect(0, 0, screenWidth / 2, 0), Qt::TextWordWrap | Qt::AlignLeft, message_->text());
  int iconTextWidth = text.width(), iconTextHeight = text.height();
  if (image_) {
    iconTextWidth += 32 + hSpacing;
    iconTextHeight = std::max(iconTextHeight, 32);
  }
  int count = 0;
  for (QPushButton* b : buttons_) count += b ? 1 : 0;
  // Three buttons of 88 with gaps of 7 take 3 * 88 + 2 * 7 = 278. With a text 200 wide, no icon
  // and margins of 14, the form becomes 278 + 28 = 306 wide and the row starts at x = 14.
  int groupWidth = count > 0 ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
  int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
  int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
  setFixedSize(clientWidth, clientHeight);
  if (image_) image_->setGeometry(hMargin, vMargin, 32, 32);
  message_->setGeometry(image_ ? hMargin + 32 + hSpacing : hMargin, vMargin, text.width() + 1, text.height());
  int x = (clientWidth - groupWidth) / 2;
  const int y = iconTextHeight + vMargin + vSpacing;
  for (QPushButton* b : buttons_) {
    if (!b) continue;
    b->setGeometry(x, y, buttonWidth, buttonHeight);
    x += buttonWidth + buttonSpacing;
  }
}

std::unique_ptr<TMessageForm> BuildTranslatedMessageForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                                        int language, QWidget* parent) {
  // Arrange must come after the labels and buttons, which it measures, and the centring after
  // Arrange, which sets the size. The child widgets belong to the form and go with it.
  auto form = std::make_unique<TMessageForm>(parent);
  form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  form->setFont(QApplication::font("QMessageBox"));
  // SP_CustomBase stands for no icon here: a Custom box gets no image_, and its text starts at the
  // left margin.
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (type) {
    case TMsgDlgType::Warning: icon = QStyle::SP_MessageBoxWarning; break;
    case TMsgDlgType::Error: icon = QStyle::SP_MessageBoxCritical; break;
    case TMsgDlgType::Information: icon = QStyle::SP_MessageBoxInformation; break;
    case TMsgDlgType::Confirmation: icon = QStyle::SP_MessageBoxQuestion; break;
    case TMsgDlgType::Custom: break;
  }
  QString title = type == TMsgDlgType::Custom ? QApplication::applicationDisplayName() : Q(MessageTitle(type, language));
  form->setWindowTitle(title);
  form->type_ = type;

  if (icon != QStyle::SP_CustomBase) {
    form->image_ = new QLabel(form.get());
    form->image_->setObjectName("Image");
    form->image_->setPixmap(form->style()->standardIcon(icon).pixmap(32, 32));
  }
  form->message_ = new QLabel(message, form.get());
  form->message_->setObjectName("Message");
  form->message_->setWordWrap(true);
  // Markup in the message is shown as typed, not rendered.
  form->message_->setTextFormat(Qt::PlainText);

  int def = DefaultButtonOf(buttons), cancel = CancelButtonOf(buttons);
  for (int i = 0; i < MsgDlgBtnCount; ++i) {
    auto b = TMsgDlgBtn(i);
    if (!buttons.Has(b)) continue;
    auto* button = new QPushButton(Q(ButtonCaption(b, language)), form.get());
    button->setObjectName(Q(ButtonName(b)));
    // With autoDefault off, Enter goes to the default button even when another button has the
    // focus.
    button->setAutoDefault(false);
    int result = ButtonModalResult(b);
    TMessageForm* f = form.get();
    if (b == TMsgDlgBtn::Help) {
      // No help file is shipped; the button is kept so the layout matches.
      QObject::connect(button, &QPushButton::clicked, f, [] {});
    } else {
      QObject::connect(button, &QPushButton::clicked, f, [f, result] { f->done(result); });
    }
    form->buttons_[i] = button;
    if (i == def) {
      button->setDefault(true);
      form->default_ = button;
    }
    // Escape clicks this one; cancel_ stays null when no button shown has the cancel index.
    if (i == cancel) form->cancel_ = button;
  }
  form->Arrange();
  if (form->default_) form->default_->setFocus();
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    form->move(screen->availableGeometry().center() - QPoint(form->width() / 2, form->height() / 2));
  return form;
}

int ShowTranslatedMessageAt(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int language, int top,
                            int left, int helpContext, QWidget* parent) {
  auto form = BuildTranslatedMessageForm(message, type, buttons, language, parent);
  form->HelpContext = helpContext;
  // Both must be 0 or more: left 100 with top -1 keeps the centred position.
  if (left >= 0 && top >= 0) form->move(left, top);
  return form->exec();
}

int ShowTranslatedMessage(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int language,
                          int helpContext, QWidget* parent) {
  return ShowTranslatedMessageAt(message, type, buttons, language, -1, -1, helpContext, parent);
}

int ShowProgramLanguageMessage(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent) {
  auto form = BuildTranslatedMessageForm(message, type, buttons,
                                         MessageTableForProgramLanguage(TTranslationStore::Instance().Language()), parent);
  // The form was built from the program language's table, so Arrange has already measured those
  // captions; this call adds the changes made while the box is up.
  form->FollowProgramLanguage();
  return form->exec();
}
