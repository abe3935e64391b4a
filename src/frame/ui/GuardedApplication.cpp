#include "frame/ui/GuardedApplication.h"

#include <clocale>

#include "frame/ActionGuard.h"

bool TGuardedApplication::DeliverGuarded(QApplication& app, QObject* receiver, QEvent* event) {
  bool handled = false;
  RunGuarded([&] { handled = app.QApplication::notify(receiver, event); });
  return handled;
}

void TGuardedApplication::UseMachineNumbers() {
  // QApplication has set LC_ALL from the environment: under a French or German
  // locale every strtod would stop at the point of "12.5" and every printf
  // write "12,5" into templates, exports and machine files.
  std::setlocale(LC_NUMERIC, "C");
}
