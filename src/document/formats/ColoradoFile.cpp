// The head stands at fixed positions (34, 101 and 612); from 612 on the
// parts follow one another, their lengths given by the counts of the head.
// Each colour has an 11-byte code and each colourway 17 yarn entries of 14
// bytes; a yarn's file is named after the entry's code and the colour's code.
#include "document/formats/ColoradoFile.h"

#include <algorithm>
#include <array>

#include "document/FabricDocument.h"
#include "document/formats/ColorweaveFile.h"
#include "document/formats/PegPlanCardFile.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/TextCodec.h"

namespace {

// Fills a reset document from the bytes of one fabric file and returns the yarns it names. The
// counts of the head come first and are range-checked before they bound a loop over the document's
// tables. From 612 on one reader walks the parts in file order, warp before weft, so a wrong
// length shifts everything after it. The colour codes of a direction stand right before its
// colourways, where they are joined with the entries into yarn names.
constexpr int ColoradoColourCodes = 16;
constexpr int ColoradoCodeBytes = 11;
constexpr int ColoradoYarnEntries = 17;
constexpr int ColoradoEntryBytes = 14;

// Most significant byte first: 00 00 01 2C gives 300. The shifted bytes are widened to unsigned
// beforehand, so a first byte of 128 or more gives a negative number, which for counts the low
// bound of ColoradoCount refuses.
std::int32_t ColoradoInt(TBinaryReader& r) {
  const auto b = r.ReadSpan(4);
  return std::int32_t(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]);
}

std::uint16_t ColoradoWord(TBinaryReader& r) {
  const auto b = r.ReadSpan(2);
  return std::uint16_t(b[0] << 8 | b[1]);
}

std::int32_t ColoradoCount(std::int32_t value, std::int32_t low, std::int32_t high, const char* what) {
  if (value < low || value > high)
    throw ERefusedValue(std::string(what) + " " + std::to_string(value) + " out of range");
  return value;
}

// Takes count bytes whatever they hold, which keeps the reader in step. A NUL becomes a blank, not
// an end of text, and trailing blanks stay.
std::string ColoradoText(TBinaryReader& r, std::size_t count) {
  const auto span = r.ReadSpan(count);
  std::string raw(reinterpret_cast<const char*>(span.data()), span.size()), blank;
  ReplaceNulsWithBlanks(raw, blank);
  return AnsiToUtf8(blank);
}

std::string ColoradoTrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The first 4 letters of a code, without trailing blanks.
std::string ColoradoCode(std::span<const std::uint8_t> field) {
  std::string raw(reinterpret_cast<const char*>(field.data()), std::min<std::size_t>(field.size(), 4)), blank;
  ReplaceNulsWithBlanks(raw, blank);
  return ColoradoTrimRight(AnsiToUtf8(blank));
}

// The file's text becomes a file name inside the yarn folder: it may not
// name another folder.
std::string ColoradoYarnName(const std::string& code, const std::string& colourCode) {
  const std::string name = code + "@" + colourCode + ".fil";
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
    throw ERefusedValue("yarn name \"" + name + "\" is not a plain file name");
  return name;
}

using TColoradoCodes = std::array<std::string, ColoradoColourCodes>;

TColoradoCodes ColoradoColourCodeList(TBinaryReader& r) {
  TColoradoCodes codes;
  for (auto& c : codes) c = ColoradoCode(r.ReadSpan(ColoradoCodeBytes));
  return codes;
}

// Per colourway the 14-byte name field and 17 yarn entries, of which the first `used` count.
void ColoradoColourways(TBinaryReader& r, TFabricDocument& d, const TColoradoCodes& codes, std::int32_t used, bool weft,
                        std::vector<TColoradoYarn>& yarns) {
  for (std::int32_t c = 0; c < d.ColourwayCount; ++c) {
    const auto name = r.ReadSpan(ColoradoEntryBytes);
    // The warp pass alone stores the name, from the field's first two bytes; the weft pass merely
    // reads past it.
    if (!weft) {
      std::string raw(reinterpret_cast<const char*>(name.data()), 2), blank;
      ReplaceNulsWithBlanks(raw, blank);
      d.ColourwayWarpNames[std::size_t(c)] = ColoradoTrimRight(AnsiToUtf8(blank));
    }
    // Unused entries are read as well: a colourway takes 14 + 17 x 14 = 252 bytes however many
    // colours are in use.
    for (std::int32_t s = 0; s < ColoradoYarnEntries; ++s) {
      const auto entry = r.ReadSpan(ColoradoEntryBytes);
      // The file keeps 16 colour codes for 17 entries: the last entry has none.
      if (s < std::min(used, ColoradoYarnEntries))
        yarns.push_back({c, s, weft, ColoradoYarnName(ColoradoCode(entry), s < ColoradoColourCodes ? codes[std::size_t(s)] : std::string())});
    }
  }
}

}  // namespace

std::vector<TColoradoYarn> ReadColoradoFile(std::span<const std::uint8_t> bytes, TFabricDocument& d) {
  TBinaryReader r(bytes);
  std::vector<TColoradoYarn> yarns;
  r.Seek(34);
  d.ColourwayCount = ColoradoCount(r.ReadU8(), 0, MaxColourways, "colourway count");
  // The shaft count lies at byte 169, the total ends at 170, the drafting repeat at 178, the warp
  // repeat at 190 and the five values in hundredths from 238; the skips between the reads keep
  // these places.
  r.Seek(101 + 68);
  d.ShaftCount = ColoradoCount(r.ReadU8(), 1, MaxCardShafts, "shaft count");
  d.TotalEnds = ColoradoInt(r);
  r.Skip(4);
  const std::int32_t drafting = ColoradoCount(ColoradoInt(r), 1, MaxSequenceEntries, "drafting repeat");
  r.Skip(8);
  const std::int32_t warp = ColoradoCount(ColoradoInt(r), 1, MaxSequenceEntries, "warp repeat");
  r.Skip(11 * 4);
  for (long double* v : {&d.ReedNumber, &d.WarpDensity, &d.ReedSpace, &d.RawWidth, &d.FinishedWidth})
    *v = ColoradoInt(r) / 100.0L;
  for (int pair = 0; pair < 2; ++pair) {
    d.BeamWeavingIn[1] = ColoradoInt(r);
    d.BeamWarpLoss[1] = ColoradoInt(r);
  }
  d.Shrinkage = ColoradoInt(r);
  r.Skip(4 + 1 + 23);
  d.ArticleTexts[1] = ColoradoText(r, 43);

  r.Seek(612);
  d.DraftingRepeat = d.DentingRepeat = drafting;
  d.WarpRepeat = warp;
  // Shafts count from 1 in the file and from 0 in the document: byte 5 is stored as 4, byte 0 as
  // -1.
  for (std::int32_t e = 0; e < drafting; ++e) d.Drafting[std::size_t(e)] = std::int32_t(r.ReadU8()) - 1;
  std::int32_t warpColours = 0;
  for (std::int32_t e = 0; e < warp; ++e) {
    const std::uint8_t v = r.ReadU8();
    d.WarpSequence[std::size_t(e)] = v;
    // The sequence counts colours from 0, so the highest number plus one is the count: 0, 2, 1
    // needs three colours.
    warpColours = std::max<std::int32_t>(warpColours, v + 1);
  }
  d.WarpColourCount = ColoradoCount(warpColours, 1, MaxColourSlots, "warp colour count");
  // Entry 0 is 0; then 16 keeps the dent and any other byte changes it.
  r.Skip(1);
  d.Denting[0] = 0;
  for (std::int32_t e = 1; e < drafting; ++e)
    d.Denting[std::size_t(e)] = r.ReadU8() == 16 ? d.Denting[std::size_t(e - 1)] : std::uint8_t(1 - d.Denting[std::size_t(e - 1)]);
  r.Skip(1);
  const TColoradoCodes warpCodes = ColoradoColourCodeList(r);
  ColoradoColourways(r, d, warpCodes, d.WarpColourCount, false, yarns);

  d.WeaveName = ColoradoText(r, 21);
  const std::int32_t picks = ColoradoCount(ColoradoInt(r), 1, MaxSequenceEntries, "peg plan picks");
  d.WeftDensities[0] = ColoradoInt(r) / 100.0L;
  const std::int32_t weft = ColoradoCount(ColoradoInt(r), 1, MaxSequenceEntries, "weft repeat");
  d.WeftWaste = ColoradoInt(r);
  r.Skip(44 + 8 + 36);
  // Four bytes a pick must be left before the rows are allocated.
  if (std::uint64_t(picks) * 4 > r.Remaining()) r.Fail("peg plan past the end");
  d.PegPlanPicks = picks;
  d.PegPlan.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(d.ShaftCount), 1));
  for (auto& row : d.PegPlan) {
    // The first word holds shafts 16 to 31, the second 0 to 15. Declarators are evaluated from
    // left to right, so the reads keep the file's order.
    const std::uint16_t high = ColoradoWord(r), low = ColoradoWord(r);
    for (int m = 0; m < 16; ++m) {
      // The top bit is a word's first shaft, and a set bit clears the 1 the plan was filled with:
      // low 0x8000 clears shaft 0, high 0x4000 shaft 17. Comparing with the shaft count keeps the
      // index inside the row.
      if (m < d.ShaftCount && (low >> (15 - m) & 1)) row[std::size_t(m)] = 0;
      if (16 + m < d.ShaftCount && (high >> (15 - m) & 1)) row[std::size_t(16 + m)] = 0;
    }
  }
  r.Skip(514);
  d.RegulatorRepeat = picks;
  const auto regulator = r.ReadSpan(std::size_t(picks));
  d.RegulatorSequence[0] = 0;
  // An entry is 1 where its byte equals the byte before: 5, 5, 7, 7 gives 0, 1, 0, 1.
  for (std::int32_t p = 1; p < picks; ++p)
    d.RegulatorSequence[std::size_t(p)] = regulator[std::size_t(p)] == regulator[std::size_t(p - 1)] ? 1 : 0;
  d.WeftRepeat = weft;
  std::int32_t weftColours = 0;
  for (std::int32_t p = 0; p < weft; ++p) {
    const std::uint8_t v = r.ReadU8();
    d.WeftSequence[std::size_t(p)] = v;
    weftColours = std::max<std::int32_t>(weftColours, v + 1);
  }
  d.WeftColourCount = ColoradoCount(weftColours, 1, MaxColourSlots, "weft colour count");

  // Passes over a run of zero bytes and also takes the first other byte, so the next skip counts
  // from behind that one.
  while (r.ReadU8() == 0) {
  }
  r.Skip(32);
  const TColoradoCodes weftCodes = ColoradoColourCodeList(r);
  ColoradoColourways(r, d, weftCodes, d.WeftColourCount, true, yarns);
  d.DesignName = ColoradoText(r, 22);
  r.Skip(54);
  return yarns;
}
