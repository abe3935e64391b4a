/*
 * Edits and switches the colourways of the fabric held by the data module. A colourway is one
 * index into a set of parallel tables (colours, yarn files, yarn parameters, names, care codes,
 * barcodes, blanket cells), and ColourwayCount says how many leading indexes are in use. GoTo
 * makes one current: it copies its colours into the document's live colour lists and has the
 * observers redraw. Adding, copying and deleting go through ResetColourway and CopyColourwayData,
 * which handle all these tables, so a new per-colourway table has to be added to both.
 */
#include "shell/ColourwayCommands.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "document/DM.h"
#include "document/formats/YarnPictures.h"
#include "platform/UserInterface.h"
#include "shell/FormTranslator.h"

namespace {

std::string MainText(const char* key, const char* text) { return FormText("MainForm", key, text); }
std::string EditorText(const char* key, const char* text) { return FormText("VarianteForm", key, text); }

}  // namespace

// Blanks around the number are dropped, so " +7 " gives 7. Blank text, trailing characters as in
// "7a" and values beyond 32 bits give 1. A negative number is returned as it is; the range is not
// checked here.
std::int32_t ColourNumberOrOne(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return 1;
  std::string_view s(text.data() + a, b - a + 1);
  // std::from_chars takes a minus sign but no plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 1;
  return value;
}

bool TColourwayCommands::CanGoBack(const TFabricDocument& d) { return d.CurrentColourway > 0; }
// With 3 colourways the last index is 2, so 2 < 2 stops there; with none, 0 < -1 is false as well.
bool TColourwayCommands::CanGoForward(const TFabricDocument& d) { return d.CurrentColourway < d.ColourwayCount - 1; }
bool TColourwayCommands::WizardEnabled(const TFabricDocument& d) { return d.ColourwayCount > 0; }

// Uses the weft name and counts from 1: prefix "Variante ", index 2 and the name "Bleu" give
// "Variante Bleu (3)".
std::string TColourwayCommands::Caption(const std::string& prefix, const TFabricDocument& d, std::int32_t colourway) {
  const std::int32_t c = std::clamp(colourway, 0, MaxColourways - 1);
  return prefix + d.ColourwayWeftNames[std::size_t(c)] + " (" + std::to_string(c + 1) + ")";
}

void TColourwayCommands::First() { GoTo(0, "Variante "); }
void TColourwayCommands::Previous() { GoTo(dm_.Doc().CurrentColourway - 1, MainText("IDS_130", "Variante ")); }
void TColourwayCommands::Next() { GoTo(dm_.Doc().CurrentColourway + 1, MainText("IDS_130", "Variante ")); }
void TColourwayCommands::Last() { GoTo(dm_.Doc().ColourwayCount - 1, MainText("IDS_130", "Variante ")); }

void TColourwayCommands::GoTo(std::int32_t target, const std::string& prefix) {
  auto& d = dm_.Doc();
  // The actions' enabling keeps the target in range; the array bounds are kept anyway.
  d.CurrentColourway = std::clamp(target, 0, std::clamp(d.ColourwayCount, 1, MaxColourways) - 1);
  // Warp and weft have their own index; a switch sets both to the same colourway.
  d.WarpColourway = d.WeftColourway = d.CurrentColourway;
  const std::string caption = Caption(prefix, d, d.CurrentColourway);
  const std::int32_t warp = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  const std::int32_t weft = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  const auto c = std::size_t(d.CurrentColourway);
  // Only the slots in use are copied; live slots past the colour count keep their old values.
  for (std::int32_t i = 0; i < warp; ++i) d.WarpColours[std::size_t(i)] = d.ColourwayWarpColours[c][std::size_t(i)];
  for (std::int32_t j = 0; j < weft; ++j) d.WeftColours[std::size_t(j)] = d.ColourwayWeftColours[c][std::size_t(j)];
  dm_.NotifyObservers([&](IFabricObserver& o) {
    o.ColourwayCaptionChanged(caption);
    o.RepaintColourBox();
  });
  // A second round, so every observer has the new caption and colour box before any starts to
  // redraw the fabric.
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
}

// Empties one slot to white colours and no yarns or names. The index is not checked, so callers
// must pass one from 0 to MaxColourways - 1.
void TColourwayCommands::ResetColourway(std::int32_t index) {
  auto& d = dm_.Doc();
  const auto n = std::size_t(index);
  d.ColourwayWarpColours[n].fill(RGBColor(255, 255, 255));
  d.ColourwayWeftColours[n].fill(RGBColor(255, 255, 255));
  d.WarpYarnFiles[n].fill({});
  d.WeftYarnFiles[n].fill({});
  d.WarpYarnParams[n].Clear();
  d.WeftYarnParams[n].Clear();
  d.ColourwayWarpNames[n].clear();
  d.ColourwayWeftNames[n].clear();
  d.ColourwayCareCodes[n] = {};
  d.ColourwayBarcodes[n].clear();
  // The blanket table is colourway by colourway, so index n owns both a row and a column.
  for (std::size_t k = 0; k < MaxColourways; ++k) {
    d.BlanketCellNames[n][k].clear();
    d.BlanketCellNames[k][n].clear();
  }
}

// Overwrites the target slot; the count and the modified flag are left to the callers.
void TColourwayCommands::CopyColourwayData(std::int32_t from, std::int32_t to) {
  auto& d = dm_.Doc();
  const auto f = std::size_t(from), t = std::size_t(to);
  d.ColourwayWarpColours[t] = d.ColourwayWarpColours[f];
  d.ColourwayWeftColours[t] = d.ColourwayWeftColours[f];
  d.WarpYarnFiles[t] = d.WarpYarnFiles[f];
  d.WeftYarnFiles[t] = d.WeftYarnFiles[f];
  // Pictures are never edited in place, so the copies may share them.
  d.WarpYarnParams[t] = d.WarpYarnParams[f];
  d.WeftYarnParams[t] = d.WeftYarnParams[f];
  d.ColourwayWarpNames[t] = d.ColourwayWarpNames[f];
  d.ColourwayWeftNames[t] = d.ColourwayWeftNames[f];
  d.ColourwayCareCodes[t] = d.ColourwayCareCodes[f];
  d.ColourwayBarcodes[t] = d.ColourwayBarcodes[f];
  for (std::size_t k = 0; k < MaxColourways; ++k) {
    d.BlanketCellNames[t][k] = d.BlanketCellNames[f][k];
    d.BlanketCellNames[k][t] = d.BlanketCellNames[k][f];
  }
}

bool TColourwayCommands::NewColourway() {
  auto& d = dm_.Doc();
  if (d.ColourwayCount >= MaxColourways) {
    UI().ShowMessage(EditorText("IDS_13", "Vous ne pouvez pas utiliser plus de 100 Variantes dans un tissu"));
    return false;
  }
  dm_.SetModified(true);
  const std::int32_t n = std::max(d.ColourwayCount, 0);
  // The slot is emptied before the count takes it in, so no leftovers show up in the new
  // colourway.
  ResetColourway(n);
  d.ColourwayCount = n + 1;
  return true;
}

bool TColourwayCommands::CopyColourway(std::int32_t source) {
  auto& d = dm_.Doc();
  if (d.ColourwayCount >= MaxColourways) {
    UI().ShowMessage(EditorText("IDS_13", "Vous ne pouvez pas utiliser plus de 100 Variantes dans un tissu"));
    return false;
  }
  if (source < 0 || source >= d.ColourwayCount) {
    UI().ShowMessage(EditorText("IDS_1", "Selectionnez la variante à copier dans un premier temps !"));
    return false;
  }
  dm_.SetModified(true);
  CopyColourwayData(source, d.ColourwayCount);
  ++d.ColourwayCount;
  return true;
}

bool TColourwayCommands::DeleteColourway(std::int32_t index) {
  auto& d = dm_.Doc();
  if (d.ColourwayCount <= 1) {
    UI().ShowMessage(EditorText("IDS_9", "Il faut au moins une variante de présente dans le tissu"));
    return false;
  }
  if (index < 0 || index >= d.ColourwayCount) return false;
  dm_.SetModified(true);
  // Swap files that a copy of this colourway still uses are kept.
  std::set<std::string> kept;
  for (std::int32_t c = 0; c < d.ColourwayCount; ++c) {
    if (c == index) continue;
    for (const auto* table : {&d.WarpYarnParams[std::size_t(c)], &d.WeftYarnParams[std::size_t(c)]})
      for (const auto& y : *table)
        for (const auto& f : y.PictureFiles)
          if (!f.empty()) kept.insert(f);
  }
  // Has to run before the tables move up, while index still names the colourway being deleted.
  for (auto* table : {&d.WarpYarnParams[std::size_t(index)], &d.WeftYarnParams[std::size_t(index)]})
    table->ForEachHeld([&](TParamYarnImage& y) {
      // One file still in use is enough to keep all picture files of this yarn.
      bool shared = std::any_of(y.PictureFiles.begin(), y.PictureFiles.end(), [&](const std::string& f) { return kept.count(f) > 0; });
      if (!shared) DeleteYarnPictureFiles(y);
    });
  // Ascending order matters, as each slot is read before it is overwritten: deleting index 1 of 4
  // copies 2 to 1, then 3 to 2, and slot 3 is emptied below.
  for (std::int32_t c = index; c + 1 < d.ColourwayCount; ++c) CopyColourwayData(c + 1, c);
  --d.ColourwayCount;
  ResetColourway(d.ColourwayCount);
  // The selected indexes may lie past the new end; the count is at least 1 here, so the last index
  // is never below 0.
  if (d.CurrentColourway >= d.ColourwayCount) d.CurrentColourway = d.ColourwayCount - 1;
  d.WarpColourway = std::min(d.WarpColourway, d.ColourwayCount - 1);
  d.WeftColourway = std::min(d.WeftColourway, d.ColourwayCount - 1);
  return true;
}

void TColourwayCommands::CopySide(bool warpToWeft) {
  auto& d = dm_.Doc();
  const auto c = std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
  // With 6 warp and 4 weft colours only the first 4 slots are copied; the rest of the target side
  // stays as it is.
  const std::int32_t n = std::clamp(std::min(d.WarpColourCount, d.WeftColourCount), 0, MaxColourSlots);
  dm_.SetModified(true);
  for (std::int32_t i = 0; i < n; ++i) {
    const auto k = std::size_t(i);
    if (warpToWeft) {
      d.WeftYarnFiles[c][k] = d.WarpYarnFiles[c][k];
      d.WeftYarnParams[c][k] = d.WarpYarnParams[c][k];
      d.ColourwayWeftColours[c][k] = d.ColourwayWarpColours[c][k];
    } else {
      d.WarpYarnFiles[c][k] = d.WeftYarnFiles[c][k];
      d.WarpYarnParams[c][k] = d.WeftYarnParams[c][k];
      d.ColourwayWarpColours[c][k] = d.ColourwayWeftColours[c][k];
    }
  }
  // Going to the current colourway again reloads the live colours from the changed tables and
  // redraws.
  GoTo(d.CurrentColourway, MainText("IDS_130", "Variante "));
}

void TColourwayCommands::CopyWarpYarnsToWeft() { CopySide(true); }
void TColourwayCommands::CopyWeftYarnsToWarp() { CopySide(false); }

bool TColourwayCommands::Exchange(bool warp) {
  const std::string question = warp ? MainText("IDS_234", "Voulez-vous réellement Echanger 2 couleurs Chaine?")
                                    : MainText("IDS_243", "Voulez-vous réellement Echanger 2 couleurs Trame?");
  if (UI().Ask(question, TMsgButtons::YesNo, TMsgKind::Confirmation) != TAnswer::Yes) return false;
  // Taken after the confirmation, so answering No leaves the undo history alone.
  dm_.TakeUndoSnapshot();
  const std::string prompt = MainText("IDS_237", "Echange de deux couleurs");
  std::string first;
  if (!UI().InputQuery(MainText("IDS_235", "Première couleur "), prompt, first)) return false;
  std::string second = first;
  if (!UI().InputQuery(MainText("IDS_240", "Deuxieme couleur "), prompt, second)) return false;
  const std::int32_t a = ColourNumberOrOne(first), b = ColourNumberOrOne(second);
  const bool done = warp ? dm_.ExchangeWarpColours(a, b) : dm_.ExchangeWeftColours(a, b);
  dm_.NotifyObservers([](IFabricObserver& o) { o.TechnicalSectionLayoutViews(); });
  return done;
}

bool TColourwayCommands::ExchangeWarpColours() { return Exchange(true); }
bool TColourwayCommands::ExchangeWeftColours() { return Exchange(false); }
