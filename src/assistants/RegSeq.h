// The regulator sequence of one weft colour without its widgets: a short
// text of flags ("A" normal pick, any other letter a regulator pick) given in
// turn to the picks of that colour over the weft repeat.
#pragma once

#include <string_view>

class TDM;

// weftNumber is 1-based. An empty text, or one without a counted run, leaves
// the flags as they are; the regulator repeat follows the weft repeat when
// it is shorter, and with connect also when it is longer.
void ApplyRegulatorSequence(TDM& dm, int weftNumber, std::string_view text, bool connect);
