/*
 * Lays down the field and index definitions of the tables and ties each one to a data set on a
 * single shared connection. Article, Warp and Weft are written out by hand, while MultiFabric and
 * Export are derived from them, so a change to their fields or field order carries over. The
 * constructor gives each definition to its data set, with an empty schema for the disk tables and
 * MemorySchema for the scratch ones, and then links detail tables to their masters by key fields.
 * Nothing here opens the connection.
 */
#include "document/DatabaseTables.h"

#include "platform/TextCodec.h"

namespace {

using F = TFieldType;

// Size counts characters and is kept only for String fields. Both helpers leave Required false, so
// a required field has to be written out in full, as DraftingTableDef does.
TFieldDef Str(const std::string& name, int size, const std::string& label = {}) {
  return {name, F::String, size, false, label};
}
TFieldDef Fld(const std::string& name, F type, const std::string& label = {}) { return {name, type, 0, false, label}; }

// Appends the fields in list order with Size 0, so it suits the types that need no length; String
// fields go through Str.
void AddAll(std::vector<TFieldDef>& to, F type, std::initializer_list<const char*> names) {
  for (const char* n : names) to.push_back(Fld(n, type));
}

}  // namespace

// Field order matters here: MultiFabricTableDef copies the run from VarNumber to Contexture, so a
// field put between those two also appears in MultiFabric and one added after Contexture does not.
// ExportTableDef takes every field, wherever it stands.
TTableDef ArticleTableDef() {
  TTableDef t;
  t.Name = "Article";
  auto& f = t.Fields;
  f = {Str("Name", 40), Fld("VarNumber", F::Integer), Str("Colorway", 40), Str("WeaveName", 40), Str("DesignName", 40)};
  AddAll(f, F::Float, {"RawWidth", "ReedSpace", "FinishedWidth", "ReedNumber"});
  AddAll(f, F::Integer, {"Denting", "Dents", "WarpNBYarn", "SelvedgesLeft", "SelvedgesRight", "SelvedgesDenting"});
  AddAll(f, F::Float,
         {"WarpDensity", "WeavingIn1", "WarpLoss1", "WarpLength1", "FinishedLength", "WeftWaste", "WeftDensity",
          "TotalWarpWeight", "TotalWeftWeight", "TotalWeight", "WeightMl", "WeightM2"});
  f.push_back(Fld("WarpPattern", F::Memo));
  f.push_back(Fld("WeftPattern", F::Memo));
  f.push_back(Fld("Price", F::Currency));
  f.push_back(Fld("BarCode", F::Memo));
  AddAll(f, F::Integer, {"WarpSequenceRepeat", "WeftSequenceRepeat", "ThreadingRepeat", "PegPlanRepeat"});
  AddAll(f, F::Float, {"WarpFinishedDensity", "WeftFinishedDensity"});
  f.push_back(Fld("Date", F::Date));
  for (int i = 1; i <= 10; ++i) f.push_back(Str("Text" + std::to_string(i), 100));
  AddAll(f, F::Memo, {"ThreadlingMemo", "WeavingMemo", "FinishingMemo", "WarpingMemo"});
  AddAll(f, F::Float, {"WeavingIn2", "WarpLoss2", "WarpLength2"});
  AddAll(f, F::Integer, {"WarpNBYarn1", "WarpNBYarn2", "WarpSequenceRepeat1", "WarpSequenceRepeat2"});
  f.push_back(Fld("Shrinkage", F::Float));
  f.push_back(Str("Composition", 100));
  f.push_back(Str("Drafting", 40));
  // Beams 3 and 15 have always been spelt "WapLoss".
  for (int b = 3; b <= 16; ++b) {
    // The loop starts at 3 because WarpLoss1, WeavingIn1, WarpLoss2 and WeavingIn2 were added
    // above; starting lower would declare those names twice. Beam 3 gives WapLoss3 and WeavingIn3,
    // beam 4 gives WarpLoss4 and WeavingIn4.
    f.push_back(Fld((b == 3 || b == 15 ? "WapLoss" : "WarpLoss") + std::to_string(b), F::Float));
    f.push_back(Fld("WeavingIn" + std::to_string(b), F::Float));
  }
  for (int b = 1; b <= 16; ++b) f.push_back(Fld("WarpWaste" + std::to_string(b), F::Float));
  f.push_back(Fld("NBShafts", F::Integer));
  AddAll(f, F::FmtMemo, {"HeddlesSetting", "DensitySetting", "WarpOfBeamCount"});
  f.push_back(Str("Contexture", 100));
  // Each name yields an amount and a coefficient: "Drafting" gives DraftingCost and
  // DraftingCostCoeff, distinct from the text field Drafting above. Standing after Contexture,
  // they stay out of MultiFabric.
  for (const char* cost : {"Warping", "Weaving", "Dying", "Drafting", "Finishing", "Visiting"}) {
    f.push_back(Fld(std::string(cost) + "Cost", F::Currency));
    f.push_back(Fld(std::string(cost) + "CostCoeff", F::Float));
  }
  f.push_back(Fld("RawWeftDensity", F::Float));
  // One record per VarNumber. The index has no name, a case ExportTableDef allows for when it
  // renames the indexes.
  t.Indexes = {{"", {"VarNumber"}, true, true}};
  return t;
}

// VarNumber and YarnNumber must stay the first two fields, because ExportTableDef skips positions
// 0 and 1 and copies the rest for each yarn slot.
TTableDef WarpTableDef() {
  TTableDef t;
  t.Name = "Warp";
  t.Fields = {Fld("VarNumber", F::Integer), Fld("YarnNumber", F::Integer), Str("Colorway", 40), Str("WarpName", 40),
              Fld("RepeatThreads", F::Integer), Fld("DesignThreads", F::Integer), Fld("SelvedgesThread", F::Integer),
              Fld("TotalThreads", F::Integer), Fld("Percentage", F::Float), Fld("Consumption", F::Float),
              Fld("Price", F::Currency), Str("Title", 20), Fld("NBColors", F::Integer), Str("Description", 40),
              Fld("UnitPrice", F::Float), Fld("NmValue", F::Float), Fld("WarpColor", F::Integer),
              Str("Composition", 100)};
  // The pair is the key: yarn 2 may occur under VarNumber 1 and again under VarNumber 2, but not
  // twice under the same one.
  t.Indexes = {{"WarpTableIndex1", {"VarNumber", "YarnNumber"}, true, true}};
  return t;
}

// Follows the Warp layout without DesignThreads, SelvedgesThread and TotalThreads. The two key
// fields must come first here too, for the same reason as in WarpTableDef.
TTableDef WeftTableDef() {
  TTableDef t;
  t.Name = "Weft";
  t.Fields = {Fld("VarNumber", F::Integer), Fld("YarnNumber", F::Integer), Str("Colorway", 40), Str("WeftName", 40),
              Fld("RepeatThreads", F::Integer), Fld("Percentage", F::Float), Fld("Consumption", F::Float),
              Fld("Price", F::Currency), Str("Title", 20), Fld("NBColors", F::Integer), Str("Description", 40),
              Fld("UnitPrice", F::Float), Fld("NmValue", F::Float), Fld("WeftColor", F::Integer),
              Str("Composition", 100)};
  t.Indexes = {{"WeftTableIndex1", {"VarNumber", "YarnNumber"}, true, true}};
  return t;
}

TTableDef MultiFabricTableDef() {
  TTableDef article = ArticleTableDef();
  TTableDef t;
  t.Name = "MultiFabric";
  t.Fields = {Str("Name", 40), Fld("ItemIndex", F::Integer)};
  // Both names must exist in Article, as FieldIndex gives -1 for an absent one and the positions
  // are used unchecked. The + 1 below makes the copied range include Contexture itself. Article's
  // Name lies before the range, which is why it is declared again above.
  int from = article.FieldIndex("VarNumber"), to = article.FieldIndex("Contexture");
  t.Fields.insert(t.Fields.end(), article.Fields.begin() + from, article.Fields.begin() + to + 1);
  // ItemIndex leads the key so that the same VarNumber can be stored once for each item.
  t.Indexes = {{"", {"ItemIndex", "VarNumber"}, true, true}};
  return t;
}

// Flattens an article and its yarns into one wide record. With the definitions above, the 16 slots
// add 16 x 16 warp fields and 16 x 13 weft fields to those of Article.
TTableDef ExportTableDef(const TTableDef& article, const TTableDef& warp, const TTableDef& weft) {
  TTableDef t;
  t.Name = "Export";
  t.Fields = article.Fields;
  for (int n = 1; n <= ExportYarnSlots; ++n)
    for (std::size_t i = 2; i < warp.Fields.size(); ++i) {
      // The field is copied whole, so type, size and label are kept and only the name changes:
      // Title in slot 3 becomes "Thread_3_Title". The prefix is needed because Article, Warp and
      // Weft share names such as Price and Composition.
      TFieldDef f = warp.Fields[i];
      f.Name = "Thread_" + std::to_string(n) + "_" + f.Name;
      t.Fields.push_back(f);
    }
  for (int n = 1; n <= ExportYarnSlots; ++n)
    for (std::size_t i = 2; i < weft.Fields.size(); ++i) {
      TFieldDef f = weft.Fields[i];
      f.Name = "Pick_" + std::to_string(n) + "_" + f.Name;
      t.Fields.push_back(f);
    }
  t.Indexes = article.Indexes;
  // An unnamed index stays unnamed instead of becoming plain "Export"; a named one gets the
  // prefix, which keeps it apart from the Article index it was copied from.
  for (auto& ix : t.Indexes) ix.Name = ix.Name.empty() ? std::string() : "Export" + ix.Name;
  return t;
}

TTableDef WeaveTableDef() {
  TTableDef t;
  t.Name = "WEAVE";
  t.Fields = {Str("Name", 20, "Nom"), Str("Category", 20, "Categorie"), Fld("NBCADRES", F::Integer, "Nombre de Cadres"),
              Fld("NBPEDALES", F::Integer, "Nombre de Duites"), Fld("Data", F::Graphic, "Données")};
  // Records are found by name; Save replaces rather than adds a second one.
  t.Indexes = {{"WeaveTableIndex1", {"Name"}, true, true}};
  return t;
}

TTableDef DraftingTableDef() {
  TTableDef t;
  t.Name = "Drafting";
  // Name and Identity are spelt out because Str and Fld cannot mark a field as required.
  t.Fields = {{"Name", F::String, 40, true, "Nom"},
              {"Identity", F::LargeInt, 0, true, "Identité"},
              Fld("NBShaft", F::SmallInt, "NB Cadres"),
              Fld("DraftingRepeat", F::Integer, "Rapport du rentrage"),
              Fld("ReedRepeat", F::Integer, "Raccord peigne"),
              Str("Comments", 100),
              Fld("Data", F::Blob)};
  // The second index is neither primary nor unique, since many draftings can have the same number
  // of shafts.
  t.Indexes = {{"DraftTableIndex1", {"Name"}, true, true}, {"NBShaftIndex", {"NBShaft"}, false, false}};
  return t;
}

// The order of the returned list is part of the contract: the TDatabaseTables constructor links
// the tables by their positions 0 to 3.
std::vector<TTableDef> YarnCatalogTableDefs() {
  auto table = [](const char* name, std::vector<TFieldDef> fields, std::vector<std::string> key) {
    TTableDef t;
    t.Name = name;
    t.Fields = std::move(fields);
    // Every catalogue table gets one primary index named after it, for example
    // "Yarn_CatalogIndex1".
    t.Indexes = {{std::string(name) + "Index1", std::move(key), true, true}};
    return t;
  };
  return {
      table("Yarn_Catalog", {Str("MasterCode", 40), Str("Name", 40), Str("Supplier", 40), Fld("Comments", F::Memo)},
            {"MasterCode"}),
      table("Material_List_Catalog",
            {Str("MasterCode", 40), Fld("LineNumber", F::Integer), Str("Material", 40), Fld("Percentage", F::Float)},
            {"MasterCode", "LineNumber"}),
      table("Yarn_Detail_Catalog",
            {Str("MasterCode", 40), Str("DetailCode", 40), Str("Title", 20), Fld("Price", F::Currency)},
            {"MasterCode", "DetailCode"}),
      table("Yarn_Color_Catalog",
            {Str("MasterCode", 40), Str("DetailCode", 40), Str("ColorCode", 40), Fld("L", F::Float),
             Fld("A", F::Float), Fld("B", F::Float)},
            {"MasterCode", "DetailCode", "ColorCode"}),
  };
}

// The settings are built on the first call and kept until the program ends, so callers may hold on
// to the reference.
const TFullTextSettings& ScratchFullTextSettings() {
  static const TFullTextSettings settings = [] {
    TFullTextSettings s;
    s.StopWords = {"A",  "AN",   "AND",  "BE",  "FOR",  "HOW",  "IN",   "IS",    "IT",  "OF",   "ON",
                   "OR", "THAT", "THE",  "THIS", "TO",  "WAS",  "WHAT", "WHEN",  "WHICH", "WHY", "WILL"};
    // Takes in the control characters and the blank, and starts at 1 so that no zero character
    // enters the string.
    for (int c = 0x01; c <= 0x20; ++c) s.SpaceChars += char(c);
    s.SpaceChars += "*+,-./:;<=>\\`";
    s.IncludeChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    // The upper half of Windows-1252 in UTF-8, "?" where a code has no character.
    std::string upper;
    // The counter is an int because an 8-bit one could never pass 0xFF and the loop would not end.
    // After the conversion a character may take several bytes, so IncludeChars must be read as
    // UTF-8 and not byte by byte.
    for (int c = 0x80; c <= 0xFF; ++c) upper += char(c);
    s.IncludeChars += ConvertText(upper, "CP1252", "UTF-8");
    return s;
  }();
  return settings;
}

// Connection is declared before the data sets, so it is already constructed when they receive it.
// Keep that order in the class: members are initialised as declared, not as listed here.
TDatabaseTables::TDatabaseTables()
    : WeaveTable(Connection, "", WeaveTableDef()),
      DraftTable(Connection, "", DraftingTableDef()),
      ArticleTable(Connection, MemorySchema, ArticleTableDef()),
      WarpTable(Connection, MemorySchema, WarpTableDef()),
      WeftTable(Connection, MemorySchema, WeftTableDef()),
      MultiFabricTable(Connection, MemorySchema, MultiFabricTableDef()),
      ExportTable(Connection, MemorySchema, ExportTableDef(ArticleTableDef(), WarpTableDef(), WeftTableDef())) {
  // Text filters of the libraries ignore case.
  WeaveTable.FilterIgnoresCase = true;
  DraftTable.FilterIgnoresCase = true;
  for (auto& def : YarnCatalogTableDefs()) CatalogTables.push_back(std::make_unique<TDataSet>(Connection, "", def));
  // The numbers are positions in YarnCatalogTableDefs: the material list and the yarn details both
  // hang on Yarn_Catalog through MasterCode.
  CatalogTables[1]->SetMaster(CatalogTables[0].get(), "MasterCode", "MasterCode");
  CatalogTables[2]->SetMaster(CatalogTables[0].get(), "MasterCode", "MasterCode");
  // Colours hang on the detail table, not on the catalogue. Both fields are needed because a
  // DetailCode is unique only within its MasterCode.
  CatalogTables[3]->SetMaster(CatalogTables[2].get(), "MasterCode;DetailCode", "MasterCode;DetailCode");
  WarpTable.SetMaster(&ArticleTable, "VarNumber", "VarNumber");
  WeftTable.SetMaster(&ArticleTable, "VarNumber", "VarNumber");
}

// Members are destroyed in reverse order of declaration, so the data sets go before the Connection
// they were given.
TDatabaseTables::~TDatabaseTables() = default;

// The pointers refer to members of this object and must not be used after it is gone.
std::array<TDataSet*, 5> TDatabaseTables::ScratchTables() {
  return {&WarpTable, &WeftTable, &ArticleTable, &MultiFabricTable, &ExportTable};
}
