#include "simulation/CutEdges.h"

#include <gtest/gtest.h>

#include "SimulationTestSupport.h"
#include "colour/CMProfile.h"
#include <cstring>

namespace {

const std::uint32_t Cloth = LabPixel(100, 128, 128, 255);
const std::uint32_t LeftMark = LabPixel(1, 128, 128, 255);
const std::uint32_t RightMark = LabPixel(2, 128, 128, 255);
const std::uint32_t TopMark = LabPixel(3, 128, 128, 255);
const std::uint32_t BottomMark = LabPixel(4, 128, 128, 255);

// Fully opaque borders, so every border pixel is drawn: a q x r left/right
// pair and r x q top/bottom pair, q = 2, r = 4, made by a print preparation
// whose scale is 1.
struct TBorders {
  TDibImage left, right, top, bottom;
  TCutEdgePictures pictures;
  TBorders() {
    FillSolid(left, 2, 4, LeftMark);
    FillSolid(right, 2, 4, RightMark);
    FillSolid(top, 4, 2, TopMark);
    FillSolid(bottom, 4, 2, BottomMark);
    // Each with one clear pixel: pictures with an alpha mask of their own.
    PixelRowOf(left, 2)[0] = 0;
    PixelRowOf(right, 3)[0] = 0;
    PixelRowOf(top, 1)[0] = 0;
    PixelRowOf(bottom, 0)[0] = 0;
    pictures = {&left, &right, &top, &bottom};
  }
};

// Physical sizes chosen so that q = Round(2 x 3.9 / 4 x W / (Pw / 2.5)) = 2
// and r = Round(H / (Ph / 2.5) x 3.9) = 4.
void Prepare(TCutEdges& edges, const TBorders& b, int bandWidth, std::int64_t pictureHeight) {
  edges.PrepareForPrint(b.pictures, bandWidth, pictureHeight, double(pictureHeight) * 2.5 * 3.9 / 4,
                        double(bandWidth) * 2.5 * 3.9 / 4, TBackgroundFill{});
}

TEST(CutEdges, PrintScaleGivesDepthAndPeriod) {
  TBorders b;
  TCutEdges e;
  Prepare(e, b, 10, 8);
  EXPECT_EQ(e.LeftEdge().GetWidth(), 2);
  EXPECT_EQ(e.LeftEdge().GetHeight(), 4);
  EXPECT_EQ(e.BottomEdge().GetWidth(), 4);
  EXPECT_EQ(e.BottomEdge().GetHeight(), 2);
}

TEST(CutEdges, AllFourBordersOutsideEconomicModeOnlyLeftAndBottomInside) {
  TBorders b;
  TCutEdges e;
  Prepare(e, b, 10, 8);
  for (bool economic : {false, true}) {
    TDibImage band;
    FillSolid(band, 10, 8, Cloth);
    e.Draw(band, 0, 8, economic);
    EXPECT_EQ(PixelAt(band, 0, 4), LeftMark) << economic;
    EXPECT_EQ(PixelAt(band, 9, 4), economic ? Cloth : RightMark) << economic;
    EXPECT_EQ(PixelAt(band, 5, 0), economic ? Cloth : TopMark) << economic;
    EXPECT_EQ(PixelAt(band, 5, 7), BottomMark) << economic;
    EXPECT_EQ(PixelAt(band, 5, 4), Cloth) << economic;
  }
}

TEST(CutEdges, BandAwayFromTopAndBottomDrawsOnlySides) {
  TBorders b;
  TCutEdges e;
  Prepare(e, b, 10, 40);
  TDibImage band;
  FillSolid(band, 10, 8, Cloth);
  e.Draw(band, 16, 40, false);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(PixelAt(band, 5, y), Cloth);
  EXPECT_EQ(PixelAt(band, 1, 3), LeftMark);
}

TEST(CutEdges, PictureNarrowerThanTheBorderDrawsOnlyColumnsInside) {
  TBorders b;
  TCutEdges e;
  Prepare(e, b, 10, 8);  // q = 2
  TDibImage band;
  FillSolid(band, 1, 8, Cloth);
  e.Draw(band, 0, 8, false);
  // The right border starts at column -1: its second column lands on 0.
  EXPECT_EQ(PixelAt(band, 0, 4), RightMark);
}

TEST(CutEdges, PlainBorderPictureIsAMaskInTheBackgroundColour) {
  // A 24-bit border: white is cut away (drawn in the background), black lets the fabric show.
  TDibImage mask;
  CreateDib24(mask, 2, 4);
  for (int y = 0; y < 4; ++y) std::memset(mask.GetScanLine(y), 0xFF, 3);  // column 0 white
  TCutEdgePictures pictures{&mask, &mask, &mask, &mask};
  TCutEdges e;
  e.PrepareForPrint(pictures, 10, 8, 8 * 2.5 * 3.9 / 4, 10 * 2.5 * 3.9 / 4, TBackgroundFill{});
  TDibImage band;
  FillSolid(band, 10, 8, Cloth);
  e.Draw(band, 0, 8, true);
  EXPECT_EQ(PixelAt(band, 0, 4), 0xFF8080FFu);  // Lab white, opaque
  EXPECT_EQ(PixelAt(band, 1, 4), Cloth);
}

TEST(CutEdges, ConversionReportsFailureOnceAndLeavesEmptyPicturesAlone) {
  int failures = 0;
  TDibImage empty;
  EXPECT_FALSE(ConvertResult(empty, nullptr, 1, [&] { ++failures; }));
  EXPECT_EQ(failures, 0);
  TDibImage picture;
  FillSolid(picture, 2, 2, Cloth);
  EXPECT_FALSE(ConvertResult(picture, nullptr, 1, [&] { ++failures; }));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(PixelAt(picture, 1, 1), Cloth);
}

}  // namespace
