/*
 * Runs Qt's own event delivery inside RunGuarded, and answers false unless that delivery returned
 * true.
 */
#include "shell/ui/GuardedApplication.h"

#include "shell/ActionGuard.h"

bool TGuardedApplication::DeliverGuarded(QApplication& app, QObject* receiver, QEvent* event) {
  bool handled = false;
  RunGuarded([&] { handled = app.QApplication::notify(receiver, event); });
  return handled;
}
