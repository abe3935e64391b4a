#include "frame/ui/GuardedApplication.h"

#include "frame/ActionGuard.h"

bool TGuardedApplication::DeliverGuarded(QApplication& app, QObject* receiver, QEvent* event) {
  bool handled = false;
  RunGuarded([&] { handled = app.QApplication::notify(receiver, event); });
  return handled;
}
