/*
 * Keeps the openers that subsystems register by name and runs one on request; a second offer of a
 * name replaces the first.
 */
#include "frame/ui/MainWindow.h"

QPointer<TMainWindow> MainForm;

TMainWindow::~TMainWindow() = default;

void TMainWindow::OfferWindow(const std::string& name, TWindowOpener opener) { windows_[name] = std::move(opener); }

QWidget* TMainWindow::OpenWindow(const std::string& name, const std::map<std::string, std::string>& arguments) {
  auto it = windows_.find(name);
  return it == windows_.end() ? nullptr : it->second(arguments);
}
