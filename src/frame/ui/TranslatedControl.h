// A control's text under a key of its form's translator: the text, title,
// window title or tool tip, as its Qt property is named.
#pragma once

#include <QObject>
#include <string>
#include <utility>

#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"

inline void AddTranslated(TFormTranslator& translator, QObject* control, std::string key, std::string formText,
                          const char* property = "text") {
  translator.Add(std::move(key), std::move(formText),
                 [control, property](const std::string& t) { control->setProperty(property, Q(t)); });
}

// A control made after its window's translator was built follows the
// language on its own, for as long as it lives.
inline void FollowLanguage(QObject* control, std::string form, std::string key, std::string formText,
                           const char* property = "text") {
  auto& store = TTranslationStore::Instance();
  const int id = store.AttachTranslator([control, form = std::move(form), key = std::move(key),
                                         formText = std::move(formText), property](int) {
    control->setProperty(property, Q(FormText(form, key, formText)));
  });
  QObject::connect(control, &QObject::destroyed, [id] { TTranslationStore::Instance().DetachTranslator(id); });
}
