/*
 * Keeps a list of remembered texts, reads and writes it as numbered keys of an ini section, and
 * completes typed text from it. Items are UTF-8 in memory and are converted to and from 8-bit text
 * only in Load and Save. Contains and Grow compare through FoldCase, while Complete works on code
 * points with the local Fold, so that it can cut an item by characters rather than bytes.
 */
#include "catalogue/PickList.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace {

// Code points of a UTF-8 text; a stray byte counts as one character.
std::u32string Decode(std::string_view s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    int len = 1;
    const char32_t cp = Utf8CodePointAt(p + i, p + s.size(), false, &len);
    out.push_back(cp == Utf8NoCodePoint ? p[i] : cp);
    i += std::size_t(cp == Utf8NoCodePoint ? 1 : len);
  }
  return out;
}

// A stray byte that Decode took as a character comes back as that code point's UTF-8 form: 0xE9
// becomes the two bytes C3 A9.
std::string Encode(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) out.push_back(char(c));
    else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// As Utf8FoldCase folds a text, for the completion's code points.
char32_t Fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, which has no lower case. Folding maps one code point to one,
  // so lengths stay equal, as Complete requires.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

std::u32string Folded(std::u32string s) {
  for (auto& c : s) c = Fold(c);
  return s;
}

}  // namespace

std::string PickListFileName(const std::string& appDataProductFolder) { return appDataProductFolder + "Lookup.ini"; }

std::string FoldCase(std::string_view utf8) { return Utf8FoldCase(utf8); }

void TPickList::Load(const TIniFile& file, std::string_view section) {
  Items.clear();
  for (int n = 1;; ++n) {
    const std::string value = file.ReadString(section, "Item" + std::to_string(n));
    if (value.empty()) break;
    Items.push_back(AnsiToUtf8(value));
  }
}

void TPickList::Save(TIniFile& file, std::string_view section) const {
  for (std::size_t i = 0; i < Items.size(); ++i)
    file.WriteString(section, "Item" + std::to_string(i + 1), Utf8ToAnsi(Items[i]));
}

bool TPickList::Contains(const std::string& text) const {
  const std::string key = FoldCase(text);
  for (const auto& item : Items)
    if (FoldCase(item) == key) return true;
  return false;
}

bool TPickList::Grow(const std::string& text) {
  // An empty item must not get in: once saved, it would end the next Load at its key and hide the
  // items after it.
  if (text.empty() || Contains(text)) return false;
  Items.push_back(text);
  return true;
}

std::optional<TPickList::TCompletion> TPickList::Complete(const std::string& typed) const {
  if (typed.empty()) return std::nullopt;
  const std::u32string t = Decode(typed);
  const std::u32string key = Folded(t);
  for (const auto& item : Items) {
    const std::u32string i = Decode(item);
    // Compares only as many characters as were typed. An item equal to the typed text also
    // matches, with an empty rest.
    if (i.size() < key.size() || Folded(i.substr(0, key.size())) != key) continue;
    std::u32string rest = i.substr(key.size(), 255);
    // Typing "co" with "Cotton" in the list gives "cotton" and a typed length of 2, counted in
    // code points, not bytes.
    return TCompletion{Encode(t + rest), t.size()};
  }
  return std::nullopt;
}
