/*
 * Saves the harness set-up of a fabric to a file, then checks the bytes, the checksum and what
 * reading and comparing make of it. The fixture gives the tests one small fabric and a temporary
 * folder, and the tests built on it mostly save first and then inspect, damage or compare the
 * result. The checksum is held against a fixed value and zlib before the layout test relies on it.
 * File names derived from the fabric's code are covered last.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "DataModuleFixture.h"
#include "document/Checksum.h"
#include "document/DM.h"
#include "document/HarnessCode.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

// Holds a fabric whose tables are short enough to write out byte by byte, and removes its folder
// even when an assertion has failed.
class HarnessFile : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder.
    folder_ = fs::temp_directory_path() / ("harness-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Harness");
    dm_ = MakeDM();
    dm_->Settings.HarnessFolder = (folder_ / "Harness").string();
    auto& d = dm_->Doc();
    d.ShaftCount = 4;
    d.TotalEnds = 1200;
    d.DraftingRepeat = 3;
    d.Drafting[0] = 0;
    d.Drafting[1] = 2;
    d.Drafting[2] = -1;
    d.DentingRepeat = 2;
    d.Denting[0] = 0;
    d.Denting[1] = 1;
    // One miss-dent value is stored for each drafting entry, not for each denting entry, so this
    // one comes back as 0, 1, 0 although the denting repeat is 2.
    d.MissDents[1] = 1;
    d.LeftSelvedgeEnds = 2;
    d.RightSelvedgeEnds = 1;
    d.LeftSelvedgeDrafting = {3, 1};
    d.RightSelvedgeDrafting[0] = 2;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / "Harness" / name).string(); }

  fs::path folder_;
  std::unique_ptr<TDM> dm_;
};

}  // namespace

TEST(HarnessChecksum, IsCrc32WithoutInversionAsZlibComputesIt) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  // A fixed value keeps the test from resting on zlib alone.
  EXPECT_EQ(HarnessChecksum(abc), 0xCA6598D0u);
  std::mt19937 rng(5);
  // With no bytes to process, the register stays at its starting value of 0.
  EXPECT_EQ(HarnessChecksum({}), 0u);
  for (int n : {1, 7, 1000}) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (auto& b : bytes) b = std::uint8_t(rng());
    // zlib inverts at both ends: starting it at ~0 and inverting its result
    // leaves the plain register run from 0.
    std::uint32_t z = std::uint32_t(crc32(0xFFFFFFFFul, bytes.data(), uInt(bytes.size()))) ^ 0xFFFFFFFFu;
    EXPECT_EQ(HarnessChecksum(bytes), z) << n;
  }
}

TEST_F(HarnessFile, HoldsVersionChecksumAndBodyInTheGivenLayout) {
  ASSERT_TRUE(dm_->SaveHarnessFile(Path("A.hns")));
  auto bytes = ReadFileBytes(Path("A.hns"));
  // Each drafting entry costs eight bytes, four for the shaft and four for its miss-dent, and each
  // selvedge end five, four for the shaft and one for the denting. That makes 42 + 24 + 2 + 15 =
  // 83.
  ASSERT_TRUE(bytes);
  // 42 + 8 D + N + 5 (L + R) with D = 3, N = 2, L = 2, R = 1.
  ASSERT_EQ(bytes->size(), 42u + 8 * 3 + 2 + 5 * 3);
  // Six little-endian 32-bit numbers: shafts, total ends, left and right selvedge ends, drafting
  // repeat, denting repeat. 1200 is 0x04B0 and so begins B0 04.
  const TBytes body = {
      0x04, 0, 0, 0, 0xB0, 0x04, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x02, 0, 0, 0,
  };
  EXPECT_EQ(TBytes(bytes->begin(), bytes->begin() + 4), (TBytes{2, 0, 0, 0}));
  EXPECT_EQ(TBytes(bytes->begin() + 8, bytes->begin() + 32), body);
  const TBytes after = {
      // drafting 0, 2, -1
      0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
      // denting 0, 1
      0, 1,
      // miss-dents 0, 1, 0
      0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
      // left selvedge drafting 3, 1 and denting 0, 0
      3, 0, 0, 0, 1, 0, 0, 0, 0, 0,
      // right selvedge drafting 2 and denting 0
      2, 0, 0, 0, 0};
  EXPECT_EQ(TBytes(bytes->begin() + 42, bytes->end()), after);
  std::uint32_t stored = (*bytes)[4] | ((*bytes)[5] << 8) | ((*bytes)[6] << 16) | (std::uint32_t((*bytes)[7]) << 24);
  // The sum starts at byte 8, so it covers neither itself nor the version in front of it.
  EXPECT_EQ(stored, HarnessChecksum(std::span(*bytes).subspan(8)));
}

TEST_F(HarnessFile, ReadsBackWhatWasWritten) {
  ASSERT_TRUE(dm_->SaveHarnessFile(Path("B.hns")));
  THarnessCode h = ParseHarnessFile(*ReadFileBytes(Path("B.hns")));
  const auto& d = dm_->Doc();
  EXPECT_EQ(h.ShaftCount, 4);
  EXPECT_EQ(h.TotalEnds, 1200);
  EXPECT_EQ(h.ReedNumber, d.ReedNumber);
  EXPECT_EQ(h.Drafting, (std::vector<std::int32_t>{0, 2, -1}));
  EXPECT_EQ(h.Denting, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(h.MissDents, (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_EQ(h.LeftSelvedgeDrafting, (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(h.RightSelvedgeDenting, (std::vector<std::uint8_t>{0}));
}

TEST_F(HarnessFile, ReadingRefusesDamagedOrNewerFiles) {
  ASSERT_TRUE(dm_->SaveHarnessFile(Path("C.hns")));
  TBytes good = *ReadFileBytes(Path("C.hns"));
  TBytes flipped = good;
  // Byte 45 is the last byte of the first drafting entry, inside the range the checksum covers.
  flipped[45] ^= 1;
  EXPECT_THROW(ParseHarnessFile(flipped), ERefusedValue);
  TBytes newer = good;
  // The version lies outside the checksum, which therefore still fits; the refusal has to come
  // from the version number.
  newer[0] = 3;
  EXPECT_THROW(ParseHarnessFile(newer), ERefusedValue);
  // Six bytes stop halfway through the checksum, so the stream runs out before there is a value to
  // refuse.
  TBytes shortFile(good.begin(), good.begin() + 6);
  EXPECT_THROW(ParseHarnessFile(shortFile), EStreamError);
}

TEST_F(HarnessFile, MatchesFabricsWithTheSameSetUpOnly) {
  ASSERT_TRUE(dm_->SaveHarnessFile(Path("D.hns")));
  auto& d = dm_->Doc();
  d.WeftRepeat = 7;
  d.WeftSequence[3] = 2;
  d.WarpColours[0] = 0x00FF00;
  EXPECT_TRUE(dm_->HarnessFileMatches(Path("D.hns"))) << "weft and colours are not part of the set-up";
  // Entry 2 is within the drafting repeat of 3 and so belongs to the stored set-up.
  d.MissDents[2] = 1;
  EXPECT_FALSE(dm_->HarnessFileMatches(Path("D.hns")));
  // The explicit length keeps the zero bytes in the string. A file cut off inside its version
  // simply doesn't match, while a missing one throws.
  ASSERT_TRUE(WriteFileAtomic(Path("short.hns"), std::string("\x02\0\0", 3)));
  EXPECT_FALSE(dm_->HarnessFileMatches(Path("short.hns")));
  EXPECT_THROW(dm_->HarnessFileMatches(Path("missing.hns")), EFileError);
}

TEST_F(HarnessFile, AnEmptyNameIsRefusedWithAMessage) {
  TScopedScriptedUI ui;
  EXPECT_FALSE(dm_->SaveHarnessFile(""));
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"nom de fichier vide"}));
}

TEST_F(HarnessFile, AFailedWriteIsReportedAndLeavesNoFile) {
  EXPECT_THROW(dm_->SaveHarnessFile(Path("no-such-folder/E.hns")), EFileError);
  // Saving doesn't create the missing folder on its way to the error.
  EXPECT_FALSE(fs::exists(Path("no-such-folder")));
}

// An asterisk turns into X; dots, slashes, backslashes and zero bytes each turn into one
// underscore, so the six characters of "../../" give six underscores. An empty code still yields a
// usable name.
TEST_F(HarnessFile, TheNameComesFromTheCodeAndStaysInsideTheFolder) {
  struct Case {
    std::string code, name;
  } cases[] = {
      {"AB*12", "ABX12.hns"},
      {"../../etc/passwd", "______etc_passwd.hns"},
      {"..\\up", "___up.hns"},
      {std::string("a\0b", 3), "a_b.hns"},
      {"", "_.hns"},
  };
  for (const auto& c : cases) {
    dm_->Doc().ArticleTexts[1] = c.code;
    std::string name = dm_->HarnessFileName();
    EXPECT_EQ(name, Path(c.name));
    ASSERT_TRUE(dm_->SaveHarnessFile(name));
    // Resolving both paths first shows where the file really lies, whatever the name looks like.
    EXPECT_EQ(fs::weakly_canonical(name).parent_path(), fs::weakly_canonical(folder_ / "Harness"));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "nothing beside the folder";
}
