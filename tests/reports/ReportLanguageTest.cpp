#include "reports/ReportLanguage.h"

#include <gtest/gtest.h>

#include "ReportsFixture.h"
#include "platform/Files.h"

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
  ASSERT_TRUE(WriteFileAtomic(f.Folder + "Spanish.xml", std::string("<resources><resource name=")));
  LoadReportLanguageSpanish(f.Folder);
  EXPECT_EQ(ReportResourceText("zmWholePage"), "Página completa") << "an unreadable file is left aside";
  SetReportLanguage(0);
}
