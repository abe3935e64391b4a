#include "frame/ui/IPEdit.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "platform/UserInterface.h"

TIPByteEdit::TIPByteEdit(int tag, QWidget* parent) : QLineEdit(parent), tag_(tag) {
  setObjectName(QString("IPByte%1").arg(tag));
  setFrame(false);
  setMaxLength(3);
  setAlignment(Qt::AlignCenter);
  setText("0");
}

void TIPByteEdit::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  if (t == ".") {
    if (tag_ < 3) emit DotTyped(tag_);
    return;
  }
  // Digits and the editing keys pass; every other character is dropped.
  if (t.size() == 1 && t[0].isPrint() && !t[0].isDigit()) return;
  QLineEdit::keyPressEvent(e);
}

TIPEdit::TIPEdit(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(0);
  const int digits = fontMetrics().horizontalAdvance("000") + 4;
  for (int i = 0; i < 4; ++i) {
    auto* f = new TIPByteEdit(i, this);
    f->setMinimumWidth(digits);
    fields_[std::size_t(i)] = f;
    row->addWidget(f);
    if (i < 3) {
      auto* dot = new QLabel(".", this);
      dots_[std::size_t(i)] = dot;
      row->addWidget(dot);
    }
    connect(f, &TIPByteEdit::DotTyped, this, [this](int tag) {
      fields_[std::size_t(tag + 1)]->setFocus();
      fields_[std::size_t(tag + 1)]->selectAll();
    });
    connect(f, &QLineEdit::textChanged, this, [this] {
      if (!setting_) emit TextChanged(Text());
    });
    connect(f, &QLineEdit::editingFinished, this, [this, f] { NormaliseField(f); });
  }
  setFixedHeight(21);
}

TIPFields TIPEdit::Fields() const {
  TIPFields out;
  for (int i = 0; i < 4; ++i) out[std::size_t(i)] = fields_[std::size_t(i)]->text().toStdString();
  return out;
}

QString TIPEdit::Text() const { return QString::fromStdString(IPAddressText(Fields())); }

bool TIPEdit::SetText(const QString& text) {
  TIPFields f = Fields();
  if (!SetIPAddressText(f, text.toStdString())) return false;
  setting_ = true;
  for (int i = 0; i < 4; ++i) fields_[std::size_t(i)]->setText(QString::fromStdString(f[std::size_t(i)]));
  setting_ = false;
  emit TextChanged(Text());
  return true;
}

std::optional<std::uint32_t> TIPEdit::Value() const { return IPAddressValue(Fields()); }

void TIPEdit::SetValue(std::uint32_t value) {
  TIPFields f;
  SetIPAddressValue(f, value);
  SetText(QString::fromStdString(IPAddressText(f)));
}

void TIPEdit::NormaliseField(TIPByteEdit* field) {
  const auto v = IPFieldValue(field->text().toStdString());
  if (!v) {
    UI().ShowMessage("'" + field->text().toStdString() + "' is not a valid address number (0 to 255)", TMsgKind::Error);
    return;
  }
  if (field->text() != QString::number(*v)) field->setText(QString::number(*v));
}

void TIPEdit::focusInEvent(QFocusEvent* e) {
  QFrame::focusInEvent(e);
  fields_[0]->setFocus();
}

void TIPEdit::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::EnabledChange)
    for (auto* f : fields_) f->setEnabled(isEnabled());
}
