// The fuzz target of the document's file readers. A fabric file is opened
// through the data module as a user would open it, and when it is taken it
// must save and open again; yarn files, point-paper and lisage parts, the
// drafting, dobby, information, WIF and peg-plan card files go to their readers. Any crash, sanitizer report or failed round trip is a find.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "document/DM.h"
#include "document/formats/ColoradoFile.h"
#include "document/formats/ColorweaveFile.h"
#include "document/formats/PegPlanCardFile.h"
#include "document/formats/YarnFile.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

struct TFuzzState {
  TDM dm{std::make_unique<TFabricDocument>(1)};
  // What the two foreign fabric readers fill; a refused read leaves it half filled.
  TFabricDocument foreign;
  std::string folder;
  std::string input, saved;
  TFuzzState() {
    folder = PrivateTempFolder() + "fuzz-" + std::to_string(::getpid()) + "/";
    ForceDirectories(folder + "yarns/Yarns");
    dm.Settings.DefaultYarnFolder = folder + "yarns";
    input = folder + "input.zqf";
    saved = folder + "saved.zqf";
  }
};

// Never destroyed: the raster kit's registries may be gone by the time
// static objects are torn down.
TFuzzState& State() {
  static TFuzzState* state = new TFuzzState;
  return *state;
}

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* code) {
  return size >= 14 && data[0] == 13 && std::memcmp(data + 1, code, 13) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzState& s = State();
  std::span<const std::uint8_t> bytes(data, size);
  if (StartsWith(data, size, "FILFILEFORMAT")) {
    TParamYarnImage record;
    TColor colour = 0;
    TYarnContext context;
    context.Report = [](const std::string&) {};
    ParseYarnFile(bytes, "fuzz.fil", record, colour, context);
    return 0;
  }
  if (StartsWith(data, size, "MECFILEFORMAT")) {
    TBinaryReader r(bytes);
    try {
      s.dm.ReadMecPart(r);
    } catch (const EWeaveError&) {
    }
    return 0;
  }
  if (StartsWith(data, size, "DFTFILEFORMAT")) {
    s.dm.ReadDraftingFile(bytes);
    return 0;
  }
  if (StartsWith(data, size, "DOBFILEFORMAT")) {
    s.dm.ReadDobbyFile(bytes);
    return 0;
  }
  if (size > 0 && data[0] == '[') {
    s.dm.ImportWifText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  if (!StartsWith(data, size, "ZQFFILEFORMAT")) {
    TBinaryReader r(bytes);
    try {
      s.dm.ReadLisagePart(r);
    } catch (const EWeaveError&) {
    }
    // Nor has the peg-plan card; a card that is read must write and read back the same.
    try {
      TPegPlanCard card = ReadPegPlanCard(TBytes(bytes.begin(), bytes.end()));
      TFabricDocument doc;
      ApplyPegPlanCard(card, doc);
      if (ReadPegPlanCard(WritePegPlanCard(doc)).PegPlan != doc.PegPlan) std::abort();
    } catch (const EWeaveError&) {
    }
    // Nor have the two foreign fabric files.
    try {
      ReadColorweaveFile(bytes, s.foreign, {});
    } catch (const EWeaveError&) {
    }
    try {
      ReadColoradoFile(bytes, s.foreign);
    } catch (const EWeaveError&) {
    }
    // The information file has no signature: its compressed part comes first.
    TBinaryReader fif(bytes);
    s.dm.ReadFifFile(fif);
    return 0;
  }
  if (!WriteFileAtomic(s.input, bytes)) return 0;
  if (!s.dm.LoadFabricFile(s.input)) return 0;
  // What was taken must save and open again.
  if (!s.dm.SaveFabricFile(s.saved) || !s.dm.LoadFabricFile(s.saved)) std::abort();
  return 0;
}
