// The one table of the preferences file "Vexa.ini": every section and key,
// how its value is written, and the value that counts when the key is
// missing. Readers and writers of the shell and of the data module go
// through this table so that a key has one spelling and one default.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

enum class TSettingType {
  TrueFalse,  // "True"/"False"; only exactly "True" is true
  ZeroOne,    // "1"/"0"; any non-zero integer is true
  Int,        // decimal integer, default when missing or not a number
  IntText,    // decimal integer read strictly
  RealText,   // decimal number read strictly
  Colour,     // colour name ("clSilver", any case) or "$" + 8 hex digits
  Folder,     // full path
  File,       // full path of one file
  Text,       // free text
};

// Where a default comes from when it is not a fixed text.
enum class TSettingDefault {
  Literal,         // the text itself
  KeyName,         // the key's own name ("Text1")
  DataRoot,        // DataRootFolder + text
  AppDataProduct,  // AppDataProductFolder + text
  PrinterFolder,   // the running printing-templates folder
};

struct TSettingKeyInfo {
  std::string_view Section;
  std::string_view Key;
  TSettingType Type;
  std::string_view Default;  // literal text, or suffix for folder defaults
  TSettingDefault DefaultFrom = TSettingDefault::Literal;
  bool Protected = false;    // stored in protected form, never in clear
};

// Every fixed key by name: the one spelling of its section and key, its
// kind and its default. Defaults are the texts the program has always used;
// the folder defaults are resolved against the per-user folders at read time.
namespace SettingKey {

// Captions of the ten free text fields of the technical data.
inline constexpr TSettingKeyInfo FieldsText1{"Fields", "Text1", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText2{"Fields", "Text2", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText3{"Fields", "Text3", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText4{"Fields", "Text4", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText5{"Fields", "Text5", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText6{"Fields", "Text6", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText7{"Fields", "Text7", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText8{"Fields", "Text8", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText9{"Fields", "Text9", TSettingType::Text, "", TSettingDefault::KeyName};
inline constexpr TSettingKeyInfo FieldsText10{"Fields", "Text10", TSettingType::Text, "", TSettingDefault::KeyName};

inline constexpr TSettingKeyInfo DatasFolder{"Datas", "Folder", TSettingType::Folder, "", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo DatasYarns{"Datas", "Yarns", TSettingType::Text, "Yarns"};
inline constexpr TSettingKeyInfo DatasIgnoreFolder{"Datas", "Ignore Folder", TSettingType::Folder, ""};
inline constexpr TSettingKeyInfo DatasProductionFolder{"Datas", "Production Folder", TSettingType::Folder, "", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo DatasPictureFolder{"Datas", "Picture Folder", TSettingType::Folder, "", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo DatasMECFolder{"Datas", "MEC Folder", TSettingType::Folder, "", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo DatasLisageFolder{"Datas", "Lisage Folder", TSettingType::Folder, "", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo DatasColletageFolder{"Datas", "Colletage Folder", TSettingType::Folder, "", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo DatasLookup{"Datas", "Lookup", TSettingType::ZeroOne, "0"};

inline constexpr TSettingKeyInfo PrinterFolder{"Printer", "Folder", TSettingType::Folder, ""};
inline constexpr TSettingKeyInfo PrinterMultiFabricFolder{"Printer", "Multi fabric Folder", TSettingType::Folder, "", TSettingDefault::PrinterFolder};

inline constexpr TSettingKeyInfo HarnessFolder{"Harness", "Folder", TSettingType::Folder, "Harness", TSettingDefault::AppDataProduct};

inline constexpr TSettingKeyInfo DisplayPremierFilADroite{"Display", "Premier Fil A Droite", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo DisplayPremierCadreEnHaut{"Display", "Premier Cadre En Haut", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo DisplayPremierCadreADroite{"Display", "Premier Cadre a Droite", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo DisplayLignesDeSeparation{"Display", "Lignes de separation", TSettingType::Int, "10"};
inline constexpr TSettingKeyInfo DisplayShowWeaveRepeat{"Display", "Show Weave Repeat", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo DisplayWidth{"Display", "Width", TSettingType::RealText, "50"};
inline constexpr TSettingKeyInfo DisplayHeight{"Display", "Height", TSettingType::RealText, "50"};

inline constexpr TSettingKeyInfo SelvedgesIndependant{"Selvedges", "Independant", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo JacquardShadedMethod{"Jacquard", "ShadedMethod", TSettingType::Int, "0"};

inline constexpr TSettingKeyInfo SimulationDisableMultiCores{"Simulation", "Disable multi cores", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo SimulationNumberOfCore{"Simulation", "Number of Core", TSettingType::Int, "2"};  // the preferences show 0 when missing
inline constexpr TSettingKeyInfo SimulationHairAngle{"Simulation", "Hair angle", TSettingType::Int, "180"};
inline constexpr TSettingKeyInfo SimulationNewRaising{"Simulation", "New raising", TSettingType::ZeroOne, "0"};
inline constexpr TSettingKeyInfo SimulationShiny{"Simulation", "Shiny", TSettingType::ZeroOne, "0"};
inline constexpr TSettingKeyInfo SimulationScisor{"Simulation", "Scisor", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo SimulationNeedleLoom{"Simulation", "Needle Loom", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo SimulationUseFileMapping{"Simulation", "Use File Mapping", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo SimulationUseFileMappingForYarns{"Simulation", "Use FileMapping for Yarns", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo SimulationCompressYarnInMemory{"Simulation", "Compress Yarn in memory", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo SimulationSecureMemoryStack{"Simulation", "Secure memory Stack", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo SimulationMemoryLimit{"Simulation", "Memory Limit", TSettingType::Int, "1024"};
inline constexpr TSettingKeyInfo SimulationDisplayResolution{"Simulation", "Display Resolution", TSettingType::Int, "600"};
inline constexpr TSettingKeyInfo SimulationPrinterResolution{"Simulation", "Printer Resolution", TSettingType::Int, "600"};
inline constexpr TSettingKeyInfo SimulationOptimizedDPI{"Simulation", "OptimizedDPI", TSettingType::ZeroOne, "0"};
inline constexpr TSettingKeyInfo SimulationMethod{"Simulation", "Method", TSettingType::Int, "0"};
inline constexpr TSettingKeyInfo SimulationMapping{"Simulation", "Mapping", TSettingType::IntText, "3"};
inline constexpr TSettingKeyInfo SimulationPreciseDensities{"Simulation", "Precise Densities", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo SimulationPileRelief{"Simulation", "Pile Relief", TSettingType::Int, "45"};

inline constexpr TSettingKeyInfo YarnsColorComboBox{"Yarns", "Color ComboBox", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo YarnsWithoutComboBox{"Yarns", "Without ComboBox", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo YarnsSize{"Yarns", "Size", TSettingType::IntText, "10"};
inline constexpr TSettingKeyInfo YarnsVariation{"Yarns", "variation", TSettingType::IntText, "400"};
inline constexpr TSettingKeyInfo YarnsRoundNumber{"Yarns", "Round number", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo YarnsCompositionForRawFabrics{"Yarns", "Composition for Raw fabrics", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo YarnsIgnoreFor2D{"Yarns", "Ignore for 2D", TSettingType::TrueFalse, "False"};

inline constexpr TSettingKeyInfo BlanketSameName{"Blanket", "Same Name", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo ColorWeaveImportInvertedShafts{"ColorWeave Import", "Inverted Shafts", TSettingType::TrueFalse, "False"};

inline constexpr TSettingKeyInfo VerificationsShowNumberOfWindows{"Verifications", "Show number of windows", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo VerificationsMultiple{"Verifications", "Multiple", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo VerificationsYarnUsed{"Verifications", "Yarn used", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo VerificationsMultipleTheading{"Verifications", "Multiple Theading", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo VerificationsOdd{"Verifications", "Odd", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo VerificationsShaftNotUsed{"Verifications", "Shaft Not Used", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo VerificationsMultipleSelvedges{"Verifications", "Multiple Selvedges", TSettingType::TrueFalse, "False"};

inline constexpr TSettingKeyInfo PrinterSettingsUseZQSpool{"Printer Settings", "Use ZQ-Spool", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsUsePrintingServer{"Printer Settings", "Use Printing Server", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsAlwaysCheckMemory{"Printer Settings", "Always Check Memory", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsCacheMemory{"Printer Settings", "Cache Memory", TSettingType::IntText, "64"};
inline constexpr TSettingKeyInfo PrinterSettingsResamplePrintOutputs{"Printer Settings", "Resample Print outputs", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsDesactivateOptimizations{"Printer Settings", "Desactivate optimizations", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsWindowsReduction{"Printer Settings", "Windows Reduction", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsPrinterCompression{"Printer Settings", "Printer Compression", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsCompressionRate{"Printer Settings", "Compression Rate", TSettingType::IntText, "1"};
inline constexpr TSettingKeyInfo PrinterSettingsReduceMemoryNeeds{"Printer Settings", "Reduce memory needs", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo PrinterSettingsVeryHighQuality{"Printer Settings", "Very High Quality", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo PrinterSettingsChart{"Printer Settings", "Chart", TSettingType::Text, "Optimized"};
inline constexpr TSettingKeyInfo PrinterSettingsSpoolFolder{"Printer Settings", "Spool Folder", TSettingType::Folder, ""};
// The site the page footer of every report names.
inline constexpr TSettingKeyInfo PrinterSettingsFooterSite{"Printer Settings", "Footer Site", TSettingType::Text, "https://www.vexa-weave.org"};

inline constexpr TSettingKeyInfo ProductionMaxWeft{"Production", "Max weft", TSettingType::IntText, "16"};
inline constexpr TSettingKeyInfo ProductionUnusedHook{"Production", "Unused Hook", TSettingType::Colour, "ClSilver"};
inline constexpr TSettingKeyInfo ProductionSelvedgesHook{"Production", "Selvedges Hook", TSettingType::Colour, "ClGreen"};
inline constexpr TSettingKeyInfo ProductionDistributorHook{"Production", "Distributor Hook", TSettingType::Colour, "ClPurple"};
inline constexpr TSettingKeyInfo ProductionRegulatorHook{"Production", "Regulator Hook", TSettingType::Colour, "ClRed"};
inline constexpr TSettingKeyInfo ProductionDesignHook{"Production", "Design Hook", TSettingType::Colour, "ClLime"};
inline constexpr TSettingKeyInfo ProductionFunctionHook{"Production", "Function Hook", TSettingType::Colour, "ClYellow"};
inline constexpr TSettingKeyInfo ProductionLeftBorderHook{"Production", "Left Border Hook", TSettingType::Colour, "ClOlive"};
inline constexpr TSettingKeyInfo ProductionRightBorderHook{"Production", "Right Border Hook", TSettingType::Colour, "ClMaroon"};
inline constexpr TSettingKeyInfo ProductionFringeHook{"Production", "Fringe Hook", TSettingType::Colour, "ClBlue"};
inline constexpr TSettingKeyInfo ProductionPlainWeavingForDornier{"Production", "plain weaving for Dornier", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo ProductionCardPassPhrase{"Production", "Card Pass Phrase", TSettingType::Text, "vetrokamb"};
inline constexpr TSettingKeyInfo ProductionControllerUser{"Production", "Controller User", TSettingType::Text, "staubli"};
// Seconds a whole transfer to or from the controller may take (0: no limit).
inline constexpr TSettingKeyInfo ProductionControllerTimeLimit{"Production", "Controller Time Limit", TSettingType::Int, "600"};

inline constexpr TSettingKeyInfo UnitsDensity{"Units", "Density", TSettingType::IntText, "0"};
inline constexpr TSettingKeyInfo UnitsWidth{"Units", "Width", TSettingType::IntText, "0"};
inline constexpr TSettingKeyInfo UnitsLenght{"Units", "Lenght", TSettingType::IntText, "0"};
inline constexpr TSettingKeyInfo UnitsMetricWeight{"Units", "MetricWeight", TSettingType::IntText, "0"};
inline constexpr TSettingKeyInfo UnitsConsumption{"Units", "Consumption", TSettingType::IntText, "0"};

inline constexpr TSettingKeyInfo LangueLangage{"Langue", "Langage", TSettingType::IntText, "1"};
inline constexpr TSettingKeyInfo StartWizardDontShowAgain{"StartWizard", "DontShowAgain", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo ColorLibName{"Color Lib", "Name", TSettingType::File, ""};
// The conversion file of the third instrument's typed readings (empty:
// "SF600.cmi" among the program's data) and the pass phrase it is
// enciphered with, which comes with the maker's files: none is built in.
inline constexpr TSettingKeyInfo ColourMeasurementConversionFile{"Colour Measurement", "Conversion File", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ColourMeasurementConversionPassPhrase{"Colour Measurement", "Conversion Pass Phrase", TSettingType::Text, ""};
// ArgyllCMS's spotread, which drives the first instrument (empty: the one on the path).
inline constexpr TSettingKeyInfo ColourMeasurementSpotreadProgram{"Colour Measurement", "Spotread Program", TSettingType::File, ""};
inline constexpr TSettingKeyInfo SquareCoeff{"Square", "Coeff", TSettingType::Text, "1"};
inline constexpr TSettingKeyInfo ProfilesZQCMSPrinter{"Profiles ZQ-CMS", "Printer", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ProfilesZQCMSPrinter2{"Profiles ZQ-CMS", "Printer 2", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ProfilesZQCMSPrinter3{"Profiles ZQ-CMS", "Printer 3", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ProfilesZQCMSPrinter4{"Profiles ZQ-CMS", "Printer 4", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ProfilesZQCMSPrinter5{"Profiles ZQ-CMS", "Printer 5", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ProfilesZQCMSPrinter6{"Profiles ZQ-CMS", "Printer 6", TSettingType::File, ""};
inline constexpr TSettingKeyInfo ProfilesZQCMSDisplay{"Profiles ZQ-CMS", "Display", TSettingType::File, ""};
// The exchange folder was a fixed drive path; here it lives under the data root.
inline constexpr TSettingKeyInfo DotechDirectory{"Dotech", "Directory", TSettingType::Folder, "Dotech", TSettingDefault::DataRoot};
inline constexpr TSettingKeyInfo TempWeaveFolder{"Temp", "Weave Folder", TSettingType::Folder, "Temp/", TSettingDefault::DataRoot};
// No mail account is built in: the user sets it.
inline constexpr TSettingKeyInfo InternetServer{"Internet", "Server", TSettingType::Text, ""};
inline constexpr TSettingKeyInfo InternetIdent{"Internet", "Ident", TSettingType::Text, ""};
inline constexpr TSettingKeyInfo InternetPassword{"Internet", "Password", TSettingType::Text, "", TSettingDefault::Literal, true};
inline constexpr TSettingKeyInfo InternetEMail{"Internet", "E-Mail", TSettingType::Text, ""};
inline constexpr TSettingKeyInfo InternetSupportAddress{"Internet", "Support Address", TSettingType::Text, "support@vexa-weave.invalid"};
// The web update: the maker's description, a site that tells whether the
// machine is online, and the key the maker signs the installers with.
inline constexpr TSettingKeyInfo WebUpdateAddress{"Web Update", "Address", TSettingType::Text, "https://update.vexa-weave.invalid/weave/update.inf"};
inline constexpr TSettingKeyInfo WebUpdateConnectionTestAddress{"Web Update", "Connection Test Address", TSettingType::Text, "https://www.example.com/"};
inline constexpr TSettingKeyInfo WebUpdatePublicKey{"Web Update", "Public Key", TSettingType::Text, "84574e375957de6473b956cc7c56f5789137ebe3e0f88fd2d8bf3cea1d95a8fb"};

// Read only at start-up; no page of the preferences shows them.
inline constexpr TSettingKeyInfo ThumbsUseLocalCache{"Thumbs", "Use Local Cache", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo EngineXP{"Engine", "XP", TSettingType::TrueFalse, "True"};
// Thumbnail dialogs were the default only before Vista.
inline constexpr TSettingKeyInfo DialogsThumbnails{"Dialogs", "Thumbnails", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo ReedSpaceIncludeSelvedges{"Reed Space", "Include Selvedges", TSettingType::TrueFalse, "True"};
inline constexpr TSettingKeyInfo SimulationMappingMemory{"Simulation", "Mapping Memory", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo SimulationQRT9Compatibility{"Simulation", "QRT9 Compatibility", TSettingType::TrueFalse, "False"};
inline constexpr TSettingKeyInfo YarnsNoMultiThreadingListBox{"Yarns", "No Multi threading List box", TSettingType::TrueFalse, "False"};
// Megabytes of the weave editor's undo history.
inline constexpr TSettingKeyInfo WeaveEditorUndoMemory{"Weave Editor", "Undo Memory", TSettingType::Int, "512"};
// The footer line of the catalogue's contact sheets.
inline constexpr TSettingKeyInfo CatalogSheetText{"Catalog", "Sheet Text", TSettingType::Text, "Vexa-Weave - https://www.vexa-weave.org"};

// The keys of the preferences' rows of boxes, in the boxes' order.
inline constexpr std::array<const TSettingKeyInfo*, 10> Fields = {
    &FieldsText1, &FieldsText2, &FieldsText3, &FieldsText4, &FieldsText5,
    &FieldsText6, &FieldsText7, &FieldsText8, &FieldsText9, &FieldsText10};
inline constexpr std::array<const TSettingKeyInfo*, 9> HookColours = {
    &ProductionUnusedHook,     &ProductionSelvedgesHook,   &ProductionDistributorHook,
    &ProductionRegulatorHook,  &ProductionDesignHook,      &ProductionFunctionHook,
    &ProductionLeftBorderHook, &ProductionRightBorderHook, &ProductionFringeHook};
// Density, Width, Length, MetricWeight, Consumption.
inline constexpr std::array<const TSettingKeyInfo*, 5> Units = {&UnitsDensity, &UnitsWidth, &UnitsLenght,
                                                                &UnitsMetricWeight, &UnitsConsumption};
}  // namespace SettingKey

// Every fixed key of the file, in the order of the preferences' pages, then
// the few that only start-up reads.
std::span<const TSettingKeyInfo> SettingKeys();
// The entry of section/key (compared without case), or nullptr.
const TSettingKeyInfo* FindSettingKey(std::string_view section, std::string_view key);

// Sections whose keys are not fixed (one key per printer name).
inline constexpr std::string_view ProfileLinkSection = "Profile link";
