// Texts of the warp preparation windows: the form's translation table, or
// the English text while the table lacks the key.
#pragma once

#include <QString>
#include <string>

#include "platform/Translation.h"

inline std::string WarpFormTextStd(const char* form, const char* key, const char* english) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(form, key)) return english;
  std::string text = store.Text(form, key);
  return text.empty() ? std::string(english) : text;
}

inline QString WarpFormText(const char* form, const char* key, const char* english) {
  return QString::fromStdString(WarpFormTextStd(form, key, english));
}
