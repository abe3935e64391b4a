// The undo ring's step rules, on an owner whose state is one number and whose
// snapshot is that number's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "jacquard/UndoRedo.h"
#include "settings/SettingsFile.h"

namespace {

// The owner the ring saves from and restores into. Attach hands the ring callbacks that capture
// this, so the owner must stay at its address and alive while the ring can still call them. Loads
// and Changes record what the ring did, which lets a test tell a real restore from a step that
// moved nothing.
struct UndoOwner {
  int State = 0;
  int Loads = 0;
  std::vector<std::pair<bool, bool>> Changes;
  // Must be at least sizeof State, because OnSave copies State into a buffer of this size. Larger
  // values only pad the snapshot with zeros, to make it weigh more against a byte budget.
  std::size_t SnapshotBytes = sizeof(int);

  void Attach(TUndoRedo& ring) {
    ring.OnSave = [this](TUndoRedo&, TBytes& s) {
      s.assign(SnapshotBytes, 0);
      std::memcpy(s.data(), &State, sizeof State);
    };
    ring.OnLoad = [this](TUndoRedo&, const TBytes& s) {
      ASSERT_GE(s.size(), sizeof State);
      std::memcpy(&State, s.data(), sizeof State);
      ++Loads;
    };
    ring.OnChange = [this](TUndoRedo&, bool u, bool r) { Changes.emplace_back(u, r); };
  }
  // State changes before the push, so each snapshot holds the value after the change and the
  // newest one equals the current state.
  void Set(TUndoRedo& ring, int v) {
    State = v;
    ring.Push();
  }
};

using UndoStates = std::pair<bool, bool>;

}  // namespace

TEST(UndoRedo, CreateHoldsNineHundredNinetyNineSlotsAndFoldsPositions) {
  TUndoRedo ring;
  EXPECT_EQ(ring.Size, 999);
  ring.SetSize(1000);
  EXPECT_EQ(ring.Size, 999);
  EXPECT_EQ(ring.Items.size(), 999u);
  EXPECT_TRUE(ring.Enabled);
  struct Case {
    std::int64_t in;
    std::int32_t slot;
  };
  // Positions fold modulo 999 into 0..998, negatives included: -1 gives 998 and -998 gives 1. A
  // bare % in C++ would leave those negative.
  const Case cases[] = {{0, 0}, {998, 998}, {999, 0}, {1000, 1}, {-1, 998}, {-998, 1}, {-999, 0}};
  for (const auto& c : cases) EXPECT_EQ(ring.RingIndex(c.in), c.slot) << c.in;
}

TEST(UndoRedo, FirstPushAfterClearCanUndoButTheFirstUndoRestoresNothing) {
  TUndoRedo ring;
  UndoOwner o;
  o.Attach(ring);
  ring.Clear();
  EXPECT_EQ(o.Changes.back(), UndoStates(false, false));
  o.Set(ring, 1);
  EXPECT_EQ(o.Changes.back(), UndoStates(true, false));
  EXPECT_FALSE(ring.CanUndo);  // Push leaves the fields as they were
  ring.Undo();
  // The only snapshot is the current state, so there is no earlier one to load.
  EXPECT_EQ(o.Loads, 0);
  EXPECT_EQ(o.Changes.back(), UndoStates(false, false));
}

TEST(UndoRedo, UndoAndRedoStepBetweenTwoSnapshots) {
  TUndoRedo ring;
  UndoOwner o;
  o.Attach(ring);
  o.Set(ring, 1);
  o.Set(ring, 2);
  ring.Undo();
  EXPECT_EQ(o.State, 1);
  EXPECT_EQ(o.Changes.back(), UndoStates(false, true));
  ring.Redo();
  EXPECT_EQ(o.State, 2);
  EXPECT_EQ(o.Changes.back(), UndoStates(true, false));
  ring.Redo();
  // One load from the Undo and one from the first Redo; the second Redo is already at the newest
  // snapshot.
  EXPECT_EQ(o.Loads, 2);
  EXPECT_EQ(o.Changes.back(), UndoStates(true, false));
}

TEST(UndoRedo, PushAfterUndoKeepsTheSnapshotsSteppedOver) {
  TUndoRedo ring;
  UndoOwner o;
  o.Attach(ring);
  for (int v : {'A', 'B', 'C'}) o.Set(ring, v);
  ring.Undo();
  ring.Undo();
  EXPECT_EQ(o.State, 'A');
  // D goes in after C although the owner stands on A, so the ring reads A, B, C, D and the undos
  // walk back through C and B.
  o.Set(ring, 'D');
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    ring.Undo();
    seen.push_back(o.State);
  }
  EXPECT_EQ(seen, (std::vector<int>{'C', 'B', 'A', 'A'}));
  EXPECT_EQ(o.Changes.back(), UndoStates(false, true));
}

TEST(UndoRedo, DisabledRingChangesNothingAndFiresNothing) {
  TUndoRedo ring;
  UndoOwner o;
  o.Attach(ring);
  o.Set(ring, 1);
  o.Set(ring, 2);
  ring.Enabled = false;
  const auto changes = o.Changes.size();
  o.Set(ring, 3);
  ring.Undo();
  ring.Redo();
  EXPECT_EQ(o.Changes.size(), changes);
  // Set writes State itself, so 3 stays: the push saved nothing and neither step loaded anything.
  EXPECT_EQ(o.State, 3);
  EXPECT_EQ(ring.PushCount, 2);
  EXPECT_EQ(ring.UndoDepth, 0);
}

TEST(UndoRedo, AfterWrappingTheNewest999RemainWith998Steps) {
  TUndoRedo ring;
  UndoOwner o;
  o.Attach(ring);
  for (int v = 1; v <= 1200; ++v) o.Set(ring, v);
  int steps = 0;
  // The bound only stops a runaway loop; the normal way out is an Undo that loads nothing.
  for (int i = 0; i < 1100; ++i) {
    const int loads = o.Loads;
    ring.Undo();
    if (o.Loads == loads) break;
    ++steps;
  }
  EXPECT_EQ(steps, 998);
  // Pushes 202 to 1200 remain. The newest is the current state, so 998 steps lead down to 202.
  EXPECT_EQ(o.State, 1200 - 998);
}

TEST(UndoRedo, ByteBudgetDropsTheOldestAndKeepsTheStepRulesWithinIt) {
  TUndoRedo ring;
  UndoOwner o;
  o.SnapshotBytes = 1000;
  o.Attach(ring);
  ring.SetByteBudget(3500);  // three snapshots fit
  for (int v = 1; v <= 6; ++v) o.Set(ring, v);
  // Snapshots 4, 5 and 6 take 3000 bytes; a fourth would make 4000, over the 3500.
  EXPECT_EQ(ring.Retained(), 3);
  EXPECT_EQ(ring.StoredBytes(), 3000u);
  ring.Undo();
  ring.Undo();
  EXPECT_EQ(o.State, 4);
  EXPECT_EQ(o.Changes.back(), UndoStates(false, true));
  ring.Undo();
  EXPECT_EQ(o.State, 4);
  // A push after the undo steps drops the oldest again, never the newest.
  o.Set(ring, 7);
  // The ring now holds 5, 6 and 7, so two steps reach 5 and the third has nowhere to go.
  ring.Undo();
  EXPECT_EQ(o.State, 6);
  ring.Undo();
  EXPECT_EQ(o.State, 5);
  ring.Undo();
  EXPECT_EQ(o.State, 5);
  // A snapshot larger than the budget still stays, alone.
  o.SnapshotBytes = 5000;
  o.Set(ring, 8);
  EXPECT_EQ(ring.Retained(), 1);
  EXPECT_EQ(ring.StoredBytes(), 5000u);
  ring.Clear();
  EXPECT_EQ(ring.StoredBytes(), 0u);
}

TEST(UndoRedo, BudgetComesFromTheWeaveEditorsUndoMemorySetting) {
  const TSettingsFolders folders{"/cfg/", "/data/Vexa-Weave/", "/docs/Vexa-Weave/"};
  TSettingsFile missing("", folders);
  missing.LoadFromString("");
  // Without the setting the budget is 512 MiB; the setting counts in MiB and the shift by 20 turns
  // it into bytes.
  EXPECT_EQ(UndoMemoryBudget(missing), 512ull << 20);
  TSettingsFile set("", folders);
  set.LoadFromString("[Weave Editor]\r\nUndo Memory=3\r\n");
  EXPECT_EQ(UndoMemoryBudget(set), 3ull << 20);
  set.LoadFromString("[Weave Editor]\r\nUndo Memory=0\r\n");
  EXPECT_EQ(UndoMemoryBudget(set), 0u);  // no budget: the slots alone bound the ring
}
