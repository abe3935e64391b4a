// Reading back a harness-code file, with every count checked before it sizes anything.
#include "document/HarnessCode.h"

#include "document/Checksum.h"
#include "document/FabricTypes.h"

namespace {

// Both bounds are inclusive. The test has to come before ReadArray, whose cast to size_t would
// turn a negative count into an enormous length.
std::int32_t ReadCount(TBinaryReader& r, std::int32_t low, std::int32_t high, const char* what) {
  std::int32_t v = r.ReadI32();
  if (v < low || v > high) throw ERefusedValue(std::string("harness file: ") + what + " out of range: " + std::to_string(v));
  return v;
}

template <class T>
std::vector<T> ReadArray(TBinaryReader& r, std::int32_t n) {
  // The whole vector is allocated before a single element is read, so n must already have passed
  // ReadCount.
  std::vector<T> v(static_cast<std::size_t>(n));
  for (auto& x : v) {
    if constexpr (sizeof(T) == 1) x = r.ReadU8();
    else x = r.ReadI32();
  }
  return v;
}

}  // namespace

THarnessCode ParseHarnessFile(const TBytes& bytes) {
  TBinaryReader r(bytes);
  std::int32_t version = r.ReadI32();
  // Only a higher version is refused; a lower number goes on and is read with the same layout.
  if (version > HarnessFileVersion) throw ERefusedValue("harness file of a newer version: " + std::to_string(version));
  std::uint32_t stored = r.ReadU32();
  // The body is all that follows the two header fields just read, up to the end of the file. It is
  // checked as a whole before the first field is taken from it.
  std::span<const std::uint8_t> body(bytes.data() + r.Position(), bytes.size() - r.Position());
  if (HarnessChecksum(body) != stored) throw ERefusedValue("harness file: checksum does not match");
  THarnessCode h;
  h.ShaftCount = r.ReadI32();
  h.TotalEnds = r.ReadI32();
  // The four counts stand together ahead of the arrays, which carry no lengths of their own, so
  // the reads below must keep this order.
  std::int32_t left = ReadCount(r, 0, MaxSelvedgeEnds, "left selvedge");
  std::int32_t right = ReadCount(r, 0, MaxSelvedgeEnds, "right selvedge");
  std::int32_t drafting = ReadCount(r, 1, MaxSequenceEntries, "drafting repeat");
  std::int32_t denting = ReadCount(r, 1, MaxSequenceEntries, "denting repeat");
  h.ReedNumber = r.ReadExtended();
  h.Drafting = ReadArray<std::int32_t>(r, drafting);
  h.Denting = ReadArray<std::uint8_t>(r, denting);
  // The drafting count is used again here, which keeps MissDents parallel to Drafting.
  h.MissDents = ReadArray<std::int32_t>(r, drafting);
  h.LeftSelvedgeDrafting = ReadArray<std::int32_t>(r, left);
  h.LeftSelvedgeDenting = ReadArray<std::uint8_t>(r, left);
  h.RightSelvedgeDrafting = ReadArray<std::int32_t>(r, right);
  h.RightSelvedgeDenting = ReadArray<std::uint8_t>(r, right);
  return h;
}
