/*
 * Gives the main window its links to other programs: switcher actions, and a command that renders
 * the fabric and passes it to the mapping program. AttachSiblingLinkCommands hangs a holder on the
 * form, owning the switcher and a QAction per entry; the lookup functions find it by object name
 * and return null until then. Sending runs in stages: process check, simulation into a temporary
 * bitmap with enlarged repeats, conversion to a DFF stream in memory, then transfer over a local
 * socket. The document's repeats are changed only while the simulation runs.
 */
#include "simulation/ui/SiblingLinkCommands.h"

#include <QAction>
#include <algorithm>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <vector>

#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "imaging/DffFormat.h"
#include "imaging/ZBitmap.h"
#include "platform/BinaryStream.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/LocalSocket.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "shell/MappingService.h"
#include "shell/ModuleSwitcher.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "simulation/SimulationOutputs.h"

namespace {

// SiblingHolderOf casts whatever direct child of the form bears this name, so no other direct
// child may use it.
constexpr const char* SiblingHolderName = "SiblingLinkHolder";

// The switcher with one action per entry. An entry whose program can neither
// be reached nor started is not offered: its action is disabled.
class TSiblingHolder : public QObject {
public:
  // The form is the Qt parent, so the holder, its timer and its actions go when the form does. The
  // switcher is set up before SetupItems, which builds actions from the entries present at that
  // moment.
  explicit TSiblingHolder(TMainWindow& form) : QObject(&form) {
    setObjectName(SiblingHolderName);
    SetUpMainModuleSwitcher(Switcher);
    Switcher.MainCaption = form.windowTitle().toStdString();
    SetupItems();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { RefreshItems(); });
    timer->start(2000);
  }
  // Actions are created from the last entry to the first, but the vector is sized beforehand so
  // that Actions[i] still belongs to Items()[i]. Each handler keeps a bare pointer to its entry,
  // so entries must live as long as their actions.
  void SetupItems() {
    const auto& items = Switcher.Items();
    Actions.assign(items.size(), nullptr);
    for (std::size_t i = items.size(); i-- > 0;) {
      TModuleItem* item = items[i].get();
      auto* a = new QAction(QString::fromStdString(item->Caption), this);
      a->setToolTip(QString::fromStdString(item->Hint));
      a->setStatusTip(QString::fromStdString(item->Hint));
      QFileInfo program(QString::fromStdString(item->FileName));
      if (program.exists()) a->setIcon(QFileIconProvider().icon(program));
      connect(a, &QAction::triggered, this, [item] { item->Activate(); });
      Actions[i] = a;
    }
    RefreshItems();
  }
  void RefreshItems() {
    const auto& items = Switcher.Items();
    // Both sizes bound the loop, so an entry added after SetupItems has no action and is passed
    // over.
    for (std::size_t i = 0; i < items.size() && i < Actions.size(); ++i) Actions[i]->setEnabled(items[i]->Available());
  }
  TModuleSwitcher Switcher;
  std::vector<QAction*> Actions;
};

// Little-endian int32 at offset of a BMP file's bytes.
std::int32_t SiblingBmpInt(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Too few bytes give 0 instead of a read past the end. The bytes are joined as unsigned values,
  // so the top one can reach the sign bit: hex 13 0B 00 00 gives 2835.
  if (b.size() < at + 4) return 0;
  return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                      std::uint32_t(b[at + 3]) << 24);
}

std::string MappingText(const char* key, const char* french) { return FormText("MainForm", key, french); }

void SendToMapping(TDM& dm) {
  // Checked before anything is rendered or changed, so this exit has nothing to undo.
  if (!FindProcessByName(MappingProgramName(), false)) {
    UI().ShowMessage(MappingText("IDS_288", "Vexa-Dress N'EST PAS EN MARCHE, VEUILLEZ LE LANCER POUR POUVOIR UTILISER "
                                            "CETTE FONCTIONNALITÉ !"));
    return;
  }
  TBusyCursor busy;
  // With Ctrl held the picture goes through the display profile instead of the printer's.
  const bool withDisplayProfile = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  // Kept in memory; the lines reach the disk only when the service does not take the picture.
  std::vector<std::string> log;
  struct TSiblingCleanup {
    // Runs on every way out, exceptions included, so the status text does not outlive the command.
    ~TSiblingCleanup() { MainWindowHooks().SetStatusText(1, {}); }
  } cleanup;

  auto& d = dm.Doc();
  std::string mappingFile;
  bool simulated = false;
  {
    // The simulation covers at least 300 ends and picks of whole repeats; the
    // fabric and the settings are as they were afterwards, whatever happens.
    struct TRestore {
      TDM& Dm;
      std::int32_t WarpRepeat, WeftRepeat, Resolution;
      ~TRestore() {
        Dm.Doc().WarpRepeat = WarpRepeat;
        Dm.Doc().WeftRepeat = WeftRepeat;
        Dm.Settings.SimulationResolution = Resolution;
      }
    } restore{dm, d.WarpRepeat, d.WeftRepeat, dm.Settings.SimulationResolution};
    // The originals are already held in restore, so overwriting them is fine until the block ends.
    // With a common repeat of 24 the simulation covers 312 ends, 13 whole repeats.
    d.WarpRepeat = MappingSimulationRepeat(CommonRepeat(d.DraftingRepeat, d.WarpRepeat));
    d.WeftRepeat = MappingSimulationRepeat(CommonRepeat(d.PegPlanPicks, d.WeftRepeat));
    dm.Settings.SimulationResolution = dm.Settings.DisplayResolution;
    log.push_back("Starting simulation");
    simulated = SendSimulationToMapping(dm, withDisplayProfile, mappingFile);
    log.push_back("Simulation done");
  }
  if (!simulated || !FileExists(mappingFile)) {
    log.push_back("temp filename does not exists");
    // A failed run may have named a file and left it behind; an empty name means there is nothing
    // to delete.
    if (!mappingFile.empty()) std::remove(mappingFile.c_str());
    return;
  }
  log.push_back("Loading simulation from temp file");
  // The raw bytes are read besides the picture because the resolution is taken straight from the
  // BMP header, at offsets 38 and 42. An unreadable file counts as empty and gives 0.
  const auto bmp = ReadFileBytes(mappingFile).value_or(std::vector<std::uint8_t>{});
  TZBitmap picture;
  picture.LoadFromFile(mappingFile, mmMemory);
  const std::string size = std::to_string(picture.Width()) + "X" + std::to_string(picture.Height());
  log.push_back("Simulation loaded " + size);
  log.push_back("Exporting Simulation " + size);
  // The resolution the renderer wrote into the bitmap, in pixels per metre.
  const int dpiX = delphi::RoundInt(SiblingBmpInt(bmp, 38) * 0.0254);
  // Metres to inches: 2835 pixels per metre times 0.0254 is 72.009, so 72 dpi.
  const int dpiY = delphi::RoundInt(SiblingBmpInt(bmp, 42) * 0.0254);
  TBinaryWriter stream;
  const bool written = WriteDffFromBitmap32(picture, dpiX, dpiY, stream, {});
  log.push_back("Simulation exported");
  log.push_back("deleting temp file");
  // Deleted before the conversion result is tested, so the exception below leaves no temporary
  // file.
  std::remove(mappingFile.c_str());
  if (!written) throw EFileError("The simulation picture is not a 32-bit picture: " + mappingFile);
  log.push_back("Sending Simulation");

  // Keeps the index inside the array of names: -1 takes the first colourway, too large a value the
  // last.
  const std::size_t colourway = std::size_t(std::clamp<std::int32_t>(d.CurrentColourway, 0, MaxColourways - 1));
  const std::string name = MappingDesignName(d.FabricFileName, d.ColourwayWeftNames[colourway]);
  TMappingService_Proxy service(LocalSocketPath(MappingServerId));
  if (service.SendSimulation(name, dpiX, dpiY, stream.Bytes())) return;
  UI().ShowMessage(MappingText("IDS_289", "LE TRANSFERT DE SIMULATION VERS Vexa-Dress A  ÉCHOUÉ, VERIFIER QUE LE "
                                          "LOGICIEL EST BIEN LANCÉ !"),
                   TMsgKind::Error);
  std::string text;
  for (const auto& line : log) text += line + "\r\n";
  WriteFileAtomic(IncludeTrailingSlash(dm.Settings.DataRootFolder) + "weave to dress.log", text);
}

TSiblingHolder* SiblingHolderOf(TMainWindow& form) {
  auto* holder = form.findChild<QObject*>(SiblingHolderName, Qt::FindDirectChildrenOnly);
  return holder ? static_cast<TSiblingHolder*>(holder) : nullptr;
}

}  // namespace

std::int32_t MappingSimulationRepeat(std::int32_t commonRepeat) {
  // Zero or a negative repeat counts as 1, which also keeps the division below from dividing by
  // zero. A repeat of 64 gives 363 / 64 = 5, so 320; 450 stays 450.
  const std::int32_t e = std::max<std::int32_t>(commonRepeat, 1);
  return e >= 300 ? e : e * ((300 + e - 1) / e);
}

std::string MappingDesignName(const std::string& fabricFileName, const std::string& colourwayName) {
  std::string name = ExtractFileName(fabricFileName);
  // Cuts exactly four characters, a dot and three letters, without looking for the dot:
  // "cloth.abc" becomes "cloth". A name of four characters or fewer becomes empty.
  name.erase(name.size() > 4 ? name.size() - 4 : 0);
  return name + "_" + (colourwayName.empty() ? std::string("Main Colorway") : colourwayName);
}

TModuleSwitcher* MainModuleSwitcher(TMainWindow& form) {
  auto* holder = SiblingHolderOf(form);
  return holder ? &holder->Switcher : nullptr;
}

QAction* ModuleSwitcherAction(TMainWindow& form, int index) {
  auto* holder = SiblingHolderOf(form);
  // The index is the entry's place in the switcher's Items().
  if (!holder || index < 0 || std::size_t(index) >= holder->Actions.size()) return nullptr;
  return holder->Actions[std::size_t(index)];
}

void RefreshModuleSwitcherActions(TMainWindow& form) {
  if (auto* holder = SiblingHolderOf(form)) holder->RefreshItems();
}

std::string& MappingProgramName() {
  // One string for the whole process, returned by reference, so an assignment by a caller holds
  // for later sends.
  static std::string name = "DARidivAvi";
  return name;
}

void AttachSiblingLinkCommands(TMainWindow& form, TDM& dm) {
  // Not stored, as the form owns it. Call this once per form: a second call would add another
  // holder and timer under the same name.
  new TSiblingHolder(form);
  TMainActions& A = form.Actions();
  A.Attach("ActSendToMapping", [&dm](QAction*) { SendToMapping(dm); });
  A.AttachUpdate("ActSendToMapping", [&A](QAction* a) {
    // Sending needs a simulation, so it is enabled just when the simulate action is; if that
    // action is not found, it is disabled.
    QAction* simulate = A.Find("ActSimuler");
    a->setEnabled(simulate && simulate->isEnabled());
  });
}
