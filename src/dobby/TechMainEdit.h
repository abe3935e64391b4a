// The main window's editing commands on the technical section, without a
// window: the program's own block and drafting clipboard, the block moves,
// mirror and flip of the fabric, the straight, pointed and amalgamated
// drafts, the shaft tools, the colour-sequence copies and the library weave
// made into the peg plan. The shell feeds it the section's selection and
// which views show a band, and redraws what it asks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dobby/TechEdit.h"

class TDM;

// The block buffer (weave or peg-plan picks) and the drafting buffer. Both
// belong to one technical-section window: a new window starts empty.
struct TTechClipboard {
  std::int32_t ClipWidth = 0, ClipHeight = 0;
  std::vector<std::vector<std::uint8_t>> ClipBlock;  // [ClipHeight][ClipWidth]
  std::int32_t ClipDraftCount = 0;
  std::vector<std::int32_t> DraftingClipboard;       // shaft per copied end
  void Clear() { *this = TTechClipboard(); }
};

enum class TTechMove { Up, Down, Left, Right };

class TTechMainEdit {
public:
  explicit TTechMainEdit(TDM& dm);

  TTechClipboard Clip;
  // The section's selection; commands on it do nothing while it is null.
  TTechSelection* Selection = nullptr;
  std::function<bool(TTechView)> SelectionShown = [](TTechView) { return false; };
  // The section's column map (miss-dents) and its horizontal deletion.
  std::function<int(int)> ColumnToEnd = [](int c) { return c; };
  std::function<void()> DeleteSelectedEnds = [] {};
  // RedrawAll (RedrawEverything) or the full relayout (RedrawResize).
  std::function<void(unsigned)> Redraw = [](unsigned) {};

  // Clipboard.
  void Copy();
  void Cut();
  void Paste();
  // 1-based column and pick, as the paste-position dialog gives them.
  void PasteAt(std::int64_t column, std::int64_t pick, bool insert);

  // Block moves of steps cells; mirror and flip of the whole fabric.
  void Move(TTechMove direction, std::int64_t steps);
  void MirrorDesign();
  void FlipDesign();

  // Drafts and shaft tools.
  void StraightDraft();
  void PointedDraft();
  void AmalgamatedDraft();
  void ReduceShafts();
  void ExchangeShafts();
  void OptimiseHeddleDensity();
  void CheckLease() const;

  // Colour sequences; the 2D design window must be open (the caller's test).
  // One direction's sequence becomes the other's; the picks without weft
  // stay out of a warp, and a weft of no colour leaves the warp as it is.
  void SequenceFrom(TSequenceDirection from);
  void WeftFromWarp() { SequenceFrom(TSequenceDirection::Warp); }
  void WarpFromWeft() { SequenceFrom(TSequenceDirection::Weft); }
  void ClearDesign();
  // Every weave of the point-paper design becomes a 1 x 1 ground weave (not
  // raised), after the question; no undo snapshot holds these weaves.
  void ResetJacquardWeaves();

  // A library weave picture (8 bits, 0 raised, the bottom row the first pick)
  // becomes the peg plan with a straight draft; false when it changed nothing.
  bool WeaveToPegPlan(std::span<const std::uint8_t> picture);

  // Texts of the main window's table, French when no table has them.
  static std::string Text(const char* key, const char* french);

private:
  void Order();
  bool Fit(int width, int height);
  TMatrix& Matrix();
  int MatrixWidth() const;
  void CopyBlock(bool clear);
  void PasteBlock(bool ask);
  bool InsertPicksForPaste();
  void MoveBlock(TMatrix& m, TTechMove direction);
  bool MoveDrafting(TTechMove direction);

  TDM& dm_;
};
