/*
 * Turns a fabric into loom control files, built whole in memory and then saved. The two Vamatex
 * builders share a six-byte header and put out one 16-byte record per pick, first to last, over
 * the card repeat. The Picanol builder instead lists the weft, density and shaft repeats as
 * separate sections, each with the same kind of head and its picks in reverse. The file forms wrap
 * these builders and report failure as false.
 */
#include "production/VamatexPicanolFiles.h"

#include <algorithm>

#include "document/FabricDocument.h"
#include "platform/Errors.h"
#include "platform/TextCodec.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

namespace {

void WriteVamatexHeader(TBinaryWriter& w) {
  for (std::uint8_t b : {0x01, 0x00, 0x00, 0x1C, 0x0C, 0x05}) w.WriteU8(b);
}

// Item k of a PCS selection word: the top bit of the first byte is item 0.
std::uint16_t PcsItemBit(int k) { return std::uint16_t(1u << (8 * (k / 8) + 7 - (k % 8))); }

// The repeat length is written as 16 bits, so a length that would not fit is refused before a byte
// of the section goes out. The head takes 3n + 3 words: the count, a zero, n, then n ones and 2n
// zeros.
void WritePcsSectionHead(TBinaryWriter& w, int count, std::int32_t n) {
  if (n < 1 || n > 65535) throw ERefusedValue("A repeat of this fabric is too long for the PCS Design file.");
  w.WriteU16(std::uint16_t(count));
  w.WriteU16(0);
  w.WriteU16(std::uint16_t(n));
  for (std::int32_t i = 0; i < n; ++i) w.WriteU16(1);
  for (std::int32_t i = 0; i < 2 * n; ++i) w.WriteU16(0);
}

}  // namespace

TBytes WriteVamatexPid(const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  CheckPickCount(R, MaxLoomPicks);
  TPickView v(d);
  // The peg plan has no columns past the fabric's shafts: those are never raised.
  const int n = std::clamp(shaftCount, 0, 28);
  TBinaryWriter w;
  WriteVamatexHeader(w);
  for (std::int64_t i = 0; i < R; ++i) {
    const std::uint8_t weft = v.Weft(i);
    std::uint8_t sel1 = 0, sel2 = 0;
    if (weft != 255) {
      // Colours past 11 share the last selector. Weft 9 sets sel2 to 0x02, weft 15 counts as 11
      // and sets it to 0x08; 255 leaves both bytes zero.
      const int k = std::min<int>(weft, 11);
      if (k < 8) sel1 = std::uint8_t(1u << k);
      else sel2 = std::uint8_t(1u << (k - 8));
    }
    std::uint32_t shafts = 0;
    for (int s = 0; s < n; ++s)
      if (v.RaisedWithin(i, s)) shafts |= 1u << s;
    w.WriteU8(0);
    w.WriteU8(sel1);
    w.WriteU8(sel2);
    w.WriteU8(v.RegulatorEntry(i) != 0 ? 0x08 : 0x00);
    w.WriteU32(shafts);
    w.WriteU8(4);
    w.WriteU8(std::uint8_t(v.Density(i) + 1));
    for (int k = 0; k < 6; ++k) w.WriteU8(0);
  }
  return w.Take();
}

TBytes WriteVamatexPiw(const TFabricDocument& d, bool weftRepeatFlag, bool pegPlanFlag) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  CheckPickCount(R, MaxLoomPicks);
  TPickView v(d);
  TBinaryWriter w;
  WriteVamatexHeader(w);
  for (std::int64_t i = 0; i < R; ++i) {
    const std::uint8_t weft = v.Weft(i);
    w.WriteU8(1);
    // The selector counts from 1: weft 0 gives 1, 10 gives 11, 11 to 254 give 12, and 255 gives 0.
    w.WriteU8(weft == 255 ? 0 : weft <= 10 ? std::uint8_t(weft + 1) : 12);
    for (int k = 0; k < 6; ++k) w.WriteU8(0);
    w.WriteU8(4);
    w.WriteU8(std::uint8_t(v.Density(i) + 1));
    for (int k = 0; k < 6; ++k) w.WriteU8(0);
  }
  return w.Take();
}

TBytes WritePicanolPcs(const TFabricDocument& d, const std::string& fileName) {
  TBinaryWriter w;
  const std::string head = "-- PCS DESIGN Vs. SW00010003DSG -- Picanol N.V. Copyright 1994-1998 --";
  w.WriteBytes(head.data(), head.size());
  w.WriteU8(0);
  const std::string name = Utf8ToAnsi(BaseNameCut(fileName, 4));
  w.WriteBytes(name.data(), name.size());
  w.WriteU8(0);
  w.WriteU16(0);
  for (int k = 1; k < 100; ++k) w.WriteU16(1);
  // Each section lists its picks from the last of its repeat to the first.
  const std::int32_t weftRepeat = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  WritePcsSectionHead(w, d.WeftColourCount, weftRepeat);
  for (std::int32_t i = weftRepeat - 1; i >= 0; --i) {
    const std::uint8_t weft = d.WeftSequence[std::size_t(i)];
    // Selection is by a cleared bit: weft 0 gives 0xFF7F, weft 8 gives 0x7FFF. Indexes from 16 up
    // have no bit in the word and leave it all ones.
    w.WriteU16(weft < 16 ? std::uint16_t(0xFFFF & ~PcsItemBit(weft)) : 0xFFFF);
  }
  const std::int32_t densityRepeat = std::clamp(d.DensityRepeat, 1, MaxSequenceEntries);
  WritePcsSectionHead(w, DensitiesUsed(d), densityRepeat);
  for (std::int32_t i = densityRepeat - 1; i >= 0; --i) {
    const std::uint8_t k = d.DensitySequence[std::size_t(i)];
    w.WriteU16(k < 16 ? std::uint16_t(0xFFFF & ~PcsItemBit(k)) : 0xFFFF);
  }
  TPickView v(d);
  // At least one pick, since the section head refuses an empty repeat.
  const std::int32_t picks = std::max(d.PegPlanPicks, 1);
  WritePcsSectionHead(w, d.ShaftCount, picks);
  const int shafts = std::clamp(d.ShaftCount, 0, 32);
  for (std::int32_t i = picks - 1; i >= 0; --i) {
    std::uint16_t low = 0, high = 0;
    for (int s = 0; s < shafts; ++s) {
      // A raised shaft leaves its bit clear, a lowered one sets it: with four shafts and 0 and 2
      // raised, low is 0x50. Bits past the last shaft stay clear.
      if (v.RaisedWithin(i, s)) continue;
      if (s < 16) low |= PcsItemBit(s);
      else high |= PcsItemBit(s - 16);
    }
    w.WriteU16(low);
    // The test is the same for the whole section, so its picks all take one word or all take two.
    if (d.ShaftCount > 16) w.WriteU16(high);
  }
  w.WriteU16(0);
  w.WriteU16(0);
  w.WriteU16(16);
  for (auto density : d.WeftDensities) w.WriteSingle(float(density));
  for (int k = 0; k < 64; ++k) w.WriteU8(0);
  return w.Take();
}

// The bytes are complete before SaveLoomFile is entered, so a refusal while building them leaves
// the file untouched.
bool WriteVamatexPidFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag) {
  return RunLoomStep([&] { SaveLoomFile(fileName, WriteVamatexPid(d, weftRepeatFlag, shaftCount, pegPlanFlag)); });
}

bool WriteVamatexPiwFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, bool pegPlanFlag) {
  return RunLoomStep([&] { SaveLoomFile(fileName, WriteVamatexPiw(d, weftRepeatFlag, pegPlanFlag)); });
}

bool WritePicanolPcsFile(const std::string& fileName, const TFabricDocument& d) {
  return RunLoomStep([&] { SaveLoomFile(fileName, WritePicanolPcs(d, fileName)); });
}
