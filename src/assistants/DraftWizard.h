// The drafting assistant's work on the fabric without its window: shafts and
// dents entered end by end at a cursor that moves along the warp, empty
// dents, and the closing step that makes one common repeat. Each entry goes
// into the document at once; the first change of an opening is the one undo
// step. Entries outside the 50000 ends of the sequences are refused.
#pragma once

#include <cstdint>
#include <optional>

class TDM;

class TDraftWizard {
public:
  // cursor: the 0-based end of the next entry, kept between openings. The
  // assistant works on one repeat for drafting and denting: both take the
  // smallest one that holds each of them whole (kept apart when that one
  // would pass the 50000 ends).
  TDraftWizard(TDM& dm, std::int32_t& cursor);

  std::int32_t Cursor() const { return cursor_; }

  // Shaft 1..32 at the cursor, which moves on; false when refused.
  bool EnterShaft(int shaft);
  // A dent of 1..10 ends from the cursor, which moves past it. The result is
  // the ends the dent shows, counting the first dent of the next repeat when
  // the repeat wraps into a dent of the same parity; nothing when refused.
  std::optional<int> EnterDent(int ends);
  // One more empty dent after the last entered end.
  bool CanAddMissDent() const { return cursor_ > 0 && cursor_ <= 50000; }
  bool AddMissDent();
  void ClearMissDents();

  void Reset() { cursor_ = 0; }
  void Previous() { cursor_ = cursor_ > 0 ? cursor_ - 1 : 0; }
  void Next();
  // position is 1-based, as shown; false (cursor kept) outside the warp.
  bool GoTo(std::int64_t position);

  // Both repeats become the longer one and are repeated over the warp.
  void Ok();

private:
  void TakeUndoOnce();

  TDM& dm_;
  std::int32_t& cursor_;
  bool undoPending_ = true;
};

// The number of dents of a denting repeat: 1 plus the changes of parity.
int DentsInRepeat(const TDM& dm);
