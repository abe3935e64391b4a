// The setting variables of the data module: what start-up reads from
// "Vexa.ini" once, the folders it builds and what it finds out about the
// machine and the installed files. Other code reads these, never the file.
// The defaults are the values a settings file without the keys gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr int PrinterProfileFileCount = 6;
inline constexpr int MaxPrinterProfileLinks = 20;

// The processor's cores, within what the hardware runs at once: the worker
// count until the settings have been read.
int DefaultWorkerThreadCount();

struct TPrinterProfileLink {
  std::string PrinterName;
  std::string ProfileFile;
  friend bool operator==(const TPrinterProfileLink&, const TPrinterProfileLink&) = default;
};

struct TDMSettings {
  // Folders, each with its trailing slash.
  std::string SettingsFolder;
  std::string AppDataProductFolder;
  std::string DocumentsFolder;
  std::string DataRootFolder;
  std::string SystemFolder;   // the installed resources
  std::string ProgramFolder;
  std::string TempFolder;     // the user's; our files go in a private folder below it
  std::string YarnListFolder; // set only when the yarn folder exists
  std::string ReportDesignerSettingsFile;
  std::string NoAdvertisingMarkerPath;

  // [Langue], [Blanket], [Yarns], [Production], [Color Lib]
  std::int32_t Language = 1;
  bool BlanketSameName = true;
  bool RoundYarnCounts = true;
  std::int32_t MaxWeftColours = 16;
  std::string ColourLibraryFile;
  std::int32_t YarnDisplaySize = 10;
  std::int32_t YarnVariation = 400;
  bool YarnColourComboBox = false;
  bool YarnsWithoutComboBox = false;
  bool CompositionForRawFabrics = false;
  bool NoMultiThreadingListBox = false;
  bool IgnoreYarnColour2D = false;

  // [Profiles ZQ-CMS]
  std::array<std::string, PrinterProfileFileCount> PrinterProfileFiles;
  std::string DisplayProfileFile;

  // [Printer Settings], [Printer]
  bool UseSpool = false;
  bool AlwaysCheckMemory = false;
  bool VeryHighQualityPrint = false;
  bool UsePrintingServer = false;
  std::int32_t PrintCacheMemory = 64;
  std::string SpoolFolder;
  std::string PrinterFolder;
  std::string MultiFabricFolder;

  // [Simulation]
  std::int32_t DisplayResolution = 600;
  std::int32_t SimulationResolution = 600;
  std::int32_t PrinterResolution = 600;
  bool OptimizedDpi = false;
  bool ClassicSimulationMethod = true;
  std::int32_t PileRelief = 45;
  std::int32_t HairAngle = 180;
  bool ShinyYarns = false;
  bool NeedleLoomMode = false;
  bool NeedleLoomSimulation = false;
  bool ReportUsesDisplayProfile = false;
  bool MappingMemory = false;
  bool CompressYarnImages = false;
  bool UseFileMapping = true;
  bool SecureMemoryStack = true;
  bool Qrt9Compatibility = false;
  bool PreciseDensities = false;
  std::int32_t SimulationMemoryLimit = 1024;
  std::int32_t SimulationMapping = 3;
  bool UseFileMappingForYarns = false;
  bool ScissorCut = true;
  bool NewRaising = false;
  // Row bands, and so worker threads, of the effects and the resampler.
  std::int32_t ThreadCount = DefaultWorkerThreadCount();

  // [Datas], [Dotech], [Thumbs], [Engine], [Dialogs], [Reed Space], [Jacquard], [ColorWeave Import]
  bool LookupLists = false;
  std::string DotechFolder;
  std::string IgnoredFolder;
  std::string ColletageFolder;
  std::string LisageFolder;
  std::string MecFolder;
  std::string PictureFolder;
  std::string ProductionFolder;
  bool UseLocalThumbnailCache = false;
  bool XpEngine = true;
  bool ThumbnailDialogs = false;
  bool ReedSpaceIncludesSelvedges = true;
  bool ShadedWeaveMethod = false;
  bool ColorweaveInvertedShafts = false;

  // [Display]
  double DisplayWidthValue = 50;
  double DisplayHeightValue = 50;
  std::int32_t SeparationLines = 10;
  bool ShowWeaveRepeat = true;

  // [Profile link]: the installed printers, at most 20.
  std::vector<TPrinterProfileLink> PrinterProfileLinks;

  // [Units]: zero until a listed unit is chosen.
  long double DensityUnitFactor = 0;
  long double WidthUnitFactor = 0;
  long double LengthUnitFactor = 0;
  long double WeightUnitFactor = 0;
  long double ConsumptionUnitFactor = 0;

  // Marker files and the colour chart.
  bool HarnessCodeEnabled = false;
  bool BrevelleVariant = false;
  bool TournelleVariant = false;
  bool NamedPrinterProfile = false;
  bool DisplayProfileShared = false;
  bool OptimizedColourChart = false;
  std::string ColourChartFileName;
  std::string ColourChartPath;  // where the chart file was found; empty when none

  // [Display]
  bool FirstEndAtRight = false;
  bool FirstShaftAtTop = false;
  bool FirstShaftAtRight = false;
  // [Selvedges] "Independant"
  bool IndependentSelvedges = true;
  // Preferences: the 2D colours are already profiled, don't copy them again.
  bool ProfiledColours2D = false;
  // [Verifications]
  bool CheckMultiple = false;
  bool CheckYarnUsed = false;
  bool CheckOdd = false;
  bool CheckMultipleSelvedges = false;
  bool CheckMultipleThreading = false;
  bool CheckShaftNotUsed = false;
  // [Production]
  bool PlainWeavingForDornier = false;
  // [Catalog]: the footer line of the catalogue's contact sheets.
  std::string CatalogSheetText = "Vexa-Weave - https://www.vexa-weave.org";
  // Folders.
  std::string HarnessFolder;
  std::string DefaultYarnFolder;
  std::string DefaultYarnSubFolder = "Yarns";
};

// The default yarn folder with its trailing slash: the sub-folder below the
// reference folder, or the sub-folder itself when it is a full path (a
// folder that shares nothing with the reference folder is stored whole).
inline std::string DefaultYarnListPath(const TDMSettings& s) {
  auto slash = [](std::string f) { return f.empty() || f.back() == '/' ? f : f + '/'; };
  const std::string& sub = s.DefaultYarnSubFolder;
  if (!sub.empty() && sub.front() == '/') return slash(sub);
  return slash(slash(s.DefaultYarnFolder) + sub);
}
