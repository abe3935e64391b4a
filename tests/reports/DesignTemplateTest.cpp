/*
 * Checks that the design form of a report template survives reading and writing without loss. A
 * template is loaded or parsed into pages, bands and objects, written out as XML and parsed again,
 * and the two must compare equal. What the model could not hold is refused on reading, and a
 * template the report engine would refuse is not saved. The last test covers the text form of the
 * numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../document/DataModuleFixture.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "reports/DesignTemplate.h"
#include "reports/ReportTemplate.h"

namespace {

std::string Shipped(const std::string& name) { return std::string(WEAVE_RESOURCES_DIR) + "/reports/" + name; }

}  // namespace

TEST(DesignTemplate, EveryShippedTemplateWritesBackObjectByObject) {
  for (const char* name : {"Fiche technique.vrt", "Fiche coloris.vrt", "Disposition générale.vrt", "multi/Multi-tissus.vrt"}) {
    SCOPED_TRACE(name);
    const TDesignTemplate read = TDesignTemplate::Load(Shipped(name));
    const TDesignTemplate again = TDesignTemplate::Parse(read.Write());
    EXPECT_EQ(again, read);
    // The engine reads the written file as it read the shipped one.
    TReportTemplate a = TReportTemplate::Load(Shipped(name));
    TReportTemplate b = TReportTemplate::Parse(read.Write());
    ASSERT_EQ(a.AllObjects().size(), b.AllObjects().size());
    // The loop indexes both lists, which the size ASSERT above makes possible.
    for (std::size_t i = 0; i < a.AllObjects().size(); ++i) {
      EXPECT_EQ(a.AllObjects()[i]->Kind, b.AllObjects()[i]->Kind);
      EXPECT_EQ(a.AllObjects()[i]->Box.X, b.AllObjects()[i]->Box.X);
      EXPECT_EQ(a.AllObjects()[i]->Box.Y, b.AllObjects()[i]->Box.Y);
    }
  }
}

TEST(DesignTemplate, KeepsAttributesInTheirOrderAndTextWithMarkup) {
  const std::string xml =
      "<report version=\"1\" name=\"R\"><page name=\"P\"><band kind=\"PageHeader\" name=\"H\" height=\"30\">"
      "<memo y=\"2\" x=\"1\" w=\"50\" h=\"10\" zzz=\"kept\">A &lt; B &amp; [Article.&quot;Name&quot;]\nline 2</memo>"
      "</band></page></report>";
  const TDesignTemplate t = TDesignTemplate::Parse(xml);
  const TDesignNode& memo = t.Pages[0].Bands[0].Objects[0];
  EXPECT_EQ(memo.Text, "A < B & [Article.\"Name\"]\nline 2");
  ASSERT_EQ(memo.Attributes.size(), 5u);
  EXPECT_EQ(memo.Attributes[0].first, "y");
  EXPECT_EQ(memo.Get("zzz"), "kept");
  EXPECT_EQ(TDesignTemplate::Parse(t.Write()), t);
}

TEST(DesignTemplate, RefusesWhatItCannotWriteBack) {
  // Opens report, page and band, which tail closes again, so most cases differ only in what stands
  // inside the band.
  const std::string head = "<report version=\"1\"><page name=\"P\"><band kind=\"PageHeader\" name=\"H\" height=\"30\">";
  const std::string tail = "</band></page></report>";
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"a comment in a band", head + "<!-- keep me --><memo>a</memo>" + tail},
      {"an element inside a memo", head + "<memo>a<b>bold</b></memo>" + tail},
      {"an element of a page that is no band", "<report version=\"1\"><page name=\"P\"><script/></page></report>"},
      {"an unknown object kind", head + "<gauge/>" + tail},
      {"a newer version", "<report version=\"2\"><page/></report>"},
      {"a cut file", head + "<memo>a</me"},
      {"a processing instruction", head + "<?format x?><memo>a</memo>" + tail},
      {"an attribute twice", head + "<memo x=\"1\" x=\"2\">a</memo>" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each input must throw on reading; dropping the odd part silently would lose it at the next
    // save.
    EXPECT_THROW(TDesignTemplate::Parse(c.xml), ERefusedValue);
  }
}

TEST(DesignTemplate, SavesThroughATemporaryFileAndKeepsTheOldOneWhenRefused) {
  const std::string folder = FreshFolder("designtemplate");
  const std::string file = folder + "/Sheet.vrt";
  TDesignTemplate t = TDesignTemplate::Blank("Sheet", "Article");
  ASSERT_TRUE(t.Save(file));
  const std::string before = *ReadFileText(file);
  EXPECT_EQ(TDesignTemplate::Load(file), t);
  // A master band without its data set is what the run refuses: not saved.
  t.Pages[0].Bands[1].Node.Erase("dataset");
  std::string error;
  EXPECT_FALSE(t.Save(file, &error));
  EXPECT_NE(error.find("dataset"), std::string::npos) << error;
  // The refusal comes before the file is touched, so the earlier text is still there in full.
  EXPECT_EQ(*ReadFileText(file), before);
  std::filesystem::remove_all(folder);
}

TEST(DesignTemplate, NumbersAreWrittenWithTwoDecimalsAtMost) {
  // Rounds to 18.90 and then drops the trailing zero; a whole number loses its decimal point too.
  EXPECT_EQ(DesignNumberText(18.89765), "18.9");
  EXPECT_EQ(DesignNumberText(120), "120");
  // Rounding gives minus zero, which must not be written as "-0".
  EXPECT_EQ(DesignNumberText(-0.001), "0");
  // The double nearest to 3.775 lies slightly below it, so formatting the binary value directly to
  // two decimals would give 3.77.
  EXPECT_EQ(DesignNumberText(3.775), "3.78");
}
