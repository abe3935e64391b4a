// The yarn file (".fil") and its pictures, and the virtual-yarn file
// (".zqy") with the picture its values give, from memory.
#include "../FuzzTarget.h"
#include "document/formats/VirtualYarnFile.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/YarnFile.h"
#include "platform/Errors.h"

WEAVE_FUZZ_TARGET(yarn) {
  static const TYarnContext context = [] {
    TYarnContext c;
    c.Report = [](const std::string&) {};
    return c;
  }();
  TParamYarnImage record;
  TColor colour = 0;
  ParseYarnFile(std::span<const std::uint8_t>(data, size), "fuzz.fil", record, colour, context);
  return 0;
}

WEAVE_FUZZ_TARGET(zqy) {
  TVirtualYarnValues values;
  try {
    values = ReadVirtualYarnFile(std::span<const std::uint8_t>(data, size));
  } catch (const EWeaveError&) {
    return 0;
  }
  if (!(ReadVirtualYarnFile(WriteVirtualYarnFile(values)) == values)) FuzzFind("zqy round trip");
  // A hand-made file's values reach the generator as the designer's would.
  TParamYarnImage record;
  InitVirtualYarn(record, cuNm, 1, 0x808080, "Coton", 40);
  StoreVirtualYarnValues(values, record);
  std::shared_ptr<TDibImage> picture;
  GenerateVirtualYarnPicture(record, picture);
  return 0;
}
