// The CCI files: the shaft masks, and the SF2, warper and loom files of
// small fabrics written out by hand.
#include "production/CciFiles.h"

#include <gtest/gtest.h>

#include "ProductionFixture.h"
#include "platform/UserInterface.h"

namespace {

using TLines = std::vector<std::string>;

// Two picks on four shafts, three weft picks, three warp ends with colour 1 on beam 1.
std::unique_ptr<TFabricDocument> CciFabric(std::vector<std::uint8_t> weft, std::vector<std::uint8_t> regulator, int weftColours) {
  TFabricRecipe r;
  r.Rows = {"1100", "0011"};
  r.Weft = std::move(weft);
  // Regulator and Density hold one entry per weft pick, and Density picks from Densities by index:
  // {0, 1, 0} gives 20, 12.5 and 20.
  r.Regulator = std::move(regulator);
  r.Density = {0, 1, 0};
  r.Densities = {20, 12.5L};
  r.WeftColours = weftColours;
  auto d = MakeFabric(r);
  d->WarpRepeat = 3;
  // The pattern 0, 1, 0 runs through the whole sequence, so the repeat of three has its middle end
  // in colour 1.
  for (std::size_t i = 0; i < d->WarpSequence.size(); ++i) d->WarpSequence[i] = std::uint8_t(i % 3 == 1);
  d->WarpBeams[1] = 1;
  // Each colourway gets its own values, so an expected RGB line shows which one a builder read: 0
  // to 15 in red is weft colourway 0, 50 and up is weft colourway 2, and 100 and up is warp
  // colourway 2.
  d->CurrentColourway = 2;
  for (int k = 0; k < 16; ++k) {
    d->ColourwayWeftColours[0][std::size_t(k)] = RGBColor(std::uint8_t(k), 10, 20);
    d->ColourwayWeftColours[2][std::size_t(k)] = RGBColor(std::uint8_t(50 + k), 0, 0);
    d->ColourwayWarpColours[0][std::size_t(k)] = RGBColor(1, 1, 1);
    d->ColourwayWarpColours[2][std::size_t(k)] = RGBColor(std::uint8_t(100 + k), 0, 255);
  }
  return d;
}

TLines CciRun(const char* fmt, int from, int count) {
  TLines l;
  for (int k = from; k < from + count; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, k);
    l.push_back(text);
  }
  return l;
}

TLines CciJoin(std::initializer_list<TLines> parts) {
  TLines all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(CciFiles, ShaftMasksSplitAtShaftSixteenAndStopAtTwenty) {
  TFabricRecipe r;
  r.Rows = {"1100000000000001000000", "0000000000000000000100", "0000000000000000000011"};
  auto d = MakeFabric(r);
  // Shafts 0, 1 and 15 are raised. The first fifteen shafts fill the first mask (1 + 2 = 3), and
  // shaft 15 starts the second mask at bit 0.
  EXPECT_EQ(CciShaftMasks(*d, 0), (std::array<int, 2>{3, 1}));
  // Shaft 19 is bit 4 of the second mask, 16, and the last one that fits; the next row raises only
  // shafts 20 and 21 and gives no bits.
  EXPECT_EQ(CciShaftMasks(*d, 1), (std::array<int, 2>{0, 16}));
  EXPECT_EQ(CciShaftMasks(*d, 2), (std::array<int, 2>{0, 0}));
  // Shafts beyond the fabric's count are never set.
  d->ShaftCount = 15;
  EXPECT_EQ(CciShaftMasks(*d, 0), (std::array<int, 2>{3, 0}));
  // Threads per centimetre times 2.54, without trailing zeros: 20 gives 50.8.
  EXPECT_EQ(CciInchDensity(20), "50.8");
  EXPECT_EQ(CciInchDensity(12.5L), "31.75");
  EXPECT_EQ(CciInchDensity(0), "0");
}

TEST(CciFiles, Sf2FileOfOneBeamWithFirstColourwayWefts) {
  const auto d = CciFabric({0, 255, 2}, {1, 0, 0}, 3);
  // The rows 1100 and 0011 become the masks 3 and 12. A weft line starts with the colour plus one,
  // or 0 for a pick without weft (255), and ends with the pick's regulator value.
  const TLines head = {"<info,2>", "Exported by ZA-Zavuv Summit", "http://www.zelmora.example", "<shedding,2,4>", "3,0", "12,0",
                       "<weft,3,3>", "1,0,1", "0,0,0", "3,0,0", "<weft rgb,3>", "0,10,20", "1,10,20", "2,10,20"};
  const TLines tail = CciJoin({{"<warp rgb,8>"}, CciRun("%d,0,255", 100, 8),
                               {"<weftdensity,3,true,0,cm>", "   20.00", "   12.50", "   20.00", "<Pdensity,0,true,0,inch>"}});
  // Beam 0 lists the two ends of colour 0 as "1". Beam 1 has the single end of colour 1, and beam
  // 2 has none but still gets its header.
  EXPECT_EQ(BuildCciSf2Lines(*d, 0), CciJoin({head, {"<warp,2>", "1", "1"}, tail}));
  EXPECT_EQ(BuildCciSf2Lines(*d, 1), CciJoin({head, {"<warp,1>", "2"}, tail}));
  EXPECT_EQ(BuildCciSf2Lines(*d, 2), CciJoin({head, {"<warp,0>"}, tail}));
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("cci");
  ASSERT_TRUE(WriteCciSf2File(folder + "A.sf2", *d, 0));
  const std::string text = FileText(folder + "A.sf2");
  EXPECT_EQ(text.substr(0, 10), "<info,2>\r\n");
  EXPECT_EQ(text.substr(text.size() - 26), "<Pdensity,0,true,0,inch>\r\n");
}

TEST(CciFiles, WarperFileCodesWeftsAboveEightInTheSecondField) {
  // Colour 9 is the tenth colour, and 10 - 8 = 2 goes into the second field. The RGB list stops at
  // eight colours although the fabric has ten.
  const auto d = CciFabric({0, 255, 9}, {1, 0, 0}, 10);
  EXPECT_EQ(BuildCciWarperLines(*d, "/w/WARP1.sf2", 1, "2026/1/5"),
            CciJoin({{"<info,4>", "WARP1", "2026/1/5", "Exported by ZA-Zavuv Summit", "http://www.zelmora.example", "<shedding,2,4>",
                      "3,0", "12,0", "<weft,3,10>", "1,0,1", "0,0,0", "0,2,0", "<weft rgb,8>"},
                     CciRun("%d,0,0", 50, 8),
                     {"<warp,1>", "2", "<warp rgb,8>"},
                     CciRun("%d,0,255", 100, 8),
                     {"<weftdensity,3,true,0,cm>", "   20.00", "   12.50", "   20.00"}}));
}

TEST(CciFiles, LoomFileOneLinePerPickOfTheCardRepeat) {
  auto d = CciFabric({2, 255, 2, 255}, {0, 0, 1, 1}, 3);
  d->DensityRepeat = 2;
  // The two-row peg plan runs twice over the four picks, and the two densities alternate with it.
  // In the third field weft colour 2 counts as 3 and a pick without weft as 512. The extra 256
  // stands on the second and third picks, although Regulator is 1 on the third and fourth.
  const TLines picks = {"3,0,3,50.8", "12,0,768,31.75", "3,0,259,50.8", "12,0,512,31.75"};
  EXPECT_EQ(BuildCciLoomLines(*d, {"ZELMORA INC."}, false, true), CciJoin({{"\f", "ZELMORA INC.", "\f", "4,0,3,0"}, picks}));
  // The peg plan's two picks, and no comment.
  EXPECT_EQ(BuildCciLoomLines(*d, {}, true, false), (TLines{"\f", "\f", "2,0,3,0", "3,0,3,50.8", "12,0,768,31.75"}));
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("cci-loom");
  ASSERT_TRUE(WriteCciLoomFile(folder + "A.slf", *d, {"X"}, true, false));
  EXPECT_EQ(FileText(folder + "A.slf"), "\f\r\nX\r\n\f\r\n2,0,3,0\r\n3,0,3,50.8\r\n12,0,768,31.75\r\n");
}

}  // namespace
