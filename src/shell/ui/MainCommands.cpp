/*
 * Connects the main window's actions and zoom controls to the objects that do the work. The
 * constructor builds the file and colourway commands on the one data module, gives the form its
 * unsaved-changes callback, and attaches a handler to each action by name. Enabling rules are
 * registered apart from the handlers, with AttachUpdate, and the form runs them at its idle
 * moments. Zoom changes are stored in the form first and then sent to the fabric observers, which
 * read them while redrawing.
 */
#include "shell/ui/MainCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QMenu>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "shell/DesignZoom.h"
#include "frame/FormTranslator.h"
#include "settings/SettingsFile.h"
#include "colourtools/ui/ColorBox.h"
#include "frame/ui/YarnExplorer.h"
#include "colourtools/ui/VarianteF.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/PrefForm.h"
#include "frame/ui/Ribbon.h"

// Returns the picture as one byte per pixel, rows packed from top to bottom without gaps. A file
// Qt can't decode gives a message and nullopt, so the caller has no second message to show.
std::optional<TGreyPicture> LoadGreyPicture(const std::string& path) {
  QImage image(QString::fromStdString(path));
  if (image.isNull()) {
    UI().ShowMessage("Unable to read the picture " + path, TMsgKind::Error);
    return std::nullopt;
  }
  image = image.convertToFormat(QImage::Format_Grayscale8);
  TGreyPicture picture;
  picture.Width = image.width();
  picture.Height = image.height();
  picture.Pixels.resize(std::size_t(picture.Width) * std::size_t(picture.Height));
  // Copied row by row because QImage pads its rows to a multiple of four bytes: a picture 5 pixels
  // wide has rows of 8 bytes, and one block copy would shift every row after the first.
  for (int y = 0; y < picture.Height; ++y) {
    const uchar* row = image.constScanLine(y);
    std::copy(row, row + picture.Width, picture.Pixels.begin() + std::ptrdiff_t(y) * picture.Width);
  }
  return picture;
}

// There is no Qt parent, so whoever creates this object also deletes it. The two command objects
// are built before the body runs, since the callbacks below refer to them.
TMainCommands::TMainCommands(TMainForm& form, TDM& dm)
    : QObject(nullptr), form_(form), dm_(dm), files_(dm), colourways_(dm) {
  files_.PictureLoader = LoadGreyPicture;
  form_.QueryUnsavedChanges = [this] { return files_.QueryUnsavedChanges(); };
  AttachFileCommands();
  AttachColourwayCommands();
  AttachZoom();
  AttachLanguageCommands();
  AttachColourBoxCommands(form_, dm_);
  AttachYarnExplorerCommands(form_, dm_);
  // The preferences dialog.
  AttachPreferencesCommand(form_, dm_);
}

TMainCommands::~TMainCommands() {
  // The form outlives this object and the callback reaches into files_, so it is emptied here.
  // OpenFabricFile tests for an empty callback and then loads without asking.
  form_.QueryUnsavedChanges = nullptr;
  DetachColourBoxCommands(form_);
  DetachYarnExplorerCommands(form_);
}

// The flags: the language is stored for the next start, then every attached
// form follows it.
void TMainCommands::AttachLanguageCommands() {
  auto& A = form_.Actions();
  for (QAction* action : A.All()) {
    // The entries of the Flag list are the language choices; their Tag is the language number that
    // is stored and passed on.
    if (A.EntryOf(action)->List != TActionList::Flag) continue;
    A.Attach(A.EntryOf(action)->Name, [this, &A](QAction* chosen) {
      const int language = TMainActions::Tag(chosen);
      TSettingsFile settings(form_.Folders().SettingsFileName(), form_.Folders());
      settings.WriteInteger("Langue", "Langage", language);
      settings.Commit();
      // Each flag is set, the chosen one included, so that one stays checked even if the click
      // itself toggled it.
      for (QAction* a : A.All())
        if (A.EntryOf(a)->List == TActionList::Flag) a->setChecked(a == chosen);
      dm_.ChangeLanguage(language);
    });
  }
}

// The ordinary and the "Small" actions share the same operation, so a change to one of them
// belongs in both.
void TMainCommands::AttachFileCommands() {
  TMainActions& A = form_.Actions();
  // The assistants may be attached after these commands: taken at each use.
  A.Attach("ActNewDobby", [this](QAction*) {
    files_.DobbyWizard = form_.NewDobbyAssistant;
    files_.NewDobby();
  });
  A.Attach("ActNewJacquard", [this](QAction*) {
    files_.JacquardWizard = form_.NewJacquardAssistant;
    files_.NewJacquard();
  });
  A.Attach("ActOpen", [this](QAction*) { files_.Open(); });
  A.Attach("ActOpenSmall", [this](QAction*) { files_.Open(); });
  A.Attach("ActSave", [this](QAction*) { files_.Save(); });
  A.Attach("ActSaveAs", [this](QAction*) { files_.SaveAs(); });
  A.Attach("ActSaveAsSmall", [this](QAction*) { files_.SaveAs(); });
  // The action's check mark is the option itself; the handler just copies it to the data module
  // for later saves.
  A.Attach("ActSaveWithoutThumb", [this](QAction* a) { dm_.SaveWithoutSimulationPreview = a->isChecked(); });
  A.Attach("ActOpenPicture", [this](QAction*) { dm_.OpenPictureAsDesign(); });
  A.AttachUpdate("ActOpenPicture", [this](QAction* a) { a->setEnabled(dm_.Doc().JacquardMode); });
  A.Attach("ActOpenCarton", [this](QAction*) { files_.OpenPegPlanCard(); });
  A.Attach("ActSaveCarton", [this](QAction*) { files_.SavePegPlanCard(); });
  A.Attach("ActOpenCartonAsBMP", [this](QAction*) { files_.PegPlanFromPictureFile(); });
  A.Attach("ActOpenlisage", [this](QAction*) { files_.OpenLisage(); });
  A.Attach("ActSavelisage", [this](QAction*) { files_.SaveLisage(); });
  A.Attach("ActSaveHarness", [this](QAction*) { files_.SaveHarness(); });
  A.Attach("ActOpenRentrage", [this](QAction*) { files_.OpenDrafting(); });
  A.Attach("ActSaveRentrage", [this](QAction*) { files_.SaveDrafting(); });
  A.Attach("ActSaveDobby", [this](QAction*) { files_.SaveDobby(); });
  A.Attach("ActOpenFIFFile", [this](QAction*) { files_.OpenFif(); });
  A.Attach("ActSaveFIFFile", [this](QAction*) { files_.SaveFif(); });
  A.Attach("ActImportWif", [this](QAction*) { files_.ImportWif(); });
  A.Attach("ActExportWif", [this](QAction*) { files_.ExportWif(); });
  A.Attach("ActImportXML", [this](QAction*) { files_.ImportXml(); });
  A.Attach("ActImportColorweave", [this](QAction*) { files_.ImportColorweave(); });
  A.Attach("ActImportColorado", [this](QAction*) { files_.ImportColorado(); });
  // The XML report export, until the report commands take it over.
  A.Attach("ActExportXML", [this](QAction*) { files_.ExportXml(); });
  A.Attach("ActSendFabric", [this](QAction*) {
    // The settings are opened at each use, so an address changed since start-up is the one taken.
    TSettingsFile settings(form_.Folders().SettingsFileName(), form_.Folders());
    const std::string to = settings.Text("Internet", "Support Address");
    // The folder is cut off: "/work/a/stripe.x" puts "stripe.x" in the subject.
    const std::string name = QFileInfo(QString::fromStdString(files_.SaveDialogFileName())).fileName().toStdString();
    dm_.SendFabricByEmail(to, "Fabric " + name, {});
  });

  // Makes one action copy the enabled state another has at the moment of the update. The leader
  // must exist, as it is used without a test, and its name must outlive the handler, which string
  // literals do.
  auto follow = [&A](const char* follower, const char* leader) {
    A.AttachUpdate(follower, [&A, leader](QAction* a) { a->setEnabled(A.Find(leader)->isEnabled()); });
  };
  follow("ActOpenSmall", "ActOpen");
  follow("ActSaveAsSmall", "ActSaveAs");
  follow("ActExportXML", "ActSaveAs");
  for (auto name : {"ActOpenRentrage", "ActSaveRentrage", "ActOpenCarton", "ActSaveCarton", "ActSaveHarness", "ActSaveDobby"})
    A.AttachUpdate(name, [this, &A, name](QAction* a) {
      a->setEnabled(TFileCommandRules::DobbyPartsEnabled(dm_.Doc().JacquardMode, A.Find("ActSaveAs")->isEnabled()));
      // The harness code is a feature of its own, shown once start-up found it.
      if (std::string_view(name) == "ActSaveHarness") a->setVisible(dm_.HarnessCodeEnabled);
    });
}

void TMainCommands::AttachColourwayCommands() {
  TMainActions& A = form_.Actions();
  A.Attach("ActVarFirst", [this](QAction*) { colourways_.First(); });
  A.Attach("ActVarMoins", [this](QAction*) { colourways_.Previous(); });
  A.Attach("ActVarPlus", [this](QAction*) { colourways_.Next(); });
  A.Attach("ActVarLast", [this](QAction*) { colourways_.Last(); });
  // Both backward commands share one rule and both forward ones another, so each pair greys out
  // together at its end of the list.
  for (auto name : {"ActVarFirst", "ActVarMoins"})
    A.AttachUpdate(name, [this](QAction* a) { a->setEnabled(TColourwayCommands::CanGoBack(dm_.Doc())); });
  for (auto name : {"ActVarPlus", "ActVarLast"})
    A.AttachUpdate(name, [this](QAction* a) { a->setEnabled(TColourwayCommands::CanGoForward(dm_.Doc())); });
  // The editor's operations, and the commands while no editor is open.
  AttachColourwayEditorCommands(form_, dm_, colourways_);
  A.Attach("ActEchangeWarp", [this](QAction*) { colourways_.ExchangeWarpColours(); });
  A.Attach("ActEchangeWeft", [this](QAction*) { colourways_.ExchangeWeftColours(); });
}

// These controls are connected straight to Qt signals instead of through Attach, so each handler
// brings its own RunGuarded. A ribbon without the zoom menu still gets the zoom box.
void TMainCommands::AttachZoom() {
  if (QMenu* menu = form_.Ribbon()->Menu("PMZoom"))
    connect(menu, &QMenu::triggered, this, [this](QAction* item) {
      RunGuarded([&] {
        item->setChecked(true);
        // The Tag was set when the menu was built and is the percentage: "50%" gives 50, hence a
        // factor of 0.5.
        SetDesignZoom(item->property("Tag").toInt());
      });
    });
  connect(form_.Ribbon(), &TRibbon::ZoomButtonClicked, this, [this] { RunGuarded([this] { CustomZoom(); }); });
}

void TMainCommands::RedrawDesign() {
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.DrawTissu();
    o.FillLayers();
  });
}

// Sets both the menu's percentage and the factor before anything is redrawn, because the redraw
// has to see the new values.
void TMainCommands::SetDesignZoom(int percent) {
  form_.DesignZoomPercent = percent;
  form_.DesignZoomFactor = percent / 100.0;
  RedrawDesign();
  // The simulation is drawn at the same zoom.
  form_.RerunSimulation();
}

void TMainCommands::CustomZoom() {
  // The half rounds to the nearest percent: 0.29 * 100 comes out just under 29, and a plain cast
  // would offer 28.
  std::string value = std::to_string(int(form_.DesignZoomFactor * 100 + 0.5));
  // A false answer leaves the factor and the drawing as they were.
  if (!UI().InputQuery(FormText("MainForm", "ZoomCaption", "Zoom personnalisé "), FormText("MainForm", "ZoomPrompt", "Zoom :"),
                       value))
    return;
  // DesignZoomPercent keeps the menu's value: only the factor follows the box.
  form_.DesignZoomFactor = CustomZoomPercent(value) / 100.0;
  RedrawDesign();
}
