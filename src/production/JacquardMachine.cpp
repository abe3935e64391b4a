// The hook table's layout and painting rules.
#include "production/JacquardMachine.h"

#include <algorithm>

#include "imaging/DibImage.h"

// The last digit is the kind: selvedge code 41 gives 1 and design code 3 gives 3.
int HookColourIndex(std::uint8_t code) { return code >= HookFirstDistributor ? 2 : code % 10; }
// Codes such as 11, 21 or 81; a plain 1 does not count.
bool IsSelvedgeCode(std::uint8_t code) { return code < HookFirstDistributor && code >= 10 && code % 10 == 1; }
bool IsDistributorCode(std::uint8_t code) { return code >= HookFirstDistributor && code <= HookLastDistributor; }

// Rounded up, so 1350 hooks 16 deep take 85 columns, the last one partly filled. A depth below 1
// counts as 1.
int TJacquardMachine::GridColumns() const {
  const int depth = std::max(HookGridDepth, 1);
  return (TotalHooks() + depth - 1) / depth;
}

int TJacquardMachine::HookAt(int column, int row) const {
  const int depth = std::max(HookGridDepth, 1);
  if (column < 0 || row < 0 || row >= depth) return -1;
  // Hooks run down each column: at depth 16, column 2, row 3 is hook 35. The wide type keeps a
  // large column from overflowing.
  const long long hook = (long long)column * depth + row;
  return hook < TotalHooks() ? int(hook) : -1;
}

void TJacquardMachine::ResizeHookTable(int hooks) {
  if (hooks <= 0) hooks = HookCount;
  HooksInUse = std::max(hooks, 1);
  // A table that holds only design hooks (the start table, or one painted so)
  // grows with design hooks: a longer card keeps weaving the design.
  const bool allDesign = !HookTypes.empty() && std::all_of(HookTypes.begin(), HookTypes.end(),
                                                           [](std::uint8_t code) { return code == HookDesign; });
  // Codes keep their index in the flat table, so a new hook count per head moves where the later
  // heads begin. A smaller table loses the codes past its end.
  HookTypes.resize(std::size_t(std::clamp(HeadCount, 1, MaxHeadCount)) * std::size_t(HooksInUse),
                   allDesign ? HookDesign : HookUnused);
  if (LastPaintedHook >= TotalHooks()) LastPaintedHook = 0;
}

bool TJacquardMachine::SelvedgeWeaveLoaded(int weave) const {
  if (weave < 1 || weave > 8) return false;
  const auto& w = SelvedgeWeaves[std::size_t(weave - 1)];
  return w && w->IsValid() && w->GetWidth() > 0 && w->GetHeight() > 0;
}

std::uint8_t TJacquardMachine::PaintCode() const {
  switch (HookPaintKind) {
    case 0: return HookUnused;
    // Rounds down to the ten and adds 1: 10 gives 11, 34 gives 31.
    case 1: return std::uint8_t(std::clamp(SelectedSelvedgeCode, 10, 80) / 10 * 10 + 1);
    case 2: return std::uint8_t(std::clamp<int>(SelectedDistributorCode, HookFirstDistributor, HookLastDistributor));
    default: return std::uint8_t(std::clamp(HookPaintKind, 3, 8));
  }
}

void TJacquardMachine::ClickHook(int hook, bool shift) {
  if (hook < 0 || hook >= TotalHooks()) return;
  if (!shift) {
    HookTypes[std::size_t(hook)] = PaintCode();
  } else if (hook > LastPaintedHook) {
    const std::uint8_t code = PaintCode();
    // For distributors the run goes on from the code before the range, not from the selected one:
    // after a hook with 203 come 204 and 205, and after any other kind 200.
    std::uint8_t previous = LastPaintedHook >= 0 && LastPaintedHook < TotalHooks() ? HookTypes[std::size_t(LastPaintedHook)] : 0;
    for (int h = LastPaintedHook + 1; h <= hook && h < TotalHooks(); ++h) {
      if (HookPaintKind == 2) {
        // Each distributor takes the next one after the hook before, 200 after 215.
        previous = IsDistributorCode(previous) && previous < HookLastDistributor ? std::uint8_t(previous + 1)
                                                                                   : HookFirstDistributor;
        HookTypes[std::size_t(h)] = previous;
      } else {
        HookTypes[std::size_t(h)] = code;
      }
    }
  }
  // Also moved by a Shift click at or before the old position, which paints nothing.
  LastPaintedHook = hook;
}

// Leaves LastPaintedHook alone, so a later Shift click still starts from the last clicked hook.
void TJacquardMachine::DragHook(int hook) {
  if (hook < 0 || hook >= TotalHooks()) return;
  std::uint8_t& c = HookTypes[std::size_t(hook)];
  switch (HookPaintKind) {
    case 0:
      c = HookUnused;
      break;
    case 1:
      // Selvedge and distributor hooks are kept: only a click overwrites them.
      if (c < HookFirstDistributor && !IsSelvedgeCode(c)) c = PaintCode();
      break;
    case 2:
      if (c < HookFirstDistributor) c = PaintCode();
      break;
    default:
      c = PaintCode();
  }
}

bool ApplyMachinePreset(TJacquardMachine& m, bool jc4b, int tag) {
  // Tested before anything is written, so a refused tag leaves the machine as it was.
  if (jc4b ? tag < 0 || tag > 2 : tag < 1 || tag > 6) return false;
  m.MachineType = jc4b ? mtJC4 : mtJC3;
  m.HookCount = jc4b ? 3072 : 1344;
  m.HeadCount = jc4b ? tag + 2 : tag;
  m.HookGridDepth = jc4b ? 32 : 14;
  // Has to come last: with 0 it takes the hook and head counts just set, so JC3 tag 3 gives 3 x
  // 1344 = 4032 entries.
  m.ResizeHookTable(0);
  return true;
}
