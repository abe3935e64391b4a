// The main window's commands that open the fabric catalogue ("Catalogue")
// and the Colorweave converter, each a maximised document window, one at a time.
#pragma once

class TCatalogForm;
class TColorweaveConverter;
class TDM;
class TMainForm;

void AttachCatalogFormCommands(TMainForm& form, TDM& dm);
TCatalogForm* ShowCatalogForm(TMainForm& form, TDM& dm);
TColorweaveConverter* ShowColorweaveConverter(TMainForm& form, TDM& dm);
