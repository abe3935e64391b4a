/*
 * Finds a trimmed material name among its translations, ignoring case; the first match in list
 * order wins, and a name without one returns untrimmed.
 */
#include "document/YarnMaterials.h"

#include "platform/IniFile.h"
#include "platform/TextParse.h"
#include "platform/Translation.h"

std::string YarnMaterialInLanguage(const std::string& name, int language) {
  const std::string n = TrimSpace(name);
  auto& store = TTranslationStore::Instance();
  for (std::string_view known : YarnMaterialNames)
    for (int shown : {1, 2, 3, 5, 7, 8})
      if (SameText(n, store.Text("YarnMaterials", known, shown))) return store.Text("YarnMaterials", known, language);
  return name;
}
