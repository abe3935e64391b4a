/*
 * Builds the main window's ribbon from the layout tables and keeps its groups, controls and menus
 * in hashes for lookup by name. The constructor makes the menus first, then the top row, then one
 * tab and one scrolling page per layout page, all sharing the same index. Later changes of width,
 * group visibility or text lead to FitGroups, directly on a resize or show and through ScheduleFit
 * otherwise. FitGroups plans a size for each shown group from its measured widths and applies the
 * plan in one go.
 */
#include "frame/ui/Ribbon.h"
#include "frame/ui/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "frame/RibbonLayout.h"
#include "frame/ui/ApplicationMenu.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/RibbonGroup.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// Rules find their widgets by object name (#ribbonTabs, #appButton) or by dynamic property
// (ribbonGroup, ribbonLamp), so renaming one in code silently loses its look. popupMode="1" is
// MenuButtonPopup: the extra padding keeps the icon clear of the 11 pixel arrow.
const char* RibbonStyle = R"(
TRibbon { background: #dfe7f1; }
QTabBar#ribbonTabs::tab { padding: 3px 14px; margin-right: 1px; border: 1px solid transparent;
  border-bottom: none; color: #1e3a5f; background: transparent; }
QTabBar#ribbonTabs::tab:selected { background: #f6f9fc; border-color: #9fb4cc; border-top-left-radius: 3px;
  border-top-right-radius: 3px; }
QTabBar#ribbonTabs::tab:hover:!selected { background: #eaf1f8; }
QStackedWidget#ribbonPages { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f9fc, stop:1 #dde7f2);
  border: 1px solid #9fb4cc; }
QFrame[ribbonGroup="true"] { border-right: 1px solid #b7c8db; background: transparent; }
QLabel#ribbonGroupCaption { color: #3e5673; font-size: 8pt; padding-top: 1px; }
QLabel#ribbonTitle { color: #1e3a5f; font-weight: bold; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 1px; color: #1b2b3c; }
QToolButton:hover { background: #fdeaa8; border-color: #e5c365; }
QToolButton:checked { background: #fbd68a; border-color: #d9a53f; }
QToolButton:disabled { color: #8a97a6; }
QToolButton#appButton { background: qradialgradient(cx:0.5, cy:0.4, radius:0.7, stop:0 #5c8fcf, stop:1 #1f4f8f);
  border: 1px solid #143a6b; border-radius: 13px; color: white; font-weight: bold; }
QLabel[ribbonLamp="true"] { background: #6e7b88; border: 1px solid #3c4650; border-radius: 6px; }
QLabel#ribbonFieldLabel { color: #3e5673; }
QScrollBar:horizontal { height: 6px; background: #dfe7f1; border: none; }
QScrollBar::handle:horizontal { background: #9fb4cc; border-radius: 3px; min-width: 30px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }
QFrame#ribbonGroupDropWindow { background: #f6f9fc; border: 1px solid #9fb4cc; }
QToolButton[popupMode="1"] { padding-right: 12px; }
QToolButton::menu-button { width: 11px; border: none; }
)";

}  // namespace

TRibbon::TRibbon(TMainActions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
  setObjectName("Pager");
  // A QWidget subclass does not paint a style sheet background without this attribute, and the
  // TRibbon rule would have no effect.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(RibbonStyle);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(2, 2, 2, 0);
  layout_->setSpacing(0);

  // Has to come before the quick-access bar and the groups: BuildQuickAccess fetches PopupFlag2
  // with Menu, and the groups are handed menuOf to look up theirs.
  BuildMenus(actions);

  topRow_ = new QWidget(this);
  auto* top = new QHBoxLayout(topRow_);
  top->setContentsMargins(0, 0, 0, 0);
  appButton_ = new QToolButton(topRow_);
  appButton_->setObjectName("appButton");
  appButton_->setIcon(GlyphIcon("vexa-weave"));
  appButton_->setIconSize(QSize(20, 20));
  appButton_->setFixedSize(28, 28);
  FollowLanguage(appButton_, "MainForm", "appButton.Hint",
                 "Ouverture / sauvegarde de tissu ici \nTous les accés fichiers sont disponnibles dans ce menu.",
                 "toolTip");
  appMenu_ = new TApplicationMenu(actions, this);
  connect(appButton_, &QToolButton::clicked, this, [this] { appMenu_->PopUpBelow(appButton_); });
  top->addWidget(appButton_);
  BuildQuickAccess(actions);
  top->addWidget(quick_);
  auto* title = new QLabel("Vexa-Weave", topRow_);
  title->setObjectName("ribbonTitle");
  title->setAlignment(Qt::AlignCenter);
  // The stretch of 1 gives the title the row's spare width, which keeps the buttons together at
  // the left.
  top->addWidget(title, 1);
  layout_->addWidget(topRow_);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName("ribbonTabs");
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName("ribbonPages");
  pages_->setFixedHeight(104);  // the groups, and a thin scroll bar when they do not fit
  layout_->addWidget(tabs_);
  layout_->addWidget(pages_);

  auto menuOf = [this](std::string_view name) { return Menu(name); };
  for (const auto& page : RibbonPages()) {
    auto* scroll = new QScrollArea(pages_);
    scroll->setObjectName(Q(page.Name));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made inside the viewport: moved there by setWidget, the page's whole
    // tree would be styled again.
    auto* content = new QWidget(scroll->viewport());
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QList<TRibbonGroupWidget*> groups;
    for (const auto& g : page.Groups) {
      auto* group = new TRibbonGroupWidget(g, actions, menuOf, content);
      group->setVisible(!g.StartHidden);
      groups_.insert(group->objectName(), group);
      // All pages share one hash of controls, so names must be unique across the ribbon: a second
      // insert under the same name replaces the first.
      for (auto it = group->Controls().begin(); it != group->Controls().end(); ++it) controls_.insert(it.key(), it.value());
      row->addWidget(group);
      groups << group;
      // FitGroups hears of a group being shown or hidden through this filter, and of new widths
      // through the signal below. The initial setVisible above comes before it and schedules
      // nothing.
      group->installEventFilter(this);
      connect(group, &TRibbonGroupWidget::WidthsChanged, this, [this] { ScheduleFit(); });
    }
    row->addStretch(1);
    // The groups shrink to the window (FitGroups); only a window too narrow
    // for every group's drop-down scrolls the page.
    scroll->setWidget(content);
    // pageGroups_, pageContents_, pageNames_, the tabs and the stacked pages are all appended once
    // per turn of this loop. An index from PageIndex is used for tabs and pages alike, so they
    // must stay in step.
    pageGroups_ << groups;
    pageContents_ << content;
    pages_->addWidget(scroll);
    int index = tabs_->addTab(Q(page.Caption));
    tabs_->setTabVisible(index, page.TabShown);
    pageNames_ << Q(page.Name);
  }
  connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
  SetActivePage("MainPage");
  // Freezes the height once everything is in place; SetQuickAccessBelow has to set it again when
  // the bar moves.
  setFixedHeight(sizeHint().height());
}

void TRibbon::BuildMenus(TMainActions& actions) {
  for (const auto& m : ActionMenus()) {
    QMenu* menu = AddMenu(Q(m.Name));
    for (auto item : m.Items) {
      // An item is "-" for a separator, "#Text" for a titled section, or the name of an action.
      // Names that actions does not know are skipped. Items must not be empty, since front() is
      // read.
      if (item == "-") menu->addSeparator();
      else if (item.front() == '#') menu->addSection(Q(item.substr(1)));
      else if (QAction* a = actions.Find(item)) menu->addAction(a);
    }
  }
}

void TRibbon::BuildQuickAccess(TMainActions& actions) {
  quick_ = new QToolBar(this);
  quick_->setObjectName("AdvQuickAccessToolBar1");
  quick_->setIconSize(QSize(16, 16));
  quick_->setMovable(false);
  quick_->setStyleSheet("QToolBar { border: none; background: transparent; spacing: 1px; }");
  for (auto item : QuickAccessItems()) {
    // Zoom is not looked up as an action: clicking the button emits ZoomButtonClicked, and its
    // arrow opens PMZoom, which is left empty here.
    if (item == "Zoom") {
      auto* zoom = new QToolButton(quick_);
      zoom->setObjectName("ZoomBtn");
      zoom->setIcon(GlyphIcon("zoom"));
      zoom->setToolTip("Zoom");
      zoom->setMenu(AddMenu("PMZoom", "Zoom"));
      zoom->setPopupMode(QToolButton::MenuButtonPopup);
      connect(zoom, &QToolButton::clicked, this, &TRibbon::ZoomButtonClicked);
      quick_->addWidget(zoom);
      controls_.insert(zoom->objectName(), zoom);
      continue;
    }
    QAction* a = actions.Find(item);
    if (!a) continue;
    // This action needs an arrow with a menu, so it gets its own button: a click runs the action,
    // the arrow opens HistoryMenu. The menu starts empty and can be reached for filling through
    // Menu("HistoryMenu").
    if (item == "ActOpenSmall") {
      auto* open = new QToolButton(quick_);
      open->setObjectName("ActOpenSmallBtn");
      open->setDefaultAction(a);
      open->setMenu(AddMenu("HistoryMenu", QString::fromUtf8("Réouvrir")));
      open->setPopupMode(QToolButton::MenuButtonPopup);
      quick_->addWidget(open);
      controls_.insert(open->objectName(), open);
    } else {
      quick_->addAction(a);
    }
  }
  // The bar's own drop-down: the languages, and where the bar sits.
  auto* more = new QToolButton(quick_);
  more->setObjectName("QuickAccessMore");
  more->setText(QString::fromUtf8("▾"));
  more->setPopupMode(QToolButton::InstantPopup);
  // PopupFlag2 must already exist, as the pointer is used unchecked below. The two placement
  // actions belong to AdvPopupMenu1 and are shown in both menus, so one connection each serves the
  // arrow and the right click.
  QMenu* flags = Menu("PopupFlag2");
  QMenu* place = AddMenu("AdvPopupMenu1");
  QAction* onTop = place->addAction("Show toolbar on top");
  QAction* below = place->addAction("Show toolbar below");
  onTop->setObjectName("Showtoolbarontop1");
  below->setObjectName("Showtoolbarbelow1");
  connect(onTop, &QAction::triggered, this, [this] { SetQuickAccessBelow(false); });
  connect(below, &QAction::triggered, this, [this] { SetQuickAccessBelow(true); });
  flags->addSeparator();
  flags->addAction(onTop);
  flags->addAction(below);
  more->setMenu(flags);
  quick_->addWidget(more);
  quick_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(quick_, &QWidget::customContextMenuRequested, this,
          [this, place](const QPoint& p) { place->popup(quick_->mapToGlobal(p)); });
}

QMenu* TRibbon::AddMenu(const QString& name, const QString& title) {
  // A name already registered returns the existing menu and ignores title, so callers can ask for
  // a menu without knowing who made it. New menus are owned by the ribbon.
  if (QMenu* m = menus_.value(name)) return m;
  auto* m = new QMenu(title, this);
  m->setObjectName(name);
  menus_.insert(name, m);
  return m;
}

QMenu* TRibbon::Menu(std::string_view name) const { return menus_.value(Q(name), nullptr); }

int TRibbon::PageCount() const { return pageNames_.size(); }
// Gives -1 for an unknown page, which the page methods below test before touching the tabs.
int TRibbon::PageIndex(std::string_view page) const { return pageNames_.indexOf(Q(page)); }
// value() gives an empty string for an index out of range, so ActivePage is empty when no tab is
// current.
QString TRibbon::PageName(int index) const { return pageNames_.value(index); }
QString TRibbon::PageCaption(std::string_view page) const {
  int i = PageIndex(page);
  return i < 0 ? QString() : tabs_->tabText(i);
}
bool TRibbon::PageTabShown(std::string_view page) const {
  int i = PageIndex(page);
  return i >= 0 && tabs_->isTabVisible(i);
}
void TRibbon::SetPageTabShown(std::string_view page, bool shown) {
  if (int i = PageIndex(page); i >= 0) tabs_->setTabVisible(i, shown);
}
void TRibbon::SetActivePage(std::string_view page) {
  if (int i = PageIndex(page); i >= 0) {
    // A page whose tab was hidden gets its tab back when it is activated. The stack is also set
    // directly, because currentChanged is not emitted when the tab was current already.
    tabs_->setTabVisible(i, true);
    tabs_->setCurrentIndex(i);
    pages_->setCurrentIndex(i);
  }
}
QString TRibbon::ActivePage() const { return PageName(tabs_->currentIndex()); }
void TRibbon::SetPageCaption(std::string_view page, const QString& caption) {
  if (int i = PageIndex(page); i >= 0) tabs_->setTabText(i, caption);
}

TRibbonGroupWidget* TRibbon::Group(std::string_view group) const { return groups_.value(Q(group), nullptr); }
void TRibbon::SetGroupVisible(std::string_view group, bool visible) {
  if (auto* g = Group(group)) g->setVisible(visible);
}
QWidget* TRibbon::Control(std::string_view name) const { return controls_.value(Q(name), nullptr); }

void TRibbon::SetQuickAccessBelow(bool below) {
  if (below == quickBelow_) return;
  quickBelow_ = below;
  // The cast holds because the constructor gives topRow_ a QHBoxLayout.
  auto* top = static_cast<QHBoxLayout*>(topRow_->layout());
  if (below) {
    top->removeWidget(quick_);
    // Appended to the column, the bar lands under the pages, not between them and the tabs.
    layout_->addWidget(quick_);
  } else {
    layout_->removeWidget(quick_);
    // Index 1 puts the bar back between the application button at 0 and the title.
    top->insertWidget(1, quick_);
  }
  // The ribbon grows by the bar's height below the tabs and shrinks back on top.
  setFixedHeight(sizeHint().height());
}

void TRibbon::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FitGroups();
}

void TRibbon::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Makes up for a fit that was refused while the ribbon was hidden.
  if (fitWhenShown_) FitGroups();
}

bool TRibbon::eventFilter(QObject* watched, QEvent* e) {
  // A group shown or hidden gives its room to the others, or takes some.
  if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) ScheduleFit();
  return QWidget::eventFilter(watched, e);
}

void TRibbon::ScheduleFit() {
  // Many requests in one turn of the event loop, such as several groups toggled together, end in a
  // single fit.
  if (fitPending_) return;
  fitPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before fitting, so that a change reported during the fit can schedule another one.
    fitPending_ = false;
    FitGroups();
  });
}

void TRibbon::RemeasureGroups() {
  for (TRibbonGroupWidget* g : groups_) g->Remeasure();
  // Fitted once every text of the change is in place.
  ScheduleFit();
}

void TRibbon::FitGroups() {
  using S = TRibbonGroupSize;
  // Hidden, the ribbon's width is not yet the window's: a group dropped
  // now would only move back at the show, and each move restyles it.
  fitWhenShown_ = !isVisible();
  if (fitWhenShown_) return;
  // The pages get the ribbon's width after this resize: taken from the
  // ribbon, less its margins and the page's frame of a pixel each side.
  const QMargins margins = layout_->contentsMargins();
  // With side margins of 2 and 2 and the frame's 2, a ribbon 1000 pixels wide leaves 994.
  const int room = width() - margins.left() - margins.right() - 2;
  for (qsizetype p = 0; p < pageGroups_.size(); ++p) {
    QList<TRibbonGroupWidget*> shown;
    // isHidden tells whether the group itself was hidden. isVisible would be false for every group
    // on a page that is not in front, and those pages are fitted too.
    for (TRibbonGroupWidget* g : pageGroups_[p])
      if (!g->isHidden()) shown << g;
    // Each fit starts again from full size, so groups grow back when the window widens.
    std::vector<S> sizes(std::size_t(shown.size()), S::Full);
    // Sums the planned widths, not the current ones. For example, three groups of 200, or 120 as
    // icons, in a room of 500: 600 is too wide, the rightmost as icons gives 520, the middle one
    // too gives 440, and the left one stays full.
    auto total = [&] {
      int w = 0;
      for (qsizetype i = 0; i < shown.size(); ++i) w += shown[i]->WidthAt(sizes[std::size_t(i)]);
      return w;
    };
    // As ribbons do: the rightmost groups give way first, to icons, then to drop-downs.
    for (S step : {S::Icons, S::DropDown})
      for (qsizetype i = shown.size() - 1; i >= 0 && total() > room; --i) {
        const auto k = std::size_t(i);
        // Only a step that gains room, and no drop-down for a group that must stay in sight.
        if (step == S::DropDown && !shown[i]->CanDrop()) continue;
        // Compared with the size planned so far: a group whose icons save nothing stays full and
        // can still become a drop-down in the second pass.
        if (shown[i]->WidthAt(step) < shown[i]->WidthAt(sizes[k])) sizes[k] = step;
      }
    // Applied after planning, so a group goes straight to its final size without passing through
    // the ones between.
    for (qsizetype i = 0; i < shown.size(); ++i) shown[i]->SetSize(sizes[std::size_t(i)]);
    const int need = total();
    // When even the smallest sizes do not fit, say 650 in a room of 500, the minimum of 650 makes
    // the scroll area scroll. Setting 0 lifts an earlier minimum once the page fits again.
    pageContents_[p]->setMinimumWidth(need > room ? need : 0);
  }
}
