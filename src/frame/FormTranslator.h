// A form's texts in the active language (FormText) and its translator.
#pragma once

#include <string>
#include <string_view>

#include "platform/Translation.h"

#include <functional>
#include <vector>

// One form's translator: the widgets and keys it translates (captions, hints,
// items). It attaches to the store while it lives, so the form follows every
// change of language and starts in the active one.
class TFormTranslator {
public:
  using TSetter = std::function<void(const std::string& text)>;

  explicit TFormTranslator(std::string form);
  ~TFormTranslator();
  TFormTranslator(const TFormTranslator&) = delete;
  TFormTranslator& operator=(const TFormTranslator&) = delete;

  // formText is what the form shows where no table knows the key.
  void Add(std::string key, std::string formText, TSetter setter);
  // Starts following the store: applies the active language now.
  void Attach();
  void Apply();

  // Fired after each retranslation, with the new language.
  std::function<void(int language)> OnChange;

private:
  struct TEntry {
    std::string Key;
    std::string FormText;
    TSetter Setter;
  };
  std::string form_;
  std::vector<TEntry> entries_;
  int id_ = 0;
};
