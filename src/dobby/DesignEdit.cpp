// Every index that reaches the sequences is held inside their 50000
// entries: painting, mirrors and the paste are cut there with a message,
// and a weave region is cut to the weave matrix the caps leave.
#include "dobby/DesignEdit.h"

#include <algorithm>

#include "dobby/DesignView.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

constexpr const char* DesignFormTable = "DesignForm";
constexpr int LastEntry = MaxSequenceEntries - 1;

int Mod(std::int64_t a, std::int64_t n) {
  std::int64_t r = a % n;
  return int(r < 0 ? r + n : r);
}

// What a direction's sequence may hold: colour slots, and no weft in the weft.
bool Writable(TSequenceDirection direction, std::uint8_t v) {
  return v < MaxColourSlots || (direction == TSequenceDirection::Weft && v == 255);
}

}  // namespace

std::vector<std::uint8_t>& DesignLayerSequence() {
  static std::vector<std::uint8_t> sequence;
  return sequence;
}

TDesignSavedSequences& DesignSavedSequences() {
  static TDesignSavedSequences saved;
  return saved;
}

std::optional<TDesignWeave> TDesignWeave::FromPicture(const std::vector<std::uint8_t>& picture) {
  TZDataBitMap map;
  if (!LoadWeavePicture(picture, -1, -1, map) || map.Width() < 1 || map.Height() < 1) return std::nullopt;
  TDesignWeave w;
  w.Width = map.Width();
  w.Height = map.Height();
  w.Points.resize(std::size_t(w.Width) * std::size_t(w.Height));
  // Row 0 of the raster is the weave's last pick.
  for (int p = 0; p < w.Height; ++p)
    for (int e = 0; e < w.Width; ++e)
      w.Points[std::size_t(p) * std::size_t(w.Width) + std::size_t(e)] = map.GetByte(e, w.Height - 1 - p) == 0 ? 0 : 1;
  return w;
}

TDesignEditor::TDesignEditor(TDM& dm, TDesignView& view, TDesignSavedSequences& saved)
    : dm_(dm), view_(view), saved_(saved) {}

std::string TDesignEditor::Text(const char* key, const char* french) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(DesignFormTable, key)) return french;
  std::string t = store.Text(DesignFormTable, key);
  return t.empty() ? std::string(french) : t;
}

bool TDesignEditor::picapic(TDesignYarns yarns, int index) {
  switch (yarns) {
    case TDesignYarns::All: return true;
    case TDesignYarns::Odd: return index % 2 != 0;
    case TDesignYarns::Even: return index % 2 == 0;
  }
  return true;
}

// --- Saving a direction ------------------------------------------------------------------

void TDesignEditor::securitechaine() {
  const auto& d = dm_.Doc();
  const int r = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  saved_.SavedWarpRepeat = r;
  saved_.SavedWarpSequence.assign(d.WarpSequence.data(), d.WarpSequence.data() + r);
}

void TDesignEditor::securitetrame() {
  const auto& d = dm_.Doc();
  const int r = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  saved_.SavedWeftRepeat = r;
  saved_.SavedWeftSequence.assign(d.WeftSequence.data(), d.WeftSequence.data() + r);
}

void TDesignEditor::Undeletechaine() {
  if (saved_.SavedWarpRepeat < 1) return;
  auto& d = dm_.Doc();
  d.WarpRepeat = saved_.SavedWarpRepeat;
  std::copy(saved_.SavedWarpSequence.begin(), saved_.SavedWarpSequence.end(), d.WarpSequence.data());
}

void TDesignEditor::Undeletetrame() {
  if (saved_.SavedWeftRepeat < 1) return;
  auto& d = dm_.Doc();
  d.WeftRepeat = saved_.SavedWeftRepeat;
  std::copy(saved_.SavedWeftSequence.begin(), saved_.SavedWeftSequence.end(), d.WeftSequence.data());
}

void TDesignEditor::SaveWarp() {
  securitechaine();
  dm_.TakeUndoSnapshot();
}

void TDesignEditor::SaveWeft() {
  securitetrame();
  dm_.TakeUndoSnapshot();
}

void TDesignEditor::Save(TSave save) {
  switch (save) {
    case TSave::None: break;
    case TSave::Snapshot: dm_.TakeUndoSnapshot(); break;
    case TSave::Warp: SaveWarp(); break;
    case TSave::Weft: SaveWeft(); break;
  }
}

// --- Clicks ---------------------------------------------------------------------------------

int TDesignEditor::Clip(int index) {
  if (index < 0) return 0;
  if (index > LastEntry) {
    ClipMessage();
    return LastEntry;
  }
  return index;
}

void TDesignEditor::ClipMessage() {
  if (clipShown_) return;
  clipShown_ = true;
  UI().ShowMessage(Text("TooFar", "Le dessin ne peut pas dépasser 50000 fils ou duites : la suite a été coupée."),
                   TMsgKind::Warning);
}

void TDesignEditor::SetRepeat(TSequenceDirection direction, int thread) {
  auto& d = dm_.Doc();
  if (direction == TSequenceDirection::Warp) {
    SaveWarp();
    d.WarpRepeat = thread + 1;
    dm_.RepeatWarpSequence();
  } else {
    SaveWeft();
    d.WeftRepeat = thread + 1;
    dm_.RepeatWeftSequence();
  }
}

bool TDesignEditor::Mirror(TSequenceDirection direction, int thread) {
  // The mirrored repeat holds 2 t + 1 entries.
  if (thread > LastEntry / 2) {
    UI().ShowMessage(
        Text("MirrorTooFar", "La symétrie n'est possible que jusqu'au fil 25000 : rien n'a été changé."),
        TMsgKind::Warning);
    return false;
  }
  auto& d = dm_.Doc();
  const bool warp = direction == TSequenceDirection::Warp;
  if (warp) SaveWarp();
  else SaveWeft();
  TByteSequence& s = warp ? d.WarpSequence : d.WeftSequence;
  (warp ? d.WarpRepeat : d.WeftRepeat) = 2 * thread + 1;
  for (int k = 0; k <= thread; ++k) s[std::size_t(thread + k)] = s[std::size_t(thread - k)];
  if (warp) dm_.RepeatWarpSequence();
  else dm_.RepeatWeftSequence();
  return true;
}

void TDesignEditor::FabricPress(int end, int pick, TDesignButton button) {
  clipShown_ = false;
  if (Tools.Protect) return;
  positionShown_ = false;
  const bool left = button == TDesignButton::Left;
  const TSequenceDirection direction = left ? TSequenceDirection::Warp : TSequenceDirection::Weft;
  const int thread = Clip(left ? end : pick);
  if (Tools.RepeatTool) {
    SetRepeat(direction, thread);
    Tools.RepeatTool = false;
    Redraw();
  } else if (Tools.SymmetryTool) {
    // A refused mirror leaves the tool on for another click.
    if (!Mirror(direction, thread)) return;
    Tools.SymmetryTool = false;
    Redraw();
  } else if (left) {
    SaveWarp();
    WarpAnchor = thread;
  } else {
    SaveWeft();
    WeftAnchor = thread;
  }
}

void TDesignEditor::FabricRelease() {
  if (Tools.Protect) return;
  dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
  dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
}

void TDesignEditor::AddToSelection(TSequenceDirection direction, TThreadRun run) {
  int& first = direction == TSequenceDirection::Warp ? view_.SelWarpFirst : view_.SelWeftFirst;
  int& last = direction == TSequenceDirection::Warp ? view_.SelWarpLast : view_.SelWeftLast;
  if (first == -1 || first > run.First) first = run.First;
  if (last == -1 || last < run.Last) last = run.Last;
}

void TDesignEditor::StripPress(TSequenceDirection direction, int thread, TDesignButton button, bool shift, bool ctrl,
                               bool alt) {
  clipShown_ = false;
  positionShown_ = false;
  if (shift) return;
  const bool warp = direction == TSequenceDirection::Warp;
  thread = Clip(thread);
  if (ctrl) {
    AddToSelection(direction, warp ? WarpColourRunAt(thread) : WeftColourRunAt(thread));
    Redraw();
  } else if (alt) {
    AddToSelection(direction, {thread, thread});
    Redraw();
  } else if (button == TDesignButton::Right) {
    (warp ? view_.SelWarpFirst : view_.SelWeftFirst) = -1;
    (warp ? view_.SelWarpLast : view_.SelWeftLast) = -1;
    Redraw();
  } else if (!Tools.Protect) {
    if (Tools.RepeatTool) {
      SetRepeat(direction, thread);
      Tools.RepeatTool = false;
      Redraw();
    } else if (Tools.SymmetryTool) {
      if (!Mirror(direction, thread)) return;
      Tools.SymmetryTool = false;
      Redraw();
    } else if (warp) {
      SaveWarp();
      WarpAnchor = thread;
    } else {
      SaveWeft();
      WeftAnchor = thread;
    }
  }
}

// --- Painting -------------------------------------------------------------------------------

void TDesignEditor::PaintWarp(int end, bool fabricView) {
  if (Tools.Protect) return;
  if (fabricView) positionShown_ = false;
  auto& d = dm_.Doc();
  const int e = Clip(end), a = Clip(WarpAnchor);
  const auto& layer = DesignLayerSequence();
  const int l = int(std::min<std::size_t>(layer.size(), MaxSequenceEntries));
  const bool pending = Tools.Pending && l > 0;
  const int current = std::clamp(dm_.CurrentWarpColour, 0, MaxColourSlots - 1);
  d.WarpRepeat = std::max({d.WarpRepeat, e + 1, a + 1});
  for (int i = std::min(a, e); i <= std::max(a, e); ++i) {
    const std::uint8_t v = d.WarpSequence[std::size_t(i)];
    if (!picapic(Tools.Yarns, i) || (v < 16 && dm_.WarpColourLocks[v])) continue;
    if (pending) {
      const std::uint8_t next = layer[std::size_t(Mod(i - a, l))];
      if (Writable(TSequenceDirection::Warp, next)) d.WarpSequence[std::size_t(i)] = next;
      if (!positionShown_) {
        ShowPosition(Mod(e - a, l));
        positionShown_ = true;
      }
    } else {
      d.WarpSequence[std::size_t(i)] = std::uint8_t(current);
    }
  }
  if (current > d.WarpColourCount - 1) dm_.SetWarpColourCount(current + 1);
  Redraw();
}

void TDesignEditor::PaintWeft(int pick, bool fabricView) {
  if (Tools.Protect) return;
  if (fabricView) positionShown_ = false;
  auto& d = dm_.Doc();
  const int p = Clip(pick), b = Clip(WeftAnchor);
  const auto& layer = DesignLayerSequence();
  const int l = int(std::min<std::size_t>(layer.size(), MaxSequenceEntries));
  const bool pending = Tools.Pending && l > 0;
  const int current = std::clamp(dm_.CurrentWeftColour, 0, MaxColourSlots - 1);
  d.WeftRepeat = std::max({d.WeftRepeat, p + 1, b + 1});
  for (int i = std::min(b, p); i <= std::max(b, p); ++i) {
    if (!picapic(Tools.Yarns, i)) continue;
    // No weft goes over locked colours too.
    if (dm_.NoWeftMode) {
      d.WeftSequence[std::size_t(i)] = 255;
      continue;
    }
    const std::uint8_t v = d.WeftSequence[std::size_t(i)];
    if (v < 16 && dm_.WeftColourLocks[v]) continue;
    if (pending) {
      const std::uint8_t next = layer[std::size_t(Mod(i - b, l))];
      if (Writable(TSequenceDirection::Weft, next)) d.WeftSequence[std::size_t(i)] = next;
      if (!positionShown_) {
        ShowPosition(Mod(p - b, l));
        positionShown_ = true;
      }
    } else {
      d.WeftSequence[std::size_t(i)] = std::uint8_t(current);
    }
  }
  if (current > d.WeftColourCount - 1) dm_.SetWeftColourCount(current + 1);
  Redraw();
}

bool TDesignEditor::StripPaste(TSequenceDirection direction, int thread) {
  const auto& layer = DesignLayerSequence();
  if (layer.empty()) return false;
  const bool warp = direction == TSequenceDirection::Warp;
  if (warp) SaveWarp();
  else SaveWeft();
  auto& d = dm_.Doc();
  const int t = Clip(thread);
  const int l = int(std::min<std::size_t>(layer.size(), MaxSequenceEntries));
  const int n = std::min(l, MaxSequenceEntries - t);
  if (n < l) ClipMessage();
  TByteSequence& s = warp ? d.WarpSequence : d.WeftSequence;
  for (int i = 0; i < n; ++i)
    if (Writable(direction, layer[std::size_t(i)])) s[std::size_t(t + i)] = layer[std::size_t(i)];
  std::int32_t& repeat = warp ? d.WarpRepeat : d.WeftRepeat;
  const int grown = std::min(t + l + 1, MaxSequenceEntries);
  if (grown > repeat) repeat = grown;
  if (warp) dm_.RepeatWarpSequence();
  else dm_.RepeatWeftSequence();
  Redraw();
  return true;
}

void TDesignEditor::StripRelease(TSequenceDirection direction) {
  if (direction == TSequenceDirection::Warp) dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
  else dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
}

// --- Colour runs ----------------------------------------------------------------------------

namespace {

TThreadRun ColourRunAt(const TByteSequence& s, std::int32_t repeat, int i) {
  i = std::clamp(i, 0, LastEntry);
  const int r = std::clamp(repeat, 1, MaxSequenceEntries);
  const std::uint8_t c = s[std::size_t(i)];
  if (std::all_of(s.data(), s.data() + r, [c](std::uint8_t v) { return v == c; })) return {0, r - 1};
  TThreadRun run{i, i};
  while (run.First > 0 && s[std::size_t(run.First - 1)] == c) --run.First;
  while (run.Last < LastEntry && s[std::size_t(run.Last + 1)] == c) ++run.Last;
  return run;
}

}  // namespace

TThreadRun TDesignEditor::WarpColourRunAt(int end) const {
  return ColourRunAt(dm_.Doc().WarpSequence, dm_.Doc().WarpRepeat, end);
}

TThreadRun TDesignEditor::WeftColourRunAt(int pick) const {
  return ColourRunAt(dm_.Doc().WeftSequence, dm_.Doc().WeftRepeat, pick);
}

// --- Weaves ---------------------------------------------------------------------------------

bool TDesignEditor::Refuse() {
  UI().ShowMessage(Text("BadWeave", "Cette armure ne peut pas être lue : rien n'a été changé."), TMsgKind::Warning);
  return false;
}

namespace {

bool Outside() {
  UI().ShowMessage(TDesignEditor::Text("OutsideWeave",
                                       "Cette zone est en dehors de ce que le tissu peut recevoir : rien n'a été changé."),
                   TMsgKind::Warning);
  return false;
}

bool Usable(const TDesignWeave& w) {
  return w.Width > 0 && w.Height > 0 && w.Points.size() == std::size_t(w.Width) * std::size_t(w.Height);
}

}  // namespace

void TDesignEditor::GrowPegPlan(int picks) {
  auto& d = dm_.Doc();
  const int old = std::max(d.PegPlanPicks, 0);
  ResizeMatrix(d.PegPlan, old, d.ShaftCount, 1);
  if (picks <= old) return;
  // New rows repeat the old ones.
  ResizeMatrix(d.PegPlan, picks, d.ShaftCount, 1);
  if (old > 0)
    for (int i = old; i < picks; ++i) d.PegPlan[std::size_t(i)] = d.PegPlan[std::size_t(i - old)];
  d.PegPlanPicks = picks;
}

bool TDesignEditor::RegionToWeave(int firstEnd, int firstPick, int lastPick, int lastEnd, const TDesignWeave& weave,
                                  TSave save) {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return false;
  if (!Usable(weave)) return Refuse();
  firstEnd = std::clamp(firstEnd, 0, LastEntry);
  lastEnd = std::clamp(lastEnd, firstEnd, LastEntry);
  firstPick = std::clamp(firstPick, 0, LastEntry);
  lastPick = std::clamp(lastPick, firstPick, LastEntry);
  // The drafting and the peg plan as the drop will leave them: grown to the
  // region, but never past the caps nor below what they were.
  const int warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  const int drafting0 = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  const bool toWarpRepeat = warpRepeat % drafting0 == 0 && warpRepeat > drafting0;
  const int drafting1 = toWarpRepeat ? warpRepeat : drafting0;
  const bool grow = std::max(warpRepeat, lastEnd) >= drafting1;
  const int drafting =
      grow ? std::max(drafting1, std::min(std::max(warpRepeat, lastEnd + 1), std::max(d.TotalEnds, 1))) : drafting1;
  const int picks0 = std::max(d.PegPlanPicks, 0);
  const int weftRepeat = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  const int picks = std::max(weftRepeat, lastPick) >= picks0
                        ? std::max(picks0, std::min(std::max(weftRepeat, lastPick + 1), MaxDesignDropPicks))
                        : picks0;
  lastEnd = std::min(lastEnd, drafting - 1);
  lastPick = std::min(lastPick, picks - 1);
  if (firstEnd > lastEnd || firstPick > lastPick) return Outside();

  Save(save);
  if (toWarpRepeat) {
    dm_.RepeatDrafting();
    d.DraftingRepeat = drafting1;
  }
  if (grow) {
    dm_.RepeatDrafting();
    d.DraftingRepeat = drafting;
    dm_.RepeatDrafting();
  }
  GrowPegPlan(picks);
  dm_.ComposeWeaveMatrix();
  for (int p = firstPick; p <= lastPick && p < int(d.WeaveMatrix.size()); ++p) {
    auto& row = d.WeaveMatrix[std::size_t(p)];
    for (int e = firstEnd; e <= lastEnd && e < int(row.size()); ++e)
      row[std::size_t(e)] = weave.At(Mod(e - firstEnd, weave.Width), Mod(p - firstPick, weave.Height));
  }
  dm_.JacquardToDobby(false);
  dm_.RepeatDrafting();
  Redraw();
  return true;
}

bool TDesignEditor::EndsToWeave(int firstEnd, int lastEnd, const TDesignWeave& weave, TSave save,
                                bool overWarpRepeat) {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return false;
  if (!Usable(weave)) return Refuse();
  firstEnd = std::clamp(firstEnd, 0, LastEntry);
  lastEnd = std::clamp(lastEnd, firstEnd, LastEntry);
  const int warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  const int drafting0 = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  // A strip drop first takes the drafting over the whole warp repeat.
  const bool toWarpRepeat = overWarpRepeat && warpRepeat % drafting0 == 0 && warpRepeat > drafting0;
  const int drafting1 = toWarpRepeat ? warpRepeat : drafting0;
  const bool grow = lastEnd >= drafting1;
  const int drafting = grow ? std::max(drafting1, std::min(lastEnd + 1, std::max(d.TotalEnds, 1))) : drafting1;
  lastEnd = std::min(lastEnd, drafting - 1);
  if (firstEnd > lastEnd) return Outside();
  const int picks = std::max(d.PegPlanPicks, CommonRepeat(d.PegPlanPicks, weave.Height));

  Save(save);
  if (toWarpRepeat) {
    dm_.RepeatDrafting();
    d.DraftingRepeat = drafting1;
  }
  if (grow) {
    dm_.RepeatDrafting();
    d.DraftingRepeat = drafting;
    dm_.RepeatDrafting();
  }
  GrowPegPlan(picks);
  dm_.ComposeWeaveMatrix();
  for (int p = 0; p < int(d.WeaveMatrix.size()); ++p) {
    auto& row = d.WeaveMatrix[std::size_t(p)];
    for (int e = firstEnd; e <= lastEnd && e < int(row.size()); ++e)
      row[std::size_t(e)] = weave.At(Mod(e - firstEnd, weave.Width), p % weave.Height);
  }
  dm_.JacquardToDobby(false);
  dm_.RepeatDrafting();
  Redraw();
  return true;
}

bool TDesignEditor::PicksToWeave(int firstPick, int lastPick, const TDesignWeave& weave, TSave save) {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return false;
  if (!Usable(weave)) return Refuse();
  firstPick = std::clamp(firstPick, 0, LastEntry);
  lastPick = std::clamp(lastPick, firstPick, LastEntry);
  const int picks0 = std::max(d.PegPlanPicks, 0);
  int picks = picks0;
  if (lastPick >= picks0) {
    int n = lastPick + 1;
    if (d.WeftRepeat > n && d.WeftRepeat % n == 0) n = d.WeftRepeat;
    picks = std::max(picks0, std::min(n, MaxDesignDropPicks));
  }
  lastPick = std::min(lastPick, picks - 1);
  if (firstPick > lastPick) return Outside();
  const int drafting0 = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  const int drafting = std::max(drafting0, CommonRepeat(drafting0, weave.Width));

  Save(save);
  GrowPegPlan(picks);
  dm_.RepeatDrafting();
  d.DraftingRepeat = drafting;
  dm_.ComposeWeaveMatrix();
  for (int p = firstPick; p <= lastPick && p < int(d.WeaveMatrix.size()); ++p) {
    auto& row = d.WeaveMatrix[std::size_t(p)];
    for (int e = 0; e < int(row.size()); ++e)
      row[std::size_t(e)] = weave.At(e % weave.Width, Mod(p - firstPick, weave.Height));
  }
  dm_.JacquardToDobby(false);
  // The straight drafting of the new repeat continued over the array.
  dm_.RepeatDrafting();
  Redraw();
  return true;
}

bool TDesignEditor::ApplyWeaveToRegion(int firstEnd, int firstPick, int lastPick, int lastEnd,
                                       const TDesignWeave& weave) {
  return RegionToWeave(firstEnd, firstPick, lastPick, lastEnd, weave, TSave::None);
}

bool TDesignEditor::ApplyWeaveToEnds(int firstEnd, int lastEnd, const TDesignWeave& weave) {
  return EndsToWeave(firstEnd, lastEnd, weave, TSave::None, false);
}

bool TDesignEditor::ApplyWeaveToPicks(int firstPick, int lastPick, const TDesignWeave& weave) {
  return PicksToWeave(firstPick, lastPick, weave, TSave::None);
}

bool TDesignEditor::DropOnFabric(int end, int pick, const TDesignWeave& weave) {
  if (dm_.Doc().JacquardMode) return false;
  end = std::clamp(end, 0, LastEntry);
  pick = std::clamp(pick, 0, LastEntry);
  const bool inSelection = end >= view_.SelWarpFirst && end <= view_.SelWarpLast && pick >= view_.SelWeftFirst &&
                           pick <= view_.SelWeftLast;
  const TThreadRun ends = inSelection ? TThreadRun{view_.SelWarpFirst, view_.SelWarpLast} : WarpColourRunAt(end);
  const TThreadRun picks = inSelection ? TThreadRun{view_.SelWeftFirst, view_.SelWeftLast} : WeftColourRunAt(pick);
  // The drop changes the peg plan and the drafting: Undo must find them.
  return RegionToWeave(ends.First, picks.First, picks.Last, ends.Last, weave, TSave::Snapshot);
}

bool TDesignEditor::DropOnStrip(TSequenceDirection direction, int thread, const TDesignWeave& weave) {
  if (dm_.Doc().JacquardMode) return false;
  thread = std::clamp(thread, 0, LastEntry);
  TBusyCursor busy;
  if (direction == TSequenceDirection::Warp) {
    const bool inSelection = thread >= view_.SelWarpFirst && thread <= view_.SelWarpLast;
    const TThreadRun ends = inSelection ? TThreadRun{view_.SelWarpFirst, view_.SelWarpLast} : WarpColourRunAt(thread);
    return EndsToWeave(ends.First, ends.Last, weave, TSave::Warp, true);
  }
  const bool inSelection = thread >= view_.SelWeftFirst && thread <= view_.SelWeftLast;
  const TThreadRun picks = inSelection ? TThreadRun{view_.SelWeftFirst, view_.SelWeftLast} : WeftColourRunAt(thread);
  return PicksToWeave(picks.First, picks.Last, weave, TSave::Weft);
}

// --- Status texts ---------------------------------------------------------------------------

std::string TDesignEditor::FabricStatusShort(int end, int pick) const {
  return Text("IDS_6", "Fil : ") + std::to_string(end + 1) + " | " + Text("IDS_3", "Duite : ") +
         std::to_string(pick + 1);
}

std::string TDesignEditor::FabricStatusLong(int end, int pick) const {
  const auto& d = dm_.Doc();
  return Text("IDS_6", "Fil : ") + std::to_string(end + 1) + Text("IDS_7", "    Trame :") + std::to_string(pick + 1) +
         Text("IDS_8", " |  Raccord ourdissage ") + std::to_string(d.WarpRepeat) +
         Text("IDS_9", "   Raccord tramage ") + std::to_string(d.WeftRepeat);
}

std::string TDesignEditor::WarpStripStatus(int end) const {
  return Text("IDS_6", "Fil : ") + std::to_string(end + 1) + Text("IDS_8", " |  Raccord ourdissage ") +
         std::to_string(dm_.Doc().WarpRepeat);
}

std::string TDesignEditor::WeftStripStatus(int pick) const {
  return Text("IDS_7", "    Trame :") + std::to_string(pick + 1) + Text("IDS_9", "   Raccord tramage ") +
         std::to_string(dm_.Doc().WeftRepeat);
}
