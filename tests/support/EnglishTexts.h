// English texts for the life of a test, for tests that compare a message with
// its English wording; the language before is restored at the end.
#pragma once

#include "platform/Translation.h"

struct TEnglishTexts {
  int old = TTranslationStore::Instance().Language();
  TEnglishTexts() { TTranslationStore::Instance().SetLanguage(2); }
  ~TEnglishTexts() { TTranslationStore::Instance().SetLanguage(old); }
  TEnglishTexts(const TEnglishTexts&) = delete;
  TEnglishTexts& operator=(const TEnglishTexts&) = delete;
};
