/*
 * Hands the same form and dm to each of the catalogue's attach functions in turn, the weave
 * library panel's controls first.
 */
#include "catalogue/ui/CatalogueUi.h"

#include "catalogue/ui/CatalogFormCommands.h"
#include "catalogue/ui/CatalogueCommands.h"
#include "catalogue/ui/CatalogueDataCommands.h"
#include "catalogue/ui/DataF.h"
#include "catalogue/ui/MultiPrintCommands.h"

void RegisterCatalogueUi(TMainWindow& form, TDM& dm) {
  AttachCatalogueDataCommands(form, dm);
  AttachDataFormCommands(form, dm);
  AttachCatalogueCommands(form, dm);
  AttachCatalogFormCommands(form, dm);
  AttachMultiPrintCommands(form, dm);
}
