// Editing the 2D design without its window: what a press, a drag or a
// release over the fabric view and the two strips writes into the warp and
// weft sequences (painting with the current colour or the pending sequence,
// repeats, mirrors, selections of colour runs, the Shift paste), and the
// library weaves laid onto ends and picks. TDesignForm feeds it the threads
// under the mouse and redraws when it asks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dobby/ThreadSequence.h"
#include "document/FabricTypes.h"
#include "document/SequenceText.h"

class TDM;
class TDesignView;

// The pending design sequence of the gradient-stripe generator and the
// fabric sequence import: colour indices, 50000 entries at most. The design
// window shows it as the strips' overlays and paints or pastes it.
std::vector<std::uint8_t>& DesignLayerSequence();

// The one-level save of one direction's repeat, taken before a design edit
// and put back by the random-design assistant.
struct TDesignSavedSequences {
  std::int32_t SavedWarpRepeat = 0, SavedWeftRepeat = 0;
  std::vector<std::uint8_t> SavedWarpSequence, SavedWeftSequence;
};
TDesignSavedSequences& DesignSavedSequences();

// Which threads a drag paints (ActAllYarns, ActOddYarns, ActPeerYarns).
enum class TDesignYarns { All, Odd, Even };

// The main window's tools the editing reads; the repeat and symmetry tools
// are cleared once a click used them, and the window unchecks their actions.
struct TDesignTools {
  bool Protect = false;
  bool RepeatTool = false;
  bool SymmetryTool = false;
  TDesignYarns Yarns = TDesignYarns::All;
  // The gradient-stripe form is shown: drags paint the pending sequence.
  bool Pending = false;
};

enum class TDesignButton { Left, Right };

// A library weave as points: Points[pick * Width + end], pick 0 the weave's
// first pick (the picture's bottom row), 0 where the warp is raised, else 1.
struct TDesignWeave {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Points;
  std::uint8_t At(int end, int pick) const { return Points[std::size_t(pick) * std::size_t(Width) + std::size_t(end)]; }
  // From the weave library's picture; nothing for a picture that is no
  // weave or holds no cell.
  static std::optional<TDesignWeave> FromPicture(const std::vector<std::uint8_t>& picture);
};

// Most picks a region drop lets the peg plan grow to.
inline constexpr int MaxDesignDropPicks = 2000;

class TDesignEditor {
public:
  TDesignEditor(TDM& dm, TDesignView& view, TDesignSavedSequences& saved = DesignSavedSequences());

  TDesignTools Tools;
  // The thread under the last press of each direction.
  int WarpAnchor = 0, WeftAnchor = 0;

  // Asked by the edits: a redraw of the window, the pending sequence's entry
  // shown by the gradient-stripe form while it is painted.
  std::function<void()> Redraw = [] {};
  std::function<void(int index)> ShowPosition = [](int) {};

  // Thread filter of the yarn tools: every thread, the odd or the even ones.
  static bool picapic(TDesignYarns yarns, int index);

  // A press on the fabric view: the repeat or symmetry tool, else the anchor
  // of the drag that follows (left button ends, right button picks).
  void FabricPress(int end, int pick, TDesignButton button);
  // A drag over the fabric view (fabricView: the shown position is asked
  // again at every move) or over a strip: the threads between the anchor
  // and this one take the current colour or the pending sequence.
  void Paint(TSequenceDirection direction, int thread, bool fabricView);
  void PaintWarp(int end, bool fabricView) { Paint(TSequenceDirection::Warp, end, fabricView); }
  void PaintWeft(int pick, bool fabricView) { Paint(TSequenceDirection::Weft, pick, fabricView); }
  // A release over the fabric view: both colour counts from the repeats.
  void FabricRelease();

  // A press on a strip: Ctrl adds the colour run under it to the selection,
  // Alt the thread, the right button clears the selection, the left button
  // sets the repeat, mirrors, or anchors a drag.
  void StripPress(TSequenceDirection direction, int thread, TDesignButton button, bool shift, bool ctrl, bool alt);
  // A Shift release on a strip: the pending sequence written from thread on.
  bool StripPaste(TSequenceDirection direction, int thread);
  // Every release over a strip: the direction's colour count from its repeat.
  void StripRelease(TSequenceDirection direction);

  // The stretch of equal colour around a thread; the whole repeat when the
  // repeat has only that colour.
  TThreadRun ColourRunAt(TSequenceDirection direction, int thread) const;
  TThreadRun WarpColourRunAt(int end) const { return ColourRunAt(TSequenceDirection::Warp, end); }
  TThreadRun WeftColourRunAt(int pick) const { return ColourRunAt(TSequenceDirection::Weft, pick); }

  // Weaves dropped from the library: on the fabric view over the selected
  // block or the colour runs under the point, on a strip over the selected
  // or run ends (all picks) or picks (all ends). False, with a message and
  // nothing changed, for a region that lies outside what the fabric can take.
  bool DropOnFabric(int end, int pick, const TDesignWeave& weave);
  bool DropOnStrip(TSequenceDirection direction, int thread, const TDesignWeave& weave);
  bool ApplyWeaveToRegion(int firstEnd, int firstPick, int lastPick, int lastEnd, const TDesignWeave& weave);
  bool ApplyWeaveToEnds(int firstEnd, int lastEnd, const TDesignWeave& weave);
  bool ApplyWeaveToPicks(int firstPick, int lastPick, const TDesignWeave& weave);

  // The one-level save of a direction, and putting it back (the repeat
  // first, without refilling the array).
  void Secure(TSequenceDirection direction);
  void Undelete(TSequenceDirection direction);
  void securitechaine() { Secure(TSequenceDirection::Warp); }
  void securitetrame() { Secure(TSequenceDirection::Weft); }
  void Undeletechaine() { Undelete(TSequenceDirection::Warp); }
  void Undeletetrame() { Undelete(TSequenceDirection::Weft); }

  // The main window's status panels over the fabric view (panel 2 and 1)
  // and over the strips (panel 1).
  std::string FabricStatusShort(int end, int pick) const;
  std::string FabricStatusLong(int end, int pick) const;
  std::string WarpStripStatus(int end) const;
  std::string WeftStripStatus(int pick) const;

  // A text of the window's table, or the French one.
  static std::string Text(const char* key, const char* french);

private:
  enum class TSave { None, Snapshot, Warp, Weft };
  void Save(TSave save);
  // The direction's one-level save and the undo snapshot, before an edit of it.
  void Save(TSequenceDirection direction);
  TThreadSequence Side(TSequenceDirection direction) const { return TThreadSequence(dm_, direction); }
  int& Anchor(TSequenceDirection direction);
  int& SelectionFirst(TSequenceDirection direction);
  int& SelectionLast(TSequenceDirection direction);
  // Index clipped into the arrays; says so once per press when it had to.
  int Clip(int index);
  void ClipMessage();
  bool Mirror(TSequenceDirection direction, int thread);
  void PressThread(TSequenceDirection direction, int thread);
  void SetRepeat(TSequenceDirection direction, int thread);
  void AddToSelection(TSequenceDirection direction, TThreadRun run);
  bool Refuse();
  bool RegionToWeave(int firstEnd, int firstPick, int lastPick, int lastEnd, const TDesignWeave& weave, TSave save);
  bool EndsToWeave(int firstEnd, int lastEnd, const TDesignWeave& weave, TSave save, bool overWarpRepeat);
  bool PicksToWeave(int firstPick, int lastPick, const TDesignWeave& weave, TSave save);
  void GrowPegPlan(int picks);
  void GrowDrafting(int toWarpRepeat, int grown);
  bool DropDone();

  TDM& dm_;
  TDesignView& view_;
  TDesignSavedSequences& saved_;
  bool positionShown_ = false;
  bool clipShown_ = false;
};
