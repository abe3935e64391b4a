/*
 * Steps the fabric through its colourways and changes colours on request. Navigation ends in GoTo,
 * which brings the index into range, copies the colourway's stored colours into the active ones
 * and tells the observers to redraw. Adding, copying and deleting are left to the shared model,
 * while exchanging two colours asks the user first and then goes through the data module.
 */
#include "colourtools/ColourwayCommands.h"

#include <algorithm>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"

namespace {

std::string MainText(const char* key, const char* text) { return FormText("MainForm", key, text); }

}  // namespace

bool TColourwayCommands::CanGoBack(const TFabricDocument& d) { return d.CurrentColourway > 0; }
bool TColourwayCommands::CanGoForward(const TFabricDocument& d) { return d.CurrentColourway < d.ColourwayCount - 1; }
bool TColourwayCommands::WizardEnabled(const TFabricDocument& d) { return d.ColourwayCount > 0; }

std::string TColourwayCommands::Caption(const TFabricDocument& d, std::int32_t colourway) {
  // The clamp keeps the name lookup inside the array; the number shown is one higher, so index 2
  // reads "(3)".
  const std::int32_t c = std::clamp(colourway, 0, MaxColourways - 1);
  return ColourwayCaptionPrefix() + d.ColourwayWeftNames[std::size_t(c)] + " (" + std::to_string(c + 1) + ")";
}

void TColourwayCommands::First() { GoTo(0); }
// At the first colourway this asks for -1, which GoTo turns back into 0.
void TColourwayCommands::Previous() { GoTo(dm_.Doc().CurrentColourway - 1); }
void TColourwayCommands::Next() { GoTo(dm_.Doc().CurrentColourway + 1); }
void TColourwayCommands::Last() { GoTo(dm_.Doc().ColourwayCount - 1); }

void TColourwayCommands::GoTo(std::int32_t target) {
  // The count is raised to at least 1 before the upper bound is formed, so an empty document gives
  // index 0. With 3 colourways a target of 3 becomes 2.
  auto& d = dm_.Doc();
  // The actions' enabling keeps the target in range; the array bounds are kept anyway.
  d.CurrentColourway = std::clamp(target, 0, std::clamp(d.ColourwayCount, 1, MaxColourways) - 1);
  d.WarpColourway = d.WeftColourway = d.CurrentColourway;
  const std::string caption = Caption(d, d.CurrentColourway);
  // The counts are limited to the array size before they steer the copying; active colours beyond
  // them stay as they were.
  const std::int32_t warp = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  const std::int32_t weft = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  const auto c = std::size_t(d.CurrentColourway);
  for (std::int32_t i = 0; i < warp; ++i) d.WarpColours[std::size_t(i)] = d.ColourwayWarpColours[c][std::size_t(i)];
  for (std::int32_t j = 0; j < weft; ++j) d.WeftColours[std::size_t(j)] = d.ColourwayWeftColours[c][std::size_t(j)];
  // Two separate rounds: every observer has the new caption and colour box before the first one
  // redraws the fabric.
  dm_.NotifyObservers([&](IFabricObserver& o) {
    o.ColourwayCaptionChanged(caption);
    o.RepaintColourBox();
  });
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
}

bool TColourwayCommands::NewColourway() { return model_.NewColourway(); }
bool TColourwayCommands::CopyColourway(std::int32_t source) { return model_.CopyColourway(source); }
bool TColourwayCommands::DeleteColourway(std::int32_t index) { return model_.DeleteColourway(index); }

void TColourwayCommands::CopySide(bool warpToWeft) {
  model_.CopySide(warpToWeft ? TColourwaySide::Warp : TColourwaySide::Weft, dm_.Doc().CurrentColourway);
  // Going to the colourway that is already current reloads the active colours from its tables and
  // redraws.
  GoTo(dm_.Doc().CurrentColourway);
}

void TColourwayCommands::CopyWarpYarnsToWeft() { CopySide(true); }
void TColourwayCommands::CopyWeftYarnsToWarp() { CopySide(false); }

bool TColourwayCommands::Exchange(bool warp) {
  const std::string question = warp ? MainText("IDS_234", "Voulez-vous réellement Echanger 2 couleurs Chaine?")
                                    : MainText("IDS_243", "Voulez-vous réellement Echanger 2 couleurs Trame?");
  if (UI().Ask(question, TMsgButtons::YesNo, TMsgKind::Confirmation) != TAnswer::Yes) return false;
  // The snapshot has to come before the exchange, as it is to hold the state from before it.
  dm_.TakeUndoSnapshot();
  const std::string prompt = MainText("IDS_237", "Echange de deux couleurs");
  std::string first;
  if (!UI().InputQuery(MainText("IDS_235", "Première couleur "), prompt, first)) return false;
  // The second question opens with the first answer filled in.
  std::string second = first;
  if (!UI().InputQuery(MainText("IDS_240", "Deuxieme couleur "), prompt, second)) return false;
  const std::int32_t a = ColourNumberOrOne(first), b = ColourNumberOrOne(second);
  const bool done = warp ? dm_.ExchangeWarpColours(a, b) : dm_.ExchangeWeftColours(a, b);
  // The views are told to lay out again whether or not the exchange was accepted.
  dm_.NotifyObservers([](IFabricObserver& o) { o.TechnicalSectionLayoutViews(); });
  return done;
}

bool TColourwayCommands::ExchangeWarpColours() { return Exchange(true); }
bool TColourwayCommands::ExchangeWeftColours() { return Exchange(false); }
