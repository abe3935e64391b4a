// The fuzz target of the loom file readers: a ".db1" card or a PAS-2000
// ".pat" pattern is parsed and, when taken, applied to a fabric and written
// back; what is written must read again. Every input is also read as a
// machine configuration ".mcn" and a function table ".fct", and what these
// readers take must write and read back the same. Any crash, sanitizer
// report or failed round trip is a find.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/DM.h"
#include "platform/Errors.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"
#include "production/StaubliCard.h"
#include "production/SulzerFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  static TDM* dm = new TDM(std::make_unique<TFabricDocument>(1));
  if (size >= 5 && std::memcmp(data, "SRPAT", 5) == 0) {
    try {
      const TPas2000Pattern p = ParsePas2000Pattern(bytes);
      ApplyPas2000(*dm, p);
      std::tm when{};
      const TPas2000Pair pair = BuildPas2000Pair(dm->Doc(), "f.ds", false, "G6200", 32, true, "01/01/2026");
      const TPas2000Pattern again = ParsePas2000Pattern(pair.Pattern);
      if (again.Shafts != p.Shafts) std::abort();
      (void)when;
    } catch (const EWeaveError&) {
    }
    return 0;
  }
  try {
    const TJacquardMachine m = ParseMachineConfig(bytes, TJacquardMachine{});
    const TBytes written = WriteMachineConfig(m);
    if (WriteMachineConfig(ParseMachineConfig(written, TJacquardMachine{})) != written) std::abort();
  } catch (const EWeaveError&) {
  }
  try {
    if (const auto table = ParseFunctionTableFile(bytes))
      if (ParseFunctionTableFile(WriteFunctionTableFile(*table)) != table) std::abort();
  } catch (const EWeaveError&) {
  }
  for (int loomType = 0; loomType < 4; ++loomType) {
    try {
      const TStaubliCard card = ParseStaubliDB1(bytes);
      ApplyStaubliCard(*dm, card, loomType);
      const TStaubliCard again = ParseStaubliDB1(WriteStaubliDB1(dm->Doc(), false, 24, loomType, true));
      if (again.size() != card.size()) std::abort();
      for (std::size_t i = 0; i < card.size(); ++i)
        if (std::memcmp(again[i].data(), card[i].data(), 3) != 0) std::abort();  // the 24 shafts come back
    } catch (const EWeaveError&) {
    }
  }
  return 0;
}
