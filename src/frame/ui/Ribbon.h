// The ribbon of the main window: the application button, the quick-access
// bar (above or below the tabs), ten pages of captioned groups, and the
// drop-down menus their buttons open. Built from the ribbon layout.
#pragma once

#include <QHash>
#include <QWidget>
#include <string_view>

class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TApplicationMenu;
class TMainActions;
class TRibbonGroupWidget;

class TRibbon : public QWidget {
  Q_OBJECT
public:
  TRibbon(TMainActions& actions, QWidget* parent = nullptr);

  int PageCount() const;
  int PageIndex(std::string_view page) const;
  QString PageName(int index) const;
  QString PageCaption(std::string_view page) const;
  bool PageTabShown(std::string_view page) const;
  void SetPageTabShown(std::string_view page, bool shown);
  void SetActivePage(std::string_view page);
  QString ActivePage() const;
  void SetPageCaption(std::string_view page, const QString& caption);

  TRibbonGroupWidget* Group(std::string_view group) const;
  void SetGroupVisible(std::string_view group, bool visible);
  // A ribbon control by name (track bars, spin boxes, buttons "<Action>Btn").
  QWidget* Control(std::string_view name) const;
  QList<QWidget*> Controls() const { return controls_.values(); }

  // Menus by name; the ribbon's own and those registered by the window.
  QMenu* Menu(std::string_view name) const;
  QMenu* AddMenu(const QString& name, const QString& title = {});

  QToolBar* QuickAccess() const { return quick_; }
  QToolButton* ApplicationButton() const { return appButton_; }
  TApplicationMenu* ApplicationMenu() const { return appMenu_; }
  bool QuickAccessBelow() const { return quickBelow_; }
  // "Show toolbar on top" / "Show toolbar below"; nothing when already there.
  void SetQuickAccessBelow(bool below);
  // Sizes every page's groups to the ribbon's width: from the right, groups
  // shrink to their icons, then to a drop-down button, until the page fits.
  void FitGroups();
  // After a change of language: every group is measured again, then fitted.
  void RemeasureGroups();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

signals:
  void ZoomButtonClicked();

private:
  void BuildMenus(TMainActions& actions);
  void ScheduleFit();
  void BuildQuickAccess(TMainActions& actions);

  TMainActions& actions_;
  QVBoxLayout* layout_;
  QWidget* topRow_;
  QToolButton* appButton_;
  TApplicationMenu* appMenu_;
  QToolBar* quick_;
  QTabBar* tabs_;
  QStackedWidget* pages_;
  QStringList pageNames_;
  QHash<QString, TRibbonGroupWidget*> groups_;
  QList<QList<TRibbonGroupWidget*>> pageGroups_;
  QList<QWidget*> pageContents_;
  bool fitPending_ = false;
  // A fit asked for while the ribbon is hidden, done when it shows.
  bool fitWhenShown_ = false;
  QHash<QString, QWidget*> controls_;
  QHash<QString, QMenu*> menus_;
  bool quickBelow_ = false;
};
