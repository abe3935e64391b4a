// The undo ring. Positions are kept unfolded and folded into slots by
// RingIndex; the budget only lowers how far back undo may go, so within it
// every step behaves as in a ring of 999 slots.
#include "jacquard/UndoRedo.h"

#include <algorithm>

#include "settings/SettingsFile.h"

TUndoRedo::TUndoRedo() {
  SetSize(1000);
  Enabled = true;
  Clear();
}

void TUndoRedo::SetSize(std::int32_t n) {
  if (n == Size) return;
  Size = std::clamp(n, 1, MaxSlots);
  for (std::size_t i = std::size_t(Size); i < Items.size(); ++i) StoredBytes_ -= Items[i].size();
  Items.resize(std::size_t(Size));
  WriteIndex = WriteIndex % Size;
  Retained_ = std::min(Retained_, Size);
}

void TUndoRedo::Changed(bool canUndo, bool canRedo) {
  if (OnChange) OnChange(*this, canUndo, canRedo);
}

void TUndoRedo::Clear() {
  PushCount = UndoDepth = WriteIndex = 0;
  Current = 0;
  CanUndo = CanRedo = false;
  for (auto& item : Items) TBytes().swap(item);
  StoredBytes_ = 0;
  Retained_ = 0;
  Changed(false, false);
}

void TUndoRedo::DropSlot(std::int32_t slot) {
  TBytes& item = Items[std::size_t(slot)];
  StoredBytes_ -= item.size();
  TBytes().swap(item);
}

void TUndoRedo::Push() {
  if (!Enabled) return;
  Current = WriteIndex;
  DropSlot(WriteIndex);
  TBytes& item = Items[std::size_t(WriteIndex)];
  if (OnSave) OnSave(*this, item);
  StoredBytes_ += item.size();
  WriteIndex = (WriteIndex + 1) % Size;
  ++PushCount;
  UndoDepth = 0;
  Retained_ = std::min(Retained_ + 1, Size);
  // The oldest go first; the snapshot just taken always stays.
  while (ByteBudget > 0 && StoredBytes_ > ByteBudget && Retained_ > 1) {
    DropSlot(RingIndex(std::int64_t(WriteIndex) - Retained_));
    --Retained_;
  }
  Changed(true, false);
}

std::int32_t TUndoRedo::UndoLimit() const {
  const std::int32_t ring = PushCount < Size ? WriteIndex - 1 : Size - 1;
  return std::min(ring, Retained_ - 1);
}

void TUndoRedo::Undo() {
  if (!Enabled) return;
  const std::int32_t limit = UndoLimit();
  CanUndo = UndoDepth < limit;
  if (CanUndo) {
    --Current;
    if (OnLoad) OnLoad(*this, Items[std::size_t(RingIndex(Current))]);
    ++UndoDepth;
    CanUndo = UndoDepth < limit;
    CanRedo = UndoDepth > 0;
  }
  Changed(CanUndo, CanRedo);
}

void TUndoRedo::Redo() {
  if (!Enabled) return;
  CanRedo = UndoDepth > 0;
  if (CanRedo) {
    ++Current;
    if (OnLoad) OnLoad(*this, Items[std::size_t(RingIndex(Current))]);
    --UndoDepth;
    CanRedo = UndoDepth > 0;
    CanUndo = true;
  }
  Changed(CanUndo, CanRedo);
}

std::int32_t TUndoRedo::RingIndex(std::int64_t i) const {
  if (i >= 0 && i < Size) return std::int32_t(i);
  if (i >= Size) return std::int32_t(i % Size);
  // A whole number of turns below 0 folds onto slot 0, not onto Size.
  const std::int64_t r = (-i) % Size;
  return r == 0 ? 0 : std::int32_t(Size - r);
}

std::uint64_t UndoMemoryBudget(const TSettingsFile& settings) {
  const std::int64_t mb = settings.Integer("Weave Editor", "Undo Memory");
  return mb > 0 ? std::uint64_t(mb) << 20 : 0;
}
