/*
 * Tests what happens when a designed yarn is accepted, how its slot is named and checked, and how
 * hairs are drawn on its preview. The first test edits a working copy of a yarn and hands it to
 * ApplyVirtualYarnDesign, which writes it into the document and may pass the new count on to other
 * yarns. The hair test composes a preview from a plain strip, then compares hairy copies with that
 * untouched source by counting opaque pixels.
 */
#include "simulation/VirtualYarnDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "document/DM.h"
#include "imaging/DibImage.h"

namespace {

// Sets the first colour after InitVirtualYarn so that the test knows its exact bytes, and builds
// CountText from the record's own fields so that text and number agree at the start.
void DesignVirtualYarn(TParamYarnImage& y, float count, std::uint8_t l) {
  InitVirtualYarn(y, cuNm, 1, RGBColor(l, l, l), "Coton", count);
  y.Colours[0] = {l, 128, 128, 255};
  y.CountText = BuildCountText(y.Count, y.CountUnit, y.Plies);
}

int DesignOpaquePixels(const TDibImage& p) {
  int n = 0;
  for (int y = 0; y < p.GetHeight(); ++y)
    for (int x = 0; x < p.GetWidth(); ++x) n += p.GetScanLine(y)[4 * x + 3] == 255;
  return n;
}

}  // namespace

// Yarns 0, 1 and 3 start at Nm 40 and yarn 2 at Nm 20. Sharing goes by the count the edited slot
// had before the change: with sameCount, yarns 1 and 3 follow from 40 to 12, and yarn 2 stays at
// 20.
TEST(VirtualYarnDesign, OkRebuildsTheSlotAndPassesTheCountToYarnsOfTheSameCountOnly) {
  for (bool sameCount : {false, true}) {
    TDM dm{std::make_unique<TFabricDocument>(7)};
    dm.NewDobbyFabric();
    auto& d = dm.Doc();
    d.WeftColourCount = 4;
    auto& yarns = d.WeftYarnParams[1];
    DesignVirtualYarn(yarns[0], 40, 100);
    DesignVirtualYarn(yarns[1], 40, 150);
    DesignVirtualYarn(yarns[2], 20, 150);
    DesignVirtualYarn(yarns[3], 40, 150);
    d.WeftYarnFiles[1][0] = "old name";

    TParamYarnImage work;
    // Editing a copy leaves yarns[0] at its old count until the design is applied. CountText is
    // not set here, so the "Nm 12" expected below has to be rebuilt from Count.
    CopyVirtualYarnDefinition(yarns[0], work);
    work.Count = 12;
    work.Colours[0] = {60, 150, 110, 255};
    ApplyVirtualYarnDesign(dm, work, {false, 1, 0}, sameCount);

    EXPECT_TRUE(yarns[0].IsVirtual);
    ASSERT_TRUE(yarns[0].Picture);
    EXPECT_EQ(yarns[0].CountText, "Nm 12");
    EXPECT_EQ(yarns[0].Colours[0][0], 60);
    EXPECT_NE(d.ColourwayWeftColours[1][0], TColor(0)) << "the slot's colour from the new picture";
    EXPECT_EQ(yarns[1].CountText, sameCount ? "Nm 12" : "Nm 40");
    EXPECT_EQ(yarns[1].Count, sameCount ? 12.0f : 40.0f);
    EXPECT_EQ(yarns[1].Colours[0][0], 150) << "only the count passes on";
    EXPECT_EQ(yarns[2].CountText, "Nm 20") << "another count keeps its own";
    EXPECT_EQ(yarns[3].CountText, sameCount ? "Nm 12" : "Nm 40");
    if (sameCount) {
      ASSERT_TRUE(yarns[1].Picture) << "a yarn whose count changed gets its picture again";
    }
    EXPECT_TRUE(dm.Modified());
  }
}

TEST(VirtualYarnDesign, NameOfTheSlot) {
  TParamYarnImage y;
  y.IsVirtual = true;
  EXPECT_EQ(DesignerYarnName(y, "Mon fil"), "Mon fil");
  y.IsVirtual = false;
  EXPECT_EQ(DesignerYarnName(y, "/yarns/laine/Laine rouge.fil"), "Laine rouge");
  EXPECT_EQ(DesignerYarnName(y, "C:\\fils\\Coton.fil"), "Coton");
  EXPECT_EQ(DesignerYarnName(y, "ab"), "");
  // Both numbers count from zero, so MaxColourSlots itself is already out of range and the last
  // valid slot is one less in each.
  EXPECT_FALSE(ValidVirtualYarnSlot({true, -1, 0}));
  EXPECT_FALSE(ValidVirtualYarnSlot({true, 0, MaxColourSlots}));
  EXPECT_TRUE(ValidVirtualYarnSlot({false, MaxColourways - 1, MaxColourSlots - 1}));
}

TEST(VirtualYarnDesign, HairsFromTheOpaquePixels) {
  EXPECT_DOUBLE_EQ(YarnHairFactor(830, 2), 40.0);
  EXPECT_EQ(YarnHairFactor(0, 14), 0.0) << "a hand-made record without a count";
  EXPECT_EQ(YarnHairFactor(30, 0), 0.0);

  TDibImage yarn;
  CreateDib32(yarn, 200, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint8_t px[4] = {90, 140, 120, 255};
      std::memcpy(yarn.GetScanLine(y) + 4 * x, px, 4);
    }
  auto source = ComposeYarnPreview(yarn);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetHeight(), YarnPreviewRows);
  // The 20 yarn rows land on rows 65 to 84. The rows next to them are transparent but carry
  // lightness 255.
  EXPECT_EQ(source->GetScanLine(64)[3], 0);
  EXPECT_EQ(source->GetScanLine(64)[0], 255);
  EXPECT_EQ(source->GetScanLine(65)[3], 255);
  EXPECT_EQ(source->GetScanLine(84)[3], 255);
  EXPECT_EQ(source->GetScanLine(85)[3], 0);
  const int yarnPixels = DesignOpaquePixels(*source);
  ASSERT_EQ(yarnPixels, 200 * 20);

  // A fixed seed makes the hairs the same on each run; the lambda answers 0 for n below 1, which
  // avoids a modulo by zero.
  std::mt19937 g(4);
  const auto random = [&](int n) { return n < 1 ? 0 : int(g() % unsigned(n)); };
  // In each round one of factor, length and density is zero, and that alone must prevent hairs.
  for (auto [factor, length, density] : {std::tuple{0.0, 30, 50}, std::tuple{40.0, 0, 50}, std::tuple{40.0, 30, 0}}) {
    TDibImage target;
    target.CloneFrom(*source);
    AddYarnHairs(*source, target, factor, length, density, random);
    EXPECT_EQ(DesignOpaquePixels(target), yarnPixels) << "no hairs";
  }
  TDibImage target;
  target.CloneFrom(*source);
  AddYarnHairs(*source, target, 40.0, 5, 100, random);
  const int haired = DesignOpaquePixels(target);
  EXPECT_GT(haired, yarnPixels) << "hairs reach past the yarn";
  // Hairs take the colour of the pixel they grow from.
  bool foreign = false;
  for (int y = 0; y < YarnPreviewRows; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint8_t* p = target.GetScanLine(y) + 4 * x;
      // The strip has a single colour, so an opaque pixel of another colour cannot have been taken
      // from the yarn.
      if (p[3] == 255 && (p[0] != 90 || p[1] != 140 || p[2] != 120)) foreign = true;
    }
  EXPECT_FALSE(foreign);
}
