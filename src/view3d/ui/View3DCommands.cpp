/*
 * Sets up the 3D views at start-up: an observer that closes the fabric 3D dialog on request, two
 * makers that other windows call later, and the handlers and enablers of three actions.
 * Orvel3DLoaded() is the state they share. The load and unload actions write it, and the object
 * maker and their enablers read it, so that one of the two actions is enabled while the other is
 * not.
 */
#include "view3d/ui/View3DCommands.h"

#include <QAction>
#include <QObject>

#include "document/DM.h"
#include "document/FabricObserver.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "simulation/SimulateFabric.h"
#include "view3d/Orvel3DEngine.h"
#include "jacquard/ui/JacquardF.h"
#include "view3d/ui/Fabric3DF.h"
#include "view3d/ui/Jacquard3DObject.h"
#include "view3d/ui/Weave3DView.h"

namespace {

// The fabric reader closes the fabric 3D view of the old fabric.
class TFabric3DLink : public QObject, public IFabricObserver {
public:
  // The observer is attached for exactly the life of this object, so the document must outlive it.
  TFabric3DLink(QObject* owner, TDM& dm) : QObject(owner), dm_(dm) { dm_.AttachObserver(this); }
  ~TFabric3DLink() override { dm_.DetachObserver(this); }
  void CloseFabricWindows() override {
    if (Fabric3DForm()) Fabric3DForm()->close();
  }

private:
  TDM& dm_;
};

}  // namespace

void AttachView3DCommands(TMainWindow& form, TDM& dm) {
  // The form is the QObject parent and deletes the link, which then detaches itself.
  new TFabric3DLink(&form, dm);
  // The point-paper window's own engine object, made while the engine is loaded.
  Jacquard3DObjectMaker() = []() -> std::unique_ptr<TFabric3DObject> {
    // Tested at each call and not at start-up, so an object can be made as soon as the library has
    // been loaded.
    if (!Orvel3DLoaded()) return nullptr;
    return std::make_unique<TJacquard3DObject>();
  };
  SetWeave3DHostMaker([](QWidget* parent) -> std::unique_ptr<TWeave3DHost> {
    return std::make_unique<TWeave3DView>(parent);
  });
  auto& actions = form.Actions();
  actions.Attach("Act3DDetail", [&form, &dm](QAction*) {
    // The two calls below go through Fabric3DForm() again, so creating the dialog has to set it. A
    // dialog already open is only brought to the front.
    if (!Fabric3DForm()) (new TFabric3DForm(dm, &form))->show();
    Fabric3DForm()->raise();
    Fabric3DForm()->activateWindow();
  });
  actions.AttachUpdate("Act3DDetail", [](QAction* a) { a->setEnabled(!IsSimulationRunning()); });
  actions.Attach("ActLoad3DLib", [](QAction*) {
    Orvel3DLoaded() = LoadOrvel3DLibrary();
    UI().ShowMessage(Orvel3DLoaded() ? FormText("Fabric3DForm", "LibLoaded", "DLL chargée !")
                                     : FormText("Fabric3DForm", "LibNotLoaded", "impossible de charger la DLL !"));
  });
  actions.AttachUpdate("ActLoad3DLib", [](QAction* a) { a->setEnabled(!Orvel3DLoaded()); });
  actions.Attach("ActUnload3DLib", [](QAction*) {
    UnloadOrvel3DLibrary();
    Orvel3DLoaded() = false;
    UI().ShowMessage(FormText("Fabric3DForm", "LibUnloaded", "DLL déchargée !"));
  });
  actions.AttachUpdate("ActUnload3DLib", [](QAction* a) { a->setEnabled(Orvel3DLoaded()); });
}
