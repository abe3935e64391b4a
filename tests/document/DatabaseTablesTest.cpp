/*
 * Checks the database tables: their field definitions, the scratch tables held in memory, the
 * libraries kept on disk, and how records are inserted, linked, filtered and found. Most tests
 * open a database in a fresh folder and work on its data sets through one cycle: Append starts a
 * record, SetValue fills it, and Post stores it or Cancel drops it. The warp and weft tables
 * depend on the current record of the article table, so the order in which articles are added and
 * visited matters.
 */
#include "document/DatabaseTables.h"

#include <gtest/gtest.h>

#include <set>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// Members are built in this order and destroyed in reverse, so the scripted interface and the
// folder name exist before the data module and outlive it. The constructor uses EXPECT because a
// fatal ASSERT returns from its function, which a constructor does not allow.
struct TOpenDatabase {
  TScopedScriptedUI Ui;
  std::string Folder = FreshFolder("db");
  TDM Dm;
  TOpenDatabase() { EXPECT_TRUE(Dm.OpenDatabase(Folder)); }
  TDatabaseTables& T() { return Dm.Tables(); }
};

void AddArticle(TDataSet& article, std::int64_t varNumber, const std::string& colourway) {
  article.Append();
  article.SetValue("VarNumber", varNumber);
  article.SetValue("Colorway", colourway);
  ASSERT_TRUE(article.Post());
}

// Sets no VarNumber: the table takes it from the current article on insert, so the article must be
// posted and current before its yarns are added.
void AddYarn(TDataSet& table, std::int64_t yarnNumber, const std::string& composition) {
  table.Append();
  table.SetValue("YarnNumber", yarnNumber);
  table.SetValue("Composition", composition);
  table.Post();
}

}  // namespace

TEST(DatabaseTables, ScratchTablesHaveTheirFieldsInOrder) {
  struct {
    TTableDef Def;
    std::size_t Count;
    // Positions picked to reveal a shift in the order. The numbered article fields come in pairs:
    // WapLoss3 is at 62, and twelve numbers later WapLoss15 is at 62 + 12 x 2 = 86.
    std::vector<std::pair<int, std::string>> Named;
  } cases[] = {
      {ArticleTableDef(), 124, {{0, "Name"}, {1, "VarNumber"}, {62, "WapLoss3"}, {63, "WeavingIn3"},
                                {86, "WapLoss15"}, {89, "WeavingIn16"}, {105, "WarpWaste16"},
                                {110, "Contexture"}, {111, "WarpingCost"}, {122, "VisitingCostCoeff"},
                                {123, "RawWeftDensity"}}},
      {MultiFabricTableDef(), 112, {{0, "Name"}, {1, "ItemIndex"}, {2, "VarNumber"}, {111, "Contexture"}}},
      {WarpTableDef(), 18, {{0, "VarNumber"}, {2, "Colorway"}, {16, "WarpColor"}, {17, "Composition"}}},
      {WeftTableDef(), 15, {{3, "WeftName"}, {13, "WeftColor"}, {14, "Composition"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Def.Name);
    // Fatal, because the next loop indexes the fields and would read past the end of a shorter
    // list.
    ASSERT_EQ(c.Def.Fields.size(), c.Count);
    for (const auto& [i, name] : c.Named) EXPECT_EQ(c.Def.Fields[i].Name, name) << i;
  }
  auto article = ArticleTableDef();
  EXPECT_EQ(article.Fields[article.FieldIndex("Price")].Type, TFieldType::Currency);
  EXPECT_EQ(article.Fields[article.FieldIndex("Date")].Type, TFieldType::Date);
  EXPECT_EQ(article.Fields[article.FieldIndex("HeddlesSetting")].Type, TFieldType::FmtMemo);
  EXPECT_EQ(article.Fields[article.FieldIndex("Text10")].Size, 100);
}

TEST(DatabaseTables, ExportAddsSixteenWarpAndWeftGroupsToTheArticle) {
  auto warp = WarpTableDef(), weft = WeftTableDef();
  auto e = ExportTableDef(ArticleTableDef(), warp, weft);
  // The first two fields of warp and weft are left out of each group, so 18 and 15 fields give 16
  // and 13: 124 + 256 + 208 = 588.
  ASSERT_EQ(e.Fields.size(), 124u + 16 * 16 + 16 * 13);
  for (int n = 1; n <= 16; ++n)
    for (int i = 0; i < 16; ++i) {
      // For the second group and i = 0 this is field 124 + 16 = 140, Thread_2_Colorway, copied
      // from warp field 2.
      const auto& f = e.Fields[124 + (n - 1) * 16 + i];
      EXPECT_EQ(f.Name, "Thread_" + std::to_string(n) + "_" + warp.Fields[i + 2].Name);
      EXPECT_EQ(f.Type, warp.Fields[i + 2].Type);
      EXPECT_EQ(f.Size, warp.Fields[i + 2].Size);
    }
  EXPECT_EQ(e.Fields[124 + 256].Name, "Pick_1_Colorway");
  EXPECT_EQ(e.Fields.back().Name, "Pick_16_Composition");
  ASSERT_NE(e.PrimaryIndex(), nullptr);
  EXPECT_EQ(e.PrimaryIndex()->Fields, std::vector<std::string>{"VarNumber"});
}

TEST(DatabaseTables, PreparingMakesEveryTableInMemoryAndShutdownDropsThem) {
  TOpenDatabase db;
  auto& c = db.T().Connection;
  for (const char* name : {"Article", "Warp", "Weft", "MultiFabric", "Export"}) {
    EXPECT_TRUE(c.TableExists(MemorySchema, name)) << name;
    EXPECT_FALSE(c.TableExists("main", name)) << name << " is not kept on disk";
  }
  for (const char* name : {"WEAVE", "Drafting", "Yarn_Catalog", "Material_List_Catalog", "Yarn_Detail_Catalog",
                           "Yarn_Color_Catalog"})
    EXPECT_TRUE(c.TableExists("main", name)) << name;
  EXPECT_EQ(c.TableColumns(MemorySchema, "Export").size(), 588u);
  EXPECT_EQ(c.TableIndexes(MemorySchema, "Warp"), std::vector<std::string>{"WarpTableIndex1"});
  // Compared as a set, so the order in which the indexes are listed does not matter.
  auto draftIndexes = c.TableIndexes("main", "Drafting");
  EXPECT_EQ(std::set<std::string>(draftIndexes.begin(), draftIndexes.end()),
            (std::set<std::string>{"DraftTableIndex1", "NBShaftIndex"}));

  db.Dm.CloseDatabase();
  ASSERT_TRUE(db.Dm.OpenDatabase(db.Folder));
  EXPECT_EQ(db.T().ArticleTable.RecordCount(), 0);
}

TEST(DatabaseTables, PrimaryIndexesRefuseADuplicateRecord) {
  TOpenDatabase db;
  auto& article = db.T().ArticleTable;
  AddArticle(article, 1, "Ecru");
  article.Append();
  article.SetValue("VarNumber", std::int64_t(1));
  EXPECT_THROW(article.Post(), EDatabaseError);
  // A refused Post leaves the new record pending; Cancel drops it, and the count stays at 1.
  article.Cancel();
  EXPECT_EQ(article.RecordCount(), 1);

  auto& warp = db.T().WarpTable;
  warp.Append();
  // VarNumber comes from the current article, 1, and is part of the key with YarnNumber. A second
  // yarn 0 is therefore refused here and yarn 1 accepted, while another article may have its own
  // yarn 0.
  warp.SetValue("YarnNumber", std::int64_t(0));
  ASSERT_TRUE(warp.Post());
  warp.Append();
  warp.SetValue("YarnNumber", std::int64_t(0));
  EXPECT_THROW(warp.Post(), EDatabaseError);
  warp.Cancel();
  warp.Append();
  warp.SetValue("YarnNumber", std::int64_t(1));
  EXPECT_TRUE(warp.Post());
  EXPECT_EQ(warp.RecordCount(), 2);
}

TEST(DatabaseTables, WarpAndWeftFollowTheCurrentArticle) {
  TOpenDatabase db;
  auto& t = db.T();
  AddArticle(t.ArticleTable, 2, "Bleu");
  AddYarn(t.WarpTable, 0, "Laine");
  AddYarn(t.WeftTable, 0, "Lin");
  // Added after article 2 although its number is lower, so that First shows key order and not
  // insertion order. The three yarns that follow go to this article, as it is now the current one.
  AddArticle(t.ArticleTable, 1, "Ecru");
  for (int y = 0; y < 3; ++y) AddYarn(t.WarpTable, y, "Coton");

  t.ArticleTable.First();
  EXPECT_EQ(t.ArticleTable.AsInteger("VarNumber"), 1) << "records in the order of the primary index";
  EXPECT_EQ(t.WarpTable.RecordCount(), 3);
  EXPECT_EQ(t.WeftTable.RecordCount(), 0);
  t.ArticleTable.Next();
  EXPECT_EQ(t.WarpTable.RecordCount(), 1);
  EXPECT_EQ(t.WarpTable.AsString("Composition"), "Laine");
  EXPECT_EQ(t.WeftTable.RecordCount(), 1);
  EXPECT_EQ(t.WeftTable.AsInteger("VarNumber"), 2) << "the link field was set on insert";
  t.ArticleTable.Next();
  EXPECT_TRUE(t.ArticleTable.Eof());
  EXPECT_EQ(t.ArticleTable.AsInteger("VarNumber"), 2) << "Next at the end stays";
}

TEST(DatabaseTables, TextsWithQuotesAndSemicolonsComeBackUnchanged) {
  TOpenDatabase db;
  auto& t = db.T();
  const std::string tricky = "50% \"coton\"; 50% 'lin'); DROP TABLE Warp; --";
  const std::string accented = "Sergé à côtes";
  t.ArticleTable.Append();
  t.ArticleTable.SetValue("VarNumber", std::int64_t(7));
  t.ArticleTable.SetValue("Composition", tricky);
  t.ArticleTable.SetValue("WarpPattern", tricky + "\r\n" + accented);
  t.ArticleTable.SetValue("Name", accented);
  t.ArticleTable.SetValue("Price", 12.5);
  t.ArticleTable.SetAsString(t.ArticleTable.FieldNumber("Denting"), "-3");
  // The zero bytes show that a blob is kept by its length and not cut like a C string; the quote
  // and semicolon would upset a statement built by pasting values into its text.
  TBytes blob = {0, 1, 0, 255, '\'', ';'};
  t.ArticleTable.SetValue("DensitySetting", blob);
  ASSERT_TRUE(t.ArticleTable.Post());
  // Closing and reopening makes the checks below read the stored record again.
  t.ArticleTable.Close();
  t.ArticleTable.Open();
  ASSERT_EQ(t.ArticleTable.RecordCount(), 1);
  EXPECT_EQ(t.ArticleTable.AsString("Composition"), tricky);
  EXPECT_EQ(t.ArticleTable.AsString("WarpPattern"), tricky + "\r\n" + accented);
  EXPECT_EQ(t.ArticleTable.AsString("Name"), accented);
  EXPECT_EQ(t.ArticleTable.AsFloat("Price"), 12.5);
  EXPECT_EQ(t.ArticleTable.AsString("Price"), "12.5");
  EXPECT_EQ(std::get<std::int64_t>(t.ArticleTable.Value("Price")), 125000) << "currency is kept x 10000";
  EXPECT_EQ(t.ArticleTable.AsInteger("Denting"), -3);
  EXPECT_EQ(t.ArticleTable.AsBytes("DensitySetting"), blob);
  EXPECT_TRUE(t.Connection.TableExists(MemorySchema, "Warp"));
  EXPECT_TRUE(t.ArticleTable.Locate("Composition", {tricky}));
}

TEST(DatabaseTables, FieldsKeepTheirKindAndLength) {
  TOpenDatabase db;
  auto& warp = db.T().WarpTable;
  warp.Append();
  // The cut falls after the 20th character, which is byte 22 here because each è takes two bytes
  // in UTF-8.
  warp.SetValue("Title", std::string("Nm 40/2 très très très long"));
  EXPECT_EQ(warp.AsString("Title"), "Nm 40/2 très très tr") << "20 characters, not bytes";
  // The whole text must be a number: 12a is refused and not read as 12. The refusals leave the
  // record open, so later fields can still be set.
  EXPECT_THROW(warp.SetAsString(warp.FieldNumber("YarnNumber"), "12a"), EDatabaseError);
  EXPECT_THROW(warp.SetValue("YarnNumber", std::int64_t(1) << 40), EDatabaseError);
  EXPECT_THROW(warp.SetAsString(warp.FieldNumber("Percentage"), "x"), EDatabaseError);
  warp.SetAsString(warp.FieldNumber("Percentage"), "33,5");
  EXPECT_EQ(warp.AsFloat("Percentage"), 33.5);
  EXPECT_THROW(warp.Value("NoSuchField"), EDatabaseError);
  warp.Cancel();
}

TEST(DatabaseTables, LibrariesFilterAndLocateWithoutCase) {
  TOpenDatabase db;
  auto& weave = db.T().WeaveTable;
  for (const char* name : {"Satin 5", "Sergé 2/1", "SERGE 3/1", "Toile"}) {
    weave.Append();
    weave.SetValue("Name", std::string(name));
    ASSERT_TRUE(weave.Post());
  }
  // The last member allows a partial match: ser finds both Sergé 2/1 and SERGE 3/1. With false the
  // whole value must match, though case is still ignored. Locate differs, as it heeds case unless
  // its last argument is true.
  weave.SetFilter({{"Name", std::string("ser"), true}});
  EXPECT_EQ(weave.RecordCount(), 2);
  weave.SetFilter({{"Name", std::string("toile"), false}});
  EXPECT_EQ(weave.RecordCount(), 1);
  weave.ClearFilter();
  EXPECT_EQ(weave.RecordCount(), 4);
  EXPECT_TRUE(weave.Locate("Name", {std::string("satin 5")}, true));
  EXPECT_EQ(weave.AsString("Name"), "Satin 5");
  EXPECT_FALSE(weave.Locate("Name", {std::string("satin 5")}));
  EXPECT_EQ(weave.AsString("Name"), "Satin 5") << "a failed locate keeps the position";
  ASSERT_TRUE(weave.Delete());
  EXPECT_EQ(weave.RecordCount(), 3);
  // Accented capitals are the same letters as their small ones: SERGÉ finds Sergé.
  EXPECT_TRUE(weave.Locate("Name", {std::string("SERG\xC3\x89 2/1")}, true));
  EXPECT_EQ(weave.AsString("Name"), "Sergé 2/1");
  // Case is folded but the accent still counts, so SERGE 3/1 is not found.
  weave.SetFilter({{"Name", std::string("SERG\xC3\x89"), true}});
  EXPECT_EQ(weave.RecordCount(), 1);
  weave.ClearFilter();
}

TEST(DatabaseTables, ADraftingIsFilledFromTheFabricAndIdentifiedByItsChecksum) {
  TEnglishTexts english;
  TOpenDatabase db;
  db.Dm.Doc().ShaftCount = 6;
  db.Dm.Doc().DraftingRepeat = 12;
  db.Dm.Doc().DentingRepeat = 3;
  TBytes image = {'a', 'b', 'c'};
  // Captures the image by reference, so clearing it further down changes what the next record
  // receives.
  db.Dm.DraftingFileImage = [&] { return image; };
  auto& draft = db.T().DraftTable;
  draft.Append();
  // Append has already copied these from the document, before any value is set by hand.
  EXPECT_EQ(draft.AsInteger("NBShaft"), 6);
  EXPECT_EQ(draft.AsInteger("DraftingRepeat"), 12);
  EXPECT_EQ(draft.AsInteger("ReedRepeat"), 3);
  draft.SetValue("Name", std::string("Suivi 6"));
  ASSERT_TRUE(draft.Post());
  // The value, 3,395,655,888, is above the signed 32-bit maximum and would turn negative in a
  // field of that width.
  EXPECT_EQ(draft.AsInteger("Identity"), 0xCA6598D0) << "CRC-32 from 0, not inverted, as a positive number";
  EXPECT_EQ(draft.AsBytes("Data"), image);

  image.clear();
  draft.Append();
  draft.SetValue("Name", std::string("Vide"));
  ASSERT_TRUE(draft.Post());
  // A CRC that starts from 0 and is not inverted stays 0 when there are no bytes.
  EXPECT_EQ(draft.AsInteger("Identity"), 0);

  // A second drafting of the same name ends in the post-error message.
  draft.Append();
  draft.SetValue("Name", std::string("Suivi 6"));
  // Unlike the article table, which throws on a duplicate, this one shows a message and returns
  // false; the record stays pending until Cancel.
  EXPECT_FALSE(draft.Post());
  ASSERT_EQ(db.Ui.Messages.size(), 1u);
  EXPECT_EQ(db.Ui.Messages[0], "Cannot save datas, an similar reference may already exist!");
  draft.Cancel();
  EXPECT_EQ(draft.RecordCount(), 2);
}

TEST(DatabaseTables, CustomFieldCaptionsComeFromTheSettings) {
  std::string folder = FreshFolder("fields");
  TDM dm;
  dm.Settings.SettingsFolder = folder;
  dm.GetCustomField();
  EXPECT_EQ(dm.CustomFieldCaptions[0], "Text1");
  EXPECT_EQ(dm.CustomFieldCaptions[9], "Text10");
  // The key is written in small letters and still matches, and a field without a key keeps its
  // default caption.
  ASSERT_TRUE(WriteFileAtomic(folder + "Vexa.ini", std::string("[Fields]\ntext3=Qualité\n")));
  dm.GetCustomField();
  EXPECT_EQ(dm.CustomFieldCaptions[2], "Qualité");
  EXPECT_EQ(dm.CustomFieldCaptions[3], "Text4");
}

TEST(DatabaseTables, FullTextSettingsOfTheScratchTables) {
  const auto& s = ScratchFullTextSettings();
  EXPECT_EQ(s.StopWords.size(), 22u);
  EXPECT_EQ(s.SpaceChars.size(), 45u);
  // These 13 characters follow the first 32, which makes up the 45 counted above.
  EXPECT_EQ(s.SpaceChars.substr(32), "*+,-./:;<=>\\`");
  EXPECT_EQ(s.IncludeChars.substr(0, 10), "0123456789");
  EXPECT_NE(s.IncludeChars.find("\xE2\x82\xAC"), std::string::npos) << "the euro sign of 0x80";
  EXPECT_NE(s.IncludeChars.find("\xC3\xBF"), std::string::npos) << "y diaeresis of 0xFF";
}

TEST(DatabaseTables, IdentifiersAreQuoted) {
  EXPECT_EQ(QuoteIdentifier("Warp"), "\"Warp\"");
  // A quote inside a name is doubled, as SQL requires, so it cannot end the identifier early.
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  // Blanks around a name are trimmed, and the closing semicolon adds no empty name.
  EXPECT_EQ(SplitFieldNames("VarNumber; YarnNumber;"), (std::vector<std::string>{"VarNumber", "YarnNumber"}));
}
