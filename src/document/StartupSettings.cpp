#include "document/StartupSettings.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

using S = TDMSettings;

// In the order the settings have always been read.
const TSettingRow PlainRows[] = {
    {"Blanket", "Same Name", &S::BlanketSameName},
    {"Yarns", "Round number", &S::RoundYarnCounts},
    {"Color Lib", "Name", &S::ColourLibraryFile},
    {"Printer Settings", "Use ZQ-Spool", &S::UseSpool},
    {"Printer Settings", "Always Check Memory", &S::AlwaysCheckMemory},
    {"Profiles ZQ-CMS", "Display", &S::DisplayProfileFile},
    {"Simulation", "Printer Resolution", &S::PrinterResolution},
    {"Datas", "Lookup", &S::LookupLists},
    {"Simulation", "OptimizedDPI", &S::OptimizedDpi},
    {"Simulation", "Pile Relief", &S::PileRelief},
    {"Simulation", "Hair angle", &S::HairAngle},
    {"Harness", "Folder", &S::HarnessFolder},
    {"Simulation", "Shiny", &S::ShinyYarns},
    {"Display", "Width", &S::DisplayWidthValue},
    {"Display", "Height", &S::DisplayHeightValue},
    {"Dotech", "Directory", &S::DotechFolder},
    {"Datas", "Folder", &S::DefaultYarnFolder},
    {"Datas", "Yarns", &S::DefaultYarnSubFolder},
    {"Datas", "Ignore Folder", &S::IgnoredFolder},
    {"Thumbs", "Use Local Cache", &S::UseLocalThumbnailCache},
    {"Printer Settings", "Very High Quality", &S::VeryHighQualityPrint},
    {"Printer Settings", "Use Printing Server", &S::UsePrintingServer},
    {"Printer", "Folder", &S::PrinterFolder},
    {"Printer", "Multi fabric Folder", &S::MultiFabricFolder},
    {"Display", "Premier Fil A Droite", &S::FirstEndAtRight},
    {"Selvedges", "Independant", &S::IndependentSelvedges},
    {"Display", "Premier Cadre En Haut", &S::FirstShaftAtTop},
    {"Display", "Premier Cadre a Droite", &S::FirstShaftAtRight},
    {"Yarns", "Size", &S::YarnDisplaySize},
    {"Yarns", "variation", &S::YarnVariation},
    {"Display", "Lignes de separation", &S::SeparationLines},
    {"Engine", "XP", &S::XpEngine},
    {"Yarns", "Color ComboBox", &S::YarnColourComboBox},
    {"Yarns", "Without ComboBox", &S::YarnsWithoutComboBox},
    {"Dialogs", "Thumbnails", &S::ThumbnailDialogs},
    {"Simulation", "Needle Loom", &S::NeedleLoomMode},
    {"ColorWeave Import", "Inverted Shafts", &S::ColorweaveInvertedShafts},
    {"Reed Space", "Include Selvedges", &S::ReedSpaceIncludesSelvedges},
    {"Simulation", "Mapping Memory", &S::MappingMemory},
    {"Simulation", "Compress Yarn in memory", &S::CompressYarnImages},
    {"Simulation", "Use File Mapping", &S::UseFileMapping},
    {"Simulation", "Secure memory Stack", &S::SecureMemoryStack},
    {"Simulation", "QRT9 Compatibility", &S::Qrt9Compatibility},
    {"Simulation", "Precise Densities", &S::PreciseDensities},
    {"Datas", "Colletage Folder", &S::ColletageFolder},
    {"Datas", "Lisage Folder", &S::LisageFolder},
    {"Datas", "MEC Folder", &S::MecFolder},
    {"Datas", "Picture Folder", &S::PictureFolder},
    {"Datas", "Production Folder", &S::ProductionFolder},
    {"Simulation", "Memory Limit", &S::SimulationMemoryLimit},
    {"Printer Settings", "Cache Memory", &S::PrintCacheMemory},
    {"Simulation", "Mapping", &S::SimulationMapping},
    {"Simulation", "Use FileMapping for Yarns", &S::UseFileMappingForYarns},
    {"Printer Settings", "Spool Folder", &S::SpoolFolder},
    {"Display", "Show Weave Repeat", &S::ShowWeaveRepeat},
    {"Verifications", "Multiple", &S::CheckMultiple},
    {"Verifications", "Yarn used", &S::CheckYarnUsed},
    {"Verifications", "Odd", &S::CheckOdd},
    {"Verifications", "Multiple Selvedges", &S::CheckMultipleSelvedges},
    {"Verifications", "Multiple Theading", &S::CheckMultipleThreading},
    {"Verifications", "Shaft Not Used", &S::CheckShaftNotUsed},
    {"Yarns", "Composition for Raw fabrics", &S::CompositionForRawFabrics},
    {"Yarns", "No Multi threading List box", &S::NoMultiThreadingListBox},
    {"Simulation", "Scisor", &S::ScissorCut},
    {"Simulation", "New raising", &S::NewRaising},
    {"Yarns", "Ignore for 2D", &S::IgnoreYarnColour2D},
    {"Production", "plain weaving for Dornier", &S::PlainWeavingForDornier},
    {"Catalog", "Sheet Text", &S::CatalogSheetText},
};

std::int32_t ToInt32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::span<const TSettingRow> PlainSettingRows() { return PlainRows; }

int DefaultWorkerThreadCount() {
  static const int count = WorkerThreadCount(false, 0, CurrentMachineFacts());
  return count;
}

namespace {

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

struct TStartupUnitRow {
  const char* Key;
  TUnitKind Kind;
  long double TDMSettings::*Factor;
};
constexpr TStartupUnitRow StartupUnits[] = {
    {"Density", TUnitKind::Density, &TDMSettings::DensityUnitFactor},
    {"Width", TUnitKind::Width, &TDMSettings::WidthUnitFactor},
    {"Lenght", TUnitKind::Length, &TDMSettings::LengthUnitFactor},
    {"MetricWeight", TUnitKind::MetricWeight, &TDMSettings::WeightUnitFactor},
    {"Consumption", TUnitKind::Consumption, &TDMSettings::ConsumptionUnitFactor},
};

void ReadUnitFactor(const TSettingsFile& source, const TStartupUnitRow& u, TDMSettings& s) {
  if (auto factor = UnitFactor(u.Kind, source.Integer("Units", u.Key))) s.*u.Factor = *factor;
}

void ReadThreadCount(const TSettingsFile& source, const TMachineFacts& machine, TDMSettings& s) {
  bool disable = source.Flag("Simulation", "Disable multi cores");
  s.ThreadCount = WorkerThreadCount(disable, disable ? 2 : source.Integer("Simulation", "Number of Core"), machine);
}

void ReadPrinterFolder(const TSettingsFile& source, TDMSettings& s) {
  s.PrinterFolder = source.Text("Printer", "Folder");
  // An empty templates folder means the reference folder; the file keeps it empty.
  if (s.PrinterFolder.empty()) s.PrinterFolder = s.DefaultYarnFolder;
}

void ReadDisplayResolution(const TSettingsFile& source, TDMSettings& s) {
  s.DisplayResolution = s.SimulationResolution = ToInt32(source.Integer("Simulation", "Display Resolution"));
}

}  // namespace

void ReadStartupSettings(const TSettingsFile& source, const TMachineFacts& machine, TDMSettings& s) {
  std::int64_t language = source.Integer("Langue", "Langage");
  s.Language = language >= 1 && language <= 8 ? std::int32_t(language) : 1;
  s.MaxWeftColours = ToInt32(source.Integer("Production", "Max weft"));
  s.PrinterProfileFiles[0] = source.Text("Profiles ZQ-CMS", "Printer");
  for (int i = 2; i <= PrinterProfileFileCount; ++i)
    s.PrinterProfileFiles[i - 1] = source.Text("Profiles ZQ-CMS", "Printer " + std::to_string(i));
  ReadDisplayResolution(source, s);
  s.ClassicSimulationMethod = source.Integer("Simulation", "Method") == 0;
  s.ShadedWeaveMethod = source.Integer("Jacquard", "ShadedMethod") == 1;

  for (const auto& row : PlainRows) ReadPlainRow(source, row, s);
  if (s.PrinterFolder.empty()) s.PrinterFolder = s.DefaultYarnFolder;

  // The second needle-loom key switches the simulation and the cut with it.
  s.NeedleLoomSimulation = false;
  s.ReportUsesDisplayProfile = false;
  if (source.Text("Simulation", "Needle Loom") == "True") {
    s.ScissorCut = false;
    s.NeedleLoomSimulation = true;
    s.NeedleLoomMode = true;
  } else {
    s.NeedleLoomMode = false;
  }

  ReadThreadCount(source, machine, s);

  s.PrinterProfileLinks.clear();
  for (const auto& printer : machine.Printers) {
    if (int(s.PrinterProfileLinks.size()) >= MaxPrinterProfileLinks) break;
    s.PrinterProfileLinks.push_back({printer, source.FreeText(ProfileLinkSection, printer)});
  }

  for (const auto& u : StartupUnits) ReadUnitFactor(source, u, s);

  s.TempFolder = IncludeTrailingSlash(source.Text("Temp", "Weave Folder"));
}

bool ApplyStartupSetting(const TSettingsFile& source, std::string_view section, std::string_view key,
                         const TMachineFacts& machine, TDMSettings& s) {
  auto is = [&](std::string_view sec, std::string_view k) { return SameText(section, sec) && SameText(key, k); };
  if (is("Production", "Max weft")) s.MaxWeftColours = ToInt32(source.Integer("Production", "Max weft"));
  else if (is("Simulation", "Display Resolution")) ReadDisplayResolution(source, s);
  else if (is("Simulation", "Method")) s.ClassicSimulationMethod = source.Integer("Simulation", "Method") == 0;
  else if (is("Jacquard", "ShadedMethod")) s.ShadedWeaveMethod = source.Integer("Jacquard", "ShadedMethod") == 1;
  else if (is("Printer", "Folder")) ReadPrinterFolder(source, s);
  else if (is("Simulation", "Number of Core") || is("Simulation", "Disable multi cores")) ReadThreadCount(source, machine, s);
  else if (SameText(section, "Units")) {
    for (const auto& u : StartupUnits)
      if (SameText(key, u.Key)) {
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
  return true;
}
