// The filling of the program's report objects before each prints: the
// colourway of the report first, then each kind's picture from the open
// fabric. Lifting-plan kinds keep their previous content for a jacquard
// fabric. The drawings are free functions so that the tests can check them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports/CadReportObjects.h"

class TDM;
class TReportContext;
class TReportRun;

TCadPicture DrawWeavePicture(const TDM& dm, const TCadWeaveObject& object);
TCadPicture DrawPegPlanPicture(const TDM& dm, const TCadPegPlanObject& object);
// The notation drafting (NewStyle) and the classic grid, one column per end.
TCadPicture DrawDraftingPicture(TDM& dm, const TCadDraftingObject& object);
TCadPicture DrawDraftingGrid(TDM& dm, const TCadDraftingObject& object);
// sequenceText: the Article's sequence text of the direction (repeat mode);
// overflow is set when the sequence did not fit. printBox: the box the
// picture is printed into where not the object's own, for the size its
// texts are read at.
TCadPicture DrawPatternPicture(TDM& dm, const TCadPatternObject& object, const std::string& sequenceText,
                               bool* overflow = nullptr, const TReportRect* printBox = nullptr);
TCadPicture DrawPalettePicture(TDM& dm, const TCadPaletteObject& object);
// The data grids: a 20-unit row per line, columns as wide as their widest text + 10.
TCadPicture DrawBeamTable(const TDM& dm, bool portrait);
TCadPicture DrawHeddleTable(TDM& dm);
TCadPicture DrawColourwayYarnTable(TDM& dm, bool portrait, bool warp);
TCadPicture DrawDataGridPicture(TDM& dm, const TCadDataGridObject& object);
// The colour profile linked to the report's printer; a profile that fails
// to load leaves the one in use (the data module's loading).
void LoadReportPrinterProfile(TDM& dm, const std::string& printerName);
// The care label of a colourway: its five symbols under the registered-sign caption.
TCadPicture DrawCarePicture(const TDM& dm, int colourway);
// The yarn weights of the report's colourway, by slot, from its Warp and
// Weft records ("Consumption"); a slot without one shows an empty cell.
struct TCadLayoutWeights {
  std::vector<std::optional<long double>> Warp, Weft;
};
// The general pattern layout from the Article's warp and weft texts.
TCadPicture DrawGeneralPatternLayout(TDM& dm, const TCadGeneralLayoutObject& object, const std::string& warpText,
                                     const std::string& weftText, const TCadLayoutWeights& weights = {});
// One performance code as a neutral pictogram of our own, 140 x 150.
TCadPicture DrawPerformanceCodePicture(TCadPerformanceCode code);
TCadPicture DrawRulerPicture(const TCadRulerObject& object);
TCadPicture DrawDrawDownPicture(TDM& dm, const TCadDrawDownObject& object);

// Rows per column e (from n down to 1) whose block of columns, each
// columnCells wide, comes nearest to the aspect height / width; the first
// minimum wins.
int FitRowsToAspect(int n, int columnCells, double height, double width);
// The same for threads per band of bandCells rows, aspect width / height.
int FitColumnsToAspect(int n, int bandCells, double width, double height);

// Length of n threads at density per cm, in tenths of a millimetre written
// as millimetres: "0.3", at least "0.1".
std::string PatternLengthText(long double threads, long double densityPerCm);

class TReportFiller {
public:
  explicit TReportFiller(TDM& dm) : dm_(dm) {}
  // The report run's BeforePrint.
  void BeforePrint(TReportObject& object, TReportContext& context);
  // The run whose blanket crossings give each record its warp and weft
  // colourways, and whose several-fabrics jobs give each record its fabric.
  TReportRun* Run = nullptr;

private:
  TDM& dm_;
};
