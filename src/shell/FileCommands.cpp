/*
 * Runs the commands that create, open, save, import and export fabrics and their parts. Paths are
 * asked for with requests from FileDialogs, the data module does much of the reading and writing,
 * and MainWindowHooks brings actions, caption, status text and toolbar into line. Commands that
 * replace the whole fabric first pass QueryUnsavedChanges. The object is also an observer of the
 * data module, and FabricFileOpened, FabricFileSaved and ModifiedChanged refresh the window from
 * there. A cancelled dialog gives false, while the peg plan commands can also throw on a file they
 * cannot use.
 */
#include "shell/FileCommands.h"

#include <algorithm>
#include <random>

#include "document/DM.h"
#include "document/formats/PegPlanCardFile.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "frame/FormTranslator.h"
#include "document/MainWindowHooks.h"

namespace {

// Card and picture files are small; refuse anything absurd before reading.
constexpr std::uint64_t MaxCardFileBytes = std::uint64_t(64) << 20;

// What a new fabric or a fabric read makes usable (the picture exports only
// for a dobby fabric, the Colorado import only for a jacquard one).
constexpr const char* DobbyFabricActions[] = {
    "ActSimuler", "ActShowVariantes", "act3D", "ActShowDesigner", "ActImprimer", "ActExportSimul2D",
    "ActPrintOnOnePage", "ActExportLowRes", "actPrintMultipage3D", "ActExportForInkJet", "ActExportImage",
    "ActImprimerPreview", "ActSave", "ActSaveAs", "ActTechnique", "ActData", "ActVar", "ActKeybd"};
constexpr const char* JacquardFabricActions[] = {
    "ActSimuler", "ActShowVariantes", "act3D", "ActShowDesigner", "ActImprimer", "ActPrintOnOnePage",
    "ActExportLowRes", "actPrintMultipage3D", "ActImprimerPreview", "ActImportColorado", "ActSave", "ActSaveAs",
    "ActExport", "ActTechnique", "ActData", "ActVar", "ActKeybd"};

// The search goes on after the inserted text, so a fabric name that itself holds "%s" is not
// replaced again. The text searched for must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// A square start-up fabric of four shafts in plain weave, for when no
// assistant sets one up.
void StartupDobbyFabric(TDM& dm) {
  // The windows go first, while the old fabric they show is still there.
  dm.NotifyObservers([](IFabricObserver& o) { o.CloseFabricWindows(); });
  dm.SetEmptyFabricStartValues(std::random_device{}());
  auto& d = dm.Doc();
  d.ShaftCount = d.PegPlanPicks = 4;
  ResizeMatrix(d.PegPlan, 4, 4);
  // Pick 0 becomes 0 1 0 1 and pick 1 becomes 1 0 1 0, so neighbours always differ.
  for (int p = 0; p < 4; ++p)
    for (int s = 0; s < 4; ++s) d.PegPlan[p][s] = std::uint8_t((p + s) % 2);
}

}  // namespace

// Reads one pixel per crossing: 255 (white) gives 1, anything darker 0. Columns become shafts and
// rows become picks, cut at MaxCardShafts and MaxSequenceEntries, and an empty picture gives a
// plan without cells.
TMatrix PegPlanFromPicture(const TGreyPicture& picture, bool firstShaftAtRight) {
  const std::int32_t width = std::max(picture.Width, 0), height = std::max(picture.Height, 0);
  // Checked before any row pointer is formed; the casts come before the product, so large sizes do
  // not overflow 32 bits.
  if (picture.Pixels.size() < std::size_t(width) * std::size_t(height)) throw ERefusedValue("Picture data too short");
  const std::int32_t shafts = std::min(width, MaxCardShafts);
  const std::int32_t picks = std::min(height, MaxSequenceEntries);
  TMatrix plan(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(shafts), 1));
  for (std::int32_t p = 0; p < picks; ++p) {
    // Pick p is picture row height - 1 - p: the bottom row is woven first.
    const std::uint8_t* row = picture.Pixels.data() + std::size_t(height - 1 - p) * std::size_t(width);
    // In a picture 3 rows high, pick 0 comes from row 2 and pick 2 from row 0, so a picture that
    // is too tall loses its top rows.
    for (std::int32_t c = 0; c < shafts; ++c) {
      // With a width of 5 and the first shaft at the right, shaft 0 reads column 4. Counting
      // starts at the full width, so a picture that is too wide then loses columns at the left.
      const std::int32_t column = firstShaftAtRight ? width - 1 - c : c;
      plan[std::size_t(p)][std::size_t(c)] = row[column] == 255 ? 1 : 0;
    }
  }
  return plan;
}

namespace FileDialogs {
namespace {
// Fills one request. The defaults describe an open dialog without a folder; the last two arguments
// turn it into a save dialog and ask before overwriting. A filter is made of pairs of caption and
// patterns, split by bars, with blanks between the patterns.
TFileDialogRequest Dialog(std::string title, std::string filter, std::string ext, std::string folder = {}, bool save = false,
                     bool confirm = false) {
  TFileDialogRequest s;
  s.Title = std::move(title);
  s.Filter = std::move(filter);
  s.DefaultExt = std::move(ext);
  s.Folder = std::move(folder);
  s.Save = save;
  s.ConfirmOverwrite = confirm;
  return s;
}
}  // namespace

TFileDialogRequest OpenFabric(const std::string& folder) {
  // The fabrics' previews show in the dialog's pane.
  TFileDialogRequest r = Dialog(FormText("MainForm", "OD.Title", "Ouvrir un tissu"), "Fichier Vexa-Weave|*.zqf", "*.zqf", folder);
  r.PicturePreview = true;
  return r;
}
TFileDialogRequest SaveFabric(const std::string& folder, const std::string& fileName) {
  TFileDialogRequest s = Dialog(FormText("DM", "sd.Title", "Sauver un tissu"), "Fichier ZA-Zavuv Summit|*.zqf", "*.zqf", folder, true, true);
  s.FileName = fileName;
  return s;
}
TFileDialogRequest OpenCarton() { return Dialog(FormText("DM", "ODCarton.Title", "Ouvrir un carton"), "Carton armuré|*.crd", "crd"); }
TFileDialogRequest SaveCarton() { return Dialog(FormText("DM", "SDCarton.Title", "Sauver un carton"), "Carton armuré|*.crd", "crd", {}, true, true); }
TFileDialogRequest OpenLisage(const std::string& folder) {
  return Dialog(FormText("DM", "ODLisage.Title", "Ouvrir un lisage"), "Note de lisage|*.ndl", "ndl", folder);
}
TFileDialogRequest SaveLisage(const std::string& folder) {
  return Dialog(FormText("DM", "sdlisage.Title", "Ouvrir un lisage"), "Note de lisage|*.ndl", "ndl", folder, true);
}
TFileDialogRequest SaveHarness(const std::string& folder) {
  return Dialog(FormText("MainForm", "SDHarness.Title", "Sauver le code harnais"), "Fichier Harnais|*.hns", "", folder, true);
}
TFileDialogRequest OpenWeavePicture() {
  TFileDialogRequest r = Dialog(FormText("MainForm", "ODWeave.Title", "Ouvrir une armure"),
      "Images|*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff|Fichier Bitmap|*.bmp|PNG|*.png|JPEG|*.jpg *.jpeg", "");
  r.PicturePreview = true;
  return r;
}
TFileDialogRequest OpenWif() { return Dialog(FormText("MainForm", "odwif.Title", "Ouvrir un fichier WIF"), "Weaving Information File|*.wif", "wif"); }
TFileDialogRequest SaveWif() {
  return Dialog(FormText("MainForm", "SDWif.Title", "Exporter dans un format WIF"), "Weaving Information File|*.wif", "wif", {}, true, true);
}
TFileDialogRequest OpenFif(const std::string& folder) {
  return Dialog(FormText("DM", "ODFIF.Title", "Ouvrir une fiche technique"), "Fabric Information file|*.fif", "fif", folder);
}
TFileDialogRequest SaveFif(const std::string& folder) {
  return Dialog(FormText("DM", "sdFIF.Title", "Sauver une fiche technique"), "Fabric Information file|*.fif", "fif", folder, true, true);
}
TFileDialogRequest OpenDrafting() { return Dialog(FormText("DM", "ODRentrage.Title", "Ouvrir un Rentrage"), "Rentrage ZA-Zavuv Summit|*.dft", "dft"); }
TFileDialogRequest SaveDrafting() {
  return Dialog(FormText("DM", "SDRentrage.Title", "Sauver un Rentrage"), "Rentrage ZA-Zavuv Summit|*.dft", "dft", {}, true, true);
}
TFileDialogRequest SaveDobby() { return Dialog(FormText("MainForm", "SDDobby.Title", "Exporter un tissu simplifié"), "Dobby file|*.dob", "dob", {}, true, true); }
TFileDialogRequest OpenColorweave() { return Dialog(FormText("DM", "ODColorweave.Title", "Importer un fichier Colorweave"), "Fichier Tissu Lectra|*.tis", "tis"); }
TFileDialogRequest OpenXml() { return Dialog(FormText("MainForm", "ODXml.Title", "Importer un fichier XML"), "XML|*.xml", "xml"); }
TFileDialogRequest SaveXml() { return Dialog(FormText("MainForm", "SDXml.Title", "Exporter au format XML"), "XML|*.xml", "xml", {}, true, true); }
}  // namespace FileDialogs

// The data module is given this object's address until the destructor detaches it, so the module
// must outlive this object.
TFileCommands::TFileCommands(TDM& dm) : dm_(dm) { dm_.AttachObserver(this); }
TFileCommands::~TFileCommands() { dm_.DetachObserver(this); }

// True means the caller may replace or drop the fabric. An unmodified one passes without a
// question.
bool TFileCommands::QueryUnsavedChanges() {
  if (!dm_.Modified()) return true;
  std::string text = FormText("MainForm", "SaveChanges", "Le tissu %s a été modifié. Voulez-vous l'enregistrer ?");
  text = ReplaceAll(text, "%s", dm_.Doc().FabricFileName);
  switch (UI().Ask(text, TMsgButtons::YesNoCancel, TMsgKind::Confirmation)) {
    // Save can end in a cancelled Save As dialog, or leave the fabric marked as modified; both
    // stop the caller's command.
    case TAnswer::Yes: return Save() && !dm_.Modified();
    case TAnswer::No: return true;
    default: return false;
  }
}

void TFileCommands::EnableFabricActions(bool jacquard) {
  IMainWindowHooks& hooks = MainWindowHooks();
  if (jacquard)
    for (const char* a : JacquardFabricActions) hooks.SetActionEnabled(a, true);
  else
    for (const char* a : DobbyFabricActions) hooks.SetActionEnabled(a, true);
}

// Shared start of both New commands: asks about unsaved edits, then runs the assistant or, when
// none is set, fills in the start-up fabric. False means the command has to stop.
bool TFileCommands::StartNewFabric(const std::function<bool()>& wizard) {
  if (!QueryUnsavedChanges()) return false;
  if (wizard) {
    // A refused assistant returns here before the windows are closed or the toolbox is hidden.
    if (!wizard()) return false;
    // The old fabric is gone: its own windows (simulation, colourways, 3D) go with it.
    dm_.NotifyObservers([](IFabricObserver& o) { o.CloseFabricWindows(); });
  } else {
    StartupDobbyFabric(dm_);
  }
  MainWindowHooks().SetPanelVisible("WizardToolbox", false);
  return true;
}

// Order counts: StartNewFabric prepares the contents, NewDobbyFabric makes them a dobby fabric,
// and only then are the name and modified state read for the caption.
bool TFileCommands::NewDobby() {
  if (!StartNewFabric(DobbyWizard)) return false;
  IMainWindowHooks& hooks = MainWindowHooks();
  hooks.SetRibbonPartVisible("JacquardToolbar", false);
  dm_.NewDobbyFabric();
  EnableFabricActions(false);
  hooks.RepaintColourBox();
  hooks.SetWindowCaption(FabricCaption(dm_.Doc().FabricFileName, dm_.Modified()));
  hooks.SetStatusText(3, dm_.Doc().FabricFileName);
  // Otherwise Save As would propose the file of the previous fabric.
  saveDialogFileName_.clear();
  // An assistant keeps the old fabric's windows open: they show the new one.
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
    o.TechnicalSectionResize();
    o.TechnicalSectionLayoutViews();
  });
  // The new fabric's workspace: the technical section, opened or brought up.
  hooks.ExecuteAction("ActTechnique");
  return true;
}

bool TFileCommands::NewJacquard() {
  // Without its assistant a jacquard fabric starts from the start-up fabric
  // too; the data module then turns it into the 2 x 2 plain-weave card.
  if (!StartNewFabric(JacquardWizard)) return false;
  IMainWindowHooks& hooks = MainWindowHooks();
  hooks.SetRibbonPartVisible("JacquardToolbar", true);
  // The yarn folders come from the settings and are in place before NewJacquardFabric runs.
  dm_.Doc().YarnFolder = dm_.Settings.DefaultYarnFolder;
  dm_.Doc().YarnSubFolder = dm_.Settings.DefaultYarnSubFolder;
  EnableFabricActions(true);
  hooks.RepaintColourBox();
  dm_.Doc().FabricFileName = LangText("IDS_38");
  // With no path, Save turns into Save As instead of overwriting the previous file.
  dm_.Doc().FabricFilePath.clear();
  hooks.SetWindowCaption(NewFabricCaption(dm_.Doc().FabricFileName));
  hooks.SetStatusText(3, dm_.Doc().FabricFileName);
  saveDialogFileName_.clear();
  dm_.NewJacquardFabric();
  // Set again so that the caption shows the name and modified state as NewJacquardFabric left
  // them.
  hooks.SetWindowCaption(FabricCaption(dm_.Doc().FabricFileName, dm_.Modified()));
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionResize();
    o.TechnicalSectionLayoutViews();
  });
  hooks.ExecuteAction("ActTechnique");
  return true;
}

// Asks about unsaved edits before showing the dialog. The window is brought up to date by
// FabricFileOpened, not here.
bool TFileCommands::Open() {
  if (!QueryUnsavedChanges()) return false;
  auto path = UI().AskFileName(FileDialogs::OpenFabric(dm_.Settings.DefaultYarnFolder));
  if (!path) return false;
  return dm_.LoadFabricFile(*path);
}

bool TFileCommands::OpenRecent(const std::string& path) {
  if (!QueryUnsavedChanges()) return false;
  return dm_.LoadFabricFile(path);
}

// An empty path marks a fabric that has no file of its own, such as a new jacquard or an imported
// one.
bool TFileCommands::Save() {
  const std::string path = dm_.Doc().FabricFilePath;
  if (path.empty()) return SaveAs();
  return dm_.SaveFabricFile(path);
}

// FabricFileSaved remembers the path of a saved file, so the next dialog proposes it.
bool TFileCommands::SaveAs() {
  auto path = UI().AskFileName(FileDialogs::SaveFabric(dm_.Settings.DefaultYarnFolder, saveDialogFileName_));
  if (!path) return false;
  return dm_.SaveFabricFile(*path);
}

// The file is chosen first and unsaved edits are asked about after, so cancelling the dialog
// raises no question.
bool TFileCommands::ImportFile(const TFileDialogRequest& request, const std::function<bool(const std::string&)>& import) {
  auto path = UI().AskFileName(request);
  if (!path) return false;
  return Import([&] { return import(*path); });
}

// Takes any source that replaces the fabric and reports success. When it gives false, the path,
// the actions and the caption are not touched here.
bool TFileCommands::Import(const std::function<bool()>& import) {
  if (!QueryUnsavedChanges()) return false;
  if (!import()) return false;
  auto& d = dm_.Doc();
  // The imported fabric is not the file that was open: Save must ask.
  d.FabricFilePath.clear();
  saveDialogFileName_.clear();
  dm_.SetModified(true);
  IMainWindowHooks& hooks = MainWindowHooks();
  // The kind is read after the import, which may have changed it.
  EnableFabricActions(d.JacquardMode);
  hooks.SetRibbonPartVisible("JacquardToolbar", d.JacquardMode);
  hooks.SetStatusText(3, d.FabricFileName);
  hooks.SetWindowCaption(FabricCaption(d.FabricFileName, dm_.Modified()));
  hooks.RepaintColourBox();
  return true;
}

// An export does not replace the fabric, so unsaved edits are not asked about.
bool TFileCommands::Export(const TFileDialogRequest& request, const std::function<bool(const std::string&)>& write) {
  auto path = UI().AskFileName(request);
  if (!path) return false;
  return write(*path);
}

// The technical section is resized and laid out first, as the plan may have another number of
// shafts or picks; then the fabric is drawn.
void TFileCommands::RedrawPegPlan() {
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionResize();
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
    o.FillLayers();
  });
}

bool TFileCommands::OpenPegPlanCard() {
  auto path = UI().AskFileName(FileDialogs::OpenCarton());
  if (!path) return false;
  // Taken before the document changes, so the old plan can be brought back by undo.
  dm_.TakeUndoSnapshot();
  // A file that gives no bytes ends in the exception, not in a quiet false as a cancelled dialog
  // does.
  auto bytes = ReadFileBytes(*path, MaxCardFileBytes);
  if (!bytes) throw EFileError("Unable to read " + *path);
  // The whole card is read and checked before the document changes.
  ApplyPegPlanCard(ReadPegPlanCard(*bytes), dm_.Doc());
  // Runs after the card is applied, since the drafting has to fit the new number of shafts.
  dm_.ClampDraftingToShafts();
  dm_.RepeatRegulator();
  dm_.RepeatDensityPattern();
  RedrawPegPlan();
  return true;
}

bool TFileCommands::SavePegPlanCard() {
  auto path = UI().AskFileName(FileDialogs::SaveCarton());
  if (!path) return false;
  if (!WriteFileAtomic(*path, WritePegPlanCard(dm_.Doc()))) throw EFileError("Unable to write " + *path);
  return true;
}

bool TFileCommands::PegPlanFromPictureFile() {
  auto path = UI().AskFileName(FileDialogs::OpenWeavePicture());
  if (!path) return false;
  dm_.TakeUndoSnapshot();
  // Without a loader the command gives false, just as for a picture the loader returns nothing
  // for.
  std::optional<TGreyPicture> picture = PictureLoader ? PictureLoader(*path) : std::nullopt;
  if (!picture) return false;
  // Also guarantees that the plan has a first row for plan.front() below.
  if (picture->Width < 1 || picture->Height < 1) throw ERefusedValue("Empty picture: " + *path);
  TMatrix plan = PegPlanFromPicture(*picture, dm_.Settings.FirstShaftAtRight);
  auto& d = dm_.Doc();
  // Both counts are read before the plan is moved into the document; afterwards the local one can
  // no longer supply them.
  d.PegPlanPicks = std::int32_t(plan.size());
  d.ShaftCount = std::int32_t(plan.front().size());
  d.PegPlan = std::move(plan);
  // Ends on shafts the new plan no longer has would weave nothing.
  dm_.ClampDraftingToShafts();
  RedrawPegPlan();
  return true;
}

bool TFileCommands::OpenLisage() {
  auto path = UI().AskFileName(FileDialogs::OpenLisage(dm_.Settings.LisageFolder));
  if (!path) return false;
  // A refused file returns before the fabric is marked as modified.
  if (!dm_.OpenLisageFile(*path)) return false;
  dm_.SetModified(true);
  return true;
}

bool TFileCommands::SaveLisage() {
  auto path = UI().AskFileName(FileDialogs::SaveLisage(dm_.Settings.LisageFolder));
  if (!path) return false;
  return dm_.SaveLisageFile(*path);
}

bool TFileCommands::SaveHarness() {
  auto path = UI().AskFileName(FileDialogs::SaveHarness(dm_.Settings.HarnessFolder));
  if (!path) return false;
  return dm_.SaveHarnessFile(*path);
}

bool TFileCommands::OpenDrafting() {
  auto path = UI().AskFileName(FileDialogs::OpenDrafting());
  // The path is tested first, so a cancelled dialog never reaches the data module.
  return path && dm_.OpenDraftingFile(*path);
}

bool TFileCommands::SaveDrafting() {
  auto path = UI().AskFileName(FileDialogs::SaveDrafting());
  return path && dm_.SaveDraftingFile(*path);
}

bool TFileCommands::SaveDobby() {
  auto path = UI().AskFileName(FileDialogs::SaveDobby());
  return path && dm_.SaveDobbyFile(*path);
}

bool TFileCommands::OpenFif() {
  auto path = UI().AskFileName(FileDialogs::OpenFif(dm_.Settings.DefaultYarnFolder));
  return path && dm_.OpenFifFile(*path);
}

bool TFileCommands::SaveFif() {
  auto path = UI().AskFileName(FileDialogs::SaveFif(dm_.Settings.DefaultYarnFolder));
  return path && dm_.SaveFifFile(*path);
}

bool TFileCommands::ImportWif() {
  return ImportFile(FileDialogs::OpenWif(), [this](const std::string& path) { return dm_.ImportWif(path); });
}

bool TFileCommands::ExportWif() {
  return Export(FileDialogs::SaveWif(), [this](const std::string& path) { return dm_.ExportWif(path); });
}

bool TFileCommands::ImportXml() {
  return ImportFile(FileDialogs::OpenXml(), [this](const std::string& path) { return dm_.ImportXml(path); });
}

bool TFileCommands::ExportXml() {
  return Export(FileDialogs::SaveXml(), [this](const std::string& path) { return dm_.ExportXmlOfFabric(path); });
}

bool TFileCommands::ImportColorweave() {
  if (!ImportFile(FileDialogs::OpenColorweave(), [this](const std::string& path) { return dm_.ImportColorweaveFile(path); }))
    return false;
  // Only now is the 2D design command enabled for the imported fabric. A
  // design window made just now has its size once the window system laid it
  // out: it is drawn again then.
  IMainWindowHooks& hooks = MainWindowHooks();
  hooks.ExecuteAction("ActShowDesigner");
  hooks.ProcessEvents();
  dm_.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
  return true;
}

bool TFileCommands::ImportColorado() {
  return ImportFile(TDM::ColoradoDialog(), [this](const std::string& path) { return dm_.ImportColoradoFile(path); });
}

void TFileCommands::FabricFileOpened(const std::string& path, bool jacquard) {
  saveDialogFileName_ = path;
  IMainWindowHooks& hooks = MainWindowHooks();
  hooks.AddRecentFile(path);
  hooks.SetStatusText(3, dm_.Doc().FabricFileName);
  hooks.SetRibbonPartVisible("JacquardToolbar", jacquard);
  EnableFabricActions(jacquard);
  // A fabric just read has no edits, so the flag is given as false instead of being asked for.
  hooks.SetWindowCaption(FabricCaption(dm_.Doc().FabricFileName, false));
}

void TFileCommands::FabricFileSaved(const std::string& path) {
  saveDialogFileName_ = path;
  IMainWindowHooks& hooks = MainWindowHooks();
  hooks.AddRecentFile(path);
  hooks.SetStatusText(3, dm_.Doc().FabricFileName);
  hooks.SetActionEnabled("ActSave", true);
  hooks.SetActionEnabled("ActSaveAs", true);
  hooks.SetWindowCaption(FabricCaption(dm_.Doc().FabricFileName, dm_.Modified()));
}

// Only the caption follows the flag here; the save actions stay as they are.
void TFileCommands::ModifiedChanged(bool modified) {
  MainWindowHooks().SetWindowCaption(FabricCaption(dm_.Doc().FabricFileName, modified));
}
