/*
 * Checks how lists of named colours are saved to and loaded from files, and how a single entry
 * keeps its Lab values, spectrum and stamp of illuminant and observer consistent. Files are
 * spelled out byte by byte where the layout matters, and otherwise written by SaveColorLibFile and
 * read back. A load that returns false or throws must leave the caller's list as it was, which the
 * tests check with a list holding one known entry. Lab values are computed under the current
 * illuminant and observer, a global selection that the fixture resets around each test.
 */
#include "colour/ColorLib.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace fs = std::filesystem;

namespace {

// Resets the viewing condition on both sides of a test and keeps its files in a folder named after
// process and test, so that parallel runs do not meet.
class ColorLibTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitialiseColourScience();
    dir_ = fs::temp_directory_path() / ("colorlib-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    InitialiseColourScience();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const TBytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Path(name);
  }
  static TBytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
  }
  // A list that a failed load must leave alone.
  static TColorLibList Sentinel() {
    TColorLibList list;
    list.push_back(std::make_unique<TColorLib>());
    list.back()->Name = "keep";
    return list;
  }
  fs::path dir_;
};

// x87 extended values used in the layouts below.
const TBytes Ext50 = {0, 0, 0, 0, 0, 0, 0, 0xC8, 0x04, 0x40};
// Low byte first: a 64-bit mantissa, then sign and exponent. Here 0x4002 less the bias 0x3FFF is
// 3, and mantissa 0xA0 is 1.25, so the value is 1.25 x 8 = 10. For -5 the exponent is 2 and the
// top bit is set.
const TBytes Ext10 = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40};
const TBytes ExtMinus5 = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0xC0};

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The text form of versions 1 and 2: one length byte and a field of fixed width, filled up with
// zeros. Version 3 has a 4-byte length and no filling.
const TBytes ShortAbc = {3, 'A', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A ramp from 0.2 to 0.8 over 380 to 730 nm. The count must fit the grid: (730 - 380) / 10 + 1 =
// 36.
TSpectralCurveSingle Reflectance() {
  TSpectralCurveSingle c;
  c.SetGrid(380, 730, 10);
  c.SetCount(36);
  for (int i = 0; i < 36; ++i) c.SetSample(i, 0.2f + 0.6f * i / 35.0f);
  return c;
}

}  // namespace

TEST_F(ColorLibTest, EmptyListIsSixBytes) {
  const std::string path = Path("empty.clr");
  ASSERT_TRUE(SaveColorLibFile({}, path));
  // Version 4, a reserved byte that must be 0, and a 4-byte count, low byte first.
  EXPECT_EQ(Read(path), (TBytes{0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
  TColorLibList list = Sentinel();
  ASSERT_TRUE(LoadColorLibFile(list, path));
  EXPECT_TRUE(list.empty());
}

TEST_F(ColorLibTest, EntryWithoutSpectrumHasTheVersionFourLayout) {
  TColorLibList list;
  list.push_back(std::make_unique<TColorLib>());
  TColorLib& e = *list.back();
  e.Name = "Rouge";
  e.L = 50;
  e.A = 10;
  e.B = -5;
  e.Illuminant = IlluminantD65;
  e.Observer = 2;
  const TBytes expected = Cat({{0x04, 0x00, 0x01, 0x00, 0x00, 0x00},
                               {0x05, 0, 0, 0, 'R', 'o', 'u', 'g', 'e'},
                               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                               Ext50, Ext10, ExtMinus5,
                               {0x00, 0x02, 0x02, 0, 0, 0}});
  // The entry takes 9 bytes for the name with its length, 12 for three empty texts, 30 for the Lab
  // values and 6 for the spectrum flag and stamp, 57 in all.
  EXPECT_EQ(expected.size(), 6u + 57u);
  const std::string path = Path("one.clr");
  ASSERT_TRUE(SaveColorLibFile(list, path));
  EXPECT_EQ(Read(path), expected);

  TColorLibList back;
  ASSERT_TRUE(LoadColorLibFile(back, path));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Name, "Rouge");
  EXPECT_EQ(back[0]->L, 50);
  EXPECT_EQ(back[0]->B, -5);
  EXPECT_EQ(back[0]->Illuminant, IlluminantD65);
  EXPECT_EQ(back[0]->Observer, 2);
  EXPECT_EQ(back[0]->Spectrum, nullptr);
}

TEST_F(ColorLibTest, RoundTripKeepsTextsSpectraAndStamps) {
  TColorLibList list;
  for (int i = 0; i < 3; ++i) list.push_back(std::make_unique<TColorLib>());
  list[0]->Name = "Écru";
  list[0]->Extra1 = "one";
  list[0]->Extra2 = "deux";
  list[0]->Extra3 = "drei";
  // The file holds the full extended value, so this number, which has no exact binary form, must
  // come back equal and not just close.
  list[0]->L = 12.345L;
  list[0]->Illuminant = IlluminantA;
  list[0]->Observer = 10;
  const TSpectralCurveSingle r = Reflectance();
  list[1]->SetColor(&r, "measured", 0, 0, 0);  // Lab far from the spectrum: not kept
  EXPECT_EQ(list[1]->Spectrum, nullptr);
  float L, a, b;
  SpectrumToLab(r, L, a, b);
  list[1]->SetColor(&r, "measured", L, a, b);
  ASSERT_NE(list[1]->Spectrum, nullptr);
  // A byte curve is put in directly, to cover the second kind of sample storage. After loading it
  // is compared with the samples already rounded to bytes, not with the original curve.
  auto bytes = std::make_unique<TSpectralCurveByte>();
  bytes->Assign(r);
  list[2]->Spectrum = std::move(bytes);
  list[2]->Illuminant = IlluminantD50;

  const std::string path = Path("round.clr");
  ASSERT_TRUE(SaveColorLibFile(list, path));
  TColorLibList back;
  ASSERT_TRUE(LoadColorLibFile(back, path));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0]->Name, "Écru");
  EXPECT_EQ(back[0]->Extra1, "one");
  EXPECT_EQ(back[0]->Extra2, "deux");
  EXPECT_EQ(back[0]->Extra3, "drei");
  EXPECT_EQ(back[0]->L, 12.345L);
  EXPECT_EQ(back[0]->Illuminant, IlluminantA);
  EXPECT_EQ(back[0]->Observer, 10);
  ASSERT_NE(back[1]->Spectrum, nullptr);
  EXPECT_FALSE(back[1]->Spectrum->IsByteCurve());
  // The cast is valid only because the kind of curve was checked on the line before; keep the two
  // together.
  EXPECT_EQ(static_cast<const TSpectralCurveSingle&>(*back[1]->Spectrum).Samples(), r.Samples());
  EXPECT_NEAR(static_cast<double>(back[1]->L), L, 1e-5);
  ASSERT_NE(back[2]->Spectrum, nullptr);
  EXPECT_TRUE(back[2]->Spectrum->IsByteCurve());
  EXPECT_EQ(static_cast<const TSpectralCurveByte&>(*back[2]->Spectrum).Samples(),
            static_cast<const TSpectralCurveByte&>(*list[2]->Spectrum).Samples());
  EXPECT_EQ(back[2]->Illuminant, IlluminantD50);
}

// Saves an entry under D65 and loads it under F2. Lab is then computed afresh from the spectrum
// for F2, while the stamp still says D65.
TEST_F(ColorLibTest, SpectrumIsReadUnderTheCurrentSelectionButKeepsItsStamp) {
  const TSpectralCurveSingle r = Reflectance();
  TColorLibList list;
  list.push_back(std::make_unique<TColorLib>());
  float L, a, b;
  SpectrumToLab(r, L, a, b);
  list[0]->SetColor(&r, "green", L, a, b);
  ASSERT_EQ(list[0]->Illuminant, IlluminantD65);
  const std::string path = Path("spectrum.clr");
  ASSERT_TRUE(SaveColorLibFile(list, path));

  SelectIlluminantObserver(IlluminantF2, 2);
  float Lf, af, bf;
  SpectrumToLab(r, Lf, af, bf);
  TColorLibList back;
  ASSERT_TRUE(LoadColorLibFile(back, path));
  EXPECT_FLOAT_EQ(static_cast<float>(back[0]->L), Lf);
  EXPECT_FLOAT_EQ(static_cast<float>(back[0]->A), af);
  EXPECT_FLOAT_EQ(static_cast<float>(back[0]->B), bf);
  // Makes sure that the two illuminants really give different values for this curve; otherwise the
  // checks above would prove nothing.
  EXPECT_NE(static_cast<float>(back[0]->A), a);
  EXPECT_EQ(back[0]->Illuminant, IlluminantD65);
  EXPECT_EQ(back[0]->Observer, 2);
}

// Version 1 stores Lab as 4-byte integers, 0xFD 0xFF 0xFF 0xFF being -3, and versions 2 and 3 as
// extended values. Version 0 has no entry data, so a count of 3 gives three empty entries. What a
// layout lacks comes out as D65, observer 2, no spectrum and empty texts.
TEST_F(ColorLibTest, ReadsTheOlderLayouts) {
  struct {
    const char* name;
    TBytes bytes;
    std::size_t count;
    const char* entryName;
    long double L, A, B;
  } cases[] = {
      {"v1", Cat({{1, 0, 1, 0, 0, 0}, ShortAbc, {52, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 17, 0, 0, 0}}), 1, "Abc", 52, -3, 17},
      {"v2", Cat({{2, 0, 1, 0, 0, 0}, ShortAbc, Ext50, Ext10, ExtMinus5}), 1, "Abc", 50, 10, -5},
      {"v3", Cat({{3, 0, 1, 0, 0, 0}, {3, 0, 0, 0, 'A', 'b', 'c'}, Ext50, Ext10, ExtMinus5}), 1, "Abc", 50, 10, -5},
      {"v0", {0, 0, 3, 0, 0, 0}, 3, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TColorLibList list;
    ASSERT_TRUE(LoadColorLibFile(list, Write(std::string(c.name) + ".clr", c.bytes)));
    ASSERT_EQ(list.size(), c.count);
    for (const auto& e : list) {
      EXPECT_EQ(e->Name, c.entryName);
      EXPECT_EQ(e->L, c.L);
      EXPECT_EQ(e->A, c.A);
      EXPECT_EQ(e->B, c.B);
      EXPECT_EQ(e->Illuminant, IlluminantD65);
      EXPECT_EQ(e->Observer, 2);
      EXPECT_EQ(e->Spectrum, nullptr);
      EXPECT_EQ(e->Extra1, "");
    }
  }
}

TEST_F(ColorLibTest, RefusesNewerVersionsAndReservedByteAndKeepsTheList) {
  // These are files the loader does not support rather than damaged ones, so it returns false, as
  // it does for a missing file, and does not throw.
  const TBytes cases[] = {{5, 0, 0, 0, 0, 0}, {0xFF, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}};
  for (const auto& bytes : cases) {
    TColorLibList list = Sentinel();
    EXPECT_FALSE(LoadColorLibFile(list, Write("refused.clr", bytes)));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name, "keep");
  }
  TColorLibList list = Sentinel();
  EXPECT_FALSE(LoadColorLibFile(list, Path("missing.clr")));
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(ColorLibTest, RefusesEveryTruncationAndImpossibleContentAndKeepsTheList) {
  TColorLibList source;
  source.push_back(std::make_unique<TColorLib>());
  const TSpectralCurveSingle r = Reflectance();
  float L, a, b;
  SpectrumToLab(r, L, a, b);
  source[0]->SetColor(&r, "Bleu", L, a, b);
  source.push_back(std::make_unique<TColorLib>());
  source[1]->Name = "second";
  const TBytes whole = ColorLibFileBytes(source);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    TColorLibList list = Sentinel();
    EXPECT_THROW(LoadColorLibFile(list, Write("cut.clr", TBytes(whole.begin(), whole.begin() + n))), EStreamError) << n;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name, "keep");
  }

  TBytes badStep = whole;
  // Adds up header, name length, the 4 letters of Bleu, three empty texts, Lab, two spectrum
  // bytes, and start and end. The step is 10, so clearing its low byte makes it 0.
  badStep[6 + 4 + 4 + 4 + 4 + 4 + 30 + 2 + 8] = 0;  // step of the first spectrum
  TBytes hugeName = whole;
  // Hits the highest byte of the name length, which grows from 4 to 0x7F000004, over two thousand
  // million bytes.
  hugeName[6 + 3] = 0x7F;
  const TBytes hugeCount = {4, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  const TBytes negativeCount = {4, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // Entries of version 0 take no bytes, so this count of 1073741824 cannot be disproved by the
  // file size and still has to be refused.
  const TBytes hugeOldCount = {0, 0, 0x00, 0x00, 0x00, 0x40};
  for (const TBytes* bytes : std::initializer_list<const TBytes*>{&badStep, &hugeName, &hugeCount, &negativeCount, &hugeOldCount}) {
    TColorLibList list = Sentinel();
    EXPECT_THROW(LoadColorLibFile(list, Write("bad.clr", *bytes)), EStreamError);
    EXPECT_EQ(list[0]->Name, "keep");
  }
}

TEST_F(ColorLibTest, SpectralGridNearTheIntegerLimitIsRefusedInsteadOfLoopingForEver) {
  // 90 bytes: version 4, one entry of empty texts whose byte spectrum runs
  // from 2147483000 to 2147483640 nm at 50 nm, 15 samples.
  const TBytes file = Cat({{4, 0, 1, 0, 0, 0},
                           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           Ext50, Ext10, ExtMinus5,
                           {1, 1},
                           {0x78, 0xFD, 0xFF, 0x7F, 0xF8, 0xFF, 0xFF, 0x7F, 0x32, 0, 0, 0, 0x0F, 0, 0, 0},
                           TBytes(15, 0x80),
                           {2, 2, 0, 0, 0}});
  // 6 + 16 + 30 + 2 + 16 + 15 + 5 = 90. The file is complete, so the refusal must come from the
  // grid values and not from a lack of bytes.
  ASSERT_EQ(file.size(), 90u);
  TColorLibList list = Sentinel();
  EXPECT_THROW(LoadColorLibFile(list, Write("hang.clr", file)), EStreamError);
  EXPECT_EQ(list[0]->Name, "keep");
}

TEST_F(ColorLibTest, ChangingLightnessDropsTheSpectrumAndStampsTheSelection) {
  const TSpectralCurveSingle r = Reflectance();
  TColorLib e;
  float L, a, b;
  SpectrumToLab(r, L, a, b);
  e.SetColor(&r, "x", L, a, b);
  ASSERT_NE(e.Spectrum, nullptr);
  SelectIlluminantObserver(IlluminantD50, 10);
  // A changed L no longer matches the measured curve, so the curve has to go, and the entry takes
  // the selection valid now, D50 and 10, in place of the one it was made under.
  e.SetL(40);
  EXPECT_EQ(e.Spectrum, nullptr);
  EXPECT_EQ(e.L, 40);
  EXPECT_EQ(e.Illuminant, IlluminantD50);
  EXPECT_EQ(e.Observer, 10);

  TColorLib copy;
  copy.Assign(e);
  EXPECT_EQ(copy.Observer, 10);
  // Lab must be computed again under the new selection. With the old values it would no longer fit
  // the curve, and SetColor would drop the spectrum.
  SpectrumToLab(r, L, a, b);
  e.SetColor(&r, "x", L, a, b);
  TColorLib withSpectrum(e);
  ASSERT_NE(withSpectrum.Spectrum, nullptr);
  // The copy owns a curve of its own, so changing or deleting one entry leaves the other intact.
  EXPECT_NE(withSpectrum.Spectrum.get(), e.Spectrum.get());
}

TEST_F(ColorLibTest, SaveReplacesTheFileWholeAndFailsCleanly) {
  const std::string path = Path("list.clr");
  Write("list.clr", {1, 2, 3});
  TColorLibList list = Sentinel();
  ASSERT_TRUE(SaveColorLibFile(list, path));
  EXPECT_EQ(Read(path), ColorLibFileBytes(list));
  // One file in the folder means that saving left no helper file behind. A folder that does not
  // exist makes the save return false instead of throwing.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_FALSE(SaveColorLibFile(list, Path("no-such-folder/list.clr")));
}
