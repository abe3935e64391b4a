// The data module's tables: the weave and drafting libraries of the disk
// database, the four declared yarn-catalogue tables, and the scratch
// tables of the in-memory database that reports, multi-fabric prints, the
// XML exchange and the data export fill from the fabric.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/DataSet.h"
#include "document/Database.h"

inline constexpr const char* DatabaseName = "ZA-Zavuv Pro";
inline constexpr const char* DatabaseFileName = "ZA-Zavuv Pro.db";
inline constexpr const char* MemorySchema = "Memory";
// Warp and weft records of one Export record.
inline constexpr int ExportYarnSlots = 16;

TTableDef ArticleTableDef();
TTableDef WarpTableDef();
TTableDef WeftTableDef();
TTableDef MultiFabricTableDef();
// The Article fields and index, then "Thread_n_" + each Warp field from
// the third and "Pick_n_" + each Weft field from the third, n = 1..16.
TTableDef ExportTableDef(const TTableDef& article, const TTableDef& warp, const TTableDef& weft);
TTableDef WeaveTableDef();
TTableDef DraftingTableDef();
// Declared with the libraries; no operation of the program opens them.
std::vector<TTableDef> YarnCatalogTableDefs();

// The full-text settings the scratch tables were always made with. No field
// is named for full-text indexing, so they bind nothing in this engine.
struct TFullTextSettings {
  std::vector<std::string> StopWords;
  std::string SpaceChars;
  std::string IncludeChars;
};
const TFullTextSettings& ScratchFullTextSettings();

class TDatabaseTables {
public:
  TDatabaseTables();
  ~TDatabaseTables();
  TDatabaseTables(const TDatabaseTables&) = delete;
  TDatabaseTables& operator=(const TDatabaseTables&) = delete;

  TDatabase Connection;
  // Disk database.
  TDataSet WeaveTable;
  TDataSet DraftTable;
  std::vector<std::unique_ptr<TDataSet>> CatalogTables;
  // In-memory database.
  TDataSet ArticleTable;
  TDataSet WarpTable;
  TDataSet WeftTable;
  TDataSet MultiFabricTable;
  TDataSet ExportTable;

  // The four scratch tables in the order they are prepared, then Export.
  std::array<TDataSet*, 5> ScratchTables();
};
