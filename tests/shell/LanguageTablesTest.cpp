/*
 * Checks the translation tables under lang against the source tree and against each other, reading
 * both as plain text when the tests run. Two scanners collect keys with regular expressions, one
 * for the form tables and one for the DM message table, and the tests look those keys up in what
 * ParseTranslationTable returns. Further tests check the rows themselves for shape, placeholders
 * and glossary words. A scan that found too little would pass without checking much, so the key,
 * row and file totals have lower bounds. In a row's texts, index 0 is French and index 1 is
 * English.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/Translation.h"
#include "frame/ActionTable.h"
#include "frame/LanguageCaptions.h"
#include "frame/MessageTables.h"
#include "frame/RibbonLayout.h"

namespace {

namespace langfs = std::filesystem;

const langfs::path LangTablesFolder = langfs::path(WEAVE_RESOURCES_DIR) / "lang";
// The source folder is found as a sibling of the resources folder, so WEAVE_RESOURCES_DIR must
// come without a trailing slash: the parent_path of "a/res/" is "a/res", not "a".
const langfs::path LangSourceFolder = langfs::path(WEAVE_RESOURCES_DIR).parent_path() / "src";

// Binary mode keeps carriage returns, so a caller that splits table rows strips them itself. A
// file that cannot be opened gives an empty string, and a missing table then shows up as missing
// rows instead of a read error.
std::string LangFileText(const langfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using TLangKeys = std::set<std::pair<std::string, std::string>>;

// The keys the program asks for: literal FormText calls, the literal form
// and key of a control that follows the language, and the keys the main
// window makes from its actions, groups and pages.
TLangKeys LangKeysOfTheCode() {
  TLangKeys keys;
  // Form and key must both be string literals to match. The text is searched whole and \s covers
  // line breaks, so a call split after the parenthesis or the comma is still found.
  const std::regex call(R"re(FormText\(\s*"(\w+)"\s*,\s*"([^"]+)")re");
  // The control is skipped as a run without commas or semicolons, then two literals follow:
  // Following(label, "DataForm", "Label1.Caption") gives the form DataForm and the key
  // Label1.Caption. The closing comma or parenthesis rejects a literal that is part of a longer
  // expression.
  const std::regex follow(R"re((?:FollowLanguage|FollowLanguageBy|Following)\([^,;]*,\s*"(\w+)"\s*,\s*"([^"]+)"\s*[,)])re");
  for (const auto& e : langfs::recursive_directory_iterator(LangSourceFolder)) {
    const auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = LangFileText(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
      keys.emplace((*it)[1].str(), (*it)[2].str());
    // A control's first argument, then its form and key; a form named in
    // the code leaves the key and French text, which name no table.
    // Matched from each call on, over the few lines a call takes: a pattern
    // run over whole files is slow.
    for (std::size_t at = text.find("Follow"); at != std::string::npos; at = text.find("Follow", at + 1)) {
      // Skips a "Follow" that is the tail of a longer name, as in DoFollowing. The cast matters
      // because isalnum is undefined for negative values, which bytes of UTF-8 text can be where
      // char is signed.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
      const auto from = text.begin() + std::ptrdiff_t(at);
      const auto to = text.begin() + std::ptrdiff_t(std::min(text.size(), at + 400));
      std::smatch m;
      // match_continuous ties the match to this very call; without it the search could run on
      // inside the window and take the arguments of a later one. A first literal with no table of
      // that name is French text or a key, so it is dropped.
      if (std::regex_search(from, to, m, follow, std::regex_constants::match_continuous) &&
          langfs::exists(LangTablesFolder / (m[1].str() + ".tsv")))
        keys.emplace(m[1].str(), m[2].str());
    }
  }
  // An empty caption or hint asks for no row. Actions of the Profile list are passed over, so this
  // test makes no demand on their texts.
  for (const auto& a : ActionEntries()) {
    if (a.List == TActionList::Profile) continue;
    if (!a.Caption.empty()) keys.emplace("MainActions", std::string(a.Name) + ".Caption");
    if (!a.Hint.empty()) keys.emplace("MainActions", std::string(a.Name) + ".Hint");
  }
  // Pages and groups need a caption row even if their own caption is empty, while an item needs
  // one only when it has a caption.
  for (const auto& page : RibbonPages()) {
    keys.emplace("MainForm", std::string(page.Name) + ".Caption");
    for (const auto& g : page.Groups) {
      keys.emplace("MainForm", std::string(g.Name) + ".Caption");
      for (const auto& item : g.Items)
        if (!item.Caption.empty()) keys.emplace("MainForm", std::string(item.Name) + ".Caption");
    }
  }
  for (const auto& row : UnicodeRibbonCaptions()) keys.emplace("MainForm", std::string(row.Key));
  // The cast assumes that the button values run without gaps from 0 to MsgDlgBtnCount - 1. The
  // dialog types below are listed by hand, so a new titled type has to be added there to be
  // checked.
  for (int b = 0; b < MsgDlgBtnCount; ++b) keys.emplace("MessageForm", std::string(ButtonName(TMsgDlgBtn(b))));
  for (auto t : {TMsgDlgType::Warning, TMsgDlgType::Error, TMsgDlgType::Information, TMsgDlgType::Confirmation})
    keys.emplace("MessageForm", std::string(MessageTitleKey(t)));
  return keys;
}

TEST(LanguageTables, EveryKeyTheCodeUsesHasFrenchAndEnglish) {
  // This has to stop the test, since a recursive_directory_iterator throws on a folder that does
  // not exist.
  ASSERT_TRUE(langfs::is_directory(LangSourceFolder)) << LangSourceFolder;
  const TLangKeys keys = LangKeysOfTheCode();
  ASSERT_GT(keys.size(), 500u);
  std::map<std::string, std::map<std::string, std::array<std::string, LanguageCount>, std::less<>>> tables;
  for (const auto& [form, key] : keys) {
    // Each table is parsed once, at the first key of its form, and kept for the keys that follow.
    if (!tables.count(form)) tables[form] = ParseTranslationTable(LangFileText(LangTablesFolder / (form + ".tsv")));
    const auto& table = tables[form];
    auto row = table.find(key);
    // A missing row is reported and the loop goes on, so one run lists all the gaps; the continue
    // also keeps the end iterator from being read below.
    if (row == table.end()) {
      ADD_FAILURE() << form << ".tsv has no row " << key;
      continue;
    }
    EXPECT_FALSE(row->second[0].empty()) << form << " " << key << ": no French";
    EXPECT_FALSE(row->second[1].empty()) << form << " " << key << ": no English";
  }
}

// The message keys the program asks the "DM" table for: literal keys of
// LangText and ShowLangMessage (both sides of a ?: too), the key parts of
// ComposeLangText lists, and the key arrays of the files that look them up
// (lines of "IDS_n" strings only, and {"IDS_n", "Field"} pairs).
std::map<std::string, std::string> MessageKeysOfTheCode() {
  // The optional part up to the question mark lets LangText(wide ? "IDS_1" : "IDS_2") give both
  // keys. The \b keeps ComposeLangText out of this pattern, because no word boundary lies before
  // its "LangText"; the next pattern handles it.
  static const std::regex call(R"re(\b(?:LangText|LangTextWith|ShowLangMessage)\(\s*(?:[^;"]*\?\s*)?"(\w+)"(?:\s*:\s*"(\w+)")?)re");
  static const std::regex compose(R"re(ComposeLangText\(\{([^}]*)\})re");
  static const std::regex key(R"re("(IDS_\d+)")re");
  static const std::regex literal(R"re("([^"]*)")re");
  // Recognises a line that may belong to a key array: it starts with a quote, or it opens a list
  // with = { and a quote, with no parenthesis before the equals sign.
  static const std::regex arrayLine(R"re(^\s*(?:"|[^(]*=\s*\{\s*"))re");
  static const std::regex keyOrEmpty(R"re((?:IDS_\d+)?)re");
  static const std::regex pair(R"re(\{\s*"(IDS_\d+)"\s*,\s*"[A-Za-z]+"\s*\})re");
  std::map<std::string, std::string> keys;
  for (const auto& e : langfs::recursive_directory_iterator(LangSourceFolder)) {
    const auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = LangFileText(e.path());
    auto has = [](const std::string& s, const char* what) { return s.find(what) != std::string::npos; };
    // "LangText(" is also the end of "ComposeLangText(", so a file that only composes messages
    // gets past this filter too.
    if (!has(text, "LangText(") && !has(text, "LangTextWith(") && !has(text, "ShowLangMessage(")) continue;
    const std::string where = e.path().filename().string();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      if (line.find('"') == std::string::npos) continue;
      if (const auto first = line.find_first_not_of(" \t"); first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
      const std::string at = where + ":" + std::to_string(number);
      // emplace keeps the first place a key was seen, and later uses leave it alone. The failure
      // messages print that place as file name and line.
      auto add = [&](const std::string& k) { keys.emplace(k, at); };
      const bool calls = has(line, "LangText(") || has(line, "LangTextWith(") || has(line, "ShowLangMessage(");
      for (std::sregex_iterator it(line.begin(), line.end(), call), end; calls && it != end; ++it) {
        add((*it)[1].str());
        if ((*it)[2].matched) add((*it)[2].str());
      }
      for (std::sregex_iterator it(line.begin(), line.end(), compose), end; has(line, "ComposeLangText(") && it != end; ++it) {
        const std::string parts = (*it)[1].str();
        for (std::sregex_iterator k(parts.begin(), parts.end(), key); k != end; ++k) add((*k)[1].str());
      }
      // Lines with a parenthesis were left to the call patterns above, so what remains here is
      // array data. The line "IDS_12", "", "IDS_13" counts as keys only and gives two keys, while
      // {"IDS_12", "Caption"} fails arrayLine and gives IDS_12 through the pair pattern.
      if (!has(line, "\"IDS_") || has(line, "(")) continue;
      bool onlyKeys = std::regex_search(line, arrayLine);
      // One literal that is neither a key nor empty disqualifies the whole line and ends the loop,
      // so a key mixed with ordinary text is not taken for an array entry.
      for (std::sregex_iterator it(line.begin(), line.end(), literal), end; onlyKeys && it != end; ++it)
        onlyKeys = std::regex_match((*it)[1].str(), keyOrEmpty);
      if (onlyKeys)
        for (std::sregex_iterator it(line.begin(), line.end(), key), end; it != end; ++it) add((*it)[1].str());
      for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it) add((*it)[1].str());
    }
  }
  return keys;
}

TEST(LanguageTables, EveryMessageKeyTheCodeAsksForHasEnglish) {
  // Shown as the French text on purpose: the English report leaves them blank.
  const std::set<std::string> frenchOnly = {"IDS_331", "IDS_1243"};
  const auto keys = MessageKeysOfTheCode();
  ASSERT_GT(keys.size(), 150u);
  // Known keys prove that the scan still recognises the ways keys are written. JacCardTooLarge has
  // no IDS_ prefix, so it can come only from the direct call pattern.
  for (const char* k : {"IDS_1350", "IDS_1356", "IDS_396", "IDS_450", "IDS_1164", "IDS_1118", "IDS_1489", "JacCardTooLarge"})
    EXPECT_TRUE(keys.count(k)) << "the scan misses " << k;
  const auto table = ParseTranslationTable(LangFileText(LangTablesFolder / "DM.tsv"));
  for (const auto& [k, at] : keys) {
    auto row = table.find(k);
    if (row == table.end()) {
      ADD_FAILURE() << "DM.tsv has no row " << k << " (" << at << ")";
      continue;
    }
    // These rows must have their French text, and their English column is not looked at.
    if (frenchOnly.count(k)) {
      EXPECT_FALSE(row->second[0].empty()) << "DM " << k << ": no French";
      continue;
    }
    EXPECT_FALSE(row->second[1].empty()) << "DM " << k << " (" << at << "): no English";
  }
}

// Works on the raw lines, because ParseTranslationTable returns a map, in which a key stands once,
// and a repeated row could no longer be seen.
TEST(LanguageTables, NoRowHasMoreColumnsThanLanguagesAndNoKeyTwice) {
  int files = 0;
  for (const auto& e : langfs::directory_iterator(LangTablesFolder)) {
    if (e.path().extension() != ".tsv") continue;
    ++files;
    std::istringstream lines(LangFileText(e.path()));
    std::string line;
    std::set<std::string> seen;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      // Without this, a blank line ending in CRLF would stay as a lone carriage return, count as a
      // key, and be reported as a repeat the second time.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      // The key takes one column and each language at most one more, so a row with two tabs has
      // three columns. Fewer columns than languages are accepted here.
      const auto columns = 1 + std::count(line.begin(), line.end(), '\t');
      EXPECT_LE(columns, 1 + LanguageCount) << e.path().filename() << ":" << number;
      const std::string key = line.substr(0, line.find('\t'));
      EXPECT_TRUE(seen.insert(key).second) << e.path().filename() << ":" << number << " repeats " << key;
    }
  }
  EXPECT_GT(files, 10);
}

// A user who picks French, German, Spanish, Turkish or Chinese sees no text fall
// back to English, and a translated message takes the same arguments as the English.
TEST(LanguageTables, EveryRowWithEnglishHasFrenchAndTheFourOtherLanguagesWithTheSamePlaceholders) {
  const std::regex placeholder(R"re(%(?:\d|[-.\d]*[sdfgxu])|\{\d\})re");
  const auto placeholders = [&](const std::string& text) {
    // A multiset compares how often each placeholder occurs but not the order: "{0} of {1}" agrees
    // with "{1}: {0}", while a text that lost one of two "%s" does not.
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) found.insert(it->str());
    return found;
  };
  // The column is an index into a row's texts, where the key is not counted. English, at index 1,
  // is the reference and so is not in the list.
  const struct {
    int column;
    const char* name;
  } shipped[] = {{0, "French"}, {2, "German"}, {4, "Spanish"}, {6, "Turkish"}, {7, "Chinese"}};
  int rows = 0;
  for (const auto& e : langfs::directory_iterator(LangTablesFolder)) {
    if (e.path().extension() != ".tsv") continue;
    for (const auto& [key, texts] : ParseTranslationTable(LangFileText(e.path()))) {
      if (texts[1].empty()) continue;
      ++rows;
      const auto english = placeholders(texts[1]);
      for (const auto& o : shipped) {
        const std::string& text = texts[std::size_t(o.column)];
        EXPECT_FALSE(text.empty()) << e.path().filename() << " " << key << ": no " << o.name;
        // An empty text has already failed above, so it does not get a second failure for its
        // placeholders.
        if (!text.empty()) {
          EXPECT_EQ(placeholders(text), english) << e.path().filename() << " " << key << ": " << o.name << " placeholders";
        }
      }
    }
  }
  EXPECT_GT(rows, 1500);
}

// The word after a count of ends ("400 fils") is each glossary's counting
// word for ends, never one for yarns or kinds of yarn.
TEST(LanguageTables, TheCountsOfEndsSayEachGlossarysWordForEnds) {
  const struct {
    const char* file;
    const char* key;
  } counts[] = {{"DM.tsv", "IDS_320"},     {"DM.tsv", "IDS_322"},     {"DM.tsv", "IDS_326"},     {"DM.tsv", "IDS_1343"},
                {"DM.tsv", "IDS_1346"},    {"DMFile.tsv", "IDS_320"}, {"DataForm.tsv", "IDS_5"},  {"classicform.tsv", "IDS_3"},
                {"classicform.tsv", "IDS_5"}, {"classicform.tsv", "IDS_6"}, {"classicform.tsv", "IDS_9"}, {"classicform.tsv", "IDS_13"}};
  const struct {
    int column;
    const char* glossary;
  } languages[] = {{2, "German"}, {4, "Spanish"}, {6, "Turkish"}, {7, "Chinese"}};
  // The counting form stands in the note of "end": "ends/cm" = "Fäden/cm".
  const std::regex countingForm(R"re("ends/cm" = "[^"]*?([^\s("/]+)/)re");
  for (const auto& language : languages) {
    const std::string glossary = LangFileText(LangTablesFolder / "glossary" / (std::string(language.glossary) + ".tsv"));
    std::smatch form;
    ASSERT_TRUE(std::regex_search(glossary, form, countingForm)) << language.glossary;
    // The captured word is the run just before the slash, "Fäden" in the example above. The search
    // below compares bytes, respects case, and also accepts the word inside a longer one, so it
    // works for text written without spaces.
    const std::string word = form[1];
    for (const auto& count : counts) {
      const auto table = ParseTranslationTable(LangFileText(LangTablesFolder / count.file));
      const auto row = table.find(count.key);
      // Must be an ASSERT, because the row is dereferenced on the next line.
      ASSERT_NE(row, table.end()) << count.file << " " << count.key;
      const std::string& text = row->second[std::size_t(language.column)];
      EXPECT_NE(text.find(word), std::string::npos) << count.file << " " << count.key << " in " << language.glossary << ": \""
                                                    << text << "\" has no " << word;
    }
  }
}

TEST(LanguageTables, UnicodeCaptionTableNamesGroupsAndPagesOfTheRibbon) {
  std::set<std::string> parts;
  for (const auto& page : RibbonPages()) {
    parts.emplace(page.Name);
    for (const auto& g : page.Groups) parts.emplace(g.Name);
  }
  const auto rows = UnicodeRibbonCaptions();
  // The number is exact, so adding or removing a caption row means changing it here as well.
  EXPECT_EQ(rows.size(), 43u);
  for (const auto& row : rows) EXPECT_TRUE(parts.count(std::string(row.Control))) << row.Control;
  const auto table = ParseTranslationTable(LangFileText(LangTablesFolder / "MainForm.tsv"));
  auto ids76 = table.find("IDS_76");
  ASSERT_NE(ids76, table.end());
  EXPECT_EQ(ids76->second[0], "Affichage et fichiers");
  EXPECT_EQ(ids76->second[1], "Display and files");
  bool techDisplay = false;
  // Ties the control to the key whose two texts were checked above; either half alone would not
  // show that this group gets that caption.
  for (const auto& row : rows) techDisplay |= row.Control == "TechDisplayToolbar" && row.Key == "IDS_76";
  EXPECT_TRUE(techDisplay);
}

}  // namespace
