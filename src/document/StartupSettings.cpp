/*
 * Fills TDMSettings from the settings file, either in one go at start-up or for a single section
 * and key. Settings that map one key to one field sit in a table of member pointers, and the type
 * of the field picks the reader. Values that need a conversion, a fallback or a second key have
 * small helpers, several of them shared by both routes. The full read runs the table first,
 * because the printer folder fallback and the needle-loom switch then adjust fields the table has
 * filled.
 */
#include "document/StartupSettings.h"

#include <algorithm>
#include <iterator>

#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

using S = TDMSettings;
namespace K = SettingKey;

// In the order the settings have always been read.
const TSettingRow PlainRows[] = {
    {K::BlanketSameName, &S::BlanketSameName},
    {K::YarnsRoundNumber, &S::RoundYarnCounts},
    {K::ColorLibName, &S::ColourLibraryFile},
    {K::PrinterSettingsUseZQSpool, &S::UseSpool},
    {K::PrinterSettingsAlwaysCheckMemory, &S::AlwaysCheckMemory},
    {K::ProfilesZQCMSDisplay, &S::DisplayProfileFile},
    {K::SimulationPrinterResolution, &S::PrinterResolution},
    {K::DatasLookup, &S::LookupLists},
    {K::SimulationOptimizedDPI, &S::OptimizedDpi},
    {K::SimulationPileRelief, &S::PileRelief},
    {K::SimulationHairAngle, &S::HairAngle},
    {K::HarnessFolder, &S::HarnessFolder},
    {K::SimulationShiny, &S::ShinyYarns},
    {K::DisplayWidth, &S::DisplayWidthValue},
    {K::DisplayHeight, &S::DisplayHeightValue},
    {K::DotechDirectory, &S::DotechFolder},
    {K::DatasFolder, &S::DefaultYarnFolder},
    {K::DatasYarns, &S::DefaultYarnSubFolder},
    {K::DatasIgnoreFolder, &S::IgnoredFolder},
    {K::ThumbsUseLocalCache, &S::UseLocalThumbnailCache},
    {K::PrinterSettingsVeryHighQuality, &S::VeryHighQualityPrint},
    {K::PrinterSettingsUsePrintingServer, &S::UsePrintingServer},
    {K::PrinterFolder, &S::PrinterFolder},
    {K::PrinterMultiFabricFolder, &S::MultiFabricFolder},
    {K::DisplayPremierFilADroite, &S::FirstEndAtRight},
    {K::SelvedgesIndependant, &S::IndependentSelvedges},
    {K::DisplayPremierCadreEnHaut, &S::FirstShaftAtTop},
    {K::DisplayPremierCadreADroite, &S::FirstShaftAtRight},
    {K::YarnsSize, &S::YarnDisplaySize},
    {K::YarnsVariation, &S::YarnVariation},
    {K::DisplayLignesDeSeparation, &S::SeparationLines},
    {K::EngineXP, &S::XpEngine},
    {K::YarnsColorComboBox, &S::YarnColourComboBox},
    {K::YarnsWithoutComboBox, &S::YarnsWithoutComboBox},
    {K::DialogsThumbnails, &S::ThumbnailDialogs},
    {K::SimulationNeedleLoom, &S::NeedleLoomMode},
    {K::ColorWeaveImportInvertedShafts, &S::ColorweaveInvertedShafts},
    {K::ReedSpaceIncludeSelvedges, &S::ReedSpaceIncludesSelvedges},
    {K::SimulationMappingMemory, &S::MappingMemory},
    {K::SimulationCompressYarnInMemory, &S::CompressYarnImages},
    {K::SimulationUseFileMapping, &S::UseFileMapping},
    {K::SimulationSecureMemoryStack, &S::SecureMemoryStack},
    {K::SimulationQRT9Compatibility, &S::Qrt9Compatibility},
    {K::SimulationPreciseDensities, &S::PreciseDensities},
    {K::DatasColletageFolder, &S::ColletageFolder},
    {K::DatasLisageFolder, &S::LisageFolder},
    {K::DatasMECFolder, &S::MecFolder},
    {K::DatasPictureFolder, &S::PictureFolder},
    {K::DatasProductionFolder, &S::ProductionFolder},
    {K::SimulationMemoryLimit, &S::SimulationMemoryLimit},
    {K::PrinterSettingsCacheMemory, &S::PrintCacheMemory},
    {K::SimulationMapping, &S::SimulationMapping},
    {K::SimulationUseFileMappingForYarns, &S::UseFileMappingForYarns},
    {K::PrinterSettingsSpoolFolder, &S::SpoolFolder},
    {K::DisplayShowWeaveRepeat, &S::ShowWeaveRepeat},
    {K::VerificationsMultiple, &S::CheckMultiple},
    {K::VerificationsYarnUsed, &S::CheckYarnUsed},
    {K::VerificationsOdd, &S::CheckOdd},
    {K::VerificationsMultipleSelvedges, &S::CheckMultipleSelvedges},
    {K::VerificationsMultipleTheading, &S::CheckMultipleThreading},
    {K::VerificationsShaftNotUsed, &S::CheckShaftNotUsed},
    {K::YarnsCompositionForRawFabrics, &S::CompositionForRawFabrics},
    {K::YarnsNoMultiThreadingListBox, &S::NoMultiThreadingListBox},
    {K::SimulationScisor, &S::ScissorCut},
    {K::SimulationNewRaising, &S::NewRaising},
    {K::YarnsIgnoreFor2D, &S::IgnoreYarnColour2D},
    {K::ProductionPlainWeavingForDornier, &S::PlainWeavingForDornier},
    {K::CatalogSheetText, &S::CatalogSheetText},
};

// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
std::int32_t ToInt32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const TSettingRow> PlainSettingRows() { return PlainRows; }

// Worked out on the first call and kept, so later changes to the machine facts do not show. The
// arguments stand for multi-core use left on and a core count of 0.
int DefaultWorkerThreadCount() {
  static const int count = WorkerThreadCount(false, 0, CurrentMachineFacts());
  return count;
}

namespace {

// The visit recovers the member's type from the row's variant, and the branch for that type is
// chosen at compile time. A type that is not bool, int32 or double falls to the text reader, so a
// new numeric type needs a branch of its own.
void ReadPlainRow(const TSettingsFile& source, const TSettingRow& row, TDMSettings& s) {
  std::visit(
      [&](auto member) {
        using V = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<V, bool>) s.*member = source.Flag(row.Section, row.Key);
        else if constexpr (std::is_same_v<V, std::int32_t>) s.*member = ToInt32(source.Integer(row.Section, row.Key));
        else if constexpr (std::is_same_v<V, double>) s.*member = source.Real(row.Section, row.Key);
        else s.*member = source.Text(row.Section, row.Key);
      },
      row.Target);
}

// Key is a reference, so a row must be built from a key object that outlives the table, as the
// SettingKey constants do.
struct TStartupUnitRow {
  const TSettingKeyInfo& Key;
  TUnitKind Kind;
  long double TDMSettings::*Factor;
};
// ApplyStartupSetting recognises these rows by the section of UnitsDensity and then compares key
// names alone, so every row added here has to belong to that same section.
const TStartupUnitRow StartupUnits[] = {
    {K::UnitsDensity, TUnitKind::Density, &TDMSettings::DensityUnitFactor},
    {K::UnitsWidth, TUnitKind::Width, &TDMSettings::WidthUnitFactor},
    {K::UnitsLenght, TUnitKind::Length, &TDMSettings::LengthUnitFactor},
    {K::UnitsMetricWeight, TUnitKind::MetricWeight, &TDMSettings::WeightUnitFactor},
    {K::UnitsConsumption, TUnitKind::Consumption, &TDMSettings::ConsumptionUnitFactor},
};

// When UnitFactor gives nothing for the stored number, the factor keeps the value it had before.
void ReadUnitFactor(const TSettingsFile& source, const TStartupUnitRow& u, TDMSettings& s) {
  if (auto factor = UnitFactor(u.Kind, source.Integer(u.Key))) s.*u.Factor = *factor;
}

// The count depends on two keys, so a change to either one comes back here. With multi-core use
// disabled the stored core count is not read and 2 is passed instead.
void ReadThreadCount(const TSettingsFile& source, const TMachineFacts& machine, TDMSettings& s) {
  bool disable = source.Flag(K::SimulationDisableMultiCores);
  s.ThreadCount = WorkerThreadCount(disable, disable ? 2 : source.Integer(K::SimulationNumberOfCore), machine);
}

// Relies on DefaultYarnFolder being filled already, since the fallback copies its present value.
void ReadPrinterFolder(const TSettingsFile& source, TDMSettings& s) {
  s.PrinterFolder = source.Text(K::PrinterFolder);
  // An empty templates folder means the reference folder; the file keeps it empty.
  if (s.PrinterFolder.empty()) s.PrinterFolder = s.DefaultYarnFolder;
}

// One key feeds both resolutions, which keeps them equal after each read.
void ReadDisplayResolution(const TSettingsFile& source, TDMSettings& s) {
  s.DisplayResolution = s.SimulationResolution = ToInt32(source.Integer(K::SimulationDisplayResolution));
}

}  // namespace

void ReadStartupSettings(const TSettingsFile& source, const TMachineFacts& machine, TDMSettings& s) {
  std::int64_t language = source.Integer(K::LangueLangage);
  // The range is tested on the 64-bit value before narrowing, so a huge number cannot wrap into
  // 1..8; 0 and 9 both give 1.
  s.Language = language >= 1 && language <= 8 ? std::int32_t(language) : 1;
  s.MaxWeftColours = ToInt32(source.Integer(K::ProductionMaxWeft));
  const TSettingKeyInfo* const printerProfiles[] = {&K::ProfilesZQCMSPrinter,  &K::ProfilesZQCMSPrinter2,
                                                    &K::ProfilesZQCMSPrinter3, &K::ProfilesZQCMSPrinter4,
                                                    &K::ProfilesZQCMSPrinter5, &K::ProfilesZQCMSPrinter6};
  // Stops the build when the key list and the number of profile files drift apart, which would let
  // the loop below run past the list or leave keys unread.
  static_assert(std::size(printerProfiles) == PrinterProfileFileCount);
  for (int i = 0; i < PrinterProfileFileCount; ++i) s.PrinterProfileFiles[std::size_t(i)] = source.Text(*printerProfiles[i]);
  ReadDisplayResolution(source, s);
  // Only 0 selects the classic method; any other number turns it off. The shaded method below is
  // likewise on for 1 alone.
  s.ClassicSimulationMethod = source.Integer(K::SimulationMethod) == 0;
  s.ShadedWeaveMethod = source.Integer(K::JacquardShadedMethod) == 1;

  for (const auto& row : PlainRows) ReadPlainRow(source, row, s);
  // Done after the whole table, so DefaultYarnFolder is known whatever the order of the rows.
  if (s.PrinterFolder.empty()) s.PrinterFolder = s.DefaultYarnFolder;

  // The second needle-loom key switches the simulation and the cut with it.
  s.NeedleLoomSimulation = false;
  // Set to false on each full read; no key is consulted for it.
  s.ReportUsesDisplayProfile = false;
  // Has to follow the table, which has already stored NeedleLoomMode and ScissorCut: both branches
  // replace the first, and this one also forces the second off. The comparison is exact, so a text
  // such as "true" or "1" takes the else branch.
  if (source.Text(K::SimulationNeedleLoom) == "True") {
    s.ScissorCut = false;
    s.NeedleLoomSimulation = true;
    s.NeedleLoomMode = true;
  } else {
    s.NeedleLoomMode = false;
  }

  ReadThreadCount(source, machine, s);

  // Emptied first so that a second full read does not append the same printers again.
  s.PrinterProfileLinks.clear();
  for (const auto& printer : machine.Printers) {
    // Printers past the limit get no link; the order of machine.Printers decides which ones are
    // kept.
    if (int(s.PrinterProfileLinks.size()) >= MaxPrinterProfileLinks) break;
    // The printer's name itself serves as the key within the link section.
    s.PrinterProfileLinks.push_back({printer, source.FreeText(ProfileLinkSection, printer)});
  }

  for (const auto& u : StartupUnits) ReadUnitFactor(source, u, s);

  s.TempFolder = IncludeTrailingSlash(source.Text(K::TempWeaveFolder));
}

// Reads the value again from source, which must therefore hold the new value before the call.
// Returns true when the section and key match a branch or a row, false otherwise. The language,
// the printer profile files and links, and the temporary folder have neither here; only
// ReadStartupSettings takes them.
bool ApplyStartupSetting(const TSettingsFile& source, std::string_view section, std::string_view key,
                         const TMachineFacts& machine, TDMSettings& s) {
  auto is = [&](const TSettingKeyInfo& k) { return SameText(section, k.Section) && SameText(key, k.Key); };
  // The special keys are tested before the table. PrinterFolder is in both, and reaching its plain
  // row first would store an empty folder without the fallback.
  if (is(K::ProductionMaxWeft)) s.MaxWeftColours = ToInt32(source.Integer(K::ProductionMaxWeft));
  else if (is(K::SimulationDisplayResolution)) ReadDisplayResolution(source, s);
  else if (is(K::SimulationMethod)) s.ClassicSimulationMethod = source.Integer(K::SimulationMethod) == 0;
  else if (is(K::JacquardShadedMethod)) s.ShadedWeaveMethod = source.Integer(K::JacquardShadedMethod) == 1;
  else if (is(K::PrinterFolder)) ReadPrinterFolder(source, s);
  else if (is(K::SimulationNumberOfCore) || is(K::SimulationDisableMultiCores)) ReadThreadCount(source, machine, s);
  else if (SameText(section, K::UnitsDensity.Section)) {
    // The units section is settled entirely here: a key that matches no unit row gives false
    // without a look at the plain table.
    for (const auto& u : StartupUnits)
      if (SameText(key, u.Key.Key)) {
        // Counts as handled even when the stored number yields no factor and the old one stays.
        ReadUnitFactor(source, u, s);
        return true;
      }
    return false;
  } else {
    for (const auto& row : PlainRows)
      if (SameText(row.Section, section) && SameText(row.Key, key)) {
        ReadPlainRow(source, row, s);
        return true;
      }
    return false;
  }
  // Reached only from the single-key branches above; the unit and table searches return on their
  // own.
  return true;
}
