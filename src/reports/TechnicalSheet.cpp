// Values are computed for all the slots of a colourway in memory and each
// record is written once; the counts that do not depend on the colourway
// (threads per slot, beams, heddles, texts) are made once per run.
#include "reports/TechnicalSheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/DatabaseTables.h"
#include "document/YarnMaterials.h"
#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "platform/TextParse.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/NotationTexts.h"
#include "reports/ReportText.h"
#include "reports/ReportValues.h"
#include "reports/SheetBlocks.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationSupport.h"

namespace {

using TOptionalReal = std::optional<long double>;

// How the sheet writes a share: the fabric's composition and each yarn's the same way.
constexpr const char* CompositionPercent = " % ";

// Computes the technical sheet of the open fabric and stores it in the article, warp and weft
// tables that the reports read. PrepareSheetRun comes first: it refreshes densities and beam
// lengths in the document and gathers the shared counts in a TSheetRun. BuildColourwayRows then
// works from the document's current, warp and weft colourways, which its callers set beforehand,
// and TSheetRowWriter inserts the result. FillSheetTables restores the user's colourways
// afterwards. The multi-fabric table takes the same path for each job, but keeps just the article
// record.
bool SheetSameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// No value for a zero divisor or for a quotient beyond the range of a double. The empty result
// travels on through the later steps and ends as a null field, so a yarn without a count shows a
// blank and not a false zero.
TOptionalReal SheetDivide(long double a, long double b) {
  if (b == 0) return std::nullopt;
  const long double q = a / b;
  if (!std::isfinite(double(q))) return std::nullopt;
  return q;
}

// A unit factor that is zero, negative or not a number becomes 1, which leaves the value in the
// document's own unit and keeps the divisions by it defined.
long double SheetFactor(long double f) { return f > 0 ? f : 1.0L; }

TFieldValue RealValue(const TOptionalReal& v) {
  if (!v || !std::isfinite(double(*v))) return std::monostate{};
  return double(*v);
}

// Currency: the amount x 10000, rounded half to even.
TFieldValue CurrencyValue(const TOptionalReal& amount) {
  // The limit keeps the scaled amount inside 64 bits: 9.2e14 x 10000 is 9.2e18, just under the
  // largest signed value. Larger amounts become null.
  if (!amount || !std::isfinite(double(*amount)) || std::fabs(double(*amount)) > 9.2e14) return std::monostate{};
  // An amount of 12.5 is stored as 125000.
  return std::int64_t(delphi::Round(double(*amount * 10000)));
}

std::string FabricNameField(const std::string& fabricFile) { return YarnFileDisplayName(fabricFile, false); }

// Inserts rows of one table with a statement prepared once; strings are cut
// to their field's size as the data set cuts them.
class TSheetRowWriter {
public:
  // Keeps a reference to the table, which must outlive the writer. The statement names the fields
  // as the table's definition lists them at this moment.
  TSheetRowWriter(TDataSet& table) : table_(table), statement_(Prepare(table)) {}
  // Values are bound by position, so the row must follow the table's field order. Strings are cut
  // in the caller's row itself, which is why it is not const.
  void Write(std::vector<TFieldValue>& row) {
    const auto& fields = table_.Def().Fields;
    for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i) {
      if (fields[i].Type == TFieldType::String && fields[i].Size > 0)
        if (auto* s = std::get_if<std::string>(&row[i])) *s = Utf8Left(*s, std::size_t(fields[i].Size));
      // Statement parameters count from 1, the row from 0.
      statement_.Bind(int(i + 1), row[i]);
    }
    statement_.Step();
    // Makes the statement ready for the next row; it is prepared once and stepped for each record.
    statement_.Reset();
  }

private:
  // For a table T with fields A and B this prepares an insert into (A, B) with the values (?, ?).
  // Names are quoted, values are bound and never become part of the SQL text.
  static TStatement Prepare(TDataSet& table) {
    std::string sql = "INSERT INTO " + QuoteIdentifier(table.Schema()) + "." + QuoteIdentifier(table.TableName()) + " (";
    std::string values;
    const auto& fields = table.Def().Fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      sql += (i ? ", " : "") + QuoteIdentifier(fields[i].Name);
      values += i ? ", ?" : "?";
    }
    return table.Database().Prepare(sql + ") VALUES (" + values + ")");
  }
  TDataSet& table_;
  TStatement statement_;
};

// The three figures are kept beside the fields because the totals need them unrounded and still
// marked as missing, while Fields already holds the form that is stored.
struct TSheetYarnRow {
  std::vector<TFieldValue> Fields;
  TOptionalReal Consumption, WeightPerMetre, Price;
};

// What a run computes once for every colourway.
struct TSheetRun {
  TSlotCounts Slots;
  long double Width = 0;  // the finished width, or the raw width for a finished width of 0
  long double WeftRepeatLength = 0;
  std::string WarpPattern, WeftPattern;
  std::vector<std::string> HeddlesRtf, DensityRtf, BeamRtf;
  // Stays empty when the regular denting cannot be determined; the article then gets a null.
  std::optional<std::int32_t> Denting;
  std::int32_t BeamZero = 0, BeamOne = 0, BeamZeroInRepeat = 0, OtherBeamsInRepeat = 0;
  long double MeanLoomDensity = 0;
  // Field numbers of the article record in the order the rows set them.
  std::vector<int> ArticleOrder;
};

// The run's copy of the fabric, kept for the next run: it is large.
TSimulationFabric& SheetFabricCopy() {
  // One copy per thread, so runs on different threads do not share it. The next run on the same
  // thread overwrites what the returned reference shows.
  static thread_local std::unique_ptr<TSimulationFabric> copy;
  if (!copy) copy = std::make_unique<TSimulationFabric>();
  return *copy;
}

// Changes the document: the warp and weft densities are set here, and BuildColourwayRows reads
// them back. It must therefore run before any row is built, and again after another fabric is
// loaded.
void PrepareSheetRun(TDM& dm, TSheetRun& run, const TSheetOptions& options) {
  auto& d = dm.Doc();
  run.Width = d.FinishedWidth;
  // The finished width divides both the finished warp density and the weight per square metre;
  // with 0 left in place both would be missing.
  if (d.FinishedWidth == 0) {
    UI().ShowMessage(FinishedWidthMessage, TMsgKind::Warning);
    run.Width = d.RawWidth;
  }
  // 4800 ends over a raw width of 160 cm give 30 ends per centimetre. When the division has no
  // result, the document keeps the density it had.
  if (auto v = SheetDivide(d.TotalEnds, d.RawWidth)) d.WarpDensity = *v;
  if (auto v = SheetDivide(d.TotalEnds, run.Width)) d.WarpFinishedDensity = *v;
  const long double finished = dm.GetMeanWeftDensityFinished();
  if (std::isfinite(double(finished))) d.WeftFinishedDensity = finished;
  // The consumption of the warp rows reads these beam lengths.
  dm.ComputeBeamWarpLengths();

  run.Slots = CountThreadsOfSlots(d, dm.Settings.IndependentSelvedges);
  TSimulationFabric& fabric = SheetFabricCopy();
  // Copied after the densities are set, so that the weft repeat length is taken from the refreshed
  // document.
  CopySimulationFabric(d, fabric);
  run.WeftRepeatLength = GetWeftRepeatLength(fabric);
  run.WarpPattern = BuildWarpRepeatText(dm);
  run.WeftPattern = BuildWeftRepeatText(dm);
  run.HeddlesRtf = BuildHeddleCountRtf(dm);
  run.DensityRtf = BuildWeftDensityRtf(dm, options.Locale);
  run.BeamRtf = BuildBeamEndsRtf(dm);
  // A fabric without a usable denting still gets its sheet: the user sees a message and the run
  // goes on.
  try {
    run.Denting = dm.GetRegularEndsPerDent(false);
  } catch (const std::exception&) {
    ShowLangMessage("IDS_1255");
  }
  run.BeamZero = dm.CountEndsOnBeamZero();
  run.BeamOne = dm.CountEndsOnBeamOne();
  run.BeamZeroInRepeat = dm.CountEndsOnBeamZeroInRepeat();
  run.OtherBeamsInRepeat = dm.CountEndsOnOtherBeamsInRepeat();
  run.MeanLoomDensity = dm.GetMeanWeftDensity();
}

// Shares one yarn's weight per metre among its materials: 120 of a yarn with 60 per cent of a
// material adds 72 to that entry. Names go through the same normalisation as when the list was
// built, otherwise they would not match. A yarn without a weight adds nothing.
void AddWeights(std::vector<TMaterialWeight>& materials, const TParamYarnImage& yarn, const TOptionalReal& m, int language) {
  if (!m) return;
  // The stored count is held within the array, whatever the fabric file says.
  const int n = std::clamp(yarn.MaterialCount, 0, int(yarn.Materials.size()));
  for (int k = 0; k < n; ++k) {
    const std::string name = NormaliseMaterialName(yarn.Materials[std::size_t(k)].Name, language);
    for (auto& entry : materials)
      if (SheetSameText(entry.Name, name)) entry.Weight += yarn.Materials[std::size_t(k)].Percentage * *m / 100;
  }
}

struct TSheetWriters {
  TSheetRowWriter Article, Warp, Weft;
};

// One colourway's article record (fields in Article's order) and its yarn rows.
struct TSheetColourwayRows {
  std::vector<TFieldValue> Article;
  std::vector<TSheetYarnRow> Warp, Weft;
};

// Works in memory and writes no table, though it stores the composition text in the document. The
// steps depend on each other: the material list is made first, the yarn rows then add their
// weights to it, and the composition and the article record come last because they need the
// finished totals.
TSheetColourwayRows BuildColourwayRows(TDM& dm, TSheetRun& run, const TSheetOptions& options) {
  auto& d = dm.Doc();
  auto& s = dm.Settings;
  auto& article = dm.Tables().ArticleTable;
  const int language = dm.ActiveLanguageNumber;
  // The clamped numbers serve as array indexes. The records themselves carry CurrentColourway as
  // it stands, because in a blanket print it is a place in the list.
  const auto cw = std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
  const auto warpWay = std::size_t(std::clamp(d.WarpColourway, 0, MaxColourways - 1));
  const auto weftWay = std::size_t(std::clamp(d.WeftColourway, 0, MaxColourways - 1));
  const int warpSlots = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  const int weftSlots = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  const long double widthFactor = SheetFactor(s.WidthUnitFactor), densityFactor = SheetFactor(s.DensityUnitFactor);
  const long double lengthFactor = SheetFactor(s.LengthUnitFactor), weightFactor = SheetFactor(s.WeightUnitFactor);
  const long double consumptionFactor = SheetFactor(s.ConsumptionUnitFactor);

  // 2. The materials of every warp yarn, then of every weft yarn.
  std::vector<TMaterialWeight> materials;
  // Lists each material once, with weight 0, in the order of first mention, warp before weft. That
  // order later decides between materials of equal weight.
  auto collect = [&](const TParamYarnImage& yarn) {
    const int n = std::clamp(yarn.MaterialCount, 0, int(yarn.Materials.size()));
    for (int k = 0; k < n; ++k) {
      std::string name = NormaliseMaterialName(yarn.Materials[std::size_t(k)].Name, language);
      if (std::none_of(materials.begin(), materials.end(), [&](const auto& m) { return SheetSameText(m.Name, name); }))
        materials.push_back({std::move(name), 0});
    }
  };
  // A slot that no end or pick uses is no yarn of the fabric: the sheet lists only those in use.
  auto warpUsed = [&](int i) { return run.Slots.WarpUsed(i); };
  // Unused slots are skipped but the others keep their numbers, so the rows may hold slots 0 and 2
  // without 1.
  auto weftUsed = [&](int j) { return run.Slots.WeftUsed(j); };
  for (int i = 0; i < warpSlots; ++i)
    if (warpUsed(i)) collect(d.WarpYarnParams[warpWay][std::size_t(i)]);
  for (int j = 0; j < weftSlots; ++j)
    if (weftUsed(j)) collect(d.WeftYarnParams[weftWay][std::size_t(j)]);

  auto yarnName = [&](bool warp, std::size_t way, int slot) {
    return warp ? GetWarpYarnDisplayName(dm, int(way), slot) : GetWeftYarnDisplayName(dm, int(way), slot);
  };

  // 3, 4. Warp records.
  std::int64_t totalEnds = 0;
  // The divisor of each warp share, selvedges included: 1200 of 4800 ends make 25 per cent.
  for (int i = 0; i < warpSlots; ++i) totalEnds += run.Slots.BodyEnds[std::size_t(i)] + run.Slots.SelvedgeEnds[std::size_t(i)];
  long double warpConsumption = 0, warpM = 0, yarnPrice = 0;
  // The fields both directions end with, and what each yarn adds to the totals.
  const auto materialName = [language](const std::string& m) { return NormaliseMaterialName(m, language); };
  // Appends the closing fields to a row whose first fields are already set, so it has to be called
  // after them. The caller passes the totals of its own direction; price and materials are shared
  // by both. A missing figure leaves its total unchanged.
  auto FinishYarnRow = [&](TSheetYarnRow& row, const TParamYarnImage& yarn, auto colour, long double& consumption,
                           long double& weightPerMetre) {
    const long double nm = yarn.Nm;
    row.Fields.insert(row.Fields.end(), {TFieldValue(yarn.CountText), TFieldValue(std::int64_t(yarn.ColourCount)),
                                         TFieldValue(yarn.Description), TFieldValue(double(yarn.Price) / 10000.0),
                                         TFieldValue(RealValue(nm)), TFieldValue(std::int64_t(colour)),
                                         TFieldValue(TDM::FormatYarnComposition(yarn, materialName, CompositionPercent))});
    if (row.Consumption) consumption += *row.Consumption;
    if (row.WeightPerMetre) weightPerMetre += *row.WeightPerMetre;
    // Each price is rounded to four decimals before it is added, as CurrencyValue rounds it for
    // the row, so the total agrees with the yarn prices that are listed.
    if (row.Price) yarnPrice += delphi::Round(double(*row.Price * 10000)) / 10000.0L;
    AddWeights(materials, yarn, row.WeightPerMetre, language);
  };
  std::vector<TSheetYarnRow> warpRows;
  for (int i = 0; i < warpSlots; ++i) {
    if (!warpUsed(i)) continue;
    const auto& yarn = d.WarpYarnParams[warpWay][std::size_t(i)];
    const std::int64_t body = run.Slots.BodyEnds[std::size_t(i)], selvedge = run.Slots.SelvedgeEnds[std::size_t(i)];
    const std::int64_t total = body + selvedge;
    // A beam number past the last one is read as the last beam.
    const int beam = std::min<int>(d.WarpBeams[std::size_t(i)], BeamCount - 1);
    const long double nm = yarn.Nm;
    auto& row = warpRows.emplace_back();
    // Length over yarn count, in kilograms: 4800 ends x 10000 cm / 100 are 480000 m, and at Nm 40,
    // which is 40 m to the gram, they weigh 12 kg.
    const TOptionalReal w = SheetDivide(total * d.BeamWarpLength[std::size_t(beam)] / 100, nm * 1000);
    // Weaving-in lengthens the yarn in a metre of cloth: with 4 per cent, 4800 / (0.96 x 40 x
    // 1000) gives 0.125 kg. At 100 per cent the divisor is zero and there is no weight.
    row.WeightPerMetre = SheetDivide(total, (1 - d.BeamWeavingIn[std::size_t(beam)] / 100) * nm * 1000);
    if (row.WeightPerMetre) row.WeightPerMetre = SheetDivide(*row.WeightPerMetre, weightFactor);
    if (w) row.Consumption = SheetDivide(*w, consumptionFactor);
    // Priced from the weight before its unit conversion, so the chosen consumption unit does not
    // change the price. The yarn price is held x 10000.
    if (w) row.Price = *w * (yarn.Price / 10000.0L);
    // The order is that of the warp table's fields. The first value repeats the article's
    // VarNumber and ties the row to its record.
    row.Fields = {std::int64_t(d.CurrentColourway),
                  std::int64_t(i),
                  d.ColourwayWarpNames[warpWay],
                  yarnName(true, warpWay, i),
                  run.Slots.WarpRepeatEnds[std::size_t(i)],
                  body,
                  selvedge,
                  total,
                  RealValue(SheetDivide(total * 100.0L, totalEnds)),
                  RealValue(row.Consumption),
                  CurrencyValue(row.Price)};
    FinishYarnRow(row, yarn, dm.GetWarpYarnColor(int(warpWay), i), warpConsumption, warpM);
  }

  // 5, 6. Weft records.
  std::int64_t totalPicks = 0;
  // Picks of one repeat over all slots, the divisor for each weft share.
  for (int j = 0; j < weftSlots; ++j) totalPicks += run.Slots.WeftRepeatPicks[std::size_t(j)];
  // The composition can describe the cloth on the loom or the finished cloth; only the pick
  // density used for the weft weight differs.
  const long double density = s.CompositionForRawFabrics ? run.MeanLoomDensity : d.WeftFinishedDensity;
  // Doubles the yarn in each pick for a needle loom, in both consumption and weight per metre.
  const long double needle = s.NeedleLoomMode ? 2 : 1;
  long double weftConsumption = 0, weftM = 0;
  std::vector<TSheetYarnRow> weftRows;
  for (int j = 0; j < weftSlots; ++j) {
    if (!weftUsed(j)) continue;
    const auto& yarn = d.WeftYarnParams[weftWay][std::size_t(j)];
    const std::int64_t repeatPicks = run.Slots.WeftRepeatPicks[std::size_t(j)];
    const std::int64_t picks = WeftSlotShare(run.Slots.Picks[std::size_t(j)], double(d.FinishedLength / 100), double(run.WeftRepeatLength));
    const long double nm = yarn.Nm;
    auto& row = weftRows.emplace_back();
    // The 100 does two jobs, turning centimetres into metres and taking off the waste: 20000 picks
    // x 160 cm / (40 x 1000 x (100 - 20)) gives 1 kg, against 0.8 without waste. A waste of 100
    // per cent gives no value.
    TOptionalReal w = SheetDivide(picks * d.ReedSpace, nm * 1000 * (100 - d.WeftWaste));
    if (w) w = *w * needle;
    // The slot's share of the repeat times the picks in a metre. The 100 cm of the metre cancel
    // the step from centimetres to metres, so no 100 appears: 1 pick in 4, 160 cm wide, 20 picks
    // per centimetre and Nm 40 give 0.02 kg.
    row.WeightPerMetre = SheetDivide(repeatPicks * d.ReedSpace * density, totalPicks * nm * 1000);
    if (row.WeightPerMetre) row.WeightPerMetre = SheetDivide(*row.WeightPerMetre * needle, weightFactor);
    if (w) row.Consumption = SheetDivide(*w, consumptionFactor);
    if (w) row.Price = *w * (yarn.Price / 10000.0L);
    // The weft table has its own field order, with no body, selvedge or total count.
    row.Fields = {std::int64_t(d.CurrentColourway),
                  std::int64_t(j),
                  d.ColourwayWeftNames[weftWay],
                  yarnName(false, weftWay, j),
                  repeatPicks,
                  RealValue(SheetDivide(repeatPicks * 100.0L, totalPicks)),
                  RealValue(row.Consumption),
                  CurrencyValue(row.Price)};
    FinishYarnRow(row, yarn, dm.GetWeftYarnColor(int(weftWay), j), weftConsumption, weftM);
  }

  // 7, 8. Totals, price with the six costs, composition.
  const long double weightMl = warpM + weftM;
  // Costs are held x 10000 and weighted by their coefficient: 25000 with coefficient 2 adds 5 to
  // the price of the yarns.
  const long double price = yarnPrice + d.WarpingCostCoeff * (d.WarpingCost / 10000.0L) +
                            d.WeavingCostCoeff * (d.WeavingCost / 10000.0L) + d.DyingCostCoeff * (d.DyingCost / 10000.0L) +
                            d.DraftingCostCoeff * (d.DraftingCost / 10000.0L) +
                            d.VisitingCostCoeff * (d.VisitingCost / 10000.0L) +
                            d.FinishingCostCoeff * (d.FinishingCost / 10000.0L);
  // Needs the weights of both directions. Materials and total are in the same weight unit, so the
  // shares do not depend on the unit chosen.
  d.CompositionText = BuildCompositionText(materials, weightMl, s.RoundYarnCounts, options.Locale);

  // 1, 9. The article record, its fields in index order.
  std::vector<TFieldValue> record(static_cast<std::size_t>(article.FieldCount()));
  // Every record sets the same fields in the same order: look them up once.
  std::size_t call = 0;
  // Fields are matched by the number of the call, not by name, once the first record has filled
  // ArticleOrder. A call made for some records only would shift every later value into the wrong
  // field; send a null instead of leaving the call out. Fields that are never set stay null.
  auto set = [&](const char* field, TFieldValue v) {
    if (call == run.ArticleOrder.size()) run.ArticleOrder.push_back(article.FieldNumber(field));
    record[std::size_t(run.ArticleOrder[call++])] = std::move(v);
  };
  set("Name", FabricNameField(d.FabricFileName));
  set("VarNumber", std::int64_t(d.CurrentColourway));
  std::string colourway = ColourwayDisplayName(dm, false, int(cw));
  // In mode 10 the record is a crossing of two colourways: the cell's own name is used when there
  // is one, otherwise the name of the weft colourway. Cells are indexed weft first.
  if (options.Mode == 10 && !d.BlanketCellNames[weftWay][warpWay].empty()) colourway = d.BlanketCellNames[weftWay][warpWay];
  else if (options.Mode == 10) colourway = ColourwayDisplayName(dm, false, int(weftWay));
  set("Colorway", colourway);
  // What the user did not name, the sheet names from the fabric itself.
  set("WeaveName", d.WeaveName.empty() ? DescribePegPlanWeave(dm) : d.WeaveName);
  set("DesignName", d.DesignName.empty() ? FabricNameField(d.FabricFileName) : d.DesignName);
  set("RawWidth", double(d.RawWidth / widthFactor));
  set("ReedSpace", double(d.ReedSpace / widthFactor));
  set("FinishedWidth", double(run.Width / widthFactor));
  set("ReedNumber", double(d.ReedNumber * densityFactor));
  set("Denting", run.Denting ? TFieldValue(std::int64_t(*run.Denting)) : TFieldValue());
  set("Dents", std::int64_t(d.ReedDents));
  set("WarpNBYarn", std::int64_t(d.TotalEnds));
  set("SelvedgesLeft", std::int64_t(d.LeftSelvedgeEnds));
  set("SelvedgesRight", std::int64_t(d.RightSelvedgeEnds));
  set("SelvedgesDenting", std::int64_t(d.SelvedgeEndsPerDent));
  set("WarpDensity", double(d.WarpDensity * densityFactor));
  set("WeavingIn1", double(d.BeamWeavingIn[0]));
  set("WarpLoss1", double(d.BeamWarpLoss[0] / lengthFactor));
  set("WarpLength1", double(d.BeamWarpLength[0] / lengthFactor));
  set("FinishedLength", double(d.FinishedLength / lengthFactor));
  set("WeftWaste", double(d.WeftWaste));
  set("WeftDensity", double(d.WeftDensities[0] * densityFactor));
  set("TotalWarpWeight", double(warpConsumption));
  set("TotalWeftWeight", double(weftConsumption));
  set("TotalWeight", double(warpConsumption + weftConsumption));
  set("WeightMl", RealValue(weightMl == 0 ? TOptionalReal() : TOptionalReal(weightMl)));
  set("WeightM2", RealValue(weightMl == 0 ? TOptionalReal() : SheetDivide(weightMl * 100, run.Width)));
  set("WarpPattern", run.WarpPattern);
  set("WeftPattern", run.WeftPattern);
  set("Price", CurrencyValue(price));
  // A blanket record's number is its place in the list, not a colourway:
  // the crossing takes the weft colourway's code, as it takes its name.
  set("BarCode", d.ColourwayBarcodes[options.Mode == 10 ? weftWay : cw]);
  set("WarpSequenceRepeat", std::int64_t(d.WarpRepeat));
  set("WeftSequenceRepeat", std::int64_t(d.WeftRepeat));
  set("ThreadingRepeat", std::int64_t(d.DraftingRepeat));
  set("PegPlanRepeat", std::int64_t(d.PegPlanPicks));
  set("WarpFinishedDensity", double(d.WarpFinishedDensity * densityFactor));
  set("WeftFinishedDensity", double(d.WeftFinishedDensity * densityFactor));
  set("Date", d.DeliveryDate);
  // The texts count from 1, in the fields and in the array alike.
  for (int t = 1; t <= ArticleTextCount; ++t) set(("Text" + std::to_string(t)).c_str(), d.ArticleTexts[std::size_t(t)]);
  // Mode 4 wants the memo on one line; the others keep the line breaks.
  auto memo = [&](const std::vector<std::string>& lines) { return options.Mode == 4 ? JoinMemoLines(lines) : LinesText(lines); };
  set("ThreadlingMemo", memo(d.DraftingMemo));
  set("WeavingMemo", memo(d.WeavingMemo));
  set("FinishingMemo", memo(d.FinishingMemo));
  set("WarpingMemo", memo(d.WarpingMemo));
  set("WeavingIn2", double(d.BeamWeavingIn[1]));
  set("WarpLoss2", double(d.BeamWarpLoss[1] / lengthFactor));
  set("WarpLength2", double(d.BeamWarpLength[1] / lengthFactor));
  set("WarpNBYarn1", std::int64_t(run.BeamZero));
  set("WarpNBYarn2", std::int64_t(run.BeamOne));
  set("WarpSequenceRepeat1", std::int64_t(run.BeamZeroInRepeat));
  set("WarpSequenceRepeat2", std::int64_t(run.OtherBeamsInRepeat));
  set("Shrinkage", double(d.Shrinkage));
  set("Composition", d.CompositionText);
  set("Drafting", d.DraftingName.empty() && d.DraftingRepeat > 0 && !d.JacquardMode
                     ? BuildCompactDraftingText(dm, 0, std::min(d.DraftingRepeat, MaxSequenceEntries) - 1)
                     : d.DraftingName);
  // Beams 1 and 2 are set one by one above, so the loop starts at 3. The array counts from 0,
  // hence b - 1. For beams 3 and 15 the field is looked up as WapLoss.
  for (int b = 3; b <= BeamCount; ++b) {
    const std::string n = std::to_string(b);
    set(((b == 3 || b == 15 ? "WapLoss" : "WarpLoss") + n).c_str(), double(d.BeamWarpLoss[std::size_t(b - 1)] / lengthFactor));
    set(("WeavingIn" + n).c_str(), double(d.BeamWeavingIn[std::size_t(b - 1)]));
  }
  // Unlike the losses, the waste of beams 1 and 2 is set here too.
  for (int b = 1; b <= BeamCount; ++b) set(("WarpWaste" + std::to_string(b)).c_str(), double(d.BeamWarpWaste[std::size_t(b - 1)]));
  set("NBShafts", std::int64_t(d.ShaftCount));
  set("Contexture", BuildConstructionFormula(dm));
  // The costs go out as the scaled integers in which the document holds them, the form
  // CurrencyValue produces.
  const std::pair<const char*, std::pair<std::int64_t, float>> costs[] = {
      {"Warping", {d.WarpingCost, d.WarpingCostCoeff}},       {"Weaving", {d.WeavingCost, d.WeavingCostCoeff}},
      {"Dying", {d.DyingCost, d.DyingCostCoeff}},             {"Drafting", {d.DraftingCost, d.DraftingCostCoeff}},
      {"Finishing", {d.FinishingCost, d.FinishingCostCoeff}}, {"Visiting", {d.VisitingCost, d.VisitingCostCoeff}}};
  for (const auto& [name, cost] : costs) {
    set((std::string(name) + "Cost").c_str(), cost.first);
    set((std::string(name) + "CostCoeff").c_str(), double(cost.second));
  }
  set("RawWeftDensity", double(run.MeanLoomDensity * densityFactor));
  // The lines as SaveStringsToBlobField stores them, each ended by CR LF.
  auto blob = [&](const char* field, const std::vector<std::string>& lines) {
    // An empty list becomes a null field and not an empty blob.
    const std::string text = LinesText(lines);
    set(field, lines.empty() ? TFieldValue() : TFieldValue(TBytes(text.begin(), text.end())));
  };
  blob("HeddlesSetting", run.HeddlesRtf);
  blob("DensitySetting", run.DensityRtf);
  blob("WarpOfBeamCount", run.BeamRtf);
  return {std::move(record), std::move(warpRows), std::move(weftRows)};
}

// Builds everything before the first insert, so a failure while computing leaves no partial
// record.
void WriteColourwayRows(TDM& dm, TSheetRun& run, const TSheetOptions& options, TSheetWriters& writers) {
  TSheetColourwayRows rows = BuildColourwayRows(dm, run, options);
  writers.Article.Write(rows.Article);
  for (auto& row : rows.Warp) writers.Warp.Write(row.Fields);
  for (auto& row : rows.Weft) writers.Weft.Write(row.Fields);
}

}  // namespace

// Two spaces precede each line, the first included: "a" and "b" give "  a  b".
std::string JoinMemoLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += "  " + l;
  return text;
}

// Trimming and translating before any comparison lets two spellings of one material share a single
// entry in the composition.
std::string NormaliseMaterialName(const std::string& name, int language) {
  // "cotton" is "Coton" on a French sheet; a name the list lacks stays as typed.
  return YarnMaterialInLanguage(TrimSpace(name), language);
}

// Weights of 72 and 48 in a total of 120 give "60 % A 40 % B ", heaviest first and with a space
// after each material. A total that is zero or not finite gives an empty text. The list is taken
// by value because it is sorted here.
std::string BuildCompositionText(std::vector<TMaterialWeight> materials, long double weightPerMetre, bool roundPercent,
                                 const std::locale& locale) {
  if (weightPerMetre == 0 || !std::isfinite(double(weightPerMetre))) return {};
  // Materials of equal weight keep the order in which the yarns name them.
  std::stable_sort(materials.begin(), materials.end(), [](const auto& a, const auto& b) { return a.Weight > b.Weight; });
  std::string text;
  for (const auto& m : materials) {
    const long double p = m.Weight * 100 / weightPerMetre;
    // Each share is rounded on its own, either to a whole number or to the general format in the
    // sheet's locale.
    const std::string share = roundPercent ? std::to_string(delphi::Round(double(p))) : FormatGeneralFloat(p, 3, locale);
    text += share + CompositionPercent + m.Name + " ";
  }
  return text;
}

namespace {

// The rows of each (current, warp, weft) colourway triple, in order.
struct TSheetWays {
  // Current is the number written to the records; Warp and Weft choose the yarns. They are equal
  // for a plain sheet and may differ for a blanket cell.
  int Current, Warp, Weft;
};

// Replaces the contents of the three tables. The preparation is done once and serves all the
// records, since the fabric stays the same and only the colourways change.
void FillSheetTables(TDM& dm, const std::vector<TSheetWays>& ways, const TSheetOptions& options) {
  auto& t = dm.Tables();
  for (TDataSet* table : {&t.ArticleTable, &t.WarpTable, &t.WeftTable}) {
    if (!table->Active()) table->Open();
    table->EmptyTable();
  }
  auto& d = dm.Doc();
  // Kept from before the loop, which uses the document's own colourway numbers to tell
  // BuildColourwayRows what to compute.
  const int current = d.CurrentColourway, warp = d.WarpColourway, weft = d.WeftColourway;
  TSheetRun run;
  PrepareSheetRun(dm, run, options);
  {
    // The inner block ends the writers and their statements before the article table is refreshed.
    TSheetWriters writers{TSheetRowWriter(t.ArticleTable), TSheetRowWriter(t.WarpTable), TSheetRowWriter(t.WeftTable)};
    try {
      for (const auto& w : ways) {
        d.CurrentColourway = w.Current, d.WarpColourway = w.Warp, d.WeftColourway = w.Weft;
        WriteColourwayRows(dm, run, options, writers);
      }
    } catch (...) {
      // A failure part way must not leave the user on another colourway, so the numbers are put
      // back before the exception goes on.
      d.CurrentColourway = current, d.WarpColourway = warp, d.WeftColourway = weft;
      throw;
    }
  }
  d.CurrentColourway = current, d.WarpColourway = warp, d.WeftColourway = weft;
  // The rows were inserted by SQL and not through the data set, which has to read them again
  // before it can stand on the first one.
  t.ArticleTable.Refresh();
  t.ArticleTable.First();
}

}  // namespace

// Numbers outside the colourway slots are dropped without a message; the rest keep the order of
// the list.
void FillTechnicalSheetTables(TDM& dm, const std::vector<int>& colourways, const TSheetOptions& options) {
  std::vector<TSheetWays> ways;
  for (int c : colourways)
    if (c >= 0 && c < MaxColourways) ways.push_back({c, c, c});
  FillSheetTables(dm, ways, options);
}

void FillBlanketSheetTables(TDM& dm, const std::vector<std::pair<std::int32_t, std::int32_t>>& cells, TSheetOptions options) {
  // Set on this function's own copy of the options, so the caller's mode stays as it was.
  options.Mode = 10;
  const int colourways = std::clamp(dm.Doc().ColourwayCount, 1, MaxColourways);
  std::vector<TSheetWays> ways;
  // The record's number is the cell's place in the list, which the yarn
  // records link to; the list holds at most one record per colourway slot.
  for (std::size_t i = 0; i < cells.size() && i < std::size_t(MaxColourways); ++i) {
    const auto [warp, weft] = cells[i];
    if (warp < 0 || warp >= colourways || weft < 0 || weft >= colourways) continue;
    // A skipped cell leaves a gap in the numbers: with two colourways, the cells (0, 1), (5, 5)
    // and (1, 0) give records 0 and 2.
    ways.push_back({int(i), warp, weft});
  }
  FillSheetTables(dm, ways, options);
}

// One row per printable job. A fabric that cannot be loaded stops the work and returns false, with
// the table not refreshed. The document is left on the last fabric loaded and on the colourway of
// its last job.
bool FillMultiFabricSheetTable(TDM& dm, const std::vector<TMultiFabricPrint>& jobs, const TSheetOptions& options) {
  auto& table = dm.Tables().MultiFabricTable;
  if (!table.Active()) table.Open();
  table.ClearFilter();
  table.EmptyTable();
  // The article's fields by name, with ItemIndex (-1) after the name.
  const TTableDef& article = dm.Tables().ArticleTable.Def();
  std::vector<int> from;
  // Worked out once, before the jobs: for each field of this table, where its value stands in the
  // article record.
  for (const auto& f : table.Def().Fields) from.push_back(SheetSameText(f.Name, "ItemIndex") ? -1 : article.FieldIndex(f.Name));
  TSheetRowWriter writer(table);
  std::string loaded;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const TMultiFabricPrint& job = jobs[i];
    // Only the last file is remembered, so jobs sorted by fabric load each one once, while A, B, A
    // loads three times.
    if (job.FabricFile != loaded) {
      if (!dm.LoadFabricFile(job.FabricFile)) return false;
      loaded = job.FabricFile;
    }
    // A load swaps the document: take it anew for every job.
    auto& d = dm.Doc();
    // The count is known only after the load. The message counts colourways from 1 and widens the
    // number before adding, so the largest value cannot overflow.
    if (job.Colourway < 0 || job.Colourway >= std::clamp(d.ColourwayCount, 1, MaxColourways)) {
      UI().ShowMessage("Le tissu " + job.FabricFile + " n'a pas de coloris " + std::to_string(std::int64_t(job.Colourway) + 1) +
                           " : il n'est pas imprimé",
                       TMsgKind::Warning);
      continue;
    }
    d.CurrentColourway = d.WarpColourway = d.WeftColourway = job.Colourway;
    // A fresh run for every job, even for the same file, because the counts, texts and densities
    // belong to the document as it now stands.
    TSheetRun run;
    PrepareSheetRun(dm, run, options);
    const TSheetColourwayRows rows = BuildColourwayRows(dm, run, options);
    std::vector<TFieldValue> record;
    record.reserve(from.size());
    // ItemIndex receives the job's place in the list, so a skipped job leaves a gap and later rows
    // still point to their own job.
    for (int k : from)
      record.push_back(k < 0 ? TFieldValue(std::int64_t(i))
                             : std::size_t(k) < rows.Article.size() ? rows.Article[std::size_t(k)] : TFieldValue());
    writer.Write(record);
  }
  table.Refresh();
  table.First();
  return true;
}

// Three colourways give 0, 1, 2; a document that states none still gives colourway 0.
std::vector<int> AllColourways(const TDM& dm) {
  std::vector<int> all;
  for (int c = 0; c < std::clamp(dm.Doc().ColourwayCount, 1, MaxColourways); ++c) all.push_back(c);
  return all;
}

void FillTechnicalSheetTables(TDM& dm) { FillTechnicalSheetTables(dm, AllColourways(dm)); }

void InstallReportTables(TDM& dm) {
  TSheetOptions options;
  // Printed numbers follow the user's locale; an unknown one leaves the classic.
  try {
    options.Locale = std::locale("");
  } catch (const std::runtime_error&) {
  }
  // The options are copied into the handler, while the colourways are listed at each call and so
  // follow the fabric open at that time.
  dm.FillReportTables = [&dm, options] { FillTechnicalSheetTables(dm, AllColourways(dm), options); };
}
