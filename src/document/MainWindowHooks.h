// What the data module asks of the main window, without knowing the window:
// status panels, the recent-file list, action states, tool bar captions and
// the splash's progress. The shell installs its implementation at start-up;
// until then (and in tests of the core) the silent one does nothing.
#pragma once

#include <string>
#include <string_view>

class IMainWindowHooks {
public:
  virtual ~IMainWindowHooks() = default;

  // Status bar: panel 0 is a progress bar, 1 the operation text, 3 the file
  // name; panel 5 shows the needle-loom mark.
  virtual void SetStatusProgress(int position, int max) {}
  virtual void SetStatusText(int panel, const std::string& text) {}
  virtual void SetNeedleLoomMark(bool shown) {}
  // The splash's progress bar while it is shown (start-up only).
  virtual void SetSplashProgress(int value) {}

  // Puts a fabric path first in the recent-file list (at most 10 kept).
  virtual void AddRecentFile(const std::string& path) {}

  // Enabled, checked and visible state of a main-window action by name
  // ("ActSimuler"); unknown names are ignored.
  virtual void SetActionEnabled(std::string_view action, bool enabled) {}
  virtual void SetActionChecked(std::string_view action, bool checked) {}
  virtual void SetActionVisible(std::string_view action, bool visible) {}
  virtual bool ActionChecked(std::string_view action) const { return false; }
  // Shows or hides a ribbon group ("JacquardToolbar") or page tab ("DesignPage").
  virtual void SetRibbonPartVisible(std::string_view part, bool visible) {}
  virtual void SetRibbonPartCaption(std::string_view part, const std::string& caption) {}

  // The main window's title ("Vexa-Weave - Nouveau tissu 1").
  virtual void SetWindowCaption(const std::string& caption) {}
  // Shows or hides a dock panel or floating tool window ("WizardToolbox").
  virtual void SetPanelVisible(std::string_view panel, bool visible) {}

  // Repaints the colour box after the colours changed.
  virtual void RepaintColourBox() {}
  // Runs an action's command as a click would ("ActSimuler", "ActInitTowelMode").
  virtual void ExecuteAction(std::string_view action) {}
  // Lets the window repaint during long work on the GUI thread.
  virtual void ProcessEvents() {}
};

// The installed hooks; a silent set until the shell installs its own.
inline IMainWindowHooks*& MainWindowHooksSlot() {
  static IMainWindowHooks* hooks = nullptr;
  return hooks;
}
inline IMainWindowHooks& MainWindowHooks() {
  static IMainWindowHooks silent;
  IMainWindowHooks* h = MainWindowHooksSlot();
  return h ? *h : silent;
}
// Installs hooks (not owned); nullptr restores the silent set.
inline void SetMainWindowHooks(IMainWindowHooks* hooks) { MainWindowHooksSlot() = hooks; }
