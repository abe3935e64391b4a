// Every command orders the selection, takes the undo snapshot before its
// first change and ends with the redraw it asks for; a command that ends
// early does not redraw. Counts that could pass the 50000-entry sequences
// or the 256 shafts are refused before anything changes.
#include "dobby/TechMainEdit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Carries out the technical section's editing commands on the document itself. Commands on a
// selection put its corners in order, cut it to the matrix with Fit, and then read or write points
// through Matrix, which gives the weave matrix on a jacquard fabric and the peg plan on a dobby
// one. Copied points and copied drafting entries wait in two separate buffers of Clip, so the
// pastes depend on an earlier copy or cut. Commands that rewrite a drafting or a colour sequence
// change its first repeat and then have the document extend it.
constexpr const char* TechMainForm = "MainForm";

// The typed number, fallback when the text is no integer.
std::int64_t TechMainNumber(const std::string& text, std::int64_t fallback) {
  std::int64_t v = 0;
  const char* b = text.data();
  const char* e = text.data() + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // from_chars reads neither leading blanks nor a plus sign, so the blanks are trimmed beforehand.
  // " 12 " gives 12, while "12x" stops before the end and "+5" fails, so both give the fallback,
  // as does a number too big for 64 bits.
  auto [end, ec] = std::from_chars(b, e, v);
  return ec != std::errc() || end != e || b == e ? fallback : v;
}

// Delphi's mod gives the dividend's sign; indices need the true modulo.
std::int64_t TechMainModulo(std::int64_t a, std::int64_t n) {
  // The remainder lies between -(n-1) and n-1, so adding n once is enough: -1 modulo 4 gives -1,
  // then 3. n must be above 0.
  const std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

bool TechMainYes(const std::string& text) { return UI().Ask(text, TMsgButtons::YesNo) == TAnswer::Yes; }

}  // namespace

// Looks the key up in the main form's table and falls back to the French text. It is static, so it
// can serve code that holds no editor object.
std::string TTechMainEdit::Text(const char* key, const char* french) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(TechMainForm, key)) return french;
  std::string t = store.Text(TechMainForm, key);
  // A key present with an empty text counts as missing, so a dialog never shows a blank question.
  return t.empty() ? std::string(french) : t;
}

// Only a reference is kept, so the TDM must outlive this object.
TTechMainEdit::TTechMainEdit(TDM& dm) : dm_(dm) {}

// --- Shared steps ---------------------------------------------------------------

void TTechMainEdit::Order() {
  // Swaps the corners in the section's own selection, so the new order stays after the command.
  // The widths and heights computed later as last - first + 1 count on it. The caller has already
  // tested Selection for null.
  auto& q = *Selection;
  if (q.LastColumn < q.FirstColumn) std::swap(q.FirstColumn, q.LastColumn);
  if (q.LastRow < q.FirstRow) std::swap(q.FirstRow, q.LastRow);
}

// Cuts the selection in place to width by height cells and tells whether a cell is left. With a
// width of 8, columns 6 to 12 become 6 to 7, and columns starting at 8 are refused. A refusal for
// the rows comes after the columns were already cut.
bool TTechMainEdit::Fit(int width, int height) {
  auto& q = *Selection;
  // A rectangle typed in a dialog may start before the matrix.
  q.FirstColumn = std::max(q.FirstColumn, 0);
  q.FirstRow = std::max(q.FirstRow, 0);
  if (q.FirstColumn > width - 1) return false;
  q.LastColumn = std::min(q.LastColumn, width - 1);
  if (q.FirstRow > height - 1) return false;
  q.LastRow = std::min(q.LastRow, height - 1);
  // Still needed after the tests above: a rectangle wholly before the matrix, say columns -5 to
  // -3, becomes 0 to -3 and holds no column.
  return q.LastColumn - q.FirstColumn + 1 >= 1 && q.LastRow - q.FirstRow + 1 >= 1;
}

// Brings the matrix to the document's pick count before handing it out, so callers may index each
// pick and each column below MatrixWidth without a test. The reference is to the document's own
// matrix and writes through it change the fabric.
TMatrix& TTechMainEdit::Matrix() {
  auto& d = dm_.Doc();
  TMatrix& m = d.JacquardMode ? d.WeaveMatrix : d.PegPlan;
  // Points a short matrix lacks read as not raised. Rows only grow: the
  // shafts past the 256 the commands reach are still the fabric's.
  m.resize(std::size_t(std::clamp(d.PegPlanPicks, 0, MaxSequenceEntries)));
  const std::size_t width = std::size_t(MatrixWidth());
  // Rows just added by the resize are empty and are filled here to the full width with 1, not
  // raised.
  for (auto& row : m)
    if (row.size() < width) row.resize(width, 1);
  return m;
}

// A jacquard matrix has one column per end of the drafting repeat, a peg plan one per shaft.
// Matrix and the Fit calls share this width, so a selection that fits also stays inside the rows.
int TTechMainEdit::MatrixWidth() const {
  const auto& d = dm_.Doc();
  return d.JacquardMode ? std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries) : std::clamp(d.ShaftCount, 0, 256);
}

// Replaces the block buffer with the selected points. Fit must have succeeded first, since neither
// the sizes nor the indices are tested here.
void TTechMainEdit::CopyBlock(bool clear) {
  auto& q = *Selection;
  TMatrix& m = Matrix();
  const int w = q.LastColumn - q.FirstColumn + 1, h = q.LastRow - q.FirstRow + 1;
  Clip.ClipWidth = w;
  Clip.ClipHeight = h;
  Clip.ClipBlock.assign(std::size_t(h), std::vector<std::uint8_t>(std::size_t(w)));
  for (int r = q.FirstRow; r <= q.LastRow; ++r)
    for (int c = q.FirstColumn; c <= q.LastColumn; ++c) {
      Clip.ClipBlock[std::size_t(r - q.FirstRow)][std::size_t(c - q.FirstColumn)] = m[std::size_t(r)][std::size_t(c)];
      // The point was saved on the line before, so clearing can share the loop. Cleared means 1,
      // not raised; the matrix keeps its size.
      if (clear) m[std::size_t(r)][std::size_t(c)] = 1;
    }
}

void TTechMainEdit::PasteBlock(bool ask) {
  // An empty buffer leaves the fabric alone. The remainders by ClipWidth and ClipHeight below
  // would otherwise divide by zero.
  if (Clip.ClipWidth < 1 || Clip.ClipHeight < 1) return;
  auto& q = *Selection;
  TMatrix& m = Matrix();
  int w = q.LastColumn - q.FirstColumn + 1, h = q.LastRow - q.FirstRow + 1;
  // A selection wider than the block is filled with repeats only if the user agrees; otherwise, or
  // when ask is false, one copy is pasted. A narrower selection cuts the block without a question.
  // The height is settled in the same way, on its own.
  if (w > Clip.ClipWidth &&
      !(ask && TechMainYes(TTechEditor::Text("IDS_33", "Etendre l'armure sur toute la largeur?"))))
    w = Clip.ClipWidth;
  if (h > Clip.ClipHeight &&
      !(ask && TechMainYes(TTechEditor::Text("IDS_34", "Etendre l'armure sur toute la hauteur?"))))
    h = Clip.ClipHeight;
  // The remainder lays the block side by side from the selection's first corner. A block 4 wide
  // over 10 columns is read as 0 1 2 3 0 1 2 3 0 1.
  for (int r = q.FirstRow; r < q.FirstRow + h; ++r)
    for (int c = q.FirstColumn; c < q.FirstColumn + w; ++c)
      m[std::size_t(r)][std::size_t(c)] =
          Clip.ClipBlock[std::size_t((r - q.FirstRow) % Clip.ClipHeight)][std::size_t((c - q.FirstColumn) % Clip.ClipWidth)];
}

// --- Clipboard ------------------------------------------------------------------

void TTechMainEdit::Copy() {
  if (!Selection) return;
  Order();
  auto& d = dm_.Doc();
  auto& q = *Selection;
  if (d.JacquardMode) {
    if (Fit(MatrixWidth(), d.PegPlanPicks)) CopyBlock(false);
    return;
  }
  // The peg plan and the drafting are tested one after the other, not as alternatives, so one
  // command can fill both buffers when both views show the selection.
  if (SelectionShown(TTechView::Carton)) {
    if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
    CopyBlock(false);
  }
  if (SelectionShown(TTechView::Rentrage)) {
    // With miss-dents the display has more columns than the fabric has ends. The columns are
    // turned into end numbers here because Drafting is indexed by end.
    if (dm_.HasMissDents()) {
      q.FirstColumn = ColumnToEnd(q.FirstColumn);
      q.LastColumn = ColumnToEnd(q.LastColumn);
    }
    const int x1 = std::max(q.FirstColumn, 0), x2 = std::min(q.LastColumn, MaxSequenceEntries - 1);
    const int n = x2 - x1 + 1;
    if (n < 1) return;
    // ClipDraftCount must equal the length of DraftingClipboard: Paste uses it as the divisor and
    // the bound when it reads the entries.
    Clip.ClipDraftCount = n;
    Clip.DraftingClipboard.assign(d.Drafting.begin() + x1, d.Drafting.begin() + x2 + 1);
  }
}

void TTechMainEdit::Cut() {
  if (!Selection) return;
  Order();
  dm_.TakeUndoSnapshot();
  auto& d = dm_.Doc();
  if (d.JacquardMode) {
    if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
    CopyBlock(true);
  } else {
    if (SelectionShown(TTechView::Carton)) {
      if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
      CopyBlock(true);
    }
    if (SelectionShown(TTechView::Rentrage)) {
      Copy();
      // Cutting in the drafting takes the ends out through the section's callback, whereas cutting
      // in the peg plan only turns points to not raised.
      DeleteSelectedEnds();
    }
  }
  Redraw(RedrawEverything);
}

void TTechMainEdit::Paste() {
  if (!Selection) return;
  Order();
  dm_.TakeUndoSnapshot();
  auto& d = dm_.Doc();
  auto& q = *Selection;
  if (d.JacquardMode) {
    if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
    PasteBlock(true);
    Redraw(RedrawEverything);
    return;
  }
  if (SelectionShown(TTechView::Carton)) {
    if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
    PasteBlock(true);
  }
  if (SelectionShown(TTechView::Rentrage)) {
    const int x1 = std::max(q.FirstColumn, 0);
    std::int64_t v = std::int64_t(q.LastColumn) - x1 + 1;
    if (v < 1) return;
    // An empty drafting buffer skips the writing, and with it the remainder by zero, but the
    // command still goes on to the redraw.
    if (Clip.ClipDraftCount > 0) {
      if (v > Clip.ClipDraftCount &&
          !TechMainYes(TTechEditor::Text("IDS_35", "Etendre le rentrage sur toute la largeur?")))
        v = Clip.ClipDraftCount;
      // Keeps the last write inside the 50000 entries: pasting 5 ends at index 49998 writes 2.
      v = std::min<std::int64_t>(v, MaxSequenceEntries - x1);
      for (std::int64_t k = 0; k < v; ++k)
        d.Drafting[std::size_t(x1 + k)] = Clip.DraftingClipboard[std::size_t(k % Clip.ClipDraftCount)];
      // A paste that runs past the drafting repeat lengthens it. With a repeat of 8, pasting 4
      // ends at index 6 gives a repeat of 10; a paste inside the repeat leaves its length alone.
      if (x1 + v > d.DraftingRepeat) d.DraftingRepeat = std::int32_t(x1 + v);
      dm_.RepeatDrafting();
    }
  }
  Redraw(RedrawEverything);
}

// Sets the selection to exactly the size of the block at the given place, so PasteBlock has no
// repeat to ask about. What passes the matrix edge is cut off by Fit.
void TTechMainEdit::PasteAt(std::int64_t column, std::int64_t pick, bool insert) {
  if (!Selection) return;
  auto& q = *Selection;
  // Turns the dialog's count from 1 into an index from 0; 0 or a negative number lands on the
  // first cell. The top value, 50000, lies one past the last possible index, so Fit refuses it.
  auto toCell = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v - 1, 0, MaxSequenceEntries)); };
  q.FirstColumn = toCell(column);
  q.LastColumn = q.FirstColumn + Clip.ClipWidth - 1;
  q.FirstRow = toCell(pick);
  q.LastRow = q.FirstRow + Clip.ClipHeight - 1;
  // The insertion takes its own snapshot, after its size test, so a refused insertion leaves no
  // undo step. Taking another one here would add a second step for one command.
  if (insert && Clip.ClipHeight > 0) {
    if (!InsertPicksForPaste()) return;
  } else {
    dm_.TakeUndoSnapshot();
  }
  if (!Fit(MatrixWidth(), dm_.Doc().PegPlanPicks)) return;
  PasteBlock(false);
  Redraw(RedrawEverything);
}

bool TTechMainEdit::InsertPicksForPaste() {
  auto& d = dm_.Doc();
  auto& q = *Selection;
  // The weft and regulator sequences are lengthened with the plan only when both repeats equal the
  // pick count. It must be read before PegPlanPicks changes, or the comparison would fail.
  const bool linked = d.WeftRepeat == d.PegPlanPicks && d.RegulatorRepeat == d.PegPlanPicks;
  const int width = MatrixWidth();
  std::int64_t h = 0;
  // The place is tested as Fit will test it later, so a paste that would be refused inserts no
  // picks. On a jacquard fabric only rows within the present picks count: 6 rows pasted at index
  // 17 of 20 picks insert 3, on a dobby fabric 6.
  if (q.FirstColumn <= width - 1 && q.FirstRow <= d.PegPlanPicks - 1)
    h = d.JacquardMode ? std::int64_t(std::min(q.LastRow, d.PegPlanPicks - 1)) - q.FirstRow + 1
                       : std::int64_t(q.LastRow) - q.FirstRow + 1;
  if (h > 0 && d.PegPlanPicks + h > MaxSequenceEntries) {
    UI().ShowMessage(Text("TooManyPicks", "Le carton ne peut pas dépasser 50000 duites : rien n'a été changé."),
                     TMsgKind::Warning);
    return false;
  }
  dm_.TakeUndoSnapshot();
  if (h <= 0) return true;
  const int n = int(h);
  TMatrix& m = Matrix();
  // New picks as wide as the old ones, which may pass the commands' width.
  const std::size_t rowSize = std::max(std::size_t(width), m.empty() ? std::size_t(0) : m[0].size());
  d.PegPlanPicks += n;
  m.resize(std::size_t(d.PegPlanPicks), std::vector<std::uint8_t>(rowSize, 1));
  if (linked) {
    d.WeftRepeat += n;
    d.RegulatorRepeat += n;
  }
  // Runs from the last pick down so that each row is read before it is overwritten. With 10 picks,
  // 2 inserted at index 3, row 11 takes row 9 and so on down to row 5, which takes row 3.
  for (int r = d.PegPlanPicks - 1; r >= q.FirstRow + n; --r) {
    m[std::size_t(r)] = m[std::size_t(r - n)];
    if (linked) {
      d.WeftSequence[std::size_t(r)] = d.WeftSequence[std::size_t(r - n)];
      d.RegulatorSequence[std::size_t(r)] = d.RegulatorSequence[std::size_t(r - n)];
    }
  }
  for (int r = q.FirstRow; r < q.FirstRow + n; ++r) {
    std::fill(m[std::size_t(r)].begin(), m[std::size_t(r)].end(), std::uint8_t(1));
    d.WeftSequence[std::size_t(r)] = 0;
    d.RegulatorSequence[std::size_t(r)] = 0;
  }
  if (linked) {
    dm_.RepeatWeftSequence();
    dm_.RepeatRegulator();
  }
  return true;
}

// --- Moves, mirror and flip -----------------------------------------------------

void TTechMainEdit::MoveBlock(TMatrix& m, TTechMove direction) {
  // Shifts the selected points by one cell, wrapping round inside the selection. The old points
  // are copied out first because each cell is written from a neighbour that may already have been
  // overwritten.
  auto& q = *Selection;
  const int w = q.LastColumn - q.FirstColumn + 1, h = q.LastRow - q.FirstRow + 1;
  TMatrix b(std::size_t(h), std::vector<std::uint8_t>(std::size_t(w), 0));
  for (int k = 0; k < h; ++k)
    for (int j = 0; j < w; ++j) b[std::size_t(k)][std::size_t(j)] = m[std::size_t(q.FirstRow + k)][std::size_t(q.FirstColumn + j)];
  for (int k = 0; k < h; ++k)
    for (int j = 0; j < w; ++j) {
      // sk and sj name the cell that supplies the new value. Picks are drawn upwards, so Up makes
      // row k take row k - 1: in a block of 4, row 1 takes row 0 and row 0 takes row 3.
      int sk = k, sj = j;
      switch (direction) {
        case TTechMove::Up: sk = (k - 1 + h) % h; break;
        case TTechMove::Down: sk = (k + 1) % h; break;
        case TTechMove::Left: sj = (j + 1) % w; break;
        case TTechMove::Right: sj = (j - 1 + w) % w; break;
      }
      m[std::size_t(q.FirstRow + k)][std::size_t(q.FirstColumn + j)] = b[std::size_t(sk)][std::size_t(sj)];
    }
}

bool TTechMainEdit::MoveDrafting(TTechMove direction) {
  auto& d = dm_.Doc();
  auto& q = *Selection;
  // The rows bound the selection to the shafts shown; the shaft change
  // cycles through all of them, past the 256th too.
  const int s = std::clamp(d.ShaftCount, 0, 256), all = std::max(d.ShaftCount, 0);
  // Without shafts the remainders below would divide by zero. False also stops the remaining steps
  // in Move.
  if (s < 1 || q.FirstRow > s - 1) return false;
  q.LastRow = std::min(q.LastRow, s - 1);
  const int x1 = std::max(q.FirstColumn, 0), x2 = std::min(q.LastColumn, MaxSequenceEntries - 1);
  const int n = x2 - x1 + 1;
  if (n < 1) return false;
  auto* e = d.Drafting.data() + x1;
  switch (direction) {
    case TTechMove::Up:
      // Up and Down change the shaft numbers, not the order of the ends. With 8 shafts, Up turns 7
      // into 0 and Down turns 0 into 7; adding all first keeps the sum from going negative at
      // shaft 0.
      for (int k = 0; k < n; ++k) e[k] = (e[k] + all + 1) % all;
      break;
    case TTechMove::Down:
      for (int k = 0; k < n; ++k) e[k] = (e[k] + all - 1) % all;
      break;
    // Left and Right keep the shaft numbers and turn the selected ends round: 1 2 3 4 becomes 2 3
    // 4 1 to the left and 4 1 2 3 to the right.
    case TTechMove::Left: std::rotate(e, e + 1, e + n); break;
    case TTechMove::Right: std::rotate(e, e + n - 1, e + n); break;
  }
  return true;
}

void TTechMainEdit::Move(TTechMove direction, std::int64_t steps) {
  if (!Selection) return;
  Order();
  dm_.TakeUndoSnapshot();
  auto& d = dm_.Doc();
  // Applies a one-cell move steps times under a single snapshot, so one undo takes back the whole
  // move. Zero or negative steps change nothing.
  for (std::int64_t i = 0; i < steps; ++i) {
    if (d.JacquardMode) {
      if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
      MoveBlock(Matrix(), direction);
      continue;
    }
    if (SelectionShown(TTechView::Carton)) {
      if (!Fit(MatrixWidth(), d.PegPlanPicks)) return;
      MoveBlock(Matrix(), direction);
    }
    if (SelectionShown(TTechView::Rentrage) && !MoveDrafting(direction)) return;
  }
  Redraw(RedrawEverything);
}

void TTechMainEdit::MirrorDesign() {
  dm_.TakeUndoSnapshot();
  auto& d = dm_.Doc();
  const int repeat = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  // On a jacquard fabric the columns of the weave are reversed. On a dobby fabric reversing the
  // drafting is enough: 0 1 2 3 becomes 3 2 1 0 while the peg plan stays as it is.
  if (d.JacquardMode) {
    for (auto& row : Matrix()) std::reverse(row.begin(), row.begin() + repeat);
  } else {
    std::reverse(d.Drafting.begin(), d.Drafting.begin() + repeat);
  }
  // The warp colours turn within their own repeat, which may differ from the drafting's; the
  // denting turns within the drafting repeat.
  std::reverse(d.WarpSequence.begin(), d.WarpSequence.begin() + std::clamp(d.WarpRepeat, 0, MaxSequenceEntries));
  std::reverse(d.Denting.begin(), d.Denting.begin() + repeat);
  // Entries past the repeats follow the mirrored repeats, as after every edit.
  if (!d.JacquardMode) dm_.RepeatDrafting();
  dm_.RepeatWarpSequence();
  dm_.RepeatDenting();
  Redraw(RedrawEverything);
}

void TTechMainEdit::FlipDesign() {
  auto& d = dm_.Doc();
  if (!d.JacquardMode) return;
  dm_.TakeUndoSnapshot();
  TMatrix& m = Matrix();
  std::reverse(m.begin(), m.end());
  const std::int64_t last = std::int64_t(std::clamp(d.PegPlanPicks, 0, MaxSequenceEntries)) - 1;
  // After the flip, pick k shows what pick last - k showed. With 8 picks and a weft repeat A B C,
  // the new entries are 7, 6 and 5 modulo 3, so B A C. The old repeat is copied first because
  // entries are read after others were overwritten.
  auto flip = [last](TByteSequence& seq, std::int32_t repeat) {
    const std::int64_t r = std::clamp(repeat, 0, MaxSequenceEntries);
    if (r < 1) return;
    std::vector<std::uint8_t> t(seq.begin(), seq.begin() + r);
    // Counted from the weave's last pick; past it the count wraps round the repeat.
    for (std::int64_t k = 0; k < r; ++k) seq[std::size_t(k)] = t[std::size_t(TechMainModulo(last - k, r))];
  };
  flip(d.WeftSequence, d.WeftRepeat);
  flip(d.RegulatorSequence, d.RegulatorRepeat);
  dm_.RepeatWeftSequence();
  dm_.RepeatRegulator();
  Redraw(RedrawEverything);
}

// --- Drafts and shafts ----------------------------------------------------------

void TTechMainEdit::StraightDraft() {
  auto& d = dm_.Doc();
  const int s = std::clamp(d.ShaftCount, 0, 256);
  if (d.JacquardMode || s < 1) return;
  // Taken only once the command is sure to run, so a refusal leaves no empty undo step.
  dm_.TakeUndoSnapshot();
  d.DraftingRepeat = s;
  for (int i = 0; i < s; ++i) d.Drafting[std::size_t(i)] = i;
  dm_.RepeatDrafting();
  Redraw(RedrawEverything);
}

void TTechMainEdit::PointedDraft() {
  auto& d = dm_.Doc();
  const int s = std::clamp(d.ShaftCount, 0, 256);
  if (d.JacquardMode || s < 1) return;
  if (s == 1) {
    // 2S - 2 ends would be no drafting at all.
    UI().ShowMessage(Text("PointedOneShaft", "Un rentrage à pointe demande au moins 2 cadres."), TMsgKind::Warning);
    return;
  }
  dm_.TakeUndoSnapshot();
  for (int i = 0; i < s; ++i) d.Drafting[std::size_t(i)] = i;
  // Comes back down without repeating either turning shaft. With 4 shafts the draft is 0 1 2 3 2
  // 1, a repeat of 2 * 4 - 2 = 6 ends, and the next repeat starts again on 0.
  for (int i = 0; i < s - 2; ++i) d.Drafting[std::size_t(s + i)] = s - 2 - i;
  d.DraftingRepeat = 2 * s - 2;
  dm_.RepeatDrafting();
  Redraw(RedrawEverything);
}

void TTechMainEdit::AmalgamatedDraft() {
  auto& d = dm_.Doc();
  const int s = std::clamp(d.ShaftCount, 0, 256);
  if (d.JacquardMode || s < 1) return;
  d.DraftingRepeat = s;
  bool keepWeave = false;
  TMatrix copy;
  if (dm_.IsStraightDraft() &&
      TechMainYes(Text("IDS_210", "Voulez vous modifier le carton pour garder l'armure identique?"))) {
    dm_.TakeUndoSnapshot();
    copy = Matrix();
    keepWeave = true;
  }
  const int a = TechMainYes(Text("IDS_211", "Voulez vous commencer par les premiers cadres ?")) ? 0 : s - 1;
  // Half the shafts, rounded up: the number of ends in the first pass over every second shaft.
  const int f = s % 2 == 0 ? s / 2 : s / 2 + 1;
  // The first pass takes every second shaft from a, the second those between. With 5 shafts this
  // gives 0 2 4 1 3 from the first shaft, or 4 2 0 3 1 from the last, where a is 4.
  for (int e = 0; e < f; ++e) d.Drafting[std::size_t(e)] = std::abs(a - 2 * e);
  for (int e = f; e < s; ++e) d.Drafting[std::size_t(e)] = std::abs(a - (2 * (e - f) + 1));
  if (keepWeave) {
    TMatrix& m = Matrix();
    // End e was on shaft e, so its old column moves to the shaft it is on now and the weave stays
    // the same. This holds only from a straight draft, the condition for the question, and it
    // reads from the copy because the columns change places.
    for (std::size_t p = 0; p < m.size(); ++p)
      for (int e = 0; e < s; ++e) m[p][std::size_t(d.Drafting[std::size_t(e)])] = copy[p][std::size_t(e)];
  }
  dm_.RepeatDrafting();
  Redraw(RedrawEverything);
}

void TTechMainEdit::ReduceShafts() {
  if (!TechMainYes(Text("IDS_214", "Voulez-vous réellement lancer une reduction de cadres automatique?"))) return;
  dm_.TakeUndoSnapshot();
  dm_.ReduceShafts();
  Redraw(RedrawResize);
}

void TTechMainEdit::ExchangeShafts() {
  if (!TechMainYes(Text("IDS_215", "Voulez-vous réellement Echanger 2 cadres?"))) return;
  dm_.TakeUndoSnapshot();
  const std::string prompt = Text("IDS_217", "Echange de deux cadres");
  std::string first;
  if (!UI().InputQuery(Text("IDS_216", "Premier cadre "), prompt, first)) return;
  std::string second = first;
  if (!UI().InputQuery(Text("IDS_218", "Deuxieme cadre "), prompt, second)) return;
  auto shaft = [](const std::string& t) {
    // The number is held within 32 bits before it is narrowed, so a huge entry cannot wrap round
    // to some other shaft. Text that is no number counts as 1.
    return std::int32_t(std::clamp<std::int64_t>(TechMainNumber(t, 1), INT32_MIN, INT32_MAX));
  };
  dm_.ExchangeShafts(shaft(first), shaft(second));
  Redraw(RedrawEverything);
}

void TTechMainEdit::OptimiseHeddleDensity() {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return;
  std::string answer = "12";
  if (!UI().InputQuery(Text("IDS_251", "Optimisation de la densité des lisses"), Text("IDS_252", "Densité (fils/cm)"),
                       answer))
    return;
  // Written as a negated comparison so that NaN is refused along with zero and negative widths;
  // the densities below divide by this value.
  if (!(d.ReedSpace > 0) || !std::isfinite(double(d.ReedSpace))) {
    UI().ShowMessage(Text("NoReedSpace", "La laize en peigne est nulle : la densité des lisses ne peut pas être calculée."),
                     TMsgKind::Warning);
    return;
  }
  dm_.TakeUndoSnapshot();
  const std::int64_t max = TechMainNumber(answer, 12);
  dm_.CountHeddlesPerShaft();
  const int s = std::clamp(d.ShaftCount, 0, 256);
  std::vector<int> dense;
  for (int i = 0; i < s; ++i) {
    const int heddles = std::size_t(i) < dm_.HeddlesPerShaft.size() ? dm_.HeddlesPerShaft[std::size_t(i)] : 0;
    // Heddles on the shaft divided by the reed space. With 2400 heddles over 150 the density is
    // 16, too dense for a limit of 12; a density equal to the limit passes.
    const float density = float(heddles / d.ReedSpace);
    if (density > float(max)) {
      UI().ShowMessage(Text("IDS_588", "Cadre ") + std::to_string(i + 1) + Text("IDS_254", " trop dense !"));
      dense.push_back(i);
    }
  }
  if (dense.empty()) {
    UI().ShowMessage(Text("IDS_255", "Optimisation non necessaire !"));
    return;
  }
  // Each dense shaft gains one new shaft and the drafting repeat doubles, so both limits are
  // tested before the document's sizes change.
  if (s + std::int64_t(dense.size()) > MaxTechShafts || 2 * std::int64_t(d.DraftingRepeat) > MaxSequenceEntries) {
    UI().ShowMessage(Text("TooManyShafts",
                          "L'optimisation dépasserait 256 cadres ou 50000 fils de rentrage : rien n'a été changé."),
                     TMsgKind::Warning);
    return;
  }
  const int last = s - 1;
  // Copied at the old width, before ShaftCount rises. The second call to Matrix then adds the new
  // shafts' columns, filled with 1.
  const TMatrix copy = Matrix();
  d.ShaftCount = s + int(dense.size());
  TMatrix& m = Matrix();
  // Doubling gives a shaft used once in the repeat two ends, which can then be shared between the
  // old shaft and the new.
  d.DraftingRepeat *= 2;
  TTechSection section(dm_);
  TTechEditor editor(dm_, section);
  int n = 0;
  for (int i : dense) {
    // New shafts follow the old ones in order: with 8 shafts of which 2 and 5 are dense, the new
    // ones are 8 and 9. Each takes a copy of the plan column of the shaft it relieves, so ends
    // moved to it weave as before.
    ++n;
    editor.SplitShaftAlternateEnds(i, last + n);
    for (std::size_t p = 0; p < m.size(); ++p) m[p][std::size_t(last + n)] = copy[p][std::size_t(i)];
  }
  dm_.RepeatDrafting();
  Redraw(RedrawResize);
}

void TTechMainEdit::CheckLease() const {
  const auto& d = dm_.Doc();
  const int s = std::clamp(d.ShaftCount, 0, 256);
  std::vector<std::uint8_t> parity(std::size_t(s), 0);  // bit 0 even end, bit 1 odd end
  auto mark = [&](std::int32_t shaft, std::int64_t position) {
    // A shaft gathers 1 for an end at an even position and 2 for one at an odd position, so 3
    // means it carries both and is reported. Shaft numbers outside the range are passed over.
    if (shaft >= 0 && shaft < s) parity[std::size_t(shaft)] |= std::uint8_t(position % 2 == 0 ? 1 : 2);
  };
  const std::int64_t body = std::int64_t(d.TotalEnds) - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  const std::int64_t repeat = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  // Parity goes by the position in the whole body, not in the repeat. With a repeat of 3, the
  // first entry serves ends 0, 3, 6 and so on, which marks its shaft as both even and odd.
  for (std::int64_t k = 0; k < body; ++k) mark(d.Drafting[std::size_t(k % repeat)], k);
  for (int i = 0; i < std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds); ++i) mark(d.LeftSelvedgeDrafting[std::size_t(i)], i);
  for (int i = 0; i < std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds); ++i) mark(d.RightSelvedgeDrafting[std::size_t(i)], i);
  bool found = false;
  for (int i = 0; i < s; ++i)
    if (parity[std::size_t(i)] == 3) {
      UI().ShowMessage(Text("IDS_256", "Envergure impossible, problem décelé sur le cadre ") + std::to_string(i + 1));
      found = true;
    }
  if (!found) UI().ShowMessage(Text("IDS_257", "Aucun probleme decelé"));
}

// --- Sequences ------------------------------------------------------------------

void TTechMainEdit::SequenceFrom(TSequenceDirection from) {
  const TThreadSequence source(dm_, from), target = source.Other();
  // A weft copied from the warp has at least one pick; picks without weft
  // have no end in the warp.
  const bool intoWarp = target.IsWarp();
  const int repeat = std::clamp(source.Repeat(), intoWarp ? 0 : 1, MaxSequenceEntries);
  std::vector<std::uint8_t> entries;
  // Going into the warp, entries of 255 are left out and the rest close up: a weft of 1 255 2 2
  // becomes a warp of 1 2 2 with a repeat of 3.
  for (int i = 0; i < repeat; ++i)
    if (const std::uint8_t v = source.Entries()[std::size_t(i)]; !(intoWarp && v == 255)) entries.push_back(v);
  if (entries.empty()) {
    UI().ShowMessage(Text("NoWeftColour", "La séquence trame n'a aucune couleur : rien n'a été changé."), TMsgKind::Warning);
    return;
  }
  dm_.TakeUndoSnapshot();
  target.Repeat() = std::int32_t(entries.size());
  std::copy(entries.begin(), entries.end(), target.Entries().begin());
  // The source is counted again first, so the target receives a count that matches the entries
  // just copied.
  source.RecountColours();
  target.SetColourCount(source.ColourCount());
  dm_.RepeatWarpSequence();
  dm_.RepeatWeftSequence();
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
}

void TTechMainEdit::ClearDesign() {
  if (!TechMainYes(Text("IDS_239", "Voulez-vous vraiment effacer les sequences Chaine et Trame?"))) return;
  auto& d = dm_.Doc();
  dm_.TakeUndoSnapshot();
  // One entry of colour slot 0 in each direction; the extension below then spreads it over the
  // rest. The weave and the drafting are not touched.
  d.WarpRepeat = 1;
  d.WarpSequence[0] = 0;
  d.WeftRepeat = 1;
  d.WeftSequence[0] = 0;
  dm_.RepeatWarpSequence();
  dm_.RepeatWeftSequence();
  Redraw(RedrawEverything);
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
}

void TTechMainEdit::ResetJacquardWeaves() {
  if (!TechMainYes(Text("ClearWeaves", "Effacer toute les armures et les remplacer par une armure de fond ?"))) return;
  auto& d = dm_.Doc();
  if (!d.DesignImage) return;
  const int colours = std::clamp(d.DesignImage->ColorCount(), 0, MaxDesignColours);
  const int warpLayers = std::clamp(d.JacquardWarpLayers, 0, LisageLayers);
  const int weftLayers = std::clamp(d.JacquardWeftLayers, 0, LisageLayers);
  for (int i = 0; i < colours; ++i)
    for (int j = 0; j < warpLayers; ++j)
      for (int k = 0; k < weftLayers; ++k) {
        // Each combination of colour, warp layer and weft layer gets its own picture object, so a
        // later change to one weave does not show in the others.
        auto ground = std::make_shared<TDibImage>();
        // A cell whose picture cannot be created keeps its old weave and its old name together.
        if (!ground->CreateDib(1, 1, 8)) continue;
        ground->SetGreyPalette();
        ground->GetScanLine(0)[0] = 255;
        d.JacquardCellWeaves[std::size_t(i)][std::size_t(j)][std::size_t(k)] = std::move(ground);
        d.JacquardCellWeaveNames[std::size_t(i)][std::size_t(j)][std::size_t(k)].clear();
      }
}

// --- Library weave --------------------------------------------------------------

bool TTechMainEdit::WeaveToPegPlan(std::span<const std::uint8_t> picture) {
  dm_.TakeUndoSnapshot();
  auto& d = dm_.Doc();
  if (d.JacquardMode) return false;
  TDibImage dib;
  // The order matters: the picture is decompressed before its size and depth are judged, and
  // decompression is tried only on one that loaded.
  if (!dib.LoadFromMemory(picture) || (dib.IsCompressed() && !dib.DecompressSilently()) || dib.GetWidth() < 1 ||
      dib.GetHeight() < 1 || dib.GetBitCount() != 8) {
    UI().ShowMessage(TTechEditor::Text("BadWeave", "Cette armure ne peut pas être lue : rien n'a été changé."),
                     TMsgKind::Warning);
    return false;
  }
  const int pw = dib.GetWidth(), ph = dib.GetHeight();
  // A larger picture is cut, not refused: columns beyond MaxTechShafts and rows beyond 50000 are
  // left out.
  const int w = std::min(pw, int(MaxTechShafts)), h = std::min(ph, MaxSequenceEntries);
  d.ShaftCount = w;
  d.DraftingRepeat = w;
  // One end per shaft in order makes each picture column at once a shaft of the plan and an end of
  // the weave.
  for (int i = 0; i < w; ++i) d.Drafting[std::size_t(i)] = i;
  d.PegPlanPicks = h;
  ResizeMatrix(d.PegPlan, h, w, 1);
  const bool right = dm_.Settings.FirstShaftAtRight;
  // The bottom row of the picture is the first pick; a byte 0 is a raised point.
  for (int p = 0; p < h; ++p) {
    const std::uint8_t* line = dib.GetScanLine(ph - 1 - p);  // row 0 is the top row
    // With the first shaft at the right the picture is read from its right edge: in one 8 wide,
    // shaft 0 takes column 7. Counting from pw rather than w makes a picture that is too wide lose
    // its left side in that case.
    for (int j = 0; j < w; ++j) d.PegPlan[std::size_t(p)][std::size_t(j)] = line[right ? pw - 1 - j : j] == 0 ? 0 : 1;
  }
  dm_.RepeatDrafting();
  Redraw(RedrawResize);
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
  return true;
}
