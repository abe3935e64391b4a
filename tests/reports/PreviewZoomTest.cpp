/*
 * Checks how the zoom box's item or typed text becomes a zoom, how a factor is written back as a
 * percentage, and which factor fits a page into a view.
 */
#include "reports/PreviewZoom.h"

#include <gtest/gtest.h>

TEST(PreviewZoom, TypedPercentAndTheLastTwoItems) {
  struct {
    int Item;
    const char* Text;
    std::optional<TPreviewZoom> Expected;
  } cases[] = {
      {-1, "150 %", TPreviewZoom{TPreviewZoomMode::Factor, 1.5}},
      {4, "150%", TPreviewZoom{TPreviewZoomMode::Factor, 1.5}},
      {-1, " 75", TPreviewZoom{TPreviewZoomMode::Factor, 0.75}},
      {6, "whatever it reads", TPreviewZoom{TPreviewZoomMode::PageWidth, 1}},
      {7, "", TPreviewZoom{TPreviewZoomMode::WholePage, 1}},
      {-1, "", std::nullopt},
      {-1, "abc", std::nullopt},
      {-1, "0 %", std::nullopt},
  };
  // Item 6 or 7 decides by itself, whatever the text says; otherwise the percentage is parsed, and
  // empty, non-numeric or zero input gives no zoom.
  for (const auto& c : cases) EXPECT_EQ(PreviewZoomFromBox(c.Item, c.Text), c.Expected) << c.Text;
  EXPECT_EQ(PreviewZoomItems().size(), 8u);
  EXPECT_EQ(PreviewZoomItems()[4], "150%");
  EXPECT_EQ(PreviewZoomText(1.5), "150%");
  EXPECT_EQ(PreviewZoomText(0.333), "33%");
}

TEST(PreviewZoom, FitFactorsOfAnA4Page) {
  // A4 at 96 dpi is 793.7 x 1122.5 pixels.
  EXPECT_NEAR(PreviewFitFactor(TPreviewZoomMode::PageWidth, 2100, 2970, 813, 400, 96), 1.0, 1e-3);
  // 20 pixels of the view are kept free: (581 - 20) / 1122.5 is about 0.5. The width would allow
  // about 2.5, so the smaller factor wins.
  EXPECT_NEAR(PreviewFitFactor(TPreviewZoomMode::WholePage, 2100, 2970, 2000, 581, 96), 0.5, 1e-3);
  // The page's height, however narrow the view.
  EXPECT_NEAR(PreviewFitFactor(TPreviewZoomMode::PageHeight, 2100, 2970, 100, 581, 96), 0.5, 1e-3);
  EXPECT_EQ(PreviewPageText(3, 12), "3 / 12");
}
