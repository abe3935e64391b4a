// The harness-code file (".hns"). The checksum is recomputed here, so that
// the fuzzer reaches the body; the refusal of a wrong one is a unit test.
#include "../FuzzTarget.h"
#include "document/Checksum.h"
#include "document/HarnessCode.h"

WEAVE_FUZZ_TARGET(harness) {
  TBytes bytes(data, data + size);
  if (bytes.size() >= 8) {
    const std::uint32_t crc = HarnessChecksum(std::span<const std::uint8_t>(bytes).subspan(8));
    for (int i = 0; i < 4; ++i) bytes[4 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
  }
  try {
    ParseHarnessFile(bytes);
  } catch (const EWeaveError&) {
  }
  return 0;
}
