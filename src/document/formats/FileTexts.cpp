#include "document/formats/FileTexts.h"

#include "platform/Translation.h"
#include "platform/UserInterface.h"

std::string FileText(std::string_view key) {
  auto& store = TTranslationStore::Instance();
  if (store.HasKey(FileTextTable, key)) return store.Text(FileTextTable, key);
  return LangText(key);
}

std::string ComposeFileText(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += p.rfind("IDS_", 0) == 0 ? FileText(p) : p;
  return out;
}

void ShowFileMessage(const std::vector<std::string>& parts) { UI().ShowMessage(ComposeFileText(parts)); }
