// The timers the view kit's logic asks for, on Qt: the marching ants step
// every 500 ms on the user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "imaging/zview/ZMarkerObjects.h"

class QTimer;

class TZQtTimerService : public IZTimerService {
public:
  TZQtTimerService();
  ~TZQtTimerService() override;
  void Start(int intervalMs, std::function<void()> tick) override;
  void Stop() override;
  bool Running() const;

private:
  std::unique_ptr<QTimer> timer_;
  std::function<void()> tick_;
};

// Start-up of the view kit's timers (once, after the application object exists).
void InstallViewTimers();
