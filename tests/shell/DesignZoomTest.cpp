/*
 * Checks that zoom menu labels match their percents and that typed text becomes a whole percent
 * from 5 to 800.
 */
#include <gtest/gtest.h>

#include "shell/DesignZoom.h"

namespace {

TEST(DesignZoom, EveryMenuItemDrawsAtThePercentItShows) {
  for (const auto& item : DesignZoomItems()) EXPECT_EQ(std::to_string(item.Tag) + "%", item.Text);
  EXPECT_EQ(DesignZoomItems().front().Tag, 5);
}

TEST(DesignZoom, CustomZoomIsAnIntegerWithinTheMenusRange) {
  struct {
    const char* text;
    int percent;
  } cases[] = {{"abc", 100}, {"", 100}, {"250", 250}, {" 40 ", 40}, {"0", 5}, {"-20", 5}, {"5000", 800}, {"12.5", 100}};
  // Text that is no whole number, such as 12.5, gives 100; numbers out of range are clamped, so 0
  // gives 5.
  for (const auto& c : cases) EXPECT_EQ(CustomZoomPercent(c.text), c.percent) << c.text;
}

}  // namespace
