// The rows of the technical sheet: one Article record per colourway and
// one Warp and Weft record per yarn slot, with the weights, consumptions,
// prices and the composition, written into the data module's scratch
// tables. Undefined values (a divisor of 0) stay empty, never inf or NaN.
#pragma once

#include <cstdint>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include "reports/MultiFabricJobs.h"

class TDM;

// The finished width 0 message; the run computes with the raw width.
inline constexpr const char* FinishedWidthMessage =
    "Laize finie incorrecte, valeur ramenée à la laize écrue, les calculs peuvent ne pas être conformes !";

struct TSheetOptions {
  // 4: the standard data export (memos joined on one line); 10: a blanket run.
  int Mode = 0;
  std::locale Locale = std::locale();
};

// "  " + line for every line, one after the other.
std::string JoinMemoLines(const std::vector<std::string>& lines);
// The composition text of the materials and their weights: heaviest first,
// "60 % Coton 40 % Laine " (a blank after each item).
struct TMaterialWeight {
  std::string Name;
  long double Weight = 0;
};
std::string BuildCompositionText(std::vector<TMaterialWeight> materials, long double weightPerMetre, bool roundPercent,
                                 const std::locale& locale = std::locale());
// The material name as the sheet counts and shows it: trimmed; a material of
// the program's list, in any language, is named in the sheet's ("cotton" is
// "Coton" in French, "coton" is "Cotton" in English, "Baumwolle" in German).
std::string NormaliseMaterialName(const std::string& name, int language);

// Empties Article, Warp and Weft and writes the rows of each colourway
// (0-based); the colourway state of the document is restored afterwards.
// Preparation first: the warp densities, the mean finished weft density and
// the beam warp lengths are written back into the document.
void FillTechnicalSheetTables(TDM& dm, const std::vector<int>& colourways, const TSheetOptions& options = {});
// A blanket run: one record per crossing (warp colourway, weft colourway), in
// list order, numbered by its place in the list; crossings naming no
// colourway of the fabric are left out.
void FillBlanketSheetTables(TDM& dm, const std::vector<std::pair<std::int32_t, std::int32_t>>& cells,
                            TSheetOptions options = {});
// The several-fabrics sheet: one MultiFabric record per job (ItemIndex its
// place in the list), each job's fabric loaded into the document unless the
// job before had the same file; no Warp or Weft rows. The document keeps the
// last job's fabric and colourway. A job naming a colourway its fabric lacks
// is left out with a warning; false when a fabric could not be loaded.
bool FillMultiFabricSheetTable(TDM& dm, const std::vector<TMultiFabricPrint>& jobs, const TSheetOptions& options = {});
// Every colourway of the fabric.
std::vector<int> AllColourways(const TDM& dm);
void FillTechnicalSheetTables(TDM& dm);
// The XML export (and any other filler of the data module) takes these rows.
void InstallReportTables(TDM& dm);
