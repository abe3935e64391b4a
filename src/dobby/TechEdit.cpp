// Edits write the document in place after the one-level undo snapshot and
// refill the repetition of what they changed, so that entries past a repeat
// always hold the repeat continued. Counts are computed in 64 bits and
// checked against the 50000-entry sequences before anything is written.
#include "dobby/TechEdit.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Text looks up each of the editor's messages under this form name in the translation store, so
// the translated captions must be filed under the same name.
constexpr const char* TechEditForm = "TechDobbyForm";

std::string Num(std::int64_t v) { return std::to_string(v); }

// The typed repeat count: 1 when the text is no integer.
std::int64_t TechEditCount(const std::string& text) {
  // Spaces before and after the number are skipped; anything else that isn't a plain integer gives
  // 1. " 12 " gives 12, while "3x", "+3", an empty text and a number too large for 64 bits give 1.
  // "-2" does parse and comes back as -2; RepeatFits later turns away counts below 1.
  std::int64_t v = 0;
  const char* b = text.data();
  while (b < text.data() + text.size() && *b == ' ') ++b;
  auto [end, ec] = std::from_chars(b, text.data() + text.size(), v);
  if (ec != std::errc() || end == b) return 1;
  while (end < text.data() + text.size() && *end == ' ') ++end;
  return end == text.data() + text.size() ? v : 1;
}

// The entries [from + n, end) moved n down over the n threads deleted at from.
template <class S>
void TechEditRemoveEntries(S& s, int from, int n, int end) {
  // The loop runs upwards because each source lies above its target and must be read before it is
  // overwritten. With from 2, n 3 and end 10, entries 5 to 9 go to 2 to 6, and 7 to 9 keep their
  // old values, so callers shorten the repeat and refill what follows it.
  for (int i = from + n; i < end; ++i) s[std::size_t(i - n)] = s[std::size_t(i)];
}

// count entries from at moved n up, opening n entries for the threads inserted at at.
template <class S>
void TechEditOpenEntries(S& s, int at, int n, int count) {
  // Source and target overlap when count exceeds n, hence memmove and not memcpy. The opened
  // entries still hold their old values, so the caller has to write them. A count of zero or less
  // moves nothing, which is what an insertion close to the table's end produces; at + n + count
  // must not pass the size of s.
  if (count > 0) std::memmove(s.data() + at + n, s.data() + at, std::size_t(count) * sizeof(s[0]));
}

// A repeat loses the deleted threads, but never its last one.
void TechEditShrinkRepeat(std::int32_t& repeat, int n) {
  // Deleting 3 threads from a repeat of 8 leaves 5. A repeat of 3 or less isn't reduced to 1 but
  // stays exactly as it was.
  if (repeat > n) repeat -= n;
}

// Gives the matrix exactly the asked size before code indexes it directly, since its rows may be
// fewer or shorter than the counts say. Cells already there keep their values, cells added to an
// existing row become 1, which is the cleared state of a cell, and only wholly new rows take fill.
// Rows longer than columns are cut.
void TechEditResizeRows(TMatrix& m, int rows, int columns, std::uint8_t fill) {
  const std::size_t old = m.size();
  m.resize(std::size_t(std::max(rows, 0)));
  for (std::size_t i = 0; i < m.size(); ++i)
    m[i].resize(std::size_t(std::max(columns, 0)), i < old ? std::uint8_t(1) : fill);
}

}  // namespace

TTechEditor::TTechEditor(TDM& dm, TTechSection& section) : dm_(dm), section_(section) {}

// The French wording is the fallback both for a key the store doesn't have and for one it holds
// with an empty text, so a message can't come out blank through a gap in the translations.
std::string TTechEditor::Text(const char* key, const char* french) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(TechEditForm, key)) return french;
  std::string t = store.Text(TechEditForm, key);
  return t.empty() ? std::string(french) : t;
}

// --- Helpers -------------------------------------------------------------------

// Rows and columns count the shafts the views show, which stop at 256
// whatever a file holds: a cell then names the shaft drawn in it.
int TTechEditor::ShaftOfRow(int r) const {
  // With 8 shafts and the first one at the bottom, row 0 is shaft 7 and row 7 is shaft 0. The row
  // isn't checked: row 8 would give -1, so callers test r against the shaft count or clamp the
  // result. ShaftOfColumn follows the same rule for the peg plan's columns.
  const int s = std::max(section_.S(), 0);
  return dm_.Settings.FirstShaftAtTop ? r : s - 1 - r;
}

int TTechEditor::ShaftOfColumn(int c) const {
  const int s = std::max(section_.S(), 0);
  return dm_.Settings.FirstShaftAtRight ? s - 1 - c : c;
}

// Returns true when the edit must be dropped, after telling the user. It takes the total in 64
// bits so that callers can add or multiply first and narrow to int only once it has passed. A
// total equal to the limit is accepted.
bool TTechEditor::Refuse64(std::int64_t total) {
  if (total <= MaxTechThreads) return false;
  UI().ShowMessage(Text("TooManyThreads", "Le résultat dépasserait 50000 fils ou duites : rien n'a été changé."),
                   TMsgKind::Warning);
  return true;
}

void TTechEditor::RefuseShafts() {
  UI().ShowMessage(Text("TooManyShafts", "Le dessin ne peut pas avoir plus de 256 cadres : rien n'a été changé."),
                   TMsgKind::Warning);
}

// The peg plan grows to picks rows; with repeat the new rows repeat the old
// plan, else they get fill.
void TTechEditor::GrowPegPlan(std::int32_t picks, std::uint8_t fill, bool repeat) {
  auto& d = dm_.Doc();
  // Only grows: a count at or below the present one changes nothing, and cutting is left to
  // SetPegPlanPicks. The present rows are brought to the full shaft width first so that their
  // copies have it too.
  const std::int32_t old = std::max(d.PegPlanPicks, 0);
  if (picks <= old) return;
  TechEditResizeRows(d.PegPlan, old, d.ShaftCount, 1);
  d.PegPlan.resize(std::size_t(picks));
  // The source row i - old may itself be a copy made earlier in this loop, which carries the
  // repetition on however far the plan grows. A plan of 3 picks grown to 8 gets rows 0 1 2 0 1 in
  // places 3 to 7.
  for (std::int32_t i = old; i < picks; ++i) {
    if (repeat && old > 0) d.PegPlan[std::size_t(i)] = d.PegPlan[std::size_t(i - old)];
    else d.PegPlan[std::size_t(i)].assign(std::size_t(std::max(d.ShaftCount, 0)), fill);
  }
  d.PegPlanPicks = picks;
}

// The peg-plan repeat ends at picks: cut, or grown by repetition.
void TTechEditor::SetPegPlanPicks(std::int32_t picks) {
  // picks must be at least 1; the callers pass a pick index plus one. Rows cut here are gone from
  // the document, so the undo snapshot has to be taken before the call.
  auto& d = dm_.Doc();
  if (picks > d.PegPlanPicks) {
    GrowPegPlan(picks, 1, true);
  } else {
    d.PegPlan.resize(std::size_t(picks));
    d.PegPlanPicks = picks;
  }
}

// The jacquard card grows (or is cut) to picks by repetition.
void TTechEditor::GrowCard(std::int32_t picks) {
  auto& d = dm_.Doc();
  // The card shares PegPlanPicks with the peg plan as its number of picks, while its width is one
  // drafting repeat. Unlike GrowPegPlan this also shortens, so a caller that only wants room for
  // pick p must pass the larger of p + 1 and the present count, as WeaveDown does.
  const std::int32_t old = std::max(d.PegPlanPicks, 0);
  const int ends = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  TechEditResizeRows(d.WeaveMatrix, old, ends, 1);
  d.WeaveMatrix.resize(std::size_t(picks));
  for (std::int32_t i = old; i < picks; ++i) {
    if (old > 0) d.WeaveMatrix[std::size_t(i)] = d.WeaveMatrix[std::size_t(i - old)];
    else d.WeaveMatrix[std::size_t(i)].assign(std::size_t(ends), 1);
  }
  d.PegPlanPicks = picks;
}

// --- Repeat operations -----------------------------------------------------------

void TTechEditor::SetDraftingRepeat(std::int32_t n) {
  auto& d = dm_.Doc();
  // In jacquard mode the drafting repeat is the width of the card's rows, so it isn't changed from
  // here.
  if (d.JacquardMode) return;
  d.DraftingRepeat = std::clamp(n, 1, MaxSequenceEntries);
  dm_.RepeatDrafting();
  // The denting repeat is made equal to the new drafting repeat. Because the two are then the
  // same, SetDentingRepeat doesn't extend the drafting again, and it also does the denting's
  // refill.
  SetDentingRepeat(d.DraftingRepeat);
  Redraw(RedrawDrafting | RedrawWeave | RedrawDesign);
}

void TTechEditor::SetDentingRepeat(std::int32_t n) {
  auto& d = dm_.Doc();
  n = std::clamp(n, 1, MaxSequenceEntries);
  d.DentingRepeat = n;
  // A denting repeat longer than the drafting's pulls the drafting repeat up with it. The drafting
  // is refilled at its old repeat first, so the ends taken in hold the old repeat continued: going
  // from 4 to 6, ends 4 and 5 get the shafts of ends 0 and 1 before the repeat becomes 6, and the
  // drafting looks unchanged.
  if (d.DraftingRepeat < n) {
    dm_.RepeatDrafting();
    d.DraftingRepeat = n;
    dm_.RepeatDrafting();
  }
  // The normalising may alter denting entries inside the repeat, so it has to come before the
  // refill that copies them further along. MissDentsChanged keeps the same order.
  dm_.NormaliseDentingAtMissDents();
  dm_.RepeatDenting();
  dm_.RepeatDrafting();
  Redraw(RedrawDrafting | RedrawWeave);
}

void TTechEditor::SetSequenceRepeat(TSequenceDirection direction, std::int32_t n) {
  TThreadSequence(dm_, direction).SetRepeat(n);
  // The weft's colours lie under the peg plan, the weave and the selvedges.
  Redraw(direction == TSequenceDirection::Warp ? RedrawDrafting | (Tools.ColourMode ? RedrawWeave : 0u) | RedrawDesign
                                               : unsigned(RedrawEverything));
}

// This and SetDensityRepeat refill their sequence but ask for no redraw; PegPlanDown requests the
// peg plan's redraw after calling either.
void TTechEditor::SetRegulatorRepeat(std::int32_t n) {
  dm_.Doc().RegulatorRepeat = std::clamp(n, 1, MaxSequenceEntries);
  dm_.RepeatRegulator();
}

void TTechEditor::SetDensityRepeat(std::int32_t n) {
  dm_.Doc().DensityRepeat = std::clamp(n, 1, MaxSequenceEntries);
  dm_.RepeatDensityPattern();
}

void TTechEditor::RepeatDraftingFrom(std::int32_t n) {
  auto& d = dm_.Doc();
  // Unlike SetDraftingRepeat this leaves the repeat count alone and overwrites the entries
  // themselves, from n to the table's end, with copies of the first n. The sources lie below n and
  // aren't written by the loop. With n 3, entry 7 takes the shaft of entry 1.
  if (d.JacquardMode || n < 1 || n >= MaxSequenceEntries) return;
  for (std::int32_t i = n; i < MaxSequenceEntries; ++i) d.Drafting[std::size_t(i)] = d.Drafting[std::size_t(i % n)];
  Redraw(RedrawDrafting | RedrawWeave | RedrawDesign);
}

void TTechEditor::RepeatDentingFrom(std::int32_t n) {
  auto& d = dm_.Doc();
  if (n < 1 || n >= MaxSequenceEntries) return;
  // When the model starts and ends with the same value, plain copies would put two equal values
  // side by side at each join, merging what the change of value separates. Every second copy is
  // therefore flipped: 0 1 0 goes on as 1 0 1, then 0 1 0. With n 1 the test is true by itself and
  // the result alternates. Values above 1 are copied unflipped.
  const bool invert = d.Denting[std::size_t(n - 1)] == d.Denting[0];
  for (std::int32_t i = n; i < MaxSequenceEntries; ++i) {
    std::uint8_t v = d.Denting[std::size_t(i % n)];
    if (invert && (i / n) % 2 == 1 && v <= 1) v = std::uint8_t(1 - v);
    d.Denting[std::size_t(i)] = v;
  }
  for (std::int32_t i = n; i < MaxSequenceEntries; ++i) d.MissDents[std::size_t(i)] = d.MissDents[std::size_t(i % n)];
  // The display columns depend on the missing dents just copied, so the map has to be rebuilt
  // before the views are drawn from it.
  section_.BuildColumnMap();
  Redraw(RedrawDrafting | RedrawWeave);
}

namespace {
template <class A>
void TechEditRepeatTableFrom(A& table, std::int32_t n) {
  // The bound is the table's own size, so the same code serves the selvedges' drafting, denting
  // and colour tables. It fills past the selvedge ends in use, to the end of the table. A model of
  // zero entries is refused because it would divide by zero, and one as long as the table leaves
  // nothing to fill.
  if (n < 1 || std::size_t(n) >= table.size()) return;
  for (std::size_t i = std::size_t(n); i < table.size(); ++i) table[i] = table[i % std::size_t(n)];
}
}  // namespace

void TTechEditor::RepeatSelvedgeDraftingFrom(bool right, std::int32_t n) {
  auto& d = dm_.Doc();
  TechEditRepeatTableFrom(right ? d.RightSelvedgeDrafting : d.LeftSelvedgeDrafting, n);
  Redraw(RedrawSelvedgeDrafting | RedrawSelvedgeWeave | RedrawDesign);
}

void TTechEditor::RepeatSelvedgeDentingFrom(bool right, std::int32_t n) {
  auto& d = dm_.Doc();
  TechEditRepeatTableFrom(right ? d.RightSelvedgeDenting : d.LeftSelvedgeDenting, n);
  Redraw(RedrawSelvedgeDrafting);
}

void TTechEditor::RepeatSelvedgeColoursFrom(bool right, std::int32_t n) {
  auto& d = dm_.Doc();
  TechEditRepeatTableFrom(right ? d.RightSelvedgeColours : d.LeftSelvedgeColours, n);
  Redraw(RedrawSelvedgeDrafting | (Tools.ColourMode ? RedrawSelvedgeWeave : 0u) | RedrawDesign);
}

// --- Drafting view ------------------------------------------------------------------

void TTechEditor::PaintEntry(TSequenceDirection direction, std::int64_t q, bool locksApply) {
  const TThreadSequence side(dm_, direction);
  if (q < 0 || q >= MaxSequenceEntries) return;
  // Painting past the repeat stretches it up to the painted entry: with a repeat of 4, entry 9
  // makes it 10. Entries 4 to 8 already hold the old repeat continued, so only entry 9 changes.
  // This must come before Refill, which would otherwise overwrite the painted entry with a copy.
  // The repeat grows even if the entry turns out to be locked.
  if (q >= side.Repeat()) side.Repeat() = std::int32_t(q + 1);
  std::uint8_t& entry = side.Entries()[std::size_t(q)];
  const bool kept = locksApply && side.Locked(entry);
  // 255 in the weft sequence marks a pick without weft; ClearWeaveOnNoWeft looks for that same
  // value. A locked entry is kept only if the caller asked for locks to apply, which the selvedge
  // drafting doesn't.
  if (!kept) entry = side.PaintsNoWeft() ? std::uint8_t(255) : side.CurrentColour();
  // The warp's count takes the current colour in even over a kept end; the
  // weft's only from a pick painted with it.
  if (side.IsWarp() || !(kept || side.PaintsNoWeft())) side.CountCurrentColour();
  side.Refill();
}

bool TTechEditor::SequenceCellDown(TSequenceDirection direction, std::int64_t q, bool ctrl) {
  // Takes the undo snapshot for its callers. The result tells them whether to ask for a redraw:
  // true after painting, false after Ctrl, because SetSequenceRepeat asks for its own. q is 64
  // bits wide because the caller may have added the left selvedge's ends to it.
  dm_.TakeUndoSnapshot();
  if (ctrl) {
    if (q < MaxSequenceEntries) SetSequenceRepeat(direction, std::int32_t(q + 1));
    return false;
  }
  PaintEntry(direction, q, true);
  return true;
}

void TTechEditor::DentingPress(const TCellEvent& e, int f, bool gap) {
  auto& d = dm_.Doc();
  // DraftingDown has taken the snapshot already. Ctrl ends the repeat at end f, Shift repeats the
  // first f + 1 entries over the rest, Alt adds a missing dent, and a plain press writes 0 with
  // the left button or 1 with the right. A dent is removed in DraftingDown, not here.
  if (e.Ctrl) {
    SetDentingRepeat(f + 1);
  } else if (e.Shift) {
    RepeatDentingFrom(f + 1);
  } else if (e.Alt) {
    if (!e.Left) return;
    // A gap column's dents belong to the end on its left; an end column
    // gets one before it, after the repeat's last end for end 0.
    int owner = gap ? f : f - 1;
    // The owner is the end before the pressed one, so a repeat of f is just long enough to take it
    // in. With a drafting repeat of 4 and a press on end 6, the owner is end 5 and the repeat
    // becomes 6.
    if (!gap && owner >= d.DraftingRepeat) SetDraftingRepeat(f);
    if (owner < 0) owner = d.DraftingRepeat - 1;
    // Past the repeat the dents shown are its copies: the repeat changes.
    if (d.DentingRepeat >= 1) owner %= d.DentingRepeat;
    // A count a file left at the int32 limit would wrap to a negative one.
    if (owner < 0 || owner >= MaxSequenceEntries || d.MissDents[std::size_t(owner)] == INT32_MAX) return;
    d.MissDents[std::size_t(owner)] += 1;
    MissDentsChanged();
    return;
  } else {
    if (gap) return;
    d.Denting[std::size_t(f)] = e.Left ? 0 : 1;
    // The entry is written first and the repeat extended over it before any denting refill, so it
    // isn't overwritten by a copy. With a drafting repeat of 8 and a denting repeat of 4, a press
    // on end 9 brings both to 10, one on end 5 brings only the denting to 6, and one on end 2
    // changes no repeat and just renews the copies.
    if (f >= d.DraftingRepeat) {
      dm_.RepeatDrafting();
      SetDraftingRepeat(f + 1);
    } else if (f >= d.DentingRepeat) {
      SetDentingRepeat(f + 1);
    } else {
      dm_.RepeatDenting();
    }
  }
  Redraw(RedrawDrafting | RedrawWeave | RedrawDesign);
}

void TTechEditor::MissDentsChanged() {
  // The order matters: the counts are copied past the repeat, the denting is adjusted to them and
  // refilled, and only then is the column map built from the result. A full resize is asked for
  // because a dent more or less changes how many columns the views show.
  dm_.RepeatMissDents();
  dm_.NormaliseDentingAtMissDents();
  dm_.RepeatDenting();
  section_.BuildColumnMap();
  Redraw(RedrawResize);
}

void TTechEditor::DraftingDown(const TCellEvent& e) {
  // Clears the band of the peg plan. Both views store their band in the one Selection, and the
  // block commands choose what to edit by which band is shown, so a press here must not leave the
  // other one standing.
  if (Tools.SelectTool) ClearBand(TTechView::Carton);
  if (e.SelectionMode) return;
  auto& d = dm_.Doc();
  if (!e.Left && !e.Right) return;
  // Rows 0 to s - 1 are shafts, s + 1 and s + 2 the warp colours, and s + 4 the denting; rows s
  // and s + 3 take no edit. With 8 shafts that is 0 to 7, 9 and 10, and 12.
  const int s = section_.S();
  const int c = e.X, r = e.Y;
  // A negative entry marks a gap column, drawn for a missing dent and holding no end; ColumnToEnd
  // still gives the end the gap belongs to. Only f is used to index the tables below.
  const int entry = section_.ColumnMapEntry(c);
  const int f = section_.ColumnToEnd(c);
  const bool dobby = !d.JacquardMode;
  if (dobby && Tools.LineTool && r <= s) {
    // The press only remembers where the line starts. Nothing is written and no snapshot is taken
    // until the button is released in DraftingUp.
    Line.LineStartColumn = std::max(c, 0);
    Line.LineStartRow = std::max(r, 0);
    // A new line ends nowhere until dragged: the end of one never drawn would
    // turn a plain click into a line.
    Line.LineColumn = Line.LineRow = -1;
    return;
  }
  if (c < 0 || c >= section_.DisplayColumnCount() || r < 0 || f < 0 || f >= MaxSequenceEntries) return;
  const bool gap = entry < 0;
  // A gap column reacts only to Alt on the denting row. The right button takes one dent off here,
  // and at zero it leaves without using up the undo level; the left button goes on to
  // DentingPress, which adds one. The owner is reduced modulo the denting repeat because columns
  // past the repeat show copies: with a repeat of 6, a gap after end 8 changes end 2.
  if (gap) {
    if (r != s + 4 || !e.Alt) return;
    if (e.Right) {
      const int owner = d.DentingRepeat >= 1 ? f % d.DentingRepeat : f;
      if (d.MissDents[std::size_t(owner)] <= 0) return;
      dm_.TakeUndoSnapshot();
      d.MissDents[std::size_t(owner)] -= 1;
      MissDentsChanged();
      return;
    }
  }
  if (dobby && r < s) {
    dm_.TakeUndoSnapshot();
    if (e.Ctrl) {
      SetDraftingRepeat(f + 1);
    } else if (e.Shift) {
      RepeatDraftingFrom(f + 1);
    } else {
      // The shaft is written before the repeat is touched. Past the repeat, the repeat grows to
      // include this end, and the ends in between keep the copies they already held; inside it,
      // the refill carries the change to the later copies.
      d.Drafting[std::size_t(f)] = ShaftOfRow(r);
      if (f >= d.DraftingRepeat) SetDraftingRepeat(f + 1);
      else dm_.RepeatDrafting();
      Redraw(RedrawDrafting | RedrawWeave | RedrawDesign);
    }
  } else if (r == s + 1 || r == s + 2) {
    // With shared selvedges the warp sequence starts with the left selvedge's ends, so the body's
    // ends are numbered after them: with 20 left ends, end 0 takes its colour from entry 20.
    // Independent selvedges have their own colour tables and need no offset.
    const std::int64_t q = std::int64_t(f) + (dm_.Settings.IndependentSelvedges ? 0 : std::max(d.LeftSelvedgeEnds, 0));
    if (SequenceCellDown(TSequenceDirection::Warp, q, e.Ctrl))
      Redraw(RedrawDrafting | (Tools.ColourMode ? RedrawWeave : 0u) | RedrawDesign);
  } else if (r == s + 4) {
    dm_.TakeUndoSnapshot();
    DentingPress(e, f, gap);
  }
}

void TTechEditor::DraftingMove(const TCellEvent& e) {
  Status(2, "");
  auto& d = dm_.Doc();
  const int s = section_.S();
  const int c = e.X, r = e.Y;
  const int entry = section_.ColumnMapEntry(c);
  const bool dobby = !d.JacquardMode;
  // Indexes the drafting by entry, so it may be called only when entry isn't negative; both uses
  // below check that first.
  auto shaftText = [&] {
    const int shaft = d.Drafting[std::size_t(entry)];
    return Text("IDS_4", "Fil : ") + Num(entry + 1) + " | " + Text("IDS_9", "Cadre : ") + Num(shaft + 1);
  };
  if (dobby && Tools.LineTool) {
    // With the line tool a drag moves the end of the line and repaints the drafting, and the
    // return keeps it from reaching the code that repeats presses, which would move the line's
    // start along with the mouse.
    if (!(e.Left && !e.SelectionMode && r <= s && Line.LineStartColumn >= 0)) return;
    Line.LineColumn = std::max(c, 0);
    Line.LineRow = std::max(r, 0);
    Redraw(RedrawDrafting);
    if (entry >= 0) Status(2, shaftText());
    return;
  }
  if (entry >= 0) {
    if (dobby && r >= 0 && r < s) {
      Status(2, shaftText());
    } else if (r == s + 1 || r == s + 2) {
      Status(2, Text("IDS_4", "Fil : ") + Num(entry + 1) + " | " + Text("IDS_17", " Couleur : ") +
                    Num(int(d.WarpSlotOfBodyEnd(entry, dm_.Settings.IndependentSelvedges)) + 1));
    } else if (r == s + 4) {
      Status(2, Text("IDS_4", "Fil : ") + Num(entry + 1));
    }
  }
  // A held button repeats the press once for a cell entered, not for each mouse event inside it.
  // Without this test, moving within one cell with Alt held would go on adding dents. With both
  // buttons down the left one wins.
  const bool moved = c != LastColumn || (r != LastRow && !e.SelectionMode);
  LastColumn = c;
  LastRow = r;
  if (moved && (e.Left || e.Right)) {
    TCellEvent press = e;
    press.Left = e.Left;
    press.Right = !e.Left && e.Right;
    DraftingDown(press);
  }
}

void TTechEditor::DraftingUp(const TCellEvent& e) {
  auto& d = dm_.Doc();
  if (e.SelectionMode || d.JacquardMode || !Tools.LineTool) return;
  // A line needs a start, an end reached by dragging and two different columns; a plain click
  // leaves the end at -1 and draws nothing.
  if (Line.LineStartColumn < 0 || Line.LineColumn < 0 || Line.LineStartColumn == Line.LineColumn) return;
  dm_.TakeUndoSnapshot();
  int c1 = Line.LineStartColumn, r1 = Line.LineStartRow, c2 = Line.LineColumn, r2 = Line.LineRow;
  // The columns are put in rising order and the rows swapped with them, so the line keeps its
  // slope whichever way it was dragged.
  if (c2 < c1) {
    std::swap(c1, c2);
    std::swap(r1, r2);
  }
  const int e1 = section_.ColumnToEnd(c1), e2 = std::min(section_.ColumnToEnd(c2), MaxSequenceEntries - 1);
  // The line may reach the row below the shafts, so rows are brought back to the last shaft before
  // they are turned into shaft numbers, and the result is clamped again.
  const int last = std::max(d.ShaftCount - 1, 0);
  const int s1 = std::clamp(ShaftOfRow(std::min(r1, last)), 0, last);
  const int s2 = std::clamp(ShaftOfRow(std::min(r2, last)), 0, last);
  // The line runs from s1 to s2 in t shafts and starts over at s1 if more ends are left. From
  // shaft 2 to shaft 5, t is 4 and eight ends get 2 3 4 5 2 3 4 5; from 5 to 2 they get 5 4 3 2 5
  // 4 3 2. With equal shafts t is 1 and all the ends go on s1.
  const int t = std::abs(s1 - s2) + 1;
  // The repeat has to cover the last end of the line before the refill below, or the part past the
  // old repeat would be replaced by copies.
  if (e2 >= d.DraftingRepeat) d.DraftingRepeat = e2 + 1;
  for (int i = e1; i <= e2; ++i)
    d.Drafting[std::size_t(i)] = s1 < s2 ? s1 + (i - e1) % t : s1 - (i - e1) % t;
  dm_.RepeatDrafting();
  dm_.RepeatDenting();
  Line.LineStartColumn = Line.LineStartRow = Line.LineColumn = Line.LineRow = -1;
  Redraw(RedrawDrafting | RedrawWeave | RedrawDesign);
}

// --- Peg plan view ---------------------------------------------------------------------

void TTechEditor::PegPlanDown(const TCellEvent& e) {
  Status(2, "");
  if (Tools.SelectTool) ClearBand(TTechView::Rentrage);
  if (e.SelectionMode) return;
  if (!e.Left && !e.Right) return;
  auto& d = dm_.Doc();
  // Columns 0 to s - 1 are shafts, s + 1 and s + 2 the weft colours, s + 4 the regulator and s + 6
  // the density; the columns between them take no edit. With 8 shafts that is 0 to 7, 9 and 10,
  // 12, and 14.
  const int s = section_.S();
  const int p = e.Y, c = e.X;
  if (p < 0 || p >= MaxSequenceEntries || c < 0) return;
  const unsigned selvedges = Tools.ShowSelvedges ? RedrawSelvedgeWeave : 0u;
  if (!d.JacquardMode && c < s) {
    dm_.TakeUndoSnapshot();
    if (e.Ctrl) {
      SetPegPlanPicks(p + 1);
      Redraw(RedrawPegPlan | RedrawWeave | RedrawDesign);
      return;
    }
    // A press below the plan first repeats it down to that pick, then changes one cell: pick 9 of
    // a 4-pick plan makes 10 picks. The rows are then brought to the full shaft width, since a
    // short one would be written past its end.
    GrowPegPlan(p + 1, 1, true);
    TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
    d.PegPlan[std::size_t(p)][std::size_t(ShaftOfColumn(c))] = e.Left ? 0 : 1;
    Redraw(RedrawPegPlan | RedrawWeave | RedrawDesign | selvedges);
  } else if (c > s && c < s + 3) {
    if (SequenceCellDown(TSequenceDirection::Weft, p, e.Ctrl))
      Redraw(RedrawPegPlan | RedrawDesign | (Tools.ColourMode || dm_.NoWeftMode ? RedrawWeave | selvedges : 0u));
  } else if (c == s + 4) {
    dm_.TakeUndoSnapshot();
    if (e.Ctrl) {
      SetRegulatorRepeat(p + 1);
    } else {
      if (p >= d.RegulatorRepeat) d.RegulatorRepeat = p + 1;
      // The left button sets 1 here, while in a peg-plan cell it sets 0. The repeat has been
      // stretched over the pick already, so the refill keeps the new value.
      d.RegulatorSequence[std::size_t(p)] = e.Left ? 1 : 0;
      dm_.RepeatRegulator();
    }
    Redraw(RedrawPegPlan);
  } else if (c == s + 6) {
    dm_.TakeUndoSnapshot();
    if (e.Ctrl) {
      SetDensityRepeat(p + 1);
    } else {
      if (p >= d.DensityRepeat) d.DensityRepeat = p + 1;
      // Either button writes the density chosen in the tools, clamped to the existing indexes.
      d.DensitySequence[std::size_t(p)] = std::uint8_t(std::clamp(Tools.DensityIndex, 0, DensityIndexCount - 1));
      dm_.RepeatDensityPattern();
    }
    Redraw(RedrawPegPlan);
  }
}

void TTechEditor::PegPlanMove(const TCellEvent& e) {
  auto& d = dm_.Doc();
  const int s = section_.S();
  const int p = e.Y, c = e.X;
  if (p < 0) return;
  const std::string pick = Text("IDS_6", "Duite : ") + Num(p + 1);
  std::string text;
  if (!d.JacquardMode && c >= 0 && c < s) {
    text = Text("IDS_9", "Cadre : ") + Num(ShaftOfColumn(c) + 1) + " | " + pick;
  } else if (c > s && c < s + 3) {
    text = pick + " | " + Text("IDS_17", " Couleur : ") + Num(int(SequenceAt(d.WeftSequence, p, d.WeftRepeat)) + 1);
  } else if (c == s + 4) {
    text = pick + " | " +
           (SequenceAt(d.RegulatorSequence, p, d.RegulatorRepeat) ? Text("IDS_20", "Regulator Actif")
                                                                   : Text("IDS_23", "Regulator Inactif"));
  } else if (c == s + 6) {
    text = pick + " | " + Text("IDS_26", "Densité") + Num(int(SequenceAt(d.DensitySequence, p, d.DensityRepeat)) + 1);
  } else if (d.JacquardMode && c == s + 8) {
    text = pick + " | Lisiere " + Num(int(SequenceAt(d.SelvedgeWeaveSequence, p, d.SelvedgeWeaveRepeat)) + 1);
  } else if (d.JacquardMode && d.TowelMode && c == s + 10) {
    const bool loop = d.TowelPickFlagsRepeat > 0 && SequenceAt(d.TowelPickFlags, p, d.TowelPickFlagsRepeat);
    text = pick + (loop ? " zone boucle" : " zone galon");
  } else if (d.JacquardMode && d.TowelMode && c == s + 12) {
    text = pick + " | Hauteur boucle " + Num(int(SequenceAt(d.PileHeightSequence, p, d.PileHeightRepeat)) + 1);
  } else if (d.JacquardMode && d.TowelMode && c == s + 14) {
    const bool longBeat = d.TowelPickEndsRepeat > 0 && SequenceAt(d.TowelPickEnds, p, d.TowelPickEndsRepeat);
    text = pick + (longBeat ? " Frappe longue" : "");
  }
  Status(2, text);
  // The press goes through PegPlanDown, which empties this status field, so the text is put back
  // afterwards.
  if (PressOnMove(e, c, p, &TTechEditor::PegPlanDown)) Status(2, text);
}

bool TTechEditor::PressOnMove(const TCellEvent& e, int column, int row, void (TTechEditor::*down)(const TCellEvent&)) {
  // Calls down once for each button held, left before right, with just that button set, so that
  // the handler never has to choose between two. It does so only when the cell has changed since
  // the last move. The result says the cell changed, even if no button was down.
  const bool moved = column != LastColumn || row != LastRow;
  LastColumn = column;
  LastRow = row;
  if (!moved || e.SelectionMode) return false;
  for (bool left : {true, false}) {
    if (left ? !e.Left : !e.Right) continue;
    TCellEvent press = e;
    press.Left = left;
    press.Right = !left;
    (this->*down)(press);
  }
  return true;
}

// --- Weave view ---------------------------------------------------------------------------

void TTechEditor::WeaveDown(const TCellEvent& e) {
  // The weave reacts only with Alt or Ctrl held, so plain presses and drags over it edit nothing.
  if (e.SelectionMode || !(e.Alt || e.Ctrl) || (!e.Left && !e.Right)) return;
  auto& d = dm_.Doc();
  const int entry = section_.ColumnMapEntry(e.X);
  const int p = e.Y;
  if (entry < 0 || p < 0 || p >= MaxSequenceEntries || d.DraftingRepeat < 1) return;
  const unsigned selvedges = Tools.ShowSelvedges ? RedrawSelvedgeWeave : 0u;
  if (d.JacquardMode) {
    if (e.Ctrl) {
      // The question comes before the snapshot, so answering no leaves the previous undo level as
      // it was. After that GrowCard either cuts the card at this pick or repeats it down to it.
      if (UI().Ask(Text("IDS_1", "Voulez-vous vraiment changer le rapport du carton ?"), TMsgButtons::YesNo) ==
          TAnswer::No)
        return;
      dm_.TakeUndoSnapshot();
      GrowCard(p + 1);
    } else {
      dm_.TakeUndoSnapshot();
      GrowCard(std::max(p + 1, d.PegPlanPicks));
      TechEditResizeRows(d.WeaveMatrix, d.PegPlanPicks, std::min(d.DraftingRepeat, MaxSequenceEntries), 1);
      // The card holds one repeat of ends: a shown end writes its place in it.
      d.WeaveMatrix[std::size_t(p)][std::size_t(entry % d.DraftingRepeat)] = e.Left ? 0 : 1;
    }
    Redraw(RedrawWeave | RedrawDesign);
    return;
  }
  // In dobby mode a weave cell has no storage of its own: it shows the peg-plan cell of the shaft
  // its end is drafted on. Pressing pick 3 on an end drafted on shaft 2 writes row 3, column 2 of
  // the peg plan and so changes the other ends on that shaft too. An end on no shaft has a
  // negative number and is left alone.
  const int shaft = d.Drafting[std::size_t(entry % std::min(d.DraftingRepeat, MaxSequenceEntries))];
  if (shaft < 0) return;
  dm_.TakeUndoSnapshot();
  if (e.Ctrl) {
    SetPegPlanPicks(p + 1);
    Redraw(RedrawPegPlan | RedrawWeave | RedrawDesign);
    return;
  }
  if (shaft >= d.ShaftCount) return;
  GrowPegPlan(p + 1, 1, true);
  TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  d.PegPlan[std::size_t(p)][std::size_t(shaft)] = e.Left ? 0 : 1;
  Redraw(RedrawPegPlan | RedrawWeave | RedrawDesign | selvedges);
}

void TTechEditor::WeaveMove(const TCellEvent& e) {
  Status(2, "");
  const int entry = section_.ColumnMapEntry(e.X);
  if (entry < 0) return;
  Status(2, Text("IDS_4", "Fil : ") + Num(entry + 1) + " | " + Text("IDS_6", "Duite : ") + Num(e.Y + 1));
  PressOnMove(e, e.X, e.Y, &TTechEditor::WeaveDown);
}

// --- Selvedge drafting ------------------------------------------------------------------

void TTechEditor::SelvedgeDraftingDown(bool right, const TCellEvent& e) {
  auto& d = dm_.Doc();
  if (d.JacquardMode || e.SelectionMode || (!e.Left && !e.Right)) return;
  const int s = section_.S();
  const int j = e.X, r = e.Y;
  // The end count is clamped to the size of the selvedge tables, so testing j against it is enough
  // to index all three of them.
  const int ends = std::clamp(right ? d.RightSelvedgeEnds : d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  if (j < 0 || j >= ends || r < 0) return;
  const bool independent = dm_.Settings.IndependentSelvedges;
  if (r < s) {
    dm_.TakeUndoSnapshot();
    if (e.Ctrl) {
      RepeatSelvedgeDraftingFrom(right, j + 1);
      return;
    }
    (right ? d.RightSelvedgeDrafting : d.LeftSelvedgeDrafting)[std::size_t(j)] = ShaftOfRow(r);
    Redraw(RedrawSelvedgeDrafting | RedrawSelvedgeWeave | RedrawDesign);
  } else if (r == s + 1 || r == s + 2) {
    dm_.TakeUndoSnapshot();
    // In the shared warp sequence the right selvedge takes the last ends of the total: with 1000
    // ends, 20 of them on the right, its first end is entry 980. The left selvedge starts at entry
    // 0. q isn't used when the selvedges are independent.
    const std::int64_t q = right ? std::int64_t(d.TotalEnds) - d.RightSelvedgeEnds + j : j;
    if (e.Ctrl) {
      if (independent) RepeatSelvedgeColoursFrom(right, j + 1);
      else if (q >= 0 && q < MaxSequenceEntries) SetWarpRepeat(std::int32_t(q + 1));
      return;
    }
    if (independent) {
      (right ? d.RightSelvedgeColours : d.LeftSelvedgeColours)[std::size_t(j)] =
          std::uint8_t(std::clamp(dm_.CurrentWarpColour, 0, MaxColourSlots - 1));
      // The number of warp colours grows to include the one just used; PaintEntry looks after this
      // itself in the shared case.
      if (d.WarpColourCount < dm_.CurrentWarpColour + 1) dm_.SetWarpColourCount(dm_.CurrentWarpColour + 1);
    } else {
      PaintEntry(TSequenceDirection::Warp, q, false);
    }
    // Shared selvedges paint in the body's own warp sequence, whose repeat may have grown or been
    // refilled, so the body is redrawn with them.
    Redraw(RedrawSelvedgeDrafting | (Tools.ColourMode ? RedrawSelvedgeWeave : 0u) | RedrawDesign |
           (independent ? 0u : RedrawDrafting | (Tools.ColourMode ? RedrawWeave : 0u)));
  } else if (r == s + 4) {
    dm_.TakeUndoSnapshot();
    if (e.Ctrl) {
      RepeatSelvedgeDentingFrom(right, j + 1);
      return;
    }
    (right ? d.RightSelvedgeDenting : d.LeftSelvedgeDenting)[std::size_t(j)] = e.Left ? 0 : 1;
    Redraw(RedrawSelvedgeDrafting);
  }
}

void TTechEditor::SelvedgeDraftingMove(bool right, const TCellEvent& e) {
  Status(2, "");
  auto& d = dm_.Doc();
  const int s = section_.S();
  const int j = e.X, r = e.Y;
  const int ends = std::clamp(right ? d.RightSelvedgeEnds : d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  // The cell is recorded but no press is made from it: dragging over a selvedge's drafting only
  // updates the status text.
  LastColumn = j;
  LastRow = r;
  if (j < 0 || j >= ends) return;
  const bool independent = dm_.Settings.IndependentSelvedges;
  const std::int64_t q = right ? std::int64_t(d.TotalEnds) - d.RightSelvedgeEnds + j : j;
  if (r >= 0 && r < s) {
    const int shaft = (right ? d.RightSelvedgeDrafting : d.LeftSelvedgeDrafting)[std::size_t(j)];
    Status(2, Text("IDS_4", "Fil : ") + Num(j + 1) + " | " + Text("IDS_9", "Cadre : ") + Num(shaft + 1));
  } else if (r == s + 1 || r == s + 2) {
    const int colour = independent ? (right ? d.RightSelvedgeColours : d.LeftSelvedgeColours)[std::size_t(j)]
                                   : SequenceAt(d.WarpSequence, std::max<std::int64_t>(q, 0), d.WarpRepeat);
    // An end of a shared right selvedge is shown by its place in the whole warp, for example 981,
    // and otherwise by its place within the selvedge.
    const std::int64_t n = right && !independent ? q + 1 : j + 1;
    Status(2, Text("IDS_4", "Fil : ") + Num(n) + " | " + Text("IDS_17", " Couleur : ") + Num(colour + 1));
  } else if (r == s + 4) {
    Status(2, Text("IDS_4", "Fil : ") + Num(j + 1));
  }
}

// --- Band selections ------------------------------------------------------------------------

std::pair<int, int> TTechEditor::SelectedEnds(int x1, int x2) const {
  // x2 is exclusive, so the last column is x2 - 1. Columns and ends have the same numbers unless
  // there are missing dents, whose gap columns shift them; only then is the map consulted. With
  // the first end at the right the pair comes back in falling order, and OrderSelection has to
  // sort it before an edit uses it as a range.
  int first = x1, last = x2 - 1;
  if (dm_.HasMissDents()) {
    first = section_.ColumnToEnd(x1);
    last = section_.ColumnToEnd(x2 - 1);
  }
  if (dm_.Settings.FirstEndAtRight && first < last) std::swap(first, last);
  return {first, last};
}

void TTechEditor::WeaveSelectionChange(int x1, int y1, int x2, int y2) {
  const auto [first, last] = SelectedEnds(x1, x2);
  Selection = {first, y1, last, y2 - 1};
  Status(1, Text("IDS_81", "Selection : Fil ") + Num(Selection.FirstColumn + 1) + "-" + Num(Selection.LastColumn + 1) +
                Text("IDS_85", " | Duite ") + Num(Selection.FirstRow + 1) + "-" + Num(Selection.LastRow + 1));
}

void TTechEditor::DraftingSelectionChange(int x1, int y1, int x2, int y2) {
  const auto& d = dm_.Doc();
  const int s = section_.S();
  const bool dobby = !d.JacquardMode;
  // A band stays in the group of rows it started in, be it shafts, colours or denting, because a
  // command can't treat them as one block.
  if (dobby && y1 < s) y2 = std::min(y2, s);
  else if (y1 > s && y1 < s + 3) y2 = std::min(y2, s + 3);
  else if (y1 >= s + 3) y2 = std::min(y2, s + 5);
  // With the first shaft at the bottom the rows are turned over, so that Selection holds shaft
  // numbers and not screen rows. With 8 shafts, screen rows 1 and 2 (y1 1, y2 3) become y1 5 and
  // y2 7, which are shafts 5 and 6. Flip relies on this.
  if (dobby && !dm_.Settings.FirstShaftAtTop && y1 < s) {
    const int a = s - y2, b = s - y1;
    y1 = a;
    y2 = b;
  }
  const auto [first, last] = SelectedEnds(x1, x2);
  Selection = {first, y1, last, y2 - 1};
  std::string text = Text("IDS_81", "Selection : Fil ") + Num(first + 1) + "-" + Num(last + 1);
  if (dobby) text += Text("IDS_82", " | Cadre ") + Num(y1 + 1) + "-" + Num(y2);
  Status(1, text);
}

void TTechEditor::PegPlanSelectionChange(int x1, int y1, int x2, int y2) {
  const auto& d = dm_.Doc();
  const int s = section_.S();
  const bool dobby = !d.JacquardMode;
  if (dobby && x1 < s) x2 = std::min(x2, s);
  else if (x1 > s && x1 < s + 3) x2 = std::min(x2, s + 3);
  else if (x1 >= s + 3 && x1 < s + 5) x2 = std::min(x2, s + 5);
  else if (x1 >= s + 5) x2 = std::min(x2, s + 7);
  // The same turning over for the peg plan's columns, which lets the block commands index the plan
  // directly with the selected columns.
  if (dobby && dm_.Settings.FirstShaftAtRight && x1 < s) {
    const int a = s - x2, b = s - x1;
    x1 = a;
    x2 = b;
  }
  Selection = {std::max(x1, 0), std::max(y1, 0), std::max(x2 - 1, 0), std::max(y2 - 1, 0)};
  const auto& q = Selection;
  if (dobby)
    Status(1, Text("IDS_84", "Selection : Cadre ") + Num(q.FirstColumn + 1) + "-" + Num(q.LastColumn + 1) +
                  Text("IDS_85", " | Duite ") + Num(q.FirstRow + 1) + "-" + Num(q.LastRow + 1));
  else
    Status(1, Text("IDS_86", "Duite ") + Num(q.FirstRow + 1) + "-" + Num(q.LastRow + 1));
}

// --- Weave drop -----------------------------------------------------------------------------

bool TTechEditor::AcceptsWeaveDrop(int x, int y) const {
  const auto& d = dm_.Doc();
  // A drop needs the selection tool and a band shown on the peg plan. The band may still be stored
  // in falling order, and as this method is const it works with its own minima and maxima. x is
  // compared with shaft numbers, as PegPlanSelectionChange stores them.
  if (d.JacquardMode || !Tools.SelectTool || !SelectionShown(TTechView::Carton)) return false;
  const auto& q = Selection;
  const int x1 = std::min(q.FirstColumn, q.LastColumn), x2 = std::max(q.FirstColumn, q.LastColumn);
  const int y1 = std::min(q.FirstRow, q.LastRow), y2 = std::max(q.FirstRow, q.LastRow);
  // Only a band over the shafts takes a weave: the other columns are sequences.
  if (x1 < 0 || x1 >= d.ShaftCount) return false;
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

bool TTechEditor::DropWeave(std::span<const std::uint8_t> picture, int x, int y) {
  if (!AcceptsWeaveDrop(x, y)) return false;
  TDibImage dib;
  // All the checks on the picture come before the snapshot, so a picture that is turned away costs
  // neither the document nor the undo level. Only 8-bit pictures are taken, because the loop below
  // reads one byte for each pixel.
  if (!dib.LoadFromMemory(picture) || (dib.IsCompressed() && !dib.DecompressSilently()) || dib.GetWidth() < 1 || dib.GetHeight() < 1 || dib.GetBitCount() != 8) {
    UI().ShowMessage(Text("BadWeave", "Cette armure ne peut pas être lue : rien n'a été changé."), TMsgKind::Warning);
    return false;
  }
  const int w = dib.GetWidth(), h = dib.GetHeight();
  // Matrix row r is pick r + 1 of the weave; the picture's top row is its last pick.
  std::vector<std::uint8_t> m(std::size_t(w) * std::size_t(h));
  // Scan line 0 is the top row whatever order the file stores the rows in.
  for (int i = 0; i < h; ++i) {
    const std::uint8_t* line = dib.GetScanLine(i);
    // Any pixel value but 0 becomes 1. The rows are turned over on the way: in a picture 4 rows
    // high, the top line goes to matrix row 3.
    for (int j = 0; j < w; ++j) m[std::size_t(h - 1 - i) * std::size_t(w) + std::size_t(j)] = line[j] != 0 ? 1 : 0;
  }
  TBusyCursor busy;
  dm_.TakeUndoSnapshot();
  auto& d = dm_.Doc();
  OrderSelection();
  auto& q = Selection;
  q.LastColumn = std::min(q.LastColumn, d.ShaftCount - 1);
  if (q.LastRow >= MaxSequenceEntries) q.LastRow = MaxSequenceEntries - 1;
  // New picks are simply filled with 1 and not repeated from the plan, since the weave overwrites
  // the selected part of them.
  if (q.LastRow >= d.PegPlanPicks) GrowPegPlan(q.LastRow + 1, 1, false);
  TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  // The weave is laid out from the selection's first pick and shaft and repeated until the
  // selection is full, cut off where it ends: a weave 4 wide over 6 shafts gives its columns 0 1 2
  // 3 0 1.
  for (int i = q.FirstRow; i <= q.LastRow; ++i)
    for (int j = q.FirstColumn; j <= q.LastColumn; ++j)
      d.PegPlan[std::size_t(i)][std::size_t(j)] =
          m[std::size_t((i - q.FirstRow) % h) * std::size_t(w) + std::size_t((j - q.FirstColumn) % w)];
  Redraw(RedrawEverything);
  return true;
}

// --- Block commands -----------------------------------------------------------------------

void TTechEditor::OrderSelection() {
  auto& q = Selection;
  if (q.LastColumn < q.FirstColumn) std::swap(q.FirstColumn, q.LastColumn);
  if (q.LastRow < q.FirstRow) std::swap(q.FirstRow, q.LastRow);
}

bool TTechEditor::FitToPegPlan(bool grow) {
  // Expects an ordered selection. Its first corner must lie on the plan, otherwise nothing is
  // changed; its far side is clipped to the shafts. On a plan of 8 picks, rows 6 to 11 either grow
  // it to 12 picks or, without grow, shrink to rows 6 and 7. After true, the selected cells can be
  // indexed directly.
  auto& d = dm_.Doc();
  auto& q = Selection;
  if (q.FirstColumn > d.ShaftCount - 1 || q.FirstRow > d.PegPlanPicks - 1 || q.FirstColumn < 0 || q.FirstRow < 0)
    return false;
  q.LastColumn = std::min(q.LastColumn, d.ShaftCount - 1);
  q.LastRow = std::min(q.LastRow, MaxSequenceEntries - 1);
  if (q.LastRow >= d.PegPlanPicks) {
    if (grow) GrowPegPlan(q.LastRow + 1, 1, false);
    else q.LastRow = d.PegPlanPicks - 1;
  }
  TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  return true;
}

bool TTechEditor::FitToCard() {
  // The card's counterpart of FitToPegPlan, except that it clips and never grows, in picks or in
  // ends.
  auto& d = dm_.Doc();
  auto& q = Selection;
  const int ends = std::min(d.DraftingRepeat, MaxSequenceEntries);
  if (q.FirstColumn > ends - 1 || q.FirstRow > d.PegPlanPicks - 1 || q.FirstColumn < 0 || q.FirstRow < 0) return false;
  q.LastColumn = std::min(q.LastColumn, ends - 1);
  q.LastRow = std::min(q.LastRow, d.PegPlanPicks - 1);
  TechEditResizeRows(d.WeaveMatrix, d.PegPlanPicks, ends, 1);
  return true;
}

void TTechEditor::PegPlanRedraw(bool withSelvedges) {
  Redraw(RedrawPegPlan | RedrawWeave | RedrawDesign | (withSelvedges && Tools.ShowSelvedges ? RedrawSelvedgeWeave : 0u));
}

// A block command on the selection: on the card's or the peg plan's
// rectangle, or on the drafting's ends; then everything is redrawn.
template <class M, class R>
void TTechEditor::OnSelectedBlock(M&& onMatrix, R&& onDrafting) {
  // The callbacks have to read Selection when they run and not from a copy made before: it is
  // sorted here and clipped by the two Fit methods just before they are called. The callers hold
  // it by reference for that reason.
  auto& d = dm_.Doc();
  OrderSelection();
  dm_.TakeUndoSnapshot();
  if (d.JacquardMode) {
    if (FitToCard()) onMatrix(d.WeaveMatrix);
  } else if (SelectionShown(TTechView::Carton)) {
    if (FitToPegPlan(false)) onMatrix(d.PegPlan);
  } else if (SelectionShown(TTechView::Rentrage)) {
    onDrafting();
  }
  Redraw(RedrawEverything);
}

void TTechEditor::Invert() {
  const auto& q = Selection;
  // The drafting has nothing to invert, so its callback is empty and only the card or the peg plan
  // changes.
  OnSelectedBlock(
      [&](TMatrix& m) {
        for (int i = q.FirstRow; i <= q.LastRow; ++i)
          for (int j = q.FirstColumn; j <= q.LastColumn; ++j) m[std::size_t(i)][std::size_t(j)] ^= 1;
      },
      [] {});
}

void TTechEditor::ClearPegPlan() {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return;
  dm_.TakeUndoSnapshot();
  // Without a band on the peg plan the whole plan is cleared: it goes back to two picks with all
  // cells at 1. With one, only the selected cells are set to 1, and the plan grows if the
  // selection reaches below it.
  if (!SelectionShown(TTechView::Carton)) {
    if (UI().Ask(Text("IDS_72", "Voulez-vous vraiment effacer le carton?"), TMsgButtons::YesNo) != TAnswer::Yes) return;
    d.PegPlanPicks = 2;
    ResizeMatrix(d.PegPlan, 2, d.ShaftCount, 1);
    for (auto& row : d.PegPlan) std::fill(row.begin(), row.end(), std::uint8_t(1));
    Redraw(RedrawEverything);
    return;
  }
  if (UI().Ask(Text("IDS_3", "Voulez vous réellement effacer le contenu de la selection ?"), TMsgButtons::YesNo) !=
      TAnswer::Yes)
    return;
  OrderSelection();
  if (!FitToPegPlan(true)) return;
  const auto& q = Selection;
  for (int i = q.FirstRow; i <= q.LastRow; ++i)
    for (int j = q.FirstColumn; j <= q.LastColumn; ++j) d.PegPlan[std::size_t(i)][std::size_t(j)] = 1;
  PegPlanRedraw(false);
}

void TTechEditor::FillPlainWeave() {
  auto& d = dm_.Doc();
  if (d.JacquardMode) return;
  dm_.TakeUndoSnapshot();
  if (!SelectionShown(TTechView::Carton)) return;
  OrderSelection();
  if (!FitToPegPlan(true)) return;
  const auto& q = Selection;
  // The pattern follows the cell's place in the plan and not in the selection, so two separate
  // fills meet without a fault at their border: pick 2, shaft 3 gives 1 and shaft 4 gives 0
  // wherever the band began.
  for (int i = q.FirstRow; i <= q.LastRow; ++i)
    for (int j = q.FirstColumn; j <= q.LastColumn; ++j) d.PegPlan[std::size_t(i)][std::size_t(j)] = (i + j) % 2 ? 1 : 0;
  PegPlanRedraw(true);
}

namespace {
// Each pick after the model repeats it shifted step shafts per pick to the
// right, within the selected shafts.
void TechEditShiftModel(TMatrix& plan, const TTechSelection& q, std::int64_t step) {
  const std::int64_t w = q.LastColumn - q.FirstColumn + 1;
  const auto model = plan[std::size_t(q.FirstRow)];
  for (int i = q.FirstRow + 1; i <= q.LastRow; ++i)
    for (int j = q.FirstColumn; j <= q.LastColumn; ++j) {
      // k is the model cell that lands on shaft j. With 5 shafts and a step of 2, the first pick
      // after the model takes its first cell from (0 - 2) % 5 = -2, corrected to 3, so the model's
      // cell 0 lands on the third shaft. The correction is needed because % keeps the sign in C++.
      // The 64-bit step keeps the product from overflowing.
      std::int64_t k = ((j - q.FirstColumn) - step * (i - q.FirstRow)) % w;
      if (k < 0) k += w;
      plan[std::size_t(i)][std::size_t(j)] = model[std::size_t(q.FirstColumn + k)];
    }
}
}  // namespace

bool TTechEditor::BeginShiftedFill() {
  if (dm_.Doc().JacquardMode) return false;
  dm_.TakeUndoSnapshot();
  OrderSelection();
  // The first selected pick is the model, so at least one more is needed to fill.
  if (!SelectionShown(TTechView::Carton) || Selection.LastRow <= Selection.FirstRow) return false;
  return FitToPegPlan(true);
}

void TTechEditor::FillTwill() {
  if (!BeginShiftedFill()) return;
  auto& d = dm_.Doc();
  TechEditShiftModel(d.PegPlan, Selection, 1);
  PegPlanRedraw(true);
}

void TTechEditor::FillSatin() {
  if (!BeginShiftedFill()) return;
  auto& d = dm_.Doc();
  const auto& q = Selection;
  int step = -1;
  // The step is read from the second selected pick: the distance of its first 0 from the first
  // selected shaft. It has to be read before the fill, which overwrites that pick too. With 5
  // shafts, a 0 on the model's first shaft and one on the third shaft of the next pick, the step
  // is 2 and the picks get their 0 on shafts 0 2 4 1 3, counted within the selection.
  const auto& marked = d.PegPlan[std::size_t(q.FirstRow + 1)];
  for (int j = q.FirstColumn; j <= q.LastColumn; ++j)
    if (marked[std::size_t(j)] == 0) {
      step = j - q.FirstColumn;
      break;
    }
  if (step < 0) {
    UI().ShowMessage(Text("IDS_101", "Decochement non spécifié !"));
    return;
  }
  TechEditShiftModel(d.PegPlan, q, step);
  PegPlanRedraw(true);
}

void TTechEditor::ClearWeaveOnNoWeft() {
  auto& d = dm_.Doc();
  // Pick p of the plan is matched with entry p of the weft sequence, which holds over the whole
  // plan only when both repeats have the same length.
  if (d.PegPlanPicks != d.WeftRepeat) {
    UI().ShowMessage(Text("IDS_14", "Vous devez avoir le même rapport de navettage et d'armure pour pouvoir effectuer "
                                    "cette fonction !"));
    return;
  }
  dm_.TakeUndoSnapshot();
  TMatrix& m = d.JacquardMode ? d.WeaveMatrix : d.PegPlan;
  const int columns = PlanColumns();
  TechEditResizeRows(m, d.PegPlanPicks, columns, 1);
  for (int p = 0; p < d.PegPlanPicks && p < MaxSequenceEntries; ++p)
    if (d.WeftSequence[std::size_t(p)] == 255) std::fill(m[std::size_t(p)].begin(), m[std::size_t(p)].end(), 1);
  Redraw(RedrawEverything);
}

void TTechEditor::RepeatPegPlan() {
  if (dm_.Doc().JacquardMode) return;
  dm_.TakeUndoSnapshot();
  std::string answer;
  if (!UI().InputQuery(Text("IDS_65", "Nombre de fois "), Text("IDS_5", "Répétition du carton"), answer)) return;
  RepeatPegPlanBlock(TechEditCount(answer));
}

bool TTechEditor::RepeatFits(int first, int last, std::int64_t times) {
  // The total is the index of the last copied thread plus one: a block from 4 to 7 repeated 3
  // times gives 7 + 12 + 1 = 20. times is held against the limit first, so that the product can't
  // overflow; a count that large is dropped without a message.
  const std::int64_t b = std::int64_t(last) - first + 1;
  if (b < 1 || times < 1 || first < 0) return false;
  // Picks and ends are counted alike: the sequences' size.
  return !(times > MaxTechThreads || Refuse64(std::int64_t(last) + times * b + 1));
}

template <class F>
void TTechEditor::RepeatBlockAfter(int first, int last, std::int64_t times, F&& copy) {
  // The copies are laid down after the block, and the sources stay inside it, so no copy is read
  // from a place already overwritten. A block from 4 to 7 repeated twice fills 8 to 15 from 4 5 6
  // 7 4 5 6 7.
  const std::int64_t b = std::int64_t(last) - first + 1;
  for (std::int64_t k = 0; k < times * b; ++k) copy(std::size_t(last + 1 + k), std::size_t(first + k % b));
}

void TTechEditor::RepeatPegPlanBlock(std::int64_t times) {
  auto& d = dm_.Doc();
  OrderSelection();
  const auto& q = Selection;
  if (!RepeatFits(q.FirstRow, q.LastRow, times) || q.FirstRow >= d.PegPlanPicks) return;
  // The block ends with the plan's last pick.
  const int y2 = std::min(q.LastRow, d.PegPlanPicks - 1);
  // The plan is lengthened only if the copies go past its end. Picks already standing after the
  // block are overwritten, not pushed down: in a plan of 20 picks, repeating picks 0 to 3 twice
  // replaces picks 4 to 11 and the plan stays at 20.
  GrowPegPlan(std::int32_t(y2 + times * (y2 - q.FirstRow + 1) + 1), 1, false);
  TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  RepeatBlockAfter(q.FirstRow, y2, times, [&](std::size_t to, std::size_t from) { d.PegPlan[to] = d.PegPlan[from]; });
  Redraw(RedrawEverything);
}

void TTechEditor::RepeatDrafting() {
  std::string answer;
  if (!UI().InputQuery(Text("IDS_65", "Nombre de fois "), Text("IDS_66", "Répétition du rentrage"), answer)) return;
  dm_.TakeUndoSnapshot();
  RepeatDraftingBlock(TechEditCount(answer));
}

void TTechEditor::RepeatDraftingBlock(std::int64_t times) {
  auto& d = dm_.Doc();
  OrderSelection();
  const auto& q = Selection;
  if (!RepeatFits(q.FirstColumn, q.LastColumn, times)) return;
  const std::int64_t b = std::int64_t(q.LastColumn) - q.FirstColumn + 1;
  // The repeat must reach the last copied end before the refill below, which would otherwise
  // overwrite the copies. A repeat that is already longer is kept.
  d.DraftingRepeat = std::max<std::int32_t>(d.DraftingRepeat, std::int32_t(q.LastColumn + times * b + 1));
  RepeatBlockAfter(q.FirstColumn, q.LastColumn, times,
                   [&](std::size_t to, std::size_t from) { d.Drafting[to] = d.Drafting[from]; });
  dm_.RepeatDrafting();
  Redraw(RedrawEverything);
}

void TTechEditor::Mirror() {
  auto& d = dm_.Doc();
  auto& q = Selection;
  OnSelectedBlock(
      [&](TMatrix& m) {
        for (int i = q.FirstRow; i <= q.LastRow; ++i)
          std::reverse(m[std::size_t(i)].begin() + q.FirstColumn, m[std::size_t(i)].begin() + q.LastColumn + 1);
      },
      [&] {
        // Mirroring the drafting reverses the order of the selected ends, each keeping its shaft.
        // It is done only for a band that starts on the shaft rows, not on the colours or the
        // denting.
        if (q.FirstRow > d.ShaftCount - 1 || q.FirstColumn < 0) return;
        q.LastRow = std::min(q.LastRow, d.ShaftCount - 1);
        const int last = std::min(q.LastColumn, MaxSequenceEntries - 1);
        std::reverse(d.Drafting.begin() + q.FirstColumn, d.Drafting.begin() + last + 1);
        dm_.RepeatDrafting();
      });
}

void TTechEditor::Flip() {
  auto& d = dm_.Doc();
  const auto& q = Selection;
  OnSelectedBlock(
      [&](TMatrix& m) {
        // Only the first half of the rows is walked, since each swap settles two of them; going
        // through all would undo the flip. With 5 rows there are 2 swaps and the middle row stays.
        for (int k = 0; k < (q.LastRow - q.FirstRow + 1) / 2; ++k)
          for (int j = q.FirstColumn; j <= q.LastColumn; ++j)
            std::swap(m[std::size_t(q.FirstRow + k)][std::size_t(j)], m[std::size_t(q.LastRow - k)][std::size_t(j)]);
      },
      [&] {
        if (q.FirstColumn < 0) return;
        const int last = std::min(q.LastColumn, MaxSequenceEntries - 1);
        for (int e = q.FirstColumn; e <= last; ++e) {
          std::int32_t& s = d.Drafting[std::size_t(e)];
          // The shafts are reflected within the selected ones: with shafts 2 to 5 selected, an end
          // on 3 goes to 2 + 5 - 3 = 4. Ends on shafts outside the selection stay where they are.
          if (s >= q.FirstRow && s <= q.LastRow) s = q.FirstRow + q.LastRow - s;
        }
        dm_.RepeatDrafting();
      });
}

void TTechEditor::SplitShaftAlternateEnds(std::int32_t fromShaft, std::int32_t toShaft) {
  auto& d = dm_.Doc();
  auto split = [&](std::int32_t* table, std::int32_t n) {
    // The count covers only ends found on fromShaft and starts again for each table, so the
    // second, fourth and so on of them move, wherever they stand. With fromShaft 3 and toShaft 7,
    // a drafting of 3 1 3 3 3 becomes 3 1 7 3 7. No snapshot, refill or redraw is done here.
    int count = 0;
    for (std::int32_t i = 0; i < n; ++i)
      if (table[i] == fromShaft && ++count % 2 == 0) table[i] = toShaft;
  };
  if (d.LeftSelvedgeEnds > 0) split(d.LeftSelvedgeDrafting.data(), std::min(d.LeftSelvedgeEnds, MaxSelvedgeEnds));
  if (d.RightSelvedgeEnds > 0) split(d.RightSelvedgeDrafting.data(), std::min(d.RightSelvedgeEnds, MaxSelvedgeEnds));
  split(d.Drafting.data(), std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries));
}

// --- Deleting and inserting ---------------------------------------------------------------

bool TTechEditor::MoveSequences(TKind kind, bool deleting) {
  const auto& d = dm_.Doc();
  // When the sequences have the same repeat as the plan or the drafting, they clearly belong to
  // the same threads and move along without a question; only when a repeat differs is the user
  // asked. The density repeat isn't part of the comparison.
  bool agree = kind == TKind::Picks
                   ? d.WeftRepeat == d.PegPlanPicks && d.RegulatorRepeat == d.PegPlanPicks
                   : d.WarpRepeat == d.DraftingRepeat && d.DentingRepeat == d.DraftingRepeat;
  if (agree) return true;
  const std::string text = deleting ? Text("IDS_19", "Voulez vous supprimer aussi les sequences correspondantes ?")
                                    : Text("IDS_24", "Voulez vous decaler aussi les sequences de fils ?");
  return UI().Ask(text, TMsgButtons::YesNo) == TAnswer::Yes;
}

bool TTechEditor::BeginThreadEdit(TKind kind, bool deleting) {
  // The question is put before the snapshot and before the selection is sorted, so nothing has
  // changed yet while the user answers.
  const bool sequences = MoveSequences(kind, deleting);
  OrderSelection();
  dm_.TakeUndoSnapshot();
  return sequences;
}

int TTechEditor::PlanColumns() const {
  const auto& d = dm_.Doc();
  return d.JacquardMode ? std::min(d.DraftingRepeat, MaxSequenceEntries) : d.ShaftCount;
}

void TTechEditor::DeletePickRows(int y1, int n, bool sequences) {
  auto& d = dm_.Doc();
  TMatrix& m = d.JacquardMode ? d.WeaveMatrix : d.PegPlan;
  // The old number of picks is kept because the sequences below are moved up to their old end. The
  // caller makes sure that the deleted picks lie on the plan and that at least one remains.
  const int picks = d.PegPlanPicks;
  m.erase(m.begin() + y1, m.begin() + std::min<std::size_t>(std::size_t(y1 + n), m.size()));
  if (sequences) {
    auto shift = [&](TByteSequence& s, std::int32_t repeat) {
      // A sequence whose repeat isn't longer than the deletion isn't moved, in step with
      // TechEditShrinkRepeat, which leaves such a repeat as it is. With 8 picks and a repeat of 8,
      // deleting picks 2 to 4 moves entries 5 to 7 to 2 to 4 and the repeat becomes 5, after which
      // the refill replaces the leftovers.
      if (n < repeat) TechEditRemoveEntries(s, y1, n, std::min(picks, MaxSequenceEntries));
    };
    shift(d.RegulatorSequence, d.RegulatorRepeat);
    shift(d.WeftSequence, d.WeftRepeat);
    shift(d.DensitySequence, d.DensityRepeat);
  }
  d.PegPlanPicks = picks - n;
  m.resize(std::size_t(d.PegPlanPicks));
  if (sequences) {
    for (std::int32_t* r : {&d.RegulatorRepeat, &d.WeftRepeat, &d.DensityRepeat}) TechEditShrinkRepeat(*r, n);
    dm_.RepeatRegulator();
    dm_.RepeatWeftSequence();
    dm_.RepeatDensityPattern();
  }
}

void TTechEditor::DeletePicks() {
  auto& d = dm_.Doc();
  const bool sequences = BeginThreadEdit(TKind::Picks, true);
  auto& q = Selection;
  const int columns = PlanColumns();
  if ((d.JacquardMode || SelectionShown(TTechView::Carton)) && q.FirstColumn <= columns - 1 &&
      q.FirstRow <= d.PegPlanPicks - 1 && q.FirstRow >= 0) {
    q.LastRow = std::min(q.LastRow, d.PegPlanPicks - 1);
    const int n = q.LastRow - q.FirstRow + 1;
    // A plan keeps at least one pick, as it keeps one shaft.
    if (n >= d.PegPlanPicks) {
      UI().ShowMessage(Text("LastPick", "Suppression impossible, le carton doit garder au moins une duite !"));
      return;
    }
    TechEditResizeRows(d.JacquardMode ? d.WeaveMatrix : d.PegPlan, d.PegPlanPicks, columns, 1);
    DeletePickRows(q.FirstRow, n, sequences);
  }
  Redraw(RedrawEverything);
}

void TTechEditor::DeleteColumns() {
  // What is deleted depends on the mode and on the band shown: ends of the card in jacquard mode,
  // otherwise shafts for a band on the peg plan or ends for one on the drafting.
  auto& d = dm_.Doc();
  const bool sequences = BeginThreadEdit(TKind::Ends, true);
  auto& q = Selection;
  if (d.JacquardMode) {
    const int ends = std::min(d.DraftingRepeat, MaxSequenceEntries);
    if (q.FirstColumn < 0 || q.FirstColumn > ends - 1 || q.FirstRow > d.PegPlanPicks - 1) return Redraw(RedrawEverything);
    q.LastColumn = std::min(q.LastColumn, ends - 1);
    q.LastRow = std::min(q.LastRow, d.PegPlanPicks - 1);
    const int n = q.LastColumn - q.FirstColumn + 1;
    if (n >= ends) {
      UI().ShowMessage(Text("LastEnd", "Suppression impossible, le dessin doit garder au moins un fil !"));
      return;
    }
    TechEditResizeRows(d.WeaveMatrix, d.PegPlanPicks, ends, 1);
    for (auto& row : d.WeaveMatrix) row.erase(row.begin() + q.FirstColumn, row.begin() + q.LastColumn + 1);
    if (sequences) {
      TechEditRemoveEntries(d.Denting, q.FirstColumn, n, ends);
      TechEditRemoveEntries(d.WarpSequence, q.FirstColumn, n, ends);
    }
    d.DraftingRepeat = ends - n;
    if (sequences) {
      TechEditShrinkRepeat(d.DentingRepeat, n);
      TechEditShrinkRepeat(d.WarpRepeat, n);
      dm_.RepeatDenting();
      dm_.RepeatWarpSequence();
    }
    Redraw(RedrawEverything);
  } else if (SelectionShown(TTechView::Carton)) {
    if (q.FirstColumn < 0 || q.FirstColumn > d.ShaftCount - 1 || q.FirstRow > d.PegPlanPicks - 1)
      return Redraw(RedrawEverything);
    q.LastColumn = std::min(q.LastColumn, d.ShaftCount - 1);
    q.LastRow = std::min(q.LastRow, d.PegPlanPicks - 1);
    const int n = q.LastColumn - q.FirstColumn + 1;
    if (n >= d.ShaftCount) {
      UI().ShowMessage(Text("IDS_22", "Suppression de cadres impossible, vous devez avoir au moins un cadre dans le "
                                      "dessin !"));
      return;
    }
    TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
    for (auto& row : d.PegPlan) row.erase(row.begin() + q.FirstColumn, row.begin() + q.LastColumn + 1);
    d.ShaftCount -= n;
    // Ends on a deleted shaft are left on none; those above move down.
    auto renumber = [&](std::int32_t& s) {
      if (s >= q.FirstColumn && s <= q.LastColumn) s = -1;
      else if (s > q.LastColumn) s -= n;
    };
    const int r = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
    // Deleting shafts 2 and 3 puts an end on shaft 3 on none (-1) and moves one on shaft 5 to 3,
    // while one on shaft 1 stays. An entry may be renumbered only once, since a second pass would
    // lower it again. The selvedge tables are treated over their whole length, including ends not
    // in use.
    for (int i = 0; i < r; ++i) renumber(d.Drafting[std::size_t(i)]);
    for (int i = 0; i < MaxSelvedgeEnds; ++i) {
      renumber(d.LeftSelvedgeDrafting[std::size_t(i)]);
      renumber(d.RightSelvedgeDrafting[std::size_t(i)]);
    }
    dm_.ClampDraftingToShafts();
    Redraw(RedrawResize);
  } else if (SelectionShown(TTechView::Rentrage)) {
    if (q.FirstColumn < 0 || q.FirstColumn >= MaxSequenceEntries) return Redraw(RedrawEverything);
    const int x1 = q.FirstColumn, x2 = std::min(q.LastColumn, MaxSequenceEntries - 1);
    const int n = x2 - x1 + 1;
    // Counts the deleted ends that lie inside the drafting repeat, as only these shorten it. With
    // a repeat of 10, deleting ends 3 to 5 loses 3, ends 8 to 12 lose 2, and ends 12 to 14 lose
    // none. Losing the whole repeat is refused.
    std::int32_t lost = 0;
    if (x2 < d.DraftingRepeat) lost = n;
    else if (x1 < d.DraftingRepeat) lost = d.DraftingRepeat - x1;
    if (lost >= d.DraftingRepeat) {
      UI().ShowMessage(Text("LastEnd", "Suppression impossible, le dessin doit garder au moins un fil !"));
      return;
    }
    TechEditRemoveEntries(d.Drafting, x1, n, MaxSequenceEntries);
    if (sequences) {
      TechEditRemoveEntries(d.Denting, x1, n, MaxSequenceEntries);
      TechEditRemoveEntries(d.WarpSequence, x1, n, MaxSequenceEntries);
    }
    d.DraftingRepeat -= lost;
    if (sequences) {
      TechEditShrinkRepeat(d.DentingRepeat, lost);
      TechEditShrinkRepeat(d.WarpRepeat, lost);
    }
    dm_.RepeatDrafting();
    if (sequences) {
      dm_.RepeatDenting();
      dm_.RepeatWarpSequence();
    }
    Redraw(RedrawEverything);
  } else {
    Redraw(RedrawEverything);
  }
}

void TTechEditor::InsertPickRows(int y1, int n, bool sequences) {
  auto& d = dm_.Doc();
  TMatrix& m = d.JacquardMode ? d.WeaveMatrix : d.PegPlan;
  const int columns = PlanColumns();
  const int old = d.PegPlanPicks;
  // Only a plan short of rows needs mending; a pass over every row would
  // cost more than the insertion.
  if (int(m.size()) != old) TechEditResizeRows(m, old, columns, 1);
  // Swapping rows down from the top moves three pointers a row, the least a
  // row of its own can cost; the rows freed at y1 become the new picks.
  m.resize(std::size_t(old + n));
  // Runs from the last pick back to y1, so that a row is swapped with a free one and not with one
  // still to be moved. With 5 picks and 2 inserted at 2, rows 4, 3 and 2 go to 6, 5 and 4, and the
  // empty ones end up at 2 and 3.
  for (int i = old - 1; i >= y1; --i) m[std::size_t(i)].swap(m[std::size_t(i + n)]);
  for (int i = y1; i < y1 + n; ++i) m[std::size_t(i)].assign(std::size_t(std::max(columns, 0)), 1);
  d.PegPlanPicks = old + n;
  if (sequences) {
    d.RegulatorRepeat = std::min(d.RegulatorRepeat + n, MaxSequenceEntries);
    d.WeftRepeat = std::min(d.WeftRepeat + n, MaxSequenceEntries);
    // The last entry that can still be moved: either the plan's last pick or the last one whose
    // new place is inside the table. With 6 picks and 3 inserted at 2, entries 2 to 5 go to 5 to
    // 8.
    const int top = std::min(old - 1, MaxSequenceEntries - 1 - n);
    TechEditOpenEntries(d.RegulatorSequence, y1, n, top - y1 + 1);
    TechEditOpenEntries(d.WeftSequence, y1, n, top - y1 + 1);
  }
  for (int i = y1; i < y1 + n && i < MaxSequenceEntries; ++i) {
    d.RegulatorSequence[std::size_t(i)] = 0;
    d.WeftSequence[std::size_t(i)] = 0;
  }
  dm_.RepeatRegulator();
  dm_.RepeatWeftSequence();
}

void TTechEditor::InsertPicks() {
  auto& d = dm_.Doc();
  const bool sequences = BeginThreadEdit(TKind::Picks, false);
  const auto& q = Selection;
  const bool onPlan = (d.JacquardMode || SelectionShown(TTechView::Carton)) && q.FirstColumn >= 0 &&
                      q.FirstColumn <= PlanColumns() - 1;
  // As many picks are inserted as the selection has rows, and they go before its first row.
  InsertRows(q.FirstRow, std::int64_t(q.LastRow) - q.FirstRow + 1, onPlan, sequences);
}

// c picks inserted before pick a of the plan (the card's in jacquard mode).
void TTechEditor::InsertRows(std::int64_t a, std::int64_t c, bool onPlan, bool sequences) {
  auto& d = dm_.Doc();
  // The size check stands last so that its message appears only for an insertion that is otherwise
  // possible.
  if (onPlan && a >= 0 && c >= 1 && a <= d.PegPlanPicks - 1 && !Refuse64(std::int64_t(d.PegPlanPicks) + c))
    InsertPickRows(int(a), int(c), sequences);
  Redraw(RedrawEverything);
}

void TTechEditor::InsertShafts(int x1, int n) {
  auto& d = dm_.Doc();
  TechEditResizeRows(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  for (auto& row : d.PegPlan) row.insert(row.begin() + x1, std::size_t(n), std::uint8_t(1));
  d.ShaftCount += n;
  const int r = std::clamp(d.DraftingRepeat, 1, MaxSequenceEntries);
  // Shaft numbers from x1 up move past the new shafts: with 2 shafts inserted at 3, an end on
  // shaft 3 goes to 5 and one on shaft 2 stays. Only the repeat is renumbered; the refill then
  // copies the new numbers to the ends after it. Ends on no shaft keep their -1.
  for (int i = 0; i < r; ++i)
    if (d.Drafting[std::size_t(i)] >= x1) d.Drafting[std::size_t(i)] += n;
  dm_.RepeatDrafting();
}

void TTechEditor::InsertDraftingEnds(int x1, int x2, bool sequences) {
  auto& d = dm_.Doc();
  const int n = x2 - x1 + 1;
  // A repeat the new ends fall into grows by them; one they follow takes
  // them in, so that its refill doesn't wipe them out.
  auto grow = [&](std::int32_t& r) { r = std::min(x1 < r ? r + n : x2 + 1, MaxSequenceEntries); };
  // With a repeat of 10, inserting ends 4 to 6 makes it 13, while inserting ends 12 to 14 makes it
  // 15. The repeats must grow before the refills at the end of this method.
  grow(d.DraftingRepeat);
  if (sequences) {
    grow(d.DentingRepeat);
    grow(d.WarpRepeat);
  }
  // Entries move n up; the last entry keeps its value, as before.
  const int count = MaxSequenceEntries - 1 - (x1 + n);
  TechEditOpenEntries(d.Drafting, x1, n, count);
  if (sequences) {
    TechEditOpenEntries(d.Denting, x1, n, count);
    TechEditOpenEntries(d.WarpSequence, x1, n, count);
  }
  for (int i = x1; i <= x2 && i < MaxSequenceEntries; ++i) {
    d.Drafting[std::size_t(i)] = 0;
    if (sequences) {
      d.Denting[std::size_t(i)] = 0;
      d.WarpSequence[std::size_t(i)] = 0;
    }
  }
  dm_.RepeatDrafting();
  if (sequences) {
    dm_.RepeatDenting();
    dm_.RepeatWarpSequence();
  }
}

void TTechEditor::InsertCardEnds(int x1, int n, bool sequences) {
  auto& d = dm_.Doc();
  const int ends = std::min(d.DraftingRepeat, MaxSequenceEntries);
  // Inserting at x1 needs rows that reach that far, so short ones are filled up to the full width
  // first.
  TechEditResizeRows(d.WeaveMatrix, d.PegPlanPicks, ends, 1);
  for (auto& row : d.WeaveMatrix) row.insert(row.begin() + x1, std::size_t(n), std::uint8_t(1));
  d.DraftingRepeat = ends + n;
  if (sequences) {
    d.DentingRepeat = std::min(d.DentingRepeat + n, MaxSequenceEntries);
    d.WarpRepeat = std::min(d.WarpRepeat + n, MaxSequenceEntries);
    for (auto* s : {&d.Denting, &d.WarpSequence}) {
      // Moves the ends from x1 to the old last one. They stay inside the tables because InsertEnds
      // has checked that the old ends and the new ones together keep to the limit.
      TechEditOpenEntries(*s, x1, n, ends - x1);
      std::fill(s->data() + x1, s->data() + x1 + n, std::uint8_t(0));
    }
    dm_.RepeatDenting();
    dm_.RepeatWarpSequence();
  }
}

void TTechEditor::InsertColumns() {
  auto& d = dm_.Doc();
  const bool sequences = BeginThreadEdit(TKind::Ends, false);
  const auto& q = Selection;
  // As many ends or shafts are inserted as the selection is wide, counted once BeginThreadEdit has
  // put it in order.
  const std::int64_t n = std::int64_t(q.LastColumn) - q.FirstColumn + 1;
  const bool shafts = SelectionShown(TTechView::Carton);
  if (q.FirstColumn < 0 || n < 1 || !(d.JacquardMode || shafts || SelectionShown(TTechView::Rentrage)))
    return Redraw(RedrawEverything);
  InsertEnds(q.FirstColumn, n, shafts, sequences, q.FirstRow <= d.PegPlanPicks - 1);
}

// c ends inserted after the first a: ends of the card, shafts, or ends of
// the drafting. A selection below the plan's picks inserts no card end nor shaft.
void TTechEditor::InsertEnds(std::int64_t a, std::int64_t c, bool shafts, bool sequences, bool rowOnPlan) {
  auto& d = dm_.Doc();
  if (a < 0 || c < 1) return Redraw(RedrawEverything);
  if (d.JacquardMode) {
    if (rowOnPlan && a <= d.DraftingRepeat - 1 && !Refuse64(d.DraftingRepeat + c)) InsertCardEnds(int(a), int(c), sequences);
    Redraw(RedrawEverything);
  } else if (shafts) {
    if (rowOnPlan && a <= d.ShaftCount - 1) {
      if (d.ShaftCount + c > MaxTechShafts) return RefuseShafts();
      InsertShafts(int(a), int(c));
    }
    Redraw(RedrawResize);
  } else {
    const std::int64_t x2 = a + c - 1;
    // Two totals have to fit. The last new end must lie inside the table, so 20 ends after the
    // first 49990 are refused; and if they fall into the repeat, the lengthened repeat must fit as
    // well, so 10 more ends in a repeat of 49995 are refused too.
    if (!Refuse64(x2 + 1) && !(a < d.DraftingRepeat && Refuse64(d.DraftingRepeat + c)))
      InsertDraftingEnds(int(a), int(x2), sequences);
    Redraw(RedrawEverything);
  }
}

void TTechEditor::InsertColumnsAfter(std::int64_t a, std::int64_t c, bool pegPlan) {
  // Works from the numbers it is given and not from the selection, so the place isn't tested
  // against selected rows and rowOnPlan is simply true. As in BeginThreadEdit, the question about
  // the sequences comes before the snapshot.
  const bool sequences = MoveSequences(TKind::Ends, false);
  dm_.TakeUndoSnapshot();
  InsertEnds(a, c, pegPlan, sequences, true);
}

void TTechEditor::InsertRowsAfter(std::int64_t a, std::int64_t c, bool pegPlan) {
  const bool sequences = MoveSequences(TKind::Picks, false);
  dm_.TakeUndoSnapshot();
  // In jacquard mode the picks go into the card whatever pegPlan says. Otherwise pegPlan decides,
  // and without it nothing is inserted and the views are only redrawn.
  InsertRows(a, c, dm_.Doc().JacquardMode || pegPlan, sequences);
}
