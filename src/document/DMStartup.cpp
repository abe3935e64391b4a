// Creation and destruction of the data module: folders, settings, colour
// profiles, the empty fabric, the shared pictures, the database, and the
// hand-over to the main window; at the end the scratch tables, the private
// temporary folder and everything creation made go again.
#include <filesystem>
#include <random>
#include <sys/stat.h>

#include "colour/CMProfile.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/SharedPictures.h"
#include "document/StartupProfiles.h"
#include "document/WindowsMemoryInfo.h"
#include "imaging/ZDataBitMap.h"
#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "document/MainWindowHooks.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolders.h"

namespace {

// Position i stands for language number i + 1, as StartupSteps compares it. The empty strings hold
// the places of numbers 4 and 6, which have no action to check; taking one out would shift every
// language after it.
constexpr const char* LanguageActions[] = {"French", "English", "German", "", "Spanish", "", "Turkish", "Chinese"};

// The private folder goes under the user's temporary folder; one made
// elsewhere before the settings were known is dropped while still empty.
void MovePrivateTempFolderUnder(const std::string& tempFolder) {
  SetTempBase(tempFolder);
  std::string current = PrivateTempFolder();
  // The rfind from position 0 is a starts-with test: with "/tmp/u/" as the target, a private
  // folder "/tmp/u/x" stays. A target that doesn't exist leaves the current folder in use.
  if (current.empty() || current.rfind(tempFolder, 0) == 0 || !DirectoryExists(tempFolder)) return;
  std::error_code ec;
  // A folder that can't be read counts as not empty, so it is kept rather than removed.
  if (std::filesystem::is_empty(current, ec) && !ec) {
    RemovePrivateTempFolder();
    PrivateTempFolder();
  }
}

// Lab bytes of a screen colour, through the display profile or by the sRGB conversion while none
// is loaded. The profile is looked up at each call, so the function installed as ColourToLab
// follows a later change of DisplayProfile.
TLabBytes DisplayLab(TColor colour) {
  if (!DisplayProfile) return SrgbToLabBytes(colour);
  TLabBytes lab;
  DisplayProfile->RGBToLab(RedOf(colour), GreenOf(colour), BlueOf(colour), lab[0], lab[1], lab[2]);
  return lab;
}

// Empties the document's picture pointers but leaves the document itself in place, so
// DataModuleDestroy can release images without replacing the fabric.
void ReleaseDocumentPictures(TFabricDocument& d) {
  d.MixerImage.reset();
  d.DesignImage.reset();
  d.DesignPickStrip.reset();
  d.DesignEndStrip.reset();
  d.TowelLayerImage.reset();
  d.FinalWeaveMap.reset();
  d.FinalWeavePickStrip.reset();
  d.FinalWeaveEndStrip.reset();
  d.FinalSelvedgeMap.reset();
  d.FinalDesignPreview.reset();
  for (auto& w : d.SelvedgeWeaves) w.reset();
  for (auto& colour : d.JacquardCellWeaves)
    for (auto& layer : colour)
      for (auto& cell : layer) cell.reset();
  // The yarn records stay with their other values; only the picture pointers in them are cleared.
  for (auto* yarns : {&d.WarpYarnParams, &d.WeftYarnParams})
    for (auto& colourway : *yarns)
      colourway.ForEachHeld([](TParamYarnImage& y) { y.Picture = y.PicturePart2 = y.PicturePart3 = y.Picture32 = nullptr; });
}

}  // namespace

// Made at the first request. DataModuleDestroy drops the set, so a second start gets a new one
// here.
TSharedPictures& TDM::Pictures() {
  if (!pictures_) pictures_ = std::make_shared<TSharedPictures>();
  return *pictures_;
}

// Puts a new default fabric in place of the current document. It is filled before ReplaceDocument
// hands it over, and the Repeat calls come afterwards because they work on the document then in
// place.
void TDM::SetEmptyFabricStartValues(std::uint32_t colourSeed) {
  auto fresh = std::make_unique<TFabricDocument>(colourSeed, ColourToLab);
  fresh->ReedDents = std::int32_t(delphi::Round(double(fresh->ReedNumber * fresh->ReedSpace)));
  fresh->YarnFolder = Settings.DefaultYarnFolder;
  fresh->YarnSubFolder = Settings.DefaultYarnSubFolder;
  fresh->FabricFileName = LangText("IDS_880");
  ReplaceDocument(std::move(fresh));
  RepeatDenting();
  RepeatRegulator();
  RepeatDensityPattern();
  // The snapshot has to follow the new fabric, or an undo would write the previous document's
  // sequences into it. Taking it also raises the modified flag, which is why the flag is cleared
  // last.
  TakeUndoSnapshot();
  SetModified(false);
}

// Chooses the printer profile first, because the display may share it. On failure the reason has
// been shown and the result is false; ColourToLab is switched only once both profiles are there.
bool TDM::LoadStartupProfiles() {
  auto progress = [this](TCMProfile&, std::int32_t percent) { ProfileLoadProgress(percent); };
  auto& s = Settings;
  // Cleared first so that a failed load can't leave the answer of an earlier start.
  s.NamedPrinterProfile = false;
  auto printer = ChooseProfile(s.PrinterProfileFiles[0], ProfileFallbacks(s.SystemFolder, "OldPrinter.cmp"), progress);
  ResetProgress();
  if (!printer.Profile) {
    UI().ShowMessage(printer.Message, TMsgKind::Error);
    return false;
  }
  s.NamedPrinterProfile = printer.Named;
  PrinterProfile = printer.Profile;
  // Equal settings need one load only. Two empty settings are equal as well: the display then
  // takes the profile chosen for the printer and "OldDisplay.cmp" isn't tried.
  s.DisplayProfileShared = s.DisplayProfileFile == s.PrinterProfileFiles[0];
  if (s.DisplayProfileShared) {
    DisplayProfile = PrinterProfile;
  } else {
    auto display = ChooseProfile(s.DisplayProfileFile, ProfileFallbacks(s.SystemFolder, "OldDisplay.cmp"), progress);
    ResetProgress();
    if (!display.Profile) {
      UI().ShowMessage(display.Message, TMsgKind::Error);
      return false;
    }
    // Two settings that come to one file share one object.
    s.DisplayProfileShared = display.File == printer.File;
    DisplayProfile = s.DisplayProfileShared ? PrinterProfile : display.Profile;
  }
  ColourToLab = DisplayLab;
  return true;
}

// The steps depend on each other: settings need the folders, captions the language, the chart name
// the printer profile, and the new fabric the colour conversion. False means that a message has
// been shown already; exceptions go on to DataModuleCreate.
bool TDM::StartupSteps() {
  auto& s = Settings;
  auto& hooks = MainWindowHooks();
  auto& pictures = Pictures();
  WindowsMemoryInfo().Refresh();

  // Folders of this user; the data root is made on the first run.
  TSettingsFolders folders = TSettingsFolders::ForCurrentUser();
  s.SettingsFolder = folders.SettingsFolder;
  s.AppDataProductFolder = folders.AppDataProductFolder;
  s.ReportDesignerSettingsFile = s.AppDataProductFolder + "Designer ZA-Zavuv.ini";
  CloseDatabase();
  BasePalette16 = BuildBasePalette16();
  s.DocumentsFolder = GetDocumentsFolder();
  s.DataRootFolder = folders.DataRootFolder;
  ForceDirectories(s.DataRootFolder);
  s.SystemFolder = ResourcesFolder();
  std::error_code ec;
  // On Linux this link leads to the running program. If it can't be read, the error code keeps it
  // from throwing and the program folder stays empty.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  s.ProgramFolder = ec ? std::string() : IncludeTrailingSlash(exe.parent_path().string());

  TSettingsFile source(folders.SettingsFileName(), folders);
  // A MachineFacts function, when one is set, takes the place of the query of the real machine.
  ReadStartupSettings(source, MachineFacts ? MachineFacts() : CurrentMachineFacts(), s);

  // Has to come before the first LangText below, so that the captions are in the chosen language.
  TTranslationStore::Instance().SetLanguage(s.Language);
  // Exactly one action at most ends up checked: language 3 checks "German" and unchecks the
  // others.
  for (int i = 0; i < 8; ++i)
    if (*LanguageActions[i]) hooks.SetActionChecked(LanguageActions[i], s.Language == i + 1);
  siLangDatasChangeLanguage();

  // Actions are numbered from 1, the settings from 0. An empty setting shows the text IDS_738
  // instead of a file name and passes false as the last argument.
  for (int i = 0; i < PrinterProfileFileCount; ++i) {
    const std::string& f = s.PrinterProfileFiles[i];
    std::string caption = LangText("IDS_739") + (f.empty() ? LangText("IDS_738") : ExtractFileName(f));
    Notify([&](IFabricObserver& o) { o.SetProfileAction(i + 1, caption, caption, !f.empty()); });
  }

  if (!LoadStartupProfiles()) return false;

  // For these markers only the presence of the file counts; nothing is read from them here.
  s.HarnessCodeEnabled = FileExists(IncludeTrailingSlash(s.HarnessFolder) + "kvp.plg");
  s.NoAdvertisingMarkerPath = s.SystemFolder + "NoAdvertissement.dat";
  s.BrevelleVariant = FileExists(s.SystemFolder + "Brevelle.dat");
  s.TournelleVariant = FileExists(s.SystemFolder + "Tournelle.dat");

  // NamedPrinterProfile is set by LoadStartupProfiles, so the chart can't be chosen earlier.
  s.ColourChartFileName = s.NamedPrinterProfile ? "Profiled LABChart.crt" : "LABChart.crt";
  s.ColourChartPath = FindColourChartFile(s.ColourChartFileName, s.SystemFolder);
  // Both are needed: a chart file that was found and the exact setting text "Optimized".
  s.OptimizedColourChart = !s.ColourChartPath.empty() && source.Text("Printer Settings", "Chart") == "Optimized";
  hooks.SetNeedleLoomMark(s.NeedleLoomMode);
  if (s.OptimizedColourChart) {
    try {
      // Only EWeaveError gets the chart's own message; other exceptions are reported by
      // DataModuleCreate with their own text.
      LoadColourChart();
    } catch (const EWeaveError&) {
      ShowLangMessage("IDS_1067", {}, TMsgKind::Error);
      return false;
    }
  }

  ColourLibraries.clear();
  // One level only: the user's temporary folder lies in a folder of theirs.
  if (!DirectoryExists(s.TempFolder)) ::mkdir(s.TempFolder.c_str(), 0700);
  // Must follow the mkdir, since the move does nothing while the target is missing. If the folder
  // couldn't be made, the private folder stays where it was.
  MovePrivateTempFolderUnder(s.TempFolder);

  // Comes before the images below are attached, because it replaces the whole document and they
  // would go with the old one.
  SetEmptyFabricStartValues(std::random_device{}());
  Doc().MixerImage = std::make_shared<TZBitmap>();
  ResetMixerImage(*Doc().MixerImage);

  for (int i = 0; i < 4; ++i) {
    LoadImageResourceToZBitmap("CRINKLE" + std::to_string(i + 1), pictures.CrinkleTextures[i]);
    pictures.CrinkleDataBitmaps[i] = TransposeToDataBitmap(pictures.CrinkleTextures[i]);
  }
  {
    TDibImage fibre;
    LoadDibResource("FIBER", fibre);
    int w = fibre.GetWidth(), h = fibre.GetHeight();
    // Ten times the source in both directions: a 64 x 64 fibre picture gives 640 x 640 pixels in
    // 256 greys.
    pictures.FibreTexture.CreateDib(10 * w, 10 * h, 8, BI_RGB, 256);
    pictures.FibreTexture.SetGreyPalette();
    pictures.FibreTexture.Stretch(fibre, 0, 0, w, h, 0, 0, 10 * w, 10 * h);
  }
  LoadPngResourceToBitmap32("JC6", pictures.Jc6Overlay);
  LoadDibResource("CR_UP", pictures.ArrowUp);
  LoadDibResource("CR_DOWN", pictures.ArrowDown);
  LoadDibResource("CR_LEFT", pictures.ArrowLeft);
  LoadDibResource("CR_RIGHT", pictures.ArrowRight);
  LoadDibResource("PREVIEW123", pictures.DefaultThumbnail);
  LoadDibResource("PREVIEW32", pictures.DefaultPreviewPicture);
  // Empty pictures instead of null pointers, so each place holds an object from the start.
  for (auto& p : pictures.DesignColourPictures) p = std::make_shared<TDibImage>();

  Doc().DesignImage = std::make_shared<TZDataBitMap>();
  Doc().FinalWeaveMap = std::make_shared<TZDataBitMap>();
  TakeUndoSnapshot();
  SetModified(false);

  if (!s.ColourLibraryFile.empty() && FileExists(s.ColourLibraryFile)) OpenColourLibrary(s.ColourLibraryFile);
  RefreshColourLibraryList();

  OpenDatabase(s.DefaultYarnFolder);
  ResetProgress();

  std::string yarns = DefaultYarnListPath(s);
  if (DirectoryExists(yarns)) {
    s.YarnListFolder = yarns;
    Notify([&](IFabricObserver& o) { o.ScanYarnFolder(yarns); });
  }
  return true;
}

// Does nothing unless DataModuleCreate ran before, so a second call is harmless. The document
// object survives; only its pictures are released.
void TDM::DataModuleDestroy() {
  if (!created_) return;
  created_ = false;
  pictures_.reset();
  CloseDatabase();
  RemovePrivateTempFolder();
  ClearMultiFabricList();
  ColourLibraries.clear();
  ReleaseDocumentPictures(Doc());
  // Conversions asked for after this point go straight to sRGB and no longer involve the profiles
  // released below. A shared profile is held by both pointers and needs both resets.
  ColourToLab = SrgbToLabBytes;
  DisplayProfile.reset();
  PrinterProfile.reset();
}

bool TDM::DataModuleCreate() {
  terminateRequested_ = false;
  // Set before the steps run, so that DataModuleDestroy also cleans up after a start that stopped
  // halfway.
  created_ = true;
  try {
    if (StartupSteps()) return true;
  } catch (const std::exception& e) {
    // A start-up that cannot finish ends the program after saying why.
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
  // Reached by a step that returned false and by an exception alike; both have shown their message
  // by now.
  RequestTerminate();
  return false;
}
