/*
 * Builds the popup once, in the constructor, from the tables AppMenuLeft, AppMenuRight and
 * AppMenuBottom, looking up each action by name and leaving out buttons whose action isn't found.
 * Buttons tied to an action take their text and icon from it, while texts the menu sets itself are
 * recorded in texts_ with a key and a setter, which Retranslate later runs through. Each route to
 * a command, button or sub-menu, is also connected to hide, so the popup closes once something is
 * chosen.
 */
#include "frame/ui/ApplicationMenu.h"
#include "frame/ui/QtText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "frame/RibbonLayout.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/Ribbon.h"

namespace {
}  // namespace

TApplicationMenu::TApplicationMenu(TMainActions& actions, TRibbon* ribbon) : QFrame(ribbon, Qt::Popup) {
  setObjectName("AdvPreviewMenu1");
  setFrameShape(QFrame::StyledPanel);
  setStyleSheet("TApplicationMenu { background: #f4f7fb; border: 1px solid #7f9bbd; }"
                "QWidget#appMenuRight { background: white; border-left: 1px solid #c7d4e3; }"
                "QLabel#appMenuTitle { color: #1e3a5f; font-weight: bold; border-bottom: 1px solid #c7d4e3; }"
                "QToolButton { text-align: left; padding: 3px 6px; }");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  auto* columns = new QHBoxLayout;
  outer->addLayout(columns);

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(1);
  // Counts every table entry, including plain actions and those not found, so an object name
  // follows the table position: a sub-menu in third place is AppMenuEntry3 even when it is the
  // first sub-menu. The translation keys are built from that name, so reordering the table changes
  // them.
  int entry = 0;
  for (const auto& e : AppMenuLeft()) {
    ++entry;
    if (!e.Action.empty()) {
      if (QAction* a = actions.Find(e.Action)) leftLayout->addWidget(AddButton(left, a));
      continue;
    }
    // A sub-menu entry: its title heads the menu of its actions.
    auto* b = new QToolButton(left);
    b->setObjectName(QString("AppMenuEntry%1").arg(entry));
    b->setText(Q(e.Caption));
    // The setter keeps a bare pointer to the button; that holds because the button is a descendant
    // of this menu and lives as long as texts_ is used.
    texts_.push_back({b->objectName() + ".Caption", Q(e.Caption), [b](const QString& t) { b->setText(t); }});
    // The button has no action of its own, so it borrows the icon of its first sub-action.
    b->setIcon(GlyphIcon(e.SubActions.empty() ? "" : actions.EntryOf(actions.Find(e.SubActions.front()))->Icon));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAutoRaise(true);
    auto* menu = new QMenu(b);
    QAction* section = menu->addSection(Q(e.SubTitle));
    texts_.push_back({b->objectName() + ".Title", Q(e.SubTitle), [section](const QString& t) { section->setText(t); }});
    for (auto name : e.SubActions)
      if (QAction* a = actions.Find(name)) menu->addAction(a);
    // Choosing from the sub-menu doesn't click the button, so the popup has to be closed from the
    // menu's own signal.
    connect(menu, &QMenu::triggered, this, &QWidget::hide);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    leftLayout->addWidget(b);
  }
  leftLayout->addStretch(1);
  columns->addWidget(left);

  auto* right = new QWidget(this);
  right->setObjectName("appMenuRight");
  right->setAttribute(Qt::WA_StyledBackground, true);
  right->setMinimumWidth(260);
  auto* rightLayout = new QVBoxLayout(right);
  auto* title = new QLabel("Ouvrir un document de type", right);
  title->setObjectName("appMenuTitle");
  texts_.push_back({"appMenuTitle.Caption", title->text(), [title](const QString& t) { title->setText(t); }});
  rightLayout->addWidget(title);
  for (const auto& e : AppMenuRight()) {
    if (!e.Action.empty()) {
      if (QAction* a = actions.Find(e.Action)) {
        // The name is set after AddButton because the hint's key below is made from it.
        QToolButton* b = AddButton(right, a, Q(e.Note));
        b->setObjectName(Q(e.Action) + "MenuBtn");
        if (!e.Note.empty())
          texts_.push_back({b->objectName() + ".Hint", Q(e.Note), [b](const QString& t) { b->setToolTip(t); }});
        rightLayout->addWidget(b);
      }
      continue;
    }
    auto* b = new QToolButton(right);
    b->setObjectName("ReopenBtn");
    b->setText(Q(e.Caption) + "\n" + Q(e.Note));
    // Caption and note share one button text but are translated separately. Both setters hold this
    // pair, so each replaces its half and keeps the other: with "A" and "B" shown on two lines, a
    // new caption "C" gives "C" over "B". It is shared because the setters outlive the
    // constructor.
    auto reopen = std::make_shared<std::pair<QString, QString>>(Q(e.Caption), Q(e.Note));
    texts_.push_back({"ReopenBtn.Caption", Q(e.Caption), [b, reopen](const QString& t) {
                        reopen->first = t;
                        b->setText(reopen->first + "\n" + reopen->second);
                      }});
    texts_.push_back({"ReopenBtn.Hint", Q(e.Note), [b, reopen](const QString& t) {
                        reopen->second = t;
                        b->setText(reopen->first + "\n" + reopen->second);
                      }});
    b->setIcon(GlyphIcon("open"));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAutoRaise(true);
    // The same menu as the quick-access open button's, made here when this comes first.
    if (QMenu* history = ribbon->AddMenu(Q(e.SubTitle), Q(e.Caption))) {
      b->setMenu(history);
      // The history menu is shared with the ribbon, so this connection also fires when it was
      // opened from there; hiding a menu that is already hidden does nothing.
      connect(history, &QMenu::triggered, this, &QWidget::hide);
    }
    b->setPopupMode(QToolButton::InstantPopup);
    rightLayout->addWidget(b);
  }
  rightLayout->addStretch(1);
  columns->addWidget(right, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  for (auto name : AppMenuBottom())
    if (QAction* a = actions.Find(name)) {
      auto* b = new QToolButton(this);
      b->setDefaultAction(a);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      b->setIconSize(QSize(16, 16));
      connect(b, &QToolButton::clicked, this, &QWidget::hide);
      bottom->addWidget(b);
    }
  outer->addLayout(bottom);
}

QToolButton* TApplicationMenu::AddButton(QWidget* parent, QAction* action, const QString& note) {
  auto* b = new QToolButton(parent);
  // This copies the action's text, icon and tooltip to the button, so a note has to be set after
  // it or it would be overwritten.
  b->setDefaultAction(action);
  b->setIconSize(QSize(32, 32));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setAutoRaise(true);
  if (!note.isEmpty()) b->setToolTip(note);
  connect(b, &QToolButton::clicked, this, &QWidget::hide);
  return b;
}

// Run this after the actions have their new texts: a change to a default action makes its button
// copy the action's tooltip again, which would replace a hint set here. The original text goes
// along with the key each time, not the text now shown, so languages can be switched repeatedly.
void TApplicationMenu::Retranslate(const TTextOf& text) {
  for (const auto& t : texts_) t.Set(text(t.Key, t.FormText));
}

void TApplicationMenu::PopUpBelow(QWidget* anchor) {
  // The size is brought up to date before showing, as translated texts may have changed it.
  adjustSize();
  // A popup is a top-level window and needs screen coordinates; for an anchor 40 pixels high, the
  // point (0, 40) is its lower left corner.
  move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  show();
}
