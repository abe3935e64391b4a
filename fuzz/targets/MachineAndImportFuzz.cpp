// The jacquard machine configuration ".mcn", the function table, the creel
// sheet, the dobby cards of the DB1 and PAS-2000 ".pat" imports, the JC5
// card of several parts, the Colorado and Colorweave imports, the stripe
// proposals ".seq", the mixer's picture and sequence texts, the bitmap strip information, the secrets file and the
// local-socket messages of the mapping service. What is read must write
// back and read the same where the format has a writer.
#include <cstring>
#include <memory>

#include "../FuzzTarget.h"
#include "assistants/MelangeurEdit.h"
#include "assistants/RandomStripes.h"
#include "document/BitmapStripFile.h"
#include "document/DM.h"
#include "document/SequenceText.h"
#include "document/formats/ColoradoFile.h"
#include "document/formats/ColorweaveFile.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "production/CardFiles.h"
#include "production/CreelTable.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"
#include "production/StaubliCard.h"
#include "production/SulzerFiles.h"
#include "settings/SecretStore.h"
#include "shell/MappingService.h"

namespace {
// Runs each reader on the raw input and then puts the result to use: formats with a writer are
// written and read again, card and stripe imports go into a document. Refusals come as
// EWeaveError, EMappingError, an empty result or a result code, and end the run quietly; a broken
// rule goes to FuzzFind. The documents and data modules are static and outlive a run, so an input
// meets what earlier ones left in them.
std::span<const std::uint8_t> FuzzBytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

// One document for every run: a new one clears hundreds of megabytes of tables.
TFabricDocument& FuzzDocument() {
  // Built at the first call and never deleted, so no destructor runs at exit; the Colorado and
  // Colorweave targets share it.
  static TFabricDocument& doc = *new TFabricDocument;
  return doc;
}
}  // namespace

WEAVE_FUZZ_TARGET(mcn) {
  try {
    const TJacquardMachine m = ParseMachineConfig(FuzzBytes(data, size), TJacquardMachine{});
    const TBytes written = WriteMachineConfig(m);
    // Both parses start from a default machine, so the second knows only what the written bytes
    // carry. Comparing written with written lets the first write settle the input's spelling.
    if (WriteMachineConfig(ParseMachineConfig(written, TJacquardMachine{})) != written)
      FuzzFind("a machine configuration does not read back the same");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(functiontable) {
  try {
    // An empty second result also differs from the table, so a written file that is refused counts
    // as a find.
    if (const auto table = ParseFunctionTableFile(FuzzBytes(data, size)))
      if (ParseFunctionTableFile(WriteFunctionTableFile(*table)) != table) FuzzFind("a function table does not read back");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(creel) {
  const auto sheet = ReadCreelSheet(std::vector<std::uint8_t>(data, data + size));
  if (!sheet) return 0;
  // Each factor is widened before the multiplication, so the product is not formed in a narrower
  // type.
  if (std::size_t(sheet->Rows) * std::size_t(sheet->Columns) != sheet->Cells.size()) FuzzFind("a creel sheet of the wrong cell count");
  const auto back = ReadCreelSheet(WriteCreelSheet(*sheet));
  // The test of back must come first, as the terms after it dereference it.
  if (!back || back->Rows != sheet->Rows || back->Columns != sheet->Columns || WriteCreelSheet(*back) != WriteCreelSheet(*sheet))
    FuzzFind("a creel sheet does not read back the same");
  return 0;
}

WEAVE_FUZZ_TARGET(db1) {
  try {
    const TStaubliCard card = ParseStaubliDB1(FuzzBytes(data, size));
    // Made only once a card has parsed, then kept for later inputs.
    static TDM& dm = *new TDM(std::make_unique<TFabricDocument>(1));
    ApplyStaubliCard(dm, card, 0);
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(pas2000) {
  try {
    const TPas2000Pattern p = ParsePas2000Pattern(FuzzBytes(data, size));
    static TDM& dm = *new TDM(std::make_unique<TFabricDocument>(1));
    ApplyPas2000(dm, p);
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(jc5join) {
  // The parts of one card, each after the separator "JC5|".
  std::vector<TJC5Part> parts;
  const std::string_view text = FuzzText(data, size);
  // Cuts the text at each separator and stops after eight parts. With "xJC5|y", six bytes, the
  // parts are bytes 0 and 5; then at becomes 10 and the loop ends. The test is <= so that a
  // separator at the very end still gives an empty last part, and empty input one empty part.
  for (std::size_t at = 0; at <= text.size() && parts.size() < 8;) {
    const std::size_t next = std::min(text.find("JC5|", at), text.size());
    try {
      parts.push_back(ParseJC5Part(FuzzBytes(data + at, next - at)));
    } catch (const EWeaveError&) {
      // One refused part ends the run, so the join only sees cards whose parts all parsed.
      return 0;
    }
    at = next + 4;
  }
  try {
    const TJC5Card c = JoinJC5Parts(std::move(parts));
    // The rows must be exactly as many bytes as the pick count asks for, since code using the card
    // indexes them by pick.
    if (c.Card.Picks > MaxCardPicks || c.Card.Rows.size() != c.Card.RowBytes() * std::size_t(c.Card.Picks))
      FuzzFind("a joined card beyond its limits or its rows");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(colorado) {
  try {
    ReadColoradoFile(FuzzBytes(data, size), FuzzDocument());
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(colorweave) {
  if (size < 1) return 0;
  TColorweaveOptions options;
  // The first byte holds the options, bit 0 and bit 1, so 3 sets both; the file proper starts at
  // the second byte.
  options.InvertedShafts = data[0] & 1;
  options.BrevelleVariant = data[0] & 2;
  try {
    ReadColorweaveFile(FuzzBytes(data + 1, size - 1), FuzzDocument(), options);
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(stripinfo) {
  TBitmapStripInfo info;
  std::string why;
  const std::string path = FuzzFile(data, size, "strip.bsf");
  if (!ReadBitmapStripInfo(path, info, &why)) return 0;
  // The rows described must fit in the file they were read from. The height is tested first
  // because a negative one would turn huge when cast, and the product is taken in 64 bits.
  if (info.Height > 0 && info.RowBytes * std::uint64_t(info.Height) > size) FuzzFind("strip information beyond its file");
  return 0;
}

WEAVE_FUZZ_TARGET(secrets) {
  const std::string path = FuzzFile(data, size, "secrets");
  // Seven is the length of "secrets", the name given to FuzzFile, so the folder keeps its closing
  // slash. The two must change together.
  const std::string folder = path.substr(0, path.size() - 7);
  TSecretStore store(folder, false);
  store.Get("Controller FTP password");
  try {
    // Whatever the file held, a value set now must come back; a Set that throws is accepted.
    store.Set("Mail password", "m@il");
    if (store.Get("Mail password") != "m@il") FuzzFind("a secret does not read back");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(mapping) {
  try {
    const TMappingMessage m = DecodeMappingMessage(FuzzBytes(data, size));
    if (EncodeMappingMessage(m) != std::vector<std::uint8_t>(data, data + size)) FuzzFind("a mapping message does not encode back");
  } catch (const EMappingError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(seq) {
  static TDM& dm = *new TDM(std::make_unique<TFabricDocument>(1));
  if (LoadStripeSequenceFile(dm, FuzzFile(data, size, "stripes.seq")) != TSeqFileResult::Ok) return 0;
  // Taken before the second load, which goes into the same data module, so the last comparison has
  // the first load's bytes to hold against.
  const std::vector<std::uint8_t> written = StripeSequenceFileBytes(dm);
  if (LoadStripeSequenceFile(dm, FuzzFile(written.data(), written.size(), "again.seq")) != TSeqFileResult::Ok ||
      StripeSequenceFileBytes(dm) != written)
    FuzzFind("a stripe sequence file does not read back the same");
  return 0;
}

WEAVE_FUZZ_TARGET(mixer) {
  // A mixer picture is a small BMP; any other input is a mixer row's text.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (const auto picture = LoadMixerFile(FuzzFile(data, size, "mixer.bmp")); picture && !IsMixerPicture(*picture))
      FuzzFind("a mixer file that is no mixer picture was taken");
    return 0;
  }
  const std::string_view text = FuzzText(data, size);
  // The same text is read under three symbol sets, each with 64 as the capacity that the result
  // may not pass.
  for (const auto symbols : {TSequenceSymbols::AtoP, TSequenceSymbols::AtoPNoWeft, TSequenceSymbols::AtoZ}) {
    const TSequenceRuns runs = ReadSequenceRuns(text, 2, symbols, 64);
    if (runs.Values.size() > 64) FuzzFind("a mixer row longer than its capacity");
  }
  SumSequenceCounts(text, 2);
  ParseLoopHeight(std::string(text), ',');
  return 0;
}
