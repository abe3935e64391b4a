// The lisage part (".ndl" and inside the jacquard fabric), read aside.
#include "../FuzzTarget.h"
#include "document/formats/LisagePart.h"
#include "platform/BinaryStream.h"

WEAVE_FUZZ_TARGET(lisage) {
  TBinaryReader r(std::span<const std::uint8_t>(data, size));
  auto part = std::make_unique<TLisagePart>();
  try {
    ReadLisagePart(r, *part);
  } catch (const EWeaveError&) {
  }
  return 0;
}
