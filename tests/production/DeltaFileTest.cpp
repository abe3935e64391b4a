// The Delta drawing-in file: the header fields at their offsets, the
// entries of a few small warps written out by hand, the repeat groups and
// the refusal of nested repeats.
#include "production/DeltaFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

template <class Seq, class T>
void DeltaEntries(Seq& seq, std::int32_t& repeat, std::initializer_list<T> values) {
  repeat = std::int32_t(values.size());
  std::size_t i = 0;
  for (T v : values) seq[i++] = static_cast<typename Seq::value_type>(v);
}

struct TDeltaWarp {
  TScopedScriptedUI Ui;
  TDM Dm{std::make_unique<TFabricDocument>(7)};
  // ends: drafting (0-based shafts), dent parity and empty dents per end, warp colours.
  TDeltaWarp(int ends, std::initializer_list<int> drafting, std::vector<int> denting,
             std::initializer_list<int> missDents, std::initializer_list<int> colours) {
    Dm.ActiveLanguageNumber = 2;
    auto& d = Dm.Doc();
    d.TotalEnds = ends;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    d.ShaftCount = 4;
    d.ReedNumber = 12.93L;
    DeltaEntries(d.Drafting, d.DraftingRepeat, drafting);
    d.DentingRepeat = std::int32_t(denting.size());
    for (std::size_t i = 0; i < denting.size(); ++i) d.Denting[i] = std::uint8_t(denting[i]);
    std::int32_t missRepeat = 0;
    DeltaEntries(d.MissDents, missRepeat, missDents);
    DeltaEntries(d.WarpSequence, d.WarpRepeat, colours);
    Dm.RepeatAllSequences();
  }
  TBytes Build(const std::string& name = "PROG0STYLE.DAT") { return BuildDeltaFile(Dm, name, TDeltaOptions{}); }
};

std::string DeltaText(const TBytes& b, std::size_t at, std::size_t n) { return std::string(b.begin() + at, b.begin() + at + n); }
std::array<std::uint8_t, 2> DeltaEntry(const TBytes& b, int i) { return {b[230 + 2 * i], b[231 + 2 * i]}; }
std::array<int, 4> DeltaGroup(const TBytes& b, int g) {
  std::array<int, 4> r{};
  for (int k = 0; k < 4; ++k) r[k] = b[12230 + 8 * g + 2 * k] | b[12231 + 8 * g + 2 * k] << 8;
  return r;
}

TEST(DeltaFile, HeaderFieldsStandAtTheirOffsets) {
  EXPECT_EQ(DeltaFileName("/w/STYLE.DAT"), "/w/PROG0STYLE.DAT");
  EXPECT_EQ(DeltaFileName("STYLE.DAT"), "PROG0STYLE.DAT");
  TDeltaWarp w(8, {0, 1, 2, 3}, {0, 0, 1, 1}, {0}, {0});
  TDeltaOptions o;
  o.DoubleHeddles = true;
  o.MaxSpeed = "180";
  o.ShaftAdvance = "3";
  o.LeaseControl = 2;
  o.SelvedgePosition = 1;
  o.DropWire1 = "12345678901234567890123";  // cut to its 20 characters
  o.UserName = "anne";
  const TBytes b = BuildDeltaFile(w.Dm, "/w/PROG0STYLE.DAT", o);
  ASSERT_EQ(b.size(), 13830u);
  EXPECT_EQ(DeltaText(b, 0, 20), "PROG0STYLE          ");
  EXPECT_EQ(DeltaText(b, 20, 6), "1180 0");
  EXPECT_EQ(DeltaText(b, 36, 9), "012k 3  2");
  EXPECT_EQ(DeltaText(b, 26, 10), DeltaText(b, 45, 10));
  EXPECT_EQ(DeltaText(b, 55, 9), "012k 3  2");
  EXPECT_EQ(DeltaText(b, 64, 15), "129 0000" "4  0  1");
  EXPECT_EQ(DeltaText(b, 79, 20), "12345678901234567890");
  EXPECT_EQ(DeltaText(b, 99, 20), "1234                ");
  EXPECT_EQ(DeltaText(b, 119, 33), "Exported by anne with ZA-Zavuv Su");
  EXPECT_EQ(b[209], 0);
  EXPECT_EQ(b[212], 0);
  EXPECT_EQ(DeltaText(b, 213, 17), "1  4             ");
}

TEST(DeltaFile, StraightDraftTwoEndsPerDentListsOneRepeatOfItsEntries) {
  TDeltaWarp w(8, {0, 1, 2, 3}, {0, 0, 1, 1}, {0}, {0});
  const TBytes b = w.Build();
  using E = std::array<std::uint8_t, 2>;
  EXPECT_EQ(DeltaEntry(b, 0), (E{0x41, 0x41}));
  EXPECT_EQ(DeltaEntry(b, 1), (E{0x42, 0x40}));
  EXPECT_EQ(DeltaEntry(b, 2), (E{0x43, 0x41}));
  EXPECT_EQ(DeltaEntry(b, 3), (E{0x44, 0x40}));
  EXPECT_EQ(DeltaEntry(b, 4), (E{0, 0}));
  EXPECT_EQ(DeltaGroup(b, 0), (std::array<int, 4>{1, 4, 0, 2}));
  EXPECT_EQ(DeltaGroup(b, 1), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(DeltaFile, EmptyDentsAndTheSecondBeamShowInTheDentStep) {
  // The second end follows two empty dents, opens a new dent and its colour is on beam 1.
  TDeltaWarp w(2, {0, 1}, {0, 1}, {2, 0}, {0, 1});
  w.Dm.Doc().WarpBeams[1] = 1;
  const TBytes b = w.Build();
  using E = std::array<std::uint8_t, 2>;
  EXPECT_EQ(DeltaEntry(b, 0), (E{0x41, 0x41}));
  EXPECT_EQ(DeltaEntry(b, 1), (E{0x42, 0x83}));
  // No group: one record over both entries.
  EXPECT_EQ(DeltaGroup(b, 0), (std::array<int, 4>{1, 2, 0, 1}));
  EXPECT_EQ(DeltaText(b, 213, 8), "1  2    ");
  // Without the empty dents: $81.
  TDeltaWarp v(2, {0, 1}, {0, 1}, {0}, {0, 1});
  v.Dm.Doc().WarpBeams[1] = 1;
  EXPECT_EQ(DeltaEntry(v.Build(), 1), (E{0x42, 0x81}));
}

TEST(DeltaFile, ShaftsAndDentStepsPastTheirSixBitsAreRefused) {
  // An entry holds the shaft and the dent step in six bits each: 63 at most.
  struct {
    int shaft;  // 0-based drafting of the second end
    int emptyDents;  // before the second end, which opens a new dent
    std::array<std::uint8_t, 2> entry;  // of the second end, when written
  } cases[] = {
      {62, 0, {0x7F, 0x41}},
      {63, 0, {}},
      {1, 62, {0x42, 0x7F}},
      {1, 63, {}},
  };
  for (const auto& c : cases) {
    TDeltaWarp w(2, {0, c.shaft}, {0, 1}, {c.emptyDents, 0}, {0});
    w.Dm.Doc().ShaftCount = 64;
    const bool written = c.entry != std::array<std::uint8_t, 2>{};
    if (written) {
      EXPECT_EQ(DeltaEntry(w.Build(), 1), c.entry) << c.shaft << " " << c.emptyDents;
    } else {
      EXPECT_THROW(w.Build(), ERefusedValue) << c.shaft << " " << c.emptyDents;
    }
  }
}

TEST(DeltaFile, StretchesAroundAGroupGetARecordOfTheirOwn) {
  // a, then (b c) twice, then d.
  TDeltaWarp w(6, {0, 1, 2, 1, 2, 3}, {0}, {0}, {0});
  const TBytes b = w.Build();
  EXPECT_EQ(DeltaText(b, 213, 8), "3  4    ");
  EXPECT_EQ(DeltaGroup(b, 0), (std::array<int, 4>{1, 1, 0, 1}));
  EXPECT_EQ(DeltaGroup(b, 1), (std::array<int, 4>{2, 3, 0, 2}));
  EXPECT_EQ(DeltaGroup(b, 2), (std::array<int, 4>{4, 4, 0, 1}));
}

TEST(DeltaFile, NestedRepeatsAreRefusedAndNothingIsWritten) {
  // "2(2(1<1>1<1>)1<5>1<6>1<7>1<7>)": a repeat inside a repeat.
  TDeltaWarp w(16, {0, 0, 0, 0, 1, 2, 3, 3}, std::vector<int>(16, 0), {0}, {0});
  EXPECT_THROW(w.Build(), ERefusedValue);
  const std::string dir = ::testing::TempDir() + "delta-nested/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(WriteDeltaFile(dir + "STYLE.DAT", w.Dm, TDeltaOptions{}));
  ASSERT_EQ(w.Ui.Messages.size(), 1u);
  EXPECT_EQ(w.Ui.Messages[0], "Les sous parentheses n'étant pas gérées par la machine, le fichier ne sera pas exporté !");
  EXPECT_FALSE(FileExists(dir + "PROG0STYLE.DAT"));
  // A plain warp is written under its program name.
  TDeltaWarp plain(2, {0, 1}, {0, 1}, {0}, {0});
  EXPECT_TRUE(WriteDeltaFile(dir + "STYLE.DAT", plain.Dm, TDeltaOptions{}));
  EXPECT_EQ(ReadFileBytes(dir + "PROG0STYLE.DAT")->size(), 13830u);
  std::filesystem::remove_all(dir);
}

}  // namespace
