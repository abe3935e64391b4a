/*
 * Checks the colour library behind the picker: adding, renaming, deleting, clipboard work,
 * sorting, searching and file handling. TPickerLibrary edits a list that the caller owns, and the
 * tests inspect that list directly after each action. Questions, redraws and the stored file name
 * go out through the callbacks Ask, Refresh and StoreFileName, which the tests replace with
 * recorders. The free functions for hue, colour range and nearest colours are checked against
 * worked values or a straightforward calculation done in the test.
 */
#include "colourtools/PickerLibrary.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "colour/CMProfile.h"
#include "colour/ColourDifference.h"
#include "colour/StandardProfile.h"

namespace {

const TCMProfile& LibraryTestProfile() {
  // Made once and shared by the hue sort and the nearest search.
  static const std::unique_ptr<TCMProfile> p = [] {
    auto profile = std::make_unique<TCMProfile>();
    profile->LoadFromBytes(MakeStandardProfileBytes(true, 17), StandardProfileFileName, 0);
    return profile;
  }();
  return *p;
}

// An entry whose spectrum is one sample holding mark (no spectrum for a negative mark).
std::unique_ptr<TColorLib> LibraryTestEntry(const std::string& name, float mark, long double L = 50) {
  auto e = std::make_unique<TColorLib>();
  e->Name = name;
  e->L = L;
  if (mark >= 0) {
    auto s = std::make_unique<TSpectralCurveSingle>();
    // A grid whose start and end are equal has one sample. That is enough for a mark telling which
    // entry's spectrum is which after a move.
    s->SetGrid(400, 400, 10);
    s->SetCount(1);
    s->SetSample(0, mark);
    e->Spectrum = std::move(s);
  }
  return e;
}

// One row of the editing table: the list before, the action, the answers given to its questions,
// and what must have been asked, left and redrawn.
struct TLibraryTestRow {
  const char* Behaviour;
  // Name and spectrum mark of each entry. A mark below zero stands for an entry without a
  // spectrum, both here and in Expected.
  std::vector<std::pair<std::string, float>> Start;
  std::function<void(TPickerLibrary&)> Action;
  // Used from the front, one for each question.
  std::vector<bool> Answers;
  std::vector<std::string> ExpectedQuestions;
  std::vector<std::pair<std::string, float>> Expected;
  // Counts exact calls, so a redundant redraw fails the row just as a missing one does.
  int ExpectedRefreshes;
};

}  // namespace

// Every row gets its own list and library, so rows cannot affect each other. The marks make the
// test notice a spectrum that ends up on the wrong name, which names alone would hide. An entry
// replaced by a measured-free Lab colour loses its spectrum, as B does with mark -1.
TEST(PickerLibrary, EditsKeepNamesSpectraAndOrderAsAnswered) {
  const std::vector<std::pair<std::string, float>> abc = {{"A", 0.1f}, {"B", 0.2f}, {"C", 0.3f}};
  const std::vector<TLibraryTestRow> rows = {
      {"add with an existing name and No changes nothing",
       abc,
       [](TPickerLibrary& l) { l.Add(nullptr, "A", {60, 1, 1}); },
       {false},
       {"Remplace color A"},
       abc,
       1},
      {"add with an existing name and Yes replaces it in place",
       abc,
       [](TPickerLibrary& l) { l.Add(nullptr, "B", {60, 1, 1}); },
       {true},
       {"Remplace color B"},
       {{"A", 0.1f}, {"B", -1}, {"C", 0.3f}},
       1},
      {"add with a new name appends",
       abc,
       [](TPickerLibrary& l) { l.Add(nullptr, "D", {60, 1, 1}); },
       {},
       {},
       {{"A", 0.1f}, {"B", 0.2f}, {"C", 0.3f}, {"D", -1}},
       1},
      {"rename to its own name asks already exists",
       abc,
       [](TPickerLibrary& l) { EXPECT_EQ(l.Rename(1, "B"), TLibraryOutcome::Unchanged); },
       {false},
       {"A color B already exists, do you still want to use this name ?"},
       abc,
       0},
      {"rename to a new name",
       abc,
       [](TPickerLibrary& l) { l.Rename(0, "Z"); },
       {},
       {},
       {{"Z", 0.1f}, {"B", 0.2f}, {"C", 0.3f}},
       1},
      {"rename without a selection",
       abc,
       [](TPickerLibrary& l) { EXPECT_EQ(l.Rename(-1, "Z"), TLibraryOutcome::NeedsSelection); },
       {},
       {},
       abc,
       0},
      {"deleting a checked entry keeps every other spectrum",
       abc,
       [](TPickerLibrary& l) { l.Delete({false, true, false}, -1); },
       {},
       {},
       {{"A", 0.1f}, {"C", 0.3f}},
       1},
      {"a selected unchecked entry is not deleted while another is checked",
       abc,
       [](TPickerLibrary& l) { l.Delete({false, false, true}, 0); },
       {},
       {},
       {{"A", 0.1f}, {"B", 0.2f}},
       1},
      {"delete without checks removes the selected entry",
       abc,
       [](TPickerLibrary& l) { l.Delete({false, false, false}, 0); },
       {},
       {},
       {{"B", 0.2f}, {"C", 0.3f}},
       1},
      {"cut of two checked entries then paste puts them at the end",
       abc,
       [](TPickerLibrary& l) {
         // Both entries leave the list and come back at its end in their old relative order,
         // spectra included: A, B, C becomes B, A, C.
         EXPECT_TRUE(l.Cut({true, false, true}));
         l.Paste();
       },
       {},
       {},
       {{"B", 0.2f}, {"A", 0.1f}, {"C", 0.3f}},
       1},
      {"paste over an existing name asks and overwrites on Yes",
       abc,
       [](TPickerLibrary& l) {
         l.Copy({true, false, false});
         // Dropping the listed spectrum after the copy shows that the clipboard has its own:
         // pasting over A with Yes must bring mark 0.1 back.
         l.List()[0]->Spectrum.reset();
         l.Paste();
       },
       {true},
       {"Remplace color A"},
       abc,
       0},
      {"copy with nothing checked keeps the clipboard empty",
       abc,
       [](TPickerLibrary& l) {
         // The false result tells the caller that nothing was checked.
         EXPECT_FALSE(l.Copy({false, false, false}));
         EXPECT_TRUE(l.Clipboard().empty());
       },
       {},
       {},
       abc,
       0},
      {"sort by name uses byte order",
       {{"b", 0.1f}, {"B", 0.2f}, {"a", 0.3f}},
       [](TPickerLibrary& l) { l.SortByName(); },
       {},
       {},
       {{"B", 0.2f}, {"a", 0.3f}, {"b", 0.1f}},
       1},
      {"new asks and on Cancel keeps the library",
       abc,
       [](TPickerLibrary& l) { l.New(); },
       {false},
       {"Do you really want to clear the color list?"},
       abc,
       0},
      {"new asks and on OK empties it",
       abc,
       [](TPickerLibrary& l) {
         // A name is set first so that clearing it can be seen. Once it is empty, the next save
         // has to ask for one.
         l.FileName = "x.clr";
         l.New();
         EXPECT_TRUE(l.FileName.empty());
         EXPECT_TRUE(l.SaveNeedsName());
       },
       {true},
       {"Do you really want to clear the color list?"},
       {},
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Behaviour);
    TColorLibList list;
    for (const auto& [name, mark] : row.Start) list.push_back(LibraryTestEntry(name, mark));
    // The library works on this very list, so the checks below read the list and not the library.
    TPickerLibrary library(list);
    std::deque<bool> answers(row.Answers.begin(), row.Answers.end());
    std::vector<std::string> asked;
    int refreshes = 0;
    library.Ask = [&](const std::string& q) {
      asked.push_back(q);
      // A question beyond the prepared answers gets No. It has been recorded by then, so the
      // comparison of questions fails the row.
      if (answers.empty()) return false;
      const bool a = answers.front();
      answers.pop_front();
      return a;
    };
    library.Refresh = [&] { ++refreshes; };
    row.Action(library);
    EXPECT_EQ(asked, row.ExpectedQuestions);
    EXPECT_EQ(refreshes, row.ExpectedRefreshes);
    // Stops the test on a wrong size, since the loop below indexes Expected by the list's
    // positions.
    ASSERT_EQ(list.size(), row.Expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i]->Name, row.Expected[i].first);
      if (row.Expected[i].second < 0) {
        EXPECT_FALSE(list[i]->Spectrum) << i;
      } else {
        ASSERT_TRUE(list[i]->Spectrum) << i;
        EXPECT_FLOAT_EQ(list[i]->Spectrum->Sample(0), row.Expected[i].second);
      }
    }
  }
}

TEST(PickerLibrary, FindIgnoresCaseAndTakesTheFirstContainingEntry) {
  // Both names contain "ble" once case is ignored. Swapping them shows that position in the list
  // decides, not the spelling: index 1 wins either way, after "Rouge" is passed over.
  for (const auto& [first, second] : {std::pair{"Bleu nuit", "Câble"}, std::pair{"Câble", "Bleu nuit"}}) {
    TColorLibList list;
    list.push_back(LibraryTestEntry("Rouge", -1));
    list.push_back(LibraryTestEntry(first, -1));
    list.push_back(LibraryTestEntry(second, -1));
    TPickerLibrary library(list);
    EXPECT_EQ(library.Find("ble"), std::optional<std::size_t>(1));
    EXPECT_EQ(library.Find("BLE"), std::optional<std::size_t>(1));
    EXPECT_EQ(library.Find("vert"), std::nullopt);
  }
}

TEST(PickerLibrary, HueFollowsTheHandWorkedValues) {
  EXPECT_DOUBLE_EQ(PickerHue(255, 0, 0), 0);
  EXPECT_DOUBLE_EQ(PickerHue(0, 255, 0), 120);
  EXPECT_DOUBLE_EQ(PickerHue(0, 0, 255), 240);
  // A grey has equal components and so no spread to divide by; its hue is defined as 0.
  EXPECT_DOUBLE_EQ(PickerHue(128, 128, 128), 0);
  // R max 99, B = 128 x 99 / 255 = 49.694; (0 - 49.694) x 60 / 99 = -30.118, + 360.
  EXPECT_NEAR(PickerHue(255, 0, 128), 329.882, 0.001);
}

TEST(PickerLibrary, HueSortOrdersByScreenHueWithoutRefreshing) {
  TColorLibList list;
  auto add = [&](const char* name, long double L, long double a, long double b) {
    auto e = LibraryTestEntry(name, -1, L);
    e->A = a;
    e->B = b;
    list.push_back(std::move(e));
  };
  // Added in the reverse of the expected order, so a sort that does nothing fails.
  add("blue", 32, 79, -108);
  add("green", 88, -86, 83);
  add("red", 55, 60, 70);  // an orange red, clear of the wrap at 360
  TPickerLibrary library(list);
  int refreshes = 0;
  library.Refresh = [&] { ++refreshes; };
  library.SortByHue(&LibraryTestProfile());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Name, "red");
  EXPECT_EQ(list[1]->Name, "green");
  EXPECT_EQ(list[2]->Name, "blue");
  // Unlike the sort by name, which refreshes once, this sort leaves the redraw to its caller.
  EXPECT_EQ(refreshes, 0);
}

TEST(PickerLibrary, ColourRangeWithThresholdZeroListsOnlyTheIdenticalEntry) {
  TColorLibList list;
  for (float L : {49.9f, 50.0f, 50.1f}) {
    auto e = LibraryTestEntry("L" + std::to_string(L), 0.5f, L);
    // -3.25 is exact in binary, so the float passed to ColourRange equals this long double and the
    // difference can be exactly 0.
    e->A = -3.25L;
    e->B = 10;
    list.push_back(std::move(e));
  }
  // The threshold is inclusive: a difference of 0 passes a limit of 0, while the neighbours 0.1
  // away in lightness do not.
  const TColorLibList none = ColourRange(list, 50, -3.25f, 10, 0);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0]->Name, list[1]->Name);
  // The source entries have spectra, but the result holds entries of its own with only the colour.
  EXPECT_FALSE(none[0]->Spectrum);
  EXPECT_EQ(ColourRange(list, 50, -3.25f, 10, 10).size(), 3u);
  EXPECT_EQ(ColourRangeLabel(50, -3.25f, 10), "L=50.00   a=-3.25   b=10.00   ");
}

TEST(PickerLibrary, GradientChoiceNeedsOneOrTwoComponents) {
  // The three bits run through all eight combinations. Only 0, with nothing chosen, and 7, with
  // all three chosen, are refused.
  for (int mask = 0; mask < 8; ++mask) {
    const int n = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
    EXPECT_EQ(GradientChoiceValid(mask & 1, mask & 2, mask & 4), n == 1 || n == 2) << mask;
  }
}

TEST(PickerLibrary, NearestSearchWithoutThresholdTakesTheFirstByDifferenceWhateverTheGamutBox) {
  const TCMProfile& p = LibraryTestProfile();
  TColorLibList list;
  for (int i = 0; i < 30; ++i) {
    // Lightness climbs from 20 to 92.5 while a swings between signs with growing size, up to -112
    // and 116, so the list covers both muted and extreme colours.
    auto e = LibraryTestEntry("c" + std::to_string(i), -1, 20 + i * 2.5L);
    e->A = (i % 2 ? 1 : -1) * i * 4.0L;  // some far outside the printer gamut
    e->B = i * 3.0L;
    list.push_back(std::move(e));
  }
  const TPickerLab colour{60, 10, 30};
  // The expected ranking is worked out by hand: difference first, list index second.
  std::vector<std::pair<float, int>> byDifference;
  for (int i = 0; i < 30; ++i)
    byDifference.emplace_back(DeltaE2000(60, 10, 30, static_cast<double>(list[i]->L), static_cast<double>(list[i]->A),
                                         static_cast<double>(list[i]->B), 1, 1, 1),
                              i);
  // A stable sort keeps entries with equal differences in list order, which is the order the
  // search must give as well.
  std::stable_sort(byDifference.begin(), byDifference.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(byDifference[i].second);
  // With the threshold switched off, the value 5 and the gamut flag must have no effect, so this
  // call and the next expect the same twenty indices.
  EXPECT_EQ(NearestLibraryColours(p, list, colour, 20, false, 5, true), expected);
  EXPECT_EQ(NearestLibraryColours(p, list, colour, 20, false, 5, false), expected);
  // With the threshold switched on, the gamut flag does count, and each index returned must name a
  // colour the printer can reach.
  for (std::int32_t i : NearestLibraryColours(p, list, colour, 20, true, 30, true)) {
    const TColorLib& c = *list[static_cast<std::size_t>(i)];
    EXPECT_TRUE(p.IsLabInGamut(static_cast<float>(c.L), static_cast<float>(c.A), static_cast<float>(c.B)));
  }
}

TEST(PickerLibrary, ReproductionErrorOfFiveIsPurpleAndAboveFiveRed) {
  EXPECT_EQ(ReproductionErrorColour(2.0f), TDeltaELabelColour::Black);
  EXPECT_EQ(ReproductionErrorColour(2.01f), TDeltaELabelColour::Purple);
  // The upper limit belongs to purple: exactly 5 is not yet red.
  EXPECT_EQ(ReproductionErrorColour(5.0f), TDeltaELabelColour::Purple);
  EXPECT_EQ(ReproductionErrorColour(5.01f), TDeltaELabelColour::Red);
}

TEST(PickerLibrary, PrintingFromTheSearchChecksExactlyTheTickedResults) {
  // The ticks follow the order of the results, not of the library. Results 4 and 2 are ticked and
  // 0 is not, so of five entries the flags at 2 and 4 are set.
  EXPECT_EQ(CheckedFromResults(5, {4, 0, 2}, {true, false, true}),
            (std::vector<bool>{false, false, true, false, true}));
}

TEST(PickerLibrary, OpeningATruncatedFileKeepsTheLibraryAndTheSettingsKey) {
  // The process number keeps test runs going on at the same time out of each other's files.
  const auto folder = std::filesystem::temp_directory_path() / ("picker-library-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string good = (folder / "good.clr").string(), cut = (folder / "cut.clr").string();
  TColorLibList saved;
  saved.push_back(LibraryTestEntry("Saved", 0.4f));
  saved.push_back(LibraryTestEntry("Other", -1));
  ASSERT_TRUE(SaveColorLibFile(saved, good));
  std::vector<char> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Guards the subtraction below, which is unsigned and would wrap to a huge length for a file
  // shorter than ten bytes.
  ASSERT_GT(bytes.size(), 12u);
  {
    // The inner block closes the stream, so the shortened file is fully written before Open reads
    // it.
    std::ofstream out(cut, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 10));
  }

  TColorLibList list;
  list.push_back(LibraryTestEntry("Kept", 0.7f));
  TPickerLibrary library(list);
  library.FileName = "before.clr";
  std::vector<std::string> stored;
  library.StoreFileName = [&](const std::string& f) { stored.push_back(f); };
  std::string error;
  EXPECT_FALSE(library.Open(cut, error));
  EXPECT_FALSE(error.empty());
  // A failed load must leave everything as it was: the entry, the current file name and the stored
  // setting. Reading straight into the live list would lose "Kept".
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Name, "Kept");
  EXPECT_EQ(library.FileName, "before.clr");
  EXPECT_TRUE(stored.empty());

  error.clear();
  EXPECT_TRUE(library.Open(good, error)) << error;
  // Opening replaces the list; appending would give three entries.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Name, "Saved");
  EXPECT_EQ(library.FileName, good);
  // Exactly one store, from the successful load.
  EXPECT_EQ(stored, std::vector<std::string>{good});
  std::filesystem::remove_all(folder);
}
