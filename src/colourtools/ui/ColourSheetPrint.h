// The picker's colour sheets from the window side: the template choice, the
// printing server's file, the printer colours, the preview from which the
// user prints, exports or e-mails the sheet, and the template the user customises.
#pragma once

#include <functional>
#include <string>

#include "colourtools/ColourSheets.h"

class QWidget;
class TCPickerForm;
class TPickerLibraryPage;

// Shows the sheet in the report preview (print, export, e-mail, page set-up).
void ShowColourSheet(QWidget* owner, TPreparedReport report);
// The preview's "Envoyer par email": the sheet sent as the fabric reports are.
void MailColourSheet(const TPreparedReport& sheet, QWidget* owner);
// When set, receives the sheet instead of the preview (tests).
extern std::function<void(const TPreparedReport&)> ColourSheetShown;

// The footer unless the no-advertising marker exists, and its site.
TColourSheetRun ColourSheetRunSettings();
// Points the next print job at a spool file while the printing server is
// on, else clears any pending name; false (told) when no spool file can be made.
bool PrepareColourSheetPrintJob();
// Loads the linked profile of the default printer before the tiles are made.
void LoadSheetPrinterProfile();

// "Imprimer": the library sheet of every or of the checked colours.
void PrintLibrarySheet(TPickerLibraryPage& page);
// "Dégradés": the gradient dialog, then the 49 variations of the current colour.
void PrintGradientSheet(TCPickerForm& picker);
// "Personnaliser": copies the built-in library sheet into the user's template
// folder on first use and opens it in the report designer.
void CustomiseLibrarySheet(QWidget* owner);
// The user's copy of the library sheet ("Gamme de coloris.vrt" in folder).
std::string CustomLibrarySheetFile(const std::string& folder);
