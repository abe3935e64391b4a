// The nine built-in language tables of the translated message box: titles
// of the dialog types and captions of the eleven buttons, independent of the
// program's language, with the buttons' names, modal results and the rules
// that pick the default and the cancel button.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };
enum class TMsgDlgBtn { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };
inline constexpr int MsgDlgBtnCount = 11;
inline constexpr int MessageLanguageCount = 9;

// A set of buttons, one bit per button in the order above.
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (auto b : buttons) bits_ |= Bit(b);
  }
  constexpr bool Has(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
  constexpr void Add(TMsgDlgBtn b) { bits_ |= Bit(b); }
  constexpr int Count() const {
    int n = 0;
    for (int i = 0; i < MsgDlgBtnCount; ++i) n += (bits_ >> i) & 1;
    return n;
  }
  constexpr bool Empty() const { return bits_ == 0; }

private:
  static constexpr std::uint16_t Bit(TMsgDlgBtn b) { return std::uint16_t(1u << int(b)); }
  std::uint16_t bits_ = 0;
};

// Table index for languages outside 0..8 is 0 (English).
int MessageTableIndex(int language);
// Title of a dialog type; empty for Custom (the application's title is used).
std::string_view MessageTitle(TMsgDlgType type, int language);
std::string_view ButtonCaption(TMsgDlgBtn button, int language);
std::string_view ButtonName(TMsgDlgBtn button);
// The key of a dialog type's title in the program's message table
// ("Warning" .. "Confirmation"); empty for Custom.
std::string_view MessageTitleKey(TMsgDlgType type);
int ButtonModalResult(TMsgDlgBtn button);
// OK, else Yes, else Retry; Cancel, else No, else OK. nullopt-like: -1 when none fits.
int DefaultButtonOf(TMsgDlgButtons buttons);
int CancelButtonOf(TMsgDlgButtons buttons);

// The table of the program's own language (1 French .. 8 Chinese).
int MessageTableForProgramLanguage(int programLanguage);
