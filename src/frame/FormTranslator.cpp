/*
 * Keeps pairs of message keys and setters and pushes the texts through them again whenever the
 * store reports a language, then calls OnChange.
 */
#include "frame/FormTranslator.h"

#include "platform/Translation.h"


TFormTranslator::TFormTranslator(std::string form) : form_(std::move(form)) {}

TFormTranslator::~TFormTranslator() {
  // The stored callback captures this, so it must go before the object does; 0 means Attach never
  // ran.
  if (id_) TTranslationStore::Instance().DetachTranslator(id_);
}

void TFormTranslator::Add(std::string key, std::string formText, TSetter setter) {
  entries_.push_back({std::move(key), std::move(formText), std::move(setter)});
}

void TFormTranslator::Attach() {
  if (id_) return;
  id_ = TTranslationStore::Instance().AttachTranslator([this](int language) {
    Apply();
    if (OnChange) OnChange(language);
  });
}

void TFormTranslator::Apply() {
  for (const auto& e : entries_)
    if (e.Setter) e.Setter(FormText(form_, e.Key, e.FormText));
}
