// The edit keeps its text and the number model in step: every change of the
// line edit's text is copied into the model before a rule reads it, and every
// text the model writes is shown.
#include "frame/ui/UnitSpinEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

TRxUpDown::TRxUpDown(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::ArrowCursor);
  // The button must not take focus itself; the edit's takeFocus decides where focus goes after a
  // click on it.
  setFocusPolicy(Qt::NoFocus);
}

QSize TRxUpDown::sizeHint() const {
  // At most 15 pixels wide, less where the style's scroll bars are narrower: 17 gives 15, 12 gives
  // 12.
  const int w = std::min(15, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  return {w, 20};
}

void TRxUpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  const int half = height() / 2;
  for (int part = 0; part < 2; ++part) {
    // With an odd height the lower half gets the spare row: 21 pixels split into 10 above and 11
    // below.
    opt.rect = QRect(0, part == 0 ? 0 : half, width(), part == 0 ? half : height() - half);
    opt.state = (isEnabled() ? QStyle::State_Enabled : QStyle::State_None) |
                (pressed_ == (part == 0 ? 1 : -1) ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
    style()->drawPrimitive(part == 0 ? QStyle::PE_IndicatorSpinUp : QStyle::PE_IndicatorSpinDown, &opt, &p, this);
  }
}

void TRxUpDown::mousePressEvent(QMouseEvent* event) {
  // The base handler is not called, as it would ignore the event and hand the press on to the edit
  // beneath.
  if (event->button() != Qt::LeftButton) return;
  pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
  update();
}

void TRxUpDown::mouseReleaseEvent(QMouseEvent* event) {
  const int was = pressed_;
  pressed_ = 0;
  update();
  // The half that was pressed decides, not the half under the release: a press on top that slides
  // to the bottom still emits Next. A release outside the button emits nothing.
  if (event->button() != Qt::LeftButton || was == 0 || !rect().contains(event->position().toPoint())) return;
  if (was > 0) emit Next();
  else emit Previous();
}

TUnitSpinEdit::TUnitSpinEdit(QWidget* parent) : QLineEdit(parent) {
  // Read once, so a later change of the default locale does not reach an edit that already exists.
  model_.DecimalSeparator = QLocale().decimalPoint().toStdString();
  model_.SetValue(0);
  setText(QString::fromStdString(model_.Text));
  button_ = new TRxUpDown(this);
  // Runs before the step, so the field that loses focus finishes its own focus-out work before
  // this value changes. An edit without tab focus steps without taking focus.
  auto takeFocus = [this] {
    if ((focusPolicy() & Qt::TabFocus) && isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  };
  connect(button_, &TRxUpDown::Next, this, [this, takeFocus] {
    takeFocus();
    UpClick();
  });
  connect(button_, &TRxUpDown::Previous, this, [this, takeFocus] {
    takeFocus();
    DownClick();
  });
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
  LayoutButton();
}

TUnitSpinEdit::~TUnitSpinEdit() {
  // No change event runs while the edit goes.
  suppressChange_ = true;
}

void TUnitSpinEdit::PullText() { model_.Text = text().toStdString(); }

void TUnitSpinEdit::ShowModelText() {
  const QString shown = QString::fromStdString(model_.Text);
  // Equal text is left alone because setText moves the cursor, drops the selection and undo
  // history, and clears the modified flag.
  if (shown != text()) setText(shown);
}

void TUnitSpinEdit::Change() {
  // Text set by code also comes through here, so a read-only edit beeps for that as well.
  if (isReadOnly()) QApplication::beep();
  if (!suppressChange_) emit Changed();
}

void TUnitSpinEdit::SetAlignment(Qt::Alignment a) {
  if (a != alignment()) setAlignment(a);
}

void TUnitSpinEdit::SetArrowKeys(bool on) {
  arrowKeys_ = on;
  LayoutButton();
}

void TUnitSpinEdit::SetDecimal(int decimals) {
  PullText();
  model_.SetDecimal(decimals);
  ShowModelText();
}

void TUnitSpinEdit::SetValue(long double value) {
  model_.SetValue(value);
  ShowModelText();
}

long double TUnitSpinEdit::DisplayValue() const {
  // Works on a copy: this const getter must read the text on screen, which can be newer than
  // model_.Text, without touching the model.
  TUnitSpinValue probe = model_;
  probe.Text = text().toStdString();
  return probe.DisplayValue();
}

void TUnitSpinEdit::SetDisplayValue(long double value) {
  PullText();
  model_.SetDisplayValue(value);
  // While the user is typing, the text is not rewritten under the cursor; the model alone takes
  // the value.
  if (!model_.Typing) ShowModelText();
  Change();
}

void TUnitSpinEdit::SetFactorUnit(long double factor) {
  PullText();
  model_.SetFactorUnit(factor);
  ShowModelText();
}

void TUnitSpinEdit::SetVisibleButton(bool on) {
  visibleButton_ = on;
  if (button_) LayoutButton();
}

bool TUnitSpinEdit::IsValidChar(char32_t c) const {
  TUnitSpinValue probe = model_;
  probe.Text = text().toStdString();
  return probe.IsValidChar(c);
}

void TUnitSpinEdit::Step(bool up) {
  if (isReadOnly()) {
    QApplication::beep();
    return;
  }
  const QString before = text();
  {
    // Holds back the Changed that setText would cause, so a step reports once, after the modified
    // flag is set below.
    suppressChange_ = true;
    PullText();
    model_.Step(up);
    ShowModelText();
    suppressChange_ = false;
  }
  // A difference in case alone is no change: 1e5 and 1E5 compare equal.
  if (text().compare(before, Qt::CaseInsensitive) != 0) {
    // setText has cleared this flag, so a stepped value must be marked as the user's edit again.
    setModified(true);
    Change();
  }
  // Sent even when the step left the text as it was; only a read-only edit skips it.
  if (up) emit TopClick();
  else emit BottomClick();
}

void TUnitSpinEdit::UpClick() { Step(true); }
void TUnitSpinEdit::DownClick() { Step(false); }

void TUnitSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (arrowKeys_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    // Goes through the virtual methods, so a subclass that overrides them also governs the keys.
    if (event->key() == Qt::Key_Up) UpClick();
    else DownClick();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
    if (CanCutOrPaste()) QLineEdit::keyPressEvent(event);
    else event->accept();
    return;
  }
  // Enter and Escape go to the form, so that its default and cancel buttons work.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // A character outside the 16-bit range arrives as two QChars; toUcs4 joins them into one code
    // point for the test.
    const char32_t c = typed.toUcs4().value(0);
    if (!IsValidChar(c)) {
      QApplication::beep();
      event->accept();
      return;
    }
    // Set before the base class inserts the character: a Changed handler that calls
    // SetDisplayValue during the insertion then leaves the text alone.
    model_.Typing = true;
  }
  QLineEdit::keyPressEvent(event);
  PullText();
}

void TUnitSpinEdit::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  // A number is typed through its separator before it means anything.
  const bool decimalKey = event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma ||
                          (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::KeypadModifier));
  PullText();
  // The release is judged on the text after the key took effect, so PullText comes first.
  if (model_.KeyUp(decimalKey)) {
    ShowModelText();
    Change();
  }
}

void TUnitSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A mouse click that brings focus places the cursor instead of selecting everything.
  if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton)) selectAll();
}

void TUnitSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  PullText();
  model_.Exit();
  ShowModelText();
  // Changed goes out on each loss of focus, even when Exit left the text alone.
  Change();
}

void TUnitSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  LayoutButton();
}

void TUnitSpinEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // The font sets the minimum height, the direction picks the button's side and the style sets its
  // width.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange ||
      event->type() == QEvent::StyleChange)
    LayoutButton();
}

void TUnitSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The caller owns the standard menu; exec blocks until it closes, and the pointer then frees it.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  // Cut and paste reach the edit only while typing is allowed.
  if (!CanCutOrPaste())
    for (QAction* a : menu->actions())
      if (a->objectName() == "edit-cut" || a->objectName() == "edit-paste") a->setEnabled(false);
  menu->exec(event->globalPos());
}

void TUnitSpinEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The selection paste of X11 is a paste too.
  if (event->button() == Qt::MiddleButton && !CanCutOrPaste()) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TUnitSpinEdit::LayoutButton() {
  if (!button_) return;
  // Never lower than the font and its borders.
  setMinimumHeight(fontMetrics().height() + 4 * 1 + 1);
  const int w = button_->sizeHint().width();
  button_->setVisible(visibleButton_);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int free = visibleButton_ ? w + 2 : 0;
  // Keeps the text clear of the button: a 15 pixel button reserves 17, on the left in
  // right-to-left layouts.
  setTextMargins(rtl ? free : 0, 0, rtl ? 0 : free, 0);
  const int inset = 1;
  // In an edit 100 wide and 22 high, a 15 pixel button starts at x 84 and is 20 high, one pixel
  // from the edges.
  button_->setGeometry(rtl ? inset : width() - w - inset, inset, w, std::max(0, height() - 2 * inset));
}
