// The file commands of the main window without the window: new fabrics,
// open, save and save as, the question before unsaved edits are dropped,
// imports and exports, the part files (peg-plan card, lisage, harness code)
// and the peg plan read from a picture. Dialogs and questions go through
// IUserInterface, action states and captions through the main-window hooks,
// so tests drive every command with scripted answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/FabricObserver.h"
#include "document/FabricTypes.h"
#include "platform/UserInterface.h"

class TDM;
struct TFabricDocument;

// A picture as grey levels, top row first, width x height bytes.
struct TGreyPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Pixels;
};

// The peg plan of a picture: every pixel that is not pure white (255) is a
// raised point (0); the bottom row is the first pick. The width is cut to
// the card's 256 shafts and the height to 50000 picks; with the first shaft
// at the right the picture is read from its right edge.
TMatrix PegPlanFromPicture(const TGreyPicture& picture, bool firstShaftAtRight);

// Enabling rules of the file and part commands.
struct TFileCommandRules {
  // ActOpenRentrage, ActSaveRentrage, ActOpenCarton, ActSaveCarton,
  // ActSaveHarness, ActSaveDobby: a dobby fabric that can be saved.
  static bool DobbyPartsEnabled(bool jacquard, bool saveAsEnabled) { return !jacquard && saveAsEnabled; }
};

// The dialogs of the commands, as the main window and the data module have them.
namespace FileDialogs {
TFileDialogRequest OpenFabric(const std::string& folder);
TFileDialogRequest SaveFabric(const std::string& folder, const std::string& fileName);
TFileDialogRequest OpenCarton();
TFileDialogRequest SaveCarton();
TFileDialogRequest OpenLisage(const std::string& folder);
TFileDialogRequest SaveLisage(const std::string& folder);
TFileDialogRequest SaveHarness(const std::string& folder);
TFileDialogRequest OpenWeavePicture();
TFileDialogRequest OpenWif();
TFileDialogRequest SaveWif();
TFileDialogRequest OpenFif(const std::string& folder);
TFileDialogRequest SaveFif(const std::string& folder);
TFileDialogRequest OpenDrafting();
TFileDialogRequest SaveDrafting();
TFileDialogRequest SaveDobby();
TFileDialogRequest OpenColorweave();
TFileDialogRequest OpenXml();
TFileDialogRequest SaveXml();
}  // namespace FileDialogs

class TFileCommands : public IFabricObserver {
public:
  // Attaches itself to dm to follow reads and saves of fabric files.
  explicit TFileCommands(TDM& dm);
  ~TFileCommands() override;
  TFileCommands(const TFileCommands&) = delete;
  TFileCommands& operator=(const TFileCommands&) = delete;

  // The assistants that set up a new fabric; false when cancelled. Without
  // one the fabric starts from the program's start-up fabric.
  std::function<bool()> DobbyWizard;
  std::function<bool()> JacquardWizard;
  // Reads a picture for the peg plan; nothing when it cannot be read (the
  // loader has said why).
  std::function<std::optional<TGreyPicture>(const std::string&)> PictureLoader;

  // Before the open fabric is replaced or the program ends: unsaved edits
  // are saved on Yes, dropped on No; Cancel (or a save that did not
  // happen) keeps them and returns false.
  bool QueryUnsavedChanges();

  bool NewDobby();
  bool NewJacquard();
  bool Open();
  bool OpenRecent(const std::string& path);
  bool Save();
  bool SaveAs();
  // The file name the save dialog proposes; cleared by a new fabric.
  const std::string& SaveDialogFileName() const { return saveDialogFileName_; }
  // The window caption the new-fabric commands set.
  static std::string NewFabricCaption(const std::string& fileName) { return "Vexa-Weave - " + fileName; }
  // The title bar: the program, the open fabric's file name and, while it
  // has unsaved changes, a star.
  static std::string FabricCaption(const std::string& fileName, bool modified) {
    return NewFabricCaption(fileName) + (modified ? " *" : "");
  }

  // An import replaces the fabric: it runs after the question about unsaved
  // edits; once it succeeded the fabric counts as never saved, so Save asks
  // for a name instead of overwriting the file that was open before.
  bool Import(const std::function<bool()>& import);
  // The same for an import of a file: the name first, then the question.
  bool ImportFile(const TFileDialogRequest& request, const std::function<bool(const std::string&)>& import);
  // Asks a name with request and runs the export with it.
  bool Export(const TFileDialogRequest& request, const std::function<bool(const std::string&)>& write);

  bool OpenPegPlanCard();
  bool SavePegPlanCard();
  bool PegPlanFromPictureFile();
  bool OpenLisage();
  bool SaveLisage();
  bool SaveHarness();
  bool OpenDrafting();
  bool SaveDrafting();
  bool SaveDobby();
  bool OpenFif();
  bool SaveFif();
  bool ImportWif();
  bool ExportWif();
  bool ImportXml();
  bool ExportXml();
  // The fabric files of two other weaving programs; the ".tis" import then
  // shows the new fabric's 2D design.
  bool ImportColorweave();
  bool ImportColorado();

  // IFabricObserver
  void FabricFileOpened(const std::string& path, bool jacquard) override;
  void FabricFileSaved(const std::string& path) override;
  void ModifiedChanged(bool modified) override;

private:
  bool StartNewFabric(const std::function<bool()>& wizard);
  void EnableFabricActions(bool jacquard);
  void RedrawPegPlan();

  TDM& dm_;
  std::string saveDialogFileName_;
};
