// One captioned group of the ribbon: large buttons (icon above caption),
// columns of small buttons and of the other controls, and the caption under
// them. Buttons carry actions, so they show the action's state. Where the
// window is too narrow the group shrinks: its buttons to their icons, then
// the whole group to one button that drops the group down below it.
#pragma once

#include <QFrame>
#include <QHash>
#include <array>
#include <functional>
#include <string_view>

#include "frame/RibbonLayout.h"

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class TMainActions;

enum class TRibbonGroupSize { Full, Icons, DropDown };

class TRibbonGroupWidget : public QFrame {
  Q_OBJECT
public:
  using TMenuOf = std::function<QMenu*(std::string_view)>;
  TRibbonGroupWidget(const TRibbonGroup& group, TMainActions& actions, const TMenuOf& menuOf, QWidget* parent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& caption);
  // The group's controls by name: buttons by their action's name too.
  const QHash<QString, QWidget*>& Controls() const { return controls_; }

  TRibbonGroupSize Size() const { return size_; }
  // A group with link lamps keeps them in sight: it never drops down.
  bool CanDrop() const { return !hasLamps_; }
  void SetSize(TRibbonGroupSize size);
  // The group's width at a size, measured once until a text changes.
  int WidthAt(TRibbonGroupSize size);
  // The widths are measured again at the next query (texts of any kind changed).
  void Remeasure() { measured_ = false; }
  // The drop-down size's button, and the window it drops the group in.
  QToolButton* DropButton() const { return drop_; }
  QFrame* DropWindow() const { return popup_; }
  void ShowDropWindow();

signals:
  // A text changed: the widths are measured again.
  void WidthsChanged();

private:
  void ApplySize(TRibbonGroupSize size);
  void TextsChanged();
  void AddToColumn(QWidget* w, int weight);
  void FlushColumn();
  QToolButton* MakeButton(const TRibbonItem& item, TMainActions& actions, const TMenuOf& menuOf);

  QWidget* body_;
  QVBoxLayout* outer_;
  QHBoxLayout* row_;
  QVBoxLayout* column_ = nullptr;
  int columnWeight_ = 0;
  QLabel* caption_;
  QString captionText_;
  QHash<QString, QWidget*> controls_;
  // What the icon size changes: each button's full style and least width.
  struct TShrinkable {
    QToolButton* Button;
    Qt::ToolButtonStyle Style;
    int MinimumWidth;
  };
  QList<TShrinkable> shrinkable_;
  QToolButton* drop_ = nullptr;
  QFrame* popup_ = nullptr;
  TRibbonGroupSize size_ = TRibbonGroupSize::Full;
  std::array<int, 3> widths_{};
  bool measured_ = false;
  bool hasLamps_ = false;
  QStringList texts_;
};
