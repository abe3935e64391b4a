// Each hook's role is fixed for the whole card: its design end, border end,
// selvedge column and function index do not change from pick to pick (the
// counters restart every pick). So the builder plans the hooks once and then,
// per pick, copies the card row's ends in runs and fills the few other hooks.
#include "production/CardBitmapBuilder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "production/MachineFunctions.h"

namespace {

// 1 GiB of one-byte hook values is far beyond any card a machine takes.
constexpr std::int64_t MaxCardCells = std::int64_t(1) << 30;

// The % operator takes the sign of a, so a negative remainder is moved up by n: -1 with n = 8
// gives 7. n must be above 0.
std::int64_t PositiveMod(std::int64_t a, std::int64_t n) {
  const std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

bool WeaveLoaded(const std::shared_ptr<TDibImage>& w) {
  return w && w->IsValid() && w->GetWidth() > 0 && w->GetHeight() > 0 && w->GetBitCount() == 8;
}

enum class TCardHookKind : std::uint8_t {
  Never, Regulator, Function, LeftBorder, RightBorder, Fringe, FabricSelvedge, ConfigSelvedge, Distributor
};

// What one hook other than a design hook does on every pick. Build works these out once, and the
// pick loop only evaluates them against the current pick.
struct TCardHookPlan {
  TCardHookKind Kind = TCardHookKind::Never;
  std::int32_t Column = 0;
  std::int32_t Param = 0;   // end, function index, selvedge column or selector
  std::int32_t Weave = 0;   // configuration weave 1..8
};

// A run of design hooks on consecutive columns copying consecutive ends.
struct TCardDesignRun {
  // FirstEnd is below the number of ends, but the run may pass the last end and go on from end 0,
  // even several times, so whoever copies it has to wrap.
  std::int32_t Column = 0, FirstEnd = 0, Length = 0;
};

// Reverses the bits within each byte of x.
inline std::uint64_t ReverseBitsInBytes(std::uint64_t x) {
  // Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and at
  // last 0x80.
  x = (x & 0xF0F0F0F0F0F0F0F0ull) >> 4 | (x & 0x0F0F0F0F0F0F0F0Full) << 4;
  x = (x & 0xCCCCCCCCCCCCCCCCull) >> 2 | (x & 0x3333333333333333ull) << 2;
  return (x & 0xAAAAAAAAAAAAAAAAull) >> 1 | (x & 0x5555555555555555ull) << 1;
}

// 0/255 bytes packed eight to a byte, first pixel in the high bit.
void PackRow(const std::uint8_t* src, int width, std::uint8_t* dst) {
  // Three stages share k: blocks of 64 pixels, then of 8, then the rest. They test different bits
  // of a pixel byte, the high one or the low one, and agree only because each byte is 0 or 255.
  int k = 0;
#if defined(__SSE2__)
  // The SSE mask gathers byte i into bit i; the card wants the first pixel in the high bit.
  for (; k + 64 <= width; k += 64) {
    std::uint64_t m = 0;
    for (int q = 0; q < 4; ++q)
      m |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 16 * q)))))
           << (16 * q);
    m = ReverseBitsInBytes(m);
    std::memcpy(dst + k / 8, &m, 8);
  }
#endif
  for (; k + 8 <= width; k += 8) {
    std::uint64_t x;
    std::memcpy(&x, src + k, 8);
    // Keeps bit 0 of each byte; the multiplication moves pixel i to bit 63 - i, so the top byte
    // holds all eight in card order. A lone first pixel gives 0x80. This counts on a little-endian
    // load.
    dst[k / 8] = std::uint8_t(((x & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
  }
  // The last, partly used byte is filled from its high bit down, and its unused low bits stay 0.
  if (k < width) {
    std::uint8_t b = 0;
    for (int i = 0; k + i < width; ++i) b |= std::uint8_t((src[k + i] & 0x80) >> i);
    dst[k / 8] = b;
  }
}

std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  // Makes the first byte in memory the most significant one, so that a left shift moves towards
  // earlier pixels.
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Each byte of the card row that is 0 (lifted) becomes 0xFF, any other 0:
// eight points at a time.
void LiftedMaskRow(const std::uint8_t* card, int count, std::uint8_t notLifted, std::uint8_t* out) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, high = 0x8080808080808080ull;
  const std::uint64_t base = 0x0101010101010101ull * notLifted;
  int e = 0;
  for (; e + 8 <= count; e += 8) {
    std::uint64_t x;
    std::memcpy(&x, card + e, 8);
    // Adding 0x7F to the low seven bits carries into bit 7 when one of them is set, and the OR
    // with x catches 0x80 itself. The sum is at most 0xFE, so no carry reaches the next byte.
    const std::uint64_t nonZero = (((x & low7) + low7) | x) & high;
    // Leaves 1 in each byte that was zero and widens it to 0xFF. The XOR below then turns
    // notLifted into its complement there: with notLifted 255, card bytes 0 and 3 give 0 and 255.
    const std::uint64_t zero = ((nonZero >> 7) ^ 0x0101010101010101ull) * 0xFF;
    const std::uint64_t v = base ^ zero;
    std::memcpy(out + e, &v, 8);
  }
  for (; e < count; ++e) out[e] = std::uint8_t(notLifted ^ -std::uint8_t(card[e] == 0));
}

// 64 bits of an MSB-first bit row from bit position pos (the row has 8 bytes beyond).
std::uint64_t ReadBits64(const std::uint8_t* row, std::size_t pos) {
  const std::uint8_t* p = row + (pos >> 3);
  const int shift = int(pos & 7);
  const std::uint64_t v = LoadBigEndian64(p);
  // At position 13 the read starts in byte 1 with shift 5: the top five bits drop out and the five
  // high bits of the ninth byte fill the gap.
  return shift ? v << shift | std::uint64_t(p[8] >> (8 - shift)) : v;
}

bool BitAt(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void SetBit(std::uint8_t* row, int x, bool on) {
  const std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
  if (on) row[x >> 3] |= mask;
  else row[x >> 3] &= std::uint8_t(~mask);
}

}  // namespace

// Gives the class by which JC5Columns splits the card into zones. Selvedge codes carry their weave
// number in the tens digit, so the units digit puts all weaves in one class. Fringe hooks count as
// right border, and with oneZone everything but the function hooks counts as design.
int HookKindClass(std::uint8_t code, bool oneZone) {
  int k = code >= HookFirstDistributor ? 2 : code % 10;
  if (k == HookFringe) k = HookRightBorder;
  if (k > 8) k = 0;
  if (oneZone && k != HookFunction) k = HookDesign;
  return k;
}

// Returns the message for the first limit that is broken, or nothing when the card can be built.
// The build methods do not repeat these checks.
std::optional<std::string> CheckCardLimits(const TJacquardMachine& m, const TFabricDocument& d) {
  if (d.PegPlanPicks < 1 || d.DraftingRepeat < 1 || d.WeaveMatrix.empty()) return "The fabric has no card to export.";
  if (d.PegPlanPicks > MaxCardPicks)
    return "The card has " + std::to_string(d.PegPlanPicks) + " picks: a machine takes at most " +
           std::to_string(MaxCardPicks) + ".";
  if (m.HeadCount < 1 || m.HeadCount > MaxHeadCount) return "The machine has " + std::to_string(m.HeadCount) + " heads: 1 to 10 are possible.";
  if (m.HookGridDepth < 1 || m.HookGridDepth > MaxHookGridDepth)
    return "The hook grid depth " + std::to_string(m.HookGridDepth) + " is outside 1 to 64.";
  if (m.HooksInUse < 1 || m.HookTypes.size() != std::size_t(m.HeadCount) * std::size_t(m.HooksInUse))
    return "The harness tie-up does not match the machine's " + std::to_string(m.HeadCount) + " x " +
           std::to_string(m.HooksInUse) + " hooks.";
  // The 64 extra cells per pick cover the columns that the Grosse card adds behind its hooks. The
  // product is formed in 64 bits, so it cannot wrap before it is compared.
  if (std::int64_t(m.HookTypes.size() + 64) * d.PegPlanPicks > MaxCardCells)
    return "A card of " + std::to_string(m.HookTypes.size()) + " hooks and " + std::to_string(d.PegPlanPicks) +
           " picks is too large.";
  return std::nullopt;
}

// Picks and ends are raised to at least 1 because both are used as divisors throughout.
TCardBuilder::TCardBuilder(const TJacquardMachine& m, const TFabricDocument& d) : m_(m), d_(d), mixer_(d) {
  picks_ = std::max(d.PegPlanPicks, 1);
  ends_ = std::max(d.DraftingRepeat, 1);
  ResetMixer();
  RecomputeHookNumbers();
}

// Starts the mixer afresh and notes its sequence lengths. Build takes the mixer as it stands and
// does not call this.
void TCardBuilder::ResetMixer() {
  mixer_ = TMixerState(d_);
  for (int c = 0; c < 16; ++c) mixerLengths_[std::size_t(c)] = mixer_.Length(c);
}

int TCardBuilder::MixerSequenceLength(int colour) const {
  return colour >= 0 && colour < 16 ? mixerLengths_[std::size_t(colour)] : 0;
}

int TCardBuilder::NextWeftSelector(int colour) {
  // 255 is passed through without touching the mixer; Build reads it as the mark of a fringe pick.
  if (colour == 255) return 255;
  const int s = mixer_.NextSelector(colour);
  // An empty mixer row (or a colour beyond the mixer) weaves on its own selector.
  return s >= 0 ? s : std::clamp(colour, 0, 15);
}

// Numbers the design hooks from the current hook types, grid depth and tie-up mode, so it has to
// run again when one of them changes, before the next card is built.
void TCardBuilder::RecomputeHookNumbers() {
  const int D = std::max(m_.HookGridDepth, 1);
  const int n = m_.TotalHooks();
  HalfDepthInterleave.assign(std::size_t(std::max(m_.HooksInUse, 0)), 0);
  for (std::size_t i = 0; i < HalfDepthInterleave.size(); ++i) {
    const int k = int(i % std::size_t(D));
    // Even positions take the first half of the grid depth and odd ones the second: depth 8 gives
    // 0, 4, 1, 5, 2, 6, 3, 7.
    HalfDepthInterleave[i] = k % 2 == 0 ? k / 2 : D / 2 + k / 2;
  }
  DesignHookOrder.assign(std::size_t(n), 0);
  if (m_.TieUpMode == tuMixed) {
    const int C = (n + D - 1) / D, H = D / 2;
    int next = 0;
    // The first pass hands even numbers to the first half of every depth block, the second pass
    // odd numbers to the second half. With depth 8 and design hooks throughout, hooks 0 to 3 get
    // 0, 2, 4, 6 and hooks 4 to 7 get 1, 3, 5, 7. Other hooks use up no number.
    for (int pass = 0; pass < 2; ++pass) {
      next = pass;
      for (int k = 0; k < C; ++k)
        for (int i = 0; i < H; ++i) {
          const std::size_t at = std::size_t(2 * i + pass);
          if (at >= HalfDepthInterleave.size()) continue;
          const long long hook = (long long)k * D + HalfDepthInterleave[at];
          if (hook < n && m_.HookTypes[std::size_t(hook)] == HookDesign) {
            DesignHookOrder[std::size_t(hook)] = next;
            next += 2;
          }
        }
    }
  } else {
    int next = 0;
    for (int h = 0; h < n; ++h)
      if (m_.HookTypes[std::size_t(h)] == HookDesign) DesignHookOrder[std::size_t(h)] = next++;
  }
}

int TCardBuilder::CountDesignHooks() const {
  return int(std::count(m_.HookTypes.begin(), m_.HookTypes.end(), HookDesign));
}

int TCardBuilder::CentreStartEnd() const {
  if (!m_.CentreDesign) return 0;
  const int hooks = CountDesignHooks();
  if (hooks < ends_) return 0;
  // Splits the incomplete repeat between both sides. With 100 ends and 250 design hooks, 50 are
  // left over, so the card starts at end 75: 25 ends, two full repeats, then 25 ends. With nothing
  // left over the result is ends_, which Build wraps to end 0.
  return ends_ - (hooks % ends_) / 2;
}

bool TCardBuilder::HasFringeHooks() const {
  return std::find(m_.HookTypes.begin(), m_.HookTypes.end(), HookFringe) != m_.HookTypes.end();
}

bool TCardBuilder::HasSelvedgeHooks() const {
  return std::any_of(m_.HookTypes.begin(), m_.HookTypes.end(), IsSelvedgeCode);
}

// Also true when the harness has no selvedge hooks at all.
bool TCardBuilder::SelvedgeHooksHaveWeaves() const {
  for (std::uint8_t c : m_.HookTypes)
    if (IsSelvedgeCode(c) && !m_.SelvedgeWeaveLoaded(c / 10)) return false;
  return true;
}

std::vector<std::int32_t> TCardBuilder::JC5Columns() const {
  const bool oneZone = m_.CardExportFlags[0] != 0;
  std::vector<std::int32_t> columns(m_.HookTypes.size());
  int x = 0, previous = -1;
  for (std::size_t h = 0; h < m_.HookTypes.size(); ++h) {
    const int k = HookKindClass(m_.HookTypes[h], oneZone);
    // Each change of class starts on a byte boundary: ten design hooks fill columns 0 to 9 and the
    // function hooks after them begin at 16. The skipped columns belong to no hook.
    if (previous >= 0 && k != previous) x = (x + 7) / 8 * 8;
    previous = k;
    columns[h] = x++;
  }
  return columns;
}

int TCardBuilder::JC5CardWidth() const {
  const auto columns = JC5Columns();
  // Columns rise with the hook number, so the last one is the greatest.
  const int used = columns.empty() ? 0 : columns.back() + 1;
  return (used + 7) / 8 * 8;
}

std::uint8_t TCardBuilder::CardPoint(std::int64_t pick, std::int64_t end) const {
  const auto p = std::size_t(PositiveMod(pick, picks_)), e = std::size_t(PositiveMod(end, ends_));
  // 0 means lifted, so a point outside the matrix reads as not lifted.
  if (p >= d_.WeaveMatrix.size() || e >= d_.WeaveMatrix[p].size()) return 1;
  return d_.WeaveMatrix[p][e];
}

// Index of the fabric's selvedge weave for a pick, capped at 15 to stay within the 16 row counters
// of Build. Without fabric weaves it is 0, and the configuration's weaves then run on counter 0.
int TCardBuilder::Selvedge(std::int64_t pick, bool fabricWeaves) const {
  if (!fabricWeaves) return 0;
  const std::int64_t r = std::clamp(d_.SelvedgeWeaveRepeat, 1, MaxSequenceEntries);
  return std::min<int>(d_.SelvedgeWeaveSequence[std::size_t(pick % r)], 15);
}

// Plans the hooks, writes one row per pick, then reworks the finished picture. The fringe pass has
// to come before invert and flip, since it recognises lifted points by their stored value and
// finds picks by their unflipped row.
void TCardBuilder::Build(TDibImage& picture, TMember member, bool invert, bool flip) {
  const int P = picks_, E = ends_;
  const int n = m_.TotalHooks();
  const bool generic = member == TMember::Generic;
  const bool jc5 = member == TMember::JC5;
  const bool flipMirror = jc5 || member == TMember::Bonas;
  // Mirroring and flipping change the design hooks alone; the border hooks go on reading the card
  // as it is.
  const bool mirror = flipMirror && m_.CardExportFlags[1] != 0;
  const bool flipDesign = flipMirror && m_.CardExportFlags[2] != 0;
  // The value a lifted hook gets in the byte row. After packing it is bit 0 on the generic card
  // and bit 1 on the JC5 and Bonas cards.
  const std::uint8_t lifted = generic || member == TMember::JC3JC4 ? 0 : 255;
  const std::uint8_t notLifted = std::uint8_t(255 - lifted);
  const bool navette = generic && m_.LoomConfiguration == lcNavette;
  const bool straight = m_.TieUpMode != tuMixed;
  const int firstEnd = CentreStartEnd();

  std::vector<std::int32_t> columns(static_cast<std::size_t>(n));
  if (jc5) columns = JC5Columns();
  else
    for (int h = 0; h < n; ++h) columns[std::size_t(h)] = h;
  const int width = jc5 ? JC5CardWidth() : n;

  bool fabricWeaves = false;
  for (const auto& w : d_.SelvedgeWeaves) fabricWeaves = fabricWeaves || WeaveLoaded(w);

  // The plan: counters follow the hook order exactly as a pick walks it.
  std::vector<TCardDesignRun> runs;
  std::vector<TCardHookPlan> others;
  std::vector<std::int32_t> fringeColumns;
  {
    int design = firstEnd, left = 0, right = E - 1, function = 0;
    std::array<int, 8> selvedgeColumn{};
    for (int h = 0; h < n; ++h) {
      const std::uint8_t code = m_.HookTypes[std::size_t(h)];
      const std::int32_t x = columns[std::size_t(h)];
      const bool border = code == HookLeftBorder || code == HookRightBorder;
      if (code == HookDesign) {
        // A straight tie-up takes consecutive ends in hook order, while a mixed one takes the
        // numbers from RecomputeHookNumbers. Both are shifted by the centring start and wrapped
        // into the repeat.
        const int e = int(PositiveMod(straight ? design : DesignHookOrder[std::size_t(h)] + firstEnd, E));
        ++design;
        // A hook joins the last run only if both its column and its end follow on, where end 0
        // follows the last end. A gap in the columns or an end out of turn opens a new run.
        if (!runs.empty() && runs.back().Column + runs.back().Length == x &&
            (runs.back().FirstEnd + runs.back().Length) % E == e)
          ++runs.back().Length;
        else
          runs.push_back({x, e, 1});
      } else if (code == HookRegulator) {
        others.push_back({TCardHookKind::Regulator, x});
      } else if (code == HookFunction) {
        others.push_back({TCardHookKind::Function, x, function++ % MachineFunctionHookCount});
      } else if (code == HookLeftBorder) {
        others.push_back({TCardHookKind::LeftBorder, x, int(PositiveMod(left++, E))});
      } else if (code == HookRightBorder) {
        others.push_back({TCardHookKind::RightBorder, x, int(PositiveMod(right--, E))});
      } else if (code == HookFringe) {
        others.push_back({TCardHookKind::Fringe, x});
        fringeColumns.push_back(x);
      } else if (IsSelvedgeCode(code)) {
        const int w = code / 10;
        // Fabric weaves share one column counter across all selvedge hooks, whereas each
        // configuration weave counts its own hooks.
        if (fabricWeaves) others.push_back({TCardHookKind::FabricSelvedge, x, selvedgeColumn[0]++});
        else others.push_back({TCardHookKind::ConfigSelvedge, x, selvedgeColumn[std::size_t(w - 1)]++, w});
      } else if (IsDistributorCode(code)) {
        others.push_back({TCardHookKind::Distributor, x, code - HookFirstDistributor});
      }
      // Unused hooks and codes no machine knows stay not lifted.
      if (!border) {
        // Any hook that is not a border restarts both counters, so every border group begins at
        // the card's edge: with 100 ends, three right border hooks take ends 99, 98 and 97.
        left = 0;
        right = E - 1;
      }
    }
  }

  // The row is not cleared between picks: planned columns are rewritten each time, and the rest
  // must therefore start out as not lifted.
  std::vector<std::uint8_t> work(std::size_t(width) + 8, notLifted);
  std::vector<std::uint8_t> ends(static_cast<std::size_t>(E));
  std::array<std::int64_t, 16> selvedgeRow;
  // Starting at -1 makes the first counted pick use weave row 0.
  selvedgeRow.fill(-1);
  const bool hasFringe = !fringeColumns.empty();
  const bool packed = member != TMember::JC3JC4;
  // Output words of 64 hooks that lie inside one design run are read straight
  // from the pick's ends as bits; only the other words are packed from bytes.
  struct TCardWord {
    std::int32_t Source = -1;  // first end of the word, or -1: packed from the byte row
  };
  std::vector<TCardWord> words(packed ? std::size_t(width / 64) : 0);
  // A run from column 10 with 200 hooks ends before column 210 and so covers words 1 and 2,
  // columns 64 to 191. Word 1 then starts 54 ends after the run's first end.
  for (const auto& run : runs)
    for (std::int64_t w = (run.Column + 63) / 64; (w + 1) * 64 <= run.Column + run.Length && w < std::int64_t(words.size()); ++w)
      words[std::size_t(w)].Source = int((run.FirstEnd + (w * 64 - run.Column)) % E);
  const bool anyWordFromEnds = std::any_of(words.begin(), words.end(), [](const TCardWord& w) { return w.Source >= 0; });
  // The pick's ends repeated over E + 64 entries, as bytes and as bits.
  std::vector<std::uint8_t> cyclicEnds(anyWordFromEnds ? std::size_t(E) + 64 : 0), endBits(cyclicEnds.size() / 8 + 16);
  // A picture of the card's size and kind is built over again in place.
  if (picture.GetWidth() != width || picture.GetHeight() != P || picture.GetBitCount() != (packed ? 1 : 8) ||
      picture.IsCompressed() || picture.ColorCount() != (packed ? 2u : 256u))
    picture.CreateDib(width, P, packed ? 1 : 8, BI_RGB, packed ? 2 : 256);
  if (!picture.IsValid()) throw EWeaveError("Not enough memory for a card of " + std::to_string(width) + " x " + std::to_string(P));
  if (packed) {
    picture.SetPaletteColor(0, generic ? 0xFF0000 : 0x000000);
    picture.SetPaletteColor(1, generic ? 0xC0C0C0 : 0xFFFFFF);
  } else {
    picture.SetGreyPalette();
  }
  // Clamping keeps the divisor above 0 and the index inside the sequence.
  const std::int32_t regRepeat = std::clamp(d_.RegulatorRepeat, 1, MaxSequenceEntries);
  const std::int32_t weftRepeat = std::clamp(d_.WeftRepeat, 1, MaxSequenceEntries);

  for (int p = 0; p < P; ++p) {
    const int s = Selvedge(p, fabricWeaves);
    const bool regPick = d_.RegulatorSequence[std::size_t(p % regRepeat)] != 0;
    auto& sr = selvedgeRow[std::size_t(s)];
    // Each selvedge weave has its own row counter. When driven by the regulator, it stands still
    // on regulator picks and advances on the others: picks without, with and without regulator use
    // rows 0, 0 and 1.
    if (m_.SelvedgesFromRegulator) sr = regPick ? (sr < 0 ? 0 : sr) : sr + 1;
    else sr = p;
    // With navette the weft colour and the regulator hooks are read one pick ahead, counted from
    // P. For 400 picks and a repeat of 8, the last pick looks up 800 % 8 = 0, the start of the
    // sequence.
    const std::int64_t ahead = navette ? std::int64_t(P) + p + 1 : p;
    const int colour = d_.WeftSequence[std::size_t(ahead % weftRepeat)];
    // Call this once per pick and in pick order, because it draws the next selector from the
    // mixer.
    const int selector = NextWeftSelector(colour);
    const TMachineFunctionHooks F = ComputeMachineFunctionHooks(m_, d_, selector, p);
    // On a card without fringe hooks, selector 255 does not suppress the design.
    const bool fringePick = selector == 255 && hasFringe;
    // The hook needs the value 1 exactly, while the selvedge counter above stops on any value but
    // 0.
    const bool regulator = d_.RegulatorSequence[std::size_t(ahead % regRepeat)] == 1;

    // The design row of the pick, mirrored when asked, as output values.
    const int r = flipDesign ? P - 1 - p : p;
    // Stays null when the matrix has no such row or the row is shorter than the repeat; the design
    // hooks are then not lifted on this pick.
    const std::uint8_t* cardRow = nullptr;
    if (std::size_t(r) < d_.WeaveMatrix.size() && d_.WeaveMatrix[std::size_t(r)].size() >= std::size_t(E))
      cardRow = d_.WeaveMatrix[std::size_t(r)].data();
    std::uint8_t* endRow = ends.data();
    if (!cardRow || fringePick) {
      std::fill(ends.begin(), ends.end(), notLifted);
    } else if (mirror) {
      for (int e = 0; e < E; ++e) endRow[e] = std::uint8_t(notLifted ^ -std::uint8_t(cardRow[E - 1 - e] == 0));
    } else {
      // Lifted and not lifted are complements.
      LiftedMaskRow(cardRow, E, notLifted, endRow);
    }
    // Columns outside the plan (unused hooks, zone padding) keep the first fill.
    for (const auto& run : runs) {
      std::uint8_t* out = work.data() + run.Column;
      int e = run.FirstEnd, left = run.Length;
      // Copies up to the last end, then goes on from end 0: with 100 ends, a run of 25 from end 90
      // is copied as 10 and 15.
      while (left > 0) {
        const int k = std::min(left, E - e);
        std::memcpy(out, ends.data() + e, std::size_t(k));
        out += k;
        left -= k;
        e = 0;
      }
    }
    for (const auto& h : others) {
      bool up = false;
      switch (h.Kind) {
        case TCardHookKind::Regulator: up = !fringePick && regulator; break;
        case TCardHookKind::Function:
          // The generic card keeps its function hooks on fringe picks; the machine cards drop
          // them.
          up = F[std::size_t(h.Param)] == 255 && (generic || !fringePick);
          break;
        case TCardHookKind::LeftBorder:
        case TCardHookKind::RightBorder: up = !fringePick && CardPoint(p, h.Param) == 0; break;
        case TCardHookKind::Fringe: up = fringePick; break;
        case TCardHookKind::FabricSelvedge:
        case TCardHookKind::ConfigSelvedge: {
          if (fringePick) break;
          const bool fabric = h.Kind == TCardHookKind::FabricSelvedge;
          const auto& W = fabric ? d_.SelvedgeWeaves[std::size_t(s)] : m_.SelvedgeWeaves[std::size_t(h.Weave - 1)];
          if (!WeaveLoaded(W)) break;
          const std::int64_t row = fabric ? sr : selvedgeRow[0];
          const int wh = W->GetHeight();
          // Weave rows count from the highest y downwards and wrap, as the columns do: at height
          // 8, row 9 reads y = 6. A byte of 0 lifts the hook.
          up = W->GetByte(int(PositiveMod(h.Param, W->GetWidth())), int(wh - 1 - PositiveMod(row, wh))) == 0;
          break;
        }
        case TCardHookKind::Distributor: up = !fringePick && h.Param == selector; break;
        case TCardHookKind::Never: break;
      }
      work[std::size_t(h.Column)] = up ? lifted : notLifted;
    }
    // The generic member has pick 1 in its last row.
    const int y = generic ? P - 1 - p : p;
    if (!packed) {
      std::memcpy(picture.GetScanLine(y), work.data(), std::size_t(width));
    } else if (!anyWordFromEnds) {
      PackRow(work.data(), width, picture.GetScanLine(y));
    } else {
      // The extra 64 entries let a word start at any end without wrapping. With 40 ends the 104
      // entries are filled by copies of 40, 40 and 24.
      for (std::size_t i = 0; i < cyclicEnds.size(); i += std::size_t(E))
        std::memcpy(cyclicEnds.data() + i, ends.data(), std::min<std::size_t>(std::size_t(E), cyclicEnds.size() - i));
      PackRow(cyclicEnds.data(), int(cyclicEnds.size()), endBits.data());
      std::uint8_t* out = picture.GetScanLine(y);
      for (std::size_t w = 0; w < words.size(); ++w) {
        if (words[w].Source >= 0) StoreBigEndian64(out + 8 * w, ReadBits64(endBits.data(), std::size_t(words[w].Source)));
        else PackRow(work.data() + 64 * w, 64, out + 8 * w);
      }
      // Columns behind the last whole word are packed from bytes, as they have no entry in words.
      if (width % 64) PackRow(work.data() + 64 * words.size(), width % 64, out + 8 * words.size());
    }
    if (StepProgress && member == TMember::Bonas) StepProgress(p, P);
  }

  if (hasFringe) {
    // Every run of lifted fringe points grows by one pick, in pick order.
    auto rowOf = [&](int pick) { return picture.GetScanLine(generic ? P - 1 - pick : pick); };
    const bool liftedBit = packed ? lifted == 255 : false;
    for (std::int32_t x : fringeColumns)
      for (int p = 0; p + 1 < P;) {
        auto isUp = [&](int q) { return packed ? BitAt(rowOf(q), x) == liftedBit : rowOf(q)[x] == lifted; };
        if (isUp(p) && !isUp(p + 1)) {
          if (packed) SetBit(rowOf(p + 1), x, liftedBit);
          else rowOf(p + 1)[x] = lifted;
          // Steps over the point just set. Stepping by one would find it lifted and carry the run
          // on to the end of the card.
          p += 2;
        } else {
          ++p;
        }
      }
  }
  if (generic && invert) {
    const int bytes = (width + 7) / 8;
    for (int y = 0; y < P; ++y) {
      std::uint8_t* row = picture.GetScanLine(y);
      // Works on whole bytes, so the unused bits behind the last column are inverted too.
      for (int k = 0; k < bytes; ++k) row[k] = std::uint8_t(~row[k]);
    }
  }
  if (generic && flip) {
    const std::size_t bytes = picture.RowSize();
    std::vector<std::uint8_t> t(bytes);
    // Swaps rows from both ends inwards; with an odd number of picks the middle row stays in
    // place.
    for (int y = 0; y < P / 2; ++y) {
      std::memcpy(t.data(), picture.GetScanLine(y), bytes);
      std::memcpy(picture.GetScanLine(y), picture.GetScanLine(P - 1 - y), bytes);
      std::memcpy(picture.GetScanLine(P - 1 - y), t.data(), bytes);
    }
  }
}

void TCardBuilder::BuildCardBitmap(TDibImage& picture, bool invert, bool flip) { Build(picture, TMember::Generic, invert, flip); }
void TCardBuilder::BuildJC5CardBitmap(TDibImage& picture) { Build(picture, TMember::JC5, false, false); }
void TCardBuilder::BuildBonasCardBitmap(TDibImage& picture) { Build(picture, TMember::Bonas, false, false); }
void TCardBuilder::BuildJC3JC4CardBitmap(TDibImage& picture) { Build(picture, TMember::JC3JC4, false, false); }

// Uses no hook plan: each hook of one head takes the card point of its number wrapped over the
// ends, whatever its type. Of the 64 columns behind the hooks, 0 to 15 mark the weft colour and 32
// to 34 the regulator.
void TCardBuilder::BuildGrosseCardBitmap(TDibImage& picture) {
  const int P = picks_, E = ends_;
  const int hooks = std::max(m_.HooksInUse, 0);
  const int width = hooks + 64;
  picture.CreateDib(width, P, 1, BI_RGB, 2);
  if (!picture.IsValid()) throw EWeaveError("Not enough memory for a card of " + std::to_string(width) + " x " + std::to_string(P));
  picture.SetPaletteColor(0, 0x000000);
  picture.SetPaletteColor(1, 0xFFFFFF);
  std::vector<std::uint8_t> work(static_cast<std::size_t>(width));
  const std::int32_t regRepeat = std::clamp(d_.RegulatorRepeat, 1, MaxSequenceEntries);
  const std::int32_t weftRepeat = std::clamp(d_.WeftRepeat, 1, MaxSequenceEntries);
  for (int p = 0; p < P; ++p) {
    // Here a set bit stands for a card point of 1, which is not lifted, the reverse of the JC5 and
    // Bonas cards.
    for (int j = 0; j < hooks; ++j) work[std::size_t(j)] = CardPoint(p, j % E) == 1 ? 255 : 0;
    std::fill(work.begin() + hooks, work.end(), 0);
    const int colour = d_.WeftSequence[std::size_t(p % weftRepeat)];
    // The colour itself is marked, without going through the mixer; colours from 16 up, 255 among
    // them, mark nothing.
    if (colour < 16) work[std::size_t(hooks + colour)] = 255;
    if (d_.RegulatorSequence[std::size_t(p % regRepeat)] == 1)
      for (int k = 32; k <= 34; ++k) work[std::size_t(hooks + k)] = 255;
    PackRow(work.data(), width, picture.GetScanLine(p));
  }
}
