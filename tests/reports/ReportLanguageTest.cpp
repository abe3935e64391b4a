/*
 * Checks that the report engine's texts and the captions inside memos follow the chosen language.
 * A loader takes the built-in table of its language and lets an XML file in the given folder
 * override single entries; a follower object does the same when the program's language changes.
 * The language is shared by the whole process, so each test sets it back to 0 at its end.
 */
#include "reports/ReportLanguage.h"

#include <gtest/gtest.h>

#include "ReportsFixture.h"
#include "reports/ReportEngine.h"
#include "platform/Files.h"
#include "platform/Translation.h"

TEST(ReportLanguage, EngineTextsFollowTheLanguageAndItsFileOverridesThem) {
  TReportsFixture f;
  LoadReportLanguageEnglish(f.Folder);
  EXPECT_EQ(ReportResourceText("zmPageWidth"), "Page width");
  LoadReportLanguageFrench(f.Folder);
  EXPECT_EQ(ReportResourceText("zmPageWidth"), "Largeur de page");
  ASSERT_TRUE(WriteFileAtomic(f.Folder + "German.xml",
                              std::string("<resources><resource name=\"zmWholePage\" text=\"Vollbild\"/></resources>")));
  LoadReportLanguageGerman(f.Folder);
  EXPECT_EQ(ReportResourceText("zmWholePage"), "Vollbild") << "the language file wins";
  EXPECT_EQ(ReportResourceText("zmPageWidth"), "Seitenbreite") << "the table for the rest";
  EXPECT_EQ(ReportResourceText("noSuchKey"), "noSuchKey");
  // The XML is cut off inside an attribute, so the entries come from the table alone.
  ASSERT_TRUE(WriteFileAtomic(f.Folder + "Spanish.xml", std::string("<resources><resource name=")));
  LoadReportLanguageSpanish(f.Folder);
  EXPECT_EQ(ReportResourceText("zmWholePage"), "Página completa") << "an unreadable file is left aside";
  SetReportLanguage(0);
}

TEST(ReportLanguage, TheEngineFollowsEveryChangeOfTheProgramsLanguage) {
  TReportsFixture f;
  auto& store = TTranslationStore::Instance();
  store.SetLanguage(1);
  {
    // Takes over the current language as it is built, here 1 with the French texts, and stops
    // following at the end of this block.
    TReportLanguageFollower follower(f.Folder);
    EXPECT_EQ(ReportResourceText("zmPageWidth"), "Largeur de page");
    store.SetLanguage(2);
    EXPECT_EQ(ReportResourceText("zmPageWidth"), "Page width");
    ASSERT_TRUE(WriteFileAtomic(f.Folder + "Turkish.xml",
                                std::string("<resources><resource name=\"zmWholePage\" text=\"Bütün sayfa\"/></resources>")));
    store.SetLanguage(7);
    EXPECT_EQ(ReportResourceText("zmWholePage"), "Bütün sayfa");
    EXPECT_EQ(ReportResourceText("zmPageWidth"), "Sayfa genişliği");
    // A language without its file keeps the texts it had.
    store.SetLanguage(4);
    EXPECT_EQ(ReportResourceText("zmWholePage"), "Bütün sayfa");
    store.SetLanguage(8);
    EXPECT_EQ(ReportResourceText("zmPageWidth"), "页宽");
  }
  store.SetLanguage(3);
  EXPECT_EQ(ReportResourceText("zmPageWidth"), "页宽") << "no longer followed";
  // The store is a single instance too, so its language is reset along with the report's.
  store.SetLanguage(1);
  SetReportLanguage(0);
}

TEST(ReportLanguage, AMemosOwnWordsTakeTheReportLanguageAndItsFieldsStayAsTheyAre) {
  TReportsFixture f;
  TReportContext context;
  // Returns a word that is also a caption in the table: translated on its own below, it must stay
  // unchanged as a value.
  context.Functions["Shafts"] = [](std::span<const long double>) { return std::string("Armure"); };
  LoadReportLanguageGerman(f.Folder);
  // The words around the expressions, their spaces kept; a value that reads
  // like a caption stays the value it is.
  EXPECT_EQ(context.Expand("Armure", true), "Bindung");
  // The German caption drops the French space before the colon; the two spaces after the value
  // stay.
  EXPECT_EQ(context.Expand("Article : [Shafts]  -  x", true), "Artikel: Armure  -  x");
  EXPECT_EQ(context.Expand("Laize écrue [Shafts]", false), "Laize écrue Armure") << "only a memo's caption";
  EXPECT_EQ(context.Expand("Une armure", true), "Une armure") << "words no table holds";
  LoadReportLanguageChinese(f.Folder);
  EXPECT_EQ(context.Expand(" Fiche technique ", true), " 工艺单 ");
  LoadReportLanguageFrench(f.Folder);
  EXPECT_EQ(context.Expand("Armure", true), "Armure");
  SetReportLanguage(0);
}
