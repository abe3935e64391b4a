// A control's text under a key of its form's translator: the text, title,
// window title or tool tip, as its Qt property is named.
#pragma once

#include <QAction>
#include <QObject>
#include <functional>
#include <string>
#include <utility>

#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"

inline void AddTranslated(TFormTranslator& translator, QObject* control, std::string key, std::string formText,
                          const char* property = "text") {
  translator.Add(std::move(key), std::move(formText),
                 [control, property](const std::string& t) { control->setProperty(property, Q(t)); });
}

// A text that is no property of its own (a column's title) follows the
// language through set, for as long as owner lives.
inline void FollowLanguageBy(QObject* owner, std::string form, std::string key, std::string formText,
                             std::function<void(const QString&)> set) {
  auto& store = TTranslationStore::Instance();
  const int id = store.AttachTranslator([form = std::move(form), key = std::move(key), formText = std::move(formText),
                                         set = std::move(set)](int) { set(Q(FormText(form, key, formText))); });
  QObject::connect(owner, &QObject::destroyed, [id] { TTranslationStore::Instance().DetachTranslator(id); });
}

// A control made after its window's translator was built follows the
// language on its own, for as long as it lives.
inline void FollowLanguage(QObject* control, std::string form, std::string key, std::string formText,
                           const char* property = "text") {
  FollowLanguageBy(control, std::move(form), std::move(key), std::move(formText),
                   [control, property](const QString& t) { control->setProperty(property, t); });
}

// A new control following the language, as made: for building a row of
// a layout in one expression.
template <class TControl>
TControl* Following(TControl* control, std::string form, std::string key, std::string formText,
                    const char* property = "text") {
  FollowLanguage(control, std::move(form), std::move(key), std::move(formText), property);
  return control;
}

// The named actions of a window built without a translator of its own follow
// the language by the rows "<name>.Caption" and "<name>.Hint" of its table;
// a hint that only repeats the caption follows the caption.
inline void FollowLanguageInActions(QObject* window, const std::string& form) {
  auto& store = TTranslationStore::Instance();
  for (QAction* a : window->findChildren<QAction*>()) {
    const std::string name = a->objectName().toStdString();
    if (name.empty()) continue;
    const bool hintIsCaption = a->toolTip() == a->text();
    const std::string caption = a->text().toStdString(), hint = a->toolTip().toStdString();
    if (store.HasKey(form, name + ".Caption")) {
      FollowLanguage(a, form, name + ".Caption", caption);
      if (hintIsCaption) FollowLanguage(a, form, name + ".Caption", caption, "toolTip");
    }
    if (!hintIsCaption && store.HasKey(form, name + ".Hint")) FollowLanguage(a, form, name + ".Hint", hint, "toolTip");
  }
}
