// The ribbon as data: ten pages, their captioned groups, and in each group
// the controls left to right (large buttons, columns of three small buttons,
// and the other controls). The Qt ribbon is built from it; the captions and
// placements can be checked without a display.
#pragma once

#include <span>
#include <string_view>

enum class TRibbonItemKind {
  Large,      // icon above caption
  Small,      // icon and caption in one of three rows
  SmallIcon,  // icon only in one of three rows
  SpinBox,
  TrackBar,   // fine-adjustable track bar: hint text, range, position
  ComboBox,
  Edit,
  CheckBox,
  RadioButton,
  Lamp,       // link lamp
  ColourSelector,
  IpEdit,
  MenuButton, // a button that only opens its menu
};

struct TRibbonItem {
  TRibbonItemKind Kind;
  std::string_view Name = {};     // action name, or the control's name
  std::string_view Menu = {};     // drop-down menu of a split button; empty: none
  std::string_view Caption = {};  // controls only (the actions have their own)
  int Min = 0, Max = 0, Position = 0;  // spin boxes and track bars
};

struct TRibbonGroup {
  std::string_view Name = {};
  std::string_view Caption = {};
  std::span<const TRibbonItem> Items = {};
  bool StartHidden = false;
};

struct TRibbonPage {
  std::string_view Name = {};
  std::string_view Caption = {};
  std::span<const TRibbonGroup> Groups = {};
  bool TabShown = true;
};

std::span<const TRibbonPage> RibbonPages();

// Quick-access bar, left to right; "Zoom" is the zoom menu button.
std::span<const std::string_view> QuickAccessItems();

// The application menu: left column entries (an action, or a caption with
// a sub-menu of actions), the right panel and the bottom buttons.
struct TAppMenuEntry {
  std::string_view Action = {};   // empty for a sub-menu entry
  std::string_view Caption = {};  // sub-menu entries only
  std::string_view SubTitle = {}; // title of the sub-menu
  std::span<const std::string_view> SubActions = {};
  std::string_view Note = {};     // the right panel's notes
};
std::span<const TAppMenuEntry> AppMenuLeft();
std::span<const TAppMenuEntry> AppMenuRight();
std::span<const std::string_view> AppMenuBottom();

// Drop-down menus that carry actions: items are action names, "-" for a
// separator, "#text" for a label.
struct TMenuEntry {
  std::string_view Name = {};
  std::span<const std::string_view> Items = {};
};
std::span<const TMenuEntry> ActionMenus();
const TMenuEntry* FindActionMenu(std::string_view name);

// The start panel's eight buttons, top to bottom.
std::span<const std::string_view> StartPanelActions();
