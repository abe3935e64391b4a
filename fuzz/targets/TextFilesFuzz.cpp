// The text readers: INI files and the settings read from them, the
// translation tables, sequence texts and peg-plan cards.
#include "../FuzzTarget.h"
#include "document/DMSettings.h"
#include "document/FabricDocument.h"
#include "document/SequenceText.h"
#include "document/StartupSettings.h"
#include "document/formats/PegPlanCardFile.h"
#include "platform/IniFile.h"
#include "platform/Translation.h"
#include "settings/SettingsFile.h"

WEAVE_FUZZ_TARGET(ini) {
  // What is written reads back as the same profile and writes the same again.
  TIniFile ini;
  ini.LoadFromString(FuzzText(data, size));
  const std::string once = ini.SaveToString();
  TIniFile back;
  back.LoadFromString(once);
  if (back.SaveToString() != once) FuzzFind("an INI file does not write the same after a read");
  for (const auto& section : ini.ReadSections())
    if (ini.ReadSectionValues(section) != back.ReadSectionValues(section)) FuzzFind("INI values changed in a round trip");
  return 0;
}

WEAVE_FUZZ_TARGET(settings) {
  static const TSettingsFolders folders{"/nonexistent/settings/", "/nonexistent/appdata/", "/nonexistent/data/"};
  TSettingsFile file("/nonexistent/settings/Vexa.ini", folders);
  file.LoadFromString(FuzzText(data, size));
  TMachineFacts machine;
  machine.HardwareThreads = 8;
  TDMSettings settings;
  ReadStartupSettings(file, machine, settings);
  return 0;
}

WEAVE_FUZZ_TARGET(translation) {
  ParseTranslationTable(FuzzText(data, size));
  return 0;
}

WEAVE_FUZZ_TARGET(sequence) {
  if (size < 1) return 0;
  // The first byte picks direction, units and mirroring; the rest is the text.
  const std::uint8_t mode = data[0];
  const auto direction = (mode & 1) ? TSequenceDirection::Weft : TSequenceDirection::Warp;
  const auto units = TSequenceUnits((mode >> 1) & 1);
  const std::string_view text = FuzzText(data + 1, size - 1);
  ReadSequenceText(text, direction, units, 24.5L, (mode & 4) != 0);
  CountSequenceThreads(text, direction, units, 24.5L);
  return 0;
}

WEAVE_FUZZ_TARGET(pegplan) {
  // A card that is read writes and reads back the same peg plan.
  try {
    TPegPlanCard card = ReadPegPlanCard(TBytes(data, data + size));
    // One document for every run: a new one clears hundreds of megabytes of yarn tables.
    static TFabricDocument& doc = *new TFabricDocument;
    ApplyPegPlanCard(card, doc);
    if (ReadPegPlanCard(WritePegPlanCard(doc)).PegPlan != doc.PegPlan) FuzzFind("peg-plan card round trip");
  } catch (const EWeaveError&) {
  }
  return 0;
}
