// The jacquard machine the card is exported to: hooks, heads and the depth of
// the hook grid, the role of every hook (the harness tie-up), the card format,
// the loom's function layout and the export options. The export dialog edits
// one of these; the configuration file, the card builders and the card
// writers read it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDibImage;

// Hook codes of the tie-up.
inline constexpr std::uint8_t HookUnused = 0;
inline constexpr std::uint8_t HookDesign = 3;
inline constexpr std::uint8_t HookRegulator = 4;
inline constexpr std::uint8_t HookFunction = 5;
inline constexpr std::uint8_t HookLeftBorder = 6;
inline constexpr std::uint8_t HookRightBorder = 7;
inline constexpr std::uint8_t HookFringe = 8;
inline constexpr std::uint8_t HookFirstDistributor = 200;
inline constexpr std::uint8_t HookLastDistributor = 215;

inline constexpr int FunctionTableRows = 52;
inline constexpr int FunctionTableColumns = 32;
inline constexpr int FunctionTableSize = FunctionTableRows * FunctionTableColumns;
inline constexpr int MachineFunctionHookCount = 64;
inline constexpr int MaxHeadCount = 10;
inline constexpr int MaxHookGridDepth = 64;
inline constexpr int MachineTypeCount = 10;
inline constexpr int LoomConfigurationCount = 13;
// The picks of a card: the fabric's sequences hold 50000 entries.
inline constexpr int MaxCardPicks = 50000;
// Controller address of configurations older than the network export.
inline constexpr const char* DefaultControllerAddress = "192.168.0.1";

enum TMachineType : int {
  mtJC6 = 0, mtJC5, mtJC4, mtJC3, mtPuncher, mtBonasEP, mtBitmap, mtGrosseWEA, mtActromS01, mtCardFile
};

enum TLoomConfiguration : int {
  lcStandard = 0, lcDornier, lcSulzerSmit, lcPicanol, lcRubanBonas, lcSomet, lcVamatex, lcBonasRecommendation,
  lcNavette, lcSulzerRueti, lcPanter, lcToyota, lcSpecialFunctions
};

// Indexes of LoomModes, in the configuration file's order.
enum TLoomModeGroup : int { lmPicanol = 0, lmPanter, lmSmit, lmRueti, lmVamatex };

enum TTieUpMode : int { tuStraight = 0, tuMixed = 1, tuCustom = 2 };

// The machine-function table: 52 conditions x 32 function hooks, column by column.
using TMachineFunctionTable = std::array<std::uint8_t, FunctionTableSize>;
inline int FunctionTableIndex(int column, int row) { return column * FunctionTableRows + row; }

// Colour index of a hook code: kinds 0..8 (selvedges 1, distributors 2).
int HookColourIndex(std::uint8_t code);
bool IsSelvedgeCode(std::uint8_t code);
bool IsDistributorCode(std::uint8_t code);

struct TJacquardMachine {
  std::int32_t HookCount = 1344;
  std::int32_t HeadCount = 1;
  std::int32_t HookGridDepth = 16;
  std::int32_t HooksInUse = 1344;
  std::vector<std::uint8_t> HookTypes = std::vector<std::uint8_t>(1344, 0);
  // One zone only, mirror, flip, flash disk.
  std::array<std::uint8_t, 4> CardExportFlags{1, 0, 0, 0};
  std::int32_t MachineType = mtJC6;
  std::int32_t LoomConfiguration = lcStandard;
  std::array<std::int32_t, 5> LoomModes{};
  bool SelvedgesFromRegulator = false;
  std::int32_t TieUpMode = tuStraight;
  std::string CustomTieUpText;
  // The configuration's selvedge weaves "Armure 1" to "Armure 8" (8-bit, 0 lifted).
  std::array<std::shared_ptr<TDibImage>, 8> SelvedgeWeaves;
  bool FunctionsOnRight = false;
  bool VirtualFunctions = false;
  bool NetworkExport = false;
  // JC6 cards with the simulation's pictures, of every colourway or the current one.
  bool JC6Pictures = false;
  bool JC6AllColourways = false;
  std::string ControllerAddress = DefaultControllerAddress;
  TMachineFunctionTable MachineFunctionTable{};
  bool PlainWeavingForDornier = false;
  bool CentreDesign = false;

  // Painting state.
  int HookPaintKind = 0;
  std::int32_t SelectedSelvedgeCode = 10;
  std::int32_t SelectedDistributorCode = HookFirstDistributor;
  std::int32_t LastPaintedHook = 0;

  int TotalHooks() const { return int(HookTypes.size()); }
  // Columns of the hook grid: ceil(hooks / depth).
  int GridColumns() const;
  // The hook of grid cell (column, row), or -1 outside the table.
  int HookAt(int column, int row) const;

  // HooksInUse := hooks (0 or less: HookCount); the table takes HeadCount x
  // hooks entries, the hooks already there keep their codes; new hooks are
  // design hooks when all the others are, else unused.
  void ResizeHookTable(int hooks = 0);
  bool SelvedgeWeaveLoaded(int weave) const;  // 1..8

  // The code a click gives with the current kind.
  std::uint8_t PaintCode() const;
  // A click (with Shift: the range after the last painted hook).
  void ClickHook(int hook, bool shift);
  // Dragging with the left button over a hook.
  void DragHook(int hook);
};

// The machine presets: JC4B items (Tags 0..2) give 2..4 heads of 3072 hooks,
// depth 32; JC3 items (Tags 1..6) 1..6 heads of 1344 hooks, depth 14. False
// (nothing changed) for another Tag.
bool ApplyMachinePreset(TJacquardMachine& m, bool jc4b, int tag);
