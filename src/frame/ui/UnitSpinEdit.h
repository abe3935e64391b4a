// The numeric edit with up and down buttons that forms use for lengths,
// widths and densities: the value is kept in base units (centimetres, ends or
// picks a centimetre) and shown in the user's unit through FactorUnit. The
// number rules are TUnitSpinValue's; this is the line edit and its button.
#pragma once

#include <QLineEdit>

#include "frame/UnitSpinValue.h"

// The small up-down button at the edit's edge: a release on its upper half
// is "next", on its lower half "previous".
class TRxUpDown : public QWidget {
  Q_OBJECT
public:
  explicit TRxUpDown(QWidget* parent = nullptr);
  QSize sizeHint() const override;
signals:
  void Next();
  void Previous();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  int pressed_ = 0;  // +1 upper half, -1 lower half
};

class TUnitSpinEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TUnitSpinEdit(QWidget* parent = nullptr);
  ~TUnitSpinEdit() override;

  Qt::Alignment Alignment() const { return alignment(); }
  void SetAlignment(Qt::Alignment alignment);
  bool ArrowKeys() const { return arrowKeys_; }
  void SetArrowKeys(bool on);
  int Decimal() const { return model_.Decimal; }
  void SetDecimal(int decimals);
  bool EditorEnabled() const { return model_.EditorEnabled; }
  void SetEditorEnabled(bool on) { model_.EditorEnabled = on; }
  long double Increment() const { return model_.Increment; }
  void SetIncrement(long double step) { model_.Increment = step; }
  long double MinValue() const { return model_.MinValue; }
  void SetMinValue(long double v) { model_.MinValue = v; }
  long double MaxValue() const { return model_.MaxValue; }
  void SetMaxValue(long double v) { model_.MaxValue = v; }
  // In base units.
  long double Value() const { return model_.Value(); }
  void SetValue(long double value);
  // In the user's unit: the text as a number, the minimum when it is none.
  long double DisplayValue() const;
  void SetDisplayValue(long double value);
  long double FactorUnit() const { return model_.FactorUnit(); }
  void SetFactorUnit(long double factor);
  bool VisibleButton() const { return visibleButton_; }
  void SetVisibleButton(bool on);
  bool AutoSelect = true;

  TRxUpDown* Button() const { return button_; }
  virtual bool IsValidChar(char32_t c) const;
  virtual void UpClick();
  virtual void DownClick();

signals:
  void TopClick();
  void BottomClick();
  // The edit's change event: the text or the value changed.
  void Changed();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Change();
  void Step(bool up);
  void ShowModelText();
  void PullText();
  void LayoutButton();
  bool CanCutOrPaste() const { return model_.EditorEnabled && !isReadOnly(); }

  TUnitSpinValue model_;
  TRxUpDown* button_ = nullptr;
  bool arrowKeys_ = true;
  bool visibleButton_ = true;
  bool suppressChange_ = false;
};
