// One captioned group of the ribbon: large buttons (icon above caption),
// columns of small buttons and of the other controls, and the caption under
// them. Buttons carry actions, so they show the action's state.
#pragma once

#include <QFrame>
#include <QHash>
#include <functional>
#include <string_view>

#include "frame/RibbonLayout.h"

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class TMainActions;

class TRibbonGroupWidget : public QFrame {
  Q_OBJECT
public:
  using TMenuOf = std::function<QMenu*(std::string_view)>;
  TRibbonGroupWidget(const TRibbonGroup& group, TMainActions& actions, const TMenuOf& menuOf, QWidget* parent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& caption);
  // The group's controls by name: buttons by their action's name too.
  const QHash<QString, QWidget*>& Controls() const { return controls_; }

private:
  void AddToColumn(QWidget* w, int weight);
  void FlushColumn();
  QToolButton* MakeButton(const TRibbonItem& item, TMainActions& actions, const TMenuOf& menuOf);

  QHBoxLayout* row_;
  QVBoxLayout* column_ = nullptr;
  int columnWeight_ = 0;
  QLabel* caption_;
  QHash<QString, QWidget*> controls_;
};
