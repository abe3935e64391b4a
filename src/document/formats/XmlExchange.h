// The XML fabric exchange (root "FABRIC"): one COLORWAY per record of the
// report tables Article, Warp and Weft, with the repeat patterns of the
// fabric beside the fields. The export writes what the import reads: colour
// letters A..Z, the drafting in its text notation, and number lists that
// take a comma between entries as soon as one entry has two digits. What
// the patterns cannot hold is reported, never written corrupted.
#pragma once

#include <functional>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/FabricDocument.h"
#include "platform/Errors.h"

class TDatabaseTables;
class TDataSet;

// The patterns of one Datas element, read aside before they are taken.
struct TXmlPatterns {
  std::optional<std::int32_t> WarpRepeat, DraftingRepeat, DentingRepeat, WeftRepeat, RegulatorRepeat, DensityRepeat,
      PegPlanPicks, MissDentRepeat;
  std::vector<std::uint8_t> WarpSequence, WeftSequence, Denting, Regulator, Density, Beams;
  std::vector<std::int32_t> Drafting, MissDents;
  std::int32_t ShaftCount = 0;
  TMatrix PegPlan;
};

// A file that cannot be read as the exchange: not XML, or a count that is no number.
class EXmlRefused : public ERefusedValue {
public:
  using ERefusedValue::ERefusedValue;
};

class TXmlExchange {
public:
  // The whole file: declaration, CR LF line ends, two blanks per level.
  static std::string Write(TDatabaseTables& tables, const TFabricDocument& d, std::vector<std::string>& warnings);
  // Empties and fills the three tables from the text; the patterns of the
  // last Datas element read are returned. Only the colourways a fabric can
  // hold are read (the first MaxColourways, and the warp and weft records of
  // their numbers); progress gets (record, records). Throws EXmlRefused or
  // EDatabaseError.
  static std::optional<TXmlPatterns> Read(std::string_view text, TDatabaseTables& tables, std::vector<std::string>& warnings,
                                          const std::function<void(std::int64_t, std::int64_t)>& progress = {});
  // Puts the patterns into d (repeats and the entries of the repeats).
  static void Apply(const TXmlPatterns& p, TFabricDocument& d);
};

// Field name as element name: blanks become "_", brackets are dropped.
std::string XmlElementName(std::string_view fieldName);
// 0..25 for "A".."Z" (either case), 255 for "@"; nullopt for anything else.
std::optional<std::uint8_t> ColourLetterIndex(std::string_view letter);
// The shafts of the drafting text of the technical sheet ("2(1,2,3,4)",
// "4A2", "3[27]", "1@"), also the older comma list ("1,3,,2,"); empty
// items count as shaft 0. At most limit ends; false when the text is not one.
bool ParseDraftingText(std::string_view text, std::vector<std::int32_t>& shafts, std::size_t limit = MaxSequenceEntries);
// Base64 with lines of 76 characters, and its decoding (blanks and line ends skipped).
std::string EncodeBase64Lines(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
