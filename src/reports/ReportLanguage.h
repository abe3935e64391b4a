// The report engine's own texts (zoom names, search prompts, page words)
// per language: from the translation store's "ReportEngine" table, with the
// language files of the installed resources ("French.xml" ...) overriding
// single texts when they are there.
#pragma once

#include <string>

// 0: the active language of the program.
void SetReportLanguage(int language, const std::string& overridesFile = {});
int ReportLanguage();
// The language the sheets speak: the report language, or the program's
// while that is 0.
int SheetLanguage();
// The text of a key; the key itself when no table holds it.
std::string ReportResourceText(const std::string& key);
// A sheet's own words (a memo's text between its [..] expressions) in the
// report language, from the "SheetTexts" table, which the shipped sheets'
// French captions key; the text as it is where the table has no such words.
std::string SheetCaptionText(const std::string& text);

void LoadReportLanguageFrench(const std::string& systemFolder);
void LoadReportLanguageGerman(const std::string& systemFolder);
void LoadReportLanguageSpanish(const std::string& systemFolder);
void LoadReportLanguageEnglish(const std::string& systemFolder);
void LoadReportLanguageTurkish(const std::string& systemFolder);
void LoadReportLanguageChinese(const std::string& systemFolder);

// The loader of a language number: 1, 2, 3, 5, 7 and 8 have their file;
// any other number leaves the texts as they are.
void LoadReportLanguageFor(int language, const std::string& systemFolder);

// While it lives, the report engine takes each language the program changes
// to (and the active one at once).
class TReportLanguageFollower {
public:
  explicit TReportLanguageFollower(std::string systemFolder);
  ~TReportLanguageFollower();
  TReportLanguageFollower(const TReportLanguageFollower&) = delete;
  TReportLanguageFollower& operator=(const TReportLanguageFollower&) = delete;

private:
  int id_ = 0;
};
