// The report engine's own texts (zoom names, search prompts, page words)
// per language: from the translation store's "ReportEngine" table, with the
// language files of the installed resources ("French.xml" ...) overriding
// single texts when they are there.
#pragma once

#include <string>

// 0: the active language of the program.
void SetReportLanguage(int language, const std::string& overridesFile = {});
int ReportLanguage();
// The text of a key; the key itself when no table holds it.
std::string ReportResourceText(const std::string& key);

void LoadReportLanguageFrench(const std::string& systemFolder);
void LoadReportLanguageGerman(const std::string& systemFolder);
void LoadReportLanguageSpanish(const std::string& systemFolder);
void LoadReportLanguageEnglish(const std::string& systemFolder);
void LoadReportLanguageTurkish(const std::string& systemFolder);
void LoadReportLanguageChinese(const std::string& systemFolder);
