// Blocking work (a device, a peer program) run on a worker thread while the
// interface thread keeps its windows painted and answering: the caller sees
// one blocking call, the interface does not freeze.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/UserInterface.h"

// tick runs on the calling thread between event passes (progress, Cancel).
template <class T>
T RunWhileProcessingEvents(const std::function<T()>& work, const std::function<void()>& tick = {}) {
  T result{};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = work();
    done = true;
  });
  while (!done) {
    UI().ProcessEvents();
    if (tick) tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  // Once more after the work, which may end before the first tick: the
  // progress it reports then reaches its end.
  if (tick) tick();
  return result;
}
