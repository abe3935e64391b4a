// WIF 1.1, the ini-style exchange file of weaving programs: the threading,
// the tie-up with the treadling or the lift plan, and the warp and weft
// colours with their colour table. The import parses the whole file into a
// TWifFile first and refuses it, with the reason, before anything of the
// open fabric changes; the export writes a fresh file.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "document/FabricDocument.h"
#include "platform/Errors.h"

// A file the import cannot take; the text says why.
class EWifRefused : public ERefusedValue {
public:
  using ERefusedValue::ERefusedValue;
};

class TWifFile {
public:
  std::string Title;
  bool HasTitle = false;
  std::int32_t ShaftCount = 0;
  std::vector<std::int32_t> Drafting;      // per end, -1 = on no shaft
  TMatrix PegPlan;                         // [pick][shaft], 0 = raised
  bool HasColours = false;                 // a colour table gave the colours
  std::vector<std::uint8_t> WarpSlots;     // per end
  std::vector<std::uint8_t> WeftSlots;     // per pick
  std::array<TColor, MaxColourSlots> WarpColours{};
  std::array<TColor, MaxColourSlots> WeftColours{};
  // Centimetres from one thread to the next, from [WARP] and [WEFT]
  // Spacing and Units; 0 when the file gives none.
  double WarpSpacing = 0;
  double WeftSpacing = 0;
  // Problems that do not stop the import, for the load-warning window.
  std::vector<std::string> Warnings;

  // Throws EWifRefused.
  static TWifFile Parse(std::string_view text);
  // The file of the document's current colourway; date is the text of WIF
  // Date. A jacquard card goes out as a lift plan, one shaft per end of the
  // drafting repeat; throws EWifRefused when the card is too wide for that.
  static std::string Write(const TFabricDocument& d, const std::string& date);
};

// The threads an export writes: the ends between the selvedges of the
// whole width, and the picks of the finished length in whole repeats.
std::int32_t WifEnds(const TFabricDocument& d);
std::int32_t WifPicks(const TFabricDocument& d);
// Picks of the exported fabric that have no weft (written with weft colour 1).
std::int32_t WifWeftlessPicks(const TFabricDocument& d);
// "December 17, 2026", in English whatever the locale.
std::string WifDateText(const std::tm& tm);

// WIF spellings of a flag: true/on/yes/1 and false/off/no/0, without case.
// Anything else gives def.
bool WifFlag(std::string_view text, bool def);
