// Waits for the event loop to bring a state about, never for a fixed time:
// events are processed until the condition holds or a generous limit passes.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline bool WaitForEvents(const std::function<bool()>& done, int limitMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}
