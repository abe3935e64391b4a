// The picker's colour sheets on the report engine: the colour library sheet
// ("Gamme de coloris", one row per colour with its tile), the gradient sheet
// ("Tableau de dégradés", 49 variations of the current colour) and the close
// colours of the finder. Rows carry the colour already in printer RGB.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/ReportDisplayList.h"

class TReportTemplate;

inline constexpr int GradientEntryCount = 49;

struct TGradientEntry {
  std::string Text;
  long double L = 0, A = 0, B = 0;
};

// flags: which of L*, a*, b* vary (one or two); moved values clamped to
// 0..100 and -127..127. Entry 24 is the colour itself.
std::array<TGradientEntry, GradientEntryCount> BuildGradient(long double L, long double a, long double b,
                                                            std::array<bool, 3> flags, long double step);
// "L : " L " a : " a " b : " b, general format of 15 significant digits.
std::string LibraryCodeCoul(long double L, long double a, long double b);
// The same with two fixed decimals.
std::string GradientCodeCoul(long double L, long double a, long double b);
// Entries printed: all, or the checked ones in list order.
std::vector<int> LibrarySheetRecords(int size, const std::vector<bool>& checked, bool checkedOnly);

struct TColourSheetRow {
  std::string Cell, NomFichier, CodeCoul, DeltaE;
  std::array<std::uint8_t, 3> Rgb{};
};

// The built-in layouts (our template text).
std::string LibrarySheetTemplateText();
std::string GradientSheetTemplateText();
std::string CloseColoursSheetTemplateText();

// Data set of a library sheet and of the finder's sheet, and of the gradient sheet.
inline constexpr const char* ColourSheetDataSet = "ColorXDataset";
inline constexpr const char* GradientSheetDataSet = "GradientXDataset";

struct TColourSheetRun {
  // Adds the 22-unit page footer (false when the no-advertising marker exists).
  bool Footer = true;
  std::string FooterSite;
  std::string Author = "Vexa\xC2\xAE", Subject = "Vexa\xC2\xAE PDF export";
};

// Prepares report over rows under dataSet: "Cell", "NomFichier", "CodeCoul"
// and "DeltaE" (names without case) give the current row's texts; colour
// tiles take the row's colour, and so do pictures (only those of the band
// "MasterData1" unless everyPicture), as 10 x 10 pixels. Throws ERefusedValue
// for a template naming what the sheet does not supply.
TPreparedReport PrepareColourSheet(TReportTemplate& report, const std::string& dataSet,
                                   const std::vector<TColourSheetRow>& rows, bool everyPicture,
                                   const TColourSheetRun& run);
