// A bounded history of snapshots of some state, kept as byte vectors, and
// the steps back and forth through it. The owner writes a snapshot when asked
// (OnSave), restores one (OnLoad) and hears after every step whether undo and
// redo are possible (OnChange). Besides the 999 slots, a byte budget drops
// the oldest snapshots when a push would exceed it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/BinaryStream.h"

class TSettingsFile;

class TUndoRedo {
public:
  static constexpr std::int32_t MaxSlots = 999;
  using TChangeEvent = std::function<void(TUndoRedo& sender, bool canUndo, bool canRedo)>;
  using TSaveEvent = std::function<void(TUndoRedo& sender, TBytes& stream)>;
  using TLoadEvent = std::function<void(TUndoRedo& sender, const TBytes& stream)>;

  TUndoRedo();
  TUndoRedo(const TUndoRedo&) = delete;
  TUndoRedo& operator=(const TUndoRedo&) = delete;

  void SetSize(std::int32_t n);
  void Clear();
  void Push();
  void Undo();
  void Redo();
  std::int32_t RingIndex(std::int64_t i) const;

  // 0: no budget. A push keeps at least its own snapshot.
  void SetByteBudget(std::uint64_t bytes) { ByteBudget = bytes; }
  std::uint64_t StoredBytes() const { return StoredBytes_; }
  // Snapshots that undo can still reach, the current one included.
  std::int32_t Retained() const { return Retained_; }

  bool Enabled = true;
  std::int32_t Size = 0;
  TChangeEvent OnChange;
  TSaveEvent OnSave;
  TLoadEvent OnLoad;
  std::int32_t PushCount = 0;
  std::int32_t UndoDepth = 0;
  std::int64_t Current = 0;
  std::int32_t WriteIndex = 0;
  bool CanUndo = false;
  bool CanRedo = false;
  std::vector<TBytes> Items;
  std::uint64_t ByteBudget = 0;

private:
  std::int32_t UndoLimit() const;
  void Changed(bool canUndo, bool canRedo);
  void DropSlot(std::int32_t slot);

  std::uint64_t StoredBytes_ = 0;
  std::int32_t Retained_ = 0;
};

// The weave editor's budget: [Weave Editor] "Undo Memory", in megabytes.
std::uint64_t UndoMemoryBudget(const TSettingsFile& settings);
