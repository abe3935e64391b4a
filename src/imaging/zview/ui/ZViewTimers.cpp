/*
 * Supplies the marching ants' repeating tick from a single QTimer, which calls whatever callback
 * the latest Start stored.
 */
#include "imaging/zview/ui/ZViewTimers.h"

#include <QTimer>

TZQtTimerService::TZQtTimerService() : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (tick_) tick_();
  });
}

TZQtTimerService::~TZQtTimerService() = default;

void TZQtTimerService::Start(int intervalMs, std::function<void()> tick) {
  // Replaced before the timer restarts, so a new tick never runs the old callback.
  tick_ = std::move(tick);
  timer_->start(intervalMs);
}

void TZQtTimerService::Stop() { timer_->stop(); }

bool TZQtTimerService::Running() const { return timer_->isActive(); }

void InstallViewTimers() {
  // Lives to the program's end; the ants stop with their last object.
  static TZQtTimerService* service = new TZQtTimerService;
  SetMarchingAntsTimerService(service);
}
