// Runs a callable when the scope ends: the "finally" step of restore-on-exit code.
#pragma once

#include <utility>

template <class F>
class TScopeGuard {
public:
  explicit TScopeGuard(F f) : fn_(std::move(f)) {}
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;
  ~TScopeGuard() {
    if (active_) fn_();
  }
  void Dismiss() { active_ = false; }

private:
  F fn_;
  bool active_ = true;
};

template <class F>
TScopeGuard<F> MakeScopeGuard(F f) {
  return TScopeGuard<F>(std::move(f));
}
