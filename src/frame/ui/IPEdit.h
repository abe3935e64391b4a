// The controller address edit: four byte fields with dots between them and
// an optional port after a colon ("host:port"; empty for the controller's
// own). A "." typed in a field moves on to the next one, a ":" in the last
// one to the port; only digits pass the key filter; a field left with a
// value outside 0..255 (a port outside 1..65535) is refused with a message
// and keeps its text, so that the address is never used wrapped.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <optional>

#include "frame/IPAddress.h"

class QLabel;

class TIPByteEdit : public QLineEdit {
  Q_OBJECT
public:
  TIPByteEdit(int tag, QWidget* parent);
  int Tag() const { return tag_; }

signals:
  void DotTyped(int tag);

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  int tag_;
};

class TIPEdit : public QFrame {
  Q_OBJECT
public:
  explicit TIPEdit(QWidget* parent = nullptr);

  QString Text() const;
  // False (fields unchanged) for a text with a part outside 0..255.
  bool SetText(const QString& text);
  std::optional<std::uint32_t> Value() const;
  void SetValue(std::uint32_t value);
  TIPByteEdit* Field(int i) const { return fields_[std::size_t(i)]; }
  TIPByteEdit* PortField() const { return port_; }

signals:
  void TextChanged(const QString& text);

protected:
  void focusInEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  TIPFields Fields() const;
  void NormaliseField(TIPByteEdit* field);
  // Each field as wide as its digits in the edit's font.
  void FitFields();

  std::array<TIPByteEdit*, 4> fields_{};
  std::array<QLabel*, 3> dots_{};
  TIPByteEdit* port_ = nullptr;
  bool setting_ = false;
};
