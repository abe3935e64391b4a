// The entry form's work on the fabric: conversions, multiplying, preview
// and Cancel, OK, the remembered texts and the text files.
#include "dobby/SequenceEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "document/DM.h"
#include "platform/Files.h"

namespace {

using D = TSequenceDirection;

// Counts the redraws the document module asks for. It lives on the test's stack while dm belongs
// to the fixture, so it must be detached before the test ends.
struct TRedrawCounter : IFabricObserver {
  int draws = 0, layouts = 0;
  void DrawTissu() override { ++draws; }
  void TechnicalSectionLayoutViews() override { ++layouts; }
};

// state is declared before entry, which is built on it. It is separate from the entry so that a
// second TSequenceEntry can take over the remembered texts.
struct SequenceEntryTest : ::testing::Test {
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  TSequenceEntryState state;
  TSequenceEntry entry{*dm, state};
  TFabricDocument& doc = dm->Doc();

  void SetUp() override {
    doc.WarpFinishedDensity = 20;
    doc.WeftFinishedDensity = 20;
    for (int i = 0; i < MaxSequenceEntries; ++i) {
      doc.WarpSequence[i] = std::uint8_t(i % 3);
      // Picks 0 to 4 hold 0, 1, 0, 1 and 255, so each weft repeat of 5 ends with a pick without
      // weft.
      doc.WeftSequence[i] = std::uint8_t(i % 5 == 4 ? 255 : i % 2);
    }
    doc.WarpRepeat = 3;
    doc.WeftRepeat = 5;
    // Open comes after the fabric is filled, because Cancel and undo return to the fabric as it
    // was at this call.
    entry.Open();
  }
};

}  // namespace

TEST_F(SequenceEntryTest, ConversionsScaleRunsAndCopySeparators) {
  // A count is multiplied by weft density over warp density and by coeff, then raised to the
  // multiple. With equal densities and a multiple of 4, 3 and 5 become 4 and 8; densities 20 and
  // 40 double them; 20 and 5 turn 1 into 0.25, which would round to 0.
  struct Case {
    const char* text;
    long double warp, weft;
    double coeff;
    int multiple;
    const char* weftText;
  } cases[] = {
      {"3A5B", 20, 20, 1, 4, "4A8B"},
      {"3A 2B", 20, 20, 1, 1, "3A 2B"},  // the blank is no run: one thread longer before the mend
      {"3A2B", 20, 40, 1, 1, "6A4B"},
      {"1A1B", 20, 5, 1, 1, "1A1B"},      // runs that round to 0 keep a thread
      {"0A3B", 20, 20, 1, 1, "0A3B"},     // a typed 0 stays 0
      {"3 2B", 20, 20, 2, 1, "6 4B"},     // a count ended by a blank is a run of the colour in use
      {"2(1A1B)", 20, 20, 1, 1, "2(1A1B)"},
  };
  for (const auto& c : cases) {
    doc.WarpFinishedDensity = c.warp;
    doc.WeftFinishedDensity = c.weft;
    auto r = entry.WarpToWeft(c.text, c.coeff, c.multiple);
    EXPECT_TRUE(r.Ok()) << c.text;
    EXPECT_EQ(r.Text, c.weftText) << c.text;
    // Whatever the separators, the converted text counts as scaled.
    EXPECT_EQ(CountSequenceThreads(r.Text, D::Weft, TSequenceUnits::Threads, 0),
              CountSequenceThreads(c.weftText, D::Weft, TSequenceUnits::Threads, 0));
  }
  doc.WarpFinishedDensity = doc.WeftFinishedDensity = 20;
  // A missing weft has no warp counterpart, so the @ run goes together with its count. The
  // separators around it are copied, which leaves two blanks in the next case.
  EXPECT_EQ(entry.WeftToWarp("2A1@3B", true, 1).Text, "2A3B");
  EXPECT_EQ(entry.WeftToWarp("2A 1@ 3B", false, 1).Text, "2A  3B");
}

TEST_F(SequenceEntryTest, ConversionsStopAtAZeroDensityInThreadsOnly) {
  doc.WarpFinishedDensity = 0;
  EXPECT_EQ(entry.WarpToWeft("3A", 1, 1).ErrorKey, "IDS_0");
  doc.WarpFinishedDensity = 20;
  doc.WeftFinishedDensity = 0;
  EXPECT_EQ(entry.WeftToWarp("3A", true, 1).ErrorKey, "IDS_1");
  // Lengths in tenths need no density to pass from weft to warp, so the zero density no longer
  // stops the conversion.
  entry.Units = TSequenceUnits::Tenths;
  EXPECT_EQ(entry.WeftToWarp("3A", true, 1).Text, "3A");
}

TEST_F(SequenceEntryTest, MultiplyRoundsHalfToEvenThenUpToTheMultiple) {
  // 3 * 1.5 = 4.5 goes to the even 4, and 2 * 1.5 is exactly 3. With a multiple of 4, the 4 stays
  // and the 3 rises to 4.
  EXPECT_EQ(TSequenceEntry::Multiply("3A2B", 1.5f, 1).Text, "4A3B");
  EXPECT_EQ(TSequenceEntry::Multiply("3A2B", 1.5f, 4).Text, "4A4B");
  EXPECT_EQ(TSequenceEntry::Multiply("3A,2B", 2.0f, 1).Text, "6A,4B");
  // Negative results stop at 0 and too large ones at MaxSequenceCount, while an infinite factor is
  // refused with a message.
  EXPECT_EQ(TSequenceEntry::Multiply("3A2B", -1.0f, 1).Text, "0A0B");
  EXPECT_EQ(TSequenceEntry::Multiply("3A", std::numeric_limits<float>::infinity(), 1).ErrorKey, "IDS_13");
  EXPECT_EQ(TSequenceEntry::Multiply("2000000000A", 1000.0f, 1).Text, std::to_string(MaxSequenceCount) + "A");
}

TEST_F(SequenceEntryTest, CancelAfterLivePreviewRestoresTheFabricExactly) {
  TRedrawCounter windows;
  dm->AttachObserver(&windows);
  // These are full copies of the arrays, needed because the previews write into the document
  // itself.
  const auto warp = doc.WarpSequence, weft = doc.WeftSequence;
  const auto warpColours = doc.WarpColourCount, weftColours = doc.WeftColourCount;
  EXPECT_EQ(entry.Preview(D::Warp, "4(2C1B)", false), TSequenceTextError::None);
  // 7D2@ is 9 picks and symmetry mirrors it to 18. Each preview redraws once, and Cancel once more
  // for both directions together.
  EXPECT_EQ(entry.Preview(D::Weft, "7D2@", true), TSequenceTextError::None);
  EXPECT_EQ(doc.WarpRepeat, 12);
  EXPECT_EQ(doc.WeftRepeat, 18);
  EXPECT_EQ(doc.WarpSequence[12], 0) << "the preview clears the rest";
  EXPECT_EQ(windows.draws, 2);
  entry.Cancel();
  EXPECT_TRUE(doc.WarpSequence == warp);
  EXPECT_TRUE(doc.WeftSequence == weft);
  EXPECT_EQ(doc.WarpRepeat, 3);
  EXPECT_EQ(doc.WeftRepeat, 5);
  EXPECT_EQ(doc.WarpColourCount, warpColours);
  EXPECT_EQ(doc.WeftColourCount, weftColours);
  EXPECT_EQ(windows.draws, 3);
  dm->DetachObserver(&windows);
}

TEST_F(SequenceEntryTest, RefusedReadingsChangeNothing) {
  const auto warp = doc.WarpSequence;
  EXPECT_EQ(entry.Preview(D::Warp, "60000A", false), TSequenceTextError::TooLong);
  // 30000 entries pass by themselves, but symmetry doubles them to 60000, so the limit applies to
  // the mirrored length.
  EXPECT_EQ(entry.Preview(D::Warp, "30000A", true), TSequenceTextError::TooLong);
  EXPECT_EQ(SequenceErrorKey(TSequenceTextError::TooLong, D::Warp), "IDS_20");
  D failed = D::Warp;
  // The warp text is valid here, yet it is not written either: both texts must be readable before
  // the fabric changes. failed names the direction that stopped the commit.
  EXPECT_EQ(entry.Commit("2A", false, "60000A", false, &failed), TSequenceTextError::TooLong);
  EXPECT_EQ(failed, D::Weft);
  entry.Units = TSequenceUnits::Tenths;
  doc.WarpFinishedDensity = 0;
  // In tenths a length becomes threads through the density, so a zero density stops both reading
  // and writing.
  EXPECT_EQ(entry.Preview(D::Warp, "30A", false), TSequenceTextError::NoDensity);
  EXPECT_EQ(entry.WriteText(D::Warp, false).Error, TSequenceTextError::NoDensity);
  EXPECT_TRUE(doc.WarpSequence == warp);
  EXPECT_EQ(doc.WarpRepeat, 3);
}

TEST_F(SequenceEntryTest, OkWritesBothRepeatsCountsAndAnUndoOfTheOpeningFabric) {
  entry.Preview(D::Warp, "9A", false);
  EXPECT_EQ(entry.Commit("2A1C", false, "1B2@", false), TSequenceTextError::None);
  EXPECT_EQ(doc.WarpRepeat, 3);
  EXPECT_EQ(doc.WarpSequence[3], 0);
  EXPECT_EQ(doc.WarpSequence[5], 2) << "repeated to the end";
  // The weft repeat is B @ @, so pick 4 is entry 4 % 3 = 1, a pick without weft. The colour counts
  // follow the highest slot used plus one: C gives 3 although B is absent from the warp.
  EXPECT_EQ(doc.WeftSequence[4], 255);
  EXPECT_EQ(doc.WarpColourCount, 3);
  EXPECT_EQ(doc.WeftColourCount, 2);
  dm->RestoreUndoSnapshot();
  EXPECT_EQ(doc.WarpSequence[1], 1) << "undo goes back to the fabric before the form, not to the preview";
}

TEST_F(SequenceEntryTest, ReopeningShowsTheTextAsTypedWhileTheRepeatIsUnchanged) {
  ASSERT_EQ(entry.Commit("2( 1a 1B ) 1c", false, "", false), TSequenceTextError::None);
  entry.CloseRequest();
  entry.Close();
  // The second form shares state with the first, which is how the typed text with its blanks and
  // small letters outlives the closed form.
  TSequenceEntry again(*dm, state);
  again.Open();
  EXPECT_EQ(again.WriteText(D::Warp, false).Text, "2( 1a 1B ) 1c");
  EXPECT_EQ(again.WriteText(D::Warp, true).Text, "2(1A1B)1C") << "with symmetry it is rebuilt";
  // The typed text counts only while the fabric still matches it. The repeat is now 2, 1, 0, 1, 2,
  // so the text is rebuilt from the sequence.
  doc.WarpSequence[0] = 2;
  EXPECT_EQ(again.WriteText(D::Warp, false).Text, "1C1B1A1B1C");
  again.Units = TSequenceUnits::Tenths;
  // Putting the entry back leaves the units as the only difference. At a density of 20 one thread
  // is written as 5 tenths.
  doc.WarpSequence[0] = 0;
  EXPECT_EQ(again.WriteText(D::Warp, false).Text, "2(5A5B)5C") << "other units: rebuilt in tenths";
}

TEST_F(SequenceEntryTest, ATextWithoutEntriesLeavesARepeatOfOne) {
  doc.WarpSequence[0] = 2;
  // The group has no count in front and yields no entries. A repeat of 0 is not allowed, so it
  // becomes 1 and the first entry stays.
  EXPECT_EQ(entry.ReadText(D::Warp, "(1A1B)", false, false), TSequenceTextError::None);
  EXPECT_EQ(doc.WarpRepeat, 1);
  EXPECT_EQ(doc.WarpSequence[0], 2) << "the first entry keeps its value";
}

TEST_F(SequenceEntryTest, SymmetryMirrorsOnceAndRewritesTheMemoOnlyOutsideAPreview) {
  std::string rewrite;
  entry.ReadText(D::Warp, "1A1B", true, true, &rewrite);
  EXPECT_EQ(rewrite, "");
  EXPECT_EQ(doc.WarpRepeat, 4);
  // The mirrored runs 1A1B and 1B1A meet in B and merge to 2B. The remembered text takes the
  // rewritten form too, so that text and fabric keep matching.
  entry.ReadText(D::Warp, "1A1B", true, false, &rewrite);
  EXPECT_EQ(rewrite, "1A2B1A");
  EXPECT_EQ(state.Warp.Text, "1A2B1A");
}

TEST_F(SequenceEntryTest, TotalsAndKeyboardSelection) {
  // The group gives 2 * (3 + 1) = 8, and the final 4 has no letter and is not counted.
  EXPECT_EQ(entry.RawTotal("2(3A1B) 4"), 8);
  EXPECT_EQ(entry.ColourTotals(D::Weft, "2(3A1@)2c", false), "Total  A:6 | C:2 | @:2 | ");
  EXPECT_EQ(entry.ColourTotals(D::Warp, "3A1B", true), "Total  A:6 | B:2 | ");
  // The arguments are the text before the selection and the selected text. 3A puts the start at 3,
  // and of the selection only 4C counts, so the stop is 3 + 4 = 7.
  entry.SelectInText(D::Warp, "3A2", "B4C");
  EXPECT_EQ(state.KeyboardSelWarpFirst, 3);
  EXPECT_EQ(state.KeyboardSelWarpStop, 7) << "the 2 before the selection is cut from its letter";
  entry.SelectInText(D::Warp, "3A", "");
  EXPECT_EQ(state.KeyboardSelWarpFirst, -1);
}

TEST_F(SequenceEntryTest, TextFilesAreAnsiWithCrLfLines) {
  // The process id in the name keeps runs at the same time out of each other's folder.
  auto folder = std::filesystem::temp_directory_path() / ("seqentry-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string path = (folder / "warp.txt").string();
  ASSERT_TRUE(TSequenceEntry::SaveTextFile(path, "3A2B\n1\xC3\xA9"));
  auto bytes = ReadFileText(path);
  ASSERT_TRUE(bytes);
  // The two UTF-8 bytes of the accented letter become the single byte E9, and the last line gets a
  // line end as well. Loading reverses both, so the text comes back unchanged.
  EXPECT_EQ(*bytes, "3A2B\r\n1\xE9\r\n");
  EXPECT_EQ(TSequenceEntry::LoadTextFile(path), "3A2B\n1\xC3\xA9");
  EXPECT_FALSE(TSequenceEntry::LoadTextFile((folder / "none.txt").string()));
  ASSERT_TRUE(TSequenceEntry::WriteCoeffText(folder.string() + "/", "1,5"));
  EXPECT_EQ(TSequenceEntry::ReadCoeffText(folder.string() + "/"), "1,5");
  // Without a stored coefficient the text is 1, which leaves counts unscaled.
  EXPECT_EQ(TSequenceEntry::ReadCoeffText(folder.string() + "/none/"), "1");
  std::filesystem::remove_all(folder);
}

TEST_F(SequenceEntryTest, OkOnTheTextsAsOpenedChangesNothing) {
  // One colour, B, and colour counts wider than the sequences need.
  std::fill(doc.WarpSequence.begin(), doc.WarpSequence.end(), std::uint8_t(1));
  doc.WarpRepeat = 1;
  // Slot B alone would need a count of 2. The commit must recognise the texts as those written at
  // opening and keep 4, even though the preview has changed the fabric in between.
  doc.WarpColourCount = doc.WeftColourCount = 4;
  TSequenceEntry fresh(*dm, state);
  fresh.Open();
  const std::string warpText = fresh.WriteText(D::Warp, false).Text;
  const std::string weftText = fresh.WriteText(D::Weft, false).Text;
  EXPECT_EQ(warpText, "1B");
  const auto warp = doc.WarpSequence;
  const auto weft = doc.WeftSequence;
  fresh.Preview(D::Warp, "3A", false);  // typed and typed back
  EXPECT_EQ(fresh.Commit(warpText, false, weftText, false), TSequenceTextError::None);
  EXPECT_TRUE(doc.WarpSequence == warp);
  EXPECT_TRUE(doc.WeftSequence == weft);
  EXPECT_EQ(doc.WarpRepeat, 1);
  EXPECT_EQ(doc.WeftRepeat, 5);
  EXPECT_EQ(doc.WarpColourCount, 4);
  EXPECT_EQ(doc.WeftColourCount, 4);
}

TEST_F(SequenceEntryTest, UnbalancedGroupsAreRefusedWithThePosition) {
  const auto warp = doc.WarpSequence;
  // failed starts as the weft, so the check below shows that the commit really set it.
  D failed = D::Weft;
  EXPECT_EQ(entry.Commit("3Z (2A", false, "", false, &failed), TSequenceTextError::Unbalanced);
  EXPECT_EQ(failed, D::Warp);
  // Positions count from 1, blanks included: the unclosed bracket in 3Z (2A is the fourth
  // character. For 1A) it is the surplus closing bracket, the third.
  EXPECT_EQ(entry.SyntaxPosition(), 4u);
  EXPECT_NE(entry.SyntaxMessage().find("position 4"), std::string::npos) << entry.SyntaxMessage();
  EXPECT_EQ(entry.Inject(D::Weft, "1A)", false), TSequenceTextError::Unbalanced);
  EXPECT_EQ(entry.SyntaxPosition(), 3u);
  EXPECT_TRUE(doc.WarpSequence == warp);
  EXPECT_EQ(doc.WarpRepeat, 3);
  EXPECT_EQ(doc.WeftRepeat, 5);
}
