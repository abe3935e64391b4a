// "Personnaliser" of the print commands: the report designer opened on the
// kind of template that "ActCustomizeNormal" or "ActCustomizeMultiFabric"
// chooses, with that kind's data sets and folder; and the designer opened
// for other callers (the colour picker's library sheet).
#pragma once

#include <functional>

#include "reports/ReportDesigner.h"
#include "reports/ui/ReportDesignerF.h"

class TDM;
class TMainWindow;
struct TReportCommands;

// The report's data sets as the designer commands leave them.
TReportDataSetStates& ReportDataSetStates();

// Shows the designer modally over owner. When set, ReportDesignerShown gets
// the window instead of the modal loop (tests script it there).
void RunReportDesigner(TReportDesignerSetup setup, QWidget* owner);
extern std::function<void(TReportDesignerForm&)> ReportDesignerShown;

// The designer's set-up for a kind of the main window's prints: folder,
// data sets, the weaving functions and the preview on the open fabric.
TReportDesignerSetup FabricReportDesignerSetup(TDM& dm, TReportCommands& commands, TReportDesignKind kind);

void AttachReportDesignerCommands(TMainWindow& form, TDM& dm, TReportCommands& commands);
