// The remembered values of a text field of the technical data form (weave,
// design and drafting names, quality, finishing, customer): one section of
// "Lookup.ini" with keys "Item1", "Item2", ... in list order. Typing
// completes from the first item that starts with the typed text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

// The pick list file in the per-user product folder.
std::string PickListFileName(const std::string& appDataProductFolder);

// Case-insensitive comparison for the texts users type: ASCII and the
// Latin-1 letters of UTF-8.
std::string FoldCase(std::string_view utf8);

class TPickList {
public:
  std::vector<std::string> Items;

  // "Item1", "Item2", ... up to the first missing or empty key; the list is
  // emptied first. Values are 8-bit text in the file.
  void Load(const TIniFile& file, std::string_view section);
  // Every item as "Item1".."ItemN"; keys beyond N stay as they are.
  void Save(TIniFile& file, std::string_view section) const;
  // Leaving the field: a text not empty and not yet listed (case aside) is appended.
  bool Grow(const std::string& text);
  bool Contains(const std::string& text) const;

  // The completion of the typed text: the typed characters as typed, then the
  // rest (at most 255 characters) of the first item that starts with them.
  struct TCompletion {
    std::string Text;
    std::size_t TypedLength = 0;  // characters of Text that were typed
  };
  std::optional<TCompletion> Complete(const std::string& typed) const;
};
