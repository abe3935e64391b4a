// The main window's commands that open the fabric catalogue ("Catalogue")
// and the Colorweave converter, each a maximised document window, one at a time.
#pragma once

class TCatalogForm;
class TColorweaveConverter;
class TDM;
class TMainWindow;

void AttachCatalogFormCommands(TMainWindow& form, TDM& dm);
TCatalogForm* ShowCatalogForm(TMainWindow& form, TDM& dm);
TColorweaveConverter* ShowColorweaveConverter(TMainWindow& form, TDM& dm);
