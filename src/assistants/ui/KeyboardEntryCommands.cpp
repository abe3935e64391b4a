// Each command creates its dialog, runs it modally and redraws what shows
// the data it changed.
#include "assistants/ui/KeyboardEntryCommands.h"

#include <QAction>

#include "assistants/LattageClavier.h"
#include "assistants/ui/ClavierJacF.h"
#include "assistants/ui/CustLattageF.h"
#include "assistants/ui/LattageClavierF.h"
#include "assistants/ui/PiquageClavierF.h"
#include "assistants/ui/RegSeqF.h"
#include "assistants/ui/RentrageClavierF.h"
#include "assistants/ui/ScanF.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/HookTableForm.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

template <class TForm, class... Args>
bool RunModal(QWidget* owner, Args&&... args) {
  auto* f = new TForm(std::forward<Args>(args)..., owner);
  f->setAttribute(Qt::WA_DeleteOnClose);
  return f->exec() == QDialog::Accepted;
}

}  // namespace

void AttachKeyboardEntryCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  TMainWindow* owner = &form;

  A.Attach("ActRentrageKeybd", [owner, &dm](QAction*) {
    if (RunModal<TRentrageClavierForm>(owner, dm) && TechDobbyForm) TechDobbyForm->RedrawAll();
  });
  A.Attach("ActPiquageClavier", [owner, &dm](QAction*) {
    if (!RunModal<TPiquageClavierForm>(owner, dm) || !TechDobbyForm) return;
    TechDobbyForm->LayoutViews();
    TechDobbyForm->RedrawAll();
  });
  // The drafting of a dobby fabric only: a jacquard fabric has no shafts.
  for (const char* name : {"ActRentrageKeybd", "ActPiquageClavier"}) {
    A.AttachUpdate(name, [&A, &dm](QAction* a) {
      QAction* save = A.Find("ActSave");
      a->setEnabled(save && save->isEnabled() && !dm.Doc().JacquardMode);
    });
  }

  A.Attach("Actkeyboard", [owner](QAction*) {
    TJacquardExport* exp = JacquardExportOf(*owner);
    if (!exp) return;
    // Owned by the application, as the machine's own windows are.
    RunModal<TClavierJacForm>(nullptr, exp->Machine.HookTypes);
    if (IHookTableForm* table = exp->HookTable()) table->PaintHookTable();
  });
  A.AttachUpdate("Actkeyboard", [owner](QAction* a) { a->setEnabled(JacquardExportOf(*owner) != nullptr); });

  A.Attach("ActLattageClavier", [owner, &dm](QAction*) { RunModal<TLattageClavierForm>(owner, dm); });
  A.AttachUpdate("ActLattageClavier", [&dm](QAction* a) { a->setEnabled(DesignPickCount(dm.Doc()) > 0); });
  // Its state is the jacquard ribbon's rule.
  A.Attach("ActCustomLattage", [owner, &dm](QAction*) { RunModal<TCustomLattageForm>(owner, dm); });
  // Its state follows the fabric's save, set by the jacquard ribbon.
  A.Attach("ActCustomRegulator", [owner, &dm](QAction*) { RunModal<TRegulatorSequenceform>(owner, dm); });

  // Not modal: a child window of the document area, converting into the open fabric.
  A.Attach("ActScanFabric", [owner, &dm](QAction*) { OpenScanForm(owner->DocumentArea(), dm); });
  A.AttachUpdate("ActScanFabric", [&A](QAction* a) {
    QAction* save = A.Find("ActSave");
    a->setEnabled(save && save->isEnabled());
  });
}
