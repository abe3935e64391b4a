// Drafting, denting and peg-plan texts of the technical sheet.
#include <algorithm>

#include "document/DM.h"
#include "document/SequenceText.h"
#include "platform/UserInterface.h"

namespace {

// Letter of a shaft in the drafting text. Only the first 26 shafts have
// letters; an end on no shaft writes "@" and a higher shaft its number in
// brackets, which the expansion leaves alone.
std::string ShaftLetter(const TFabricDocument& d, std::int32_t shaft) {
  if (shaft >= 0 && shaft < 26 && !d.ColourLetters[std::size_t(shaft)].empty()) return d.ColourLetters[std::size_t(shaft)];
  if (shaft < 0) return "@";
  return "[" + std::to_string(std::int64_t(shaft) + 1) + "]";
}

}  // namespace

std::string TDM::BuildDraftingText() const {
  const auto& d = Doc();
  std::string folded;
  if (d.DraftingRepeat <= 1) {
    folded = "1A";
  } else {
    std::int32_t r = std::min(d.DraftingRepeat, MaxSequenceEntries);
    std::vector<std::string> tokens;
    std::int32_t start = 0;
    for (std::int32_t e = 1; e <= r; ++e) {
      if (e == r || d.Drafting[e] != d.Drafting[start]) {
        tokens.push_back(std::to_string(e - start) + ShaftLetter(d, d.Drafting[start]));
        start = e;
      }
    }
    folded = CompressTokens(std::move(tokens));
  }
  return ExpandLetterCounts(folded);
}

std::string TDM::BuildDentingText() const {
  const auto& d = Doc();
  if (d.DraftingRepeat <= 1) return "1-";
  std::int32_t r = std::min(d.DraftingRepeat, MaxSequenceEntries);
  std::vector<std::string> tokens;
  std::int32_t start = 0;
  // No reed holds more empty dents than a sequence has entries: a file that
  // claims billions gets no more than that, not a text that exhausts memory.
  std::int64_t emptyDents = MaxSequenceEntries;
  for (std::int32_t e = 1; e <= r; ++e) {
    if (e == r || d.Denting[e] != d.Denting[start]) {
      tokens.push_back(std::to_string(e - start) + "-");
      // Empty dents follow the last end of their dent.
      const std::int64_t empty = std::clamp<std::int64_t>(d.MissDents[e - 1], 0, emptyDents);
      emptyDents -= empty;
      for (std::int64_t k = 0; k < empty; ++k) tokens.push_back("0-");
      start = e;
    }
  }
  return CompressTokens(std::move(tokens));
}

void TDM::BuildPegPlanText(std::vector<std::string>& lines, int lineMode, int lineCount) const {
  const auto& d = Doc();
  lines.assign(std::size_t(std::max(lineCount, 0)), std::string());
  if (lineCount <= 0) return;
  std::int32_t picks = lineMode == 0 ? d.PegPlanPicks : lineMode == 1 ? d.WeftRepeat : std::max(d.PegPlanPicks, d.WeftRepeat);
  std::int32_t weftRepeat = std::max(d.WeftRepeat, 1), regRepeat = std::max(d.RegulatorRepeat, 1);
  std::int32_t pegPicks = std::max(d.PegPlanPicks, 1);
  for (std::int32_t p = 0; p < picks; ++p) {
    std::uint8_t weft = SequenceAt(d.WeftSequence, p % weftRepeat, weftRepeat);
    std::string text = weft == 255 ? "NW " : std::to_string(weft + 1) + " ";
    text += (p > 0 && SequenceAt(d.RegulatorSequence, p % regRepeat, regRepeat) == 1) ? " S " : "   ";
    for (std::int32_t j = 0; j < d.ShaftCount; ++j) {
      text += " ";
      if (d.PegPoint(p % pegPicks, j) == 0) {
        std::string n = std::to_string(j + 1);
        text += n.size() < 2 ? "0" + n : n;
      } else {
        text += "  ";
      }
    }
    text += "  |";
    auto& line = lines[std::size_t(lineCount - 1 - (p % lineCount))];
    line += "    " + text;
  }
}

void TDM::CopyReversedSequenceToClipboard(const std::string& text) const {
  UI().SetClipboardText(ReverseSequenceText(text, Doc().ColourLetters));
}
