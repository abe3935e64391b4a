/*
 * Compares the main window's rectangle for several monitor layouts with values worked out by hand;
 * with fewer than two monitors there is no rectangle.
 */
#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, SpansTheFirstTwoMonitorsWithTheFirstOnesHeight) {
  struct {
    const char* what;
    std::vector<TScreenRect> monitors;
    // Left edge and width cover both monitors, top and height are the first one's: -1280 and 1280
    // + 1920 = 3200.
    std::optional<TScreenRect> window;
  } cases[] = {
      {"no monitor", {}, std::nullopt},
      {"one monitor: maximised", {{0, 0, 1920, 1080}}, std::nullopt},
      {"second on the left", {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}}, TScreenRect{-1280, 0, 3200, 1080}},
      {"second on the right", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, TScreenRect{0, 0, 3200, 1080}},
      {"second lower, on the right", {{0, 0, 1600, 900}, {1600, 200, 1920, 1200}}, TScreenRect{0, 0, 3520, 900}},
      {"a third one is not covered", {{100, 50, 1000, 800}, {1100, 0, 1000, 800}, {2100, 0, 800, 600}},
       TScreenRect{100, 50, 2000, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(MainWindowPlacement(c.monitors), c.window) << c.what;
}
