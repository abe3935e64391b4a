/*
 * Falls back from the stored text to the form's own, and for an unknown key without form text to
 * the key itself.
 */
#include "shell/FormTranslator.h"

#include "platform/Translation.h"

std::string FormText(std::string_view form, std::string_view key, std::string_view formText) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(form, key)) return formText.empty() ? std::string(key) : std::string(formText);
  std::string text = store.Text(form, key);
  if (text.empty() && !formText.empty()) return std::string(formText);
  return text;
}
