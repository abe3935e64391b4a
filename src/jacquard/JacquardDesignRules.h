// The jacquard design commands of the main window without the window: the
// kind choice with its refusals, the automatic lattage, the conversions
// between jacquard and dobby fabrics, the synchronisation of the weave
// repeats with the colour repeats, and the enabling rules of the "Jacquard"
// page. Questions and messages go through IUserInterface; the windows hear
// the document's changes through the data module's observers.
#pragma once

#include <cstdint>
#include <optional>

class TDM;
struct TFabricDocument;

// The two kinds that need more than an 8-bit design: the refusal's text, or
// null when the kind may be chosen.
const char* JacquardKindRefusal(const TFabricDocument& d, int kind);

struct TJacquardDesignRules {
  // The shading tool bar ("Ombrage") belongs to the shaded, photo-realistic
  // and colour-shade kinds.
  static bool ShadingToolbarShown(int kind) { return kind >= 2; }
  // The shaded kind weaves one warp and one lat per design line.
  static bool ForcesSingleLayers(int kind) { return kind == 2; }

  static bool DesignAllocated(const TFabricDocument& d);
  static bool CardAllocated(const TFabricDocument& d);
  // ActLattageAuto: ten colours at most, both colour usage maps there.
  static bool AutomaticLattageEnabled(const TFabricDocument& d);
  // ActCustomLattage: a weft pattern with data.
  static bool CustomLattageEnabled(const TFabricDocument& d);
  // ActStatLattage: nothing to say (the state stays) without a design.
  static std::optional<bool> LattageStatisticsEnabled(const TFabricDocument& d);
  // ActJacq2Dobby and ActDepavage on a jacquard fabric; ActDobby2Jac and
  // ActAddCartonToLibrary on a dobby one.
  static bool JacquardOnly(const TFabricDocument& d);
  static bool DobbyOnly(const TFabricDocument& d);
};

// The lats of the design's colours: each line gets one lat per colour it
// uses, in colour order (lat code 200 + colour), the lat table follows, each
// colour is its own lat and the fabric gets as many lats as colours. Asks
// IDS_192 first; false (nothing changed) unless the answer is Yes or while
// the rule disables it.
bool RunAutomaticLattage(TDM& dm);

// Extends the drafting by repetition to the warp colour repeat, and the weft
// sequence to the peg plan, or the peg plan to the weft repeat. A jacquard
// card is repeated with them so that it keeps covering both repeats.
void SynchroniseWeaveRepeats(TDM& dm);

// The two conversions, each after its question (false, nothing changed,
// unless Yes). Undo afterwards gives back the fabric of before, mode included.
bool ConvertJacquardToDobby(TDM& dm);
bool ConvertDobbyToJacquard(TDM& dm);
