/*
 * Exercises the QTX colour library by writing small text files to a temporary folder, loading them
 * and checking the names, spectra, tristimulus values and Lab that come out. The fixture builds
 * well-formed sections, and the tests vary key order, separators, locale and content around them.
 * Loads end in one of three ways here: true with the contents replaced, false for a missing file,
 * or ERefusedValue naming the path and line, the last two leaving the library as it was. Lab
 * depends on a selection of illuminant and observer shared by the whole process, so the colour
 * science is initialised around each test.
 */
#include "colour/QTXColorLib.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"
#include "platform/Errors.h"

namespace fs = std::filesystem;

namespace {

class QTXColorLibTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitialiseColourScience();
    // The process id and the test name together keep test processes running side by side out of
    // each other's files.
    dir_ = fs::temp_directory_path() / ("qtx-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // Some tests select another illuminant and observer; initialising again keeps that choice from
    // reaching whatever runs next in this process.
    InitialiseColourScience();
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps the line endings and ANSI bytes exactly as given. The temporary stream
    // closes at the end of this statement, so the text is on disk before a caller loads the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A library holding one colour named "keep", which a refused load must leave.
  TQTXColorLib Kept() const {
    TQTXColorLib lib;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do not
    // compile in a function that returns the library.
    EXPECT_TRUE(lib.LoadFromFile(Write("kept.qtx", Section("STD", "keep", "50,50,50"))));
    EXPECT_EQ(lib.Count(), 1);
    return lib;
  }
  // A section of three samples from 400 nm at 10 nm steps.
  static std::string Section(const std::string& prefix, const std::string& name, const std::string& r) {
    // The header has to agree with the prefix, since keys of the other prefix are ignored within a
    // section. Any prefix but STD gets a batch header.
    const std::string header = prefix == "STD" ? "[STANDARD_DATA 1]" : "[BATCH_DATA 1]";
    // The three grid keys come before the values; a file with _R ahead of them is refused.
    return header + "\r\n" + prefix + "_NAME=" + name + "\r\n" + prefix + "_REFLPOINTS=3\r\n" + prefix +
           "_REFLINTERVAL=10\r\n" + prefix + "_REFLLOW=400\r\n" + prefix + "_R=" + r + "\r\n";
  }
  fs::path dir_;
};

std::vector<float> QtxSamples(const TSpectralCurveSingle& c) { return c.Samples(); }

// Decimal commas for the C++ global locale and, when installed, the C one.
struct TQtxCommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

}  // namespace

TEST_F(QTXColorLibTest, StandardAndBatchSectionsReadOnlyTheirOwnPrefix) {
  // The first section ends its lines with CR LF, the second with LF alone, and the last line has
  // no line end at all. Each section also carries keys of the wrong prefix, with values that would
  // show up in the checks if they were read.
  const std::string text =
      "QTX header line\r\nSTD_NAME=before any section\r\n"
      "[STANDARD_DATA 7]\r\nSTD_NAME=Bleu \xE9t\xE9\r\nBAT_NAME=wrong\r\nSTD_REFLPOINTS=3\r\nSTD_REFLINTERVAL=10\r\n"
      "STD_REFLLOW=400\r\nBAT_REFLLOW=500\r\nSTD_R=10,20,30\r\nSTD_X=95.047\r\nBAT_Y=1\r\nNOTE=kept\r\n"
      "[BATCH_DATA 2]\nBAT_NAME=Batch\nSTD_NAME=wrong\nBAT_REFLPOINTS=3\nBAT_REFLINTERVAL=10\nBAT_REFLLOW=400\n"
      "STD_R=1,1,1\nBAT_R=40,50,60\nBAT_Y=12.5\nSTD_X=3";
  TQTXColorLib lib;
  ASSERT_TRUE(lib.LoadFromFile(Write("two.qtx", text)));
  ASSERT_EQ(lib.Count(), 2);
  const TQTXColor& s = lib.Colors[0];
  EXPECT_EQ(s.Name, "Bleu \xC3\xA9t\xC3\xA9");  // ANSI in the file, UTF-8 inside
  EXPECT_EQ(s.Spectrum.Start(), 400);
  EXPECT_EQ(QtxSamples(s.Spectrum), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_FLOAT_EQ(s.X, 95.047f);
  // -1 marks a tristimulus value that was not given: the section does hold BAT_Y=1, but under the
  // other prefix.
  EXPECT_EQ(s.Y, -1.0f);
  EXPECT_EQ(s.Z, -1.0f);
  // The raw lines include the header and the keys that were not interpreted, here 1 header + 10
  // keys; the two lines ahead of the first section belong to no colour.
  ASSERT_EQ(s.Lines.size(), 11u);
  EXPECT_EQ(s.Lines.front(), "[STANDARD_DATA 7]");
  EXPECT_EQ(s.Lines.back(), "NOTE=kept");
  const TQTXColor& b = lib.Colors[1];
  EXPECT_EQ(b.Name, "Batch");
  EXPECT_EQ(QtxSamples(b.Spectrum), (std::vector<float>{0.4f, 0.5f, 0.6f}));
  EXPECT_EQ(b.X, -1.0f);
  EXPECT_FLOAT_EQ(b.Y, 12.5f);
  ASSERT_EQ(b.Lines.size(), 10u);
  EXPECT_EQ(b.Lines.front(), "[BATCH_DATA 2]");
  EXPECT_EQ(b.Lines.back(), "STD_X=3");
}

TEST_F(QTXColorLibTest, GridKeysInAnyOrderGive400To700Nm) {
  std::vector<std::string> keys = {"STD_REFLPOINTS=31", "STD_REFLINTERVAL=10", "STD_REFLLOW=400"};
  // next_permutation stops after the last order in sorting sequence, so it visits all 3! = 6
  // orders only when it starts from the sorted one.
  std::sort(keys.begin(), keys.end());
  std::string r;
  for (int k = 0; k < 31; ++k) r += std::to_string(k) + (k < 30 ? "," : "");
  int orders = 0;
  do {
    // The second pass writes "STD_REFLPOINTS=31,", so a trailing comma after the count has to be
    // accepted too.
    for (const char* comma : {"", ","}) {
      std::string text = "[STANDARD_DATA 1]\n";
      for (const auto& k : keys) text += k + (k.find("POINTS") != std::string::npos ? comma : "") + "\n";
      text += "STD_R=" + r + "\n";
      TQTXColorLib lib;
      ASSERT_TRUE(lib.LoadFromFile(Write("grid.qtx", text))) << text;
      const TSpectralCurveSingle& c = lib.Colors.at(0).Spectrum;
      EXPECT_EQ(c.Start(), 400) << text;
      EXPECT_EQ(c.End(), 700) << text;
      EXPECT_EQ(c.Step(), 10) << text;
      EXPECT_EQ(c.Count(), 31) << text;
      EXPECT_FLOAT_EQ(c.Sample(30), 0.3f) << text;
    }
    ++orders;
  } while (std::next_permutation(keys.begin(), keys.end()));
  EXPECT_EQ(orders, 6);
}

TEST_F(QTXColorLibTest, ReflectanceReadsPercentWithOrWithoutTrailingComma) {
  // A trailing comma must not count as a fourth value, which would exceed the three declared
  // points. Spaces are dropped even inside a number, so "1 00" reads as 100 percent, a sample of
  // 1.0.
  for (const char* r : {"12.5,50,100", "12.5,50,100,", " 12.5 , 50,1 00 "}) {
    TQTXColorLib lib;
    ASSERT_TRUE(lib.LoadFromFile(Write("r.qtx", Section("BAT", "x", r))));
    EXPECT_EQ(QtxSamples(lib.Colors.at(0).Spectrum), (std::vector<float>{0.125f, 0.5f, 1.0f})) << r;
  }
}

TEST_F(QTXColorLibTest, NumbersKeepTheirPointUnderACommaLocale) {
  // The new locale owns the facet and deletes it with its last reference, so there is no delete
  // here.
  const std::locale oldLocale = std::locale::global(std::locale(std::locale::classic(), new TQtxCommaDecimals));
  // Copied into a string because the buffer setlocale returns may be overwritten by the next call.
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  // Without that locale installed the call returns null and changes nothing; the C++ half of the
  // test still applies.
  std::setlocale(LC_ALL, "fr_FR.UTF-8");
  TQTXColorLib lib;
  const bool loaded = lib.LoadFromFile(Write("fr.qtx", Section("STD", "x", "12.5,50,100") + "STD_Z=1,088.83\r\n"));
  std::setlocale(LC_ALL, oldC.c_str());
  std::locale::global(oldLocale);
  // Checked after both locales are restored, since a failing ASSERT leaves the function at once
  // and would pass the decimal comma on to later tests.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(QtxSamples(lib.Colors.at(0).Spectrum), (std::vector<float>{0.125f, 0.5f, 1.0f}));
  // Commas in a tristimulus value are ignored, never a decimal point.
  EXPECT_FLOAT_EQ(lib.Colors[0].Z, 1088.83f);
}

TEST_F(QTXColorLibTest, IndexOfNameIgnoresAsciiCase) {
  TQTXColorLib lib;
  ASSERT_TRUE(lib.LoadFromFile(
      Write("n.qtx", Section("STD", "Red 1", "1,2,3") + Section("BAT", "Blue 12", "1,2,3") + Section("BAT", "blue 12", "1,2,3"))));
  // Two colours match here, at 1 and 2, and the lower index is returned. "Blue 1" below finds
  // nothing although "Blue 12" begins with it: the whole name has to match.
  EXPECT_EQ(lib.IndexOfName("BLUE 12"), 1);
  EXPECT_EQ(lib.IndexOfName("red 1"), 0);
  EXPECT_EQ(lib.IndexOfName("Blue 1"), -1);
  EXPECT_EQ(lib.IndexOfName("Green"), -1);
}

TEST_F(QTXColorLibTest, SecondLoadReplacesAndMissingFileKeeps) {
  TQTXColorLib lib = Kept();
  ASSERT_TRUE(lib.LoadFromFile(Write("b.qtx", Section("BAT", "b1", "1,2,3") + Section("BAT", "b2", "1,2,3"))));
  ASSERT_EQ(lib.Count(), 2);
  EXPECT_EQ(lib.Colors[0].Name, "b1");
  EXPECT_FALSE(lib.LoadFromFile((dir_ / "missing.qtx").string()));
  ASSERT_EQ(lib.Count(), 2);
  EXPECT_EQ(lib.Colors[1].Name, "b2");
  // An empty file is a library of no colours.
  ASSERT_TRUE(lib.LoadFromFile(Write("empty.qtx", "")));
  EXPECT_EQ(lib.Count(), 0);
}

TEST_F(QTXColorLibTest, RefusedFilesNameTheLineAndKeepTheLibrary) {
  const std::string head = "[STANDARD_DATA 1]\nSTD_NAME=x\n";  // lines 1 and 2
  const std::string grid = "STD_REFLPOINTS=3\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=400\n";  // lines 3 to 5
  struct {
    std::string text;
    // Counted from 1 over the whole file. A bad value is reported at its own line, while a section
    // without values is reported at its header, hence 1 and 7 in the last two cases.
    int line;
  } cases[] = {
      {head + grid + "STD_R=12.5,5O,100\n", 6},               // letter O in a value
      {head + grid + "STD_R=12.5,,100\n", 6},                 // an empty value
      {head + grid + "STD_R=1,2,3,4\n", 6},                   // beyond the declared points
      {head + grid + "STD_R=1,2\n", 6},                       // fewer than declared
      {head + "STD_R=1,2,3\n" + grid, 3},                     // values before the grid
      {head + grid + "STD_R=1,2,3\nSTD_REFLLOW=410\n", 7},    // grid after the values
      {head + "STD_REFLPOINTS=3x\n", 3},
      {head + "STD_REFLPOINTS=0\n", 3},
      {head + "STD_REFLPOINTS=1001\n", 3},
      {head + "STD_REFLPOINTS=99999999999\n", 3},
      {head + "STD_REFLPOINTS=3\nSTD_REFLINTERVAL=0\n", 4},
      {head + "STD_REFLPOINTS=3\nSTD_REFLINTERVAL=-10\n", 4},
      {head + "STD_REFLPOINTS=31\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=800\nSTD_R=" + std::string(30, '1') + "\n", 6},
      {head + grid + "STD_R=1,2,3\nSTD_X=9 5.0 4.7\n", 7},     // two decimal points once spaces go
      {head + grid + "STD_R=1,2,3\nSTD_Y=nan\n", 7},
      {head + grid, 1},                                        // a section without values
      {head + grid + "STD_R=1,2,3\n[BATCH]\nBAT_NAME=y\n", 7},  // the last section has none
  };
  // One library serves all the cases, so each refusal must leave "keep" in place for the next.
  TQTXColorLib lib = Kept();
  for (const auto& c : cases) {
    const std::string path = Write("bad.qtx", c.text);
    try {
      lib.LoadFromFile(path);
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const ERefusedValue& e) {
      EXPECT_NE(std::string(e.what()).find(path + ", line " + std::to_string(c.line) + ":"), std::string::npos)
          << e.what() << "\n" << c.text;
    }
    ASSERT_EQ(lib.Count(), 1) << c.text;
    EXPECT_EQ(lib.Colors[0].Name, "keep");
  }
}

TEST_F(QTXColorLibTest, ProgressGrowsAtMostHundredTimesAndEndsAtZero) {
  std::string text;
  // Six lines a section make 2400 lines, far more than the hundred calls allowed, so the load has
  // to skip most reports.
  for (int i = 0; i < 400; ++i) text += Section(i % 2 ? "STD" : "BAT", "c" + std::to_string(i), "1,2,3");
  std::vector<int> calls;
  TQTXColorLib lib;
  ASSERT_TRUE(lib.LoadFromFile(Write("big.qtx", text), [&](TQTXColorLib& sender, int percent) {
    EXPECT_EQ(&sender, &lib);
    calls.push_back(percent);
  }));
  EXPECT_EQ(lib.Count(), 400);
  // Guarantees that a value remains for calls.back() once the closing 0 is popped.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back(), 0);
  calls.pop_back();
  EXPECT_LE(calls.size(), 100u);
  // With less_equal as the order, equal neighbours count as unsorted, so this demands strictly
  // growing percentages: 3, 3 would fail.
  EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end(), std::less_equal<int>()));
  EXPECT_EQ(calls.back(), 100);  // the last header lies at 399 / 400 of the lines
  // A refused load closes the progress too.
  calls.clear();
  EXPECT_THROW(lib.LoadFromFile(Write("bad.qtx", "[x]\n"), [&](TQTXColorLib&, int p) { calls.push_back(p); }),
               ERefusedValue);
  // Exactly one call is expected, the closing 0, although the load leaves by an exception.
  EXPECT_EQ(calls, (std::vector<int>{0}));
}

TEST_F(QTXColorLibTest, LabComesFromTheSpectrumUnderTheSelection) {
  // Builds a section of 36 points, 380 to 730 nm, from a function giving the percentage at each
  // index.
  auto section = [](auto percent) {
    std::string r;
    for (int k = 0; k < 36; ++k) r += std::string(k ? "," : "") + std::to_string(percent(k));
    return "[STANDARD_DATA 1]\nSTD_REFLPOINTS=36\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=380\nSTD_R=" + r + "\n";
  };
  TQTXColorLib lib;
  // A perfect white, a half grey and a ramp from 10 to 80 percent. For the grey Y/Yn is 0.5, so L
  // = 116 x cbrt(0.5) - 16 = 76.07. The ramp is there because a flat spectrum stays neutral under
  // any illuminant and would not show a change of selection.
  ASSERT_TRUE(lib.LoadFromFile(Write("lab.qtx", section([](int) { return 100; }) + section([](int) { return 50; }) +
                                                    section([](int k) { return 10 + 2 * k; }))));
  ASSERT_EQ(lib.Count(), 3);
  EXPECT_NEAR(lib.Colors[0].L, 100.0f, 0.01f);
  EXPECT_NEAR(lib.Colors[0].A, 0.0f, 0.02f);
  EXPECT_NEAR(lib.Colors[0].B, 0.0f, 0.02f);
  // The half grey of the colorimetry tests under D65 / 2 degrees.
  EXPECT_NEAR(lib.Colors[1].L, 76.07f, 0.005f);

  // Lab stays that of the loading selection until ComputeLab runs again.
  const TQTXColor& ramp = lib.Colors[2];
  // Taken as a copy, because ramp refers into the library and ComputeLab rewrites its B.
  const float b = ramp.B;
  SelectIlluminantObserver(IlluminantA, 10);
  EXPECT_EQ(ramp.B, b);
  lib.ComputeLab();
  float el, ea, eb;
  ASSERT_TRUE(SpectrumToLab(ramp.Spectrum, el, ea, eb));
  EXPECT_EQ(ramp.L, el);
  EXPECT_EQ(ramp.A, ea);
  EXPECT_EQ(ramp.B, eb);
  // Proves that the new selection really moves the ramp; otherwise the equalities above could hold
  // with stale Lab values.
  EXPECT_GT(std::abs(ramp.B - b), 1.0f);
}

TEST_F(QTXColorLibTest, ToColorLibListKeepsOrderSpectraAndTheSelection) {
  TQTXColorLib lib;
  ASSERT_TRUE(lib.LoadFromFile(Write(
      "three.qtx", Section("STD", "one", "10,20,30") + Section("BAT", "two", "40,50,60") + Section("BAT", "three", "90,80,70"))));
  // Selected after loading, so the Lab stored in lib.Colors still belongs to the earlier
  // selection. The list has to carry Lab worked out afresh, which is why the expected values below
  // come from SpectrumToLab and not from the library's own fields.
  SelectIlluminantObserver(IlluminantF11, 10);
  const TColorLibList list = lib.ToColorLibList();
  ASSERT_EQ(list.size(), 3u);
  const char* names[] = {"one", "two", "three"};
  for (std::size_t i = 0; i < 3; ++i) {
    const TColorLib& e = *list[i];
    EXPECT_EQ(e.Name, names[i]);
    ASSERT_NE(e.Spectrum, nullptr) << i;
    EXPECT_FALSE(e.Spectrum->IsByteCurve());
    EXPECT_EQ(e.Spectrum->Start(), 400);
    EXPECT_EQ(e.Spectrum->Count(), 3);
    EXPECT_EQ(e.Spectrum->Sample(2), lib.Colors[i].Spectrum.Sample(2));
    EXPECT_EQ(e.Illuminant, IlluminantF11);
    EXPECT_EQ(e.Observer, 10);
    float l, a, b;
    SpectrumToLab(lib.Colors[i].Spectrum, l, a, b);
    // Compared as float, the type SpectrumToLab delivers, so that the equality can be exact.
    EXPECT_EQ(static_cast<float>(e.L), l);
    EXPECT_EQ(static_cast<float>(e.A), a);
    EXPECT_EQ(static_cast<float>(e.B), b);
  }
}
