// The denting keyboard entry without its widgets: the denting of the drafting
// repeat as a text of dents ("3-" a dent of three ends, "0-" an empty dent),
// the text applied to the fabric, and the last text applied with OK, which
// the dialog offers again for the rest of the run.
#pragma once

#include <string>
#include <string_view>

class TDM;

// The last denting text applied with OK; empty at start.
std::string& PreviousDentingText();

// The dents of the drafting repeat, repeated dent patterns folded into groups.
std::string CaptureDentingText(const TDM& dm);

struct TDentingApplication {
  bool Applied = false;  // false: the text holds no end, or more than the denting holds
  bool TooLong = false;
};
// The text as the denting repeat: each "n-" a dent of n ends, each "0-" one
// more empty dent after the last end so far. clearEmptyDents first clears
// every empty dent of the fabric; undo takes the snapshot before the change
// (OK does, Apply does not). A drafting shorter than the denting is lengthened by its
// own repeat. A text of no end, or of more ends than the denting holds,
// changes nothing.
TDentingApplication ApplyDentingText(TDM& dm, std::string_view text, bool clearEmptyDents, bool undo);
