#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/Translation.h"
#include "shell/ActionTable.h"
#include "shell/LanguageCaptions.h"
#include "shell/MessageTables.h"
#include "shell/RibbonLayout.h"

namespace {

namespace langfs = std::filesystem;

const langfs::path LangTablesFolder = langfs::path(WEAVE_RESOURCES_DIR) / "lang";
const langfs::path LangSourceFolder = langfs::path(WEAVE_RESOURCES_DIR).parent_path() / "src";

std::string LangFileText(const langfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using TLangKeys = std::set<std::pair<std::string, std::string>>;

// The keys the program asks for: literal FormText calls, and the keys the
// main window makes from its actions, groups and pages.
TLangKeys LangKeysOfTheCode() {
  TLangKeys keys;
  const std::regex call(R"re(FormText\(\s*"(\w+)"\s*,\s*"([^"]+)")re");
  for (const auto& e : langfs::recursive_directory_iterator(LangSourceFolder)) {
    const auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = LangFileText(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
      keys.emplace((*it)[1].str(), (*it)[2].str());
  }
  for (const auto& a : ActionEntries()) {
    if (a.List == TActionList::Profile) continue;
    if (!a.Caption.empty()) keys.emplace("MainActions", std::string(a.Name) + ".Caption");
    if (!a.Hint.empty()) keys.emplace("MainActions", std::string(a.Name) + ".Hint");
  }
  for (const auto& page : RibbonPages()) {
    keys.emplace("MainForm", std::string(page.Name) + ".Caption");
    for (const auto& g : page.Groups) {
      keys.emplace("MainForm", std::string(g.Name) + ".Caption");
      for (const auto& item : g.Items)
        if (!item.Caption.empty()) keys.emplace("MainForm", std::string(item.Name) + ".Caption");
    }
  }
  for (const auto& row : UnicodeRibbonCaptions()) keys.emplace("MainForm", std::string(row.Key));
  for (int b = 0; b < MsgDlgBtnCount; ++b) keys.emplace("MessageForm", std::string(ButtonName(TMsgDlgBtn(b))));
  for (auto t : {TMsgDlgType::Warning, TMsgDlgType::Error, TMsgDlgType::Information, TMsgDlgType::Confirmation})
    keys.emplace("MessageForm", std::string(MessageTitleKey(t)));
  return keys;
}

TEST(LanguageTables, EveryKeyTheCodeUsesHasFrenchAndEnglish) {
  ASSERT_TRUE(langfs::is_directory(LangSourceFolder)) << LangSourceFolder;
  const TLangKeys keys = LangKeysOfTheCode();
  ASSERT_GT(keys.size(), 500u);
  std::map<std::string, std::map<std::string, std::array<std::string, LanguageCount>, std::less<>>> tables;
  for (const auto& [form, key] : keys) {
    if (!tables.count(form)) tables[form] = ParseTranslationTable(LangFileText(LangTablesFolder / (form + ".tsv")));
    const auto& table = tables[form];
    auto row = table.find(key);
    if (row == table.end()) {
      ADD_FAILURE() << form << ".tsv has no row " << key;
      continue;
    }
    EXPECT_FALSE(row->second[0].empty()) << form << " " << key << ": no French";
    EXPECT_FALSE(row->second[1].empty()) << form << " " << key << ": no English";
  }
}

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
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      const auto columns = 1 + std::count(line.begin(), line.end(), '\t');
      EXPECT_LE(columns, 1 + LanguageCount) << e.path().filename() << ":" << number;
      const std::string key = line.substr(0, line.find('\t'));
      EXPECT_TRUE(seen.insert(key).second) << e.path().filename() << ":" << number << " repeats " << key;
    }
  }
  EXPECT_GT(files, 10);
}

TEST(LanguageTables, UnicodeCaptionTableNamesGroupsAndPagesOfTheRibbon) {
  std::set<std::string> parts;
  for (const auto& page : RibbonPages()) {
    parts.emplace(page.Name);
    for (const auto& g : page.Groups) parts.emplace(g.Name);
  }
  const auto rows = UnicodeRibbonCaptions();
  EXPECT_EQ(rows.size(), 43u);
  for (const auto& row : rows) EXPECT_TRUE(parts.count(std::string(row.Control))) << row.Control;
  const auto table = ParseTranslationTable(LangFileText(LangTablesFolder / "MainForm.tsv"));
  auto ids76 = table.find("IDS_76");
  ASSERT_NE(ids76, table.end());
  EXPECT_EQ(ids76->second[0], "Affichage et fichiers");
  EXPECT_EQ(ids76->second[1], "Display and files");
  bool techDisplay = false;
  for (const auto& row : rows) techDisplay |= row.Control == "TechDisplayToolbar" && row.Key == "IDS_76";
  EXPECT_TRUE(techDisplay);
}

}  // namespace
