// The office documents of a prepared report: an OpenDocument text with each
// page as a picture, and the spreadsheets (OpenDocument, Excel workbook, XML
// spreadsheet) with one sheet a page and one row a line of its texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/ReportDisplayList.h"

// Every writer puts the whole file in place or leaves the old one whole;
// false when nothing was written.
// pagePictures: one PNG a page, in page order, as the front end paints them.
bool WriteReportOdt(const TPreparedReport& report, const std::vector<std::vector<std::uint8_t>>& pagePictures,
                    const std::string& fileName);
bool WriteReportOds(const TPreparedReport& report, const std::string& fileName);
bool WriteReportXlsx(const TPreparedReport& report, const std::string& fileName);
// The XML spreadsheet ("urn:schemas-microsoft-com:office:spreadsheet").
std::string ReportSpreadsheetXml(const TPreparedReport& report);
