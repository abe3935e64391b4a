// The rules of the "Production" page's machine controls: which machine
// types force the Stäubli grid depth, the codes the painting menus give, the
// bounds of the hook count and when the type- and loom-bound commands apply.
#pragma once

#include <cstdint>

struct TJacquardMachinePageRules {
  // Every hook-count preset fits; above, heads x hooks would outgrow the table.
  static constexpr int MinHookCount = 1;
  static constexpr int MaxHookCount = 65536;
  static constexpr int StaubliGridDepth = 16;
  // Machine types 0 and 1 (Stäubli JC6 and JC5) and loom configuration 3 (Picanol).
  static bool IsStaubliGrid(int machineType) { return machineType == 0 || machineType == 1; }
  static bool HookCountAccepted(std::int64_t hooks) { return hooks >= MinHookCount && hooks <= MaxHookCount; }
  // The depth the grid takes after a change of machine type: unchanged but for the Stäubli grids.
  static int DepthAfterTypeChange(int machineType, int depth) { return IsStaubliGrid(machineType) ? StaubliGridDepth : depth; }
  // "Armure n" carries Tag 10 n, painted as that code + 1; "Distributeur n" carries n - 1.
  static int SelvedgeHookWeave(int itemTag) { return itemTag; }
  static int DistributorHookCode(int itemTag) { return 200 + itemTag; }
  // ActOneZone.
  static bool OneZoneEnabled(int machineType) { return IsStaubliGrid(machineType); }
  // ActshowColletagestaubli.
  static bool HarnessPlanEnabled(int machineType, int depth) { return IsStaubliGrid(machineType) && depth == StaubliGridDepth; }
  // ActControler.
  static bool ControllerEnabled(int loomConfiguration) { return loomConfiguration == 3; }
};
