// The key table: every key of SettingKeys.h, in the order of the
// preferences' pages, then the few that only start-up reads.
#include "settings/SettingKeys.h"

#include "platform/IniFile.h"

namespace {

// The entries are copies of the SettingKey constants, so an edit to a constant in the header
// reaches the table by itself, but a new constant has to be added here by hand. Nothing checks
// this at compile time: a key left out still works through its constant, yet FindSettingKey
// returns nullptr for it and a walk over SettingKeys() misses it. Sections are not contiguous, as
// Simulation and Yarns have further entries in the start-up block at the end, so code must not
// stop at the first change of section.
constexpr TSettingKeyInfo Keys[] = {
    SettingKey::FieldsText1,
    SettingKey::FieldsText2,
    SettingKey::FieldsText3,
    SettingKey::FieldsText4,
    SettingKey::FieldsText5,
    SettingKey::FieldsText6,
    SettingKey::FieldsText7,
    SettingKey::FieldsText8,
    SettingKey::FieldsText9,
    SettingKey::FieldsText10,

    SettingKey::DatasFolder,
    SettingKey::DatasYarns,
    SettingKey::DatasIgnoreFolder,
    SettingKey::DatasProductionFolder,
    SettingKey::DatasPictureFolder,
    SettingKey::DatasMECFolder,
    SettingKey::DatasLisageFolder,
    SettingKey::DatasColletageFolder,
    SettingKey::DatasLookup,

    SettingKey::PrinterFolder,
    SettingKey::PrinterMultiFabricFolder,

    SettingKey::HarnessFolder,

    SettingKey::DisplayPremierFilADroite,
    SettingKey::DisplayPremierCadreEnHaut,
    SettingKey::DisplayPremierCadreADroite,
    SettingKey::DisplayLignesDeSeparation,
    SettingKey::DisplayShowWeaveRepeat,
    SettingKey::DisplayWidth,
    SettingKey::DisplayHeight,

    SettingKey::SelvedgesIndependant,
    SettingKey::JacquardShadedMethod,

    SettingKey::SimulationDisableMultiCores,
    SettingKey::SimulationNumberOfCore,
    SettingKey::SimulationHairAngle,
    SettingKey::SimulationNewRaising,
    SettingKey::SimulationShiny,
    SettingKey::SimulationScisor,
    SettingKey::SimulationNeedleLoom,
    SettingKey::SimulationUseFileMapping,
    SettingKey::SimulationUseFileMappingForYarns,
    SettingKey::SimulationCompressYarnInMemory,
    SettingKey::SimulationSecureMemoryStack,
    SettingKey::SimulationMemoryLimit,
    SettingKey::SimulationDisplayResolution,
    SettingKey::SimulationPrinterResolution,
    SettingKey::SimulationOptimizedDPI,
    SettingKey::SimulationMethod,
    SettingKey::SimulationMapping,
    SettingKey::SimulationPreciseDensities,
    SettingKey::SimulationPileRelief,

    SettingKey::YarnsColorComboBox,
    SettingKey::YarnsWithoutComboBox,
    SettingKey::YarnsSize,
    SettingKey::YarnsVariation,
    SettingKey::YarnsRoundNumber,
    SettingKey::YarnsCompositionForRawFabrics,
    SettingKey::YarnsIgnoreFor2D,

    SettingKey::BlanketSameName,
    SettingKey::ColorWeaveImportInvertedShafts,

    SettingKey::VerificationsShowNumberOfWindows,
    SettingKey::VerificationsMultiple,
    SettingKey::VerificationsYarnUsed,
    SettingKey::VerificationsMultipleTheading,
    SettingKey::VerificationsOdd,
    SettingKey::VerificationsShaftNotUsed,
    SettingKey::VerificationsMultipleSelvedges,

    SettingKey::PrinterSettingsUseZQSpool,
    SettingKey::PrinterSettingsUsePrintingServer,
    SettingKey::PrinterSettingsAlwaysCheckMemory,
    SettingKey::PrinterSettingsCacheMemory,
    SettingKey::PrinterSettingsResamplePrintOutputs,
    SettingKey::PrinterSettingsDesactivateOptimizations,
    SettingKey::PrinterSettingsWindowsReduction,
    SettingKey::PrinterSettingsPrinterCompression,
    SettingKey::PrinterSettingsCompressionRate,
    SettingKey::PrinterSettingsReduceMemoryNeeds,
    SettingKey::PrinterSettingsVeryHighQuality,
    SettingKey::PrinterSettingsChart,
    SettingKey::PrinterSettingsSpoolFolder,
    SettingKey::PrinterSettingsFooterSite,

    SettingKey::ProductionMaxWeft,
    SettingKey::ProductionUnusedHook,
    SettingKey::ProductionSelvedgesHook,
    SettingKey::ProductionDistributorHook,
    SettingKey::ProductionRegulatorHook,
    SettingKey::ProductionDesignHook,
    SettingKey::ProductionFunctionHook,
    SettingKey::ProductionLeftBorderHook,
    SettingKey::ProductionRightBorderHook,
    SettingKey::ProductionFringeHook,
    SettingKey::ProductionPlainWeavingForDornier,
    SettingKey::ProductionCardPassPhrase,
    SettingKey::ProductionControllerUser,
    SettingKey::ProductionControllerTimeLimit,

    SettingKey::UnitsDensity,
    SettingKey::UnitsWidth,
    SettingKey::UnitsLenght,
    SettingKey::UnitsMetricWeight,
    SettingKey::UnitsConsumption,

    SettingKey::LangueLangage,
    SettingKey::StartWizardDontShowAgain,
    SettingKey::ColorLibName,
    SettingKey::ColourMeasurementConversionFile,
    SettingKey::ColourMeasurementConversionPassPhrase,
    SettingKey::ColourMeasurementSpotreadProgram,
    SettingKey::SquareCoeff,
    SettingKey::ProfilesZQCMSPrinter,
    SettingKey::ProfilesZQCMSPrinter2,
    SettingKey::ProfilesZQCMSPrinter3,
    SettingKey::ProfilesZQCMSPrinter4,
    SettingKey::ProfilesZQCMSPrinter5,
    SettingKey::ProfilesZQCMSPrinter6,
    SettingKey::ProfilesZQCMSDisplay,
    SettingKey::DotechDirectory,
    SettingKey::TempWeaveFolder,
    SettingKey::InternetServer,
    SettingKey::InternetIdent,
    SettingKey::InternetPassword,
    SettingKey::InternetEMail,
    SettingKey::InternetSupportAddress,
    SettingKey::WebUpdateAddress,
    SettingKey::WebUpdateConnectionTestAddress,
    SettingKey::WebUpdatePublicKey,

    SettingKey::ThumbsUseLocalCache,
    SettingKey::EngineXP,
    SettingKey::DialogsThumbnails,
    SettingKey::ReedSpaceIncludeSelvedges,
    SettingKey::SimulationMappingMemory,
    SettingKey::SimulationQRT9Compatibility,
    SettingKey::YarnsNoMultiThreadingListBox,
    SettingKey::WeaveEditorUndoMemory,
    SettingKey::CatalogSheetText,
};

}  // namespace

// The span views the static table without copying it. It stays valid for the whole run, its length
// follows the array, and its entries are read-only.
std::span<const TSettingKeyInfo> SettingKeys() { return Keys; }

// Scans the table from the top and returns the first entry where both names match. The section is
// needed because key names repeat: "units" with "WIDTH" passes over Display's Width, whose default
// is "50", and returns the one of Units, whose default is "0". The result points into Keys, not at
// the constant of the header, so compare the section and key of two entries and not their
// addresses.
const TSettingKeyInfo* FindSettingKey(std::string_view section, std::string_view key) {
  // Taken by reference because the address of k is returned: a copy would leave the caller with a
  // pointer to a dead local. If two entries differed only in case, the later one could never be
  // found.
  for (const auto& k : Keys)
    if (SameText(k.Section, section) && SameText(k.Key, key)) return &k;
  // Reached for names outside the table, such as the keys under ProfileLinkSection, which are
  // named after printers and have no entry. Callers that pass names from a file must expect it.
  return nullptr;
}
