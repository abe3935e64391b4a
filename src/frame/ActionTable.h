// Every command of the main window as data: its list (which fixes the icon
// size), caption and hint (French, the language of the forms), icon glyph,
// shortcut, Tag, radio group and check behaviour. The window builds its
// actions from this table; the commands attach their handlers by name.
#pragma once

#include <span>
#include <string_view>

enum class TActionList {
  Large,       // 32 x 32 icons: large ribbon buttons and the application menu
  Small,       // 16 x 16 icons: small buttons, quick-access bar, menu bottom
  Flag,        // the language flags
  Panel,       // tool buttons of the colour atlas and yarn explorer panels
  Profile,     // printer colour profiles, no icons
  ProdJac,     // the jacquard production page
  Window,      // the standard window-arrangement actions of the document area
};

// How a click changes the check mark before the command runs.
enum class TCheckMode {
  None,    // not checkable
  Toggle,  // the mark flips on each click
  Radio,   // the mark is set, the others of the same group are cleared
  Set,     // the mark is set and stays set
};

struct TActionEntry {
  std::string_view Name = {};
  TActionList List = TActionList::Large;
  std::string_view Caption = {};
  std::string_view Hint = {};
  std::string_view Icon = {};      // glyph name under resources/icons (without ".svg"); empty: none
  std::string_view Shortcut = {};  // portable text ("Ctrl+O"); empty: none
  int Tag = 0;
  int Group = 0;              // radio group within the list; 0: none
  TCheckMode Check = TCheckMode::None;
  bool StartDisabled = false;
  bool StartChecked = false;
  bool StartHidden = false;
};

std::span<const TActionEntry> ActionEntries();
const TActionEntry* FindActionEntry(std::string_view name);
// True for checkable actions (every mode but None).
inline bool IsCheckable(const TActionEntry& s) { return s.Check != TCheckMode::None; }
