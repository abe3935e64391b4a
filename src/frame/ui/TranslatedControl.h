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
