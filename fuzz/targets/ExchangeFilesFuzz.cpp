// The drafting, dobby and fabric-information files, through the data module
// as the commands open them (from memory).
#include "../FuzzTarget.h"
#include "document/DM.h"
#include "platform/BinaryStream.h"

namespace {

TDM& ExchangeFuzzDM() {
  // Never destroyed: the raster kit's registries may be gone at exit.
  static TDM* dm = new TDM(std::make_unique<TFabricDocument>(1));
  return *dm;
}

}  // namespace

WEAVE_FUZZ_TARGET(drafting) {
  ExchangeFuzzDM().ReadDraftingFile(std::span<const std::uint8_t>(data, size));
  return 0;
}

WEAVE_FUZZ_TARGET(dobby) {
  ExchangeFuzzDM().ReadDobbyFile(std::span<const std::uint8_t>(data, size));
  return 0;
}

WEAVE_FUZZ_TARGET(information) {
  TBinaryReader r(std::span<const std::uint8_t>(data, size));
  ExchangeFuzzDM().ReadFifFile(r);
  return 0;
}
