/*
 * Converts a peg-plan card between its bytes and the document, with TPegPlanCard as the step
 * between on reading. ReadPegPlanCard takes the counts first and checks each one, then the peg
 * points, the regulator and, for version 2, the densities; ApplyPegPlanCard copies the result into
 * the document. WritePegPlanCard goes straight from the document and applies the same limits.
 * CheckedCount reports a value out of range and Need a file that is too short, each with its own
 * exception type.
 */
#include "document/formats/PegPlanCardFile.h"

#include <algorithm>
#include <string>

#include "document/FabricDocument.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

// Both limits are inclusive. The value is returned so that a read can be wrapped in its check.
std::int32_t CheckedCount(std::int32_t value, std::int32_t low, std::int32_t high, const char* what) {
  if (value < low || value > high)
    throw ERefusedValue(std::string("Peg-plan card: ") + what + " " + std::to_string(value) + " out of " +
                        std::to_string(low) + ".." + std::to_string(high));
  return value;
}

// Whole blocks are checked before anything is sized from a count.
void Need(const TBinaryReader& r, std::uint64_t count) {
  if (r.Remaining() < count) throw EStreamError("Peg-plan card ends early", r.Size());
}

// Entries of 4 bytes whose first byte is the value; the other three are
// look-ahead copies that readers ignore.
std::vector<std::uint8_t> ReadEntries(TBinaryReader& r, std::int32_t count) {
  Need(r, std::uint64_t(count) * 4);
  std::vector<std::uint8_t> values(static_cast<std::size_t>(count));
  for (auto& v : values) {
    v = r.ReadU8();
    r.Skip(3);
  }
  return values;
}

void WriteEntries(TBinaryWriter& w, const TByteSequence& seq, std::int32_t count) {
  // With a sequence 5, 6, 7, 8, 9 the first entry is written as 5 6 7 8 and the second as 6 7 8 9.
  // The last entries look past count, so the sequence beyond its repeat also reaches the file.
  for (std::int32_t i = 0; i < count; ++i)
    for (std::int32_t k = 0; k < 4; ++k) w.WriteU8(i + k < MaxSequenceEntries ? seq[std::size_t(i + k)] : 0);
}

}  // namespace

TPegPlanCard ReadPegPlanCard(const TBytes& bytes) {
  TBinaryReader r(bytes);
  TPegPlanCard card;
  card.Version = CheckedCount(r.ReadI32(), 1, PegPlanCardVersion, "version");
  card.ShaftCount = CheckedCount(r.ReadI32(), 1, MaxCardShafts, "shafts");
  card.PegPlanPicks = CheckedCount(r.ReadI32(), 1, MaxSequenceEntries, "picks");
  const std::int32_t regulatorRepeat = CheckedCount(r.ReadI32(), 1, MaxSequenceEntries, "regulator repeat");
  // The product is formed in 64 bits; at the limits it is 50000 * 256 = 12800000 bytes.
  Need(r, std::uint64_t(card.PegPlanPicks) * std::uint64_t(card.ShaftCount));
  card.PegPlan.resize(std::size_t(card.PegPlanPicks));
  for (auto& row : card.PegPlan) row = r.ReadBytes(std::size_t(card.ShaftCount));
  card.Regulator = ReadEntries(r, regulatorRepeat);
  // A version 1 card leaves Densities empty, which tells ApplyPegPlanCard to keep the document's
  // own densities.
  if (card.Version > 1) {
    const std::int32_t densityRepeat = CheckedCount(r.ReadI32(), 1, MaxSequenceEntries, "density repeat");
    card.Densities = ReadEntries(r, densityRepeat);
    // Each entry names one of the 16 weft densities, as the fabric file holds them.
    for (std::uint8_t v : *card.Densities) CheckedCount(v, 0, DensityIndexCount - 1, "density index");
    for (auto& d : card.WeftDensities) d = r.ReadExtended();
  }
  return card;
}

TBytes WritePegPlanCard(const TFabricDocument& doc) {
  // A card that its own reader would refuse is not written at all.
  const std::int32_t shafts = CheckedCount(doc.ShaftCount, 1, MaxCardShafts, "shafts");
  // Checked before the loops below, which use these counts to index the peg plan and the
  // sequences.
  const std::int32_t picks = CheckedCount(doc.PegPlanPicks, 1, MaxSequenceEntries, "picks");
  const std::int32_t regulator = CheckedCount(doc.RegulatorRepeat, 1, MaxSequenceEntries, "regulator repeat");
  const std::int32_t density = CheckedCount(doc.DensityRepeat, 1, MaxSequenceEntries, "density repeat");
  TBinaryWriter w;
  w.WriteI32(PegPlanCardVersion);
  w.WriteI32(shafts);
  w.WriteI32(picks);
  w.WriteI32(regulator);
  for (std::int32_t p = 0; p < picks; ++p)
    for (std::int32_t s = 0; s < shafts; ++s) w.WriteU8(doc.PegPoint(p, s));
  WriteEntries(w, doc.RegulatorSequence, regulator);
  w.WriteI32(density);
  WriteEntries(w, doc.DensitySequence, density);
  for (long double d : doc.WeftDensities) w.WriteExtended(d);
  return w.Take();
}

void ApplyPegPlanCard(TPegPlanCard card, TFabricDocument& doc) {
  doc.ShaftCount = card.ShaftCount;
  doc.PegPlanPicks = card.PegPlanPicks;
  doc.PegPlan = std::move(card.PegPlan);
  doc.RegulatorRepeat = std::int32_t(card.Regulator.size());
  // Copies without a bound of its own and relies on the reader's limit of MaxSequenceEntries.
  // Entries past the repeat keep their old values.
  std::copy(card.Regulator.begin(), card.Regulator.end(), doc.RegulatorSequence.begin());
  if (card.Densities) {
    doc.DensityRepeat = std::int32_t(card.Densities->size());
    std::copy(card.Densities->begin(), card.Densities->end(), doc.DensitySequence.begin());
    doc.WeftDensities = card.WeftDensities;
  }
}
