/*
 * Works out how a warp can be shared among beams, lays out the grid for a chosen beam count, and
 * stores that grid as bytes. The two evaluations list candidate counts; CalculateWarpingGrid takes
 * one count, fixes the ends, repeats and rest per beam, then fills the cells from the warp
 * sequence. The grid carries these values with it, so a file read back needs no fabric. Input that
 * cannot give a grid yields an empty list or nullopt, not an exception.
 */
#include "production/WarpingGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/FabricDocument.h"
#include "platform/Files.h"

namespace {

constexpr char WarpingGridMagic[4] = {'B', 'M', 'S', '1'};

// Least significant byte first whatever the machine: 258 goes out as 02 01 00 00.
void WarpingGridPut(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

struct TWarpingGridReader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t pos = 0;
  bool U32(std::uint32_t& v) {
    // pos stays within the size, so this subtraction cannot wrap below zero.
    if (bytes.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[pos + std::size_t(i)]) << (8 * i);
    pos += 4;
    return true;
  }
  // max must itself fit an int; a larger stored value, such as a negative int written out, is
  // refused.
  bool Int(int& v, std::uint32_t max) {
    std::uint32_t u = 0;
    if (!U32(u) || u > max) return false;
    v = int(u);
    return true;
  }
};

bool KeptBeamCount(int totalEnds, int beams, int maxSpindles) {
  return totalEnds % beams == 0 && totalEnds / beams <= maxSpindles;
}

TBeamOption DividedOption(int totalEnds, int beams, int repeatEnds) {
  TBeamOption o;
  o.Beams = beams;
  o.RepeatEnds = repeatEnds;
  // For 1200 ends on 4 beams with a beam repeat of 7: 300 ends per beam, 42 repeats, rest 6.
  const int p = totalEnds / beams;
  o.Repeats = p / repeatEnds;
  o.Rest = p % repeatEnds;
  return o;
}

}  // namespace

std::vector<TBeamOption> EvaluateBeamCounts(int totalEnds, int warpRepeat, int maxBeams, int maxSpindles) {
  std::vector<TBeamOption> out;
  if (totalEnds <= 0 || warpRepeat <= 0) return out;
  for (int n = 1; n <= maxBeams; ++n) {
    if (!KeptBeamCount(totalEnds, n, maxSpindles)) continue;
    if (warpRepeat % n == 0) {
      out.push_back(DividedOption(totalEnds, n, warpRepeat / n));
    } else {
      TBeamOption o;
      o.Beams = n;
      o.Divides = false;
      // A repeat of 10 on 3 beams: take away 1 to reach 9, or add 2 to reach 12.
      o.Remove = warpRepeat % n;
      o.Add = n - o.Remove;
      out.push_back(o);
    }
  }
  return out;
}

std::vector<TBeamOption> EvaluateBeamMultiples(int totalEnds, int warpRepeat, int maxBeams, int maxSpindles) {
  std::vector<TBeamOption> out;
  if (totalEnds <= 0 || warpRepeat <= 0) return out;
  // 600 spindles and a repeat of 80 try 1 to 7 repeats; a repeat longer than the spindles is still
  // tried once.
  const int multiples = std::max(1, maxSpindles / warpRepeat);
  for (int n = 1; n <= maxBeams; ++n) {
    if (!KeptBeamCount(totalEnds, n, maxSpindles)) continue;
    for (int k = 1; k <= multiples; ++k) {
      const TBeamOption o = DividedOption(totalEnds, n, warpRepeat * k);
      if (std::int64_t(o.Repeats * o.RepeatEnds + o.Rest) * n == totalEnds) out.push_back(o);
    }
  }
  return out;
}

std::optional<TWarpingGrid> CalculateWarpingGrid(const TFabricDocument& d, int beams, double multiplier, int colourCount) {
  if (beams <= 0 || d.TotalEnds <= 0 || d.WarpRepeat <= 0 || !std::isfinite(multiplier)) return std::nullopt;
  TWarpingValues v;
  v.Beams = beams;
  v.TotalEnds = d.TotalEnds;
  v.Colours = std::clamp(colourCount, 0, MaxColourSlots);
  v.BeamEnds = d.TotalEnds / beams;
  const double scaled = std::nearbyint(multiplier * d.WarpRepeat);
  // A multiplier of 1 shares the repeat among the beams (80 ends on 4 give 20); another one scales
  // the whole repeat, so 0.5 gives 40 whatever the beam count. The range is checked before the
  // cast, as an int cannot hold every double.
  v.RepeatEnds = multiplier != 1 ? (scaled > 0 && scaled < 1e9 ? int(scaled) : 0) : d.WarpRepeat / beams;
  // Zero would divide below; 100 beams on a repeat of 80 stop here.
  if (v.RepeatEnds <= 0) return std::nullopt;
  v.Repeats = v.BeamEnds / v.RepeatEnds;
  v.Rest = v.BeamEnds % v.RepeatEnds;

  TWarpingGrid g;
  g.Values = v;
  // Row 0 holds the headings, then come the beams, an empty row and the colour legend. The columns
  // follow the same pattern, with the ends of one beam repeat in place of the beams.
  g.Rows = v.Beams + v.Colours + 2;
  g.Columns = v.RepeatEnds + v.Colours + 2;
  if (std::int64_t(g.Rows) * g.Columns > MaxWarpingGridCells) return std::nullopt;
  g.Cells.assign(std::size_t(g.Rows) * std::size_t(g.Columns), std::string());
  // Marks the last column of the partial repeat; without a rest it lands in column 0.
  g.At(0, v.Rest) = "R";
  const int colourway = std::clamp(int(d.CurrentColourway), 0, MaxColourways - 1);
  for (int i = 0; i < v.Colours; ++i) {
    std::string yarn = ExtractFileName(d.WarpYarnFiles[std::size_t(colourway)][std::size_t(i)]);
    yarn.resize(yarn.size() > 4 ? yarn.size() - 4 : 0);
    g.At(v.Beams + 2 + i, 0) = yarn;
    g.At(v.Beams + 2 + i, 1) = d.ColourLetters[std::size_t(i)];
    g.At(0, v.RepeatEnds + 2 + i) = d.ColourLetters[std::size_t(i)];
  }
  std::vector<int> counts(std::size_t(v.Colours));
  std::vector<int> restCounts(std::size_t(v.Colours));
  for (int beam = 1; beam <= v.Beams; ++beam) {
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(restCounts.begin(), restCounts.end(), 0);
    for (int u = 1; u <= v.RepeatEnds; ++u) {
      // A beam repeat longer than the warp leaves its first cells empty.
      const std::int64_t end = WarpingGridEnd(v, u, beam);
      // 12 ends on 3 beams: beam 1 shows ends 11, 8, 5 and 2, and its fifth column would be -1.
      if (end < 0) continue;
      const std::uint8_t colour = SequenceAt(d.WarpSequence, end, d.WarpRepeat);
      g.At(beam, u) = d.ColourLetters[colour];
      // Counted by letter, as the grid shows them.
      for (int c = 0; c < v.Colours; ++c)
        if (d.ColourLetters[std::size_t(c)] == d.ColourLetters[colour]) {
          ++counts[std::size_t(c)];
          // The first Rest columns are run once more after the whole repeats.
          if (u <= v.Rest) ++restCounts[std::size_t(c)];
        }
    }
    // A colour found 4 times in the beam repeat and twice within the rest, with 3 repeats, gives 4
    // * 3 + 2 = 14 ends.
    for (int c = 0; c < v.Colours; ++c)
      g.At(beam, v.RepeatEnds + 2 + c) = std::to_string(counts[std::size_t(c)] * v.Repeats + restCounts[std::size_t(c)]);
  }
  return g;
}

std::vector<std::uint8_t> WriteWarpingGridFile(const TWarpingGrid& grid) {
  std::vector<std::uint8_t> out(std::begin(WarpingGridMagic), std::end(WarpingGridMagic));
  const TWarpingValues& v = grid.Values;
  // ReadWarpingGridFile takes the nine values in this order; a change here must be made there too.
  for (int value : {v.Beams, v.BeamEnds, v.RepeatEnds, v.Repeats, v.Rest, v.TotalEnds, v.Colours, grid.Rows, grid.Columns})
    WarpingGridPut(out, std::uint32_t(value));
  for (const std::string& cell : grid.Cells) {
    WarpingGridPut(out, std::uint32_t(cell.size()));
    out.insert(out.end(), cell.begin(), cell.end());
  }
  return out;
}

std::optional<TWarpingGrid> ReadWarpingGridFile(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), WarpingGridMagic, 4) != 0) return std::nullopt;
  TWarpingGridReader r{bytes, 4};
  TWarpingGrid g;
  TWarpingValues& v = g.Values;
  // Fits an int, and keeps rows times columns within 64 bits.
  constexpr std::uint32_t big = 1u << 30;
  if (!r.Int(v.Beams, big) || !r.Int(v.BeamEnds, big) || !r.Int(v.RepeatEnds, big) || !r.Int(v.Repeats, big) ||
      !r.Int(v.Rest, big) || !r.Int(v.TotalEnds, big) || !r.Int(v.Colours, MaxColourSlots) || !r.Int(g.Rows, big) ||
      !r.Int(g.Columns, big))
    return std::nullopt;
  if (g.Rows == 0 || g.Columns == 0 || std::int64_t(g.Rows) * g.Columns > MaxWarpingGridCells) return std::nullopt;
  // Every cell takes at least its length field: a short file is refused before anything is allocated.
  if ((bytes.size() - r.pos) / 4 < std::size_t(g.Rows) * std::size_t(g.Columns)) return std::nullopt;
  g.Cells.resize(std::size_t(g.Rows) * std::size_t(g.Columns));
  for (std::string& cell : g.Cells) {
    std::uint32_t length = 0;
    if (!r.U32(length) || bytes.size() - r.pos < length) return std::nullopt;
    cell.assign(reinterpret_cast<const char*>(bytes.data() + r.pos), length);
    r.pos += length;
  }
  // Bytes left after the last cell mean a damaged file.
  if (r.pos != bytes.size()) return std::nullopt;
  return g;
}
