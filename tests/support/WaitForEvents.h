// Waits for the event loop to bring a state about, never for a fixed time:
// events are processed until the condition holds or a limit passes that only
// a fault reaches, even on a loaded two-core machine. Between events the
// loop sleeps in the event dispatcher instead of spinning, so that the
// worker threads the test waits for get the processor.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

inline bool WaitForEvents(const std::function<bool()>& done, int limitMs = 60000) {
  QApplication::processEvents();
  if (done()) return true;
  QElapsedTimer t;
  t.start();
  QEventLoop loop;
  QTimer poll;
  // A state a worker thread sets posts no event here: look again now and then.
  poll.setInterval(10);
  bool met = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) {
      met = true;
      loop.quit();
    } else if (t.elapsed() > limitMs) {
      loop.quit();
    }
  });
  poll.start();
  loop.exec();
  QApplication::processEvents();
  return met;
}
