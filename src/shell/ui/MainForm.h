// The frame of the program: the ribbon, the colour strip, the document area
// in which the tool forms open, the dock panels and floating tool windows,
// and the status bar. It answers the data module through the main-window
// hooks and keeps the recent lists and the start panel's choice between runs.
// It sits at the top: the subsystems' windows see it as the frame's
// TMainWindow, and the program's wiring registers them on it.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <memory>

#include "frame/ui/MainWindow.h"
#include "shell/RecentFileList.h"
#include "settings/SettingsFolders.h"

class QCheckBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QProgressBar;
class QTimer;
class QToolBar;
class IDocumentServices;
class TDM;
class TMECServer;
class TFormTranslator;
class TMainActions;
class TRibbon;

class TMainForm : public TMainWindow {
  Q_OBJECT
public:
  // folders: where "Vexa.ini" and the recent lists live.
  explicit TMainForm(TSettingsFolders folders = TSettingsFolders::ForCurrentUser(), QWidget* parent = nullptr);
  ~TMainForm() override;

  TMainActions& Actions() const override { return *actions_; }
  TRibbon* Ribbon() const override { return ribbon_; }
  QMdiArea* DocumentArea() const override { return mdi_; }
  QLabel* StatusPanel(int index) const override;
  QProgressBar* StatusProgress() const override { return progress_; }
  QToolBar* ColourStrip() const override { return colourStrip_; }
  QWidget* ColourBox() const override { return colourBox_; }
  QDockWidget* Panel(const QString& name) const override;
  QLabel* TitleLabel() const override { return titleLabel_; }
  const TSettingsFolders& Folders() const override { return folders_; }
  TRecentFileList& RecentFiles() override { return recentFiles_; }
  TRecentFileList& RecentHarnessTies() override { return recentTies_; }

  // The data module's services (not owned); nullptr: no document yet.
  void SetDocument(IDocumentServices* document);
  IDocumentServices& Document() const override;

  // Opens a fabric given on the command line or picked in a recent list.
  bool OpenFabricFile(const QString& path) override;

  // With two or more monitors the window spans the first two (true); with
  // one it goes on the primary monitor, to be shown maximised there (false).
  bool PlaceOnScreens();
  void ApplicationIdle();
  void UpdateTitleLabel() override;
  void AttachFineAdjustForm();
  void RebuildHistoryMenu();

  // What follows each change of language, after the texts: the fonts of the
  // menus and the status bar, and with "unicode.txt" the captions of the
  // ribbon's groups and pages from their message keys.
  void MainChangeLanguage(int language);
  // The font of the menus and the status bar in a language.
  static QFont InterfaceFont(int language, const QFont& otherwise);

  // Shows a document window maximised; its normal size, for when it is
  // restored, is a good part of the document area rather than Qt's stub.
  void ShowMaximizedDocumentWindow(QWidget* frame) override;

  // The point-paper exchange server "MECNamedPipeServer": started once the
  // data module exists, stopped at shutdown; null while it does not run.
  bool StartMECServer(TDM& dm);
  void StopMECServer();
  TMECServer* MECServer() const { return mecServer_.get(); }

  // IMainWindowHooks
  void SetStatusProgress(int position, int max) override;
  void SetStatusText(int panel, const std::string& text) override;
  void SetNeedleLoomMark(bool shown) override;
  void SetSplashProgress(int value) override;
  void AddRecentFile(const std::string& path) override;
  void SetActionEnabled(std::string_view action, bool enabled) override;
  void SetActionChecked(std::string_view action, bool checked) override;
  void SetActionVisible(std::string_view action, bool visible) override;
  bool ActionChecked(std::string_view action) const override;
  void SetRibbonPartVisible(std::string_view part, bool visible) override;
  void SetRibbonPartCaption(std::string_view part, const std::string& caption) override;
  void SetWindowCaption(const std::string& caption) override;
  void SetPanelVisible(std::string_view panel, bool visible) override;
  void RepaintColourBox() override;
  void ExecuteAction(std::string_view action) override;
  void ProcessEvents() override;

  // IFabricObserver: what the data module tells the main window.
  void ColourwayCaptionChanged(const std::string& caption) override;
  void RerunSimulation() override;
  void ShowColourLibrary(const std::vector<std::string>* names, const std::string& countCaption,
                         const std::string& fileCaption) override;
  void ShowLoadWarnings(const std::vector<std::string>& messages) override;
  void ShowFabricOptions(const TFabricOptions& options) override;
  void SetProfileAction(int index, const std::string& caption, const std::string& hint, bool enabled) override;
  void ScanYarnFolder(const std::string& folder) override;

protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void BuildStatusBar();
  void BuildColourStrip();
  void BuildPanels();
  void BuildMenusOfControls();
  void AttachFrameCommands();
  void ReadStartSettings();
  void FormShow();
  // The start assistant, above the window and active.
  void ShowStartPanel();
  void ScheduleIdle();
  QDockWidget* FloatingPanel(const QString& name, const QString& title, QWidget* content, QSize size);
  void BuildTranslators();

  TSettingsFolders folders_;
  TMainActions* actions_;
  TRibbon* ribbon_;
  QMdiArea* mdi_;
  QToolBar* colourStrip_ = nullptr;
  QWidget* colourBox_ = nullptr;
  QProgressBar* progress_ = nullptr;
  std::array<QLabel*, 7> panels_{};
  QLabel* titleLabel_ = nullptr;
  QCheckBox* dontShowAgain_ = nullptr;
  QTimer* idleTimer_;
  bool idlePending_ = false;
  bool shownOnce_ = false;
  TRecentFileList recentFiles_{"RecentFiles", "RecentFile", 0};
  TRecentFileList recentTies_{"MRUListColletage", "MRU", 1};
  std::unique_ptr<IDocumentServices> noDocument_;
  IDocumentServices* document_ = nullptr;
  // The actions' texts, then the window's own; both follow the language.
  std::unique_ptr<TFormTranslator> actionTexts_;
  std::unique_ptr<TFormTranslator> formTexts_;
  // Groups and pages whose caption the program set while running (the
  // colourway's name): a change of language keeps it.
  QSet<QString> runtimeCaptions_;
  QFont statusFont_;
  std::unique_ptr<TMECServer> mecServer_;
};

