/*
 * Moves the preferences between the settings file, the dialog's values and the running settings. A
 * single table, PrefKeys, drives both directions: ReadPreferences runs each row's reader to fill a
 * TPrefValues, and WritePreferences puts each row's text into the file, commits once and only then
 * applies the rows marked for it to the running settings. Row order matters, because the yarn
 * folder is worked out from the main folder read before it. After the commit a close also updates
 * the open fabric, installs the print redirection and asks for a restart where needed.
 * SavePreferenceFields is a shorter path that writes the text fields alone.
 */
#include "shell/Preferences.h"

#include <filesystem>
#include <vector>

#include "document/FabricDocument.h"
#include "document/StartupSettings.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

// The counts in the header are written by hand and bound the loops over the SettingKey tables. A
// key added to a table without its count stops the build here instead of being left out of the
// dialog.
static_assert(SettingKey::Fields.size() == PrefFieldCount && SettingKey::HookColours.size() == PrefHookColourCount &&
              SettingKey::Units.size() == PrefUnitCount);

namespace {
template <std::size_t N>
std::array<const char*, N> PrefKeyNames(const std::array<const TSettingKeyInfo*, N>& keys) {
  std::array<const char*, N> names{};
  // The table's keys are literals: their views end with the literal's zero.
  for (std::size_t i = 0; i < N; ++i) names[i] = keys[i]->Key.data();
  return names;
}
}  // namespace

// Both arrays keep the order of the SettingKey tables, and TPrefValues uses the same indexes for
// HookColours and Units; reordering a table moves the dialog's boxes with it.
const std::array<const char*, PrefHookColourCount> PrefHookColourKeys = PrefKeyNames(SettingKey::HookColours);
const std::array<const char*, PrefUnitCount> PrefUnitKeys = PrefKeyNames(SettingKey::Units);

std::function<bool()>& PrintServerRedirectionInstaller() {
  // Being local, the function object is created at the first call, so code that registers during
  // static initialisation finds it ready. It is returned by reference because registering means
  // assigning to it.
  static std::function<bool()> installer;
  return installer;
}

namespace {

std::filesystem::path PrefNormalFolder(const std::string& folder) {
  // Works on the text alone: the folder need not exist and links are not followed. A trailing
  // slash leaves an empty last component, which RelativeYarnFolder would count as one more step
  // and turn into an extra "..".
  std::filesystem::path p = std::filesystem::path(folder).lexically_normal();
  // "/a/b/" and "/a/b" are one folder.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// Uses forward slashes on every platform, so the stored text does not depend on where it was
// written.
std::string PrefFolderText(const std::filesystem::path& p) { return p.generic_string(); }

}  // namespace

// Inverse of ShownYarnFolder for absolute folders. With the reference "/data/main",
// "/data/main/yarns" gives "yarns", "/data/yarns" gives "../yarns" and "/other/yarns" stays whole.
// The reference folder itself gives an empty text, as an empty yarn folder does, and both are
// shown as the reference folder at the next opening.
std::string RelativeYarnFolder(const std::string& referenceFolder, const std::string& yarnFolder) {
  if (yarnFolder.empty()) return {};
  std::filesystem::path folder = PrefNormalFolder(yarnFolder);
  // A relative yarn folder, or one without a reference to measure from, is returned as typed, not
  // normalised.
  if (!folder.is_absolute() || referenceFolder.empty()) return yarnFolder;
  std::filesystem::path reference = PrefNormalFolder(referenceFolder);
  if (!reference.is_absolute()) return yarnFolder;
  // Components after the root in common.
  auto r = reference.begin(), f = folder.begin();
  // Counts the root as a component: "/data/main" and "/data/yarns" share "/" and "data", so common
  // is 2 and both iterators stop at the first difference.
  int common = 0;
  for (; r != reference.end() && f != folder.end() && *r == *f; ++r, ++f) ++common;
  // Only the root in common: another "drive", kept whole.
  if (common <= 1) return PrefFolderText(folder);
  std::filesystem::path rel;
  // One step up for each component of the reference that is left; the loop below then goes down
  // into what is left of the yarn folder.
  for (; r != reference.end(); ++r) rel /= "..";
  for (; f != folder.end(); ++f) rel /= *f;
  return PrefFolderText(rel);
}

// With the reference "/data/main", a stored "../yarns" is joined to "/data/main/../yarns" and
// shown as "/data/yarns". An absolute text, or any text when there is no reference, is shown
// unchanged.
std::string ShownYarnFolder(const std::string& referenceFolder, const std::string& stored) {
  std::filesystem::path s(stored);
  if (s.is_absolute()) return stored;
  if (referenceFolder.empty()) return stored;
  // An empty text is how RelativeYarnFolder stores the reference folder itself, so that folder is
  // shown.
  if (stored.empty()) return PrefFolderText(PrefNormalFolder(referenceFolder));
  return PrefFolderText(PrefNormalFolder((std::filesystem::path(referenceFolder) / s).string()));
}

namespace {

namespace K = SettingKey;
constexpr bool PrefAtOnce = true, PrefLater = false;

// One key of the dialog: what opening reads into the controls' values and
// what closing writes from them. Apply marks the keys whose running value
// changes at once.
struct TPrefKey {
  // Not owned: the key must live as long as the static table. The helpers below also capture it by
  // reference, so they must not be given a temporary.
  const TSettingKeyInfo* Key;
  bool Apply;
  // May be empty for a key that has no control of its own; ReadPreferences then skips it. running
  // is there for rows that show the value in use rather than the file's.
  std::function<void(TPrefValues&, const TSettingsFile&, const TDMSettings& running)> Read;
  // Must be set in every row, since WritePreferences calls it without a test.
  std::function<std::string(const TPrefValues&)> Write;
};

std::string PrefTrueFalse(bool v) { return v ? "True" : "False"; }

TPrefKey PrefText(const TSettingKeyInfo& k, std::string TPrefValues::*m, bool apply) {
  return {&k, apply, [&k, m](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) { v.*m = f.Text(k); },
          [m](const TPrefValues& v) { return v.*m; }};
}
TPrefKey PrefTrueFalse(const TSettingKeyInfo& k, bool TPrefValues::*m, bool apply) {
  return {&k, apply, [&k, m](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) { v.*m = f.TrueFalse(k); },
          [m](const TPrefValues& v) { return PrefTrueFalse(v.*m); }};
}
TPrefKey PrefZeroOne(const TSettingKeyInfo& k, bool TPrefValues::*m, bool apply) {
  return {&k, apply, [&k, m](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) { v.*m = f.ZeroOne(k); },
          [m](const TPrefValues& v) { return std::string(v.*m ? "1" : "0"); }};
}
TPrefKey PrefInteger(const TSettingKeyInfo& k, int TPrefValues::*m, bool apply) {
  return {&k, apply, [&k, m](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) { v.*m = int(f.Integer(k)); },
          [m](const TPrefValues& v) { return std::to_string(v.*m); }};
}
// A radio group of two items over a "True"/"False" key: item trueItem is "True".
TPrefKey PrefItem(const TSettingKeyInfo& k, int TPrefValues::*m, int trueItem, bool apply) {
  return {&k, apply,
          [&k, m, trueItem](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
            // trueItem must be 0 or 1, as the other item is found by 1 - trueItem. FirstEnd has
            // trueItem 1, so "True" selects item 1 (right). When writing, any index other than
            // trueItem, even -1 for no selection, gives "False".
            v.*m = f.TrueFalse(k) ? trueItem : 1 - trueItem;
          },
          [m, trueItem](const TPrefValues& v) { return PrefTrueFalse(v.*m == trueItem); }};
}

// Every key of the dialog, in the order a close writes and applies them.
const std::vector<TPrefKey>& PrefKeys() {
  static const std::vector<TPrefKey> keys = [] {
    std::vector<TPrefKey> k;
    // The lambdas capture i by value because they run long after this loop has ended. These texts
    // are written to the file but not applied to the running settings.
    for (int i = 0; i < PrefFieldCount; ++i)
      k.push_back({K::Fields[std::size_t(i)], PrefLater,
                   [i](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
                     v.Fields[std::size_t(i)] = f.Text(*K::Fields[std::size_t(i)]);
                   },
                   [i](const TPrefValues& v) { return v.Fields[std::size_t(i)]; }});
    // Must stay above the yarn row, whose reader takes v.MainFolder. Placed below it, the yarn
    // folder would be resolved against an empty reference and shown as the bare stored text.
    k.push_back(PrefText(K::DatasFolder, &TPrefValues::MainFolder, PrefAtOnce));
    k.push_back(PrefText(K::PrinterFolder, &TPrefValues::PrinterFolder, PrefAtOnce));
    k.push_back(PrefText(K::PrinterMultiFabricFolder, &TPrefValues::MultiFabricFolder, PrefAtOnce));
    k.push_back(PrefText(K::DatasIgnoreFolder, &TPrefValues::IgnoreFolder, PrefAtOnce));
    // Stored below the reference folder, which is read and written first.
    k.push_back({&K::DatasYarns, PrefAtOnce,
                 [](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
                   v.YarnFolder = ShownYarnFolder(v.MainFolder, f.Text(K::DatasYarns));
                 },
                 [](const TPrefValues& v) { return RelativeYarnFolder(v.MainFolder, v.YarnFolder); }});
    k.push_back(PrefText(K::HarnessFolder, &TPrefValues::HarnessFolder, PrefAtOnce));
    k.push_back(PrefInteger(K::JacquardShadedMethod, &TPrefValues::ShadedMethod, PrefAtOnce));
    k.push_back(PrefItem(K::DisplayPremierFilADroite, &TPrefValues::FirstEnd, 1, PrefAtOnce));
    k.push_back(PrefItem(K::DisplayPremierCadreEnHaut, &TPrefValues::DraftingShaft, 1, PrefAtOnce));
    k.push_back(PrefItem(K::DisplayPremierCadreADroite, &TPrefValues::PegPlanShaft, 1, PrefAtOnce));
    k.push_back(PrefInteger(K::DisplayLignesDeSeparation, &TPrefValues::SeparationLines, PrefAtOnce));
    // Here item 0 stands for "True" (independent warp pattern), unlike the item rows above, where
    // item 1 does.
    k.push_back(PrefItem(K::SelvedgesIndependant, &TPrefValues::Selvedges, 0, PrefAtOnce));
    // The processors box holds both keys: a close always enables the cores.
    k.push_back({&K::SimulationDisableMultiCores, PrefLater, nullptr, [](const TPrefValues&) { return PrefTrueFalse(false); }});
    // A missing "Number of Core" shows the item start-up ran with, so that an
    // untouched close keeps the worker count.
    k.push_back({&K::SimulationNumberOfCore, PrefAtOnce,
                 [](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
                   // With the multi-core key "True", item 1 is shown whatever number the file
                   // holds: "True" and 4 open as item 1, and closing then writes "False" and "1".
                   v.CoreItem = f.TrueFalse(K::SimulationDisableMultiCores) ? 1 : int(f.Integer(K::SimulationNumberOfCore));
                 },
                 [](const TPrefValues& v) { return std::to_string(v.CoreItem); }});
    k.push_back(PrefInteger(K::SimulationHairAngle, &TPrefValues::HairAngle, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::BlanketSameName, &TPrefValues::SameName, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::SimulationSecureMemoryStack, &TPrefValues::SecureMemoryStack, PrefAtOnce));
    // Item 1 ("Non") only for a key that says exactly "False".
    k.push_back({&K::DisplayShowWeaveRepeat, PrefAtOnce,
                 [](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
                   // Compares the exact text instead of using TrueFalse, so "false" or any unknown
                   // word gives item 0. Writing mirrors this: everything but item 1 is stored as
                   // "True".
                   v.ShowWeaveRepeat = f.Text(K::DisplayShowWeaveRepeat) == "False" ? 1 : 0;
                 },
                 [](const TPrefValues& v) { return PrefTrueFalse(v.ShowWeaveRepeat != 1); }});
    k.push_back(PrefTrueFalse(K::VerificationsShowNumberOfWindows, &TPrefValues::ShowWindowCount, PrefLater));
    k.push_back(PrefTrueFalse(K::PrinterSettingsUseZQSpool, &TPrefValues::UseSpool, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::ColorWeaveImportInvertedShafts, &TPrefValues::ColorweaveInverted, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::PrinterSettingsUsePrintingServer, &TPrefValues::PrintingServer, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::PrinterSettingsAlwaysCheckMemory, &TPrefValues::AlwaysCheckMemory, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::YarnsColorComboBox, &TPrefValues::ColourComboBox, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::YarnsWithoutComboBox, &TPrefValues::WithoutComboBox, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::SimulationScisor, &TPrefValues::Scissor, PrefLater));
    k.push_back(PrefTrueFalse(K::SimulationUseFileMapping, &TPrefValues::UseFileMapping, PrefLater));
    k.push_back(PrefTrueFalse(K::SimulationUseFileMappingForYarns, &TPrefValues::YarnFileMapping, PrefAtOnce));
    k.push_back(PrefZeroOne(K::DatasLookup, &TPrefValues::Lookup, PrefAtOnce));
    k.push_back(PrefZeroOne(K::SimulationNewRaising, &TPrefValues::NewRaising, PrefAtOnce));
    k.push_back(PrefZeroOne(K::SimulationShiny, &TPrefValues::Shiny, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::SimulationNeedleLoom, &TPrefValues::NeedleLoom, PrefAtOnce));
    k.push_back(PrefInteger(K::ProductionMaxWeft, &TPrefValues::MaxWeft, PrefAtOnce));
    for (int i = 0; i < PrefHookColourCount; ++i)
      k.push_back({K::HookColours[std::size_t(i)], PrefLater,
                   [i](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
                     // The colour is held as a number and turned back into text by ColourToText
                     // when written. Like the text fields, these keys are not applied to the
                     // running settings.
                     v.HookColours[std::size_t(i)] = f.Colour(*K::HookColours[std::size_t(i)]);
                   },
                   [i](const TPrefValues& v) { return ColourToText(v.HookColours[std::size_t(i)]); }});
    k.push_back(PrefTrueFalse(K::ProductionPlainWeavingForDornier, &TPrefValues::PlainWeavingDornier, PrefAtOnce));
    for (int i = 0; i < PrefUnitCount; ++i)
      k.push_back({K::Units[std::size_t(i)], PrefAtOnce,
                   [i](TPrefValues& v, const TSettingsFile& f, const TDMSettings&) {
                     v.Units[std::size_t(i)] = int(f.Integer(*K::Units[std::size_t(i)]));
                   },
                   [i](const TPrefValues& v) { return std::to_string(v.Units[std::size_t(i)]); }});
    k.push_back(PrefText(K::DatasColletageFolder, &TPrefValues::ColletageFolder, PrefAtOnce));
    k.push_back(PrefText(K::DatasLisageFolder, &TPrefValues::LisageFolder, PrefAtOnce));
    k.push_back(PrefText(K::DatasMECFolder, &TPrefValues::MecFolder, PrefAtOnce));
    k.push_back(PrefText(K::DatasPictureFolder, &TPrefValues::PictureFolder, PrefAtOnce));
    k.push_back(PrefText(K::DatasProductionFolder, &TPrefValues::ProductionFolder, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::YarnsIgnoreFor2D, &TPrefValues::Ignore2D, PrefAtOnce));
    k.push_back(PrefInteger(K::PrinterSettingsCacheMemory, &TPrefValues::CacheMemory, PrefAtOnce));
    k.push_back(PrefInteger(K::SimulationMapping, &TPrefValues::Mapping, PrefAtOnce));
    k.push_back(PrefInteger(K::SimulationPileRelief, &TPrefValues::PileRelief, PrefAtOnce));
    // The dialog shows the running limit, not the file's.
    k.push_back({&K::SimulationMemoryLimit, PrefAtOnce,
                 [](TPrefValues& v, const TSettingsFile&, const TDMSettings& running) {
                   // An untouched close therefore writes the limit in use over the file's: with
                   // 2048 in the file and 1024 running, the dialog shows 1024 and stores 1024.
                   v.MemoryLimit = running.SimulationMemoryLimit;
                 },
                 [](const TPrefValues& v) { return std::to_string(v.MemoryLimit); }});
    // Has to stay PrefLater: WritePreferences compares the new choice with
    // running.CompressYarnImages after applying the other rows, and asks for a restart when they
    // differ.
    k.push_back(PrefTrueFalse(K::SimulationCompressYarnInMemory, &TPrefValues::CompressYarn, PrefLater));
    k.push_back(PrefTrueFalse(K::SimulationPreciseDensities, &TPrefValues::PreciseDensities, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::YarnsRoundNumber, &TPrefValues::RoundNumber, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::YarnsCompositionForRawFabrics, &TPrefValues::RawComposition, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::PrinterSettingsResamplePrintOutputs, &TPrefValues::ResamplePrint, PrefLater));
    k.push_back(PrefTrueFalse(K::VerificationsMultiple, &TPrefValues::CheckMultiple, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::VerificationsYarnUsed, &TPrefValues::CheckYarnUsed, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::VerificationsMultipleTheading, &TPrefValues::CheckMultipleThreading, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::VerificationsOdd, &TPrefValues::CheckOdd, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::VerificationsShaftNotUsed, &TPrefValues::CheckShaftNotUsed, PrefAtOnce));
    k.push_back(PrefTrueFalse(K::VerificationsMultipleSelvedges, &TPrefValues::CheckMultipleSelvedges, PrefAtOnce));
    k.push_back(PrefInteger(K::SimulationDisplayResolution, &TPrefValues::DisplayResolution, PrefAtOnce));
    k.push_back(PrefInteger(K::SimulationPrinterResolution, &TPrefValues::PrinterResolution, PrefAtOnce));
    k.push_back(PrefZeroOne(K::SimulationOptimizedDPI, &TPrefValues::OptimizedDpi, PrefAtOnce));
    k.push_back(PrefInteger(K::SimulationMethod, &TPrefValues::Method, PrefAtOnce));
    k.push_back(PrefInteger(K::YarnsSize, &TPrefValues::YarnSize, PrefAtOnce));
    k.push_back(PrefInteger(K::YarnsVariation, &TPrefValues::YarnVariation, PrefAtOnce));
    return k;
  }();
  return keys;
}

}  // namespace

// The rows run in table order on one TPrefValues, so a reader may use members filled by earlier
// rows. Nothing is written, either to the file or to the running settings.
TPrefValues ReadPreferences(const TSettingsFile& f, const TDMSettings& running) {
  TPrefValues v;
  for (const auto& k : PrefKeys())
    if (k.Read) k.Read(v, f, running);
  return v;
}

TPrefCloseOutcome WritePreferences(const TPrefValues& v, TSettingsFile& file, TDMSettings& running,
                                   const TPrefCloseContext& context) {
  // Every key is set, including those the user did not change and those that take effect later, so
  // after a close the file holds an explicit text for each row.
  for (const auto& k : PrefKeys()) file.WriteText(*k.Key, k.Write(v));

  // One batch: a refused write stores nothing and changes nothing.
  try {
    file.Commit();
  } catch (const EFileError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    // Leaves before the apply loop, so the running settings, the fabric and the print redirection
    // still match what was in force before the close.
    return TPrefCloseOutcome::WriteRefused;
  }

  // Runs after the commit and is given the file rather than v, so the running values come from the
  // texts just stored. The machine facts come from the caller's context.
  for (const auto& k : PrefKeys())
    if (k.Apply) ApplyStartupSetting(file, k.Key->Section, k.Key->Key, context.Machine, running);
  if (context.Fabric) {
    // The fabric keeps the two parts apart: YarnFolder receives the main folder and YarnSubFolder
    // the path from there. "/data/main" and "/data/main/yarns" give "yarns"; a folder that shares
    // only the root is held whole in YarnSubFolder.
    context.Fabric->YarnSubFolder = RelativeYarnFolder(v.MainFolder, v.YarnFolder);
    context.Fabric->YarnFolder = v.MainFolder;
  }
  // Tests the flag as the loop above left it, so a server switched on in this close is installed
  // at once. Without an installer the flag stays on and no message appears.
  if (running.UsePrintingServer && context.InstallPrintRedirection && !context.InstallPrintRedirection()) {
    UI().ShowMessage(PrefPrintServerMessage, TMsgKind::Warning);
    // Only the running flag is cleared. The file keeps the user's choice, as the commit is already
    // done.
    running.UsePrintingServer = false;
  }
  // The start-up value stays, so the request comes at every close until a restart.
  if (v.CompressYarn != running.CompressYarnImages) UI().ShowMessage(PrefRestartMessage, TMsgKind::Information);
  // Also returned after the printing-server warning or the restart notice: both are only messages,
  // and the file has been written by then.
  return TPrefCloseOutcome::Saved;
}

// Writes the same keys as the first rows of PrefKeys, by index, and sets no others, so changes
// made elsewhere in the dialog still wait for its close. No running value changes either, in line
// with those rows being PrefLater.
bool SavePreferenceFields(const std::array<std::string, PrefFieldCount>& fields, TSettingsFile& file) {
  for (int i = 0; i < PrefFieldCount; ++i) file.WriteText(*SettingKey::Fields[std::size_t(i)], fields[std::size_t(i)]);
  try {
    file.Commit();
  } catch (const EFileError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    // The message has already been shown, so the caller needs only the result.
    return false;
  }
  return true;
}
