// The main window's report exports: "Email" (the sheet as a document sent
// by e-mail), "Standard" and "Exportation personnalisable" (the data
// exports of its rows), and the one enabling rule of the data exports.
#pragma once

class TDM;
class TMainWindow;
struct TReportCommands;

void AttachReportExportCommands(TMainWindow& form, TDM& dm, TReportCommands& commands);
