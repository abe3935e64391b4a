// The point-paper part (".mec" and inside the jacquard fabric), read aside.
#include "../FuzzTarget.h"
#include "document/formats/MecPart.h"
#include "platform/BinaryStream.h"

WEAVE_FUZZ_TARGET(mec) {
  static const TFabricDocument& doc = *new TFabricDocument(1);  // never destroyed, as the rasters' registries
  TBinaryReader r(std::span<const std::uint8_t>(data, size));
  TPointPaperPart part;
  try {
    ReadMecPart(r, part, doc);
  } catch (const EWeaveError&) {
  }
  return 0;
}
