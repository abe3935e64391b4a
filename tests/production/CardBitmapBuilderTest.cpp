// The card pictures: tie-up orders, centring, mirror, fringes, zones, row
// order, the weft mixer and the machine limits; the exported BMP read back by
// ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../imaging/ImageMagick.h"
#include "ProductionFixture.h"
#include "document/DMServices.h"
#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"
#include "production/CardBitmapBuilder.h"

namespace {

// A jacquard card of picks x ends where pick p lifts end p mod ends only, so
// that the pick at which a design hook lifts names the end it copies.
std::unique_ptr<TFabricDocument> DiagonalCard(int picks, int ends) {
  auto d = MakeFabric(TFabricRecipe{});
  d->JacquardMode = true;
  d->PegPlanPicks = picks;
  d->DraftingRepeat = ends;
  ResizeMatrix(d->WeaveMatrix, picks, ends, 1);
  // A 0 in WeaveMatrix is a lifted point. With 4 picks and 3 ends, picks 0 to 3 lift ends 0, 1, 2
  // and 0.
  for (int p = 0; p < picks; ++p) d->WeaveMatrix[std::size_t(p)][std::size_t(p % ends)] = 0;
  return d;
}

// Reads a palette index from a picture of 1 or 8 bits a pixel. In a 1-bit row the leftmost pixel
// is the top bit of its byte: x = 10 reads bit 5 of byte 1.
int PixelIndex(const TDibImage& pic, int x, int y) {
  const std::uint8_t* row = pic.GetScanLine(y);
  return pic.GetBitCount() == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
}

// The first pick (pick order) at which column x is lifted (index 1), or -1.
int LiftedPick(const TDibImage& pic, int x) {
  // This holds only for pictures with pick y in row y and index 1 for lifted, such as the Bonas
  // card. The generic card has its rows the other way up and 0 for lifted.
  for (int y = 0; y < pic.GetHeight(); ++y)
    if (PixelIndex(pic, x, y) == 1) return y;
  return -1;
}

TJacquardMachine DesignMachine(int hooks, int depth = 16) {
  TJacquardMachine m;
  m.HookCount = hooks;
  m.HookGridDepth = depth;
  m.ResizeHookTable(0);
  // All hooks start as design hooks; tests overwrite single entries to put other kinds between
  // them.
  std::fill(m.HookTypes.begin(), m.HookTypes.end(), HookDesign);
  return m;
}

}  // namespace

TEST(CardBitmapBuilder, CentringStartsAtTheCentredEnd) {
  auto d = DiagonalCard(4, 4);
  TJacquardMachine m = DesignMachine(10);
  m.CentreDesign = true;
  TCardBuilder b(m, *d);
  EXPECT_EQ(b.CentreStartEnd(), 3);
  TDibImage pic;
  b.BuildBonasCardBitmap(pic);
  std::vector<int> ends;
  for (int h = 0; h < 10; ++h) ends.push_back(LiftedPick(pic, h));
  // Two whole repeats of 4 ends take 8 of the 10 hooks and leave one on each side: hook 0 copies
  // end 3, hooks 1 to 8 the two repeats, hook 9 end 0.
  EXPECT_EQ(ends, (std::vector<int>{3, 0, 1, 2, 3, 0, 1, 2, 3, 0}));
  m.CentreDesign = false;
  EXPECT_EQ(TCardBuilder(m, *d).CentreStartEnd(), 0);
}

TEST(CardBitmapBuilder, MixedTieUpGivesUpperHalvesEvenEndsAndLowerHalvesOdd) {
  auto d = DiagonalCard(64, 64);
  TJacquardMachine m = DesignMachine(32);
  m.TieUpMode = tuMixed;
  TCardBuilder b(m, *d);
  TDibImage pic;
  b.BuildBonasCardBitmap(pic);
  for (int h = 0; h < 32; ++h) {
    const int column = h / 16, row = h % 16;
    // In each column of 16 hooks the first 8 take the even ends and the last 8 the odd ends of the
    // same 16. Hook 3 gets end 6, hook 11 end 7, and hook 19, which is row 3 of column 1, end 22.
    const int expected = row < 8 ? 16 * column + 2 * row : 16 * column + 2 * (row - 8) + 1;
    EXPECT_EQ(LiftedPick(pic, h), expected) << h;
    EXPECT_EQ(b.DesignHookOrder[std::size_t(h)], expected);
  }
}

TEST(CardBitmapBuilder, MirrorMapsCounters0And100ToEnd99) {
  auto d = DiagonalCard(100, 100);
  TJacquardMachine m = DesignMachine(101);
  // Flag 1 mirrors the ends: counter c takes end 99 - c mod 100, so counter 100 begins the next
  // repeat at end 99 again.
  m.CardExportFlags[1] = 1;
  TDibImage pic;
  TCardBuilder(m, *d).BuildBonasCardBitmap(pic);
  EXPECT_EQ(LiftedPick(pic, 0), 99);
  EXPECT_EQ(LiftedPick(pic, 1), 98);
  EXPECT_EQ(LiftedPick(pic, 100), 99);
}

TEST(CardBitmapBuilder, FringeLiftsGrowByOnePickInBothRowOrders) {
  auto d = DiagonalCard(8, 2);
  d->WeftRepeat = 8;
  // 255 marks a pick without weft, here picks 3 and 4.
  for (int p = 0; p < 8; ++p) d->WeftSequence[std::size_t(p)] = p == 3 || p == 4 ? 255 : 0;
  TJacquardMachine m = DesignMachine(3);
  m.HookTypes[2] = HookFringe;
  TDibImage bonas, generic;
  TCardBuilder(m, *d).BuildBonasCardBitmap(bonas);
  TCardBuilder(m, *d).BuildCardBitmap(generic, false, false);
  for (int p = 0; p < 8; ++p) {
    // The fringe hook is up on the two picks without weft and stays up for one more, pick 5.
    const bool up = p >= 3 && p <= 5;
    EXPECT_EQ(PixelIndex(bonas, 2, p), up ? 1 : 0) << p;
    // The generic picture holds pick p in row 7 - p and shows lifted as 0, so both the row and the
    // value are reversed.
    EXPECT_EQ(PixelIndex(generic, 2, 7 - p), up ? 0 : 1) << p;
    // Design hooks rest on the picks without weft.
    if (p == 3 || p == 4) {
      // By the weave alone pick 3 would lift end 1 and pick 4 end 0, so a sum of 0 shows that the
      // missing weft overrides it.
      EXPECT_EQ(PixelIndex(bonas, 0, p) + PixelIndex(bonas, 1, p), 0);
    }
  }
}

TEST(CardBitmapBuilder, JC5ZonesStartOnByteBoundaries) {
  auto d = DiagonalCard(2, 2);
  TJacquardMachine m = DesignMachine(1344);
  EXPECT_EQ(TCardBuilder(m, *d).JC5CardWidth(), 1344);
  for (int h = 1340; h < 1344; ++h) m.HookTypes[std::size_t(h)] = HookFunction;
  TCardBuilder b(m, *d);
  // The 1340 design hooks round up to 1344 columns and the 4 function hooks to 8, which makes
  // 1352.
  EXPECT_EQ(b.JC5CardWidth(), 1352);
  const auto columns = b.JC5Columns();
  EXPECT_EQ(columns[1339], 1339);
  // Four padding columns follow hook 1339, so the function zone starts at column 1344 and not at
  // 1340.
  EXPECT_EQ(columns[1340], 1344);
  EXPECT_EQ(columns[1343], 1347);
  TDibImage pic;
  b.BuildJC5CardBitmap(pic);
  EXPECT_EQ(pic.GetWidth(), 1352);
  // One zone off: unused hooks form their own zone.
  m.CardExportFlags[0] = 0;
  m.HookTypes[0] = HookUnused;
  // The unused hook 0 fills a zone of 8 columns by itself, which moves design hook 1 to column 8.
  EXPECT_EQ(TCardBuilder(m, *d).JC5Columns()[1], 8);
}

TEST(CardBitmapBuilder, GenericPictureHasPick1InTheBottomRow) {
  auto d = DiagonalCard(3, 3);
  TJacquardMachine m = DesignMachine(3);
  TDibImage pic;
  TCardBuilder(m, *d).BuildCardBitmap(pic, false, false);
  ASSERT_EQ(pic.GetBitCount(), 1);
  EXPECT_EQ(pic.PaletteColor(0), 0xFF0000u);
  EXPECT_EQ(pic.PaletteColor(1), 0xC0C0C0u);
  for (int p = 0; p < 3; ++p)
    for (int h = 0; h < 3; ++h) EXPECT_EQ(PixelIndex(pic, h, 2 - p), h == p ? 0 : 1);
  // A code no machine knows (from a foreign configuration) lifts nothing.
  m.HookTypes[1] = 99;
  TCardBuilder(m, *d).BuildCardBitmap(pic, false, false);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(PixelIndex(pic, 1, y), 1);
  m.HookTypes[1] = HookDesign;
  // Invert, then flip: lifted points become 1, pick 1 on top.
  TCardBuilder(m, *d).BuildCardBitmap(pic, true, true);
  // After the flip row 0 is pick 0, which lifts hook 0 and leaves hook 1 down.
  EXPECT_EQ(PixelIndex(pic, 0, 0), 1);
  EXPECT_EQ(PixelIndex(pic, 1, 0), 0);
}

TEST(CardBitmapBuilder, DistributorsFollowTheMixerAndAnEmptyRowUsesTheColoursSelector) {
  auto d = DiagonalCard(4, 2);
  d->MixerImage = std::make_shared<TZBitmap>();
  ResetMixerImage(*d->MixerImage);
  // Colour 0 alternates selectors 2 and 5; colour 1 has an empty row.
  d->MixerImage->SetByte(1, 15, 2);
  d->MixerImage->SetByte(2, 15, 5);
  // The 16 in first place ends the row of colour 1 at once, hence its length of 0 below.
  d->MixerImage->SetByte(1, 14, 16);
  d->WeftRepeat = 4;
  const std::uint8_t weft[] = {0, 0, 1, 0};
  for (int p = 0; p < 4; ++p) d->WeftSequence[std::size_t(p)] = weft[p];
  TJacquardMachine m = DesignMachine(4);
  // Types 202, 205 and 201 are the hooks of selectors 2, 5 and 1.
  m.HookTypes = {202, 205, 201, 3};
  TCardBuilder b(m, *d);
  EXPECT_EQ(b.MixerSequenceLength(0), 2);
  EXPECT_EQ(b.MixerSequenceLength(1), 0);
  TDibImage pic;
  b.BuildBonasCardBitmap(pic);
  // The weft runs 0, 0, 1, 0. Colour 0 takes selector 2, then 5; colour 1 has no sequence and
  // takes selector 1, its own number; the last pick of colour 0 wraps round to selector 2.
  const int expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  for (int p = 0; p < 4; ++p)
    for (int h = 0; h < 3; ++h) EXPECT_EQ(PixelIndex(pic, h, p), expected[p][h]) << p << "," << h;
}

TEST(CardBitmapBuilder, SelvedgeWeavesHoldOnRegulatorPicksWhenAsked) {
  auto d = DiagonalCard(5, 1);
  d->RegulatorRepeat = 5;
  const std::uint8_t reg[] = {0, 1, 1, 0, 0};
  for (int p = 0; p < 5; ++p) d->RegulatorSequence[std::size_t(p)] = reg[p];
  TJacquardMachine m = DesignMachine(1);
  m.HookTypes = {11};
  // A 1 x 8 weave: its row k from the bottom is lifted only for k = 1.
  auto w = std::make_shared<TDibImage>();
  w->CreateDib(1, 8, 8, BI_RGB, 256);
  for (int y = 0; y < 8; ++y) w->SetByte(0, y, y == 6 ? 0 : 255);
  m.SelvedgeWeaves[0] = w;
  m.SelvedgesFromRegulator = true;
  TDibImage pic;
  TCardBuilder(m, *d).BuildBonasCardBitmap(pic);
  // Rows 0, 0, 0, 1, 2: the two regulator picks repeat row 0.
  EXPECT_EQ((std::vector<int>{PixelIndex(pic, 0, 0), PixelIndex(pic, 0, 1), PixelIndex(pic, 0, 2), PixelIndex(pic, 0, 3),
                              PixelIndex(pic, 0, 4)}),
            (std::vector<int>{0, 0, 0, 1, 0}));
  m.SelvedgesFromRegulator = false;
  TCardBuilder(m, *d).BuildBonasCardBitmap(pic);
  // Without the flag the weave moves on at every pick, so pick 1 already reads the lifted row 1.
  EXPECT_EQ(PixelIndex(pic, 0, 1), 1);
}

TEST(CardBitmapBuilder, GrosseCardAddsWeftColourAndRegulatorColumns) {
  auto d = DiagonalCard(2, 2);
  d->WeftRepeat = 2;
  d->WeftSequence[0] = 3;
  d->WeftSequence[1] = 0;
  d->RegulatorRepeat = 2;
  d->RegulatorSequence[1] = 1;
  TJacquardMachine m = DesignMachine(4);
  TDibImage pic;
  TCardBuilder(m, *d).BuildGrosseCardBitmap(pic);
  // The 4 hook columns are followed by 64 more, in which weft colour c has column 4 + c.
  ASSERT_EQ(pic.GetWidth(), 68);
  EXPECT_EQ(PixelIndex(pic, 0, 0), 0);  // lifted
  EXPECT_EQ(PixelIndex(pic, 1, 0), 1);
  // Pick 0 has colour 3 and pick 1 colour 0, which mark columns 7 and 4. A mark here is index 1,
  // whereas a lifted hook is index 0.
  EXPECT_EQ(PixelIndex(pic, 4 + 3, 0), 1);
  EXPECT_EQ(PixelIndex(pic, 4 + 0, 1), 1);
  EXPECT_EQ(PixelIndex(pic, 4 + 32, 0), 0);
  EXPECT_EQ(PixelIndex(pic, 4 + 34, 1), 1);
}

TEST(CardBitmapBuilder, CardsBeyondTheMachineAreRefused) {
  auto d = DiagonalCard(2, 2);
  TJacquardMachine m = DesignMachine(8);
  // An empty result means that the card fits the machine; a value is a refusal.
  EXPECT_FALSE(CheckCardLimits(m, *d).has_value());
  d->PegPlanPicks = MaxCardPicks + 1;
  EXPECT_TRUE(CheckCardLimits(m, *d).has_value());
  // Each fault is undone before the next is set, so that every refusal has a single cause.
  d->PegPlanPicks = 2;
  m.HeadCount = 2;  // the table still holds one head
  EXPECT_TRUE(CheckCardLimits(m, *d).has_value());
  m.HeadCount = 1;
  m.HookGridDepth = 65;
  EXPECT_TRUE(CheckCardLimits(m, *d).has_value());
  // A card without picks is refused as well as one with too many.
  d->PegPlanPicks = 0;
  m.HookGridDepth = 16;
  EXPECT_TRUE(CheckCardLimits(m, *d).has_value());
}

TEST(CardBitmapBuilder, ExportedBmpReadsBackAsTheBuiltCard) {
  // Under CI a missing ImageMagick fails the test, because a skip there would hide that the export
  // went unchecked.
  if (!imagemagick::Available()) {
    if (std::getenv("CI")) FAIL() << "ImageMagick is missing";
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  auto d = DiagonalCard(5, 3);
  TJacquardMachine m = DesignMachine(13);
  m.HookTypes[11] = HookUnused;
  TDibImage pic;
  TCardBuilder(m, *d).BuildCardBitmap(pic, false, false);
  const std::string path = TestFolder("bmp") + "card.bmp";
  ASSERT_TRUE(pic.SaveToFile(path));
  EXPECT_EQ(imagemagick::Identify("%w %h", path), "13 5");
  const auto rgb = imagemagick::Pixels(path, "rgb");
  ASSERT_EQ(rgb.size(), std::size_t(13 * 5 * 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) {
      // The pixels come row by row from the top, 3 bytes each: x = 2, y = 1 starts at byte (13 +
      // 2) * 3 = 45.
      const std::uint8_t* px = &rgb[std::size_t((y * 13 + x) * 3)];
      const bool red = px[0] == 255 && px[1] == 0 && px[2] == 0;
      const bool silver = px[0] == 192 && px[1] == 192 && px[2] == 192;
      ASSERT_TRUE(red || silver) << x << "," << y;
      EXPECT_EQ(red, PixelIndex(pic, x, y) == 0) << x << "," << y;
      // Pick p lifts end p mod 3 on design hooks (hook 11 is unused): the picture's row 4 - p.
      const int designCounter = x < 11 ? x : x - 1;
      // Hook 12 has design counter 11 because hook 11 is left out of the count. It copies end 11
      // mod 3 = 2 and is red in row 2, which is pick 2.
      EXPECT_EQ(red, x != 11 && designCounter % 3 == (4 - y) % 3) << x << "," << y;
    }
}

TEST(CardBitmapBuilder, RebuildsInPlaceAPictureOfTheCardsSize) {
  auto d = DiagonalCard(3, 3);
  TJacquardMachine m = DesignMachine(16);
  TDibImage pic;
  TCardBuilder(m, *d).BuildJC5CardBitmap(pic);
  const std::uint8_t* bits = pic.Bits();
  TCardBuilder(m, *d).BuildJC5CardBitmap(pic);
  // An equal address shows that the second build wrote into the pixel storage of the first.
  EXPECT_EQ(pic.Bits(), bits);
  EXPECT_EQ(PixelIndex(pic, 1, 1), 1);
  // Another kind of picture is made anew with its own palette.
  TCardBuilder(m, *d).BuildCardBitmap(pic, false, false);
  EXPECT_EQ(pic.PaletteColor(0), 0xFF0000u);
  // Hook 1 is lifted on pick 1, which is the middle of three rows in either order. The JC5 card
  // shows that as 1 above, the generic card as 0.
  EXPECT_EQ(PixelIndex(pic, 1, 1), 0);
}

TEST(CardBitmapBuilder, WideDesignRunsCopyTheirEndsHookByHook) {
  // Words of 64 hooks inside one run are read from the ends as bits: check
  // every hook against the design counter, runs broken by other hooks included.
  auto d = DiagonalCard(9, 7);
  TJacquardMachine m = DesignMachine(300);
  // These four hooks leave design runs of 148, 79 and 69 hooks. Each is longer than a 64-hook
  // word, and none starts on a byte boundary.
  m.HookTypes[0] = 200;
  m.HookTypes[1] = 201;
  m.HookTypes[150] = HookUnused;
  m.HookTypes[230] = HookRegulator;
  for (bool mirror : {false, true}) {
    m.CardExportFlags[1] = mirror ? 1 : 0;
    for (int member = 0; member < 2; ++member) {
      TDibImage pic;
      TCardBuilder b(m, *d);
      if (member == 0) b.BuildBonasCardBitmap(pic);
      else b.BuildCardBitmap(pic, false, false);
      int counter = 0;
      for (int h = 0; h < 300; ++h) {
        // The counter moves only on design hooks: hook 2 copies end 0, and hook 151, with counter
        // 148, copies end 148 mod 7 = 1 when not mirrored.
        if (m.HookTypes[std::size_t(h)] != HookDesign) continue;
        // The mirror flag acts on the Bonas card alone: there counter 0 takes end 6, while the
        // generic card keeps end 0.
        const int end = member == 0 && mirror ? 6 - counter % 7 : counter % 7;
        ++counter;
        for (int p = 0; p < 9; ++p) {
          const bool up = end == p % 7;
          // Brings both cards to pick order with 1 for lifted; the generic one is read from row 8
          // - p and its index inverted.
          const int value = member == 0 ? PixelIndex(pic, h, p) : 1 - PixelIndex(pic, h, 8 - p);
          ASSERT_EQ(value, up ? 1 : 0) << "hook " << h << " pick " << p << " mirror " << mirror << " member " << member;
        }
      }
    }
  }
}
