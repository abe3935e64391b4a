/*
 * Checks how colour profiles are loaded, converted through and searched, using profiles that are
 * built as bytes in memory. Most tests fill in a TProfileLayout, turn it into bytes with
 * ProfileBytes, load those either directly or through a file in the test's own folder, and compare
 * the results of ToRGB and ToLab. Bytes loaded directly have their tables in memory at once, while
 * a profile made from a file reads a table on first use, so the later tests take the first kind as
 * the reference for the second. The current illuminant and observer, and the printer and display
 * profiles, are global state that a test must put back.
 */
#include "colour/CMProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "colour/Colorimetry.h"
#include "platform/Errors.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own and the default viewing condition. Some tests change the
// current illuminant and observer, so these are set again both before and after the test body.
class CMProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitialiseColourScience();
    // The process id and the test name together keep test programs that run side by side from
    // writing to, or deleting, each other's files.
    dir_ = fs::temp_directory_path() /
           ("cmprofile-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    InitialiseColourScience();
  }
  std::string Write(const std::string& name, const TBytes& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // Loads straight from memory, so no file is involved and tables are read in full at once. The
  // 40000.0 is the date handed in from outside; a profile that carries its own date keeps that
  // one, as the 41000.0 expected for versions 1 to 8 shows.
  static TCMProfile FromBytes(const TBytes& bytes, const std::string& fileName = "Test.cmp") {
    TCMProfile p;
    p.LoadFromBytes(bytes, fileName, 40000.0);
    return p;
  }
  fs::path dir_;
};

// Both directions the identity of the cube: Lab bytes come out as RGB bytes.
TProfileLayout Identity(int version) {
  TProfileLayout s;
  s.Version = version;
  return s;
}

// The outputs start at 9, 9, 9 so that a conversion that writes nothing can be told from one that
// yields black. The test of an empty profile relies on this.
std::array<std::uint8_t, 3> ToRGB(const TCMProfile& p, std::uint8_t L, std::uint8_t a, std::uint8_t b) {
  std::array<std::uint8_t, 3> out{9, 9, 9};
  p.LabToRGB(L, a, b, out[0], out[1], out[2]);
  return out;
}

std::array<std::uint8_t, 3> ToLab(const TCMProfile& p, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  std::array<std::uint8_t, 3> out{9, 9, 9};
  p.RGBToLab(R, G, B, out[0], out[1], out[2]);
  return out;
}

}  // namespace

TEST_F(CMProfileTest, HeaderlessFileIsVersionZeroWithTheFileDateAndName) {
  // Version 0: Lab-to-RGB flag, a 1x1x1 byte grid, then a 1x1x1 byte grid.
  const TBytes v0 = {0x00, 1, 1, 1, 10, 20, 30, 1, 1, 1, 40, 50, 60};
  // A 1x1x1 grid has a single node, so whatever colour goes in, the node comes out: 10, 20, 30 for
  // Lab to RGB and 40, 50, 60 the other way.
  const std::string path = Write("Office.cmp", v0);
  const std::time_t stamp = 1700000000;  // 14 Nov 2023 22:13:20 UTC
  utimbuf times{stamp, stamp};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
  // Selects a pair other than the default first. Otherwise the D65 and 2 checked at the end could
  // simply be left over from SetUp, and the test would pass without the load doing anything.
  SelectIlluminantObserver(IlluminantA, 10);
  const auto p = TCMProfile::CreateFromFile(path, {}, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Version, 0);
  std::tm local{};
  localtime_r(&stamp, &local);
  // Dates count days from 30 December 1899, so 14 November 2023 is 45244 and 22:13:20 adds 80000 /
  // 86400, about 0.926. The zone offset is added because the profile holds the file time as local
  // time.
  EXPECT_NEAR(p->Date, 45244.0 + (22 * 3600 + 13 * 60 + 20 + local.tm_gmtoff) / 86400.0, 1e-6);
  EXPECT_EQ(p->GetName(), "Office");
  EXPECT_EQ(p->Creator, "ZELMORA");
  EXPECT_EQ(p->GetMode(), 0);
  EXPECT_EQ(p->Illuminant, IlluminantD65);
  EXPECT_EQ(p->Observer, 2);
  EXPECT_TRUE(p->MeasurementText.empty());
  EXPECT_EQ(ToRGB(*p, 0, 0, 0), (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(ToLab(*p, 255, 255, 255), (std::array<std::uint8_t, 3>{40, 50, 60}));
  // A mode-0 start-up profile makes its pair (D65, 2°) current.
  EXPECT_EQ(CurrentIlluminant(), IlluminantD65);
  EXPECT_EQ(CurrentObserver(), 2);

  // Other texts, and files shorter than the header, are headerless too.
  TBytes otherText = v0;
  // Forty bytes reach past offset 32, where the creator text of a version 7 file starts, so here
  // the opening text and not the size must decide. The zeros after the second grid are ignored.
  otherText.resize(40, 0);
  otherText[0] = 0;
  EXPECT_EQ(FromBytes(otherText).Version, 0);
  // A file that does not exist gives a null pointer, whereas damaged content throws, as the
  // truncation tests show. Callers have to handle both.
  EXPECT_EQ(TCMProfile::CreateFromFile((dir_ / "missing.cmp").string()), nullptr);
}

// Builds the same profile in each layout version and checks from which version on a part is
// present: texts from 2, stored mode, flag and number from 4, control points from 5, and viewing
// condition and reference colours from 7. Below its version a part must come out as its default.
TEST_F(CMProfileTest, ReadsEveryVersionOfTheLayout) {
  for (int version = 1; version <= 8; ++version) {
    SCOPED_TRACE(version);
    TProfileLayout s = Identity(version);
    s.Measurement = "first line\r\nsecond\r\n";
    s.Mode = 2;
    // Parts are filled only in versions that have room for them. Slot 1 is used and slot 0 left
    // empty, so that a reader that mixes up the two slots is noticed.
    if (version >= 7) {
      s.Illuminant = IlluminantF11;
      s.Observer = 10;
      s.Entries[1] = ColourEntryBytes("white", 100, 0, 0);
    }
    if (version >= 5) s.CtrlPoints[1] = CtrlPointBytes(9);
    const TCMProfile p = FromBytes(ProfileBytes(s), "Shop.cmr");
    EXPECT_EQ(p.Version, version);
    EXPECT_DOUBLE_EQ(p.Date, 41000.0);
    // Version 1 has no name of its own, so the file name without its extension stands in: Shop.cmr
    // gives Shop.
    EXPECT_EQ(p.GetName(), version < 2 ? "Shop" : "Test profile");
    EXPECT_EQ(p.MeasurementText.size(), version < 2 ? 0u : 2u);
    const std::vector<std::string> parameters = version < 2 ? std::vector<std::string>{} : std::vector<std::string>{"p1", "p2"};
    EXPECT_EQ(p.ParameterText, parameters);
    EXPECT_EQ(p.Creator, "ZELMORA");
    EXPECT_EQ(p.GetMode(), version >= 4 ? 2 : version >= 2 ? 1 : 0);  // v2, v3: line 1 has no "I" at 24
    if (version >= 4) {
      EXPECT_TRUE(p.MeasureFlag);
      EXPECT_EQ(p.MeasureNumber, 7);
    }
    EXPECT_EQ(p.Illuminant, version >= 7 ? IlluminantF11 : IlluminantD65);
    EXPECT_EQ(p.Observer, version >= 7 ? 10 : 2);
    EXPECT_EQ(p.RefColours[0], nullptr);
    EXPECT_EQ(p.RefColours[1] != nullptr, version >= 7);
    if (version >= 7) {
      EXPECT_EQ(p.RefColours[1]->Name, "white");
    }
    EXPECT_EQ(p.CtrlPoints1, nullptr);
    ASSERT_EQ(p.CtrlPoints2 != nullptr, version >= 5);
    if (version >= 5) {
      EXPECT_EQ(p.CtrlPoints2->PointCount, 9);
      EXPECT_TRUE(p.CtrlPoints2->Flag1);
      // Checks the last of the nine points, which comes out right only if the ones before it were
      // read with the right size.
      EXPECT_EQ(p.CtrlPoints2->Targets[8], (TSingleTriplet{83, 84, 85}));
    }
    EXPECT_FALSE(p.LabToRGBIsTable);
    EXPECT_FALSE(p.RGBToLabIsTable);
    // The grids lie behind the optional parts, so a part read with the wrong length would shift
    // them and spoil these identity results.
    EXPECT_EQ(ToRGB(p, 12, 200, 255), (std::array<std::uint8_t, 3>{12, 200, 255}));
    EXPECT_EQ(ToLab(p, 0, 99, 254), (std::array<std::uint8_t, 3>{0, 99, 254}));
  }
}

TEST_F(CMProfileTest, OldProfilesTakeModeFlagNumberAndGenerationFromTheText) {
  const std::string line1 = std::string(23, '-') + "I rest";
  const std::string line2 = std::string(50, '.') + "A";
  struct {
    int version;
    std::string text;
    double date;
    int mode;
    bool flag;
    int number;
    // Follows from the date and not from the text: 38487.0 still gives 1, while 38487.5, noon of
    // the same day, already gives 2. The limit is therefore midnight at the start of that day,
    // itself included in the older generation.
    int generation;
  } cases[] = {
      {3, line1 + "\r\n" + line2 + "\r\nNumber 42\r\n", 38488.0, 0, true, 42, 2},  // 16 May 2005
      {3, "x" + line1 + "\r\n" + line2 + "\r\nNumber 42\r\n", 38487.5, 1, true, 42, 2},  // noon on the day
      {2, line1 + "\r\nshort\r\nNumber 07", 38486.0, 0, false, 7, 1},  // 14 May 2005
      {3, line1 + "\r\n" + line2 + "\r\nNumber 42\r\n", 38487.0, 0, true, 42, 1},
      // Texts too short for the rule give defaults instead of a failed load.
      {3, line1, 40000.0, 0, false, 0, 2},
      {3, "a\r\nb\r\nc-x", 40000.0, 1, false, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TProfileLayout s = Identity(c.version);
    s.Measurement = c.text;
    s.Date = c.date;
    const TCMProfile p = FromBytes(ProfileBytes(s));
    EXPECT_EQ(p.GetMode(), c.mode);
    EXPECT_EQ(p.MeasureFlag, c.flag);
    EXPECT_EQ(p.MeasureNumber, c.number);
    EXPECT_EQ(p.MeasureGeneration, c.generation);
  }
  // From version 4 on the mode is a stored byte. A value outside the known modes, here 5, is read
  // as 0 and does not fail the load.
  TProfileLayout s = Identity(4);
  s.Mode = 5;
  EXPECT_EQ(FromBytes(ProfileBytes(s)).GetMode(), 0);
}

TEST_F(CMProfileTest, FullTablesAreReadWithProgressAndLookedUpDirectly) {
  TProfileLayout s = Identity(5);
  s.RGBToLabTable = true;
  TCMProfile p;
  std::vector<int> progress;
  // The callback must be set before the load, since progress is reported while the table is being
  // read.
  p.OnProgress = [&](TCMProfile&, std::int32_t percent) { progress.push_back(percent); };
  p.LoadFromBytes(ProfileBytes(s), "t.cmp", 0);
  EXPECT_TRUE(p.RGBToLabIsTable);
  EXPECT_EQ(p.RGBToLabGrid, nullptr);
  ASSERT_NE(p.LabToRGBGrid, nullptr);
  // Progress climbs from 5 to 95 in steps of 6, with a 0 before and a 0 after. The closing 0 tells
  // a listener that the work is over, so 100 is not reported.
  EXPECT_EQ(progress, (std::vector<int>{0, 5, 11, 17, 23, 29, 35, 41, 47, 53, 59, 65, 71, 77, 83, 89, 95, 0}));
  // The table of the fixture answers with the three bytes reversed, unlike the identity grids, so
  // this result can only come from a lookup in the table.
  EXPECT_EQ(ToLab(p, 1, 2, 3), (std::array<std::uint8_t, 3>{3, 2, 1}));
  EXPECT_EQ(ToLab(p, 255, 128, 128), (std::array<std::uint8_t, 3>{128, 128, 255}));

  // A version-4 profile has no room for an RGB-to-Lab table.
  TProfileLayout v4 = Identity(4);
  v4.RGBToLabTable = true;
  EXPECT_FALSE(FromBytes(ProfileBytes(v4)).RGBToLabIsTable);

  // Lab (255, 128, 128) reads bytes 3 x 16,744,576 .. + 2 of the table.
  TCMProfile t;
  // This table is filled by hand instead of being loaded, so the flag has to be set and
  // SelectConverters called here before a conversion can use it.
  t.LabToRGBTable = std::make_unique<std::uint8_t[]>(TCMProfile::TableBytes);
  t.LabToRGBIsTable = true;
  t.LabToRGBTable[3 * 16744576] = 1;
  t.LabToRGBTable[3 * 16744576 + 1] = 2;
  t.LabToRGBTable[3 * 16744576 + 2] = 3;
  t.SelectConverters();
  // L is the highest digit of the index and b the lowest: 255 x 65536 + 128 x 256 + 128 =
  // 16744576. An entry takes three bytes, hence the factor 3 above.
  EXPECT_EQ(TCMProfile::LabIndex(255, 128, 128), 16744576);
  EXPECT_EQ(ToRGB(t, 255, 128, 128), (std::array<std::uint8_t, 3>{1, 2, 3}));
}

// Cuts a profile at every possible length and loads the pieces into an object that already holds
// another profile. A failed load must throw and leave the old name, version and conversion as they
// were.
TEST_F(CMProfileTest, RefusesEveryTruncationAndKeepsTheLoadedProfile) {
  TProfileLayout s = Identity(7);
  s.Measurement = "m\r\n";
  s.Entries[0] = ColourEntryBytes("ref", 50, 1, 2);
  s.CtrlPoints[0] = CtrlPointBytes(8);
  // Unequal sizes of 3, 2 and 2 nodes make the grid length depend on all three size bytes, so one
  // size taken for all axes would be noticed.
  s.LabToRGB = {3, 2, 2, {}};
  const TBytes whole = ProfileBytes(s);
  TCMProfile p = FromBytes(ProfileBytes(Identity(6)), "Kept.cmp");
  const std::string name = p.GetName();
  int progressEnds = 0;
  p.OnProgress = [&](TCMProfile&, std::int32_t percent) { progressEnds += percent == 0; };
  // The shortest cuts end inside the header and so take the path for headerless files, which must
  // refuse them as well.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const TBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(p.LoadFromBytes(cut, "cut.cmp", 0), EStreamError) << n;
  }
  EXPECT_EQ(p.GetName(), name);
  EXPECT_EQ(p.Version, 6);
  // The zeros reported add up to one per attempt, so a listener also learns of the end when a load
  // fails.
  EXPECT_EQ(progressEnds, static_cast<int>(whole.size()));
  EXPECT_EQ(ToRGB(p, 1, 2, 3), (std::array<std::uint8_t, 3>{1, 2, 3}));
}

TEST_F(CMProfileTest, RefusesImpossibleSizes) {
  // Overwrites a few bytes of a well-formed file, so that the size under test is what makes the
  // load fail.
  auto patched = [](TProfileLayout s, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    TBytes b = ProfileBytes(s);
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    return b;
  };
  const TProfileLayout v7 = Identity(7);
  // Offsets into a version 7 file. The last grid is counted back from the end: 3 size bytes and
  // 2x2x2 nodes of three 4-byte floats, 3 + 96 = 99 bytes. Changes to the layout in the fixture
  // must be carried over here.
  const std::size_t creator = 32, measurement = 32 + 4 + 8 + 256, lastGridSize = ProfileBytes(v7).size() - 3 - 8 * 12;
  // Sizes have to be checked against the bytes left before anything is read or allocated by them.
  // With 255 nodes on each axis the last grid would need 255 x 255 x 255 x 12, about 199 million
  // bytes, where 96 are left.
  const TBytes cases[] = {
      patched(v7, creator, {0xFF, 0xFF, 0xFF, 0x7F}),      // creator text past the end
      patched(v7, creator, {0xFF, 0xFF, 0xFF, 0xFF}),      // negative creator length
      patched(v7, measurement, {0x00, 0x00, 0x00, 0x10}),  // measurement text past the end
      patched(v7, lastGridSize, {0}),                      // grid of size 0
      patched(v7, lastGridSize, {255, 255, 255}),          // nodes past the end
  };
  for (const auto& bytes : cases) EXPECT_THROW(FromBytes(bytes), EStreamError);
  // A reference colour whose byte spectrum runs from 2147483000 to 2147483640
  // nm: its Lab would be summed for ever.
  TProfileLayout hang = Identity(7);
  // Four empty texts, each a 4-byte length of 0; the 30 zeros added next are three 10-byte Lab
  // values.
  TBytes entry = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  entry.resize(entry.size() + 30, 0);
  // After two leading bytes come start, end, step 50 and count 15, low byte first. Twelve steps
  // lead to 2147483600, still below the end; the next would be 2147483650, beyond the largest
  // 32-bit integer 2147483647, so a counter of that type could never pass the end.
  const TBytes curve = {1, 1, 0x78, 0xFD, 0xFF, 0x7F, 0xF8, 0xFF, 0xFF, 0x7F, 0x32, 0, 0, 0, 0x0F, 0, 0, 0};
  entry.insert(entry.end(), curve.begin(), curve.end());
  entry.resize(entry.size() + 15, 0x80);
  entry.insert(entry.end(), {2, 2, 0, 0, 0});
  hang.Entries[0] = entry;
  EXPECT_THROW(FromBytes(ProfileBytes(hang)), EStreamError);
  TProfileLayout table = Identity(7);
  TBytes t = ProfileBytes(table);
  // Counts back over two grids of 99 bytes and one byte more, which is the flag in front of them.
  t[t.size() - 2 * (3 + 8 * 12) - 1] = 1;  // claims a Lab-to-RGB table it does not hold
  EXPECT_THROW(FromBytes(t), EStreamError);
}

TEST_F(CMProfileTest, OnlyStartUpProfilesChangeTheViewingCondition) {
  TProfileLayout s = Identity(7);
  s.Mode = 0;
  s.Illuminant = IlluminantA;
  s.Observer = 10;
  const std::string path = Write("a10.cmp", ProfileBytes(s));
  // Both ways of opening a profile without the start-up argument must leave the viewing condition
  // alone, although this profile has mode 0 and names a pair of its own.
  ASSERT_NE(OpenCMProfile(path), nullptr);
  ASSERT_NE(TCMProfile::CreateFromFile(path), nullptr);
  EXPECT_EQ(CurrentIlluminant(), IlluminantD65);
  EXPECT_EQ(CurrentObserver(), 2);

  // A start-up profile that fails half way changes nothing either.
  TBytes broken = ProfileBytes(s);
  // Only the last byte of the final grid is missing, so everything before it can be read. The
  // viewing condition may therefore be applied only once the whole profile has loaded.
  broken.resize(broken.size() - 1);
  EXPECT_THROW(TCMProfile::CreateFromFile(Write("broken.cmp", broken), {}, true), EStreamError);
  EXPECT_EQ(CurrentIlluminant(), IlluminantD65);

  ASSERT_NE(TCMProfile::CreateFromFile(path, {}, true), nullptr);
  EXPECT_EQ(CurrentIlluminant(), IlluminantA);
  EXPECT_EQ(CurrentObserver(), 10);

  // Even at start-up, mode 1 does not set the viewing condition: illuminant A from the load before
  // must remain, not C.
  s.Mode = 1;
  s.Illuminant = IlluminantC;
  ASSERT_NE(TCMProfile::CreateFromFile(Write("c.cmp", ProfileBytes(s)), {}, true), nullptr);
  EXPECT_EQ(CurrentIlluminant(), IlluminantA);
}

TEST_F(CMProfileTest, ReplacingThePrinterProfileKeepsTheSharedDisplayProfile) {
  const std::string path = Write("one.cmp", ProfileBytes(Identity(7)));
  PrinterProfile = TCMProfile::CreateFromFile(path);
  // Both globals now share one object. Replacing the printer profile must give up just its own
  // share, or the display profile would be left pointing at a deleted object.
  DisplayProfile = PrinterProfile;
  const TCMProfile* shared = DisplayProfile.get();
  PrinterProfile = TCMProfile::CreateFromFile(Write("two.cmp", ProfileBytes(Identity(6))));
  ASSERT_EQ(DisplayProfile.get(), shared);
  EXPECT_EQ(DisplayProfile->Version, 7);
  EXPECT_EQ(ToRGB(*DisplayProfile, 5, 6, 7), (std::array<std::uint8_t, 3>{5, 6, 7}));
  // The globals outlive the test, so they are emptied here for the tests that follow.
  DisplayProfile.reset();
  PrinterProfile.reset();
}

// Crosses the mode with the forms that are present, including mixtures that do not fit each other.
// The converter chosen must follow the table or grid that exists; one picked by mode alone could
// go through a null pointer.
TEST_F(CMProfileTest, SelectConvertersNeverInstallsAMissingForm) {
  struct {
    int mode;
    bool labTable, rgbTable;
  } cases[] = {{0, true, false}, {1, true, true}, {2, true, false}, {2, false, true}, {0, false, true}, {2, false, false}};
  for (const auto& c : cases) {
    TCMProfile p;
    p.Mode = static_cast<std::uint8_t>(c.mode);
    // The tables are left unfilled, which is enough because the converters are only compared here
    // and never called.
    if (c.labTable)
      p.LabToRGBTable = std::make_unique_for_overwrite<std::uint8_t[]>(TCMProfile::TableBytes);
    else
      p.LabToRGBGrid = std::make_unique<TInterpLinearTriplet>();
    if (c.rgbTable)
      p.RGBToLabTable = std::make_unique_for_overwrite<std::uint8_t[]>(TCMProfile::TableBytes);
    else
      p.RGBToLabGrid = std::make_unique<TInterpLinearTriplet>();
    p.SelectConverters();
    EXPECT_EQ(p.LabToRGBConverter == &TCMProfile::LabToRGBTableConverter, c.labTable) << c.mode;
    EXPECT_EQ(p.RGBToLabConverter == &TCMProfile::RGBToLabTableConverter, c.rgbTable) << c.mode;
  }
  TCMProfile empty;
  EXPECT_EQ(ToRGB(empty, 1, 2, 3), (std::array<std::uint8_t, 3>{9, 9, 9}));  // no converter: outputs kept
}

TEST_F(CMProfileTest, LabBytesAndGridOutputsAreHeldToTheByteRange) {
  // With an identity profile the RGB result is the Lab bytes themselves, which makes the rounding
  // of the Lab values visible.
  const TCMProfile id = FromBytes(ProfileBytes(Identity(7)));
  // L is scaled by 255 / 100, while a and b are shifted by 128. So L 50 becomes 127.5, then 128,
  // and b 10.5 becomes 138.5, then 138.
  struct {
    float L, a, b;
    std::array<std::uint8_t, 3> bytes;
  } cases[] = {
      {100, 0, 0, {255, 128, 128}},
      {50, -10, 10.5f, {128, 118, 138}},  // 127.5 and 138.5 round to even
      {100.3f, 0, 0, {255, 128, 128}},    // 255.765: held at white, not wrapped to black
      {-1, -200, 300, {0, 0, 255}},
  };
  for (const auto& c : cases) {
    std::array<std::uint8_t, 3> rgb{};
    id.LabFloatToRGB(c.L, c.a, c.b, rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(rgb, c.bytes) << c.L << " " << c.a << " " << c.b;
  }
  float L, a, b;
  id.RGBToLabFloat(255, 128, 128, L, a, b);
  EXPECT_EQ(L, 100.0f);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);

  // Interpolated 254.5 rounds to even 254; 255.5 and -3 are held at 255 and 0.
  TProfileLayout s = Identity(7);
  s.LabToRGB = {1, 1, 1, [](int, int, int) { return std::array<float, 3>{254.5f, 255.5f, -3.0f}; }};
  EXPECT_EQ(ToRGB(FromBytes(ProfileBytes(s)), 1, 2, 3), (std::array<std::uint8_t, 3>{254, 255, 0}));
}

TEST_F(CMProfileTest, PixelsKeepTheirAlphaAndSwapToARGB) {
  const TCMProfile id = FromBytes(ProfileBytes(Identity(7)));
  // A Lab pixel has L in the lowest byte, then a, b and alpha; an RGB pixel has R in the third
  // byte and B in the lowest. The conversion therefore swaps the outer colour bytes even under an
  // identity profile, and alpha 0xC8 passes through.
  EXPECT_EQ(id.LabToRGBPixel(0xC88080FFu), 0xC8FF8080u);  // bytes 255, 128, 128, 200
  EXPECT_EQ(id.LabToRGBPixel(0x00332211u), 0x00112233u);
  EXPECT_EQ(id.RGBToLabPixel(0x7F112233u), 0x7F332211u);
}

TEST_F(CMProfileTest, GamutTestTrustsInnerDeviceColoursAndChecksTheEdges) {
  TProfileLayout s = Identity(7);
  // Lab-to-RGB identity; RGB-to-Lab maps everything to (0, 0, 0).
  s.RGBToLab = {1, 1, 1, [](int, int, int) { return std::array<float, 3>{0, 0, 0}; }};
  // In this profile the way back always ends at Lab bytes 0, 0, 0, so a colour that is accepted
  // far from there was accepted without a round trip.
  const TCMProfile far = FromBytes(ProfileBytes(s));
  const TCMProfile id = FromBytes(ProfileBytes(Identity(7)));
  struct {
    std::uint8_t L, a, b;
    bool farIn, idIn;
  } cases[] = {
      {1, 254, 100, true, true},   // every channel in 1..254: no round trip
      {0, 128, 128, false, true},  // a channel at 0: in only when it comes back
      {255, 128, 128, false, true},
      {1, 1, 0, true, true},    // comes back within one step
      {0, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(far.IsLabBytesInGamut(c.L, c.a, c.b), c.farIn) << int(c.L) << " " << int(c.a) << " " << int(c.b);
    EXPECT_EQ(id.IsLabBytesInGamut(c.L, c.a, c.b), c.idIn);
  }
  // Lab (50, -10, 10.5) becomes bytes 128, 118, 138, all inner values, and is accepted. Lab (100,
  // 0, 0) becomes 255, 128, 128, so it is sent back and fails.
  EXPECT_TRUE(far.IsLabInGamut(50, -10, 10.5f));
  EXPECT_FALSE(far.IsLabInGamut(100, 0, 0));
  EXPECT_FLOAT_EQ(id.GamutDeltaE2000(100, 0, 0), 0.0f);
  // Unlike the yes-or-no test, the distance has no short cut for inner colours: the round trip is
  // made, and its far result shows in the number.
  EXPECT_GT(far.GamutDeltaE2000(50, 20, 20), 40.0f);
  EXPECT_GT(far.GamutDeltaE94(50, 20, 20), 40.0f);
}

TEST_F(CMProfileTest, FindNearestColorsRanksByDeltaE2000) {
  TProfileLayout s = Identity(7);
  s.RGBToLab = {1, 1, 1, [](int, int, int) { return std::array<float, 3>{0, 0, 0}; }};
  const TCMProfile far = FromBytes(ProfileBytes(s));  // only inner device colours are in gamut
  // Entries 3 and 4 both lie at a plain distance of exactly 1 from the target. Their order, 0.98
  // before 1.0, comes from the weighting of Delta E 2000, so a simpler formula would not settle
  // it.
  TColorLibList list;
  // Against (50, 0, 0): 5 (0.48), 3 (0.98), 4 (1.0), 0 (2.8), 1 (9.5), 2 (36.5).
  const float lab[][3] = {{50, 0, 3}, {60, 0, 0}, {100, 0, 0}, {50, 0, 1}, {51, 0, 0}, {50, 0, 0.5f}};
  for (const auto& c : lab) {
    list.push_back(std::make_unique<TColorLib>());
    list.back()->L = c[0];
    list.back()->A = c[1];
    list.back()->B = c[2];
  }
  struct {
    bool useThreshold;
    float threshold;
    int count;
    bool inGamut;
    TTabInteger expected;
  } cases[] = {
      {true, 2.0f, 5, false, {5, 3, 4}},       // below 2 only, nearest first
      {true, 2.0f, 2, false, {5, 3}},          // at most count
      {false, 0, 10, false, {5, 3, 4, 0, 1, 2}},  // never more than the list
      {false, 0, 3, true, {5, 3, 4}},          // in-gamut test only with the threshold
      {true, 100.0f, 10, true, {5, 3, 4, 0, 1}},  // L* 100 needs a channel at 255
      {true, 0.0f, 3, false, {}},
  };
  for (const auto& c : cases) {
    // The count goes in as the most wanted and comes back as the number found, so every case needs
    // a fresh copy. The 99 in the index list must be gone afterwards, even when nothing is found.
    std::int32_t count = c.count;
    TTabInteger indices = {99};
    far.FindNearestColors(list, c.useThreshold, 50, 0, 0, c.threshold, count, indices, c.inGamut);
    EXPECT_EQ(indices, c.expected) << c.useThreshold << " " << c.threshold << " " << c.count;
    EXPECT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
  }
  std::int32_t count = 4;
  TTabInteger indices;
  far.FindNearestColors({}, true, 50, 0, 0, 5, count, indices, false);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(indices.empty());
}

TEST_F(CMProfileTest, LabCorrectionShiftsBytesWithinRange) {
  TSingleTriplet offset;
  // Each offset is the second value minus the first, times its weight: (51 - 50) x 1 = 1, (8 - 10)
  // x 0.5 = -1 and (-7 + 10) x 2 = 6. Applying the correction subtracts these offsets.
  TCMProfile::LabCorrection(offset, 50, 10, -10, 51, 8, -7, 1, 0.5f, 2);
  EXPECT_EQ(offset, (TSingleTriplet{1, -1, 6}));
  // L byte 100 - round(2.55) = 97; a 100 + 1; b 100 - 6.
  EXPECT_EQ(TCMProfile::ApplyLabCorrection(0x99646464u, offset), 0x995E6561u);
  // Held at the ends, never wrapped round.
  EXPECT_EQ(TCMProfile::ApplyLabCorrection(0x10FF0002u, TSingleTriplet{1, -2, -200}), 0x10FF0200u);
}

namespace {

// A version-7 profile with both tables, filled with a pattern whose three
// bytes differ, so that a byte or index taken in the wrong order shows.
TBytes TwoTableProfileBytes() {
  TProfileLayout s = Identity(7);
  s.LabToRGBTable = true;
  s.RGBToLabTable = true;
  TBytes b = ProfileBytes(s);
  // The two tables are the last parts of the file, Lab to RGB first, so their start can be counted
  // back from the end.
  const std::size_t lab = b.size() - 2 * TCMProfile::TableBytes;
  for (std::size_t i = 0; i < 2 * TCMProfile::TableBytes; ++i)
    b[lab + i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  return b;
}

// Lab to RGB through a table, RGB to Lab through a grid.
TBytes LabTableProfileBytes() {
  TProfileLayout s = Identity(7);
  s.LabToRGBTable = true;
  return ProfileBytes(s);
}

// Gives the same pixels for the same seed, which lets the thread test build its source again
// later. The multiplier is odd, so no two pixels of one picture are equal.
std::vector<std::uint32_t> SamplePixels(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint32_t> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint32_t>((i + seed) * 2246822519u);
  return p;
}

}  // namespace

TEST_F(CMProfileTest, TablesOfAFileAreReadOnFirstUseAndConvertAsAnEagerLoad) {
  const TBytes bytes = TwoTableProfileBytes();
  // The reference: this copy has its tables in memory from the start and never depends on the
  // file.
  const TCMProfile eager = FromBytes(bytes);
  ASSERT_NE(eager.LabToRGBTable, nullptr);
  const auto lazy = TCMProfile::CreateFromFile(Write("tables.cmp", bytes));
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(lazy->LabToRGBTable, nullptr) << "not read at load";
  EXPECT_EQ(lazy->RGBToLabTable, nullptr);
  // The profile must count as able to convert before its tables are read, so these answers cannot
  // rest on the table pointers, which are still null.
  EXPECT_TRUE(lazy->HasLabToRGB() && lazy->HasRGBToLab());
  EXPECT_TRUE(lazy->LabToRGBConverter == &TCMProfile::LabToRGBTableConverter);
  EXPECT_TRUE(lazy->RGBToLabConverter == &TCMProfile::RGBToLabTableConverter);

  // Pictures first (the table path of the picture loop reads it), then single colours.
  const std::vector<std::uint32_t> source = SamplePixels(20011, 1);
  std::vector<std::uint32_t> expected(source.size()), got = source;
  // The expected picture is made pixel by pixel, so the picture loop is checked against a separate
  // path through the code.
  for (std::size_t i = 0; i < source.size(); ++i) expected[i] = eager.LabToRGBPixel(source[i]);
  ASSERT_TRUE(TCMProfile::ConvertPixelsLabToRGB(got, lazy.get(), 4));
  EXPECT_EQ(got, expected);
  for (std::size_t i = 0; i < source.size(); ++i) expected[i] = eager.RGBToLabPixel(source[i]);
  got = source;
  ASSERT_TRUE(TCMProfile::ConvertPixelsRGBToLab(got, lazy.get()));
  EXPECT_EQ(got, expected);
  got = source;
  ASSERT_TRUE(TCMProfile::ConvertPixelsRGBToLab(got, &eager));
  EXPECT_EQ(got, expected) << "the picture loop of an eager table";
  for (std::uint32_t v : SamplePixels(1000, 7)) {
    const std::uint8_t x = static_cast<std::uint8_t>(v), y = static_cast<std::uint8_t>(v >> 8), z = static_cast<std::uint8_t>(v >> 16);
    ASSERT_EQ(ToRGB(*lazy, x, y, z), ToRGB(eager, x, y, z));
    ASSERT_EQ(ToLab(*lazy, x, y, z), ToLab(eager, x, y, z));
  }
  ASSERT_NE(lazy->LabToRGBTableData(), nullptr);
  EXPECT_EQ(std::memcmp(lazy->LabToRGBTableData(), eager.LabToRGBTableData(), TCMProfile::TableBytes), 0);
  EXPECT_EQ(std::memcmp(lazy->RGBToLabTableData(), eager.RGBToLabTableData(), TCMProfile::TableBytes), 0);
}

TEST_F(CMProfileTest, ThreadsFirstUsingATableAtOnceAllGetIt) {
  const TBytes bytes = LabTableProfileBytes();
  const TCMProfile eager = FromBytes(bytes);
  const auto lazy = TCMProfile::CreateFromFile(Write("tables.cmp", bytes));
  ASSERT_NE(lazy, nullptr);
  ASSERT_EQ(lazy->LabToRGBTable, nullptr);
  constexpr int threads = 4;
  std::vector<std::vector<std::uint32_t>> pictures(threads), lab(threads);
  // The pictures are prepared before the latch, so the threads are released together and their
  // first uses of the unread table fall as close to each other as possible.
  std::latch start(threads);
  std::vector<std::thread> workers;
  // The thread number is copied into the lambda because the loop goes on changing it. Each thread
  // writes only its own elements of vectors that already have their full size.
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      pictures[t] = SamplePixels(4099, static_cast<std::uint32_t>(t) * 100);
      lab[t] = pictures[t];
      start.arrive_and_wait();
      // Half go through the picture loop, half through single colours.
      if (t % 2 == 0)
        TCMProfile::ConvertPixelsLabToRGB(pictures[t], lazy.get(), 1);
      else
        for (std::uint32_t& p : pictures[t]) p = lazy->LabToRGBPixel(p);
      for (std::uint32_t& p : lab[t]) p = lazy->RGBToLabPixel(p);
    });
  // Results are compared only after all threads have ended, on the main thread, where a failed
  // ASSERT really leaves the test.
  for (auto& w : workers) w.join();
  for (int t = 0; t < threads; ++t) {
    const std::vector<std::uint32_t> source = SamplePixels(4099, static_cast<std::uint32_t>(t) * 100);
    for (std::size_t i = 0; i < source.size(); ++i) {
      ASSERT_EQ(pictures[t][i], eager.LabToRGBPixel(source[i])) << t << " " << i;
      ASSERT_EQ(lab[t][i], eager.RGBToLabPixel(source[i])) << t << " " << i;
    }
  }
}

TEST_F(CMProfileTest, AFileChangedBeforeTheTableIsReadIsRefusedAndAReplacedOneKeepsItsBytes) {
  const TBytes bytes = LabTableProfileBytes();
  const TCMProfile eager = FromBytes(bytes);
  const std::string path = Write("tables.cmp", bytes);
  const std::uint32_t white = eager.LabToRGBPixel(0xFF8080FFu);

  // Renamed over, or removed: the open file still holds what was checked.
  for (bool removed : {false, true}) {
    const auto p = TCMProfile::CreateFromFile(path);
    ASSERT_NE(p, nullptr);
    if (removed) {
      fs::remove(path);
    } else {
      TBytes other = bytes;
      // Flips every byte from 300 on, so a reader that opened the path again would get other table
      // bytes and another white.
      for (std::size_t i = 300; i < other.size(); ++i) other[i] ^= 0xFF;
      ASSERT_EQ(std::rename(Write("new.cmp", other).c_str(), path.c_str()), 0);
    }
    EXPECT_EQ(p->LabToRGBPixel(0xFF8080FFu), white) << removed;
    EXPECT_EQ(std::memcmp(p->LabToRGBTableData(), eager.LabToRGBTableData(), TCMProfile::TableBytes), 0) << removed;
    // Puts the file back for the next round. It comes last because the profile must have read its
    // table by then.
    Write("tables.cmp", bytes);
  }

  // Rewritten in place: shorter; same size with a new time; same size and
  // time with other bytes before the tables.
  struct stat st {};
  enum { Shorter, NewTime, NewHead };
  for (int change : {Shorter, NewTime, NewHead}) {
    const auto p = TCMProfile::CreateFromFile(path);
    ASSERT_NE(p, nullptr);
    // The times are taken before the change, so that they can be put back and each case differs
    // from the checked file only in what it is meant to test.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    TBytes other = bytes;
    if (change == Shorter) other.pop_back();
    if (change == NewHead) other[40] ^= 1;  // in the name
    {
      // Opened for reading and writing, the file is overwritten in place, so it stays the one the
      // profile holds open. The block closes the stream before the times are set; a later flush
      // would change them again.
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    }
    // Overwriting does not shorten a file, so the lost byte has to be cut off separately.
    if (change == Shorter) fs::resize_file(path, other.size());
    const timespec times[2] = {st.st_atim, change == NewTime ? timespec{st.st_mtim.tv_sec + 5, 0} : st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_THROW(p->LabToRGBTableData(), EFileError) << change;
    std::vector<std::uint32_t> pixels(16, 0xFF8080FFu);
    // The second attempt must fail too: a refused table may not be taken as read. The pixels are
    // converted in place, so the error has to come before the first one is written.
    EXPECT_THROW(TCMProfile::ConvertPixelsLabToRGB(pixels, p.get(), 2), EFileError) << change;
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(16, 0xFF8080FFu)) << "picture untouched";
    Write("tables.cmp", bytes);
  }
}
