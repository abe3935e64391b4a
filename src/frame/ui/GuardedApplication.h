// The application object of the program: an exception that leaves an event
// handler outside a command (a paint, a timer, a drop) is shown like a
// command's error, and the program goes on instead of ending.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override { return DeliverGuarded(*this, receiver, event); }
  // Delivers through the plain QApplication; false when the handler threw.
  static bool DeliverGuarded(QApplication& app, QObject* receiver, QEvent* event);
};
