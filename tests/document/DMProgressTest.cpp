/*
 * Checks with a hand-driven clock how often loading progress reaches the bar, the splash window
 * and the event loop.
 */
#include <gtest/gtest.h>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "document/MainWindowHooks.h"

namespace {

struct TCountingUI : TScopedScriptedUI {
  int Events = 0;
  void ProcessEvents() override { ++Events; }
};

struct TSplash : IMainWindowHooks {
  std::vector<int> Splash;
  std::vector<std::pair<int, std::string>> Texts;
  // Registers itself as the main window's hooks for its lifetime; the destructor clears them, so
  // no pointer to a dead object remains.
  TSplash() { SetMainWindowHooks(this); }
  ~TSplash() override { SetMainWindowHooks(nullptr); }
  void SetSplashProgress(int value) override { Splash.push_back(value); }
  void SetStatusText(int panel, const std::string& text) override { Texts.emplace_back(panel, text); }
};

}  // namespace

TEST(DMProgress, TheBarMovesAtMostOnceASecondButTheWindowIsServedEveryCall) {
  TCountingUI ui;
  TDM dm;
  std::int64_t now = 0;
  dm.TickCount = [&] { return now; };
  for (now = 0; now <= 3000; ++now) dm.StepProgress(now, 3000);
  // 1001 * 100 / 3000 is 33 and 2002 * 100 / 3000 is 66, both with the fraction dropped.
  EXPECT_EQ(ui.ProgressSteps, (std::vector<int>{33, 66})) << "at 1001 ms and 2002 ms";
  EXPECT_EQ(ui.Events, 3001);
  dm.StepProgress(5, 0);
  EXPECT_EQ(ui.Events, 3001) << "a count of 0 does nothing";
  dm.ResetProgress();
  dm.StepProgressBar();
  dm.StepProgressBar();
  EXPECT_EQ(ui.ProgressSteps.back(), 2);
}

TEST(DMProgress, ProfileProgressReachesTheSplashAndTheBar) {
  TCountingUI ui;
  TSplash splash;
  TDM dm;
  std::int64_t now = 5000;
  dm.TickCount = [&] { return now; };
  dm.ProfileLoadProgress(40);
  // Only 10 ms later, so the bar keeps its 40 while the splash takes each value.
  now += 10;
  dm.ProfileLoadProgress(50);
  dm.ProfileLoadProgress(0);
  EXPECT_EQ(splash.Splash, (std::vector<int>{40, 50, 0}));
  EXPECT_EQ(ui.ProgressSteps, (std::vector<int>{40}));
  EXPECT_EQ(ui.Events, 3);
}
