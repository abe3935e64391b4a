// An override file is <resources><resource name="zmPageWidth" text="..."/>;
// one that cannot be read leaves the table's texts.
#include "reports/ReportLanguage.h"

#include <pugixml.hpp>

#include <map>
#include <mutex>

#include "platform/Files.h"
#include "platform/Translation.h"

namespace {

// Holds one process-wide report language and its override texts behind a mutex, and resolves
// report wording against them. The loaders, called directly or by the follower when the program's
// language changes, all end in SetReportLanguage, which swaps both values together. Engine texts
// are sought in the overrides first and then in the translation store, while sheet captions use
// the store alone. Language 0 leaves the choice of language to the store.
struct TReportLanguageState {
  std::mutex Mutex;
  int Language = 0;
  std::map<std::string, std::string> Overrides;
};

TReportLanguageState& LanguageState() {
  static TReportLanguageState state;
  return state;
}

// A missing file still switches the language: the empty path makes SetReportLanguage drop the
// previous language's overrides.
void LoadLanguageFile(int language, const std::string& systemFolder, const char* file) {
  const std::string path = IncludeTrailingSlash(systemFolder) + file;
  SetReportLanguage(language, FileExists(path) ? path : std::string());
}

}  // namespace

void SetReportLanguage(int language, const std::string& overridesFile) {
  // Parsed into a local map before the lock is taken, so readers never wait for the disk or see a
  // half-filled map. Of two entries with the same name the later wins.
  std::map<std::string, std::string> overrides;
  if (!overridesFile.empty()) {
    pugi::xml_document doc;
    if (doc.load_file(overridesFile.c_str()))
      for (const auto& r : doc.child("resources").children("resource"))
        overrides[r.attribute("name").value()] = r.attribute("text").value();
  }
  auto& s = LanguageState();
  std::lock_guard lock(s.Mutex);
  s.Language = language;
  s.Overrides = std::move(overrides);
}

int ReportLanguage() {
  auto& s = LanguageState();
  std::lock_guard lock(s.Mutex);
  return s.Language;
}

int SheetLanguage() {
  const int language = ReportLanguage();
  return language > 0 ? language : TTranslationStore::Instance().Language();
}

std::string ReportResourceText(const std::string& key) {
  int language = 0;
  {
    // The lock covers only the override lookup and the copy of the language; it is released before
    // the store is called.
    auto& s = LanguageState();
    std::lock_guard lock(s.Mutex);
    if (auto it = s.Overrides.find(key); it != s.Overrides.end()) return it->second;
    language = s.Language;
  }
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("ReportEngine", key)) return key;
  return language > 0 ? store.Text("ReportEngine", key, language) : store.Text("ReportEngine", key);
}

std::string SheetCaptionText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return text;
  const std::size_t last = text.find_last_not_of(' ');
  // The table is keyed by the bare words, so "  Page " is looked up as "Page" (first 2, last 5)
  // and gets its two leading spaces and one trailing space back below.
  const std::string words = text.substr(first, last - first + 1);
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("SheetTexts", words)) return text;
  const int language = ReportLanguage();
  const std::string translated = language > 0 ? store.Text("SheetTexts", words, language) : store.Text("SheetTexts", words);
  if (translated.empty()) return text;
  // The spaces around the words keep the memo's spacing.
  return text.substr(0, first) + translated + text.substr(last + 1);
}

void LoadReportLanguageFrench(const std::string& f) { LoadLanguageFile(1, f, "French.xml"); }
void LoadReportLanguageEnglish(const std::string& f) { LoadLanguageFile(2, f, "English.xml"); }
void LoadReportLanguageGerman(const std::string& f) { LoadLanguageFile(3, f, "German.xml"); }
void LoadReportLanguageSpanish(const std::string& f) { LoadLanguageFile(5, f, "Spanish.xml"); }
void LoadReportLanguageTurkish(const std::string& f) { LoadLanguageFile(7, f, "Turkish.xml"); }
void LoadReportLanguageChinese(const std::string& f) { LoadLanguageFile(8, f, "Chinese.xml"); }

void LoadReportLanguageFor(int language, const std::string& systemFolder) {
  switch (language) {
    case 1: LoadReportLanguageFrench(systemFolder); break;
    case 2: LoadReportLanguageEnglish(systemFolder); break;
    case 3: LoadReportLanguageGerman(systemFolder); break;
    case 5: LoadReportLanguageSpanish(systemFolder); break;
    case 7: LoadReportLanguageTurkish(systemFolder); break;
    case 8: LoadReportLanguageChinese(systemFolder); break;
    default: break;
  }
}

TReportLanguageFollower::TReportLanguageFollower(std::string systemFolder) {
  // The callback owns its copy of the folder and does not refer to the follower; the id is kept
  // for detaching.
  id_ = TTranslationStore::Instance().AttachTranslator(
      [folder = std::move(systemFolder)](int language) { LoadReportLanguageFor(language, folder); });
}

TReportLanguageFollower::~TReportLanguageFollower() { TTranslationStore::Instance().DetachTranslator(id_); }
