// 100 colourways of 32 warp and 32 weft yarns on 50000 ends: the technical
// sheet fill (values, texts and rows) beside the bare insertion of the rows
// it wrote, with one prepared statement per table, into the same tables.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "platform/UserInterface.h"
#include "reports/TechnicalSheet.h"
#include "WideSheetFabric.h"

namespace {

// Sets up one large fabric with its own database folder, which the first two benchmarks share
// through Fabric. One times the complete sheet fill; the other reads the filled tables back into
// memory, then times emptying them and inserting those rows again. A third benchmark fills the
// sheet from a separate, much wider fabric. Databases are opened before any fill and closed before
// their folder is deleted.
struct TBenchFabric {
  TScopedScriptedUI Ui;
  std::string Folder;
  TDM Dm{std::make_unique<TFabricDocument>(3)};
  TBenchFabric() {
    char tmpl[] = "/tmp/reports-bench-XXXXXX";
    Folder = ::mkdtemp(tmpl);
    Dm.OpenDatabase(Folder);
    auto& d = Dm.Doc();
    auto& s = Dm.Settings;
    s.DensityUnitFactor = s.WidthUnitFactor = s.ConsumptionUnitFactor = 1;
    s.LengthUnitFactor = 100;
    s.WeightUnitFactor = 0.001L;
    d.TotalEnds = 50000;
    d.WarpRepeat = 50000;
    // Stripes of seven ends, moved on by one colour every 1000 ends: end 999 gives 142 + 0, colour
    // 14, and end 1000 gives 142 + 1, colour 15.
    for (int e = 0; e < 50000; ++e) d.WarpSequence[std::size_t(e)] = std::uint8_t((e / 7 + e / 1000) % 32);
    d.WeftRepeat = 3200;
    // Five picks a colour, so the 32 colours take 160 picks and the repeat holds them 20 times.
    for (int p = 0; p < 3200; ++p) d.WeftSequence[std::size_t(p)] = std::uint8_t((p / 5) % 32);
    d.WarpColourCount = d.WeftColourCount = 32;
    d.ColourwayCount = 100;
    d.FabricFileName = "/fabrics/Bench.zqf";
    for (int c = 0; c < 100; ++c) {
      d.ColourwayWarpNames[c] = d.ColourwayWeftNames[c] = "Colourway " + std::to_string(c);
      for (int k = 0; k < 32; ++k) {
        for (auto* y : {&d.WarpYarnParams[c][k], &d.WeftYarnParams[c][k]}) {
          // Runs from 20 to 57; the c % 7 makes neighbouring colourways differ in their yarn
          // values.
          y->Nm = 20 + k + c % 7;
          y->Count = float(y->Nm);
          y->Price = 100000 + k * 100;
          y->CountText = "Nm " + std::to_string(20 + k);
          // Must agree with the entries filled below, whose shares add up to 100.
          y->MaterialCount = 2;
          y->Materials[0] = {k % 2 ? "Coton" : "Laine", 60};
          y->Materials[1] = {"Polyester", 40};
        }
        d.WarpYarnFiles[c][k] = "/yarns/Yarn " + std::to_string(k) + ".fil";
        d.WeftYarnFiles[c][k] = "/yarns/Weft " + std::to_string(k) + ".fil";
      }
    }
    Dm.RepeatAllSequences();
  }
  ~TBenchFabric() {
    Dm.CloseDatabase();
    std::error_code ec;
    // The error_code form reports a failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(Folder, ec);
  }
};

TBenchFabric& Fabric() {
  static TBenchFabric f;
  return f;
}

std::vector<std::vector<TFieldValue>> ReadRows(TDataSet& table) {
  std::vector<std::vector<TFieldValue>> rows;
  // Names cannot be bound as parameters, so they are quoted into the text.
  auto st = table.Database().Prepare("SELECT * FROM " + QuoteIdentifier(table.Schema()) + "." + QuoteIdentifier(table.TableName()));
  while (st.Step()) {
    std::vector<TFieldValue> row;
    for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.Column(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

void InsertRows(TDataSet& table, const std::vector<std::vector<TFieldValue>>& rows) {
  std::string sql = "INSERT INTO " + QuoteIdentifier(table.Schema()) + "." + QuoteIdentifier(table.TableName()) + " VALUES (";
  // Three fields give "?, ?, ?". No columns are named, so values go in by position, which fits
  // rows read with SELECT *.
  for (int i = 0; i < table.FieldCount(); ++i) sql += i ? ", ?" : "?";
  auto st = table.Database().Prepare(sql + ")");
  for (const auto& row : rows) {
    // Parameters count from 1, the row's fields from 0.
    for (std::size_t i = 0; i < row.size(); ++i) st.Bind(int(i + 1), row[i]);
    st.Step();
    // Readies the one prepared statement for the next row, so the SQL is parsed once per table.
    st.Reset();
  }
}

void BM_TechnicalSheetFill(benchmark::State& state) {
  auto& f = Fabric();
  for (auto _ : state) FillTechnicalSheetTables(f.Dm);
  // An article row stands for itself and its 32 warp and 32 weft rows, 65 in all: 100 articles
  // make 6500. Changing the colour counts of the fabric means changing this factor.
  state.counters["rows"] = double(f.Dm.Tables().ArticleTable.RecordCount() * 65);
}
BENCHMARK(BM_TechnicalSheetFill)->Unit(benchmark::kMillisecond);

void BM_PreparedInsertOfTheSameRows(benchmark::State& state) {
  auto& f = Fabric();
  auto& t = f.Dm.Tables();
  // Fills the tables here too, so that this benchmark also works when run alone; the rows are
  // copied out before the loop empties them.
  FillTechnicalSheetTables(f.Dm);
  const auto article = ReadRows(t.ArticleTable), warp = ReadRows(t.WarpTable), weft = ReadRows(t.WeftTable);
  for (auto _ : state) {
    // Part of the timed work; without it every pass would add the same rows again.
    for (TDataSet* table : {&t.ArticleTable, &t.WarpTable, &t.WeftTable}) table->EmptyTable();
    InsertRows(t.ArticleTable, article);
    InsertRows(t.WarpTable, warp);
    InsertRows(t.WeftTable, weft);
  }
  state.counters["rows"] = double(article.size() + warp.size() + weft.size());
}
BENCHMARK(BM_PreparedInsertOfTheSameRows)->Unit(benchmark::kMillisecond);

// The fill of a billion ends counts by repeats, never end by end.
void BM_TechnicalSheetFillOfAWideFabric(benchmark::State& state) {
  // Declared before the document, so it is destroyed after it.
  TScopedScriptedUI ui;
  char tmpl[] = "/tmp/reports-bench-XXXXXX";
  const std::string folder = ::mkdtemp(tmpl);
  TDM dm{std::make_unique<TFabricDocument>(3)};
  dm.OpenDatabase(folder);
  MakeWideSheetFabric(dm);
  for (auto _ : state) FillTechnicalSheetTables(dm);
  // The database lies in the folder, so it is closed before the folder is removed.
  dm.CloseDatabase();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_TechnicalSheetFillOfAWideFabric)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
