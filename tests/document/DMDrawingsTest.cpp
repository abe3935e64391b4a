#include <gtest/gtest.h>

#include <algorithm>

#include "DataModuleFixture.h"
#include "colour/CMProfile.h"
#include "document/DM.h"
#include "document/DibDiagramCanvas.h"
#include "imaging/DibImage.h"

namespace {

// A 2-shaft plain weave, warp slots 0 and 1 alternating, weft slot 2 then no weft.
void PlainWeave(TDM& dm) {
  auto& d = dm.Doc();
  d.ShaftCount = 2;
  d.PegPlanPicks = 2;
  d.PegPlan = {{0, 1}, {1, 0}};
  d.DraftingRepeat = 2;
  d.Drafting[0] = 0;
  d.Drafting[1] = 1;
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 2;
  d.WeftSequence[1] = 255;
  d.WarpColourCount = 2;
  d.WeftColourCount = 3;
  d.ColourwayWarpColours[0][0] = 0x0000C8;  // red 200
  d.ColourwayWarpColours[0][1] = 0x00C800;  // green 200
  d.ColourwayWeftColours[0][2] = 0xFF0000;  // blue
  dm.RepeatAllSequences();
}

// Records the canvas calls of the technical diagram.
struct TCanvasLog : IDiagramCanvas {
  struct TShape {
    bool ellipse;
    TColor colour;
    int x1, y1, x2, y2;
  };
  std::vector<TShape> shapes;
  TColor brush = 0;
  void SetBrushColor(TColor c) override { brush = c; }
  void Rectangle(int x1, int y1, int x2, int y2) override { shapes.push_back({false, brush, x1, y1, x2, y2}); }
  void Ellipse(int x1, int y1, int x2, int y2) override { shapes.push_back({true, brush, x1, y1, x2, y2}); }
  const TShape* At(int x, int y) const {
    const TShape* found = nullptr;
    for (const auto& s : shapes)
      if (!s.ellipse && x >= s.x1 && x < s.x2 && y >= s.y1 && y < s.y2) found = &s;
    return found;
  }
};

}  // namespace

TEST(Drawdown, ShowsWeftOnLoweredPointsAndWarpElsewhere) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  TDibImage image;
  dm->DrawColourDrawdown(image, 4, 0, 4);
  ASSERT_EQ(image.GetBitCount(), 32);
  ASSERT_EQ(image.GetWidth(), 4);
  const std::uint32_t red = 0xFFC80000, green = 0xFF00C800, blue = 0xFF0000FF;
  // Pick 0 is the bottom row: shaft 0 raised, so end 0 shows its warp, end 1 the weft.
  EXPECT_EQ(Pixel(image, 0, 3), red);
  EXPECT_EQ(Pixel(image, 1, 3), blue);
  EXPECT_EQ(Pixel(image, 2, 3), red);
  // Pick 1 has no weft: the warp shows across the whole row.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(image, x, 2), x % 2 ? green : red) << x;
}

TEST(Drawdown, DarkeningIsCappedSoThatEveryWarpPixelGoesBlack) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  TDibImage image;
  dm->DrawColourDrawdown(image, 2, 300, 2);
  EXPECT_EQ(Pixel(image, 0, 1), 0xFF000000u);
  EXPECT_EQ(Pixel(image, 1, 1), 0xFF0000FFu) << "the weft is not darkened";
  EXPECT_EQ(Pixel(image, 1, 0), 0xFF000000u);
  dm->DrawColourDrawdown(image, 2, 100, 2);
  EXPECT_EQ(Pixel(image, 0, 1), 0xFF640000u) << "200 - 100";
}

TEST(Drawdown, FirstEndAtRightIsTheRightmostColumn) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  dm->Settings.FirstEndAtRight = true;
  TDibImage image;
  dm->DrawColourDrawdown(image, 3, 0, 1);
  EXPECT_EQ(Pixel(image, 2, 0), 0xFFC80000u);  // end 0, raised on pick 0
  EXPECT_EQ(Pixel(image, 1, 0), 0xFF0000FFu);  // end 1
}

TEST(Drawdown, SelvedgesShiftTheWarpColoursUnlessIndependent) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  dm->Doc().LeftSelvedgeEnds = 1;
  dm->Doc().WeftSequence[0] = 255;
  dm->RepeatWeftSequence();
  TDibImage image;
  dm->DrawColourDrawdown(image, 2, 0, 1);
  EXPECT_EQ(Pixel(image, 0, 0), 0xFFC80000u);
  dm->Settings.IndependentSelvedges = false;
  dm->DrawColourDrawdown(image, 2, 0, 1);
  EXPECT_EQ(Pixel(image, 0, 0), 0xFF00C800u);
}

TEST(TechnicalDiagram, CellSizeFollowsThePercentageWithAFloor) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  TCanvasLog log;
  dm->DrawTechnicalDiagram(log, 50, true, false);
  EXPECT_EQ(dm->DiagramCellSize, 10);
  dm->DrawTechnicalDiagram(log, 1, true, false);
  EXPECT_EQ(dm->DiagramCellSize, 1);
}

TEST(TechnicalDiagram, CompactDrawsTheWeaveRepeatFromTheBottom) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  TCanvasLog log;
  dm->DrawTechnicalDiagram(log, 50, true, false);
  ASSERT_EQ(log.shapes.size(), 4u);
  // Pick 0 on the lower row: end 0 raised (black), end 1 lowered (white).
  EXPECT_EQ(log.At(0, 10)->colour, 0x000000u);
  EXPECT_EQ(log.At(10, 10)->colour, 0xFFFFFFu);
  EXPECT_EQ(log.At(0, 0)->colour, 0xFFFFFFu);
  dm->DrawTechnicalDiagram(log = {}, 50, true, true);
  EXPECT_EQ(log.At(0, 10)->colour, 0x0000C8u) << "coloured: the warp yarn";
  EXPECT_EQ(log.At(10, 10)->colour, 0xFF0000u) << "coloured: the weft yarn";
}

TEST(TechnicalDiagram, FullDiagramPlacesTheBands) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  auto& d = dm->Doc();
  d.TotalEnds = 4;
  d.DentingRepeat = 2;
  d.Denting[0] = 0;
  d.Denting[1] = 1;
  d.WarpBeams[1] = 1;
  d.RegulatorRepeat = 2;
  d.RegulatorSequence[1] = 1;
  TCanvasLog log;
  dm->DrawTechnicalDiagram(log, 50, false, false);
  const int h = 10, y0 = 3 * h;
  const int x0 = y0 + 5 * h, x1 = y0 + 6 * h;
  // Drafting: shaft 0 on the lower row (first shaft at the bottom), blue inside the repeat.
  EXPECT_EQ(log.At(x0, h)->colour, 0xFF0000u);
  EXPECT_EQ(log.At(x0, 0)->colour, 0xFFFFFFu);
  EXPECT_EQ(log.At(x1, 0)->colour, 0xFF0000u);
  // Warp colour band two cells high, with the beam dot on end 1.
  EXPECT_EQ(log.At(x0, y0 + h + 5)->colour, 0x0000C8u);
  int dots = 0;
  for (const auto& s : log.shapes) dots += s.ellipse ? 1 : 0;
  EXPECT_EQ(dots, 1);
  // Denting: navy for 0, light blue for 1 inside the repeat.
  EXPECT_EQ(log.At(x0, y0 + 3 * h)->colour, 0x800000u);
  EXPECT_EQ(log.At(x1, y0 + 3 * h)->colour, 0xFFB3B3u);
  // Weave and peg plan upward from the weave base; regulator column.
  const int base = h * (2 + 5) + y0;
  EXPECT_EQ(log.At(x0, base - h)->colour, 0x000000u);
  EXPECT_EQ(log.At(x1, base - h)->colour, 0xFFFFFFu);
  EXPECT_EQ(log.At(0, base - h)->colour, 0x000000u) << "peg plan: shaft 0 raised on pick 0";
  EXPECT_EQ(log.At(y0 + 3 * h, base - h)->colour, 0xFFFFFFu);
  EXPECT_EQ(log.At(y0 + 3 * h, base - 2 * h)->colour, 0x800000u) << "regulator pick";
  // Ends drawn: min(max(2, 2), max(2, 2, 4)) = 2.
  EXPECT_EQ(log.At(y0 + 7 * h, 0), nullptr);
}

TEST(TechnicalDiagram, LeavesAJacquardCardAsItIs) {
  auto dm = MakeDM();
  dm->NewJacquardFabric();
  auto& d = dm->Doc();
  d.Drafting[0] = 5;
  TCanvasLog log;
  dm->DrawTechnicalDiagram(log, 50, true, false);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
  EXPECT_EQ(d.Drafting[0], 5);
  EXPECT_EQ(log.At(0, 10)->colour, 0x000000u) << "weave from the card";
  dm->ComposeWeaveMatrix();
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
}

TEST(TechnicalDiagram, DrawsIntoADib) {
  auto dm = MakeDM();
  PlainWeave(*dm);
  TDibImage image;
  ASSERT_TRUE(CreateDib32(image, 20, 20));
  TDibDiagramCanvas canvas(image);
  dm->DrawTechnicalDiagram(canvas, 50, true, false);
  EXPECT_EQ(Pixel(image, 5, 15), 0xFF000000u);
  EXPECT_EQ(Pixel(image, 15, 15), 0xFFFFFFFFu);
  canvas.SetBrushColor(0x0000FF);
  canvas.Ellipse(0, 0, 10, 10);
  EXPECT_EQ(Pixel(image, 5, 5), 0xFFFF0000u);
  EXPECT_NE(Pixel(image, 0, 0), 0xFFFF0000u) << "corners stay outside the ellipse";
}

namespace {

// A profile that prints every Lab colour as the one RGB triple.
std::shared_ptr<TCMProfile> FlatProfile(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto p = std::make_shared<TCMProfile>();
  p->LabToRGBTable = std::make_unique<std::uint8_t[]>(TCMProfile::TableBytes);
  for (std::size_t i = 0; i < TCMProfile::TableBytes; i += 3) {
    p->LabToRGBTable[i] = r;
    p->LabToRGBTable[i + 1] = g;
    p->LabToRGBTable[i + 2] = b;
  }
  p->LabToRGBIsTable = true;
  p->SelectConverters();
  return p;
}

struct TProfileSwap {
  std::shared_ptr<TCMProfile> Printer = PrinterProfile, Display = DisplayProfile;
  ~TProfileSwap() {
    PrinterProfile = Printer;
    DisplayProfile = Display;
  }
};

}  // namespace

TEST(YarnColour, GoesThroughThePrinterProfileUnlessTheDisplayFlagIsSet) {
  TProfileSwap swap;
  auto dm = MakeDM();
  dm->Doc().WarpYarnParams[3][40].DisplayLab = {255, 128, 128};
  dm->Doc().WeftYarnParams[3][2].DisplayLab = {255, 128, 128};
  PrinterProfile = FlatProfile(0x11, 0x22, 0x33);
  DisplayProfile = FlatProfile(0x44, 0x55, 0x66);
  // R + 256 G + 65536 B, slots past the 32 colours included.
  EXPECT_EQ(dm->GetWarpYarnColor(3, 40), 0x332211u);
  EXPECT_EQ(dm->GetWeftYarnColor(3, 2), 0x332211u);
  dm->Settings.ReportUsesDisplayProfile = true;
  EXPECT_EQ(dm->GetWarpYarnColor(3, 40), 0x665544u);
  EXPECT_EQ(dm->GetWeftYarnColor(3, 2), 0x665544u);
  // Without a profile the standard conversion: Lab white is RGB white.
  PrinterProfile.reset();
  DisplayProfile.reset();
  EXPECT_EQ(dm->GetWarpYarnColor(3, 40), 0xFFFFFFu);
  EXPECT_EQ(dm->GetWarpYarnColor(-1, 0), 0xFFFFFFu);
  EXPECT_EQ(dm->GetWeftYarnColor(0, 256), 0xFFFFFFu);
}

TEST(YarnComposition, PercentAndMaterialJoinedBySlashes) {
  TParamYarnImage y;
  EXPECT_EQ(TDM::FormatYarnComposition(y), "");
  y.MaterialCount = 2;
  y.Materials[0] = {"Coton", 60};
  y.Materials[1] = {"Laine", 40};
  EXPECT_EQ(TDM::FormatYarnComposition(y), "60% Coton / 40% Laine");
  y.MaterialCount = 1;
  EXPECT_EQ(TDM::FormatYarnComposition(y), "60% Coton");
  // A count past the ten entries of the record reads only those ten.
  y.MaterialCount = 1000;
  const std::string all = TDM::FormatYarnComposition(y);
  EXPECT_EQ(std::count(all.begin(), all.end(), '/'), 9);
}
