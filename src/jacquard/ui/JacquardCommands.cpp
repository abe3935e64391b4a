/*
 * Ties the main window's card actions to one TJacquardDesign and keeps that design alive through a
 * child object of the window. AttachJacquardCommands creates the holder first, then registers
 * handlers that capture the design by reference and update handlers that work out the enabled
 * states from the document. JacquardDesignOf finds the same design again by the holder's object
 * name, and ShowPointPaperForm passes it to the point-paper window, so commands and window work on
 * one object. A window opened before the commands are attached gets a null design.
 */
#include "jacquard/ui/JacquardCommands.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ui/FloatSearchTool.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/JacquardRibbonCommands.h"
#include "jacquard/ui/PointPaperCommands.h"
#include "jacquard/ui/RedistLattageF.h"
#include "platform/UserInterface.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

constexpr const char* JacquardHolderName = "JacquardDesignHolder";

// Keeps the design with the form, and the save's and the picture import's
// questions connected while it lives.
class TJacquardHolder : public QObject {
public:
  // Being a child of the form, the holder is deleted by Qt along with it. The three callbacks
  // capture this, so dm must not call them once the holder is gone.
  TJacquardHolder(TMainWindow& form, TDM& dm) : QObject(&form), Dm(dm), Design(dm) {
    setObjectName(JacquardHolderName);
    dm.AskClearFinalWeave = [this] { Design.AskClearFinalWeave(); };
    dm.CloseJacquardDesign = [this] { Design.CloseJacquardDesign(); };
    dm.ClearFinalWeaveMaps = [this] { Design.ClearFinalWeaveMaps(); };
  }
  // Dm has to outlive the form, since the callbacks are cleared through it here.
  ~TJacquardHolder() override {
    Dm.AskClearFinalWeave = nullptr;
    Dm.CloseJacquardDesign = nullptr;
    Dm.ClearFinalWeaveMaps = nullptr;
  }
  TDM& Dm;
  TJacquardDesign Design;
};

// The generators read no window: the ribbon's switches and track bars are
// copied into the options value before each generation.
void FillCardOptions(TMainWindow& form, TCardOptions& options) {
  // A missing action or track bar gives its fallback, so the options stay defined: without
  // MoirrageTB, Moirrage becomes 50, and without ActIrregulareffect, Irregular stays true.
  auto checked = [&form](const char* name, bool fallback) {
    QAction* a = form.Actions().Find(name);
    return a ? a->isChecked() : fallback;
  };
  auto position = [&form](const char* name, int fallback) {
    auto* bar = form.findChild<TFineTrackBar*>(QString::fromLatin1(name));
    return bar ? bar->Position() : fallback;
  };
  options.DoubleFace = checked("ActDoubleFace", false);
  options.Irregular = checked("ActIrregulareffect", true);
  options.AutoContrast = checked("ActHistogram", false);
  options.Moirrage = position("MoirrageTB", 50);
  options.Hue = position("HTB", 0);
  options.Saturation = position("STB", 0);
  options.Lightness = position("LTB", 0);
  options.Contrast = position("CTB", 0);
  options.Black = position("BTB", 0);
}

}  // namespace

TJacquardFrom* ShowPointPaperForm(TMainWindow& form, TDM& dm) {
  if (JacquardForm) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(JacquardForm->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    return JacquardForm;
  }
  auto* f = new TJacquardFrom(dm, JacquardDesignOf(form));
  JacquardForm = f;
  AttachFloatSearch(*f, dm);
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(f);
  // Closing deletes the sub window together with f; JacquardForm is a QPointer and turns null, so
  // the next call builds a new window.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(f->windowTitle());
  form.ShowMaximizedDocumentWindow(sub);
  // The layout is computed from the views' current sizes, so it runs again after the window has
  // been maximized.
  f->LayoutViews();
  return f;
}

TJacquardDesign* JacquardDesignOf(TMainWindow& form) {
  // The holder class has no Q_OBJECT and is found as a plain QObject, then cast unchecked: no
  // other direct child of the form may carry this name.
  auto* holder = form.findChild<QObject*>(JacquardHolderName, Qt::FindDirectChildrenOnly);
  return holder ? &static_cast<TJacquardHolder*>(holder)->Design : nullptr;
}

void AttachJacquardCommands(TMainWindow& form, TDM& dm) {
  auto* holder = new TJacquardHolder(form, dm);
  TJacquardDesign& design = holder->Design;
  TMainActions& A = form.Actions();
  auto hasDesign = [&dm] { return dm.Doc().JacquardMode && RasterHoldsData(dm.Doc().DesignImage.get()); };
  A.Attach("ActShowMiseEnCarte", [&form, &dm](QAction*) { ShowPointPaperForm(form, dm); });
  A.AttachUpdate("ActShowMiseEnCarte", [hasDesign](QAction* a) { a->setEnabled(hasDesign()); });
  AttachPointPaperCommands(form, dm);

  A.Attach("ActGenererCarton", [&design, &form](QAction*) {
    FillCardOptions(form, design.CardOptions);
    design.GenerateCarton(true, false);
  });
  // Switches read by the shaded generation when it runs.
  for (auto name : {"ActDoubleFace", "ActIrregulareffect", "ActHistogram"}) {
    A.Attach(name, [](QAction*) {});
    A.AttachUpdate(name, [&dm](QAction* a) { a->setEnabled(dm.Doc().JacquardMode); });
  }
  A.AttachUpdate("ActGenererCarton", [hasDesign](QAction* a) { a->setEnabled(hasDesign()); });
  A.Attach("ActValidCarton", [&design](QAction*) { design.ApplyFinalWeaveToFabric(); });
  // Depends on the final weave map and not on the design, because the map is what gets applied.
  A.AttachUpdate("ActValidCarton", [&dm](QAction* a) { a->setEnabled(RasterHoldsData(dm.Doc().FinalWeaveMap.get())); });
  A.Attach("ActVerifyLattage", [&design](QAction*) {
    ShowLangMessage(design.ValidateLattage() ? "IDS_267" : "IDS_268");
  });
  A.AttachUpdate("ActVerifyLattage", [hasDesign](QAction* a) { a->setEnabled(hasDesign()); });
  A.Attach("ActRedistLats", [&design, &form](QAction*) {
    TRedistLattageForm dialog(design, &form);
    dialog.exec();
  });
  A.AttachUpdate("ActRedistLats", [hasDesign](QAction* a) { a->setEnabled(hasDesign()); });
  // The page's kinds, tool bar sets, panels, lattage and conversions.
  AttachJacquardRibbonCommands(form, dm);
  // Brings the enabled states in line with the document at once.
  A.RunUpdates();
}
