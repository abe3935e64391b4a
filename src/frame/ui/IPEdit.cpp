/*
 * Joins four number fields and a port field into one address editor. Typing passes through each
 * field's key filter, separators move the focus on, and every edit is announced as TextChanged
 * with the joined text. Number checks wait until a field is finished, whereas SetText checks the
 * whole text before it touches any field. While SetText writes, setting_ silences the fields so
 * that listeners never see a half-written address.
 */
#include "frame/ui/IPEdit.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "platform/UserInterface.h"

// Tags 0 to 3 are the address numbers and 4 is the port. The port starts empty, which Text reads
// as no port given.
TIPByteEdit::TIPByteEdit(int tag, QWidget* parent) : QLineEdit(parent), tag_(tag) {
  setObjectName(tag < 4 ? QString("IPByte%1").arg(tag) : QString("IPPort"));
  setFrame(false);
  setMaxLength(tag < 4 ? 3 : 5);
  setAlignment(Qt::AlignCenter);
  if (tag < 4) setText("0");
}

void TIPByteEdit::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  if (t == "." || t == ":") {
    // A separator is never inserted. A dot moves on from the first three fields and a colon from
    // the fourth; anywhere else it is swallowed.
    if ((t == "." && tag_ < 3) || (t == ":" && tag_ == 3)) emit DotTyped(tag_);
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
  for (int i = 0; i < 4; ++i) {
    auto* f = new TIPByteEdit(i, this);
    fields_[std::size_t(i)] = f;
    row->addWidget(f);
    if (i < 3) {
      auto* dot = new QLabel(".", this);
      dots_[std::size_t(i)] = dot;
      row->addWidget(dot);
    }
    connect(f, &TIPByteEdit::DotTyped, this, [this](int tag) {
      // port_ is read when the signal arrives, not when connecting, so it may be created after
      // this loop. Selecting the text lets the next digit replace the old number.
      QLineEdit* next = tag < 3 ? fields_[std::size_t(tag + 1)] : port_;
      next->setFocus();
      next->selectAll();
    });
    connect(f, &QLineEdit::textChanged, this, [this] {
      if (!setting_) emit TextChanged(Text());
    });
    connect(f, &QLineEdit::editingFinished, this, [this, f] { NormaliseField(f); });
  }
  row->addWidget(new QLabel(":", this));
  port_ = new TIPByteEdit(4, this);
  port_->setPlaceholderText("21");
  row->addWidget(port_);
  connect(port_, &QLineEdit::textChanged, this, [this] {
    if (!setting_) emit TextChanged(Text());
  });
  connect(port_, &QLineEdit::editingFinished, this, [this] {
    const QString t = port_->text();
    // An empty port is accepted; a refused one is reported but stays in the field for correction.
    if (!t.isEmpty() && !ControllerPortValue(t.toStdString()))
      UI().ShowMessage("'" + t.toStdString() + "' is not a valid port (1 to 65535)", TMsgKind::Error);
  });
  FitFields();
  setFixedHeight(21);
}

void TIPEdit::FitFields() {
  const int digits = fontMetrics().horizontalAdvance("000") + 4;
  for (TIPByteEdit* f : fields_) f->setMinimumWidth(digits);
  port_->setMinimumWidth(fontMetrics().horizontalAdvance("00000") + 4);
}

TIPFields TIPEdit::Fields() const {
  TIPFields out;
  for (int i = 0; i < 4; ++i) out[std::size_t(i)] = fields_[std::size_t(i)]->text().toStdString();
  return out;
}

QString TIPEdit::Text() const {
  const QString host = QString::fromStdString(IPAddressText(Fields()));
  return port_->text().isEmpty() ? host : host + ":" + port_->text();
}

bool TIPEdit::SetText(const QString& text) {
  TIPFields f = Fields();
  const std::string all = text.toStdString();
  const auto colon = all.find(':');
  std::string port;
  if (colon != std::string::npos) {
    const auto p = ControllerPortValue(all.substr(colon + 1));
    if (!p) return false;
    port = std::to_string(*p);
  }
  if (!SetIPAddressText(f, all.substr(0, colon))) return false;
  setting_ = true;
  for (int i = 0; i < 4; ++i) fields_[std::size_t(i)]->setText(QString::fromStdString(f[std::size_t(i)]));
  port_->setText(QString::fromStdString(port));
  setting_ = false;
  // One signal stands for up to five field changes, and it is sent even when the text is the same
  // as before.
  emit TextChanged(Text());
  return true;
}

std::optional<std::uint32_t> TIPEdit::Value() const { return IPAddressValue(Fields()); }

void TIPEdit::SetValue(std::uint32_t value) {
  TIPFields f;
  SetIPAddressValue(f, value);
  // The text passed on is the address alone, so setting a value also clears the port.
  SetText(QString::fromStdString(IPAddressText(f)));
}

void TIPEdit::NormaliseField(TIPByteEdit* field) {
  const auto v = IPFieldValue(field->text().toStdString());
  if (!v) {
    UI().ShowMessage("'" + field->text().toStdString() + "' is not a valid address number (0 to 255)", TMsgKind::Error);
    return;
  }
  // Rewritten only when the spelling differs, as when "007" reads as 7; setting_ is off here, so
  // listeners hear of the new text.
  if (field->text() != QString::number(*v)) field->setText(QString::number(*v));
}

void TIPEdit::focusInEvent(QFocusEvent* e) {
  QFrame::focusInEvent(e);
  // The frame can take the focus by tab or click but has nothing to edit, so it hands it to the
  // first number.
  fields_[0]->setFocus();
}

void TIPEdit::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  // A smaller font (the ribbon's) needs narrower fields, a larger one wider.
  if (e->type() == QEvent::FontChange && port_) FitFields();
  if (e->type() == QEvent::EnabledChange)
    for (QLineEdit* f : {static_cast<QLineEdit*>(fields_[0]), static_cast<QLineEdit*>(fields_[1]),
                         static_cast<QLineEdit*>(fields_[2]), static_cast<QLineEdit*>(fields_[3]), static_cast<QLineEdit*>(port_)})
      f->setEnabled(isEnabled());
}
