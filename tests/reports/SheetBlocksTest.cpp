/*
 * Checks the text blocks a report sheet prints for heddles, weft density and warp beams, partly as
 * exact RTF bytes and partly as the plain text that ParseRichText gets out of them. Wording
 * depends on two settings made before a block is built: the language of the shared translation
 * store, held by TSheetLanguage, and the data module's ActiveLanguageNumber. The decimal separator
 * follows neither of them, but the locale passed in.
 */
#include "reports/SheetBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ReportsFixture.h"
#include "document/DMServices.h"
#include "platform/Translation.h"
#include "reports/ReportObjects.h"

namespace {

struct TCommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

// Two shafts, 10 ends alternating on them and on two warp slots.
void TwoShafts(TReportsFixture& f) {
  // Ten ends over a repeat of two give 5 ends to each shaft and to each warp slot, the figures the
  // tests below expect.
  auto& d = f.D();
  d.ShaftCount = 2;
  d.TotalEnds = 10;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  SetEntries(d.Drafting, d.DraftingRepeat, {0, 1});
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 1});
  d.WarpBeams = {};
  f.Dm.RepeatAllSequences();
}

// The blocks take the program's language; these hold the English bytes.
struct TSheetLanguage {
  // The store is a shared instance, so the guard must be a named variable that outlives the
  // building of the block. The destructor goes back to language 1, not to the language set before.
  explicit TSheetLanguage(int language) { TTranslationStore::Instance().SetLanguage(language); }
  ~TSheetLanguage() { TTranslationStore::Instance().SetLanguage(1); }
};

// The paragraphs' texts as the sheet prints them.
std::vector<std::string> Printed(const std::vector<std::string>& rtf) {
  std::vector<std::string> out;
  // Joining the runs hides where the formatting changes. A paragraph without text stays in the
  // list as an empty string, hence the empty entry after each title in the expected lists.
  for (const auto& para : ParseRichText(LinesText(rtf))) {
    std::string text;
    for (const auto& run : para) text += run.Text;
    out.push_back(text);
  }
  return out;
}

const char* const Header = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n";
// The empty entry before the first semicolon is colour 0, so \cf1 is red, \cf2 black and \cf3
// blue. The beam block has a table of its own, where \cf1 is blue and \cf2 red.
const char* const ThreeColours = "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\r\n";

}  // namespace

TEST(RtfBlocks, HeddlesPerShaftByteForByte) {
  TReportsFixture f;
  const TSheetLanguage english(2);
  TwoShafts(f);
  const std::string expected = std::string(Header) + ThreeColours +
      "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\qc\\cf1\\ul\\b\\f0\\fs20 Number of heddles per shaft\\par\r\n"
      "\\pard\\cf2\\ulnone\\b0\\par\r\n"
      "\\cf3\\ul\\b Shaft 1 :\\cf2\\ulnone\\b0  5 heddles\\par\r\n"
      "\\cf3\\ul\\b Shaft 2 :\\cf2\\ulnone\\b0  5 heddles\\par\r\n"
      "}\r\n";
  EXPECT_EQ(LinesText(BuildHeddleCountRtf(f.Dm)), expected);
  f.D().JacquardMode = true;
  EXPECT_TRUE(BuildHeddleCountRtf(f.Dm).empty());
}

TEST(RtfBlocks, WeftDensityByteForByte) {
  TReportsFixture f;
  const TSheetLanguage english(2);
  f.D().DensityRepeat = 1;
  f.D().WeftDensities[0] = 24.5L;
  const std::string expected = std::string(Header) + ThreeColours +
      "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\qc\\cf1\\ul\\b\\f0\\fs20 Weft density\\par\r\n"
      "\\pard\\cf2\\ulnone\\b0\\par\r\n"
      "\\cf3\\ul\\b Sequence  :\\cf2\\ulnone\\b0  24.5Pcs/Cm - \\par\r\n"
      "}\r\n";
  EXPECT_EQ(LinesText(BuildWeftDensityRtf(f.Dm, std::locale::classic())), expected);
}

TEST(RtfBlocks, PrintInTheProgramsLanguageWithItsOwnLetters) {
  TReportsFixture f;
  TwoShafts(f);
  f.D().DensityRepeat = 1;
  f.D().WeftDensities[0] = 24.5L;
  const struct {
    int language;
    std::vector<std::string> heddles, density, beams;
  } cases[] = {
      {1, {"Nombre de lisses par lame", "", "Lame 1 : 5 lisses", "Lame 2 : 5 lisses"},
       {"Densité trame", "", "Séquence  : 24.5Dts/Cm - "}, {"Nombre de fils par ensouple.", "", "Ensouple 1: 10 fils"}},
      {3, {"Anzahl Litzen je Schaft", "", "Schaft 1 : 5 Litzen", "Schaft 2 : 5 Litzen"},
       {"Schussdichte", "", "Folge  : 24.5Schuss/cm - "}, {"Anzahl Fäden je Kettbaum.", "", "Kettbaum 1: 10 Fäden"}},
      {7, {"Çerçeve başına gücü teli sayısı", "", "Çerçeve 1 : 5 gücü teli", "Çerçeve 2 : 5 gücü teli"},
       {"Atkı sıklığı", "", "Dizi  : 24.5Atkı/cm - "}, {"Levent başına tel sayısı.", "", "Levent 1: 10 tel"}},
      {8, {"每片综框的综丝数", "", "综框 1 : 5 根综丝", "综框 2 : 5 根综丝"}, {"纬密", "", "序列  : 24.5纬/厘米 - "},
       {"每个经轴的经纱根数。", "", "经轴 1： 10 根"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const TSheetLanguage language(c.language);
    f.Dm.ActiveLanguageNumber = c.language;
    EXPECT_EQ(Printed(BuildHeddleCountRtf(f.Dm)), c.heddles);
    EXPECT_EQ(Printed(BuildWeftDensityRtf(f.Dm, std::locale::classic())), c.density);
    EXPECT_EQ(Printed(BuildBeamEndsRtf(f.Dm)), c.beams);
    // The RTF itself stays ANSI: every letter past ASCII is an escape.
    for (const auto& line : BuildHeddleCountRtf(f.Dm))
      EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
          << line;
  }
}

TEST(RtfBlocks, EndsPerBeamByteForByteWithTheDoubledS) {
  TReportsFixture f;
  const TSheetLanguage english(2);
  TwoShafts(f);
  const std::string head = std::string(Header) + "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\r\n" +
      "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\cf1\\ul\\b\\f0\\fs20 Number of yarns per Beam.\\par\r\n"
      "\\cf2\\b0\\par\r\n";
  EXPECT_EQ(GetBeamCount(f.Dm), 1);
  EXPECT_EQ(LinesText(BuildBeamEndsRtf(f.Dm)), head + "Beam 1: \\cf0\\ulnone 10 threadss\\par\r\n}\r\n");
  // Slot 1 moves to the second beam (beams are stored from 0) and takes 5 of the 10 ends with it.
  f.D().WarpBeams[1] = 1;
  EXPECT_EQ(GetBeamCount(f.Dm), 2);
  EXPECT_EQ(LinesText(BuildBeamEndsRtf(f.Dm)),
            head + "Beam 1: \\cf0\\ulnone 5 threads | \\cf2\\ul Beam 2: \\cf0\\ulnone 5 threadss\\par\r\n}\r\n");
  // A beam of a slot the repeat does not use does not count.
  f.D().WarpBeams[5] = 7;
  EXPECT_EQ(GetBeamCount(f.Dm), 2);
}

TEST(WeftDensityText, RunsFoldedWithTheLocaleSeparator) {
  TReportsFixture f;
  auto& d = f.D();
  d.WeftDensities[0] = 25.5L;
  d.WeftDensities[1] = 30;
  d.DensityRepeat = 32;
  // The 16-pick pattern, 12 picks of density 0 and 4 of density 1, occurs twice in 32, so the text
  // folds it into 2( ... ).
  for (int p = 0; p < 32; ++p) d.DensitySequence[std::size_t(p)] = (p % 16) < 12 ? 0 : 1;
  // The locale owns the facet and deletes it, as the facet was built with a reference count of 0.
  const std::locale french(std::locale::classic(), new TCommaDecimal);
  f.Dm.ActiveLanguageNumber = 1;
  EXPECT_EQ(BuildWeftDensityText(f.Dm, french), "2(12 x 25,5Dts/Cm - 4 x 30Dts/Cm - )");
  f.Dm.ActiveLanguageNumber = 2;
  EXPECT_EQ(BuildWeftDensityText(f.Dm, std::locale::classic()), "2(12 x 25.5Pcs/Cm - 4 x 30Pcs/Cm - )");
  d.DensityRepeat = 1;
  // A single entry gets neither count nor brackets. The unit follows the language, still 2, while
  // the comma follows the locale.
  EXPECT_EQ(BuildWeftDensityText(f.Dm, french), "25,5Pcs/Cm - ");
}

TEST(Heddles, OneCounterPerShaftEvenPastTwoHundredAndFiftySix) {
  TReportsFixture f;
  const TSheetLanguage english(2);
  auto& d = f.D();
  d.ShaftCount = 300;
  d.DraftingRepeat = 300;
  for (int e = 0; e < 300; ++e) d.Drafting[std::size_t(e)] = e;
  // 3000 body ends over 300 shafts make 10 each, and the one selvedge end, drafted on index 299,
  // brings the last shaft to 11. An index cut to one byte would land on 299 - 256 = 43.
  d.TotalEnds = 3000 + 1;
  d.LeftSelvedgeEnds = 1;
  d.RightSelvedgeEnds = 0;
  d.LeftSelvedgeDrafting[0] = 299;
  f.Dm.RepeatDrafting();
  const auto lines = BuildHeddleCountRtf(f.Dm);
  // Four lines come first (header, colours, title, blank paragraph) and the closing brace last.
  // The check is fatal because the lines below index into the vector.
  ASSERT_EQ(lines.size(), 4u + 300 + 1);
  EXPECT_EQ(lines[4], "\\cf3\\ul\\b Shaft 1 :\\cf2\\ulnone\\b0  10 heddles\\par");
  EXPECT_EQ(lines[4 + 299], "\\cf3\\ul\\b Shaft 300 :\\cf2\\ulnone\\b0  11 heddles\\par");
}
