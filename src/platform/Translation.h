// Translated texts of the forms. Each form has one table under
// resources/lang/<Form>.tsv: a header row "key" + the eight language names,
// then one row per key, tab-separated ("\t", "\n" and "\\" escaped).
// Languages are numbered 1 French, 2 English, 3 German, 4 Italian,
// 5 Spanish, 6 Portuguese, 7 Turkish, 8 Simplified Chinese.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int LanguageCount = 8;
inline constexpr std::array<const char*, LanguageCount> LanguageNames = {
    "FRENCH", "ENGLISH", "GERMAN", "ITALIAN", "SPANISH", "PORTUGUESE", "TURKISH", "SIMPLIFIED CHINESE"};

class TTranslationStore {
public:
  static TTranslationStore& Instance();

  // 1..8; other values are ignored. A change retranslates every attached
  // form, in the order they were attached.
  void SetLanguage(int language);
  int Language() const { return language_; }

  // Forms attach a translator that is called with the language at once, so a
  // form opened later starts in the active language, then on every change.
  using TLanguageListener = std::function<void(int language)>;
  int AttachTranslator(TLanguageListener listener);
  void DetachTranslator(int id);

  // The text of key in the active language. A text missing in the active
  // language falls back to English, then French, then the key itself.
  std::string Text(std::string_view form, std::string_view key);
  std::string Text(std::string_view form, std::string_view key, int language);
  bool HasKey(std::string_view form, std::string_view key);

  // Reads a table from text (for tests and for tables made at run time).
  void LoadTable(const std::string& form, std::string_view tsv);
  // Forgets loaded tables; they are read again from the resources folder.
  void Clear();

private:
  using TRow = std::array<std::string, LanguageCount>;
  using TTable = std::map<std::string, TRow, std::less<>>;
  const TTable& TableOf(std::string_view form);

  std::mutex mutex_;
  std::map<std::string, TTable, std::less<>> tables_;
  int language_ = 1;
  std::map<int, TLanguageListener> listeners_;
  int nextListener_ = 1;
};

// The text with "%1".."%9" replaced by the arguments; a mark without its
// argument stays as it is.
std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& args);

// Texts of a form in the active language, by the rule forms attach with:
// in a language above English a missing text shows its English one, and a
// key no table knows shows the form's own (French) text.
std::string FormText(std::string_view form, std::string_view key, std::string_view formText = {});

// Parses one table; rows with fewer columns leave the rest empty.
std::map<std::string, std::array<std::string, LanguageCount>, std::less<>> ParseTranslationTable(std::string_view tsv);
