// Letter sequences and the compound-weave layer. Rasters are 8-bit maps with
// rows top-down in memory; picks and result rows are counted from the bottom.
#include "jacquard/WeaveLayer.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <vector>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/UserInterface.h"

namespace {

// Dividing first keeps the intermediate value small: 4 and 6 give 4 / 2 * 6 = 12. Both arguments
// must be at least 1, as 0 and 0 would divide by zero.
std::int64_t LayerLcm(std::int64_t a, std::int64_t b) { return a / std::gcd(a, b) * b; }

void ReallocateLike(TZDataBitMap& map, int width, int height, const TPalArray& palette) {
  // Closing comes first, so callers must already have copied out the cells and the palette; row
  // pointers fetched earlier are stale afterwards.
  map.Close();
  map.AllocateInMemory(width, height, pf8bit, false, palette);
}

// Smallest p from 1 to n with at(i) == at(i mod p) for every line and i;
// divisorsOnly keeps to the divisors of n.
template <class At>
int SmallestPeriod(int n, int lines, bool divisorsOnly, At at) {
  // A period need not fit n a whole number of times: ABABA has period 2, but with divisorsOnly
  // just 1 is tried and 5 comes back.
  for (int p = 1; p < n; ++p) {
    if (divisorsOnly && n % p != 0) continue;
    bool holds = true;
    for (int line = 0; line < lines && holds; ++line)
      for (int i = p; i < n && holds; ++i) holds = at(line, i) == at(line, i % p);
    if (holds) return p;
  }
  return n;
}

}  // namespace

TSequence::TSequence() {
  for (int i = 0; i < 16; ++i) Letters[std::size_t(i)] = std::string(1, char('A' + i));
}

// Stores each letter's index in Letters, ignoring case: "aBa" gives 0, 1, 0. Text past MaxLength
// is cut here without a message, so callers that must refuse it check the length first.
void TSequence::Parse(const std::string& text) {
  Length = std::int32_t(std::min<std::size_t>(text.size(), MaxLength));
  for (int i = 0; i < Length; ++i) {
    const char c = char(std::tolower(static_cast<unsigned char>(text[std::size_t(i)])));
    for (int k = 0; k < 16; ++k)
      if (char(std::tolower(static_cast<unsigned char>(Letters[std::size_t(k)][0]))) == c) {
        Positions[std::size_t(i)] = k;
        break;
      }
  }
}

// The distinct letters come out in the order A to P, not in order of appearance: "BAA" gives
// letters 0 and 1 with counts 2 and 1.
bool TSequence::Analyse(const std::string& text) {
  if (text.size() > std::size_t(MaxLength)) {
    ShowLangMessage("JacSequenceTooLong", " " + std::to_string(MaxLength), TMsgKind::Warning);
    return false;
  }
  Parse(text);
  DistinctLetters.fill(0);
  DistinctCounts.fill(1);
  std::array<std::int32_t, 16> counts{};
  for (int i = 0; i < Length; ++i) ++counts[std::size_t(Positions[std::size_t(i)] & 15)];
  DistinctCount = 0;
  for (int k = 0; k < 16; ++k)
    if (counts[std::size_t(k)] > 0) {
      DistinctLetters[std::size_t(DistinctCount)] = k;
      DistinctCounts[std::size_t(DistinctCount)] = counts[std::size_t(k)];
      ++DistinctCount;
    }
  Text = text;
  return true;
}

TWeaveLayer::TWeaveLayer() : Palette(256) {}

TWeaveLayer::~TWeaveLayer() {
  if (OwnsWeaves) FreeOwnedWeaves();
}

void TWeaveLayer::BuildPalette() {
  // Warp k takes entry k and weft k takes entry 16 + k, so warp 2 is 2 and weft 2 is 18. Call it
  // after the colours are set and before AllocateResult, which passes the palette on.
  Palette.assign(256, TPalEntry{});
  for (int k = 0; k < 16; ++k) {
    const TColor w = WarpColors[std::size_t(k)], f = WeftColors[std::size_t(k)];
    Palette[std::size_t(k)] = TPalEntry{BlueOf(w), GreenOf(w), RedOf(w), 0};
    Palette[std::size_t(16 + k)] = TPalEntry{BlueOf(f), GreenOf(f), RedOf(f), 0};
  }
}

void TWeaveLayer::SetWeave(int warp, int weft, std::shared_ptr<TZDataBitMap> map) {
  Weaves[std::size_t(warp & 15)][std::size_t(weft & 15)] = std::move(map);
}

void TWeaveLayer::SetWeaveFromDib(int warp, int weft, const TDibImage& image) {
  TBinaryWriter bmp;
  image.SaveToStream(bmp, true);
  TBinaryReader reader(bmp.Bytes());
  auto map = std::make_shared<TZDataBitMap>();
  map->LoadFromStream(reader, mmMemory);
  Weaves[std::size_t(warp & 15)][std::size_t(weft & 15)] = std::move(map);
  // One flag covers the whole table: the destructor then resets entries set by SetWeave too.
  OwnsWeaves = true;
}

void TWeaveLayer::FreeOwnedWeaves() {
  // Just this table's references go; a map that its caller or TransposedWeaves still shares stays
  // alive.
  for (auto& row : Weaves)
    for (auto& w : row) w.reset();
}

bool TWeaveLayer::SetSequences(const std::string& warpText, const std::string& weftText) {
  // Both texts are checked before either is analysed, so a weft that is too long cannot leave a
  // new warp beside the old weft.
  if (warpText.size() > std::size_t(TSequence::MaxLength) || weftText.size() > std::size_t(TSequence::MaxLength)) {
    ShowLangMessage("JacSequenceTooLong", " " + std::to_string(TSequence::MaxLength), TMsgKind::Warning);
    return false;
  }
  WarpLetterSequence.Analyse(warpText);
  WarpDistinctCount = WarpLetterSequence.GetDistinctCount();
  WeftLetterSequence.Analyse(weftText);
  WeftDistinctCount = WeftLetterSequence.GetDistinctCount();
  return true;
}

bool TWeaveLayer::AddWarpCode(std::int32_t code) {
  if (WarpCodeCount >= MaxCodes) return false;
  WarpCodes[std::size_t(WarpCodeCount++)] = code;
  return true;
}

bool TWeaveLayer::AddLatCode(std::int32_t code) {
  if (LatCodeCount >= MaxCodes) return false;
  LatCodes[std::size_t(LatCodeCount++)] = code;
  return true;
}

bool TWeaveLayer::ComputeResultSize() {
  // Zeroed first, so a refusal leaves no size from an earlier composition.
  ResultWidth = ResultHeight = 0;
  const TSequence& warp = WarpLetterSequence;
  const TSequence& weft = WeftLetterSequence;
  if (warp.Length < 1 || weft.Length < 1) return false;
  // A warp that comes k times in its sequence moves k columns of its weave
  // per turn of the sequence: w / gcd(w, k) turns bring it round.
  std::int64_t turnsAcross = 1, turnsUp = 1;
  for (int a = 0; a < warp.DistinctCount; ++a) {
    const int i = warp.DistinctLetters[std::size_t(a)];
    for (int b = 0; b < weft.DistinctCount; ++b) {
      const int j = weft.DistinctLetters[std::size_t(b)];
      const TZDataBitMap* w = Weaves[std::size_t(i)][std::size_t(j)].get();
      if (!w || !w->Allocated() || w->Width() < 1 || w->Height() < 1) return false;
      // For warp "AAB" and weaves 8 wide, A needs 8 / 2 = 4 turns and B needs 8; their common
      // multiple 8 times the length 3 gives 24 columns.
      turnsAcross = LayerLcm(turnsAcross, w->Width() / std::gcd(w->Width(), warp.DistinctCounts[std::size_t(a)]));
      turnsUp = LayerLcm(turnsUp, w->Height() / std::gcd(w->Height(), weft.DistinctCounts[std::size_t(b)]));
      // Testing after each pair stops the multiples before they can grow over up to 256 pairs.
      if (turnsAcross * warp.Length > MaxResultSide || turnsUp * weft.Length > MaxResultSide) {
        ShowLangMessage("JacRepeatTooLarge", " " + std::to_string(MaxResultSide), TMsgKind::Warning);
        return false;
      }
    }
  }
  ResultWidth = std::int32_t(turnsAcross * warp.Length);
  ResultHeight = std::int32_t(turnsUp * weft.Length);
  return true;
}

void TWeaveLayer::AllocateResult(TZDataBitMap& map) const {
  map.Close();
  map.AllocateInMemory(ResultWidth, ResultHeight, pf8bit, false, Palette);
  // Cells that ComposeResult skips for want of a weave keep this value.
  map.FillBytes(Unreached);
}

void TWeaveLayer::BuildWeaveIndex() {
  // Warp 2 with weft 3 gets number 2 + 16 * 3 = 50. The transposed table shares the maps and must
  // be rebuilt after a weave is set.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      PositionTable[std::size_t(i)][std::size_t(j)] = i + 16 * j;
      TransposedWeaves[std::size_t(j)][std::size_t(i)] = Weaves[std::size_t(i)][std::size_t(j)];
    }
}

void TWeaveLayer::ComposeResult(TZDataBitMap& map) const {
  const int w = map.Width(), h = map.Height();
  const TSequence& warp = WarpLetterSequence;
  const TSequence& weft = WeftLetterSequence;
  if (w < 1 || h < 1 || warp.Length < 1 || weft.Length < 1) return;
  std::array<bool, 16> warpUsed{};
  for (int x = 0; x < warp.Length; ++x) warpUsed[std::size_t(warp.Positions[std::size_t(x)] & 15)] = true;
  // Row counters per pair: the rows of its weft that held its warp.
  std::array<std::array<std::int64_t, 16>, 16> rowCounter{};
  // y counts picks from the bottom, and each weave is read from its bottom row too. With warp
  // "AAB", ends 0, 1 and 3 read columns 0, 1 and 2 of A's weave; the column counters restart on
  // each pick, while the row counters run on.
  for (int y = 0; y < h; ++y) {
    const int j = weft.Positions[std::size_t(y % weft.Length)] & 15;
    std::uint8_t* out = map.Rows()[std::size_t(h - 1 - y)];
    std::array<std::int64_t, 16> column{};
    for (int x = 0; x < w; ++x) {
      const int i = warp.Positions[std::size_t(x % warp.Length)] & 15;
      const TZDataBitMap* weave = Weaves[std::size_t(i)][std::size_t(j)].get();
      if (!weave || !weave->Allocated()) continue;
      const int ww = weave->Width(), wh = weave->Height();
      const std::uint8_t v = weave->GetByte(int(column[std::size_t(i)]++ % ww),
                                            wh - 1 - int(rowCounter[std::size_t(i)][std::size_t(j)] % wh));
      out[x] = v != 0 ? 255 : 0;
    }
    // Advanced after the row is done, since ends of the same warp must read one weave row across
    // it.
    for (int i = 0; i < 16; ++i)
      if (warpUsed[std::size_t(i)]) ++rowCounter[std::size_t(i)][std::size_t(j)];
  }
}

void TWeaveLayer::CropToRepeat(TZDataBitMap& map, bool divisorsOnly) {
  const int w = map.Width(), h = map.Height();
  if (w < 1 || h < 1) return;
  const auto& rows = map.Rows();
  // Rows from the top; columns read from the bottom pick upward.
  const int p = SmallestPeriod(w, h, divisorsOnly, [&](int row, int x) { return rows[std::size_t(row)][x]; });
  const int q = SmallestPeriod(h, w, divisorsOnly, [&](int col, int k) { return rows[std::size_t(h - 1 - k)][col]; });
  if (p == w && q == h) return;
  std::vector<std::uint8_t> kept(std::size_t(p) * std::size_t(q));
  // Keeps the bottom left block, lowest pick first, before the map is closed. The copy back asks
  // for Rows() again, because the old row pointers do not outlive the reallocation.
  for (int k = 0; k < q; ++k) std::copy_n(rows[std::size_t(h - 1 - k)], p, kept.begin() + std::ptrdiff_t(k) * p);
  const TPalArray palette = map.GetPalette();
  ReallocateLike(map, p, q, palette);
  for (int k = 0; k < q; ++k)
    std::copy_n(kept.begin() + std::ptrdiff_t(k) * p, p, map.Rows()[std::size_t(q - 1 - k)]);
}

void TWeaveLayer::TileResult(TZDataBitMap& map, int factor) {
  const int w = map.Width(), h = map.Height();
  if (w < 1 || h < 1 || factor < 1) return;
  std::vector<std::uint8_t> copy(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) std::copy_n(map.Rows()[std::size_t(y)], w, copy.begin() + std::ptrdiff_t(y) * w);
  const TPalArray palette = map.GetPalette();
  ReallocateLike(map, w * factor, h * factor, palette);
  // Counted from the bottom, so the tile keeps end 1 and pick 1 in its corner.
  const int th = h * factor;
  for (int y = 0; y < th; ++y) {
    // With h 3, tile row 4 from the bottom takes 4 % 3 = 1, the middle row of the copy.
    const std::uint8_t* src = copy.data() + std::ptrdiff_t(h - 1 - (y % h)) * w;
    std::uint8_t* out = map.Rows()[std::size_t(th - 1 - y)];
    for (int x = 0; x < w * factor; ++x) out[x] = src[x % w];
  }
}
