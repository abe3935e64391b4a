// The application object of the program: an exception that leaves an event
// handler outside a command (a paint, a timer, a drop) is shown like a
// command's error, and the program goes on instead of ending. Numbers in
// files and machine formats keep the C locale's point although Qt takes
// the user's locale for the whole C library.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) { UseMachineNumbers(); }
  bool notify(QObject* receiver, QEvent* event) override { return DeliverGuarded(*this, receiver, event); }
  // Delivers through the plain QApplication; false when the handler threw.
  static bool DeliverGuarded(QApplication& app, QObject* receiver, QEvent* event);
  // The C library's numbers (printf, strtod) back to the C locale; the
  // user's locale stays for everything else.
  static void UseMachineNumbers();
};
