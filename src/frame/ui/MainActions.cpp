#include "frame/ui/MainActions.h"
#include "frame/ui/QtText.h"

#include <QActionGroup>
#include <QKeySequence>
#include <QWidget>
#include <map>

#include "frame/ActionGuard.h"
#include "frame/ui/IconStore.h"

namespace {

// Undo and redo take the platform's own keys (Ctrl+Z, and Ctrl+Y or
// Ctrl+Shift+Z for redo) rather than one fixed string.
QList<QKeySequence> StandardShortcuts(std::string_view action) {
  if (action == "ActUndo") return QKeySequence::keyBindings(QKeySequence::Undo);
  if (action == "ActRedo") return QKeySequence::keyBindings(QKeySequence::Redo);
  return {};
}

}  // namespace

TMainActions::TMainActions(QWidget* owner) : QObject(owner) {
  std::map<std::pair<int, int>, QActionGroup*> groups;
  for (const auto& entry : ActionEntries()) {
    auto* a = new QAction(owner);
    a->setObjectName(Q(entry.Name));
    QString caption = Q(entry.Caption), hint = Q(entry.Hint);
    SetTexts(a, caption, hint);
    a->setProperty("Tag", entry.Tag);
    a->setProperty("ShowCaption", !caption.isEmpty());
    if (!entry.Icon.empty()) a->setIcon(GlyphIcon(entry.Icon));
    if (!entry.Shortcut.empty()) a->setShortcut(QKeySequence::fromString(Q(entry.Shortcut), QKeySequence::PortableText));
    if (const auto keys = StandardShortcuts(entry.Name); !keys.isEmpty()) a->setShortcuts(keys);
    a->setCheckable(IsCheckable(entry));
    a->setChecked(entry.StartChecked);
    a->setVisible(!entry.StartHidden);
    a->setEnabled(false);  // until a command is attached
    if (entry.Group > 0) {
      auto& g = groups[{int(entry.List), entry.Group}];
      if (!g) {
        g = new QActionGroup(this);
        g->setExclusive(true);
      }
      g->addAction(a);
    }
    connect(a, &QAction::triggered, this, [this, a] { Execute(a); });
    // Whatever enables an action, it stays disabled until a command is
    // attached: a button that does nothing is never offered.
    connect(a, &QAction::enabledChanged, this, [this, a](bool enabled) {
      if (enabled && !execute_.contains(a)) a->setEnabled(false);
    });
    owner->addAction(a);
    actions_.insert(a->objectName(), a);
    order_.push_back(a);
    entries_.insert(a, &entry);
  }
}

void TMainActions::SetTexts(QAction* a, const QString& caption, const QString& hint) {
  // An action without caption shows its icon; menus show its hint instead.
  a->setText(caption.isEmpty() ? hint : caption);
  a->setIconText(caption);
  QString tip = hint.isEmpty() ? caption : hint;
  a->setToolTip(tip.remove('&'));
  a->setStatusTip(a->toolTip());
  a->setProperty("CaptionText", caption);
  a->setProperty("HintText", hint);
}

QAction* TMainActions::Find(std::string_view name) const { return actions_.value(Q(name), nullptr); }

const TActionEntry* TMainActions::EntryOf(const QAction* action) const {
  return entries_.value(const_cast<QAction*>(action), nullptr);
}

bool TMainActions::Attach(std::string_view name, THandler execute) {
  QAction* a = Find(name);
  if (!a) return false;
  execute_.insert(a, std::move(execute));
  bool enabled = !entries_.value(a)->StartDisabled;
  if (blocked_) savedEnabled_[a] = enabled;
  else a->setEnabled(enabled);
  return true;
}

bool TMainActions::AttachUpdate(std::string_view name, THandler update) {
  QAction* a = Find(name);
  if (!a) return false;
  for (auto& u : updates_)
    if (u.first == a) {
      u.second = std::move(update);
      return true;
    }
  updates_.push_back({a, std::move(update)});
  return true;
}

bool TMainActions::HasHandler(std::string_view name) const {
  QAction* a = Find(name);
  return a && execute_.contains(a);
}

void TMainActions::Execute(QAction* action) {
  const TActionEntry* entry = entries_.value(action);
  // Qt has flipped a checkable action already; a "set" action stays checked.
  if (entry && entry->Check == TCheckMode::Set) action->setChecked(true);
  auto it = execute_.find(action);
  if (it == execute_.end() || blocked_) return;
  THandler handler = *it;  // the handler may attach another one meanwhile
  RunGuarded([&] { handler(action); });
}

void TMainActions::RunUpdates() {
  if (blocked_) return;
  for (auto& [action, update] : updates_) {
    try {
      update(action);
    } catch (...) {
      // A state handler that fails leaves its action as it was; showing a
      // message on every idle pass would lock the user out.
    }
  }
}

void TMainActions::SetBlocked(bool blocked) {
  if (blocked == blocked_) return;
  if (blocked) {
    savedEnabled_.clear();
    for (QAction* a : order_) {
      savedEnabled_.insert(a, a->isEnabled());
      a->setEnabled(false);
    }
    blocked_ = true;
  } else {
    blocked_ = false;
    for (auto it = savedEnabled_.begin(); it != savedEnabled_.end(); ++it) it.key()->setEnabled(it.value());
    savedEnabled_.clear();
  }
}
