// The yarn file (".fil") and its pictures, from memory.
#include "../FuzzTarget.h"
#include "document/formats/YarnFile.h"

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
