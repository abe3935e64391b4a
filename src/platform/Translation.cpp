/*
 * Loads tab-separated translation tables on first use, looks texts up by form, key and language,
 * and tells attached listeners when the language changes. A lookup goes through TableOf, which
 * keeps one parsed table per form, and then falls back across languages until a text is not empty,
 * ending with the key itself. The mutex guards the table cache.
 */
#include "platform/Translation.h"

#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      // A backslash before another character yields that character, so a doubled one gives a
      // single backslash. A lone backslash at the end of the text is kept by the other branch.
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::array<std::string, LanguageCount>, std::less<>> ParseTranslationTable(std::string_view tsv) {
  std::map<std::string, std::array<std::string, LanguageCount>, std::less<>> table;
  std::size_t pos = 0;
  bool header = true;
  while (pos < tsv.size()) {
    std::size_t nl = tsv.find('\n', pos);
    std::string_view line = tsv.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? tsv.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    // Only the first row that is neither blank nor a comment can be the header; if it does not
    // begin with "key", it is read as data.
    if (header) {
      header = false;
      if (line.substr(0, 3) == "key") continue;
    }
    std::vector<std::string> cols;
    std::size_t c = 0;
    while (true) {
      std::size_t tab = line.find('\t', c);
      cols.push_back(Unescape(line.substr(c, tab == std::string_view::npos ? std::string_view::npos : tab - c)));
      if (tab == std::string_view::npos) break;
      c = tab + 1;
    }
    std::array<std::string, LanguageCount> row;
    // Column 0 is the key, so language i sits in column i and at index i - 1; columns past the
    // last language are ignored.
    for (std::size_t i = 1; i < cols.size() && i <= LanguageCount; ++i) row[i - 1] = cols[i];
    // A key that comes twice keeps its later row.
    table[cols[0]] = std::move(row);
  }
  return table;
}

TTranslationStore& TTranslationStore::Instance() {
  static TTranslationStore store;
  return store;
}

void TTranslationStore::SetLanguage(int language) {
  if (language < 1 || language > LanguageCount || language == language_) return;
  language_ = language;
  // A copy: a translator may open or close forms while it runs.
  auto listeners = listeners_;
  // A listener detached by an earlier one in this round is still in the copy, so the live map is
  // asked before each call. Ids only grow and the map is sorted by them, which gives the order of
  // attaching.
  for (auto& [id, listener] : listeners)
    if (listener && listeners_.count(id)) listener(language_);
}

int TTranslationStore::AttachTranslator(TLanguageListener listener) {
  int id = nextListener_++;
  listeners_.emplace(id, listener);
  if (listener) listener(language_);
  return id;
}

void TTranslationStore::DetachTranslator(int id) { listeners_.erase(id); }

// The caller must hold mutex_. A file that cannot be read is cached as an empty table, so it is
// not tried again until Clear. The returned reference survives the adding of other forms, since
// map nodes do not move.
const TTranslationStore::TTable& TTranslationStore::TableOf(std::string_view form) {
  auto it = tables_.find(form);
  if (it != tables_.end()) return it->second;
  TTable t;
  if (auto text = ReadFileText(ResourcesFolder() + "lang/" + std::string(form) + ".tsv")) t = ParseTranslationTable(*text);
  return tables_.emplace(std::string(form), std::move(t)).first->second;
}

std::string TTranslationStore::Text(std::string_view form, std::string_view key) { return Text(form, key, language_); }

std::string TTranslationStore::Text(std::string_view form, std::string_view key, int language) {
  std::lock_guard lock(mutex_);
  const TTable& t = TableOf(form);
  auto it = t.find(key);
  if (it == t.end()) return std::string(key);
  const auto& row = it->second;
  if (language < 1 || language > LanguageCount) language = 1;
  // German, 3, tries row[2], row[1] and row[0]; French, 1, tries row[0] and then row[1].
  if (!row[language - 1].empty()) return row[language - 1];
  // A text missing in the active language shows in English, then in French.
  if (language > 2 && !row[1].empty()) return row[1];
  if (!row[0].empty()) return row[0];
  return row[1].empty() ? std::string(key) : row[1];
}

bool TTranslationStore::HasKey(std::string_view form, std::string_view key) {
  std::lock_guard lock(mutex_);
  const TTable& t = TableOf(form);
  return t.find(key) != t.end();
}

void TTranslationStore::LoadTable(const std::string& form, std::string_view tsv) {
  std::lock_guard lock(mutex_);
  tables_[form] = ParseTranslationTable(tsv);
}

void TTranslationStore::Clear() {
  std::lock_guard lock(mutex_);
  tables_.clear();
}

std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Marks count from 1, so "%2" takes args[1], and one digit is read: "%12" is the first
    // argument followed by a 2. Inserted text is not scanned again, so a "%1" inside an argument
    // stays.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        std::size_t(text[i + 1] - '1') < args.size()) {
      out += args[std::size_t(text[i + 1] - '1')];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FormText(std::string_view form, std::string_view key, std::string_view formText) {
  auto& store = TTranslationStore::Instance();
  // The key is checked first because Text answers an unknown key with the key itself, which would
  // hide formText.
  if (!store.HasKey(form, key)) return formText.empty() ? std::string(key) : std::string(formText);
  std::string text = store.Text(form, key);
  if (text.empty() && !formText.empty()) return std::string(formText);
  return text;
}
