// The preferences dialog without its window: what each control shows when
// the dialog opens, and what its close writes to "Vexa.ini" and changes in
// the running values. The dialog fills TPrefValues from its controls and
// back, so the rules run (and are tested) without a display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "document/DMSettings.h"
#include "settings/SettingsFile.h"

struct TFabricDocument;

inline constexpr int PrefFieldCount = 10;
inline constexpr int PrefHookColourCount = 9;
inline constexpr int PrefUnitCount = 5;

// The hook colour keys of [Production], in the order of the dialog's boxes.
extern const std::array<const char*, PrefHookColourCount> PrefHookColourKeys;
// The [Units] keys, in the order of the dialog's radio groups.
extern const std::array<const char*, PrefUnitCount> PrefUnitKeys;
// The worker counts the items of the processors box give (item 0: automatic).
inline constexpr int PrefCoreItemCount = 5;

// One member per control; radio groups and the combo box hold item indexes.
struct TPrefValues {
  // "Champs supplémentaires"
  std::array<std::string, PrefFieldCount> Fields;
  // "Général"
  std::string MainFolder, YarnFolder, ProductionFolder, PrinterFolder, MultiFabricFolder, IgnoreFolder;
  // "Mode de travail"
  int Selvedges = 0;      // 0 independent warp pattern, 1 main warp pattern
  int FirstEnd = 0;       // 0 left, 1 right
  int PegPlanShaft = 0;   // 0 left, 1 right
  int DraftingShaft = 0;  // 0 bottom, 1 top
  bool ColorweaveInverted = false;
  int ShowWeaveRepeat = 0;  // 0 "Oui", 1 "Non"
  int SeparationLines = 10;
  // "Variante"
  bool ColourComboBox = false, WithoutComboBox = false, SameName = true, Shiny = false;
  // "Verification"
  bool CheckMultiple = false, CheckYarnUsed = false, CheckMultipleThreading = false, CheckOdd = false,
       CheckShaftNotUsed = false, CheckMultipleSelvedges = false;
  // "Jacquard"
  int MaxWeft = 16;
  std::array<std::uint32_t, PrefHookColourCount> HookColours{};
  bool PlainWeavingDornier = false;
  int ShadedMethod = 0;
  // "Pluggins"
  std::string HarnessFolder;
  bool ShowWindowCount = false, Lookup = false;
  // "Simulation"
  int CoreItem = 0;
  bool NewRaising = false;
  int HairAngle = 180;
  bool NeedleLoom = false, Scissor = true;
  int Mapping = 3;
  int YarnSize = 10, YarnVariation = 400;
  int Method = 0;  // 0 new, 1 old
  int DisplayResolution = 600, PrinterResolution = 600;
  bool OptimizedDpi = false;
  bool PreciseDensities = false, YarnFileMapping = false, CompressYarn = false, UseFileMapping = true,
       SecureMemoryStack = true;
  int MemoryLimit = 1024;
  // "Eponge"
  int PileRelief = 45;
  // "Impression"
  int CacheMemory = 64;
  bool RoundNumber = true, Ignore2D = false, ResamplePrint = false, UseSpool = false, AlwaysCheckMemory = false,
       PrintingServer = false, RawComposition = false;
  // "Dossier Jacquard"
  std::string PictureFolder, MecFolder, LisageFolder, ColletageFolder;
  // "Unités de mesure": Density, Width, Length, MetricWeight, Consumption.
  std::array<int, PrefUnitCount> Units{};

  bool operator==(const TPrefValues&) const = default;
};

// The yarn folder as stored under "Datas" "Yarns": below the reference folder
// its remaining path, beside it ".." steps, elsewhere (only the root in
// common, or no reference) the full path.
std::string RelativeYarnFolder(const std::string& referenceFolder, const std::string& yarnFolder);
// The yarn folder the dialog shows for a stored text.
std::string ShownYarnFolder(const std::string& referenceFolder, const std::string& stored);

// Opening: the controls' values from the file; "Memory Limit" from the
// running value.
TPrefValues ReadPreferences(const TSettingsFile& file, const TDMSettings& running);

struct TPrefCloseContext {
  TMachineFacts Machine;
  // The open fabric, whose yarn folders follow the defaults; may be null.
  TFabricDocument* Fabric = nullptr;
  // Installs the print-output redirection of the printing server; false
  // when it cannot be installed. Unset: nothing to install.
  std::function<bool()> InstallPrintRedirection;
};

// The call point of the print service: it installs the print-output
// redirection of the printing server and returns false when it cannot.
// Unset until the print service registers itself; the running flag alone
// then tells it to redirect the next job.
std::function<bool()>& PrintServerRedirectionInstaller();

enum class TPrefCloseOutcome { Saved, WriteRefused };

// Closing: writes every key in one batch, then applies the running values
// of the keys that count at once, in the dialog's order. A refused write
// shows "Unable to write to <file>" and leaves file and running values as
// they were. Shows the printing-server failure and the restart request.
TPrefCloseOutcome WritePreferences(const TPrefValues& values, TSettingsFile& file, TDMSettings& running,
                                   const TPrefCloseContext& context);

// The "Sauver" button: the ten field captions, written at once.
bool SavePreferenceFields(const std::array<std::string, PrefFieldCount>& fields, TSettingsFile& file);

inline constexpr const char* PrefRestartMessage =
    "Veuillez redemarrer le logiciel pour que les modifications soient prises en compte !";
inline constexpr const char* PrefPrintServerMessage =
    "The selected patch didn't work , ZELMORA Printing server won't work !";
