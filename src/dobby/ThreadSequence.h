// One direction's colour sequence in the data module: its entries, repeat,
// colour locks, current colour and colour count. The design window and the
// technical section edit the warp and the weft through it, so that each
// edit is written once and told which direction it works on.
#pragma once

#include <cstdint>

#include "document/FabricTypes.h"
#include "document/SequenceText.h"

class TDM;

// A stretch of threads, both ends included.
struct TThreadRun {
  int First = 0, Last = 0;
};

class TThreadSequence {
public:
  TThreadSequence(TDM& dm, TSequenceDirection direction);

  TSequenceDirection Direction() const { return direction_; }
  bool IsWarp() const { return direction_ == TSequenceDirection::Warp; }
  // The other direction's sequence.
  TThreadSequence Other() const;

  TByteSequence& Entries() const;
  std::int32_t& Repeat() const;
  // The repeat continued to the end of the array.
  void Refill() const;
  // The repeat set to n (held in 1..50000) and continued.
  void SetRepeat(std::int32_t n) const;

  // The current colour of the direction, held inside the colour slots.
  std::uint8_t CurrentColour() const;
  bool Locked(std::uint8_t entry) const;
  // What the direction's entries may hold: colour slots, and no weft in the weft.
  bool Writable(std::uint8_t entry) const;
  // The weft is painted as picks without weft while the no-weft mode is on.
  bool PaintsNoWeft() const;

  std::int32_t ColourCount() const;
  void SetColourCount(std::int32_t count) const;
  // The colour count from the colours the repeat uses.
  void RecountColours() const;
  // The colour count grown to take in the current colour.
  void CountCurrentColour() const;

  // The stretch of equal colour around entry i; the whole repeat when the
  // repeat has only that colour.
  TThreadRun ColourRunAt(int i) const;

private:
  TDM& dm_;
  TSequenceDirection direction_;
};
