/*
 * Builds small RTF documents as lists of lines: a header, a colour table, a translated title, the
 * values and a closing brace. The header line opens the RTF group that the last line closes, so
 * the lines belong together and in that order. Translated texts pass through Rtf, which turns
 * UTF-8 into ASCII with escapes, while numbers are added directly. The values come from the
 * document and from counts made by the data module; the heddle counts have to be refreshed before
 * they are read.
 */
#include "reports/SheetBlocks.h"

#include <algorithm>

#include "document/DM.h"
#include "document/SequenceText.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/ReportText.h"

namespace {

const char* const RtfHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}";
const char* const RedBlackBlue = "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}";
// \cf2 picks the table's second colour, so the same command prints red with this table and black
// with RedBlackBlue.
const char* const BlueRed = "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}";
const char* const ValueSeparator = " :\\cf2\\ulnone\\b0  ";

// The blocks are RTF, read as ANSI: a text of the tables (UTF-8) goes in with
// each character past ASCII as a Unicode escape, so that "Densité" or "综框"
// print as they are written.
std::string Rtf(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence's length. A stray byte or a sequence cut off by the end of
    // the text becomes one "?" and the walk goes on at the next byte. ASCII passes unchanged,
    // backslashes and braces included, so a text can carry RTF commands.
    const int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (length == 1 || i + std::size_t(length) > utf8.size()) {
      out += c < 0x80 ? char(c) : '?';
      ++i;
      continue;
    }
    std::uint32_t cp = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
    i += std::size_t(length);
    // RTF's \u takes a signed 16-bit number; past the first plane, a replacement.
    if (cp > 0xFFFF) cp = 0xFFFD;
    out += "\\u" + std::to_string(cp > 0x7FFF ? std::int32_t(cp) - 0x10000 : std::int32_t(cp)) + "?";
  }
  return out;
}

std::string BlockText(std::string_view key) { return Rtf(LangText(key)); }

// Picks per centimetre in the sheet's language ("Dts/Cm" in French, "Pcs/Cm" in English).
std::string DensityUnit(const TDM& dm) {
  return TTranslationStore::Instance().Text("TechnicalSheet", "DensityUnit", dm.ActiveLanguageNumber) + " - ";
}

}  // namespace

// Beams are stored from 0, hence the + 1. All slots up to the highest used colour are looked at,
// so a lower slot the repeat skips still counts with its beam. An empty repeat gives 1.
std::int32_t GetBeamCount(const TDM& dm) {
  const auto& d = dm.Doc();
  int highestColour = -1;
  for (std::int32_t i = 0; i < std::clamp(d.WarpRepeat, 0, MaxSequenceEntries); ++i)
    highestColour = std::max<int>(highestColour, d.WarpSequence[std::size_t(i)]);
  const int k = std::min(highestColour + 1, MaxColourSlots);
  int highestBeam = 0;
  for (int c = 0; c < k; ++c) highestBeam = std::max<int>(highestBeam, d.WarpBeams[std::size_t(c)]);
  return std::min(highestBeam, BeamCount - 1) + 1;
}

std::string BuildWeftDensityText(const TDM& dm, const std::locale& locale) {
  const auto& d = dm.Doc();
  const std::string unit = DensityUnit(dm);
  auto density = [&](std::uint8_t index) {
    return FormatGeneralFloat(index < DensityIndexCount ? d.WeftDensities[index] : 0, 15, locale) + unit;
  };
  if (d.DensityRepeat < 2) return density(0);
  const std::int32_t n = std::min(d.DensityRepeat, MaxSequenceEntries);
  std::vector<std::string> items;
  // A run is written when the index changes or the sequence ends, which is why i goes up to n.
  // Indexes 0, 0, 0, 1 give "3 x" the first density and "1 x" the second.
  for (std::int32_t start = 0, i = 1; i <= n; ++i) {
    if (i < n && d.DensitySequence[std::size_t(i)] == d.DensitySequence[std::size_t(start)]) continue;
    items.push_back(std::to_string(i - start) + " x " + density(d.DensitySequence[std::size_t(start)]));
    start = i;
  }
  return CompressTokens(std::move(items));
}

std::vector<std::string> BuildHeddleCountRtf(TDM& dm) {
  if (dm.Doc().JacquardMode) return {};
  // Has to come before the loop, which reads HeddlesPerShaft; a shaft past the end of that list
  // prints 0.
  dm.CountHeddlesPerShaft();
  std::vector<std::string> lines = {RtfHeader, RedBlackBlue, BlockText("IDS_1296"), "\\pard\\cf2\\ulnone\\b0\\par"};
  const std::string shaft = BlockText("IDS_1298"), heddles = BlockText("IDS_1300");
  for (std::int32_t s = 1; s <= dm.Doc().ShaftCount; ++s) {
    const std::int64_t n = std::size_t(s - 1) < dm.HeddlesPerShaft.size() ? dm.HeddlesPerShaft[std::size_t(s - 1)] : 0;
    lines.push_back(shaft + std::to_string(s) + ValueSeparator + std::to_string(n) + heddles + "\\par");
  }
  lines.push_back("}");
  return lines;
}

std::vector<std::string> BuildWeftDensityRtf(const TDM& dm, const std::locale& locale) {
  return {RtfHeader,
          RedBlackBlue,
          BlockText("IDS_1333"),
          "\\pard\\cf2\\ulnone\\b0\\par",
          BlockText("IDS_1335") + ValueSeparator + Rtf(BuildWeftDensityText(dm, locale)) + "\\par",
          "}"};
}

std::vector<std::string> BuildBeamEndsRtf(const TDM& dm) {
  const std::int32_t c = GetBeamCount(dm);
  std::string line;
  if (c == 1) {
    line = BlockText("IDS_1342") + std::to_string(dm.CountEndsOnBeam(0)) + BlockText("IDS_1343");
  } else {
    const std::string beam = BlockText("IDS_1344"), between = BlockText("IDS_1346");
    // Beams print from 1 but are counted from 0. The last one is added after the loop because a
    // different text follows it.
    for (std::int32_t b = 1; b < c; ++b)
      line += beam + std::to_string(b) + ": \\cf0\\ulnone " + std::to_string(dm.CountEndsOnBeam(b - 1)) + between;
    line += beam + std::to_string(c) + ": \\cf0\\ulnone " + std::to_string(dm.CountEndsOnBeam(c - 1)) +
            BlockText("IDS_1343");
  }
  return {RtfHeader, BlueRed, BlockText("IDS_1340"), "\\cf2\\b0\\par", line, "}"};
}
