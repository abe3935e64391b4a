// The fuzz target of the loom file readers: a ".db1" card or a PAS-2000
// ".pat" pattern is parsed and, when taken, applied to a fabric and written
// back; what is written must read again. Every input is also read as a
// machine configuration ".mcn" and a function table ".fct", and as each
// jacquard card file (".jc5", ".zc5", ".EP", ".S01" data, ".wea",
// ".zqc", BMP cards); what these readers take must write and read back the same. Any crash, sanitizer
// report or failed round trip is a find.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/DM.h"
#include "platform/Errors.h"
#include "production/CardFiles.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"
#include "production/StaubliCard.h"
#include "production/SulzerFiles.h"

namespace {
template <class F>
void CardFuzzStep(F step) {
  try {
    step();
  } catch (const EWeaveError&) {
  }
}

void CardFilesFuzz(std::span<const std::uint8_t> bytes) {
  CardFuzzStep([&] {
    const TJC5Part p = ParseJC5Part(bytes);
    if (p.Parts == 1) {
      TJC5Card c = JoinJC5Parts({p});
      if (ParseJC5Part(WriteJC5Parts(c, false).front()).Rows != c.Card) std::abort();
    }
  });
  CardFuzzStep([&] {
    const TJC5Card c = ParseZC5(bytes);
    if (ParseZC5(WriteZC5(c)).Card != c.Card) std::abort();
  });
  CardFuzzStep([&] {
    const TBonasFile f = ParseBonasFile(bytes);
    if (ParseBonasFile(WriteBonasFiles(f.Rows, "F.EP", true).front().Bytes).Rows != f.Rows) std::abort();
  });
  CardFuzzStep([&] {
    const TCardBits c = ParseGrosseWea(bytes);
    if (ParseGrosseWea(WriteGrosseWea(c, {})) != c) std::abort();
  });
  CardFuzzStep([&] {
    // The first 11 bytes stand for the description file.
    if (bytes.size() < 11) return;
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), 11);
    const TCardBits c = ParseActromFiles(head, bytes.subspan(11));
    const auto files = WriteActromFiles(c, "d.S01");
    const std::string desc(files[0].Bytes.begin(), files[0].Bytes.end());
    if (ParseActromFiles(desc, files[1].Bytes) != c) std::abort();
  });
  CardFuzzStep([&] {
    const TCardBits c = ReadBmpCard(bytes);
    if (c.Columns > 0 && c.Picks > 0 && ReadBmpCard(CardBitsToBmp(c)) != c) std::abort();
  });
  CardFuzzStep([&] {
    const TCardBits c = ParseZqcCard(bytes, "vetrokamb");
    if (ParseZqcCard(WriteZqcCard(c, "vetrokamb"), "vetrokamb") != c) std::abort();
  });
}
}  // namespace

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
  CardFilesFuzz(bytes);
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
