/*
 * Opens the report designer from the main window and lets it preview a template on the open
 * fabric. The action handler picks the template kind, builds a setup and runs the designer inside
 * DesignWithDataSets. The setup's Preview callback borrows the print commands' front end, swapping
 * its PreviewOwner and Chooser for one run and restoring them through scope guards. It holds dm
 * and commands by reference, so both must outlive the setup.
 */
#include "reports/ui/ReportDesignerCommands.h"

#include <QAction>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "reports/MultiFabricJobs.h"
#include "reports/ui/ReportCommands.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

std::function<void(TReportDesignerForm&)> ReportDesignerShown;

TReportDataSetStates& ReportDataSetStates() {
  static TReportDataSetStates states;
  return states;
}

void RunReportDesigner(TReportDesignerSetup setup, QWidget* owner) {
  TReportDesignerForm form(std::move(setup), owner);
  // The form lives on this stack frame, so a hook must not keep the reference after it returns.
  if (ReportDesignerShown)
    ReportDesignerShown(form);
  else
    form.exec();
}

TReportDesignerSetup FabricReportDesignerSetup(TDM& dm, TReportCommands& commands, TReportDesignKind kind) {
  TReportDesignerSetup setup;
  setup.Kind = kind;
  setup.Folder = kind == TReportDesignKind::MultiFabric ? dm.Settings.MultiFabricFolder : dm.Settings.PrinterFolder;
  setup.DataSets = ReportRunDataSets(kind);
  setup.WeavingFunctions = true;
  setup.Preview = [&dm, &commands, kind](const std::string& file, QWidget* owner) {
    auto& front = commands.FrontEnd;
    // One preview at a time holds the tables: the last one gives way.
    front.ClosePreview();
    QWidget* previousOwner = std::exchange(front.PreviewOwner, owner);
    // Restores the owner on each way out, including the early returns below and an exception.
    TScopeGuard ownerBack([&] { front.PreviewOwner = previousOwner; });
    if (kind == TReportDesignKind::MultiFabric) {
      const std::string& fabric = dm.Doc().FabricFileName;
      // A multi-fabric job names its fabric by file, so a fabric without a file on disk has
      // nothing to hand over.
      if (fabric.empty() || !FileExists(fabric)) {
        UI().ShowMessage(FormText("ReportDesigner", "MultiPreviewNeedsFile",
                                  "La fiche multi-tissus montre le tissu ouvert une fois qu'il est enregistré."),
                         TMsgKind::Warning);
        return;
      }
      TMultiFabricJobList jobs;
      jobs.LayoutFile = file;
      jobs.Add(fabric, dm.Doc().CurrentColourway);
      commands.Run.RunMultiFabricReport(jobs, 99);
      return;
    }
    // The open fabric's current colourway, without the choice dialog.
    auto chooser = std::exchange(front.Chooser, [&dm, file](TReportRun&) {
      // At least one entry keeps the clamp's upper bound at 0 or more. With 3 colourways and
      // current 1 the list is false, true, false; a current of 7 ticks the last one, and a count
      // of 0 gives a single ticked entry.
      std::vector<bool> checked(std::size_t(std::max(1, int(dm.Doc().ColourwayCount))), false);
      checked[std::size_t(std::clamp(int(dm.Doc().CurrentColourway), 0, int(checked.size()) - 1))] = true;
      return std::optional<TSheetChoice>(TSheetChoice{file, checked});
    });
    // Must stand before the run, so that the user's own print gets its former chooser back even if
    // the run throws.
    TScopeGuard chooserBack([&] { front.Chooser = std::move(chooser); });
    commands.Run.RunFabricReport(ReportPreview);
  };
  return setup;
}

void AttachReportDesignerCommands(TMainWindow& form, TDM& dm, TReportCommands& commands) {
  TMainActions& a = form.Actions();
  // Setting the check here leaves the clicked entry chosen even when the click itself toggled it
  // off.
  for (const char* name : {"ActCustomizeNormal", "ActCustomizeMultiFabric"})
    a.Attach(name, [](QAction* act) { act->setChecked(true); });
  a.Attach("ActCustomizePrinting", [&form, &dm, &commands, &a](QAction*) {
    QAction* normal = a.Find("ActCustomizeNormal");
    // Only the normal entry decides: if it is missing or checked the kind is Normal, whatever the
    // other one shows.
    const TReportDesignKind kind =
        !normal || normal->isChecked() ? TReportDesignKind::Normal : TReportDesignKind::MultiFabric;
    // Failures such as a folder that can't be created end as a message here instead of passing
    // into Qt's event loop.
    try {
      DesignWithDataSets(ReportDataSetStates(), kind, [&] {
        // The designer starts on a new template; Open reads one of the folder.
        TReportDesignerSetup setup = FabricReportDesignerSetup(dm, commands, kind);
        if (!setup.Folder.empty()) ForceDirectories(setup.Folder);
        RunReportDesigner(std::move(setup), &form);
        // A preview it opened goes with it: it lived in the designer.
        commands.FrontEnd.ClosePreview();
      });
    } catch (const std::exception& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  });
}
