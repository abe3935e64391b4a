// Seeds of the readers whose writers the program has: the colourway, stripe
// sequence, thumbnail cache, task list, machine, creel, dobby card, JC5,
// secrets, weave record and mapping files, each a small sound one.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "assistants/MelangeurEdit.h"
#include "assistants/RandomStripes.h"
#include "catalogue/FilterConditions.h"
#include "catalogue/ThumbCacheFile.h"
#include "catalogue/ThumbList.h"
#include "catalogue/TodoList.h"
#include "colourtools/ColourwayFile.h"
#include "document/BitmapStripFile.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/Files.h"
#include "production/CardFiles.h"
#include "production/CreelTable.h"
#include "production/JacquardMachine.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"
#include "production/StaubliCard.h"
#include "production/SulzerFiles.h"
#include "shell/MappingService.h"

namespace {

// Makes the target's folder below root and writes the seed there, so a target needs no setup
// before its first seed. A failed write comes back as false, but a folder that cannot be made
// throws, because create_directories is called without an error code.
bool ReaderSeed(const std::string& root, const std::string& target, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string folder = root + "/" + target;
  std::filesystem::create_directories(folder);
  return WriteFileAtomic(folder + "/" + name, bytes);
}
// Takes the formats that are text. The characters are viewed as bytes without a copy, and no
// terminating zero reaches the file.
bool ReaderSeed(const std::string& root, const std::string& target, const std::string& name, std::string_view text) {
  return ReaderSeed(root, target, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Stores v with its highest byte first: 2 at offset 28 becomes 0, 0, 0, 2 in bytes 28 to 31. The
// vector is not grown, so b must already hold at + 4 bytes.
void PutBE32At(TBytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (24 - 8 * k));
}

}  // namespace

void SeedTwillFabric(TFabricDocument& d);

// Builds each sample in memory and mostly hands it to ReaderSeed. Results are gathered with &=, so
// one failed write does not stop the later seeds, yet still makes the result false.
bool WriteReaderFuzzSeeds(const std::string& root) {
  TDM dm(std::make_unique<TFabricDocument>(1));
  auto& d = dm.Doc();
  SeedTwillFabric(d);
  bool ok = ReaderSeed(root, "zqv", "one-colourway", WriteColourwayFile(d));
  ok &= ReaderSeed(root, "seq", "stripes", StripeSequenceFileBytes(dm));
  ok &= ReaderSeed(root, "db1", "twill-4", WriteStaubliDB1(d, false, 24, 0, true));
  ok &= ReaderSeed(root, "pas2000", "twill-4", BuildPas2000Pair(d, "f.ds", false, "G6200", 32, true, "01/01/2026").Pattern);

  TThumbList thumbs;
  thumbs.AddComment("twill");
  thumbs.AddFolder("/fabrics/");
  ok &= ReaderSeed(root, "tmb", "one-folder", BuildThumbCache(thumbs));
  {
    TTodoItem item;
    item.Subject = "Card for loom 7";
    item.Completion = 40;
    item.Notes = "two colourways";
    // SaveTodoFile takes a path and not bytes, so ReaderSeed cannot be used and the folder has to
    // be made here first. The second task keeps its default values.
    const std::string path = root + "/tdl/two-tasks";
    std::filesystem::create_directories(root + "/tdl");
    ok &= SaveTodoFile(path, {item, TTodoItem{}});
  }
  TFilterConditionList conditions;
  // Field, operator and value are parted by tabs; one condition compares quoted text, the other a
  // bare number.
  conditions.Add("[Name]\t=\t'TWILL'", false);
  conditions.Add("[Width]\t>\t140", true);
  ok &= ReaderSeed(root, "filter", "two-conditions", conditions.FilterText());

  TJacquardMachine machine;
  ok &= ReaderSeed(root, "mcn", "default", WriteMachineConfig(machine));
  ok &= ReaderSeed(root, "functiontable", "empty", WriteFunctionTableFile(TMachineFunctionTable{}));
  TCreelSheet creel;
  creel.Rows = 2;
  creel.Columns = 2;
  // Four cells for the 2 by 2 sheet, one of them with a colour but no text.
  creel.Cells = {{"A1", 0xFF0000}, {"B1", 0x00FF00}, {"", 0xFFFFFF}, {"B2", 0x0000FF}};
  ok &= ReaderSeed(root, "creel", "two-by-two", WriteCreelSheet(creel));

  // A card of two picks in two parts: the same part written twice, its
  // records 2 to 4 (whole card, part, first pick) set for each.
  TJC5Card card;
  card.Name = "CARD";
  card.Zones = {{3, 16, JC5ZoneLabel(3, 16)}};
  // The 16 columns must match the width of the zones: one zone of 16 here, as 16 + 40 gives 56 in
  // the "jc5" seed.
  card.Card.Resize(16, 1);
  card.Card.SetLifted(0, 3, true);
  TBytes first = WriteJC5Parts(card, false).front(), second = first;
  // The card written above has one pick, so the whole-card count is raised to 2 in both copies;
  // otherwise the parts would not add up.
  for (TBytes* part : {&first, &second}) PutBE32At(*part, 28, 2);
  first[43] = 2;
  second[41] = 2, second[43] = 2;
  PutBE32At(second, 52, 2);
  TBytes joined = first;
  // The parts are joined with the four characters "JC5|" between them and no terminating zero.
  for (char c : std::string_view("JC5|")) joined.push_back(std::uint8_t(c));
  joined.insert(joined.end(), second.begin(), second.end());
  ok &= ReaderSeed(root, "jc5join", "two-parts", joined);

  ok &= ReaderSeed(root, "secrets", "two", "Controller FTP password=7333637265742d31\nMail password=6d40696c\n");
  TMappingMessage message;
  message.Name = "SendSimulation";
  // The fields cover three kinds of value: text, floating-point numbers and a run of bytes.
  message.Fields = {{"DesignName", std::string("twill")}, {"DPIX", 300.0}, {"DPIY", 300.0},
                    {"ImageStream", std::vector<std::uint8_t>{1, 2, 3}}};
  ok &= ReaderSeed(root, "mapping", "simulation", EncodeMappingMessage(message));

  TZDataBitMap weave;
  AllocateWeave(weave, 4, 4);
  const TBytes blob = WeavePictureBytes(weave);
  // The size goes before the picture as two 16-bit numbers, low byte first: 4, 0, 4, 0 is 4 by 4,
  // and must agree with AllocateWeave above.
  TBytes record{4, 0, 4, 0};
  record.insert(record.end(), blob.begin(), blob.end());
  ok &= ReaderSeed(root, "weaverecord", "plain-4", record);
  {
    std::filesystem::create_directories(root + "/stripinfo");
    TBitmapStripFile strip;
    strip.Create(root + "/stripinfo/two-rows", 3, 2, 24);
    // Three pixels of 24 bits take 9 bytes, padded to 12 for a row, so two rows need 24 bytes.
    const std::vector<std::uint8_t> rows(24, 0x80);
    strip.Append(rows);
    strip.Close();
  }
  {
    std::filesystem::create_directories(root + "/mixer");
    TZBitmap mixer;
    ResetMixerImage(mixer);
    ok &= SaveMixerFile(root + "/mixer/empty-mixer", mixer);
    // The mixer target gets plain row text too, with a count before a bracket that itself holds
    // counts.
    ok &= ReaderSeed(root, "mixer", "row-text", "2(3A2B)C");
  }
  return ok;
}
