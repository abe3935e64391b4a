/*
 * Binds three main-window actions to the windows they open. The statistics dialog lives on the
 * stack and blocks its handler until it is dismissed, while the converter's action is greyed out
 * as long as the document is in Jacquard mode.
 */
#include "assistants/ui/AnalysisCommands.h"

#include <QAction>

#include "assistants/ui/AnalysF.h"
#include "assistants/ui/AnalyseF.h"
#include "assistants/ui/Image2DataF.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void AttachAnalysisCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActWeaveWizard", [&form, &dm](QAction*) { ShowAnalyseForm(form, dm); });
  A.Attach("ActStat", [&form, &dm](QAction*) {
    TAnalysForm dialog(dm, &form);
    dialog.exec();
  });
  A.Attach("ActConvertToDrawDown", [&form, &dm](QAction*) { ShowImage2DataForm(form, dm); });
  A.AttachUpdate("ActConvertToDrawDown", [&dm](QAction* a) { a->setEnabled(!dm.Doc().JacquardMode); });
}
