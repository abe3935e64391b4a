/*
 * Builds a small fabric whose ends, lengths, weights and prices can be worked out on paper, fills
 * the technical sheet tables from it and compares the fields with those hand results. A test
 * changes the document or the settings first, calls FillTechnicalSheetTables, then reads the
 * article, warp and weft tables. The warp and weft rows are details of the article row the cursor
 * stands on, so moving the article changes what the other two show. Later tests cover material
 * names by language, zero divisors, the export and blanket modes, a very wide warp, an XML round
 * trip and the names used when the user gave none.
 */
#include "reports/TechnicalSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ReportsFixture.h"
#include "WideSheetFabric.h"
#include "document/DMServices.h"
#include "document/DatabaseTables.h"
#include "document/formats/XmlExchange.h"
#include "platform/Files.h"
#include "platform/Translation.h"

namespace {

// Resets the whole yarn before filling it, so nothing from an earlier setup survives. The
// materials are copied by index, so the list must fit the slots of Materials.
void Yarn(TParamYarnImage& y, long double nm, std::int64_t price, std::vector<TYarnMaterial> materials) {
  y = TParamYarnImage{};
  y.Nm = nm;
  y.Count = float(nm);
  y.Plies = 1;
  // Prices are whole ten-thousandths per kilogram: 125000 is 12.50, so 0.04 kg of that yarn costs
  // 0.50, which the sheet's row shows as 5000 / 10000.
  y.Price = price;
  // The cast drops a fractional count from the text, while Nm keeps it. The counts used here are
  // whole, so the Title check can rebuild the same text.
  y.CountText = "Nm " + std::to_string(int(nm));
  y.MaterialCount = std::int32_t(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) y.Materials[i] = materials[i];
}

// 1200 ends of the warp repeat 2A1B3C (400, 200 and 600 ends), the weft
// repeat 3A1B at 20 picks per cm, a reed space, raw and finished width of
// 100 cm, 100 cm of finished length, all ends on beam 0 with no weaving-in,
// loss or waste. Colourway 1 differs in warp yarn B (Nm 40 for 20).
void SheetFabric(TReportsFixture& f) {
  auto& d = f.D();
  auto& s = f.Dm.Settings;
  s.DensityUnitFactor = 1;
  s.WidthUnitFactor = 1;
  s.LengthUnitFactor = 100;   // metres
  s.WeightUnitFactor = 0.001L;  // grams
  s.ConsumptionUnitFactor = 1;  // kilograms
  s.RoundYarnCounts = true;
  s.NeedleLoomMode = false;
  s.CompositionForRawFabrics = false;
  s.IndependentSelvedges = true;
  d.FabricFileName = "/fabrics/Sample.zqf";
  d.JacquardMode = false;
  d.ShaftCount = 2;
  d.PegPlanPicks = 4;
  d.PegPlan = {{0, 1}, {1, 0}, {0, 1}, {1, 0}};
  SetEntries(d.Drafting, d.DraftingRepeat, {0, 1});
  SetEntries(d.Denting, d.DentingRepeat, {0, 1});
  d.MissDents.fill(0);
  // Six ends to the repeat, so 1200 ends hold it 200 times: 2 x 200 of A, 1 x 200 of B and 3 x 200
  // of C, with no part repeat left over.
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 0, 1, 2, 2, 2});
  SetEntries(d.WeftSequence, d.WeftRepeat, {0, 0, 0, 1});
  SetEntries(d.RegulatorSequence, d.RegulatorRepeat, {0});
  SetEntries(d.DensitySequence, d.DensityRepeat, {0});
  f.Dm.RepeatAllSequences();
  d.TotalEnds = 1200;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  // With the three widths equal, the raw and finished densities agree at 1200 / 100 = 12 ends per
  // cm. The test with a narrower finished width is the one that tells them apart.
  d.ReedSpace = d.RawWidth = d.FinishedWidth = 100;
  d.ReedNumber = 6;
  d.ReedDents = 600;
  d.WeftDensities = {};
  // 20 picks per cm over 100 cm are 2000 picks of 1 m. Three quarters go to yarn A, 1500 m / 25 =
  // 60 g, and one quarter to yarn B, 500 m / 40 = 12.5 g.
  d.WeftDensities[0] = 20;
  d.Shrinkage = 0;
  d.WeftWaste = 0;
  d.FinishedLength = 100;
  d.BeamWarpLoss = {};
  d.BeamWeavingIn = {};
  d.BeamWarpWaste = {};
  d.WarpBeams = {};
  d.WarpColourCount = 3;
  d.WeftColourCount = 2;
  d.ColourwayCount = 2;
  d.WeavingCost = 10000;  // 1.00
  d.WeavingCostCoeff = 2;
  d.WarpingCost = d.DyingCost = d.DraftingCost = d.VisitingCost = d.FinishingCost = 0;
  d.WeaveName = "Plain";
  d.DraftingMemo = {"first", "second"};
  for (int c = 0; c < 2; ++c) {
    d.ColourwayWarpNames[c] = "Warp " + std::to_string(c);
    d.ColourwayWeftNames[c] = "Colourway " + std::to_string(c);
    d.WarpYarnFiles[c] = {"/y/Cotton 10.fil", "/y/Blend.fil", "/y/Wool 50.fil"};
    d.WeftYarnFiles[c] = {"/y/Coton 25.fil", "/y/Poly 40.fil"};
    Yarn(d.WarpYarnParams[c][0], 10, 125000, {{"cotton", 100}});
    // The spelling varies on purpose across the yarns: "cotton", "Cotton" and "coton", or
    // Polyester with blanks around it, must be added up as one material in the composition.
    Yarn(d.WarpYarnParams[c][1], c == 0 ? 20 : 40, 200000, {{"Cotton", 50}, {" Polyester ", 50}});
    Yarn(d.WarpYarnParams[c][2], 50, 100000, {{"wool", 100}});
    Yarn(d.WeftYarnParams[c][0], 25, 80000, {{"coton", 100}});
    Yarn(d.WeftYarnParams[c][1], 40, 40000, {{"Polyester", 100}});
  }
}

// Reads a number that must be present. An empty field fails under its own name, but the check is
// not fatal, so the value is still returned and the remaining checks run.
double Real(TDataSet& t, const char* field) {
  EXPECT_FALSE(t.IsNull(t.FieldNumber(field))) << field;
  return t.AsFloat(field);
}

struct TSheetCase : TReportsFixture {
  TSheetCase() {
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
    // GoogleTest does not allow that in a constructor.
    EXPECT_TRUE(OpenDatabase());
    SheetFabric(*this);
  }
  // The accessors return references, so a table held in a local variable shows the new rows after
  // a further fill; the zero divisor test relies on this.
  TDataSet& Article() { return Dm.Tables().ArticleTable; }
  TDataSet& Warp() { return Dm.Tables().WarpTable; }
  TDataSet& Weft() { return Dm.Tables().WeftTable; }
};

}  // namespace

TEST(TechnicalSheet, EveryFieldOfTwoColourwaysWorkedOutByHand) {
  TSheetCase f;
  // Starts on the second colourway, so the fill has to visit both and then put the selection back.
  // Starting on 0 would not show whether the state was restored from what it was.
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 1;
  // Called without a list of colourways, the fill writes one article per colourway of the
  // document, here two. Other tests pass {0} or {1} to get a single one.
  FillTechnicalSheetTables(f.Dm);
  EXPECT_EQ(f.D().CurrentColourway, 1) << "the colourway state comes back";
  auto& a = f.Article();
  ASSERT_EQ(a.RecordCount(), 2);
  EXPECT_EQ(f.Warp().Def().Fields.size(), 18u);
  a.First();
  EXPECT_EQ(a.AsString("Name"), "Sample");
  EXPECT_EQ(a.AsInteger("VarNumber"), 0);
  EXPECT_EQ(a.AsString("Colorway"), "Colourway 0");
  EXPECT_EQ(a.AsString("WeaveName"), "Plain");
  EXPECT_EQ(Real(a, "RawWidth"), 100);
  EXPECT_EQ(Real(a, "ReedNumber"), 6);
  EXPECT_EQ(a.AsInteger("Denting"), 1);
  EXPECT_EQ(a.AsInteger("Dents"), 600);
  EXPECT_EQ(a.AsInteger("WarpNBYarn"), 1200);
  EXPECT_EQ(Real(a, "WarpDensity"), 12);
  EXPECT_EQ(Real(a, "WarpFinishedDensity"), 12);
  EXPECT_EQ(Real(a, "WeftFinishedDensity"), 20);
  EXPECT_EQ(Real(a, "RawWeftDensity"), 20);
  EXPECT_EQ(Real(a, "WarpLength1"), 1) << "100 cm in metres";
  EXPECT_EQ(Real(a, "FinishedLength"), 1);
  // Warp 0.04 + 0.01 + 0.012 kg, weft 0.06 + 0.0125 kg; 62 + 72.5 g per metre.
  EXPECT_NEAR(Real(a, "TotalWarpWeight"), 0.062, 1e-12);
  EXPECT_NEAR(Real(a, "TotalWeftWeight"), 0.0725, 1e-12);
  EXPECT_NEAR(Real(a, "TotalWeight"), 0.1345, 1e-12);
  // The totals are in kilograms and the weights per metre in grams. The piece is 1 m long and 1 m
  // wide, so 0.1345 kg gives 134.5 both per metre and per square metre.
  EXPECT_NEAR(Real(a, "WeightMl"), 134.5, 1e-9);
  EXPECT_NEAR(Real(a, "WeightM2"), 134.5, 1e-9);
  // Yarns 0.5 + 0.2 + 0.12 + 0.48 + 0.05, weaving 2 x 1.00.
  EXPECT_NEAR(a.AsFloat("Price"), 3.35, 1e-12);
  // Runs of equal yarns are written as a count and a letter, so the sequence 0 0 1 2 2 2 becomes
  // 2A1B3C.
  EXPECT_EQ(a.AsString("WarpPattern"), "2A1B3C");
  EXPECT_EQ(a.AsString("WeftPattern"), "3A1B");
  EXPECT_EQ(a.AsInteger("WarpSequenceRepeat"), 6);
  // The beam fields are numbered from 1, so beam 0 of the document appears under the suffix 1. It
  // carries the full 1200 ends and beam 2 stays at zero.
  EXPECT_EQ(a.AsInteger("WarpNBYarn1"), 1200);
  EXPECT_EQ(a.AsInteger("WarpNBYarn2"), 0);
  EXPECT_EQ(a.AsInteger("WarpSequenceRepeat1"), 6);
  EXPECT_EQ(a.AsInteger("NBShafts"), 2);
  EXPECT_EQ(a.AsString("ThreadlingMemo"), "first\r\nsecond\r\n");
  // cotton 40 + 5 + 60, Polyester 5 + 12.5, wool 12 of 134.5 g, named as an English sheet names them.
  EXPECT_EQ(a.AsString("Composition"), "78 % Cotton 13 % Polyester 9 % Wool ");
  EXPECT_EQ(a.AsString("Contexture"), "12 * 20 / (10 + 20 + 50) * (25 + 40)");
  EXPECT_EQ(a.AsFloat("WeavingCost"), 1.0);
  EXPECT_EQ(Real(a, "WeavingCostCoeff"), 2);
  EXPECT_FALSE(a.IsNull(a.FieldNumber("HeddlesSetting")));

  struct TWarpRow {
    const char* name;
    std::int64_t repeat, design, total;
    double percent, consumption;
    std::int64_t price;
    double nm;
  } warps[] = {{"Cotton 10", 2, 400, 400, 100.0 / 3, 0.04, 5000, 10},
               {"Blend", 1, 200, 200, 100.0 / 6, 0.01, 2000, 20},
               {"Wool 50", 3, 600, 600, 50, 0.012, 1200, 50}};
  auto& w = f.Warp();
  // The run wrote three warp rows for each of two articles, yet three are counted, because the
  // table shows the rows belonging to the current article. The count is fatal since the loop below
  // indexes by row.
  ASSERT_EQ(w.RecordCount(), 3) << "the details of the first article";
  w.First();
  for (int i = 0; i < 3; ++i, w.Next()) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.AsInteger("VarNumber"), 0);
    EXPECT_EQ(w.AsInteger("YarnNumber"), i);
    EXPECT_EQ(w.AsString("Colorway"), "Warp 0");
    EXPECT_EQ(w.AsString("WarpName"), warps[i].name);
    EXPECT_EQ(w.AsInteger("RepeatThreads"), warps[i].repeat);
    EXPECT_EQ(w.AsInteger("DesignThreads"), warps[i].design);
    EXPECT_EQ(w.AsInteger("SelvedgesThread"), 0);
    EXPECT_EQ(w.AsInteger("TotalThreads"), warps[i].total);
    EXPECT_NEAR(Real(w, "Percentage"), warps[i].percent, 1e-9);
    EXPECT_NEAR(Real(w, "Consumption"), warps[i].consumption, 1e-12);
    EXPECT_NEAR(w.AsFloat("Price"), warps[i].price / 10000.0, 1e-12);
    EXPECT_EQ(Real(w, "NmValue"), warps[i].nm);
    EXPECT_EQ(w.AsString("Title"), "Nm " + std::to_string(int(warps[i].nm)));
  }
  struct TWeftRow {
    std::int64_t repeat;
    double percent, consumption;
    std::int64_t price;
  } wefts[] = {{3, 75, 0.06, 4800}, {1, 25, 0.0125, 500}};
  auto& t = f.Weft();
  ASSERT_EQ(t.RecordCount(), 2);
  t.First();
  for (int j = 0; j < 2; ++j, t.Next()) {
    SCOPED_TRACE(j);
    EXPECT_EQ(t.AsInteger("RepeatThreads"), wefts[j].repeat);
    EXPECT_NEAR(Real(t, "Percentage"), wefts[j].percent, 1e-9);
    EXPECT_NEAR(Real(t, "Consumption"), wefts[j].consumption, 1e-12);
    EXPECT_NEAR(t.AsFloat("Price"), wefts[j].price / 10000.0, 1e-12);
    EXPECT_EQ(t.AsString("Composition"), j == 0 ? "100 % Cotton" : "100 % Polyester") << "written as the fabric's";
  }

  // Moving the article is enough to bring up the second colourway's details, as the last count of
  // three warp rows confirms.
  a.Next();
  EXPECT_EQ(a.AsInteger("VarNumber"), 1);
  EXPECT_EQ(a.AsString("Colorway"), "Colourway 1");
  // Warp yarn B of Nm 40 weighs half: 0.005 kg and 5 g per metre.
  EXPECT_NEAR(Real(a, "TotalWarpWeight"), 0.057, 1e-12);
  EXPECT_NEAR(Real(a, "WeightMl"), 129.5, 1e-9);
  EXPECT_NEAR(a.AsFloat("Price"), 3.25, 1e-12);
  // Out of 129.5 g, cotton is 40 + 2.5 + 60 = 102.5 (79.2 %), Polyester 2.5 + 12.5 = 15 (11.6 %)
  // and wool 12 (9.3 %), each rounded to a whole percent.
  EXPECT_EQ(a.AsString("Composition"), "79 % Cotton 12 % Polyester 9 % Wool ");
  EXPECT_EQ(a.AsString("Contexture"), "12 * 20 / (10 + 40 + 50) * (25 + 40)");
  ASSERT_EQ(f.Warp().RecordCount(), 3);
}

// The sample fabric woven in at 20 % with 5 cm of loss on its beam and
// finished at 80 of its 100 cm: every weight worked out by hand.
TEST(TechnicalSheet, WeavingInLossAndAFinishedWidthBelowTheRawOneWorkedOutByHand) {
  TSheetCase f;
  auto& d = f.D();
  d.BeamWeavingIn[0] = 20;
  d.BeamWarpLoss[0] = 5;
  d.FinishedWidth = 80;
  FillTechnicalSheetTables(f.Dm, {0});
  auto& a = f.Article();
  EXPECT_EQ(Real(a, "RawWidth"), 100);
  EXPECT_EQ(Real(a, "FinishedWidth"), 80);
  EXPECT_EQ(Real(a, "WeavingIn1"), 20);
  EXPECT_EQ(Real(a, "WarpDensity"), 12) << "1200 ends on 100 cm";
  EXPECT_EQ(Real(a, "WarpFinishedDensity"), 15) << "1200 ends on 80 cm";
  // 5 + 100 / (1 - 0.2) cm of warp for 100 cm of fabric.
  EXPECT_NEAR(Real(a, "WarpLength1"), 1.30, 1e-12);
  // Warp 400 x 1.3 / 10000 + 200 x 1.3 / 20000 + 600 x 1.3 / 50000 kg.
  EXPECT_NEAR(Real(a, "TotalWarpWeight"), 0.052 + 0.013 + 0.0156, 1e-12);
  EXPECT_NEAR(Real(a, "TotalWeftWeight"), 0.0725, 1e-12);
  // Per metre of fabric the loss does not count: 400 / (0.8 x 10000) kg is
  // 50 g, then 12.5 and 15 g of warp, 60 and 12.5 g of weft.
  EXPECT_NEAR(Real(a, "WeightMl"), 150, 1e-9);
  // 150 g on the 0.8 m of finished width.
  EXPECT_NEAR(Real(a, "WeightM2"), 187.5, 1e-9);
  // Yarns 0.65 + 0.26 + 0.156 + 0.48 + 0.05, weaving 2 x 1.00.
  EXPECT_NEAR(a.AsFloat("Price"), 3.596, 1e-9);
  const double consumption[] = {0.052, 0.013, 0.0156};
  auto& w = f.Warp();
  ASSERT_EQ(w.RecordCount(), 3);
  w.First();
  // The consumption of a row includes the beam loss, unlike the weight per metre: yarn A takes 400
  // ends x 1.3 m / 10 = 520 g.
  for (int i = 0; i < 3; ++i, w.Next()) EXPECT_NEAR(Real(w, "Consumption"), consumption[i], 1e-12) << i;
}

// Material names are matched across languages before their weights are summed, then written in the
// language of the sheet. If the match failed, "coton" and "cotton" would appear as two shares
// instead of 78 %.
TEST(TechnicalSheet, AMaterialNamedInAnyLanguageIsOneMaterialInTheSheetsLanguage) {
  TSheetCase f;
  const struct {
    int language;
    const char* composition;
    const char* weft;
  } sheets[] = {{2, "78 % Cotton 13 % Polyester 9 % Wool ", "100 % Cotton"},
                {1, "78 % Coton 13 % Polyester 9 % Laine ", "100 % Coton"},
                {3, "78 % Baumwolle 13 % Polyester 9 % Wolle ", "100 % Baumwolle"},
                {8, "78 % 棉 13 % 涤纶 9 % 羊毛 ", "100 % 棉"}};
  for (const auto& sheet : sheets) {
    SCOPED_TRACE(sheet.language);
    // The language has to be set before the fill, because the composition is stored in the rows as
    // finished text; changing it afterwards needs another fill.
    f.Dm.ActiveLanguageNumber = sheet.language;
    FillTechnicalSheetTables(f.Dm, {0});
    EXPECT_EQ(f.Article().AsString("Composition"), sheet.composition);
    // The fill also leaves the text in the document, so a fill in another language replaces what
    // was there.
    EXPECT_EQ(f.D().CompositionText, sheet.composition);
    f.Weft().First();
    EXPECT_EQ(f.Weft().AsString("Composition"), sheet.weft);
  }
  // Blanks and letter case are ignored, a two-word name is matched as a whole, and the typed
  // language need not be French or English. "Fantaisie" comes back as typed.
  const struct {
    const char* typed;
    int language;
    const char* shown;
  } names[] = {{" coton ", 2, "Cotton"},   {"COTTON", 1, "Coton"},      {"Baumwolle", 5, "Algodón"},
               {"Laine Vierge", 3, "Schurwolle"}, {"Soie", 7, "İpek"},
               {"Fantaisie", 3, "Fantaisie"}, {"Polyester", 8, "涤纶"}};
  for (const auto& n : names) EXPECT_EQ(NormaliseMaterialName(n.typed, n.language), n.shown) << n.typed;
}

TEST(TechnicalSheet, CompositionPercentRoundedOrWithThreeDigits) {
  // The lighter material comes first in the input, so the expected texts also check that the
  // shares are ordered by falling weight.
  const std::vector<TMaterialWeight> thirds = {{"Laine", 1}, {"Coton", 2}};
  EXPECT_EQ(BuildCompositionText(thirds, 3, true), "67 % Coton 33 % Laine ");
  // Without rounding, 2 / 3 is shown with three significant digits, 66.7. The classic locale is
  // passed so the decimal sign is a point whatever the machine's settings.
  EXPECT_EQ(BuildCompositionText(thirds, 3, false, std::locale::classic()), "66.7 % Coton 33.3 % Laine ");
  EXPECT_EQ(BuildCompositionText({{"A", 60}, {"B", 40}}, 100, true), "60 % A 40 % B ");
  EXPECT_EQ(BuildCompositionText(thirds, 0, true), "") << "no weight, no composition";
}

TEST(TechnicalSheet, WeftWasteAndNeedleLoom) {
  TSheetCase f;
  FillTechnicalSheetTables(f.Dm, {0});
  const double warp = f.Article().AsFloat("TotalWarpWeight"), weft = f.Article().AsFloat("TotalWeftWeight");
  // 62 g is the warp's share of the weight per metre worked out in the first test, 40 + 10 + 12,
  // which leaves 72.5 g of weft.
  const double weftMl = f.Article().AsFloat("WeightMl") - 62;
  f.D().WeftWaste = 10;
  FillTechnicalSheetTables(f.Dm, {0});
  // Waste is a share of the yarn consumed, not an addition to the yarn woven: 10 % turns 0.0725 kg
  // into 0.0725 / 0.9 = 0.0806 kg, not 0.0798.
  EXPECT_NEAR(f.Article().AsFloat("TotalWeftWeight"), weft / 0.9, 1e-12);
  EXPECT_NEAR(f.Article().AsFloat("TotalWarpWeight"), warp, 1e-15);
  // The waste is cleared first so the needle loom is measured alone. It doubles the weft, 62 + 2 x
  // 72.5 = 207 g per metre, and leaves the warp as it was.
  f.D().WeftWaste = 0;
  f.Dm.Settings.NeedleLoomMode = true;
  FillTechnicalSheetTables(f.Dm, {0});
  EXPECT_NEAR(f.Article().AsFloat("TotalWeftWeight"), 2 * weft, 1e-12);
  EXPECT_NEAR(f.Article().AsFloat("WeightMl"), 62 + 2 * weftMl, 1e-9);
  EXPECT_NEAR(f.Article().AsFloat("TotalWarpWeight"), warp, 1e-15);
}

// A divisor of zero must give an empty field, not an infinite or invented number, and the values
// the fill stores in the document must stay finite too.
TEST(TechnicalSheet, ZeroDivisorsLeaveFieldsEmptyAndTheDocumentFinite) {
  TSheetCase f;
  auto& d = f.D();
  d.FinishedWidth = 0;
  // The count is zeroed in colourway 0 alone, whose article is the one read below. Yarn B is the
  // second warp row, hence the First and Next.
  d.WarpYarnParams[0][1].Nm = 0;
  FillTechnicalSheetTables(f.Dm, {0, 1});
  // The message once per run; the raw width stands in for the finished width.
  EXPECT_EQ(std::count(f.Ui.Messages.begin(), f.Ui.Messages.end(), std::string(FinishedWidthMessage)), 1);
  EXPECT_EQ(d.FinishedWidth, 0) << "the document keeps what the user typed";
  EXPECT_TRUE(std::isfinite(double(d.WarpFinishedDensity)));
  EXPECT_EQ(f.Article().AsFloat("WarpFinishedDensity"), 12);
  EXPECT_EQ(f.Article().AsFloat("FinishedWidth"), 100);
  auto& w = f.Warp();
  w.First();
  w.Next();
  EXPECT_TRUE(w.IsNull(w.FieldNumber("Consumption"))) << "a count of 0 has no weight";
  EXPECT_TRUE(w.IsNull(w.FieldNumber("Price")));
  // The ends are still counted when the count is 0: B has one end in six, 1200 / 6 = 200. Only
  // what is divided by the count is left empty.
  EXPECT_EQ(w.AsInteger("TotalThreads"), 200);

  // No ends, no picks: the shares and weights stay empty.
  d.TotalEnds = 0;
  // The finished width is still 0 from above, so clearing the raw width takes away the fallback as
  // well and no width is left to divide by.
  d.RawWidth = 0;
  d.WeftRepeat = 1;
  // With one pick in the repeat and one weft colour, index 255 belongs to no yarn in use, so no
  // weft is counted.
  d.WeftSequence[0] = 255;
  d.WeftColourCount = 1;
  FillTechnicalSheetTables(f.Dm, {0});
  EXPECT_TRUE(std::isfinite(double(d.WarpDensity)));
  w.First();
  EXPECT_TRUE(w.IsNull(w.FieldNumber("Percentage")));
  auto& t = f.Weft();
  t.First();
  EXPECT_TRUE(t.IsNull(t.FieldNumber("Percentage")));
  EXPECT_TRUE(f.Article().IsNull(f.Article().FieldNumber("WeightMl")));
  EXPECT_TRUE(f.Article().IsNull(f.Article().FieldNumber("WeightM2")));
  EXPECT_EQ(f.Article().AsString("Composition"), "");
}

TEST(TechnicalSheet, DataExportModeJoinsTheMemoLines) {
  TSheetCase f;
  TSheetOptions export4;
  export4.Mode = 4;
  FillTechnicalSheetTables(f.Dm, {0}, export4);
  // In this mode the memo has no line breaks: each line is preceded by two blanks and run on to
  // the last, where the default mode ends each line with CR LF.
  EXPECT_EQ(f.Article().AsString("ThreadlingMemo"), "  first  second");
}

TEST(TechnicalSheet, BlanketRunNamesTheCellOfTheTwoColourways) {
  TSheetCase f;
  TSheetOptions blanket;
  blanket.Mode = 10;
  FillTechnicalSheetTables(f.Dm, {1}, blanket);
  // The warp and weft colourways are both 1 here, so the cell looked up is [1][1]. While it is
  // empty the name falls back to that of the weft colourway.
  EXPECT_EQ(f.Article().AsString("Colorway"), "Colourway 1") << "an empty cell takes the weft name";
  f.D().BlanketCellNames[1][1] = "Cell 1 x 1";
  FillTechnicalSheetTables(f.Dm, {1}, blanket);
  EXPECT_EQ(f.Article().AsString("Colorway"), "Cell 1 x 1");
  FillTechnicalSheetTables(f.Dm, {1});
  EXPECT_EQ(f.Article().AsString("Colorway"), "Colourway 1") << "only a blanket run names cells";
}

// How long it takes is measured by reports_bench (BM_TechnicalSheetFillOfAWideFabric):
// a fill that walked every end would not end within the test's time limit.
TEST(TechnicalSheet, WideFabricsFillWithoutWalkingEveryEnd) {
  TSheetCase f;
  // Has to follow the constructor, which set 1200 ends and two shafts. The warp sequence 2A1B3C is
  // left in place, and the end counts below depend on it.
  MakeWideSheetFabric(f.Dm);
  FillTechnicalSheetTables(f.Dm);
  EXPECT_EQ(f.Article().AsInteger("WarpNBYarn"), 1'000'000'000);
  EXPECT_EQ(f.Article().AsInteger("NBShafts"), 300);
  const std::string heddles = LinesText(LoadStringsFromBlobField(f.Article(), f.Article().FieldNumber("HeddlesSetting")));
  // A straight drafting deals the ends out in turn: 1,000,000,000 / 300 is 3,333,333 with 100 left
  // over. The extra ends go to the first 100 shafts, so shaft 300 has none.
  EXPECT_NE(heddles.find("Lame 300 :\\cf2\\ulnone\\b0  3333333 lisses"), std::string::npos);
  f.Warp().First();
  // The billion ends hold 166,666,666 full repeats and 4 ends more. Yarn A gets 2 x 166,666,666 =
  // 333,333,332, plus the first two of the remaining four, so the part repeat must be counted
  // exactly.
  EXPECT_EQ(f.Warp().AsInteger("DesignThreads"), 333'333'334);
}

TEST(TechnicalSheet, XmlExportCarriesTheSheetRows) {
  TSheetCase f;
  // The test calls no fill itself: the rows found in the file are produced during the export, once
  // the report tables are installed.
  InstallReportTables(f.Dm);
  const std::string file = f.Folder + "sample.xml";
  ASSERT_TRUE(f.Dm.ExportXmlOfFabric(file));
  const auto text = ReadFileText(file);
  // Fatal, because the text is dereferenced in the loop that follows.
  ASSERT_TRUE(text);
  for (const char* part : {"<Contexture>12 * 20 / (10 + 20 + 50) * (25 + 40)</Contexture>",
                           "<Composition>78 % Cotton 13 % Polyester 9 % Wool </Composition>", "<WarpPattern>2A1B3C</WarpPattern>",
                           "<WarpName>Wool 50</WarpName>", "<TotalThreads>600</TotalThreads>", "<RepeatThreads>3</RepeatThreads>"})
    EXPECT_NE(text->find(part), std::string::npos) << part;
  EXPECT_EQ(f.Article().RecordCount(), 0) << "the export empties the tables again";

  // The import reads the rows back: values, colour counts and the patterns.
  TReportsFixture g;
  // A plain fixture without the sample fabric, so the values checked after the import cannot be
  // leftovers of the same setup.
  ASSERT_TRUE(g.OpenDatabase());
  // The file holds values in display units, so the reader needs the same unit factors: 1 m times
  // 100 gives back 100 cm. The temporary folder came along with the copy and is then pointed at
  // this fixture's own.
  g.Dm.Settings = f.Dm.Settings;
  g.Dm.Settings.TempFolder = g.Folder;
  ASSERT_TRUE(g.Dm.ImportXml(file));
  EXPECT_EQ(g.D().TotalEnds, 1200);
  EXPECT_EQ(g.D().ColourwayCount, 2);
  EXPECT_EQ(g.D().WarpColourCount, 3);
  EXPECT_EQ(g.D().WeftColourCount, 2);
  EXPECT_EQ(g.D().ReedSpace, 100);
  EXPECT_EQ(g.D().FinishedLength, 100) << "metres back to centimetres";
  EXPECT_EQ(g.D().WarpRepeat, 6);
  EXPECT_EQ(g.D().ColourwayWeftNames[1], "Colourway 1");
}

TEST(TechnicalSheet, OnlyTheYarnsInUseHaveRowsAndWhatTheUserDidNotNameIsNamedFromTheFabric) {
  TSheetCase f;
  auto& d = f.D();
  // Warp D and weft C are slots of the fabric that no end or pick uses.
  d.WarpColourCount = 4;
  d.WeftColourCount = 3;
  for (int c = 0; c < 2; ++c) {
    d.WarpYarnFiles[c][3] = "/y/Spare.fil";
    d.WeftYarnFiles[c][2] = "/y/Spare.fil";
    // Silk occurs in no other yarn, so finding it in the composition would prove that an unused
    // slot had been counted.
    Yarn(d.WarpYarnParams[c][3], 10, 0, {{"Silk", 100}});
    Yarn(d.WeftYarnParams[c][2], 10, 0, {{"Silk", 100}});
  }
  d.WeaveName.clear();
  d.DesignName.clear();
  d.DraftingName.clear();
  d.ColourwayWeftNames[1].clear();
  d.FabricFileName = "Nouveau tissu 1";
  // The translation store is a single shared instance. The language is set for this fill and then
  // changed to 1, or the choice would carry over into tests run later in the same process.
  TTranslationStore::Instance().SetLanguage(2);
  FillTechnicalSheetTables(f.Dm);
  TTranslationStore::Instance().SetLanguage(1);
  // Collects the distinct yarn numbers in order, so the comparison is about which yarns have rows
  // and not about how many or in what sequence. It leaves the cursor at the end of the table.
  auto numbers = [](TDataSet& t) {
    std::vector<std::int64_t> n;
    for (t.First(); !t.Eof(); t.Next()) n.push_back(t.AsInteger("YarnNumber"));
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    return n;
  };
  EXPECT_EQ(numbers(f.Warp()), (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(numbers(f.Weft()), (std::vector<std::int64_t>{0, 1}));
  auto& a = f.Article();
  a.First();
  EXPECT_EQ(a.AsString("Name"), "Nouveau tissu 1") << "a name without extension is whole";
  // The weave name was cleared, so "Plain" is recognised from the peg plan, where two shafts
  // alternate from pick to pick.
  EXPECT_EQ(a.AsString("WeaveName"), "Plain");
  EXPECT_EQ(a.AsString("DesignName"), "Nouveau tissu 1");
  // Shafts are stored from 0 and shown from 1, so the drafting 0, 1 is written as 1,2.
  EXPECT_EQ(a.AsString("Drafting"), "1,2") << "the drafting by its shafts";
  EXPECT_EQ(a.AsString("Composition").find("Silk"), std::string::npos) << "an unused yarn is no material";
  a.Next();
  EXPECT_EQ(a.AsString("Colorway"), "Colourway 2") << "an unnamed colourway by its number from 1";
}
