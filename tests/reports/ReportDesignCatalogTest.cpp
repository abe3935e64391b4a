/*
 * Checks the lists the report designer offers: data sets for each kind of run, weaving functions,
 * insert notices and object kinds. It also checks that a memo text made of one data field can be
 * split into field and format and put together again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/ReportDesignCatalog.h"
#include "reports/ReportTemplate.h"

TEST(ReportDesignCatalog, OffersTheDataOfEachRunAndTheWeavingFunctions) {
  const auto normal = ReportRunDataSets(TReportDesignKind::Normal);
  ASSERT_EQ(normal.size(), 3u);
  EXPECT_EQ(normal[0].Name, "Article");
  EXPECT_NE(std::find(normal[0].Fields.begin(), normal[0].Fields.end(), "WeaveName"), normal[0].Fields.end());
  const auto multi = ReportRunDataSets(TReportDesignKind::MultiFabric);
  ASSERT_EQ(multi.size(), 1u);
  EXPECT_EQ(multi[0].Name, "MultiFabric");
  ASSERT_EQ(WeavingFunctions().size(), 11u);
  EXPECT_EQ(WeavingFunctions()[9].Declaration, "function GetReedOccupation(AirGap:extended): extended");
  EXPECT_EQ(WeavingFunctions()[10].Description, "Return number of ends per dent");
  EXPECT_EQ(DesignInsertNotice("care"), "IDS_1950");
  EXPECT_EQ(DesignInsertNotice("performancecode"), "IDS_1951");
  EXPECT_FALSE(DesignInsertNotice("memo"));
  // Every kind the palette offers is one the engine reads.
  const auto registered = RegisteredReportObjects();
  // A kind the engine has not registered could be placed in a design but not read back, so each
  // palette entry is looked up.
  for (const auto& k : DesignObjectKinds())
    EXPECT_NE(std::find(registered.begin(), registered.end(), k.Element), registered.end()) << k.Element;
}

TEST(ReportDesignCatalog, ATextOfOneDataFieldShowsItsFieldAndFormat) {
  const struct {
    const char* text;
    const char* field;
    const char* format;
  } cases[] = {{"[Article.\"RawWidth\":2]", "Article.RawWidth", "2"},
               {"[Warp.\"Title\"]", "Warp.Title", ""},
               {"Width [Article.\"RawWidth\"]", nullptr, nullptr},
               {"[GetCoverFactor]", nullptr, nullptr},
               {"[Article.\"A\"] [Article.\"B\"]", nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto f = MemoFieldOf(c.text);
    // A null field marks texts that must not count as a single field: words around the brackets, a
    // function call, or two fields in a row.
    ASSERT_EQ(bool(f), c.field != nullptr);
    if (!f) continue;
    EXPECT_EQ(f->Field, c.field);
    EXPECT_EQ(f->Format, c.format);
    // Joining the parts must give the same text back; an empty format leaves out the colon too.
    EXPECT_EQ(MemoFieldText(f->Field, f->Format), c.text);
  }
}
