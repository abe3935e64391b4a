// What the subsystems' windows ask of the main window: its actions and ribbon,
// the document area and its panels, the status bar, the colour strip, the
// recent harness ties and the windows that other subsystems offer by name.
// The main window at the top of the program implements it; no library below
// the top includes the main window itself.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "document/FabricObserver.h"
#include "document/MainWindowHooks.h"
#include "settings/SettingsFolders.h"

class QDockWidget;
class QLabel;
class QMdiArea;
class QProgressBar;
class QToolBar;
class IDocumentServices;
struct TFabricOptions;
class TMainActions;
class TRecentFileList;
class TRibbon;

class TMainWindow : public QMainWindow, public IMainWindowHooks, public IFabricObserver {
  Q_OBJECT
public:
  using QMainWindow::QMainWindow;
  ~TMainWindow() override;

  virtual TMainActions& Actions() const = 0;
  virtual TRibbon* Ribbon() const = 0;
  virtual QMdiArea* DocumentArea() const = 0;
  virtual QLabel* StatusPanel(int index) const = 0;
  virtual QProgressBar* StatusProgress() const = 0;
  virtual QToolBar* ColourStrip() const = 0;
  virtual QWidget* ColourBox() const = 0;
  virtual QDockWidget* Panel(const QString& name) const = 0;
  virtual QLabel* TitleLabel() const = 0;
  virtual const TSettingsFolders& Folders() const = 0;
  virtual TRecentFileList& RecentFiles() = 0;
  virtual TRecentFileList& RecentHarnessTies() = 0;
  // The data module's services; a stand-in while there is no document.
  virtual IDocumentServices& Document() const = 0;
  // Opens a fabric given on the command line or picked in a recent list.
  virtual bool OpenFabricFile(const QString& path) = 0;
  virtual void UpdateTitleLabel() = 0;
  // Shows a document window maximised; its normal size, for when it is
  // restored, is a good part of the document area rather than Qt's stub.
  virtual void ShowMaximizedDocumentWindow(QWidget* frame) = 0;

  // A window that a subsystem offers to the others: opened by name, so that
  // a window of a lower library opens one of a higher library without
  // including it. The factory gets the caller's arguments.
  using TWindowOpener = std::function<QWidget*(const std::map<std::string, std::string>& arguments)>;
  void OfferWindow(const std::string& name, TWindowOpener opener);
  // nullptr when no subsystem offers the window or it did not open.
  QWidget* OpenWindow(const std::string& name, const std::map<std::string, std::string>& arguments = {});
  bool OffersWindow(const std::string& name) const { return windows_.count(name) != 0; }

  bool ShowWindowCount = false;
  bool UnicodeCaptions = false;
  bool SkipCloseConfirmation = false;
  bool NeedleLoomMode = false;
  int DesignZoomPercent = 100;
  // The 2D design's zoom factor (percent / 100); the custom zoom sets it alone.
  double DesignZoomFactor = 1.0;
  // Asked before the open fabric goes (another one opened, the program
  // closed); false keeps it. Empty: nothing to ask.
  std::function<bool()> QueryUnsavedChanges;
  // The assistants of the new-fabric commands: they set the new fabric up
  // and return false when cancelled. Empty: the start-up fabric is taken.
  std::function<bool()> NewDobbyAssistant;
  std::function<bool()> NewJacquardAssistant;
  // Whether the simulation window is open; a change of colourway re-runs the
  // simulation only then. Empty: no simulation window can exist.
  std::function<bool()> SimulationWindowOpen;
  // The commands that show the finishing settings and the printer profiles
  // on the ribbon; empty until they are attached.
  std::function<void(const TFabricOptions&)> FabricOptionsShown;
  std::function<void(int index, const std::string& caption, const std::string& hint, bool enabled)> ProfileActionSet;

  // Set once the close query has passed, never cleared: the document windows
  // stop redrawing while the window goes. The window's own, so that a later
  // main window (a test's, a restart's) starts open.
  bool Closing() const { return closing_; }

protected:
  void SetClosing() { closing_ = true; }

private:
  std::map<std::string, TWindowOpener> windows_;
  bool closing_ = false;
};

// The one main window while it exists.
extern QPointer<TMainWindow> MainForm;
