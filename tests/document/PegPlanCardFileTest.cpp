/*
 * Pins the byte layout of peg plan cards and the limits that reader and writer enforce. A small
 * fabric is written and compared with hand-made hex, or read back and applied to another fabric.
 * Hand-made files cover what the writer does not produce here: version 1 cards, counts out of
 * range and files cut short.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DesignFileBytes.h"
#include "document/FabricDocument.h"
#include "document/formats/PegPlanCardFile.h"
#include "platform/Errors.h"

namespace {

using designbytes::Hex;

// Three shafts, two picks, a regulator of two and a density of three picks.
TFabricDocument SmallCardFabric() {
  TFabricDocument d;
  d.ShaftCount = 3;
  d.PegPlanPicks = 2;
  d.PegPlan = {{0, 1, 1}, {1, 0, 1}};
  d.RegulatorRepeat = 2;
  // Six entries are set for a repeat of two, because a written entry carries the three that follow
  // it: the second one reaches index 4.
  for (int i = 0; i < 6; ++i) d.RegulatorSequence[i] = std::uint8_t(i % 2 == 0);
  d.DensityRepeat = 3;
  // With a repeat of three the last entry, index 2, reaches index 5, so all six values show up in
  // the expected bytes.
  for (int i = 0; i < 6; ++i) d.DensitySequence[i] = std::uint8_t(i % 3);
  d.WeftDensities.fill(0);
  d.WeftDensities[0] = 20;
  d.WeftDensities[1] = 1;
  return d;
}

const std::string SmallCardHead =
    "02000000 03000000 02000000 02000000"  // version, shafts, picks, regulator repeat
    "000101 010001"                        // the peg plan, pick after pick
    "01000100 00010001";                   // each entry with the next three

TEST(PegPlanCardFile, WritesVersionTwoWithDensityBlockAndExtendedWeftDensities) {
  // Little-endian: 20 is 1.25 * 2^4, so the exponent field is 16383 + 4 = 0x4003 and the top
  // mantissa byte is A0.
  std::string tail = "03000000 00010200 01020001 02000102"  // density repeat and entries
                     "00000000000000A00340 0000000000000080FF3F";  // 20 and 1 as 80-bit floats
  for (int i = 2; i < 16; ++i) tail += "00000000000000000000";
  EXPECT_EQ(WritePegPlanCard(SmallCardFabric()), Hex(SmallCardHead + tail));
}

TEST(PegPlanCardFile, EntriesNearTheEndOfTheSequenceLookAheadWithZeros) {
  TFabricDocument d = SmallCardFabric();
  d.RegulatorRepeat = MaxSequenceEntries;
  d.RegulatorSequence[49997] = 5;
  d.RegulatorSequence[49998] = 7;
  d.RegulatorSequence[49999] = 9;
  TBytes bytes = WritePegPlanCard(d);
  // Four 32-bit counts take 16 bytes, and the peg plan takes one byte for each of 3 shafts on 2
  // picks.
  const std::size_t regulator = 16 + 6;
  // Entry 49998 is written as 7, 9, 0, 0: places past the last entry are filled with zeros instead
  // of being read from beyond the array.
  EXPECT_EQ(TBytes(bytes.begin() + regulator + 4 * 49997, bytes.begin() + regulator + 4 * 50000),
            Hex("05070900 07090000 09000000"));
}

TEST(PegPlanCardFile, VersionTwoRoundTripGivesTheSameCard) {
  TFabricDocument source = SmallCardFabric();
  // Starts as a default fabric, so the values checked below have to come through the card.
  TFabricDocument target;
  ApplyPegPlanCard(ReadPegPlanCard(WritePegPlanCard(source)), target);
  EXPECT_EQ(target.ShaftCount, 3);
  EXPECT_EQ(target.PegPlanPicks, 2);
  EXPECT_EQ(target.PegPlan, source.PegPlan);
  EXPECT_EQ(target.RegulatorRepeat, 2);
  EXPECT_EQ(target.RegulatorSequence[0], 1);
  EXPECT_EQ(target.RegulatorSequence[1], 0);
  EXPECT_EQ(target.DensityRepeat, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(target.DensitySequence[i], i);
  EXPECT_EQ(target.WeftDensities, source.WeftDensities);
}

TEST(PegPlanCardFile, VersionOneKeepsTheDensitiesOfTheFabric) {
  // The file stops after the single regulator entry; this version has no density block.
  TBytes file = Hex("01000000 03000000 02000000 01000000 000101 010001 01020304");
  TPegPlanCard card = ReadPegPlanCard(file);
  EXPECT_FALSE(card.Densities);
  TFabricDocument d;
  d.DensityRepeat = 2;
  d.DensitySequence[1] = 4;
  d.WeftDensities[3] = 17;
  ApplyPegPlanCard(card, d);
  EXPECT_EQ(d.RegulatorRepeat, 1);
  EXPECT_EQ(d.RegulatorSequence[0], 1);  // only the first byte of the entry counts
  EXPECT_EQ(d.DensityRepeat, 2);
  EXPECT_EQ(d.DensitySequence[1], 4);
  EXPECT_EQ(d.WeftDensities[3], 17);
}

TEST(PegPlanCardFile, RefusesCountsOutOfRangeAndFilesThatEndEarly) {
  // The counts are little-endian: 2C010000 is 300 and 51C30000 is 50001. In the last case the
  // block is complete, with 320 digits for 16 floats of 10 bytes, so the index 16 alone causes the
  // refusal.
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"300 shafts", "02000000 2C010000 01000000 01000000"},
      {"no shaft", "02000000 00000000 01000000 01000000"},
      {"50001 picks", "02000000 01000000 51C30000 01000000"},
      {"negative picks", "02000000 01000000 FFFFFFFF 01000000"},
      {"regulator past 50000", "01000000 01000000 01000000 51C30000 00"},
      {"version 3", "03000000 01000000 01000000 01000000 00 00000000"},
      {"peg plan cut short", "01000000 03000000 02000000 01000000 000101"},
      {"density block missing", "02000000 01000000 01000000 01000000 00 00000000"},
      {"density past 50000", "02000000 01000000 01000000 01000000 00 00000000 51C30000"},
      // An index past the 16 weft densities, which a saved fabric could not be read back with.
      {"density index 16", "02000000 01000000 01000000 01000000 00 00000000 01000000 10000000" + std::string(320, '0')},
  };
  for (const auto& c : cases) EXPECT_THROW(ReadPegPlanCard(Hex(c.bytes)), EWeaveError) << c.name;
}

TEST(PegPlanCardFile, WritesNoCardItsReaderWouldRefuse) {
  TFabricDocument d = SmallCardFabric();
  // The reader test above refuses 300 shafts and none at all, so the writer has to throw instead
  // of producing such a card.
  d.ShaftCount = 300;
  EXPECT_THROW(WritePegPlanCard(d), ERefusedValue);
  d.ShaftCount = 0;
  EXPECT_THROW(WritePegPlanCard(d), ERefusedValue);
}

}  // namespace
