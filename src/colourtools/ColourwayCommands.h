// The colourway commands of the main window without the window: stepping
// through the colourways with the tool bar caption, adding, copying and
// deleting colourways (through the colourway editor's model, which they
// share), and exchanging two warp or weft colours in the sequences after
// the questions.
#pragma once

#include <cstdint>
#include <string>

#include "colourtools/ColourwayModel.h"

class TDM;
struct TFabricDocument;

class TColourwayCommands {
public:
  explicit TColourwayCommands(TDM& dm) : dm_(dm), model_(dm) {}
  TColourwayModel& Model() { return model_; }

  // Enabling of First/Previous and Next/Last; with one colourway neither.
  static bool CanGoBack(const TFabricDocument& d);
  static bool CanGoForward(const TFabricDocument& d);
  static bool WizardEnabled(const TFabricDocument& d);
  // The caption prefix + weft-side name + " (" + 1-based number + ")".
  static std::string Caption(const TFabricDocument& d, std::int32_t colourway);

  void First();
  void Previous();
  void Next();
  void Last();
  // Makes target current for warp and weft, copies its colours in use into
  // the active colours, sets the caption and redraws the colours and the
  // 2D design. Lighter than TDM::SelectColourway: no jacquard palettes and
  // no new simulation.
  void GoTo(std::int32_t target);

  // False when refused (IDS_13 at 100 colourways, IDS_1 without a valid
  // source, IDS_9 for the last one left).
  bool NewColourway();
  bool CopyColourway(std::int32_t source);
  bool DeleteColourway(std::int32_t index);
  // The yarns of one side of the current colourway onto the other side's
  // positions, up to the smaller of the two colour counts.
  void CopyWarpYarnsToWeft();
  void CopyWeftYarnsToWarp();

  // Asks, takes the undo snapshot, asks the two 1-based colour numbers (a
  // text that is no number counts as 1) and exchanges them; false on No,
  // Cancel or a number the data module refuses.
  bool ExchangeWarpColours();
  bool ExchangeWeftColours();

private:
  bool Exchange(bool warp);
  void CopySide(bool warpToWeft);

  TDM& dm_;
  TColourwayModel model_;
};
