// The repeat sizes of the open fabric ("Rapports"): drafting and peg plan
// repeats, warp, weft and regulator repeats and the shaft count. Growing a
// repeat tiles what is there, shrinking cuts it. Also the regular denting
// from a number of ends per dent and the counts the dialog shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TDM;
struct TFabricDocument;

// What the dialog holds when OK is pressed: the repeat fields as typed (a
// text that is no number keeps the fabric's value) and the two spin values.
struct TWeaveRepeatEntries {
  std::string DraftingRepeat;  // "Armure :" of the warp
  std::string PegPlanPicks;    // "Armure :" of the weft
  std::string WarpRepeat;      // "Ourdissage :"
  std::string WeftRepeat;      // "Navettage :"
  std::int32_t ShaftCount = 2;
  std::int32_t RegulatorRepeat = 1;
};

// A repeat field's text: its number when it is a whole number, else current;
// kept inside 1..50000.
std::int32_t RepeatFromText(const std::string& text, std::int32_t current);

// Regulator picks among the first RegulatorRepeat entries.
std::int32_t CountRegulatorPicks(const TFabricDocument& doc);

// Finished height of the weft repeat in centimetres, for a jacquard fabric
// whose first weft density is set; none otherwise.
std::optional<double> JacquardDesignHeight(const TFabricDocument& doc);
// The height as the dialog writes it: rounded to 4 decimals, no trailing zeros.
std::string DesignHeightText(double centimetres, char decimalSeparator = '.');

// The shaft field's range, 2 to 100, widened to take in the fabric's own
// count: a fabric outside it keeps its shafts unless they are changed.
struct TShaftCountRange {
  std::int32_t Min = 2, Max = 100;
};
TShaftCountRange WeaveRepeatShaftRange(std::int32_t current);

// The OK of the dialog: undo snapshot, repeats tiled or cut, shafts, then
// every sequence refilled past its repeat. True when the shaft count changed.
bool ApplyWeaveRepeats(TDM& dm, const TWeaveRepeatEntries& entries);

// "Régulier": dents of endsPerDent ends alternating 1 and 0 over the drafting
// repeat. False, changing nothing, when endsPerDent is below 1 or does not
// divide the drafting repeat.
bool ApplyRegularDenting(TDM& dm, std::int32_t endsPerDent);

// "Auto réduction": the weave shrunk to its smallest repeats.
void CompressWeaveRepeats(TDM& dm);
