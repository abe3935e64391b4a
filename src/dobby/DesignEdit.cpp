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

// Turns presses, drags, pastes and weave drops into edits of the document's thread sequences, peg
// plan and drafting. A press sets the repeat, mirrors, or stores an anchor; Paint then fills from
// that anchor to the thread under the pointer, and the release recounts the colours. A weave drop
// first works out how far drafting and peg plan would grow and refuses if nothing of the region
// remains. It then saves, grows both, composes the weave matrix, overwrites the region's cells and
// has the document turn the matrix back into peg plan and drafting. Saves come before the first
// write because they copy the state as it stands.
constexpr const char* DesignFormTable = "DesignForm";
constexpr int LastEntry = MaxSequenceEntries - 1;

// The language's remainder keeps the sign of the dividend, so negative results are lifted by n: -1
// with n = 8 gives 7. Threads left of a drag's anchor need this. n must be positive.
int Mod(std::int64_t a, std::int64_t n) {
  std::int64_t r = a % n;
  return int(r < 0 ? r + n : r);
}

}  // namespace

// One sequence for the whole program, created at the first call and handed out by reference, so a
// change made through one caller is seen by the others. Empty means that nothing is pending.
std::vector<std::uint8_t>& DesignLayerSequence() {
  static std::vector<std::uint8_t> sequence;
  return sequence;
}

TDesignSavedSequences& DesignSavedSequences() {
  static TDesignSavedSequences saved;
  return saved;
}

// A zero byte in the raster stays 0 and any other value becomes 1. Rows are flipped while copying:
// with 8 picks, pick 0 is read from raster row 7 and pick 7 from row 0.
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

// A missing key and an empty translation both fall back to the French text, so a message is not
// shown blank for want of a translation.
std::string TDesignEditor::Text(const char* key, const char* french) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(DesignFormTable, key)) return french;
  std::string t = store.Text(DesignFormTable, key);
  return t.empty() ? std::string(french) : t;
}

// The index counts from 0 while the status texts count from 1, so Odd takes indices 1, 3, 5, which
// the user reads as threads 2, 4, 6.
bool TDesignEditor::picapic(TDesignYarns yarns, int index) {
  switch (yarns) {
    case TDesignYarns::All: return true;
    case TDesignYarns::Odd: return index % 2 != 0;
    case TDesignYarns::Even: return index % 2 == 0;
  }
  return true;
}

// --- Saving a direction ------------------------------------------------------------------

void TDesignEditor::Secure(TSequenceDirection direction) {
  const TThreadSequence side = Side(direction);
  // At least one entry is saved, so a saved repeat of 0 can mean "no save yet" in Undelete. The
  // upper bound keeps the copy inside the array.
  const int r = std::clamp(side.Repeat(), 1, MaxSequenceEntries);
  const bool warp = side.IsWarp();
  (warp ? saved_.SavedWarpRepeat : saved_.SavedWeftRepeat) = r;
  (warp ? saved_.SavedWarpSequence : saved_.SavedWeftSequence).assign(side.Entries().data(), side.Entries().data() + r);
}

void TDesignEditor::Undelete(TSequenceDirection direction) {
  const TThreadSequence side = Side(direction);
  const bool warp = side.IsWarp();
  const std::int32_t repeat = warp ? saved_.SavedWarpRepeat : saved_.SavedWeftRepeat;
  // The saved repeat starts at 0 and Secure stores at least 1, so this is the case where nothing
  // was saved: the direction stays untouched.
  if (repeat < 1) return;
  const auto& saved = warp ? saved_.SavedWarpSequence : saved_.SavedWeftSequence;
  side.Repeat() = repeat;
  // Just the saved repeat's entries come back; entries beyond it keep whatever the edits since the
  // save left there.
  std::copy(saved.begin(), saved.end(), side.Entries().data());
}

// Must run before the sequence or its repeat is written, otherwise both the one-level save and the
// undo snapshot would hold the edited state.
void TDesignEditor::Save(TSequenceDirection direction) {
  Secure(direction);
  dm_.TakeUndoSnapshot();
}

int& TDesignEditor::Anchor(TSequenceDirection direction) {
  return direction == TSequenceDirection::Warp ? WarpAnchor : WeftAnchor;
}

// Returned by reference so that callers can assign it; -1 stands for no selection.
int& TDesignEditor::SelectionFirst(TSequenceDirection direction) {
  return direction == TSequenceDirection::Warp ? view_.SelWarpFirst : view_.SelWeftFirst;
}

int& TDesignEditor::SelectionLast(TSequenceDirection direction) {
  return direction == TSequenceDirection::Warp ? view_.SelWarpLast : view_.SelWeftLast;
}

// Warp and Weft also replace that direction's one-level save, Snapshot leaves both of those saves
// alone, and None leaves saving to the caller.
void TDesignEditor::Save(TSave save) {
  switch (save) {
    case TSave::None: break;
    case TSave::Snapshot: dm_.TakeUndoSnapshot(); break;
    case TSave::Warp: Save(TSequenceDirection::Warp); break;
    case TSave::Weft: Save(TSequenceDirection::Weft); break;
  }
}

// --- Clicks ---------------------------------------------------------------------------------

int TDesignEditor::Clip(int index) {
  // Positions before the first thread are pulled to 0 silently; only those past the end give the
  // message, 50000 becoming 49999.
  if (index < 0) return 0;
  if (index > LastEntry) {
    ClipMessage();
    return LastEntry;
  }
  return index;
}

void TDesignEditor::ClipMessage() {
  if (clipShown_) return;
  // Set before the message is shown, so a further call while it is up returns at once. The flag is
  // cleared by the next press, which keeps a long drag beyond the end to one message.
  clipShown_ = true;
  UI().ShowMessage(Text("TooFar", "Le dessin ne peut pas dépasser 50000 fils ou duites : la suite a été coupée."),
                   TMsgKind::Warning);
}

// The clicked thread becomes the last of the repeat: index 11 gives a repeat of 12.
void TDesignEditor::SetRepeat(TSequenceDirection direction, int thread) {
  Save(direction);
  Side(direction).SetRepeat(thread + 1);
}

// The clicked thread is the axis and is not doubled: with thread 3, entries a b c d become a b c d
// c b a, a repeat of 7.
bool TDesignEditor::Mirror(TSequenceDirection direction, int thread) {
  // The mirrored repeat holds 2 t + 1 entries.
  if (thread > LastEntry / 2) {
    // The limit is index 24999, whose mirror holds 49999 entries; index 25000 would need 50001.
    // Refusing before Save leaves the earlier one-level save and the undo state as they were.
    UI().ShowMessage(
        Text("MirrorTooFar", "La symétrie n'est possible que jusqu'au fil 25000 : rien n'a été changé."),
        TMsgKind::Warning);
    return false;
  }
  Save(direction);
  const TThreadSequence side = Side(direction);
  TByteSequence& s = side.Entries();
  side.Repeat() = 2 * thread + 1;
  // Reads lie at or below the axis and writes at or above it, so no source entry is overwritten
  // before its use; k = 0 copies the axis onto itself.
  for (int k = 0; k <= thread; ++k) s[std::size_t(thread + k)] = s[std::size_t(thread - k)];
  side.Refill();
  return true;
}

// A press that is no selection: the repeat or symmetry tool, else the
// anchor of the drag that follows.
void TDesignEditor::PressThread(TSequenceDirection direction, int thread) {
  // The repeat tool goes first: with both tools on, this press sets the repeat and the symmetry
  // tool waits for the next one.
  if (Tools.RepeatTool) {
    SetRepeat(direction, thread);
    Tools.RepeatTool = false;
    Redraw();
  } else if (Tools.SymmetryTool) {
    // A refused mirror leaves the tool on for another click.
    if (!Mirror(direction, thread)) return;
    Tools.SymmetryTool = false;
    Redraw();
  } else {
    // Saved here once for the whole drag. Paint runs at each move and takes no save itself, so
    // Undo goes back to the state before the press.
    Save(direction);
    Anchor(direction) = thread;
  }
}

void TDesignEditor::FabricPress(int end, int pick, TDesignButton button) {
  // Lets a new press give the clipping message again.
  clipShown_ = false;
  if (Tools.Protect) return;
  positionShown_ = false;
  const bool left = button == TDesignButton::Left;
  PressThread(left ? TSequenceDirection::Warp : TSequenceDirection::Weft, Clip(left ? end : pick));
}

void TDesignEditor::FabricRelease() {
  if (Tools.Protect) return;
  StripRelease(TSequenceDirection::Warp);
  StripRelease(TSequenceDirection::Weft);
}

void TDesignEditor::AddToSelection(TSequenceDirection direction, TThreadRun run) {
  int& first = SelectionFirst(direction);
  int& last = SelectionLast(direction);
  // The selection is one stretch, so what lies between is taken in too: adding 30..32 to 10..14
  // selects 10..32.
  if (first == -1 || first > run.First) first = run.First;
  if (last == -1 || last < run.Last) last = run.Last;
}

void TDesignEditor::StripPress(TSequenceDirection direction, int thread, TDesignButton button, bool shift, bool ctrl,
                               bool alt) {
  clipShown_ = false;
  positionShown_ = false;
  // A Shift press changes nothing, because the paste is done at the release.
  if (shift) return;
  thread = Clip(thread);
  if (ctrl) {
    AddToSelection(direction, ColourRunAt(direction, thread));
    Redraw();
  } else if (alt) {
    AddToSelection(direction, {thread, thread});
    Redraw();
  } else if (button == TDesignButton::Right) {
    SelectionFirst(direction) = -1;
    SelectionLast(direction) = -1;
    Redraw();
  } else if (!Tools.Protect) {
    // Protection blocks this branch alone; selecting and clearing a selection change no thread and
    // stay possible.
    PressThread(direction, thread);
  }
}

// --- Painting -------------------------------------------------------------------------------

void TDesignEditor::Paint(TSequenceDirection direction, int thread, bool fabricView) {
  if (Tools.Protect) return;
  // On the fabric view the position is reported again at each move; on a strip it is reported once
  // after a press.
  if (fabricView) positionShown_ = false;
  const TThreadSequence side = Side(direction);
  TByteSequence& s = side.Entries();
  // The anchor is a public field, so it is clipped here as well as at the press.
  const int t = Clip(thread), a = Clip(Anchor(direction));
  const auto& layer = DesignLayerSequence();
  const int l = int(std::min<std::size_t>(layer.size(), MaxSequenceEntries));
  const bool pending = Tools.Pending && l > 0;
  const std::uint8_t current = side.CurrentColour();
  // The repeat grows to hold both ends of the drag but does not shrink: with a repeat of 8, a drag
  // from 5 to 11 makes it 12.
  side.Repeat() = std::max({side.Repeat(), t + 1, a + 1});
  for (int i = std::min(a, t); i <= std::max(a, t); ++i) {
    if (!picapic(Tools.Yarns, i)) continue;
    // No weft goes over locked colours too.
    if (side.PaintsNoWeft()) {
      s[std::size_t(i)] = 255;
      continue;
    }
    // A locked colour stays where it is, whether the current colour or the pending sequence is
    // painted.
    if (side.Locked(s[std::size_t(i)])) continue;
    if (pending) {
      // The entry depends on the distance from the anchor, not on the number of threads painted,
      // so repainting at the next move gives the same colours and threads skipped by the filter
      // still use up their entry. With 5 entries, the thread just left of the anchor takes entry
      // 4.
      const std::uint8_t next = layer[std::size_t(Mod(i - a, l))];
      if (side.Writable(next)) s[std::size_t(i)] = next;
      if (!positionShown_) {
        // The position shown belongs to the thread under the pointer, not to the one being painted
        // in this pass of the loop.
        ShowPosition(Mod(t - a, l));
        positionShown_ = true;
      }
    } else {
      s[std::size_t(i)] = current;
    }
  }
  side.CountCurrentColour();
  Redraw();
}

bool TDesignEditor::StripPaste(TSequenceDirection direction, int thread) {
  const auto& layer = DesignLayerSequence();
  if (layer.empty()) return false;
  Save(direction);
  const TThreadSequence side = Side(direction);
  const int t = Clip(thread);
  const int l = int(std::min<std::size_t>(layer.size(), MaxSequenceEntries));
  // With 20 pending entries dropped at index 49990, 10 fit, the other 10 are left out and the
  // message is shown.
  const int n = std::min(l, MaxSequenceEntries - t);
  if (n < l) ClipMessage();
  TByteSequence& s = side.Entries();
  // An entry that may not be written leaves its thread's colour in place but still takes up its
  // position, so the following entries do not move up.
  for (int i = 0; i < n; ++i)
    if (side.Writable(layer[std::size_t(i)])) s[std::size_t(t + i)] = layer[std::size_t(i)];
  std::int32_t& repeat = side.Repeat();
  const int grown = std::min(t + l + 1, MaxSequenceEntries);
  if (grown > repeat) repeat = grown;
  side.Refill();
  Redraw();
  return true;
}

// Paint counts just the current colour as it goes; the full count of the direction waits for this
// release.
void TDesignEditor::StripRelease(TSequenceDirection direction) { Side(direction).RecountColours(); }

// --- Colour runs ----------------------------------------------------------------------------

TThreadRun TDesignEditor::ColourRunAt(TSequenceDirection direction, int thread) const {
  return Side(direction).ColourRunAt(thread);
}

// --- Weaves ---------------------------------------------------------------------------------

bool TDesignEditor::Refuse() {
  // Returns false so that callers can return its result directly. They call it before Save, which
  // makes the message's promise of no change hold.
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
  // TDesignWeave::At reads Points unchecked and the drops divide by Width and Height, so a weave
  // has to pass here first.
  return w.Width > 0 && w.Height > 0 && w.Points.size() == std::size_t(w.Width) * std::size_t(w.Height);
}

}  // namespace

void TDesignEditor::GrowPegPlan(int picks) {
  auto& d = dm_.Doc();
  const int old = std::max(d.PegPlanPicks, 0);
  // The plan is brought to its counted size before rows are copied from it.
  ResizeMatrix(d.PegPlan, old, d.ShaftCount, 1);
  if (picks <= old) return;
  // New rows repeat the old ones.
  ResizeMatrix(d.PegPlan, picks, d.ShaftCount, 1);
  // Runs upward because later rows copy rows made earlier in the same loop: growing 4 picks to 10,
  // rows 4 to 7 copy 0 to 3, and rows 8 and 9 copy 4 and 5. With no old rows there is nothing to
  // repeat.
  if (old > 0)
    for (int i = old; i < picks; ++i) d.PegPlan[std::size_t(i)] = d.PegPlan[std::size_t(i - old)];
  d.PegPlanPicks = picks;
}

// The drafting repeat taken first to the warp repeat, then grown; 0 for a
// step the drop does not need.
void TDesignEditor::GrowDrafting(int toWarpRepeat, int grown) {
  auto& d = dm_.Doc();
  if (toWarpRepeat > 0) {
    // The old repeat is continued over the array before the number is raised, so the ends the
    // longer repeat takes in already hold the old drafting.
    dm_.RepeatDrafting();
    d.DraftingRepeat = toWarpRepeat;
  }
  if (grown > 0) {
    dm_.RepeatDrafting();
    d.DraftingRepeat = grown;
    dm_.RepeatDrafting();
  }
}

// The weave matrix written: the peg plan and drafting made from it.
bool TDesignEditor::DropDone() {
  // The document's drafting and peg plan are rebuilt first, then the new drafting repeat is
  // continued, and the redraw comes last so that it shows the finished state.
  dm_.JacquardToDobby(false);
  dm_.RepeatDrafting();
  Redraw();
  return true;
}

bool TDesignEditor::RegionToWeave(int firstEnd, int firstPick, int lastPick, int lastEnd, const TDesignWeave& weave,
                                  TSave save) {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return false;
  if (!Usable(weave)) return Refuse();
  firstEnd = std::clamp(firstEnd, 0, LastEntry);
  // The lower bound is the first end, so a reversed region shrinks to one thread: 8..3 becomes
  // 8..8.
  lastEnd = std::clamp(lastEnd, firstEnd, LastEntry);
  firstPick = std::clamp(firstPick, 0, LastEntry);
  lastPick = std::clamp(lastPick, firstPick, LastEntry);
  // The drafting and the peg plan as the drop will leave them: grown to the
  // region, but never past the caps nor below what they were.
  const int warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  const int drafting0 = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  // The drafting is taken to the warp repeat only when it fits a whole number of times: 8 goes to
  // 24, but with a warp repeat of 20 it stays at 8.
  const bool toWarpRepeat = warpRepeat % drafting0 == 0 && warpRepeat > drafting0;
  const int drafting1 = toWarpRepeat ? warpRepeat : drafting0;
  // Example: drafting 8, warp repeat 24, last end 30 and 1000 total ends. The first step gives 24,
  // 30 reaches past it, and the drafting becomes 31.
  const bool grow = std::max(warpRepeat, lastEnd) >= drafting1;
  const int drafting =
      grow ? std::max(drafting1, std::min(std::max(warpRepeat, lastEnd + 1), std::max(d.TotalEnds, 1))) : drafting1;
  const int picks0 = std::max(d.PegPlanPicks, 0);
  const int weftRepeat = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  // Same rule for picks: with 8 picks, a weft repeat of 12 and a last pick of 20, the plan grows
  // to 21. A plan already longer than the cap keeps its length.
  const int picks = std::max(weftRepeat, lastPick) >= picks0
                        ? std::max(picks0, std::min(std::max(weftRepeat, lastPick + 1), MaxDesignDropPicks))
                        : picks0;
  lastEnd = std::min(lastEnd, drafting - 1);
  lastPick = std::min(lastPick, picks - 1);
  // The last refusal; up to here only local values were computed, so nothing needs to be undone.
  if (firstEnd > lastEnd || firstPick > lastPick) return Outside();

  Save(save);
  GrowDrafting(toWarpRepeat ? drafting1 : 0, grow ? drafting : 0);
  GrowPegPlan(picks);
  // Composed after both have grown, so the matrix covers the new ends and picks and cells outside
  // the region keep the old weave.
  dm_.ComposeWeaveMatrix();
  for (int p = firstPick; p <= lastPick && p < int(d.WeaveMatrix.size()); ++p) {
    auto& row = d.WeaveMatrix[std::size_t(p)];
    // The weave starts at the region's first end and first pick, not at the fabric's origin, and
    // repeats from there.
    for (int e = firstEnd; e <= lastEnd && e < int(row.size()); ++e)
      row[std::size_t(e)] = weave.At(Mod(e - firstEnd, weave.Width), Mod(p - firstPick, weave.Height));
  }
  return DropDone();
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
  // Unlike a region drop, the warp repeat does not count here: the drafting grows only when the
  // last end lies outside it.
  const bool grow = lastEnd >= drafting1;
  const int drafting = grow ? std::max(drafting1, std::min(lastEnd + 1, std::max(d.TotalEnds, 1))) : drafting1;
  lastEnd = std::min(lastEnd, drafting - 1);
  if (firstEnd > lastEnd) return Outside();
  // The plan is lengthened to a repeat common to its picks and the weave's, since the weave runs
  // over all picks; the maximum keeps the plan from getting shorter.
  const int picks = std::max(d.PegPlanPicks, CommonRepeat(d.PegPlanPicks, weave.Height));

  Save(save);
  GrowDrafting(toWarpRepeat ? drafting1 : 0, grow ? drafting : 0);
  GrowPegPlan(picks);
  dm_.ComposeWeaveMatrix();
  // Along the picks the weave is tied to pick 0, along the ends to the first end of the stretch.
  for (int p = 0; p < int(d.WeaveMatrix.size()); ++p) {
    auto& row = d.WeaveMatrix[std::size_t(p)];
    for (int e = firstEnd; e <= lastEnd && e < int(row.size()); ++e)
      row[std::size_t(e)] = weave.At(Mod(e - firstEnd, weave.Width), p % weave.Height);
  }
  return DropDone();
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
    // A weft repeat that is a multiple of the needed picks is filled whole: last pick 5 needs 6,
    // so a weft repeat of 24 gives 24, while 20 leaves it at 6.
    if (d.WeftRepeat > n && d.WeftRepeat % n == 0) n = d.WeftRepeat;
    picks = std::max(picks0, std::min(n, MaxDesignDropPicks));
  }
  lastPick = std::min(lastPick, picks - 1);
  if (firstPick > lastPick) return Outside();
  const int drafting0 = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  const int drafting = std::max(drafting0, CommonRepeat(drafting0, weave.Width));

  Save(save);
  GrowPegPlan(picks);
  // As in GrowDrafting, the old repeat is continued before the longer one is set.
  dm_.RepeatDrafting();
  d.DraftingRepeat = drafting;
  dm_.ComposeWeaveMatrix();
  for (int p = firstPick; p <= lastPick && p < int(d.WeaveMatrix.size()); ++p) {
    auto& row = d.WeaveMatrix[std::size_t(p)];
    // Each picked row is rewritten over its full width, the weave's first end on end 0 and its
    // first pick on the first pick of the stretch.
    for (int e = 0; e < int(row.size()); ++e)
      row[std::size_t(e)] = weave.At(e % weave.Width, Mod(p - firstPick, weave.Height));
  }
  // The straight drafting of the new repeat continued over the array.
  return DropDone();
}

bool TDesignEditor::ApplyWeaveToRegion(int firstEnd, int firstPick, int lastPick, int lastEnd,
                                       const TDesignWeave& weave) {
  // Takes no save: a caller that wants this change undone has to take the snapshot beforehand.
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
  // The point must lie inside the selection of both directions; otherwise both are ignored and the
  // colour runs are used. An empty selection of -1..-1 cannot match, since the point was clamped
  // to 0 or more.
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
  const int first = SelectionFirst(direction), last = SelectionLast(direction);
  const TThreadRun run = thread >= first && thread <= last ? TThreadRun{first, last} : ColourRunAt(direction, thread);
  // A strip drop also renews the direction's one-level save, where a drop on the fabric takes just
  // the undo snapshot.
  if (direction == TSequenceDirection::Warp) return EndsToWeave(run.First, run.Last, weave, TSave::Warp, true);
  return PicksToWeave(run.First, run.Last, weave, TSave::Weft);
}

// --- Status texts ---------------------------------------------------------------------------

std::string TDesignEditor::FabricStatusShort(int end, int pick) const {
  // Threads are counted from 0 inside the program and from 1 in the status texts.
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
