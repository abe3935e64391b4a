// The raw sector layer over a file standing for a 1.44 MB floppy: positioned
// transfers, sector ranges, retries, the write warning, the lock and the
// devices it must refuse.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/DirDisk.h"

namespace {

// Each test gets a folder of its own with a fresh image, and image keeps the original contents for
// comparison.
struct DirDiskFixture : ::testing::Test {
  std::string dir = PrivateTempFolder() + "dirdisk-" + NewGuidText() + "/";
  std::string disk = dir + "fd0";
  TScopedScriptedUI ui;
  TBytes image = TBytes(FloppyBytes);

  void SetUp() override {
    std::filesystem::create_directories(dir);
    // Adding the sector number makes neighbouring sectors differ: sector 17 starts with 17, sector
    // 18 with 18. A read that is off by one sector therefore fails the comparison.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i / 512 + i);
    ASSERT_TRUE(WriteFileAtomic(disk, image));
  }
  void TearDown() override {
    // The open device belongs to the class and not to one object, so it would otherwise stay open
    // into the next test.
    TDirDisk::CloseDevice();
    std::filesystem::remove_all(dir);
  }
  TBytes Disk() const { return *ReadFileBytes(disk); }
};

// Fails its first attempts, as a drive with a weak sector does.
class TFlakyDirDisk : public TDirDisk {
public:
  int FailFirst = 0, Attempts = 0;

protected:
  // Counts every attempt, the failed ones included, and passes to the real transfer once FailFirst
  // attempts are used up.
  bool TransferOnce(int fd, bool write, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) override {
    if (Attempts++ < FailFirst) return false;
    return TDirDisk::TransferOnce(fd, write, buffer, count, offset);
  }
};

TEST_F(DirDiskFixture, DeviceNamesLiveInTheDeviceFolderAndPathsStandForThemselves) {
  TDirDisk d;
  // The folder is given without its final slash; the bare name fd0 must still be found in it.
  d.DeviceFolder = dir.substr(0, dir.size() - 1);
  std::vector<std::uint8_t> got(1024);
  ASSERT_TRUE(d.ReadBytes("fd0", got.size(), got.data(), 8704));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin() + 8704));
  // Cleared so that the second comparison cannot pass on the bytes of the first read.
  std::fill(got.begin(), got.end(), 0);
  ASSERT_TRUE(d.ReadBytes(disk, got.size(), got.data(), 8704));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin() + 8704));
  // A name that could leave the folder is not taken; the old drive stays.
  for (const char* bad : {"../etc", "a/b", "..", ""}) {
    d.SetDriveName(bad);
    EXPECT_EQ(d.DriveName(), disk) << bad;
  }
  EXPECT_FALSE(d.ReadBytes("../fd0", 16, got.data(), 0));
  EXPECT_FALSE(d.ReadBytes(dir + "missing", 16, got.data(), 0));
  // Past the end of the disk a read is short, and fails.
  EXPECT_FALSE(d.ReadBytes(disk, 1024, got.data(), FloppyBytes - 512));
}

TEST_F(DirDiskFixture, SectorRangesUseTheFormatsSectorSize) {
  TDirDisk d;
  // Sector 17 of 512 bytes starts at 17 * 512 = 8704, and two sectors fill the 1024 bytes.
  d.FirstSector = 17;
  d.Sectors = 2;
  std::vector<std::uint8_t> got(1024);
  ASSERT_TRUE(d.ReadSectors(disk, got.data(), Floppy144Format));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin() + 8704));
  // Format 9 has sectors of 256 bytes.
  d.FirstSector = 4;
  // Sectors is still 2, so this reads 512 bytes from 4 * 256 = 1024.
  ASSERT_TRUE(d.ReadSectors(disk, got.data(), 9));
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 512, image.begin() + 1024));
  EXPECT_FALSE(d.ReadSectors(disk, got.data(), 10));

  d.NeedWriteWarn = false;
  // 36 sectors are one whole cylinder of 18432 bytes. Starting at sector 36 it covers bytes 18432
  // to 36863, and both neighbours must stay as they were.
  d.FirstSector = 36;
  d.Sectors = 36;
  std::vector<std::uint8_t> cylinder(FloppyCylinderBytes, 0xAA);
  ASSERT_TRUE(d.WriteSectors(disk, cylinder.data(), Floppy144Format));
  TDirDisk::CloseDevice();
  const TBytes after = Disk();
  EXPECT_TRUE(std::all_of(after.begin() + 18432, after.begin() + 36864, [](std::uint8_t b) { return b == 0xAA; }));
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 18432, image.begin()));
  EXPECT_TRUE(std::equal(after.begin() + 36864, after.end(), image.begin() + 36864));
}

TEST_F(DirDiskFixture, TransfersAreTriedUpToTheRetries) {
  std::vector<std::uint8_t> got(512);
  // The setting counts all attempts, not the repeats after a first one: with 10 the tenth may
  // succeed, with 9 nine failures are final. A setting of 0 still makes one attempt, and 40 is cut
  // to a value that 25 failures use up.
  struct {
    int retries, failures;
    bool ok;
  } cases[] = {{10, 9, true}, {9, 9, false}, {2, 0, true}, {0, 0, true}, {40, 25, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.retries) + "/" + std::to_string(c.failures));
    TFlakyDirDisk d;
    d.SetRetries(c.retries);
    d.FailFirst = c.failures;
    EXPECT_EQ(d.ReadBytes(disk, got.size(), got.data(), 0), c.ok);
    // Stops at the first success, one after the failures, or at the limit actually in force, hence
    // Retries() and not the value that was set.
    EXPECT_EQ(d.Attempts, std::min(c.failures + 1, d.Retries()));
  }
}

TEST_F(DirDiskFixture, WritesAskFirstUnlessTheFormSaysNot) {
  std::vector<std::uint8_t> zeros(512, 0);
  TDirDisk d;
  // A refusal must fail the write and leave the disk as it was; the Yes further down lets the same
  // buffer through to the second sector.
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(d.WriteBytes(disk, zeros.size(), zeros.data(), 0));
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, "Dangerous!\nDo you want to write to the drive " + disk + ": really?");
  EXPECT_EQ(Disk(), image);
  ui.Answers = {TAnswer::Yes};
  EXPECT_TRUE(d.WriteBytes(disk, zeros.size(), zeros.data(), 512));
  const TBytes after = Disk();
  EXPECT_TRUE(std::all_of(after.begin() + 512, after.begin() + 1024, [](std::uint8_t b) { return b == 0; }));
  d.NeedWriteWarn = false;
  EXPECT_TRUE(d.WriteBytes(disk, zeros.size(), zeros.data(), 0));
  // Still the two questions from before: the last write went through without asking.
  EXPECT_EQ(ui.Questions.size(), 2u);
}

TEST_F(DirDiskFixture, OnlyRemovableDrivesAndImagesAreWritten) {
  EXPECT_TRUE(TDirDisk::IsRemovableOrImage(disk));
  EXPECT_FALSE(TDirDisk::IsRemovableOrImage("/dev/null"));
  EXPECT_FALSE(TDirDisk::IsRemovableOrImage(dir + "missing"));
  TDirDisk d;
  // With the question switched off, only the check of the device itself can refuse these
  // transfers.
  d.NeedWriteWarn = false;
  std::vector<std::uint8_t> b(512);
  EXPECT_FALSE(d.WriteBytes("/dev/null", b.size(), b.data(), 0));
  EXPECT_FALSE(d.ReadSectors("/dev/null", b.data(), Floppy144Format));
  EXPECT_FALSE(d.WriteSectors("/dev/null", b.data(), Floppy144Format));
  EXPECT_TRUE(ui.Questions.empty());
}

TEST_F(DirDiskFixture, ALockedDiskRefusesTransfersThatNeedTheLock) {
  const int other = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // An flock lock belongs to the open file, not to the process, so this second descriptor
  // conflicts with the one TDirDisk uses. The lock is advisory, which is why a read that does not
  // ask for it still succeeds.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  TDirDisk d;
  std::vector<std::uint8_t> got(512);
  EXPECT_TRUE(d.ReadBytes(disk, got.size(), got.data(), 0));
  d.NeedDiskLock = true;
  EXPECT_FALSE(d.ReadBytes(disk, got.size(), got.data(), 0));
  ::flock(other, LOCK_UN);
  EXPECT_TRUE(d.ReadBytes(disk, got.size(), got.data(), 0));
  ::close(other);
}

TEST_F(DirDiskFixture, TheDeviceIsSharedAndClosedForAll) {
  TDirDisk a, b;
  std::vector<std::uint8_t> got(512);
  ASSERT_TRUE(a.ReadBytes(disk, got.size(), got.data(), 0));
  // The image is replaced under the open device: a sees the old file until
  // b closes the shared device.
  TBytes other(FloppyBytes, 0x5A);
  ASSERT_TRUE(WriteFileAtomic(disk, other));
  ASSERT_TRUE(a.ReadBytes(disk, got.size(), got.data(), 0));
  // Byte 1 tells the two files apart: 1 in the old image, 0x5A in the new one.
  EXPECT_EQ(got[1], image[1]);
  b.SetDriveName(disk);  // a change of drive closes the device
  ASSERT_TRUE(a.ReadBytes(disk, got.size(), got.data(), 0));
  EXPECT_EQ(got[1], 0x5A);
}

TEST(DirDiskFormats, TheFloppyTableHoldsTheBiosParameterBlocks) {
  const TFloppyFormatInfo& f = FloppyFormats[Floppy144Format];
  // 512 bytes * 18 sectors * 2 heads * 80 cylinders = 1474560, the size of the whole image.
  EXPECT_EQ(f.BytesPerSector * f.SectorsPerTrack * f.Heads * FloppyCylinders, int(FloppyBytes));
  EXPECT_EQ(f.TotalSectors, 2880);
  EXPECT_EQ(FloppyFormats[1].Media, 0xFD);
  EXPECT_EQ(FloppyFormats[9].BytesPerSector, 256);
  EXPECT_EQ(FloppyFormats[5].SectorsPerTrack, 21);
}

}  // namespace

namespace {

TEST_F(DirDiskFixture, WholeCylindersAreWrittenAndReadAndTheFailedOnesNamed) {
  TDirDisk d;
  d.NeedWriteWarn = false;
  const std::vector<std::uint8_t> blank = BlankStaubliFloppy(true);
  std::vector<int> steps;
  // The last cylinder is included, so 79 means 80 cylinders and as many progress steps. The
  // returned list holds the failed cylinders, and empty means success.
  EXPECT_TRUE(WriteFloppyCylinders(d, disk, blank, 79, [&](int c) { steps.push_back(c); }).empty());
  EXPECT_EQ(steps.size(), 80u);
  EXPECT_EQ(steps.back(), 79);
  TDirDisk::CloseDevice();
  EXPECT_EQ(Disk(), blank);
  // A disk that ends after 40 cylinders: the others fail, and are all tried.
  std::filesystem::resize_file(disk, 40 * FloppyCylinderBytes);
  std::vector<std::uint8_t> back(FloppyBytes, 0);
  const std::vector<int> failed = ReadFloppyCylinders(d, disk, back, 79);
  // Cylinders 40 to 79 lie past the new end. One failure does not end the loop, and what was
  // readable is still delivered.
  ASSERT_EQ(failed.size(), 40u);
  EXPECT_EQ(failed.front(), 40);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 40 * FloppyCylinderBytes, blank.begin()));
  // Reading stops at the end of the buffer.
  std::vector<std::uint8_t> one(FloppyCylinderBytes);
  // The buffer holds one cylinder, so the other 79 are not attempted and do not count as failed.
  EXPECT_TRUE(ReadFloppyCylinders(d, disk, one, 79).empty());
  // 18 sectors of 512 bytes end at 9216, so these two bytes lie on either side of the border
  // between the first two tracks.
  EXPECT_EQ(BlankStaubliFloppy(false)[9215], 0xE5);
  EXPECT_EQ(BlankStaubliFloppy(false)[9216], 0xF6);
}

}  // namespace
