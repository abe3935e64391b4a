// The drafting keyboard entry on the fabric, and the sequence text files.
#include "assistants/RentrageClavier.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Each test works in a folder of its own, named with a fresh GUID, so files left by one run cannot
// meet those of another. The starting drafting 3, 2, 1, 0 reads as "DCBA", which later tests use
// as the sign that nothing was changed.
struct RentrageClavier : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  std::string dir = PrivateTempFolder() + "rentrage-" + NewGuidText() + "/";
  void SetUp() override {
    ForceDirectories(dir);
    d.ShaftCount = 4;
    d.DraftingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Drafting[i] = 3 - i;
    dm.RepeatDrafting();
    // Cleared last, so that a set flag in a test comes from the call under test and not from this
    // preparation.
    dm.SetModified(false);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Ends() const {
    std::string s;
    for (int i = 0; i < d.DraftingRepeat; ++i) s += char('A' + d.Drafting[i]);
    return s;
  }
};

}  // namespace

TEST_F(RentrageClavier, AppliedTextsBecomeTheDraftingRepeat) {
  // Symmetry appends the ends in reverse and doubles the last one: ABC becomes ABCCBA, and the 8
  // ends of 4(1A1B) become 16. In "3A2;" the 2 goes to shaft A, giving 5 ends, while in "3A2," it
  // names shaft 2 and adds a single B. Nested counts multiply, so 2(1a3(1z)) is one A and three Z,
  // twice.
  const struct {
    const char* text;
    bool symmetry;
    const char* converted;
    const char* ends;
  } cases[] = {
      {"1,2,3,4", false, "1A1B1C1D", "ABCD"},
      {"4(1A1B)", true, "4(1A1B)", "ABABABABBABABABA"},
      {"1A1B1C", true, "1A1B1C", "ABCCBA"},
      // A count closed by a character that names no shaft goes to the shaft in use.
      {"3A2;", false, "3A2;", "AAAAA"},
      // After a number, a comma makes it a shaft number.
      {"3A2,", false, "3A1B", "AAAB"},
      {"2(1a3(1z))", false, "2(1a3(1z))", "AZZZAZZZ"},
      {"1A\n2C\n", false, "1A\n2C\n", "ACC"},
  };
  // The cases run on one document, so each text must replace the whole result of the one before.
  for (const auto& c : cases) {
    const auto result = ApplyDraftingText(dm, c.text, c.symmetry);
    EXPECT_TRUE(result.Applied) << c.text;
    EXPECT_EQ(result.Text, c.converted) << c.text;
    EXPECT_EQ(Ends(), c.ends) << c.text;
    EXPECT_EQ(d.Drafting[d.DraftingRepeat], d.Drafting[0]) << "repeated past the repeat: " << c.text;
  }
}

TEST_F(RentrageClavier, TotalCountsTheEndsBeforeOk) {
  // Four times two ends is 8, and the symmetry doubles it to 16.
  EXPECT_EQ(DraftingTextTotal(d, "4(1A1B)", true), 16);
  EXPECT_EQ(DraftingTextTotal(d, "4(1A1B)", false), 8);
  EXPECT_EQ(DraftingTextTotal(d, "1,2,3,4", false), 4);
  EXPECT_EQ(DraftingTextTotal(d, "3A2;", false), 5);
  EXPECT_EQ(DraftingTextTotal(d, "", false), 0);
}

TEST_F(RentrageClavier, TextsOfNoEndOrTooManyEndsChangeNothing) {
  // The first two texts hold no count and so no end. The others pass the limit of 50000: 25001
  // ends mirrored are 50002, and 9999 cubed is near 10 to the 12th, more than a 32-bit integer
  // holds.
  for (auto [text, symmetry] : {std::pair{"", false}, {"AB", false}, {"50001A", false}, {"25001A", true},
                                {"9999(9999(9999(1A)))", false}}) {
    const auto result = ApplyDraftingText(dm, text, symmetry);
    EXPECT_FALSE(result.Applied) << text;
    EXPECT_EQ(Ends(), "DCBA") << text;
    EXPECT_FALSE(dm.Modified()) << "no undo snapshot: " << text;
  }
  // Exactly 50000 ends are still accepted.
  EXPECT_TRUE(ApplyDraftingText(dm, "50000A", false).Applied);
  EXPECT_EQ(d.DraftingRepeat, 50000);
}

TEST_F(RentrageClavier, OkTakesTheUndoSnapshotOfTheOldDrafting) {
  ApplyDraftingText(dm, "2A", false);
  EXPECT_TRUE(dm.Modified());
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(Ends(), "DCBA");
}

TEST_F(RentrageClavier, CaptureRefusesMoreThan26Shafts) {
  // Asserted first, since the next line dereferences the optional.
  ASSERT_TRUE(CaptureDraftingText(dm));
  EXPECT_EQ(*CaptureDraftingText(dm), dm.BuildDraftingText());
  d.ShaftCount = 27;
  EXPECT_FALSE(CaptureDraftingText(dm));
  // What is captured reads back as the same drafting.
  d.ShaftCount = 26;
  d.DraftingRepeat = 6;
  // Shaft index 25 is Z, the last letter available, so this covers the highest shaft that a
  // captured text can name.
  const int shafts[] = {0, 1, 2, 25, 25, 25};
  for (int i = 0; i < 6; ++i) d.Drafting[i] = shafts[i];
  const std::string text = *CaptureDraftingText(dm);
  ApplyDraftingText(dm, text, false);
  EXPECT_EQ(Ends(), "ABCZZZ") << text;
}

TEST_F(RentrageClavier, SequenceFilesHoldTheLinesEachEndedByABreak) {
  const std::string path = dir + "seq.txt";
  SaveSequenceFile(path, "2(1A1B)\n3C");
  const auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  // On disk each line ends in CR LF, the last one too. Loading turns the breaks into plain line
  // feeds and drops the final one, so the text comes back as it was given.
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "2(1A1B)\r\n3C\r\n");
  EXPECT_EQ(LoadSequenceFile(path), "2(1A1B)\n3C");
  // Files written elsewhere with plain line breaks, or in the code page of the files.
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("4A\n\xe9\n")));
  // The single byte E9 is no valid UTF-8 here; it is read as a code page character and returned as
  // the two UTF-8 bytes C3 A9.
  EXPECT_EQ(LoadSequenceFile(path), "4A\n\xc3\xa9");
}

TEST_F(RentrageClavier, SequenceFilesThatAreNoTextAreRefused) {
  EXPECT_THROW(LoadSequenceFile(dir + "missing.txt"), EFileError);
  const std::string binary = dir + "binary.txt";
  // The length is spelled out because the literal holds a zero byte; without it the view would end
  // after "1A" and the file would be plain text.
  ASSERT_TRUE(WriteFileAtomic(binary, std::string_view("1A\0\x01\x02", 5)));
  EXPECT_THROW(LoadSequenceFile(binary), EFileError);
  const std::string huge = dir + "huge.txt";
  // 5 MiB of plain letters: nothing but the size can cause the refusal.
  ASSERT_TRUE(WriteFileAtomic(huge, std::string(5u << 20, 'A')));
  EXPECT_THROW(LoadSequenceFile(huge), EFileError);
}

TEST_F(RentrageClavier, AFailedSaveIsReportedAndLeavesNoFile) {
  const std::string path = dir + "missing/seq.txt";
  EXPECT_THROW(SaveSequenceFile(path, "1A"), EFileError);
  EXPECT_FALSE(FileExists(path));
  // A folder in the file's place is not replaced.
  ForceDirectories(dir + "folder.txt");
  EXPECT_THROW(SaveSequenceFile(dir + "folder.txt", "1A"), EFileError);
  EXPECT_TRUE(DirectoryExists(dir + "folder.txt"));
}
