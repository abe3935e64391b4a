// The document exports of the contact sheet: each preview page as a page of
// a PDF, an RTF or HTML document, as an SVG or picture file of its own, or
// as the lines of a text.
#pragma once

#include <string>

#include "reports/ReportDisplayList.h"

// The save dialog's filter: the formats written here, in the catalogue's order.
const std::string& SheetExportFilter();
// By the name's extension (any case); a name without one of the filter's
// extensions gets ".pdf". Pages after the first of a one-page format go to
// the name with "-2", "-3" ... before its extension. Every file is written
// whole or not at all; false (error says why) on failure or with no page.
bool ExportSheetPages(const TPreparedReport& report, const std::string& fileName, std::string* error = nullptr);
// The file of page index (0-based) of a one-page format.
std::string SheetPageFileName(const std::string& fileName, int index);
