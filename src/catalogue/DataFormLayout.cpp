/*
 * Loads and saves the positions of a form's controls and its window size through an ini file. Both
 * directions build the same keys, so a changed spelling must change in both. Reading visits only
 * the controls already in the layout, so the caller must fill in their names and current geometry
 * first.
 */
#include "catalogue/DataFormLayout.h"

#include <charconv>

#include "platform/IniFile.h"

namespace {

constexpr const char* Section = "DataForm";

void ReadValue(const TIniFile& file, const std::string& key, int& value) {
  const auto text = file.Find(Section, key);
  if (!text) return;
  const char* b = text->data();
  const char* e = b + text->size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // std::from_chars accepts a minus but no plus, so a plus is stepped over: " +12 " gives 12,
  // while "12px" leaves value as it was.
  if (b < e && *b == '+') ++b;
  int v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (b != e && ec == std::errc() && p == e) value = v;
}

}  // namespace

std::string DataFormLayoutFileName(const std::string& appDataProductFolder) {
  return appDataProductFolder + "dataform.ini";
}

void ReadFormLayout(const TIniFile& file, TFormLayout& layout) {
  for (auto& c : layout.Controls) {
    ReadValue(file, c.Name + "  Left", c.Left);
    ReadValue(file, c.Name + "  Top", c.Top);
    ReadValue(file, c.Name + "  Height", c.Height);
    ReadValue(file, c.Name + "  Width", c.Width);
  }
  ReadValue(file, "Window  Height", layout.WindowHeight);
  ReadValue(file, "Window  Width", layout.WindowWidth);
}

void WriteFormLayout(TIniFile& file, const TFormLayout& layout) {
  for (const auto& c : layout.Controls) {
    file.WriteInteger(Section, c.Name + "  Left", c.Left);
    file.WriteInteger(Section, c.Name + "  Top", c.Top);
    file.WriteInteger(Section, c.Name + "  Height", c.Height);
    file.WriteInteger(Section, c.Name + "  Width", c.Width);
  }
  file.WriteInteger(Section, "Window  Height", layout.WindowHeight);
  file.WriteInteger(Section, "Window  Width", layout.WindowWidth);
}
