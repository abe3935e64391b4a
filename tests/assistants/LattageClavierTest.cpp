// Lattage texts of the picks, the lattage grid's rows and the custom lattage.
#include "assistants/LattageClavier.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

// Member order matters here: d is bound to the document inside dm, so dm has to be constructed
// before it.
struct LattageClavier : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();

  // A pick strip of 12 columns; every pick starts without lats.
  void Design(int picks) {
    d.JacquardMode = true;
    d.DesignPickStrip = std::make_shared<TZDataBitMap>();
    // Twelve columns are two more than the ten slots of a pick, which lets a test see a write that
    // runs past the slots.
    d.DesignPickStrip->AllocateInMemory(12, picks, pf8bit, false, TPalArray(256));
    d.DesignPickStrip->FillBytes(255);
    // No lat written in these tests has the number 55, so an entry that still holds 55 was not
    // written.
    d.LatTable.assign(std::size_t(picks), std::vector<std::int32_t>(10, 55));
  }
  // Slot codes of a pick (0-based), as the strip holds them: the first pick in the last row.
  std::vector<int> Slots(int pick, int n = 10) {
    std::vector<int> s;
    // Picks run upwards through the strip: with 3 picks, pick 0 is read from row 2 and pick 2 from
    // row 0.
    for (int i = 0; i < n; ++i) s.push_back(d.DesignPickStrip->GetByte(i, d.DesignPickStrip->Height() - 1 - pick));
    return s;
  }
  void SetPick(int pick, const char* text) { WritePickLats(d, pick, ReadLattageText(text)); }
  std::string Letters(int pick) {
    std::string s;
    // PickLats gives lats counted from 0, so 0 shows as A and 3 as D, while 255 stands for the
    // weftless "@".
    for (auto v : PickLats(d, pick)) s += v == 255 ? '@' : char('A' + v);
    return s;
  }
};

}  // namespace

TEST_F(LattageClavier, WritingAPickFillsItsSlotsAndLatTable) {
  Design(3);
  SetPick(0, "2A1C");
  // The strip holds 200 plus the lat number, so two A and one C give 200, 200, 202, and 255 marks
  // the unused slot. The lat table takes the bare numbers 0, 0, 2.
  EXPECT_EQ(Slots(0, 4), (std::vector<int>{200, 200, 202, 255}));
  EXPECT_EQ(d.LatTable[0], (std::vector<std::int32_t>{0, 0, 2, 55, 55, 55, 55, 55, 55, 55}));
  EXPECT_EQ(Slots(1, 1), std::vector<int>{255}) << "other picks untouched";
  // "@" is a pick without weft; its lat table entry keeps what it held.
  d.LatTable[1][1] = 7;
  SetPick(1, "1A1@");
  EXPECT_EQ(Slots(1, 3), (std::vector<int>{200, 253, 255}));
  EXPECT_EQ(d.LatTable[1][0], 0);
  EXPECT_EQ(d.LatTable[1][1], 7);
  // An "@" without a count adds nothing.
  SetPick(2, "1A@");
  EXPECT_EQ(Letters(2), "A");
  // Twelve lats: the first ten reach the pick.
  SetPick(2, "6B6C");
  // Six B fill slots 0 to 5, which leaves four slots for the six C.
  EXPECT_EQ(Slots(2), (std::vector<int>{201, 201, 201, 201, 201, 201, 202, 202, 202, 202}));
  EXPECT_EQ(d.DesignPickStrip->GetByte(10, 0), 255) << "the columns after the slots are not touched";
}

TEST_F(LattageClavier, TextsOfThePicks) {
  Design(4);
  SetPick(0, "1A1B1A1B");
  SetPick(1, "1C");
  SetPick(2, "1@1A");
  EXPECT_EQ(PickLattageText(d, 0), "2(1A1B)");
  EXPECT_EQ(PickLattageText(d, 1), "1C");
  EXPECT_EQ(PickLattageText(d, 2), "1@1A");
  // The text of a pick without lats is thus the same as that of a pick holding a single A.
  EXPECT_EQ(PickLattageText(d, 3), "1A") << "a pick without lats";
}

TEST_F(LattageClavier, RowsGroupConsecutivePicksOfEqualText) {
  Design(40);
  for (int p = 0; p < 40; ++p) SetPick(p, (p / 10) % 2 == 0 ? "1A1B" : "1C");
  const auto rows = BuildLattageRows(d);
  // Four rows, not two: equal texts are joined only while their picks are adjacent, so 1A1B
  // returns as a row of its own after 1C.
  ASSERT_EQ(rows.size(), 4u);
  const char* texts[] = {"1A1B", "1C", "1A1B", "1C"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(rows[std::size_t(r)].Text, texts[r]);
    EXPECT_EQ(rows[std::size_t(r)].Picks, 10);
  }
  EXPECT_EQ(LattageRowsTotal(rows), 40);
}

TEST_F(LattageClavier, RowsAreWrittenFromTheFirstPickAsFarAsTheDesignGoes) {
  Design(6);
  for (int p = 0; p < 6; ++p) SetPick(p, "1D");
  // The counts add up to 3 of the 6 picks: A goes to picks 0 and 1, B to pick 2, and pick 3 keeps
  // its D.
  WriteLattageRows(dm, {{"1A", "2"}, {"1B", "1"}});
  EXPECT_EQ(Letters(0) + Letters(1) + Letters(2) + Letters(3), "AABD") << "fewer picks leave the rest";
  // Here 9 picks are asked of 6, so C reaches only picks 4 and 5. The blanks around the 5 are
  // accepted.
  WriteLattageRows(dm, {{"1A", "4"}, {"1C", " 5 "}});
  for (int p = 0; p < 6; ++p) EXPECT_EQ(Letters(p), p < 4 ? "A" : "C") << p;
  EXPECT_TRUE(dm.Modified());
}

TEST_F(LattageClavier, ACountThatIsNoWholeNumberStopsAtItsRow) {
  Design(4);
  try {
    // Rows are written one after the other, so the two B picks already stand when "2x" is refused,
    // and nothing of 1C or 1D is written.
    WriteLattageRows(dm, {{"1B", "2"}, {"1C", "2x"}, {"1D", "2"}});
    FAIL() << "no refusal";
  } catch (const ERefusedValue& e) {
    EXPECT_STREQ(e.what(), "'2x' is not a valid integer value");
  }
  EXPECT_EQ(Letters(0) + Letters(1) + Letters(2), "BB");
  EXPECT_FALSE(ReadWholeNumber(""));
  EXPECT_FALSE(ReadWholeNumber("1.5"));
  EXPECT_FALSE(ReadWholeNumber("99999999999"));
  EXPECT_EQ(ReadWholeNumber("-3"), -3);
}

TEST_F(LattageClavier, CustomLattageRepeatsItsLinesOverTheRange) {
  Design(10);
  // The range counts picks from 1, includes both ends and may be given backwards. Picks 5 to 9 are
  // indexes 4 to 8, so the two lines give ABABA there and index 9 keeps its D.
  for (auto [first, last] : {std::pair{5, 9}, {9, 5}}) {
    for (int p = 0; p < 10; ++p) SetPick(p, "1D");
    ApplyCustomLattage(dm, {"1A", "1B"}, first, last);
    std::string all;
    for (int p = 0; p < 10; ++p) all += Letters(p);
    EXPECT_EQ(all, "DDDDABABAD") << first << " " << last;
  }
  // Without lines, or past the design, nothing breaks.
  ApplyCustomLattage(dm, {}, 1, 10);
  // The end of the range is cut to the 10 picks of the design.
  ApplyCustomLattage(dm, {"2C"}, 8, 400);
  EXPECT_EQ(Letters(9), "CC");
  // With no strip there are no picks, so applying a lattage has nothing to write and the count is
  // 0.
  d.DesignPickStrip.reset();
  ApplyCustomLattage(dm, {"1A"}, 1, 1);
  EXPECT_EQ(DesignPickCount(d), 0);
}
