// Editing a fabric in the technical section, without its window: what a
// press, a move or a release over a cell of the drafting, peg plan, weave
// and selvedge views does to the document, the band selections with their
// status texts, the weave dropped from the library, the block commands on
// the selection and the insertion and deletion of picks, ends and shafts.
// TTechDobbyForm feeds it the views' events and redraws what it names.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "dobby/TechSection.h"
#include "dobby/ThreadSequence.h"

class TDM;

// What an edit asks to be redrawn; the form maps each to its views.
enum TTechRedraw : unsigned {
  RedrawDrafting = 1u << 0,
  RedrawPegPlan = 1u << 1,
  RedrawWeave = 1u << 2,
  RedrawDesign = 1u << 3,
  RedrawSelvedgeDrafting = 1u << 4,
  RedrawSelvedgeWeave = 1u << 5,
  RedrawEverything = 1u << 6,  // RedrawAll
  RedrawResize = 1u << 7,      // FormResize: counts or sizes changed
};

// One mouse event over a view, in design cells.
struct TCellEvent {
  int X = 0, Y = 0;
  bool Left = false, Right = false;
  bool Shift = false, Ctrl = false, Alt = false;
  bool SelectionMode = false;
};

// The main window's tools the editing reads.
struct TTechTools {
  bool SelectTool = false;     // ActSelect
  bool LineTool = false;       // ActLineRentrage
  bool ShowSelvedges = false;  // ActShowLisieresDD
  int DensityIndex = 0;        // DensiteCB
  bool ColourMode = true;
};

// The selection rectangle, inclusive.
struct TTechSelection {
  int FirstColumn = 0, FirstRow = 0, LastColumn = 0, LastRow = 0;
};

// Largest count of picks or ends a command may leave: the sequences' size.
inline constexpr std::int64_t MaxTechThreads = 50000;
// Most shafts the section shows.
inline constexpr std::int64_t MaxTechShafts = 256;

class TTechEditor {
public:
  TTechEditor(TDM& dm, TTechSection& section);

  TTechTools Tools;
  TTechSelection Selection;
  TLineState Line;
  // The last hovered cell of the drafting, the peg plan and the weave.
  int LastColumn = -1, LastRow = -1;

  // Set by the window: which views show a band, dropping one, redrawing,
  // and the status-bar panels (1 selection, 2 cell under the pointer).
  std::function<bool(TTechView)> SelectionShown = [](TTechView) { return false; };
  std::function<void(TTechView)> ClearBand = [](TTechView) {};
  std::function<void(unsigned)> Redraw = [](unsigned) {};
  std::function<void(int, const std::string&)> Status = [](int, const std::string&) {};

  // Repeat operations.
  void SetDraftingRepeat(std::int32_t n);
  void SetDentingRepeat(std::int32_t n);
  void SetSequenceRepeat(TSequenceDirection direction, std::int32_t n);
  void SetWarpRepeat(std::int32_t n) { SetSequenceRepeat(TSequenceDirection::Warp, n); }
  void SetWeftRepeat(std::int32_t n) { SetSequenceRepeat(TSequenceDirection::Weft, n); }
  void SetRegulatorRepeat(std::int32_t n);
  void SetDensityRepeat(std::int32_t n);
  void RepeatDraftingFrom(std::int32_t n);
  void RepeatDentingFrom(std::int32_t n);
  void RepeatSelvedgeDraftingFrom(bool right, std::int32_t n);
  void RepeatSelvedgeDentingFrom(bool right, std::int32_t n);
  void RepeatSelvedgeColoursFrom(bool right, std::int32_t n);

  // Mouse events of the views.
  void DraftingDown(const TCellEvent& e);
  void DraftingMove(const TCellEvent& e);
  void DraftingUp(const TCellEvent& e);
  void PegPlanDown(const TCellEvent& e);
  void PegPlanMove(const TCellEvent& e);
  void WeaveDown(const TCellEvent& e);
  void WeaveMove(const TCellEvent& e);
  void SelvedgeDraftingDown(bool right, const TCellEvent& e);
  void SelvedgeDraftingMove(bool right, const TCellEvent& e);

  // Band selections (half-open, as the views give them).
  void WeaveSelectionChange(int x1, int y1, int x2, int y2);
  void DraftingSelectionChange(int x1, int y1, int x2, int y2);
  void PegPlanSelectionChange(int x1, int y1, int x2, int y2);

  // A library weave over the peg plan: accepted on a shaft selection of a
  // dobby fabric with the selection tool, at a cell inside the selection.
  bool AcceptsWeaveDrop(int x, int y) const;
  // The weave picture (a bitmap file: 8 bits, 0 raised, first stored row
  // pick 1) tiled over the selection; false, with the message, when the
  // picture can't be read or is empty.
  bool DropWeave(std::span<const std::uint8_t> picture, int x, int y);

  // Block commands on the selection.
  void Invert();
  void ClearPegPlan();
  void FillPlainWeave();
  void FillTwill();
  void FillSatin();
  void ClearWeaveOnNoWeft();
  // The input box asks how many times; an answer that is no number counts 1.
  void RepeatPegPlan();
  void RepeatPegPlanBlock(std::int64_t times);
  void RepeatDrafting();
  void RepeatDraftingBlock(std::int64_t times);
  void Mirror();
  void Flip();
  // Every second end threaded on fromShaft moves to toShaft, in each
  // drafting table; no snapshot, no redraw (the caller's).
  void SplitShaftAlternateEnds(std::int32_t fromShaft, std::int32_t toShaft);

  // Deletion and insertion at the selection.
  void DeletePicks();
  void DeleteColumns();
  void InsertPicks();
  void InsertColumns();
  // The insertion dialog: count threads after position (the first position
  // threads stay before them). pegPlan: item "Carton", else "Rentrage".
  void InsertColumnsAfter(std::int64_t position, std::int64_t count, bool pegPlan);
  void InsertRowsAfter(std::int64_t position, std::int64_t count, bool pegPlan);

  // The pick insertion itself, without question or snapshot: n blank picks
  // before pick y1, the weft and regulator sequences moved along when asked.
  void InsertPicksAt(int y1, int n, bool sequences) { InsertPickRows(y1, n, sequences); }

  // Texts of the window's table, French when no table has them.
  static std::string Text(const char* key, const char* french);

private:
  enum class TKind { Picks, Ends };
  bool MoveSequences(TKind kind, bool deleting);
  // The start of a deletion or an insertion at the selection: whether the
  // sequences move along, the selection ordered, the undo snapshot.
  bool BeginThreadEdit(TKind kind, bool deleting);
  // The columns of the plan the picks belong to: the shafts, or the card's ends.
  int PlanColumns() const;
  bool Refuse64(std::int64_t total);
  void RefuseShafts();
  void OrderSelection();
  template <class M, class R>
  void OnSelectedBlock(M&& onMatrix, R&& onDrafting);
  bool FitToPegPlan(bool grow);
  // The start of a twill or satin fill, which needs two picks of the peg
  // plan selected: false when there is nothing to fill.
  bool BeginShiftedFill();
  // The miss dents were edited: the denting and the columns follow them.
  void MissDentsChanged();
  // A drag repeats the press in each cell it enters; true when it did.
  bool PressOnMove(const TCellEvent& e, int column, int row, void (TTechEditor::*down)(const TCellEvent&));
  // The ends from column x1 to before x2, in the order the user sees them.
  std::pair<int, int> SelectedEnds(int x1, int x2) const;
  bool FitToCard();
  void PegPlanRedraw(bool withSelvedges);
  int ShaftOfRow(int r) const;
  int ShaftOfColumn(int c) const;
  void GrowPegPlan(std::int32_t picks, std::uint8_t fill, bool repeat);
  void SetPegPlanPicks(std::int32_t picks);
  void GrowCard(std::int32_t picks);
  // A press on a colour cell of the direction's strip: Ctrl sets the repeat
  // there, else the entry is painted; true when it was (the caller redraws).
  bool SequenceCellDown(TSequenceDirection direction, std::int64_t q, bool ctrl);
  void PaintEntry(TSequenceDirection direction, std::int64_t q, bool locksApply);
  // The checks of a block repeated times after itself, the count of
  // threads it then holds, and the copy of it: copy(to, from).
  bool RepeatFits(int first, int last, std::int64_t times);
  template <class F>
  static void RepeatBlockAfter(int first, int last, std::int64_t times, F&& copy);
  void DentingPress(const TCellEvent& e, int f, bool gap);

  void DeletePickRows(int y1, int n, bool sequences);
  void InsertPickRows(int y1, int n, bool sequences);
  void InsertShafts(int x1, int n);
  void InsertDraftingEnds(int x1, int x2, bool sequences);
  void InsertCardEnds(int x1, int n, bool sequences);
  void InsertRows(std::int64_t a, std::int64_t c, bool onPlan, bool sequences);
  void InsertEnds(std::int64_t a, std::int64_t c, bool shafts, bool sequences, bool rowOnPlan);

  TDM& dm_;
  TTechSection& section_;
};
