// The WIF text, parsed as the import parses it.
#include "../FuzzTarget.h"
#include "document/formats/WifFile.h"

WEAVE_FUZZ_TARGET(wif) {
  try {
    TWifFile::Parse(FuzzText(data, size));
  } catch (const EWeaveError&) {
  }
  return 0;
}
