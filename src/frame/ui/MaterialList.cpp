/*
 * Fills a combo box whose items pair a translated text with the stored name as data. Reading looks
 * the text up to get that name, and showing finds the item by it. A refill after a language change
 * therefore keeps the choice while its text changes.
 */
#include "frame/ui/MaterialList.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "document/YarnMaterials.h"
#include "frame/ui/QtText.h"
#include "platform/Translation.h"

QString ShownMaterial(const std::string& stored) {
  return Q(YarnMaterialInLanguage(stored, TTranslationStore::Instance().Language()));
}

void FillMaterialList(QComboBox* list) {
  // Read before clear(), while the old texts still lead to their stored names.
  const std::string chosen = list->count() > 0 ? StoredMaterial(list) : std::string();
  std::vector<std::pair<QString, QString>> items;
  for (std::string_view m : YarnMaterialNames) {
    const QString stored = Q(m);
    if (std::none_of(items.begin(), items.end(), [&](const auto& i) { return i.second == stored; }))
      items.emplace_back(ShownMaterial(std::string(m)), stored);
  }
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  list->clear();
  for (const auto& [shown, stored] : items) list->addItem(shown, stored);
  if (!chosen.empty()) ShowStoredMaterial(list, chosen);
}

std::string StoredMaterial(const QComboBox* list) {
  // A name typed as the list shows it is the list's material.
  const int i = list->findText(list->currentText(), Qt::MatchFixedString);
  // MatchFixedString ignores letter case, so a typed name may differ from the item in case alone.
  if (i >= 0) return list->itemData(i).toString().toStdString();
  return list->currentText().toStdString();
}

void ShowStoredMaterial(QComboBox* list, const std::string& stored) {
  const int i = list->findData(Q(stored));
  if (i >= 0) list->setCurrentIndex(i);
  else list->setCurrentText(Q(stored));
}

void FollowLanguageInMaterialList(QComboBox* list) {
  auto& store = TTranslationStore::Instance();
  const int id = store.AttachTranslator([list](int) { FillMaterialList(list); });
  // Detaching when the list is destroyed keeps the store from calling the lambda with a dead
  // pointer.
  QObject::connect(list, &QObject::destroyed, [id] { TTranslationStore::Instance().DetachTranslator(id); });
}
