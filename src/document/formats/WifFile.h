// WIF 1.1, the ini-style exchange file of weaving programs: the threading,
// the tie-up with the treadling or the lift plan, and the warp and weft
// colours with their colour table. The import parses the whole file into a
// TWifFile first and refuses it, with the reason, before anything of the
// open fabric changes; the export writes a fresh file.
#pragma once

#include <array>
#include <cstdint>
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
  // Problems that do not stop the import, for the load-warning window.
  std::vector<std::string> Warnings;

  // Throws EWifRefused.
  static TWifFile Parse(std::string_view text);
  // The file of the document's current colourway; date is the text of WIF Date.
  static std::string Write(const TFabricDocument& d, const std::string& date);
};

// WIF spellings of a flag: true/on/yes/1 and false/off/no/0, without case.
// Anything else gives def.
bool WifFlag(std::string_view text, bool def);
