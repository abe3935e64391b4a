// The XML exchange, read into the data module's in-memory tables.
#include "../FuzzTarget.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"

WEAVE_FUZZ_TARGET(xml) {
  static TDM* dm = [] {
    auto* m = new TDM(std::make_unique<TFabricDocument>(1));
    const std::string folder = PrivateTempFolder() + "xml-fuzz/";
    ForceDirectories(folder);
    m->OpenDatabase(folder);
    return m;
  }();
  dm->ReadXmlDocument(FuzzText(data, size));
  return 0;
}
