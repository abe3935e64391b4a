#include "jacquard/ui/PointPaperCommands.h"

#include <QAction>

#include "document/DM.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"

void AttachPointPaperCommands(TMainForm& form, TDM& dm) {
  TMainActions& A = form.Actions();
  // Replication copies a pattern edit to the lines and ends of its class:
  // only while both lattage classes exist; it unchecks itself when they go.
  A.Attach("ActAutoSequence", [](QAction*) {});
  A.AttachUpdate("ActAutoSequence", [&dm](QAction* a) {
    const auto& d = dm.Doc();
    const bool enabled = !d.DesignPickPatternNumbers.empty() && !d.DesignEndPatternNumbers.empty();
    a->setEnabled(enabled);
    if (!enabled && a->isChecked()) a->setChecked(false);
  });
}
