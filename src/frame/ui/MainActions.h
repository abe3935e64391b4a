// The main window's actions, made from the action table. Commands attach
// their handlers by name; an action without a handler stays visible and
// disabled, whatever tries to enable it. Every handler runs inside the command boundary, so an exception
// ends the command with its message and never leaves the slot.
#pragma once

#include <QAction>
#include <QHash>
#include <QObject>
#include <functional>
#include <string_view>

#include "frame/ActionTable.h"

class QWidget;

class TMainActions : public QObject {
  Q_OBJECT
public:
  using THandler = std::function<void(QAction*)>;

  // Creates every action of the table as a child of owner and adds it to
  // owner so that its shortcut works anywhere in the window.
  explicit TMainActions(QWidget* owner);

  QAction* Find(std::string_view name) const;
  const TActionEntry* EntryOf(const QAction* action) const;
  int Count() const { return int(actions_.size()); }
  const QList<QAction*>& All() const { return order_; }

  // Sets the command of an action (replacing any earlier one) and enables
  // it unless the table says it starts disabled. False for an unknown name.
  bool Attach(std::string_view name, THandler execute);
  // Sets the state handler that the idle pass runs (enabled, checked).
  bool AttachUpdate(std::string_view name, THandler update);
  bool HasHandler(std::string_view name) const;

  // The idle pass: runs every state handler. Cheap by contract.
  void RunUpdates();
  // While a window-modal progress window is up every action is disabled;
  // unblocking restores the states they had.
  void SetBlocked(bool blocked);
  bool Blocked() const { return blocked_; }

  static int Tag(const QAction* action) { return action->property("Tag").toInt(); }
  // Caption and hint as the table gives them: text, icon text, tip and status tip follow.
  static void SetTexts(QAction* action, const QString& caption, const QString& hint);

private:
  void Execute(QAction* action);

  QHash<QString, QAction*> actions_;
  QList<QAction*> order_;
  QHash<QAction*, const TActionEntry*> entries_;
  QHash<QAction*, THandler> execute_;
  QList<QPair<QAction*, THandler>> updates_;
  QHash<QAction*, bool> savedEnabled_;
  bool blocked_ = false;
};
