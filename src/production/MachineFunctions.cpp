/*
 * Works out which function hooks a pick lifts, and stores and labels the table of the user-defined
 * layout. The document's sequences are first gathered into one TFunctionPick; a switch over the
 * loom configuration then turns its values into hooks, as one hook per selector, as binary numbers
 * or through the table's cells. Hooks start at 0 and are only ever raised to 255, so several
 * conditions may lift the same hook in any order.
 */
#include "production/MachineFunctions.h"

#include <algorithm>
#include <cmath>

#include "document/FabricDocument.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"

namespace {

// The values of one pick: selector, regulator, towel mode and its two flags, then the density and
// pile height as indexes (d, h) and in tenths (dv, hv). The tenths stay 0 unless they are asked
// for.
struct TFunctionPick {
  int s = 255;
  bool reg = false, towel = false, tf = false, te = false;
  int d = 0, h = 0;
  std::int64_t dv = 0, hv = 0;
};

std::uint8_t SequenceEntry(const TByteSequence& seq, std::int64_t pick, std::int32_t repeat) {
  // At least 1, so the remainder below never divides by zero. Pick 7 with a repeat of 3 reads
  // entry 1; pick must not be negative.
  const std::int64_t r = std::clamp<std::int64_t>(repeat, 1, MaxSequenceEntries);
  return seq[std::size_t(pick % r)];
}

std::int64_t TenthsOf(long double v) {
  const long double t = v * 10;
  // Converting a NaN, an infinity or a value beyond the integer range would be undefined, so these
  // give 0.
  if (!std::isfinite(t) || std::fabs(t) > 1e15L) return 0;
  // In the default rounding mode halves go to the even number: 12.25 becomes 122.5 and then 122.
  return std::int64_t(std::nearbyint(t));
}

TFunctionPick ReadFunctionPick(const TFabricDocument& d, int selector, std::int64_t p, bool tenths) {
  TFunctionPick f;
  f.s = selector;
  f.reg = SequenceEntry(d.RegulatorSequence, p, d.RegulatorRepeat) == 1;
  f.d = SequenceEntry(d.DensitySequence, p, d.DensityRepeat);
  // The rounding of long doubles is slow: only the looms that take values pay it.
  if (tenths) f.dv = TenthsOf(d.WeftDensities[std::size_t(std::min(f.d, DensityIndexCount - 1))]);
  f.towel = d.TowelMode;
  // A towel sequence without a repeat holds no flags.
  f.tf = d.TowelPickFlagsRepeat > 0 && SequenceEntry(d.TowelPickFlags, p, d.TowelPickFlagsRepeat) != 0;
  f.te = d.TowelPickEndsRepeat > 0 && SequenceEntry(d.TowelPickEnds, p, d.TowelPickEndsRepeat) != 0;
  f.h = d.PileHeightRepeat > 0 ? SequenceEntry(d.PileHeightSequence, p, d.PileHeightRepeat) : 0;
  if (tenths) f.hv = TenthsOf(d.PileHeights[std::size_t(std::min(f.h, DensityIndexCount - 1))]);
  return f;
}

void SetIf(TMachineFunctionHooks& F, int i, bool on) {
  if (on) F[std::size_t(i)] = 255;
}

// Bit 0 of x in F[from], bit 1 in F[from + 1], ... for count bits.
void Binary(TMachineFunctionHooks& F, int from, int count, std::int64_t x) {
  // With from 16, count 3 and x 5, hooks 16 and 18 are lifted. Bits from count upward are dropped.
  for (int b = 0; b < count; ++b) SetIf(F, from + b, ((std::uint64_t(x) >> b) & 1) != 0);
}

void OneHot(TMachineFunctionHooks& F, int s, int limit) {
  // Selector 255, a pick without weft, lies above the limits in use and lifts nothing here.
  if (s >= 0 && s < limit) F[std::size_t(s)] = 255;
}

void SmitExtended(TMachineFunctionHooks& F, const TFunctionPick& f) {
  // The density in tenths is split over two groups, high bits first: 30.0 is 300, so 1 lifts hook
  // 8 and the remaining 44 lifts hooks 18, 19 and 21.
  Binary(F, 8, 4, f.dv >> 8);
  Binary(F, 16, 8, f.dv & 0xFF);
  Binary(F, 32, 8, f.towel && f.tf && !f.te ? f.hv & 0xFF : 0);
}

}  // namespace

TMachineFunctionHooks ComputeMachineFunctionHooks(const TJacquardMachine& m, const TFabricDocument& d, int selector,
                                                  std::int64_t pick) {
  TMachineFunctionHooks F{};
  const int c = m.LoomConfiguration;
  // These configurations return before the document's sequences are read.
  if (c == lcStandard || c == lcNavette || c == lcSulzerRueti || c == lcToyota) return F;
  const TFunctionPick f = ReadFunctionPick(d, selector, pick, c == lcSulzerSmit || c == lcVamatex || c == lcSomet);
  const int s = f.s;
  switch (m.LoomConfiguration) {
    case lcDornier:
      OneHot(F, s, 16);
      // Three hooks can only show 0 to 7; a higher density index lifts none of them rather than a
      // wrong number.
      if (f.d < 8) Binary(F, 16, 3, f.d);
      SetIf(F, 25, f.reg);
      // In towel mode the pick's flag decides; otherwise the machine's setting holds for the whole
      // fabric.
      SetIf(F, 26, f.towel ? !f.tf : m.PlainWeavingForDornier);
      SetIf(F, 31, f.towel && f.h > 0);
      break;
    case lcSulzerSmit:
    case lcVamatex:
      // Vamatex in mode 0 has a layout of its own and leaves here; in other modes it shares the
      // code below with Sulzer Smit.
      if (m.LoomConfiguration == lcVamatex && m.LoomModes[lmVamatex] == 0) {
        OneHot(F, s, 16);
        Binary(F, 16, 4, f.d);
        SetIf(F, 23, f.reg);
        break;
      }
      // Counted from 1, so that selector 0 still lifts a hook: selector 0 gives 1 on hook 0,
      // selector 11 gives 12 on hooks 2 and 3.
      if (s >= 0 && s <= 11) Binary(F, 0, 4, s + 1);
      if (m.LoomConfiguration == lcSulzerSmit && m.LoomModes[lmSmit] == 0) {
        F[8] = 255;
        SetIf(F, 27, f.towel && f.tf && f.te);
      } else {
        SmitExtended(F, f);
      }
      SetIf(F, 29, s == 255);
      break;
    case lcPicanol:
      OneHot(F, s, 16);
      Binary(F, 16, 4, f.d);
      if (m.LoomModes[lmPicanol] != 0) {
        SetIf(F, 21, f.reg);
        // Height 0 is sent as 1, so no hook lifted means no height. Height 15 becomes 16, which
        // needs the fifth hook, 28.
        if (f.towel && f.tf && !f.te && f.h >= 0 && f.h <= 15) Binary(F, 24, 5, f.h + 1);
      }
      break;
    case lcRubanBonas:
      // The order is reversed: selector 0 lifts hook 5 and selector 5 lifts hook 0.
      if (s >= 0 && s <= 5) F[std::size_t(5 - s)] = 255;
      SetIf(F, 6, f.reg);
      SetIf(F, 7, f.reg);
      break;
    case lcSomet:
      OneHot(F, s, 8);
      SetIf(F, 8, f.reg);
      SetIf(F, 9, s == 255);
      // Selectors 8 to 11 move to hooks 11 to 14, since hooks 8 and 9 carry the regulator and the
      // pick without weft.
      if (s >= 8 && s <= 11) F[std::size_t(11 + s - 8)] = 255;
      // Eleven bits reach 2047, a density of 204.7.
      Binary(F, 16, 11, f.dv);
      break;
    case lcBonasRecommendation:
      OneHot(F, s, 16);
      SetIf(F, 16, f.reg);
      SetIf(F, 22, s == 255);
      break;
    case lcPanter:
      OneHot(F, s, 8);
      if (s >= 8 && s <= 11) F[std::size_t(s + 4)] = 255;
      SetIf(F, 11, s == 255);
      SetIf(F, 10, f.reg);
      if (f.d < 8) Binary(F, 16, 3, f.d);
      if (f.towel) {
        // Height 0 lifts hook 8, height 1 hook 9 and height 2 both; higher ones lift neither.
        SetIf(F, 8, f.h == 0 || f.h == 2);
        SetIf(F, 9, f.h == 1 || f.h == 2);
      }
      break;
    case lcSpecialFunctions: {
      const auto& T = m.MachineFunctionTable;
      auto at = [&T](int c, int r) { return T[std::size_t(FunctionTableIndex(c, r))] != 0; };
      for (int c = 0; c < FunctionTableColumns; ++c) {
        // A column is a hook, a row a condition, and one marked row that holds is enough. Selector
        // 2 looks at row 3 and density index 0 at row 18, the rows FunctionRowText labels with 3
        // and 1.
        bool on = (s == 255 && at(c, 0)) || (s >= 0 && s <= 15 && at(c, s + 1)) || (f.reg && at(c, 17)) ||
                  (f.d < 16 && at(c, 18 + f.d)) ||
                  (f.towel && f.tf && f.te && (at(c, 35) || (f.h < 16 && at(c, 36 + f.h))));
        SetIf(F, c, on);
      }
      break;
    }
    default:
      // Standard, Navette, Rueti and Toyota drive no function hooks.
      break;
  }
  return F;
}

TBytes WriteFunctionTableFile(const TMachineFunctionTable& table) {
  TBinaryWriter w;
  w.WriteI32(1);
  for (int r = 0; r < FunctionTableRows; ++r)
    for (int c = 0; c < FunctionTableColumns; ++c) w.WriteU8(table[std::size_t(FunctionTableIndex(c, r))] ? 1 : 0);
  return w.Take();
}

std::optional<TMachineFunctionTable> ParseFunctionTableFile(std::span<const std::uint8_t> bytes) {
  TBinaryReader r(bytes);
  if (r.ReadI32() > 1) return std::nullopt;
  TMachineFunctionTable t{};
  // Any byte other than 0 becomes 1, so the table holds only 0 and 1 however the cells were
  // stored.
  for (int row = 0; row < FunctionTableRows; ++row)
    for (int c = 0; c < FunctionTableColumns; ++c) t[std::size_t(FunctionTableIndex(c, row))] = r.ReadU8() != 0 ? 1 : 0;
  return t;
}

// Numbers restart at 1 in each group: row 16 is selector 16, row 18 density 1 and row 36 pile
// height 1.
TFunctionRowText FunctionRowText(int row) {
  if (row == 0) return {"IDS_0", "Frange", "Fringe", 0};
  if (row <= 16) return {"IDS_1", "Couleur ", "Selector", row};
  if (row == 17) return {"IDS_2", "Régulateur", "Regulator", 0};
  if (row <= 33) return {"IDS_3", "Densité ", "Density", row - 17};
  if (row == 34) return {"IDS_4", "Tissu plat", "Flat fabric", 0};
  if (row == 35) return {"IDS_5", "Eponge", "Terry", 0};
  return {"IDS_6", "Hauteur boucle ", "Pile height", row - 35};
}

std::string FunctionRowLabel(int row, bool english) {
  const TFunctionRowText t = FunctionRowText(row);
  std::string s = english ? t.English : t.French;
  if (t.Number > 0) s += std::to_string(t.Number);
  return s;
}
