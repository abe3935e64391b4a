#include "platform/BandRunner.h"

#include <exception>
#include <thread>
#include <vector>

int EffectiveWorkerCount(int requested) {
  int hw = static_cast<int>(std::thread::hardware_concurrency());
  if (hw < 1) hw = 1;
  if (requested <= 0) return hw;
  return requested < hw ? requested : hw;
}

void RunBands(int rows, int workers, const std::function<void(int, int)>& fn) {
  if (rows <= 0) return;
  if (workers > rows) workers = rows;
  if (workers <= 1 || rows < 2) {
    fn(0, rows);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(workers));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  int per = rows / workers;
  for (int i = 0; i < workers; ++i) {
    int first = i * per;
    int last = i == workers - 1 ? rows : first + per;
    threads.emplace_back([&, i, first, last] {
      try {
        fn(first, last);
      } catch (...) {
        errors[static_cast<std::size_t>(i)] = std::current_exception();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}
