// Marks of the scanning window and their conversion into sequences.
#include "assistants/ScanFabric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "document/DM.h"
#include "platform/Errors.h"

namespace {

// Trims spaces at both ends, turns commas into points and then demands that the whole text is one
// finite number. "12,5" reads as 12.5, while "1,234.5" becomes "1.234.5", stops at the second
// point and is refused, as are an empty text, "inf" and "nan".
std::optional<double> ReadNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string s(text);
  // Either decimal separator, as users type it.
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Overwrites just the first entries.size() places and records that length in repeat; the places
// behind keep their old values. The entries must fit seq, which the caller ensures by leaving
// early on TooLong.
void WriteSequence(TByteSequence& seq, std::int32_t& repeat, const std::vector<std::uint8_t>& entries) {
  std::copy(entries.begin(), entries.end(), seq.begin());
  repeat = std::int32_t(entries.size());
}

}  // namespace

void TScanAxis::Resize(int size) { Marks.resize(std::size_t(std::max(size, 0)), 0); }

std::pair<int, int> TScanAxis::Paint(int pos, std::int32_t colour) {
  if (pos < 0 || pos >= Size()) return {1, 0};
  // The anchor may lie outside the marks, so it is clamped. With 10 marks, anchor 7 and pos 3
  // paint 3..7, and Extent becomes at least 8.
  const int first = std::clamp(std::min(Anchor, pos), 0, Size() - 1);
  const int last = std::clamp(std::max(Anchor, pos), 0, Size() - 1);
  for (int i = first; i <= last; ++i) {
    Extent = std::max({Extent, pos + 1, std::min(Anchor + 1, Size())});
    Marks[std::size_t(i)] = colour;
  }
  return {first, last};
}

void TScanAxis::RepeatAfter(int pos) {
  if (pos < 0 || pos >= Size()) return;
  Extent = pos + 1;
  // The source index stays below Extent, so the loop reads marks it does not change. With pos 2,
  // marks 3, 4, 5 take 0, 1, 2.
  for (int i = Extent; i < Size(); ++i) Marks[std::size_t(i)] = Marks[std::size_t(i % Extent)];
}

void TScanAxis::MirrorAt(int pos) {
  if (pos < 0 || pos >= Size()) return;
  // Past the picture's edge there is nothing to mirror into: the repeat ends there.
  const int reach = std::min(pos, Size() - 1 - pos);
  // With 10 marks and pos 3, reach is 3: marks 4..6 take 2..0 and the repeat is 7 pixels. With pos
  // 7, reach is 2 and the repeat is 10 pixels.
  for (int k = 0; k <= reach; ++k) Marks[std::size_t(pos + k)] = Marks[std::size_t(pos - k)];
  RepeatAfter(pos + reach);
}

std::vector<std::uint8_t> ScanAxisSequence(const TScanAxis& axis, long double density, double pixelsPerCm,
                                           bool mirror) {
  std::vector<std::uint8_t> entries;
  // Resize keeps Extent, so after shrinking it can exceed the marks.
  const int extent = std::clamp(axis.Extent, 0, axis.Size());
  if (extent < 2) {
    entries.push_back(0);
  } else {
    std::int64_t total = 0;
    // i runs one step past the last marked pixel, so that the final run is closed as well.
    for (int start = 0, i = 1; i <= extent; ++i) {
      if (i < extent && axis.Marks[std::size_t(i)] == axis.Marks[std::size_t(start)]) continue;
      const std::int64_t pixels = i - start;
      // 20 pixels at density 24 and 118.11 pixels per cm give 4.06, hence 4 entries; 2 pixels give
      // 0.41, hence none.
      const long double ends = pixelsPerCm == 0 ? pixels : std::nearbyint(pixels * density / pixelsPerCm);
      // Clamping precedes the cast because converting an out-of-range value to an integer is
      // undefined. The upper bound is one above the limit, so that a single huge run still
      // triggers the refusal below.
      const std::int64_t n = std::isfinite(double(ends)) ? std::int64_t(std::clamp<long double>(ends, 0, MaxSequenceEntries + 1)) : 0;
      total += n;
      // Counting on keeps the length right for the refusal without growing past it.
      if (total <= MaxSequenceEntries) entries.insert(entries.end(), std::size_t(n), std::uint8_t(axis.Marks[std::size_t(start)]));
      else return std::vector<std::uint8_t>(std::size_t(MaxSequenceEntries) + 1, 0);
      start = i;
    }
  }
  if (mirror && !entries.empty()) {
    // The refusal is a list one entry longer than the limit, which ConvertScanMarks recognises by
    // its size.
    if (2 * entries.size() > std::size_t(MaxSequenceEntries)) return std::vector<std::uint8_t>(std::size_t(MaxSequenceEntries) + 1, 0);
    entries.insert(entries.end(), entries.rbegin(), entries.rend());
  }
  return entries;
}

TScanConversion ConvertScanMarks(TDM& dm, const TScanAxis& warp, const TScanAxis& weft,
                                 std::string_view resolutionText, bool warpMirror, bool weftMirror, bool& undoPending) {
  if (undoPending) {
    dm.TakeUndoSnapshot();
    undoPending = false;
  }
  const auto resolution = ReadNumber(resolutionText);
  if (!resolution) throw ERefusedValue("'" + std::string(resolutionText) + "' is not a valid floating point value");
  const double pixelsPerCm = *resolution / 2.54;
  auto& d = dm.Doc();
  TScanConversion result;
  result.WarpResolutionNil = pixelsPerCm == 0 && std::min(warp.Extent, warp.Size()) >= 2;
  result.WeftResolutionNil = pixelsPerCm == 0 && std::min(weft.Extent, weft.Size()) >= 2;
  // Both directions are computed before either is written, so that one being too long leaves both
  // sequences as they were.
  const auto warpEnds = ScanAxisSequence(warp, d.WarpDensity, pixelsPerCm, warpMirror);
  const auto weftPicks = ScanAxisSequence(weft, d.WeftDensities[0], pixelsPerCm, weftMirror);
  result.TooLong = warpEnds.size() > std::size_t(MaxSequenceEntries) || weftPicks.size() > std::size_t(MaxSequenceEntries);
  if (result.TooLong) return result;
  if (!warpEnds.empty()) {
    WriteSequence(d.WarpSequence, d.WarpRepeat, warpEnds);
    dm.SetWarpColourCount(dm.CountWarpColoursUsed());
    result.WarpWritten = true;
  }
  if (!weftPicks.empty()) {
    WriteSequence(d.WeftSequence, d.WeftRepeat, weftPicks);
    dm.SetWeftColourCount(dm.CountWeftColoursUsed());
    result.WeftWritten = true;
  }
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  dm.SetModified(true);
  return result;
}
