#include "shell/Preferences.h"

#include <filesystem>
#include <vector>

#include "document/FabricDocument.h"
#include "document/StartupSettings.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

const std::array<const char*, PrefHookColourCount> PrefHookColourKeys = {
    "Unused Hook",   "Selvedges Hook",   "Distributor Hook",  "Regulator Hook", "Design Hook",
    "Function Hook", "Left Border Hook", "Right Border Hook", "Fringe Hook"};
const std::array<const char*, PrefUnitCount> PrefUnitKeys = {"Density", "Width", "Lenght", "MetricWeight",
                                                             "Consumption"};

std::function<bool()>& PrintServerRedirectionInstaller() {
  static std::function<bool()> installer;
  return installer;
}

namespace {

std::filesystem::path PrefNormalFolder(const std::string& folder) {
  std::filesystem::path p = std::filesystem::path(folder).lexically_normal();
  // "/a/b/" and "/a/b" are one folder.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

std::string PrefFolderText(const std::filesystem::path& p) { return p.generic_string(); }

}  // namespace

std::string RelativeYarnFolder(const std::string& referenceFolder, const std::string& yarnFolder) {
  if (yarnFolder.empty()) return {};
  std::filesystem::path folder = PrefNormalFolder(yarnFolder);
  if (!folder.is_absolute() || referenceFolder.empty()) return yarnFolder;
  std::filesystem::path reference = PrefNormalFolder(referenceFolder);
  if (!reference.is_absolute()) return yarnFolder;
  // Components after the root in common.
  auto r = reference.begin(), f = folder.begin();
  int common = 0;
  for (; r != reference.end() && f != folder.end() && *r == *f; ++r, ++f) ++common;
  // Only the root in common: another "drive", kept whole.
  if (common <= 1) return PrefFolderText(folder);
  std::filesystem::path rel;
  for (; r != reference.end(); ++r) rel /= "..";
  for (; f != folder.end(); ++f) rel /= *f;
  return PrefFolderText(rel);
}

std::string ShownYarnFolder(const std::string& referenceFolder, const std::string& stored) {
  std::filesystem::path s(stored);
  if (s.is_absolute()) return stored;
  if (referenceFolder.empty()) return stored;
  if (stored.empty()) return PrefFolderText(PrefNormalFolder(referenceFolder));
  return PrefFolderText(PrefNormalFolder((std::filesystem::path(referenceFolder) / s).string()));
}

TPrefValues ReadPreferences(const TSettingsFile& f, const TDMSettings& running) {
  TPrefValues v;
  for (int i = 0; i < PrefFieldCount; ++i) v.Fields[i] = f.Text("Fields", "Text" + std::to_string(i + 1));
  v.MainFolder = f.Text("Datas", "Folder");
  v.PrinterFolder = f.Text("Printer", "Folder");
  v.MultiFabricFolder = f.Text("Printer", "Multi fabric Folder");
  v.IgnoreFolder = f.Text("Datas", "Ignore Folder");
  v.YarnFolder = ShownYarnFolder(v.MainFolder, f.Text("Datas", "Yarns"));
  v.HarnessFolder = f.Text("Harness", "Folder");
  v.FirstEnd = f.TrueFalse("Display", "Premier Fil A Droite") ? 1 : 0;
  v.DraftingShaft = f.TrueFalse("Display", "Premier Cadre En Haut") ? 1 : 0;
  v.PegPlanShaft = f.TrueFalse("Display", "Premier Cadre a Droite") ? 1 : 0;
  v.Selvedges = f.TrueFalse("Selvedges", "Independant") ? 0 : 1;
  v.SeparationLines = int(f.Integer("Display", "Lignes de separation"));
  v.ShadedMethod = int(f.Integer("Jacquard", "ShadedMethod"));
  v.NewRaising = f.ZeroOne("Simulation", "New raising");
  // A missing "Number of Core" shows the item start-up ran with, so that an
  // untouched close keeps the worker count.
  v.CoreItem = f.TrueFalse("Simulation", "Disable multi cores") ? 1 : int(f.Integer("Simulation", "Number of Core"));
  v.HairAngle = int(f.Integer("Simulation", "Hair angle"));
  v.ColourComboBox = f.TrueFalse("Yarns", "Color ComboBox");
  v.SameName = f.TrueFalse("Blanket", "Same Name");
  v.ColorweaveInverted = f.TrueFalse("ColorWeave Import", "Inverted Shafts");
  v.ShowWeaveRepeat = f.Text("Display", "Show Weave Repeat") == "False" ? 1 : 0;
  v.UseSpool = f.TrueFalse("Printer Settings", "Use ZQ-Spool");
  v.PrintingServer = f.TrueFalse("Printer Settings", "Use Printing Server");
  v.AlwaysCheckMemory = f.TrueFalse("Printer Settings", "Always Check Memory");
  v.WithoutComboBox = f.TrueFalse("Yarns", "Without ComboBox");
  v.MaxWeft = int(f.Integer("Production", "Max weft"));
  v.ShowWindowCount = f.TrueFalse("Verifications", "Show number of windows");
  v.CompressYarn = f.TrueFalse("Simulation", "Compress Yarn in memory");
  v.YarnFileMapping = f.TrueFalse("Simulation", "Use FileMapping for Yarns");
  v.Scissor = f.TrueFalse("Simulation", "Scisor");
  v.NeedleLoom = f.TrueFalse("Simulation", "Needle Loom");
  v.UseFileMapping = f.TrueFalse("Simulation", "Use File Mapping");
  v.SecureMemoryStack = f.TrueFalse("Simulation", "Secure memory Stack");
  v.DisplayResolution = int(f.Integer("Simulation", "Display Resolution"));
  v.PrinterResolution = int(f.Integer("Simulation", "Printer Resolution"));
  v.OptimizedDpi = f.ZeroOne("Simulation", "OptimizedDPI");
  v.MemoryLimit = running.SimulationMemoryLimit;
  v.Method = int(f.Integer("Simulation", "Method"));
  v.RoundNumber = f.TrueFalse("Yarns", "Round number");
  v.RawComposition = f.TrueFalse("Yarns", "Composition for Raw fabrics");
  v.Shiny = f.ZeroOne("Simulation", "Shiny");
  for (int i = 0; i < PrefUnitCount; ++i) v.Units[i] = int(f.Integer("Units", PrefUnitKeys[i]));
  for (int i = 0; i < PrefHookColourCount; ++i) v.HookColours[i] = f.Colour("Production", PrefHookColourKeys[i]);
  v.PlainWeavingDornier = f.TrueFalse("Production", "plain weaving for Dornier");
  v.ColletageFolder = f.Text("Datas", "Colletage Folder");
  v.LisageFolder = f.Text("Datas", "Lisage Folder");
  v.MecFolder = f.Text("Datas", "MEC Folder");
  v.PictureFolder = f.Text("Datas", "Picture Folder");
  v.ProductionFolder = f.Text("Datas", "Production Folder");
  v.Ignore2D = f.TrueFalse("Yarns", "Ignore for 2D");
  v.CacheMemory = int(f.Integer("Printer Settings", "Cache Memory"));
  v.Mapping = int(f.Integer("Simulation", "Mapping"));
  v.PreciseDensities = f.TrueFalse("Simulation", "Precise Densities");
  v.PileRelief = int(f.Integer("Simulation", "Pile Relief"));
  v.ResamplePrint = f.TrueFalse("Printer Settings", "Resample Print outputs");
  v.CheckMultiple = f.TrueFalse("Verifications", "Multiple");
  v.CheckYarnUsed = f.TrueFalse("Verifications", "Yarn used");
  v.CheckMultipleThreading = f.TrueFalse("Verifications", "Multiple Theading");
  v.CheckOdd = f.TrueFalse("Verifications", "Odd");
  v.CheckShaftNotUsed = f.TrueFalse("Verifications", "Shaft Not Used");
  v.CheckMultipleSelvedges = f.TrueFalse("Verifications", "Multiple Selvedges");
  v.YarnSize = int(f.Integer("Yarns", "Size"));
  v.YarnVariation = int(f.Integer("Yarns", "variation"));
  v.Lookup = f.ZeroOne("Datas", "Lookup");
  return v;
}

namespace {

// The keys of one close, in the dialog's order; Apply marks those whose
// running value changes at once.
class TPrefBatch {
public:
  explicit TPrefBatch(TSettingsFile& file) : file_(file) {}
  struct TKey {
    std::string Section, Key;
    bool Apply;
  };
  void Text(const char* s, const std::string& k, const std::string& v, bool apply) {
    file_.WriteText(s, k, v);
    keys_.push_back({s, k, apply});
  }
  void TrueFalse(const char* s, const char* k, bool v, bool apply) { Text(s, k, v ? "True" : "False", apply); }
  void ZeroOne(const char* s, const char* k, bool v, bool apply) { Text(s, k, v ? "1" : "0", apply); }
  void Integer(const char* s, const char* k, std::int64_t v, bool apply) { Text(s, k, std::to_string(v), apply); }
  const std::vector<TKey>& Keys() const { return keys_; }

private:
  TSettingsFile& file_;
  std::vector<TKey> keys_;
};

constexpr bool PrefAtOnce = true, PrefLater = false;

}  // namespace

TPrefCloseOutcome WritePreferences(const TPrefValues& v, TSettingsFile& file, TDMSettings& running,
                                   const TPrefCloseContext& context) {
  TPrefBatch b(file);
  for (int i = 0; i < PrefFieldCount; ++i) b.Text("Fields", "Text" + std::to_string(i + 1), v.Fields[i], PrefLater);
  b.Text("Datas", "Folder", v.MainFolder, PrefAtOnce);
  b.Text("Printer", "Folder", v.PrinterFolder, PrefAtOnce);
  b.Text("Printer", "Multi fabric Folder", v.MultiFabricFolder, PrefAtOnce);
  b.Text("Datas", "Ignore Folder", v.IgnoreFolder, PrefAtOnce);
  const std::string yarnSubFolder = RelativeYarnFolder(v.MainFolder, v.YarnFolder);
  b.Text("Datas", "Yarns", yarnSubFolder, PrefAtOnce);
  b.Text("Harness", "Folder", v.HarnessFolder, PrefAtOnce);
  b.Integer("Jacquard", "ShadedMethod", v.ShadedMethod, PrefAtOnce);
  b.TrueFalse("Display", "Premier Fil A Droite", v.FirstEnd == 1, PrefAtOnce);
  b.TrueFalse("Display", "Premier Cadre En Haut", v.DraftingShaft == 1, PrefAtOnce);
  b.TrueFalse("Display", "Premier Cadre a Droite", v.PegPlanShaft == 1, PrefAtOnce);
  b.Integer("Display", "Lignes de separation", v.SeparationLines, PrefAtOnce);
  b.TrueFalse("Selvedges", "Independant", v.Selvedges == 0, PrefAtOnce);
  b.TrueFalse("Simulation", "Disable multi cores", false, PrefLater);
  b.Integer("Simulation", "Number of Core", v.CoreItem, PrefAtOnce);
  b.Integer("Simulation", "Hair angle", v.HairAngle, PrefAtOnce);
  b.TrueFalse("Blanket", "Same Name", v.SameName, PrefAtOnce);
  b.TrueFalse("Simulation", "Secure memory Stack", v.SecureMemoryStack, PrefAtOnce);
  b.TrueFalse("Display", "Show Weave Repeat", v.ShowWeaveRepeat != 1, PrefAtOnce);
  b.TrueFalse("Verifications", "Show number of windows", v.ShowWindowCount, PrefLater);
  b.TrueFalse("Printer Settings", "Use ZQ-Spool", v.UseSpool, PrefAtOnce);
  b.TrueFalse("ColorWeave Import", "Inverted Shafts", v.ColorweaveInverted, PrefAtOnce);
  b.TrueFalse("Printer Settings", "Use Printing Server", v.PrintingServer, PrefAtOnce);
  b.TrueFalse("Printer Settings", "Always Check Memory", v.AlwaysCheckMemory, PrefAtOnce);
  b.TrueFalse("Yarns", "Color ComboBox", v.ColourComboBox, PrefAtOnce);
  b.TrueFalse("Yarns", "Without ComboBox", v.WithoutComboBox, PrefAtOnce);
  b.TrueFalse("Simulation", "Scisor", v.Scissor, PrefLater);
  b.TrueFalse("Simulation", "Use File Mapping", v.UseFileMapping, PrefLater);
  b.TrueFalse("Simulation", "Use FileMapping for Yarns", v.YarnFileMapping, PrefAtOnce);
  b.ZeroOne("Datas", "Lookup", v.Lookup, PrefAtOnce);
  b.ZeroOne("Simulation", "New raising", v.NewRaising, PrefAtOnce);
  b.ZeroOne("Simulation", "Shiny", v.Shiny, PrefAtOnce);
  b.TrueFalse("Simulation", "Needle Loom", v.NeedleLoom, PrefAtOnce);
  b.Integer("Production", "Max weft", v.MaxWeft, PrefAtOnce);
  for (int i = 0; i < PrefHookColourCount; ++i)
    b.Text("Production", PrefHookColourKeys[i], ColourToText(v.HookColours[i]), PrefLater);
  b.TrueFalse("Production", "plain weaving for Dornier", v.PlainWeavingDornier, PrefAtOnce);
  for (int i = 0; i < PrefUnitCount; ++i) b.Integer("Units", PrefUnitKeys[i], v.Units[i], PrefAtOnce);
  b.Text("Datas", "Colletage Folder", v.ColletageFolder, PrefAtOnce);
  b.Text("Datas", "Lisage Folder", v.LisageFolder, PrefAtOnce);
  b.Text("Datas", "MEC Folder", v.MecFolder, PrefAtOnce);
  b.Text("Datas", "Picture Folder", v.PictureFolder, PrefAtOnce);
  b.Text("Datas", "Production Folder", v.ProductionFolder, PrefAtOnce);
  b.TrueFalse("Yarns", "Ignore for 2D", v.Ignore2D, PrefAtOnce);
  b.Integer("Printer Settings", "Cache Memory", v.CacheMemory, PrefAtOnce);
  b.Integer("Simulation", "Mapping", v.Mapping, PrefAtOnce);
  b.Integer("Simulation", "Pile Relief", v.PileRelief, PrefAtOnce);
  b.Integer("Simulation", "Memory Limit", v.MemoryLimit, PrefAtOnce);
  b.TrueFalse("Simulation", "Compress Yarn in memory", v.CompressYarn, PrefLater);
  b.TrueFalse("Simulation", "Precise Densities", v.PreciseDensities, PrefAtOnce);
  b.TrueFalse("Yarns", "Round number", v.RoundNumber, PrefAtOnce);
  b.TrueFalse("Yarns", "Composition for Raw fabrics", v.RawComposition, PrefAtOnce);
  b.TrueFalse("Printer Settings", "Resample Print outputs", v.ResamplePrint, PrefLater);
  b.TrueFalse("Verifications", "Multiple", v.CheckMultiple, PrefAtOnce);
  b.TrueFalse("Verifications", "Yarn used", v.CheckYarnUsed, PrefAtOnce);
  b.TrueFalse("Verifications", "Multiple Theading", v.CheckMultipleThreading, PrefAtOnce);
  b.TrueFalse("Verifications", "Odd", v.CheckOdd, PrefAtOnce);
  b.TrueFalse("Verifications", "Shaft Not Used", v.CheckShaftNotUsed, PrefAtOnce);
  b.TrueFalse("Verifications", "Multiple Selvedges", v.CheckMultipleSelvedges, PrefAtOnce);
  b.Integer("Simulation", "Display Resolution", v.DisplayResolution, PrefAtOnce);
  b.Integer("Simulation", "Printer Resolution", v.PrinterResolution, PrefAtOnce);
  b.ZeroOne("Simulation", "OptimizedDPI", v.OptimizedDpi, PrefAtOnce);
  b.Integer("Simulation", "Method", v.Method, PrefAtOnce);
  b.Integer("Yarns", "Size", v.YarnSize, PrefAtOnce);
  b.Integer("Yarns", "variation", v.YarnVariation, PrefAtOnce);

  // One batch: a refused write stores nothing and changes nothing.
  try {
    file.Commit();
  } catch (const EFileError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return TPrefCloseOutcome::WriteRefused;
  }

  for (const auto& k : b.Keys())
    if (k.Apply) ApplyStartupSetting(file, k.Section, k.Key, context.Machine, running);
  if (context.Fabric) {
    context.Fabric->YarnSubFolder = yarnSubFolder;
    context.Fabric->YarnFolder = v.MainFolder;
  }
  if (running.UsePrintingServer && context.InstallPrintRedirection && !context.InstallPrintRedirection()) {
    UI().ShowMessage(PrefPrintServerMessage, TMsgKind::Warning);
    running.UsePrintingServer = false;
  }
  // The start-up value stays, so the request comes at every close until a restart.
  if (v.CompressYarn != running.CompressYarnImages) UI().ShowMessage(PrefRestartMessage, TMsgKind::Information);
  return TPrefCloseOutcome::Saved;
}

bool SavePreferenceFields(const std::array<std::string, PrefFieldCount>& fields, TSettingsFile& file) {
  for (int i = 0; i < PrefFieldCount; ++i) file.WriteText("Fields", "Text" + std::to_string(i + 1), fields[i]);
  try {
    file.Commit();
  } catch (const EFileError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
  return true;
}
