// The main window's report exports: "Email" (the sheet as a document sent
// by e-mail), "Standard" and "Exportation personnalisable" (the data
// exports of its rows), and the one enabling rule of the data exports.
#pragma once

class TDM;
class TMainForm;
struct TReportCommands;

void AttachReportExportCommands(TMainForm& form, TDM& dm, TReportCommands& commands);
