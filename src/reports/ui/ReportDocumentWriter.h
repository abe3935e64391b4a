// A prepared report written as a document file: PDF, RTF, HTML and ODT
// (each page a picture), SVG, plain text, CSV and spreadsheets of its texts,
// pictures (one file a page) and the program's own prepared-report file. Used by the e-mail
// export and the preview's "Exporter l'impression".
#pragma once

#include <string>
#include <vector>

#include "reports/ReportDisplayList.h"
#include "reports/ReportDocumentExport.h"

// The title the e-mail export gives its documents.
inline constexpr const char* ReportDocumentTitle = "ZA-Zavuv Summit Simulation";
// The pictures' resolution, in dots per inch.
inline constexpr int ReportPictureDpi = 150;

// Every file is written atomically; the files written (pictures: one a
// page), none on failure (a file of an earlier export stays whole).
std::vector<std::string> WriteReportDocument(const TPreparedReport& report, TReportDocumentFormat format,
                                             const std::string& fileName);
// The preview's export: the save dialog, then the document by the file's
// extension (any other extension exports nothing); IDS_712 on failure.
void ExportReportWithDialog(const TPreparedReport& report);
