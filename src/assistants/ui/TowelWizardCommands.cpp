/*
 * Ties main-window actions to the assistants' dialogs, which live in three ways. Some are built on
 * the stack for one modal run, the towel and random ones are created once and run modally again,
 * and the two blanket windows stay open beside the main window. The modal ones go through
 * TowelWizardDialogRunner. The attach call also installs the dialog through which a report run
 * asks for its blanket print choice.
 */
#include "assistants/ui/TowelWizardCommands.h"

#include <QAction>
#include <QMdiArea>

#include "assistants/ui/BlanketF.h"
#include "assistants/ui/BoucleF.h"
#include "assistants/ui/ChoixImpFBlanket.h"
#include "assistants/ui/CrinkleF.h"
#include "assistants/ui/DenimF.h"
#include "assistants/ui/EpongeF.h"
#include "assistants/ui/MelangeurF.h"
#include "assistants/ui/RandomF.h"
#include "dobby/DesignF.h"
#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "reports/ui/ReportCommands.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

// The towel switch as the generation asks for it: the mode action unchecked
// and run (which checks it and makes the towel layer), then the towel
// initialisation.
void SwitchTowelModeOn(TMainWindow& form) {
  // Triggering a disabled action does nothing in Qt, so the enabled states are refreshed first,
  // and again below once the mode has changed, before the initialisation is looked up.
  TMainActions& A = form.Actions();
  A.RunUpdates();
  if (QAction* mode = A.Find("ActModeEponge")) {
    mode->setChecked(false);
    mode->trigger();
  }
  A.RunUpdates();
  if (QAction* init = A.Find("ActInitTowelMode")) init->trigger();
}

// True for a design that holds data with 8 bits per pixel; the format is read only after the data
// test has passed.
bool HoldsIndexedDesign(const TDM& dm) {
  const auto& design = dm.Doc().DesignImage;
  return RasterHoldsData(design.get()) && design->PixelFormat() == pf8bit;
}

}  // namespace

std::function<int(QDialog&)>& TowelWizardDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

// The handlers keep references to the main window and the data module, which must outlive the
// actions.
void AttachTowelWizardCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActTowelWizard", [&form, &dm](QAction*) {
    // Created at the first use and kept as a child of the main window, so a later run meets the
    // same form object. The callback lets it switch the towel mode through the main window's
    // actions.
    if (!EpongeForm) EpongeForm = new TEpongeForm(dm, [&form] { SwitchTowelModeOn(form); }, &form);
    TowelWizardDialogRunner()(*EpongeForm);
  });
  A.AttachUpdate("ActTowelWizard", [&dm](QAction* a) { a->setEnabled(HoldsIndexedDesign(dm)); });
  A.Attach("ActDenimWizard", [&form, &dm](QAction*) {
    TDenimForm denim(dm, &form);
    TowelWizardDialogRunner()(denim);
  });
  A.Attach("ActCrinkleSetting", [&form, &dm](QAction*) {
    TCrinkleForm crinkle(dm, &form);
    TowelWizardDialogRunner()(crinkle);
  });
  A.Attach("ActHauteurBoucle", [&form, &dm](QAction*) {
    TBoucleForm loops(dm, &form);
    TowelWizardDialogRunner()(loops);
  });
  A.Attach("ActDesignerwizard", [&form, &dm](QAction*) {
    // The condition is passed as a function and so is evaluated when the form asks, not when it is
    // created.
    if (!randomform)
      randomform = new Trandomform(
          dm, [&form] { return !form.DocumentArea()->subWindowList().isEmpty() && DesignForm; }, &form);
    TowelWizardDialogRunner()(*randomform);
  });
  A.Attach("ActBlanket", [&form, &dm](QAction*) {
    // Shown without the runner, so the main window stays usable; a repeated command brings the
    // same window forward.
    if (!BlanketForm) BlanketForm = new TBlanketForm(dm, &form);
    BlanketForm->show();
    BlanketForm->raise();
  });
  A.Attach("ActReferences", [&form, &dm](QAction*) {
    if (!BlanketNameForm) BlanketNameForm = new TBlanketNameForm(dm, &form);
    BlanketNameForm->show();
    BlanketNameForm->raise();
  });
  A.AttachUpdate("ActReferences", [&dm](QAction* a) { a->setEnabled(dm.Doc().ColourwayCount > 0); });
  // The report run's blanket print asks for its template and crossings here.
  BlanketPrintChoiceDialog() = [](TDM& d, TReportRun& run, QWidget* owner) {
    TBlanketPrintChoice choice;
    TChoixImpFormBlanket dialog(d, run.ReportTemplateFile, choice, owner);
    const bool ok = TowelWizardDialogRunner()(dialog) == QDialog::Accepted;
    // "Annuler" keeps the crossings as well as the template.
    run.BlanketPrintPairs = choice.Pairs;
    // An accepted dialog with an empty template name still counts as no choice, and the caller
    // gets false.
    return ok && !run.ReportTemplateFile.empty();
  };
  // The production export window's mixer command is this main-window action.
  A.Attach("ActMelangeur", [&form, &dm](QAction*) {
    TMelangeurForm mixer(dm, &form);
    TowelWizardDialogRunner()(mixer);
  });
}
