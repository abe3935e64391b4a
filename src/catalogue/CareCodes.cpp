/*
 * Turns the care indices and bar codes of a document's colourways into texts for editing and
 * stores them back. Reading and writing both bound the colourway count through Colourways, and a
 * row's position is the colourway's index, so rows must keep their order between the two. Care
 * cells are checked one by one on the way back, so one bad cell does not hold up the rest.
 */
#include "catalogue/CareCodes.h"

#include <algorithm>
#include <charconv>

#include "document/FabricDocument.h"

namespace {

// A negative count gives no rows and one above MaxColourways is cut to it, so a bad count never
// drives the loops below past that limit.
int Colourways(const TFabricDocument& doc) { return std::clamp(doc.ColourwayCount, 0, MaxColourways); }

}  // namespace

const std::vector<std::string>& CareSymbolNames(int kind) {
  // A name's position is the number stored in the document: kind 2, index 3 is "Do not iron".
  // Inserting or reordering names would change what saved codes mean.
  static const std::array<std::vector<std::string>, CareKinds> names = {{
      {"Boiling wash", "\u201c" "Easy care\u201d boiling wash", "60\u00b0 C coloured wash",
       "\u201c" "Easy care\u201d coloured wash", "40\u00b0 C coloured wash", "40\u00b0 C mild wash",
       "40\u00b0 C very mild wash", "30\u00b0 C fine wash", "30\u00b0 C mild wash", "30\u00b0 C very mild wash",
       "Hand wash", "Do not wash"},
      {"Any bleach allowed", "Only oxygen bleach allowed", "Do not bleach"},
      {"Hot iron", "Iron at moderate temperature", "Iron at low temperature", "Do not iron"},
      {"Normal cleaning", "Mild cleaning process", "Normal cleaning process with no limitations",
       "Mild cleaning process with stringent limitation", "Do not dry-clean", "Professional wet-cleaning",
       "Mild professional wet-cleaning", "Very mild professional wet-cleaning ", "Do not wet clean "},
      {"Normal drying process", "Mild drying process", "Do not tumbler dry"},
  }};
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<std::string> none;
  return kind >= 0 && kind < CareKinds ? names[std::size_t(kind)] : none;
}

std::vector<TCareRow> CareRowsOf(const TFabricDocument& doc) {
  std::vector<TCareRow> rows(std::size_t(Colourways(doc)));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < CareKinds; ++k) rows[i][std::size_t(k)] = std::to_string(doc.ColourwayCareCodes[i][std::size_t(k)]);
  return rows;
}

void ApplyCareToAll(std::vector<TCareRow>& rows) {
  // Starting at 1 leaves an empty list alone, so rows[0] is not touched when there is none.
  for (std::size_t i = 1; i < rows.size(); ++i) rows[i] = rows[0];
}

void WriteCareRows(TFabricDocument& doc, const std::vector<TCareRow>& rows) {
  // The shorter side decides: surplus rows are dropped, and colourways without a row keep their
  // codes.
  const std::size_t n = std::min(rows.size(), std::size_t(Colourways(doc)));
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < CareKinds; ++k) {
      const std::string& s = rows[i][std::size_t(k)];
      int v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole text must be digits: "12a" stops at the "a" and is skipped, "300" parses but
      // does not fit a byte, "007" is stored as 7.
      if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 255) continue;
      doc.ColourwayCareCodes[i][std::size_t(k)] = std::uint8_t(v);
    }
}

std::vector<std::string> BarCodesOf(const TFabricDocument& doc) {
  return {doc.ColourwayBarcodes.begin(), doc.ColourwayBarcodes.begin() + Colourways(doc)};
}

void WriteBarCodes(TFabricDocument& doc, const std::vector<std::string>& codes) {
  const std::size_t n = std::min(codes.size(), std::size_t(Colourways(doc)));
  for (std::size_t i = 0; i < n; ++i) doc.ColourwayBarcodes[i] = codes[i];
}
