// The card import: cards read back from the files the export writes, the
// machine configuration's hook list and weave columns, and the card applied
// to the fabric straight or through the configuration. The loom functions
// are checked against the export's own function hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/CardImport.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"

namespace {

// The process id in the name keeps two runs going at the same time out of each other's files.
// Clearing the directory first means leftovers under the same id cannot be read back as a result.
// The caller removes it as its last step.
std::filesystem::path CardImportDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("cardimport-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// caller reads the file back.
void CardImportWrite(const std::filesystem::path& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lifts hook x on pick p when x * 5 + p * 3 divides by 7: hooks 0, 7 and 14 on pick 0, hooks 5 and
// 12 on pick 1. The pattern moves from pick to pick and is not symmetric, so a swapped, mirrored
// or shifted card differs from it. Being fixed, it can be built again for comparison instead of
// being kept.
TCardBits CardImportPattern(int columns, int picks) {
  TCardBits c;
  c.Resize(columns, picks);
  for (int p = 0; p < picks; ++p)
    for (int x = 0; x < columns; ++x) c.SetLifted(p, x, (x * 5 + p * 3) % 7 == 0);
  return c;
}

// The counts are taken from the list before it is moved into the machine, because its size can't
// be relied on afterwards. The bitmap type adds no function hooks, so the configuration read back
// has exactly the hooks given here unless a test changes the type.
TJacquardMachine CardImportMachine(std::vector<std::uint8_t> hooks) {
  TJacquardMachine m;
  m.HookCount = m.HooksInUse = std::int32_t(hooks.size());
  m.HookTypes = std::move(hooks);
  m.MachineType = mtBitmap;
  return m;
}

// Goes through the written file bytes, so the tests see what an import would see and not the
// machine in memory. A refused file records a failure and yields an empty configuration, which
// avoids dereferencing an empty optional but leaves the caller without hooks.
TImportConfiguration CardImportConfiguration(const TJacquardMachine& m) {
  auto c = ParseImportConfiguration(WriteMachineConfig(m));
  EXPECT_TRUE(c.has_value());
  return c ? *c : TImportConfiguration{};
}

TEST(CardImport, StraightImportTurnsTheBottomRowIntoPickZero) {
  const TCardBits card = CardImportPattern(1344, 600);
  TFabricDocument d;
  // A regulator mark set beforehand shows that the import clears old marks: it must be 0
  // afterwards, as a plain card says nothing about the regulator.
  d.RegulatorSequence[3] = 1;
  ApplyCardStraight(d, card);
  EXPECT_EQ(d.PegPlanPicks, 600);
  EXPECT_EQ(d.DraftingRepeat, 1344);
  EXPECT_EQ(d.RegulatorRepeat, 600);
  EXPECT_EQ(d.DensityRepeat, 600);
  EXPECT_EQ(d.RegulatorSequence[3], 0);
  // Both sizes are asserted, not just expected, because the loop below indexes up to pick 599 and
  // end 1343.
  ASSERT_EQ(d.WeaveMatrix.size(), 600u);
  ASSERT_EQ(d.WeaveMatrix[0].size(), 1344u);
  // Pick 0 of the card is its first pick, drawn at the bottom: a lifted hook is 0.
  for (int p : {0, 1, 599})
    for (int e : {0, 5, 7, 1343}) EXPECT_EQ(d.WeaveMatrix[std::size_t(p)][std::size_t(e)], card.Lifted(p, e) ? 0 : 1) << p << " " << e;
}

// The refusal has to come before anything is written, so a caller that catches it still has its
// old weave.
TEST(CardImport, RefusesAnEmptyCardAndLeavesTheWeave) {
  TFabricDocument d;
  const TMatrix before = d.WeaveMatrix;
  EXPECT_THROW(ApplyCardStraight(d, TCardBits{}), ERefusedValue);
  EXPECT_EQ(d.WeaveMatrix, before);
}

// With real functions on the left, 32 hooks are put before the 64 ground hooks: 96 in all, hooks 0
// to 31 being functions, hook 32 giving column 0 and hook 95 column 63. Virtual functions add
// nothing to the length. They overwrite hooks 32 to 63, which leaves 32 ground hooks for the
// weave.
TEST(CardImport, PicanolFunctionsOnTheLeftComeBeforeTheGroundHooks) {
  TJacquardMachine m = CardImportMachine(std::vector<std::uint8_t>(64, HookDesign));
  m.MachineType = mtJC5;
  m.LoomConfiguration = lcPicanol;
  m.FunctionsOnRight = false;
  m.VirtualFunctions = false;
  const TImportConfiguration c = CardImportConfiguration(m);
  ASSERT_EQ(c.Hooks.size(), 96u);
  EXPECT_EQ(c.Hooks[31], HookFunction);
  EXPECT_EQ(c.Hooks[32], HookDesign);
  EXPECT_EQ(c.Columns[32], 0);
  EXPECT_EQ(c.Columns[95], 63);
  // Virtual functions on the right take the last hooks in place.
  m.VirtualFunctions = true;
  m.FunctionsOnRight = true;
  const TImportConfiguration v = CardImportConfiguration(m);
  ASSERT_EQ(v.Hooks.size(), 64u);
  EXPECT_EQ(v.Hooks[31], HookDesign);
  EXPECT_EQ(v.Hooks[32], HookFunction);
  EXPECT_EQ(v.GroundHooks(), 32);
  // A bitmap machine adds none.
  m.MachineType = mtBitmap;
  EXPECT_EQ(CardImportConfiguration(m).Hooks.size(), 64u);
}

// The first byte is the version: 11 is read, while 12 gives an empty result that the caller can
// report. A damaged file is a different outcome and throws.
TEST(CardImport, ConfigurationOfANewerVersionIsRefused) {
  TBytes bytes = WriteMachineConfig(CardImportMachine({3, 3}));
  bytes[0] = 12;
  EXPECT_FALSE(ParseImportConfiguration(bytes).has_value());
  bytes[0] = 11;
  EXPECT_TRUE(ParseImportConfiguration(bytes).has_value());
  // The version byte is back at 11 here, so it is the cut to ten bytes that causes the error.
  EXPECT_THROW(ParseImportConfiguration(TBytes(bytes.begin(), bytes.begin() + 10)), EWeaveError);
}

TEST(CardImport, MixedTieUpGivesEachBlockEvenThenOddColumns) {
  // 32 entries of depth 16; entry 1 is a selvedge and gives no column.
  std::vector<std::uint8_t> hooks(32, HookDesign);
  hooks[1] = 11;
  // The even and odd columns are counted separately across the blocks. Entries 0 to 7 hold seven
  // ground hooks, which take 0, 2, 4 up to 12, so entry 16 goes on with 14. Entries 8 to 15 take 1
  // to 15, so entry 24 gets 17. The selvedge's 0 looks like a real column, so the hook type must
  // be checked before a column is used.
  const auto columns = AssignImportColumns(hooks, tuMixed, 16);
  EXPECT_EQ(columns[0], 0);
  EXPECT_EQ(columns[1], 0);
  EXPECT_EQ(columns[2], 2);
  EXPECT_EQ(columns[7], 12);
  EXPECT_EQ(columns[16], 14);  // block 1 carries on with the even columns
  EXPECT_EQ(columns[8], 1);
  EXPECT_EQ(columns[15], 15);
  EXPECT_EQ(columns[24], 17);
  // Straight and custom number the ground hooks in order.
  for (int mode : {tuStraight, tuCustom}) {
    // Entry 1 is skipped in the count, so entry 2 gets column 1 and the last of the 32 entries
    // gets 30.
    const auto straight = AssignImportColumns(hooks, mode, 16);
    EXPECT_EQ(straight[2], 1);
    EXPECT_EQ(straight[31], 30);
  }
}

// The import's columns are compared with a formula and with the builder's own order, so a change
// made alike on both sides still fails against the formula.
TEST(CardImport, MixedTieUpReadsBackTheColumnsTheExportGaveAtEveryDepth) {
  // Columns of the grid are D hooks deep whatever D: the upper half of each
  // takes the even ends in turn, the lower half the odd ones, as on export.
  for (int depth : {4, 12, 14, 16}) {
    const int L = 3 * depth, H = depth / 2;
    const std::vector<std::uint8_t> hooks(std::size_t(L), HookDesign);
    const auto columns = AssignImportColumns(hooks, tuMixed, depth);
    TJacquardMachine m;
    m.HookCount = m.HooksInUse = L;
    m.HeadCount = 1;
    m.HookGridDepth = depth;
    m.HookTypes = hooks;
    m.TieUpMode = tuMixed;
    TFabricDocument d(1);
    d.JacquardMode = true;
    d.PegPlanPicks = 1;
    d.DraftingRepeat = L;
    d.WeaveMatrix.assign(1, std::vector<std::uint8_t>(std::size_t(L), 1));
    const TCardBuilder exported(m, d);
    for (int i = 0; i < L; ++i) {
      const int b = i / depth, r = i % depth;
      // With depth 4, H is 2. Hook 5 is row 1 of block 1, in the upper half, and gets 2 * (2 + 1)
      // = 6. Hook 6 is row 2, in the lower half, and gets 2 * (2 + 0) + 1 = 5.
      const int expected = r < H ? 2 * (b * H + r) : 2 * (b * H + r - H) + 1;
      EXPECT_EQ(columns[std::size_t(i)], expected) << "depth " << depth << " hook " << i;
      EXPECT_EQ(columns[std::size_t(i)], exported.DesignHookOrder[std::size_t(i)]) << "depth " << depth << " hook " << i;
    }
  }
}

TEST(CardImport, ConfigurationPlacesGroundHooksWithMirrorAndFlip) {
  // Hooks: regulator, ground, fringe, ground, selector 200, selector 201.
  TJacquardMachine m = CardImportMachine({HookRegulator, HookDesign, HookFringe, HookDesign, 200, 201});
  m.CardExportFlags[1] = 1;  // mirror
  TCardBits card;
  card.Resize(6, 3);
  card.SetLifted(0, 1, true);  // ground hook 0 raised on pick 0
  card.SetLifted(0, 0, true);  // regulator on pick 0
  card.SetLifted(1, 2, true);  // fringe on pick 1: no weft on pick 2
  card.SetLifted(1, 5, true);  // selector 201 on pick 1
  TFabricDocument d;
  ApplyCardThroughConfiguration(d, card, CardImportConfiguration(m), nullptr);
  EXPECT_EQ(d.DraftingRepeat, 2);
  EXPECT_EQ(d.WeftRepeat, 3);
  // Mirrored: ground hook 0 fills the last column.
  EXPECT_EQ(d.WeaveMatrix[0][1], 0);
  EXPECT_EQ(d.WeaveMatrix[0][0], 1);
  EXPECT_EQ(d.RegulatorSequence[0], 1);
  EXPECT_EQ(d.RegulatorSequence[1], 0);
  EXPECT_EQ(d.WeftSequence[0], 0);
  // Selector 201 stands for weft 1, its distance from 200. Pick 0 lifts no selector and stays at
  // weft 0.
  EXPECT_EQ(d.WeftSequence[1], 1);
  // The selector carries on, after the fringe of pick 1 marked pick 2 empty.
  EXPECT_EQ(d.WeftSequence[2], 1);

  // Mirror is switched off again so that flip is seen alone. Ground hook 0 is back in column 0,
  // and pick 0 of the three picks lands on row 2.
  m.CardExportFlags[1] = 0;
  m.CardExportFlags[2] = 1;  // flip
  TFabricDocument f;
  ApplyCardThroughConfiguration(f, card, CardImportConfiguration(m), nullptr);
  EXPECT_EQ(f.WeaveMatrix[2][0], 0);
  EXPECT_EQ(f.WeaveMatrix[0][0], 1);
}

TEST(CardImport, ConfigurationWithoutGroundHookIsRefused) {
  TFabricDocument d;
  const TMatrix before = d.WeaveMatrix;
  // The card is four hooks wide like the list, so a width mismatch does not explain the refusal:
  // no hook here can supply a weave column.
  EXPECT_THROW(ApplyCardThroughConfiguration(d, CardImportPattern(4, 2), CardImportConfiguration(CardImportMachine({0, 4, 8, 0})), nullptr),
               ERefusedValue);
  EXPECT_EQ(d.WeaveMatrix, before);
}

// A weft w is held in row 7 - w, with one cell for each selector hook. A lifted selector reads as
// 0 and an unlifted one as 255, so lifting 200 and 202 gives the pattern of row 5, weft 2.
TEST(CardImport, BinaryLattageMapsTheSelectorPatternToAWeft) {
  TJacquardMachine m = CardImportMachine({HookDesign, 200, 201, 202, 203});
  TCardBits card;
  card.Resize(5, 2);
  card.SetLifted(0, 1, true);  // 200
  card.SetLifted(0, 3, true);  // 202
  TBinaryLattage l;
  // Weft 2 is row 5: the pattern (0, 255, 0, 255).
  l.Toggle(5, 0);
  l.Toggle(5, 2);
  EXPECT_EQ(l.WeftOf({0, 255, 0, 255}), 2);
  // Several untouched rows match the pattern of no lifted selector, and the lowest weft number
  // wins, here 0 from row 7.
  EXPECT_EQ(l.WeftOf({255, 255, 255, 255}), 0);
  TFabricDocument d;
  // Preset to a value the lattage can't give, so the check on pick 1 proves that the import wrote
  // it.
  d.WeftSequence[1] = 9;
  l.Toggle(7, 3);  // row 7 no longer matches the empty pattern
  ApplyCardThroughConfiguration(d, card, CardImportConfiguration(m), &l);
  EXPECT_EQ(d.WeftSequence[0], 2);
  EXPECT_EQ(d.WeftSequence[1], 1);  // row 6 is all 255
  // The lattage keeps its cells through its picture file.
  EXPECT_EQ(TBinaryLattage::FromBmp(l.ToBmp()).Cells, l.Cells);
  // A card picture of five hooks by eight picks is a valid bitmap but no lattage, and is refused
  // rather than cut to fit.
  EXPECT_THROW(TBinaryLattage::FromBmp(CardBitsToBmp(CardImportPattern(5, 8))), EFileError);
}

// One pick to encode with the export's function hooks and decode again. Density and Regulator are
// compared only where the loom's layout carries them.
struct TLoomCase {
  int Loom;
  int Mode;  // the loom option
  int Selector, Density;
  bool Regulator;
};

// If, say, 8 function hooks stood in front on a grid 16 deep, the first ground hook would fall in
// the lower half and take column 1 instead of 0. The import must therefore lay its grid over the
// list with the function hooks included, as the builder does.
TEST(CardImport, FunctionHooksOnTheLeftOfAMixedTieUpKeepTheExportColumns) {
  // The export lays the grid over the hook list with its function hooks; a
  // count that is not a whole grid column moves every ground hook's place.
  struct {
    int loom, machine;
  } cases[] = {{lcToyota, mtJC5}, {lcToyota, mtJC6}, {lcPicanol, mtJC5}, {lcPanter, mtJC6}, {lcDornier, mtJC5}};
  for (const auto& k : cases) {
    TJacquardMachine m = CardImportMachine(std::vector<std::uint8_t>(48, HookDesign));
    m.MachineType = k.machine;
    m.LoomConfiguration = k.loom;
    m.HookGridDepth = 16;
    m.TieUpMode = tuMixed;
    m.FunctionsOnRight = false;
    m.VirtualFunctions = false;
    const TImportConfiguration c = CardImportConfiguration(m);
    TFabricDocument d(1);
    d.JacquardMode = true;
    d.PegPlanPicks = 1;
    d.DraftingRepeat = 48;
    d.WeaveMatrix.assign(1, std::vector<std::uint8_t>(48, 1));
    // Must come after the configuration is taken and before the builder is made. It puts the
    // function hooks into the machine's own list, whereas the configuration adds them itself from
    // a list that holds ground hooks alone.
    TFunctionHookInsertion added(m, JC5FunctionHookCount(m));
    const TCardBuilder exported(m, d);
    // The hook lists have to agree first, since the columns below are compared by position in
    // them.
    ASSERT_EQ(c.Hooks, m.HookTypes) << "loom " << k.loom;
    for (std::size_t i = 0; i < c.Hooks.size(); ++i) {
      if (c.Hooks[i] == HookDesign) {
        EXPECT_EQ(c.Columns[i], exported.DesignHookOrder[i]) << "loom " << k.loom << " machine " << k.machine << " hook " << i;
      }
    }
  }
}

TEST(CardImport, SelectorsAndRegulatorOfTheExportReadBackOnTheirPick) {
  // The shuttle loom's card carries each pick's selectors and regulator one
  // pick ahead; read back, they land on the pick they came from.
  for (int loom : {lcStandard, lcNavette}) {
    TJacquardMachine m = CardImportMachine({200, 201, 202, 203, HookRegulator, HookDesign, HookDesign});
    m.LoomConfiguration = loom;
    TFabricDocument d(1);
    d.JacquardMode = true;
    d.PegPlanPicks = 4;
    d.DraftingRepeat = 2;
    d.WeaveMatrix = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
    d.WeftRepeat = 4;
    d.RegulatorRepeat = 4;
    // The four wefts differ, and neither sequence equals itself moved by one pick. A card read one
    // pick off would give wefts 0, 3, 1, 2 and regulators 1, 1, 0, 0, and fail.
    const std::uint8_t weft[] = {2, 0, 3, 1}, regulator[] = {0, 1, 1, 0};
    for (int p = 0; p < 4; ++p) {
      d.WeftSequence[std::size_t(p)] = weft[p];
      d.RegulatorSequence[std::size_t(p)] = regulator[p];
    }
    TDibImage picture;
    TCardBuilder(m, d).BuildCardBitmap(picture, false, false);
    TFabricDocument back;
    // The configuration comes from the same machine as the card, loom included, so the import can
    // tell whether the selectors and regulator have to be moved back.
    ApplyCardThroughConfiguration(back, CardBitsFromPicture(picture, 0, true), CardImportConfiguration(m), nullptr);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(back.WeftSequence[std::size_t(p)], weft[p]) << "loom " << loom << " pick " << p;
      EXPECT_EQ(back.RegulatorSequence[std::size_t(p)], regulator[p]) << "loom " << loom << " pick " << p;
      EXPECT_EQ(back.WeaveMatrix[std::size_t(p)], d.WeaveMatrix[std::size_t(p)]) << "loom " << loom << " pick " << p;
    }
  }
}

// Each case encodes one pick with the export's function hooks, lays them to the right of eight
// ground hooks as a one-pick card, and expects the import to recover the selector. Selector 255
// has to come back as 255 as well, and not as weft 0.
TEST(CardImport, FunctionHooksOfTheExportDecodeToTheSamePick) {
  const TLoomCase cases[] = {
      {lcDornier, 0, 7, 5, true},          {lcSulzerSmit, 0, 3, 0, false},     {lcSulzerSmit, 0, 255, 0, false},
      {lcPicanol, 0, 12, 9, false},        {lcPicanol, 1, 4, 15, true},        {lcRubanBonas, 0, 2, 0, true},
      {lcSomet, 0, 10, 0, true},           {lcSomet, 0, 255, 0, false},        {lcSomet, 0, 6, 0, false},
      {lcVamatex, 0, 15, 3, true},         {lcVamatex, 1, 11, 0, false},       {lcVamatex, 1, 255, 0, false},
      {lcVamatex, 1, 0, 0, false},         {lcBonasRecommendation, 0, 255, 0, true},
      {lcBonasRecommendation, 0, 11, 0, false}, {lcSpecialFunctions, 0, 5, 3, true},
  };
  for (const auto& k : cases) {
    TJacquardMachine m = CardImportMachine(std::vector<std::uint8_t>(8, HookDesign));
    m.MachineType = mtJC6;
    m.LoomConfiguration = k.Loom;
    m.LoomModes.fill(k.Mode);
    m.FunctionsOnRight = true;
    // This loom has no fixed layout, so the test fills the table that both directions use. For
    // selector 5 and density 3 the entries that matter are (5, 6) and (24, 21), with (20, 17) for
    // the regulator.
    if (k.Loom == lcSpecialFunctions) {
      // Column s answers selector s, column 20 the regulator and column 21 + d density d (below 8).
      for (int s = 0; s < 16; ++s) m.MachineFunctionTable[std::size_t(FunctionTableIndex(s, s + 1))] = 1;
      m.MachineFunctionTable[std::size_t(FunctionTableIndex(20, 17))] = 1;
      for (int dd = 0; dd < 8; ++dd) m.MachineFunctionTable[std::size_t(FunctionTableIndex(21 + dd, 18 + dd))] = 1;
    }
    TFabricDocument source;
    source.DensitySequence[0] = std::uint8_t(k.Density);
    source.RegulatorSequence[0] = k.Regulator ? 1 : 0;
    const TMachineFunctionHooks F = ComputeMachineFunctionHooks(m, source, k.Selector, 0);
    const TImportConfiguration c = CardImportConfiguration(m);
    const int n = JC5FunctionHookCount(m);
    // The import must have appended as many hooks as the export counts; otherwise the function
    // bits set from column 8 on would be read under the wrong hooks.
    ASSERT_EQ(int(c.Hooks.size()), 8 + n) << k.Loom;
    TCardBits card;
    card.Resize(8 + n, 1);
    for (int i = 0; i < n; ++i) card.SetLifted(0, 8 + i, F[std::size_t(i)] == 255);
    TFabricDocument d;
    ApplyCardThroughConfiguration(d, card, c, nullptr);
    EXPECT_EQ(d.WeftSequence[0], k.Selector) << "loom " << k.Loom << " selector " << k.Selector;
    // The extended Vamatex loom takes the SMIT layout: a selector code, no density index, no regulator hook.
    const bool vamatexExtended = k.Loom == lcVamatex && k.Mode == 1;
    const bool densityKept = k.Loom == lcDornier || k.Loom == lcPicanol || (k.Loom == lcVamatex && !vamatexExtended) ||
                             k.Loom == lcSpecialFunctions;
    if (densityKept) {
      EXPECT_EQ(d.DensitySequence[0], k.Density) << "loom " << k.Loom;
    }
    // The regulator is compared only for layouts that have a hook for it. Picanol has one in mode
    // 1 but not in mode 0, so the mode decides as well as the loom. A layout added to the cases
    // needs a decision here and in the density condition above.
    const bool regulatorKept = k.Loom != lcSulzerSmit && !vamatexExtended && !(k.Loom == lcPicanol && k.Mode == 0);
    if (regulatorKept) {
      EXPECT_EQ(d.RegulatorSequence[0], k.Regulator ? 1 : 0) << "loom " << k.Loom;
    }
  }
}

// Index 0 is sent as 1, so it stays distinct from a pick without pile. Index 15 is sent as 16,
// which needs the fifth hook: four hooks have just 15 patterns besides the empty one.
TEST(CardImport, PicanolPileHeightsOfTheExportReadBackAsTheirIndex) {
  // The export marks a pile pick of height index h with h + 1 on five hooks; 0 is no pile pick.
  for (int h : {0, 5, 14, 15}) {
    TJacquardMachine m = CardImportMachine(std::vector<std::uint8_t>(8, HookDesign));
    m.MachineType = mtJC6;
    m.LoomConfiguration = lcPicanol;
    m.LoomModes.fill(1);
    m.FunctionsOnRight = true;
    TFabricDocument source;
    source.TowelMode = true;
    source.TowelPickFlagsRepeat = source.TowelPickEndsRepeat = source.PileHeightRepeat = 1;
    source.TowelPickFlags[0] = 1;
    source.TowelPickEnds[0] = 0;
    source.PileHeightSequence[0] = std::uint8_t(h);
    const TMachineFunctionHooks F = ComputeMachineFunctionHooks(m, source, 2, 0);
    const TImportConfiguration c = CardImportConfiguration(m);
    const int n = JC5FunctionHookCount(m);
    TCardBits card;
    card.Resize(8 + n, 1);
    for (int i = 0; i < n; ++i) card.SetLifted(0, 8 + i, F[std::size_t(i)] == 255);
    TFabricDocument d;
    // A stale value that no tested index equals; it would survive if the import skipped the pile
    // height.
    d.PileHeightSequence[0] = 99;
    ApplyCardThroughConfiguration(d, card, c, nullptr);
    EXPECT_EQ(d.PileHeightSequence[0], h) << h;
    EXPECT_EQ(d.PileHeightRepeat, 1) << h;
  }
}

TEST(CardImport, JC5ZonesLoseTheirRoundingAndTheGridShowsTheFileLayout) {
  const auto dir = CardImportDir("jc5");
  TJC5Card c;
  c.Name = "CARD";
  // The second zone uses 1341 hooks but takes 1344 in the file. The card is therefore built 1376
  // hooks wide, and comes back 1373 wide with the three filling hooks dropped.
  c.Zones = {{5, 32, JC5ZoneLabel(5, 32)}, {3, 1341, JC5ZoneLabel(3, 1341)}};
  c.Card = CardImportPattern(32 + 1344, 10);
  // The filling hooks are cleared because the pattern would lift some of them, and they are no
  // part of the design.
  for (int p = 0; p < 10; ++p)
    for (int x = 32 + 1341; x < 32 + 1344; ++x) c.Card.SetLifted(p, x, false);
  for (const auto& f : WriteJC5Files(c, (dir / "CARD.jc5").string(), true)) CardImportWrite(f.Name, f.Bytes);
  const TImportedCard back = ReadImportCardFile((dir / "CARD.jc5").string(), "");
  EXPECT_EQ(back.Name, "CARD.jc5");
  EXPECT_EQ(back.Card.Columns, 32 + 1341);
  EXPECT_EQ(back.Card.Picks, 10);
  for (int p : {0, 9})
    for (int x : {0, 31, 32, 100, 1372}) EXPECT_EQ(back.Card.Lifted(p, x), c.Card.Lifted(p, x)) << p << " " << x;
  const auto rows = JC5ZoneRows(back.Zones);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Name, "Zone 2");
  EXPECT_EQ(rows[1].FirstHook, 33);
  // The rows count hooks from 1 and keep the filling, so zone 2 runs from 33 to 1376 although the
  // card itself ends at 1373.
  EXPECT_EQ(rows[1].LastHook, 32 + 1344);
  std::filesystem::remove_all(dir);
}

TEST(CardImport, ReadsEachCardFileKindByItsExtension) {
  const auto dir = CardImportDir("kinds");
  const TCardBits card = CardImportPattern(24, 6);
  CardImportWrite(dir / "card.bmp", CardBitsToBmp(card));
  EXPECT_EQ(ReadImportCardFile((dir / "card.bmp").string(), "").Card, card);
  CardImportWrite(dir / "card.zqc", WriteZqcCard(card, "phrase"));
  EXPECT_EQ(ReadImportCardFile((dir / "card.zqc").string(), "phrase").Card, card);
  // A wrong phrase has to raise an error; it must not hand back a card of garbled bits.
  EXPECT_THROW(ReadImportCardFile((dir / "card.zqc").string(), "other"), EFileError);
  for (const auto& f : WriteActromFiles(card, (dir / "CARD.S01").string())) CardImportWrite(f.Name, f.Bytes);
  // The writer puts a d before the chosen name, and that is the file to pick for the import.
  EXPECT_EQ(ReadImportCardFile((dir / "dCARD.S01").string(), "").Card, card);
  const auto bonas = WriteBonasFiles(CardImportPattern(64, 6), (dir / "CARD.EP").string(), false);
  CardImportWrite(bonas[0].Name, bonas[0].Bytes);
  EXPECT_EQ(ReadImportCardFile((dir / "CARD.EP").string(), "").Card, CardImportPattern(64, 6));
  CardImportWrite(dir / "card.txt", TBytes{1, 2, 3});
  // An unknown extension gives an empty card without an error, while a missing file throws, so a
  // caller has to check for both.
  EXPECT_TRUE(ReadImportCardFile((dir / "card.txt").string(), "").Empty());
  EXPECT_THROW(ReadImportCardFile((dir / "missing.ep").string(), ""), EFileError);
  // The kind follows from the extension alone, whatever its case; no file of these names is
  // opened.
  EXPECT_EQ(CardFileKindOf("A.J01"), TCardFileKind::JC5);
  EXPECT_EQ(CardFileKindOf("a.ZC5"), TCardFileKind::JC5);
  EXPECT_EQ(CardFileKindOf("a.TIFF"), TCardFileKind::Tiff);
  std::filesystem::remove_all(dir);
}

TEST(CardImport, ABonasCardSplitOverItsFilesComesInWholeAndAMissingOrStrayPartIsNamed) {
  const auto dir = CardImportDir("bonas-split");
  // 2688 hooks are 336 bytes a row: 4091 picks a floppy, so 8200 picks take X.EP, X.01 and X.02.
  const TCardBits card = CardImportPattern(2688, 8200);
  const std::string chosen = (dir / "X.EP").string();
  const auto files = WriteBonasFiles(card, chosen, false);
  // Three files because 8200 picks are 4091 + 4091 + 18. The count is asserted since the parts are
  // indexed further down.
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) CardImportWrite(f.Name, f.Bytes);
  EXPECT_EQ(ReadImportCardFile(chosen, "").Card, card);

  // Returns the text of the refusal, or "read" if the card came in after all, which contains
  // neither file name and so fails the checks.
  const auto refusal = [&] {
    try {
      ReadImportCardFile(chosen, "");
    } catch (const EFileError& e) {
      return std::string(e.what());
    }
    return std::string("read");
  };
  // A part of another card of the same size in the place of the third.
  const auto other = WriteBonasFiles(CardImportPattern(2688, 8200), (dir / "Y.EP").string(), false);
  CardImportWrite(files[2].Name, other[2].Bytes);
  EXPECT_NE(refusal().find("X.02"), std::string::npos);
  // The second file gone.
  std::filesystem::remove(files[1].Name);
  // The stray third part is still in place, yet the message has to name the missing second one.
  EXPECT_NE(refusal().find("X.01"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// The written card has its 16 design hooks first and 64 function hooks after them. The import
// swaps the groups: design hook 3 moves to 64 + 3 = 67, and function hook 5 moves from 21 to 5.
TEST(CardImport, GrosseCardPutsItsFunctionHooksFirst) {
  TCardBits wea;
  wea.Resize(16 + 64, 2);
  wea.SetLifted(0, 3, true);        // design hook 3
  wea.SetLifted(1, 16 + 5, true);   // function hook 5
  const TCardBits c = GrosseImportCard(ParseGrosseWea(WriteGrosseWea(wea, TWeaTime{})));
  EXPECT_TRUE(c.Lifted(0, 64 + 3));
  EXPECT_TRUE(c.Lifted(1, 5));
  EXPECT_FALSE(c.Lifted(0, 3));
}

TEST(CardImport, FloppyCardsAreNotAvailableUntilAReaderIsInstalled) {
  // Without a reader the answer is an empty optional, which differs from a floppy with no cards on
  // it.
  EXPECT_FALSE(ListFloppyCards("a").has_value());
  EXPECT_FALSE(ReadFloppyCard("a", 0).has_value());
  InstallFloppyCardReaders([](const std::string&) { return std::optional<std::vector<std::string>>({"CARD  01/01 (JC3)"}); },
                           [](const std::string&, int) {
                             TImportedCard c;
                             c.Card = CardImportPattern(8, 2);
                             return std::optional<TImportedCard>(c);
                           });
  EXPECT_EQ(ListFloppyCards("a")->size(), 1u);
  EXPECT_EQ(ReadFloppyCard("a", 0)->Card.Columns, 8);
  // The readers are shared by the whole process. Left installed, they would break the first two
  // checks when the test is repeated.
  InstallFloppyCardReaders(nullptr, nullptr);
}

}  // namespace
