// Lists the texts the view kit looks up while it lives, and which of them lack
// a row of the "ZView" table in one of the six languages the program ships.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "imaging/zview/ZViewHelpers.h"
#include "platform/Files.h"
#include "platform/Translation.h"

struct TViewTextRecorder {
  std::set<std::string> Texts;
  TViewTextRecorder() {
    SetViewTextObserver([this](const std::string& english) { Texts.insert(english); });
  }
  ~TViewTextRecorder() { SetViewTextObserver(nullptr); }
  TViewTextRecorder(const TViewTextRecorder&) = delete;
  TViewTextRecorder& operator=(const TViewTextRecorder&) = delete;
};

// "text: LANGUAGE" for each shipped language the table leaves empty.
inline std::vector<std::string> MissingViewTextRows(const std::set<std::string>& texts) {
  auto bytes = ReadFileBytes(std::string(WEAVE_RESOURCES_DIR) + "/lang/ZView.tsv", 1 << 22);
  if (!bytes) return {"ZView.tsv: not readable"};
  auto table = ParseTranslationTable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  std::vector<std::string> missing;
  for (const std::string& text : texts) {
    auto row = table.find(text);
    if (row == table.end()) {
      missing.push_back(text + ": no row");
      continue;
    }
    for (int language : {1, 2, 3, 5, 7, 8})
      if (row->second[static_cast<std::size_t>(language - 1)].empty())
        missing.push_back(text + ": " + LanguageNames[static_cast<std::size_t>(language - 1)]);
  }
  return missing;
}
