/*
 * Checks the import and export of WIF weaving drafts against a second, independent reading of the
 * same text. One DraftOf parses the text into a TDraft, the other unfolds the repeats of a fabric
 * document into the same form, and the tests compare raised cells and thread colours of both.
 * Inputs are shared sample files, texts built in code and fabrics set up by hand that go through
 * export and back. A scripted user interface collects messages, whose number tells a refusal or a
 * notice from silent success. Tests that need the shared folder skip without it, or fail when CI
 * is set.
 */
#include "document/formats/WifFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

// --- A small reader of its own: what the file's sections say, thread by thread.
struct TDraft {
  int ends = 0, picks = 0;
  // True means the end lies above the pick. Both DraftOf functions write the cells out thread by
  // thread, with repeats unfolded, so two drafts can be compared directly.
  std::vector<std::vector<bool>> raised;  // [pick][end]
  // Set when the text switches its colour table on. The overload for documents fills the colour
  // lists but leaves this false, so the tests ask the draft made from the text.
  bool colours = false;
  std::vector<TColor> endColours, pickColours;
};

std::string Up(std::string s) {
  // Without the cast a byte above 127, such as an accented letter in a title, could reach toupper
  // as a negative value, which is undefined behaviour.
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Strip(const std::string& s) {
  // The carriage return is in the set because getline leaves it at the end of a CRLF line. A
  // string of nothing but blanks gives an empty one.
  auto a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
std::vector<int> Ints(const std::string& s) {
  std::vector<int> out;
  std::stringstream in(s);
  std::string item;
  // Empty items are dropped, so an empty value gives an empty list. stoi stops at the first
  // character that is not part of the number, so "4 ; point turns here" still reads as 4.
  while (std::getline(in, item, ','))
    if (!Strip(item).empty()) out.push_back(std::stoi(item));
  return out;
}

// Gathers the entries by section, works out which shafts each pick names, raises the ends threaded
// on them and then looks up the colours. Section and key names are upper-cased, and emplace
// ignores a key that comes a second time. The parsing shares nothing with the importer, so a
// mistake there cannot cancel itself out in the comparison.
TDraft DraftOf(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> ini;  // first value of a key counts
  std::string section;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Strip(line);
    if (line.size() > 1 && line[0] == '[') {
      // The length leaves out the opening bracket: in "[TEXT]" the closing one is at 5, so 4
      // characters are taken from position 1.
      section = Up(line.substr(1, line.find(']') - 1));
      continue;
    }
    auto eq = line.find('=');
    if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
    ini[section].emplace(Up(Strip(line.substr(0, eq))), Strip(line.substr(eq + 1)));
  }
  // A section is on when [CONTENTS] gives it one of these spellings. A name missing there reads as
  // an empty string and so as off.
  auto on = [&](const char* s) {
    std::string v = ini["CONTENTS"][s];
    for (auto& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v == "true" || v == "yes" || v == "on" || v == "1";
  };
  // The map is sorted by thread number, which the rbegin calls below rely on to find the highest
  // one.
  auto numbered = [&](const char* s) {
    std::map<int, std::vector<int>> out;
    for (auto& [k, v] : ini[s]) out[std::stoi(k)] = Ints(v);
    return out;
  };
  TDraft t;
  auto threading = numbered("THREADING");
  // [WARP] and [WEFT] Threads count the threads; without them the entries do.
  auto threads = [&](const char* dir) { return ini[dir].count("THREADS") ? std::stoi(ini[dir]["THREADS"]) : 0; };
  // The thread count wins over the entries: with Threads=10 and six threading entries there are
  // ten ends, the last four on no shaft. Without a count, entries 1 to 3 make three ends.
  t.ends = threads("WARP") > 0 ? threads("WARP") : threading.rbegin()->first;
  std::map<int, std::vector<int>> lifts;
  if (on("LIFTPLAN")) {
    lifts = numbered("LIFTPLAN");
  } else {
    auto tie = numbered("TIEUP");
    // The shafts of a pick are the tie-ups of its treadles joined: treadles 1 and 3, tied to 1,2
    // and 3,4, give shafts 1 to 4. A shaft named twice does no harm, as the list goes into a set
    // later.
    for (auto& [p, treadles] : numbered("TREADLING"))
      for (int tr : treadles) lifts[p].insert(lifts[p].end(), tie[tr].begin(), tie[tr].end());
  }
  t.picks = threads("WEFT") > 0 ? threads("WEFT") : lifts.rbegin()->first;
  std::string shed = ini["WEAVING"]["RISING SHED"];
  // A file without this key counts as a rising shed; it takes an explicit no to turn the lifts
  // over.
  const bool sinking = !shed.empty() && (Up(shed) == "FALSE" || Up(shed) == "NO" || shed == "0" || Up(shed) == "OFF");
  t.raised.assign(std::size_t(t.picks), std::vector<bool>(std::size_t(t.ends)));
  for (int p = 1; p <= t.picks; ++p) {
    // Indexing creates an empty list for a pick without an entry, so picks up to the thread count
    // exist even when the file says nothing about them. Shaft 0 stands for none and is taken out.
    std::set<int> up(lifts[p].begin(), lifts[p].end());
    up.erase(0);
    for (int e = 1; e <= t.ends; ++e) {
      bool r = false;
      for (int s : threading[e]) r = r || (s > 0 && up.count(s));
      // The turning over is limited to threaded ends. With shafts 1 and 2 sinking, an end on shaft
      // 3 comes up, but an end on no shaft stays down; a plain inversion would raise it.
      const bool threaded = std::any_of(threading[e].begin(), threading[e].end(), [](int s) { return s > 0; });
      t.raised[std::size_t(p - 1)][std::size_t(e - 1)] = sinking && threaded ? !r : r;
    }
  }
  if (on("COLOR TABLE")) {
    t.colours = true;
    // Without a Range key the colour values are taken as 0 to 255 already.
    auto range = ini["COLOR PALETTE"].count("RANGE") ? Ints(ini["COLOR PALETTE"]["RANGE"]) : std::vector<int>{0, 255};
    auto table = numbered("COLOR TABLE");
    auto rgb = [&](int i) {
      auto c = table[i];
      // Maps the file's range to 0 to 255 with rounding: 500 in a range of 0 to 999 gives 127.6
      // and so 128.
      auto scale = [&](int v) { return std::uint8_t(std::lround((v - range[0]) * 255.0 / (range[1] - range[0]))); };
      return RGBColor(scale(c[0]), scale(c[1]), scale(c[2]));
    };
    auto colours = [&](const char* section, const char* dir, int fallback, int count, std::vector<TColor>& out) {
      // A colour list that [CONTENTS] does not switch on is left aside, and its threads take the
      // default colour.
      auto list = on(section) ? numbered(section) : std::map<int, std::vector<int>>{};
      int def = ini[dir].count("COLOR") ? Ints(ini[dir]["COLOR"])[0] : fallback;
      if (!table.count(def)) {
        // A default that is not in the table: the nearest entry, the lower on a tie.
        int best = table.begin()->first;
        // The map runs upward and the comparison is strict, so at equal distance the lower entry,
        // found first, stays: 5 among 1, 2 and 8 gives 2.
        for (auto& [k, v] : table)
          if (std::abs(k - def) < std::abs(best - def)) best = k;
        def = best;
      }
      // An entry with an empty value falls back to the default just like a missing one.
      for (int i = 1; i <= count; ++i) out.push_back(rgb(list.count(i) && !list[i].empty() ? list[i][0] : def));
    };
    // Without a Color key the warp falls back to table entry 1 and the weft to entry 2.
    colours("WARP COLORS", "WARP", 1, t.ends, t.endColours);
    colours("WEFT COLORS", "WEFT", 2, t.picks, t.pickColours);
  }
  return t;
}

// The same draft as the document holds it.
TDraft DraftOf(const TFabricDocument& d, int ends, int picks) {
  TDraft t;
  t.ends = ends;
  t.picks = picks;
  t.raised.assign(std::size_t(picks), std::vector<bool>(std::size_t(ends)));
  for (int p = 0; p < picks; ++p)
    for (int e = 0; e < ends; ++e) {
      // A negative shaft marks an end on no shaft and is sorted out before the peg plan is asked.
      // In the plan 0 is a raised point, and picks beyond its last row start over at the first.
      const int s = SequenceAt(d.Drafting, e, d.DraftingRepeat);
      t.raised[std::size_t(p)][std::size_t(e)] = s >= 0 && d.PegPoint(p % d.PegPlanPicks, s) == 0;
    }
  // The slot found is used as an index at once, so this function suits fabrics whose threads each
  // have a colour slot; a pick without weft has none.
  for (int e = 0; e < ends; ++e) t.endColours.push_back(d.WarpColours[SequenceAt(d.WarpSequence, e, d.WarpRepeat)]);
  for (int p = 0; p < picks; ++p) t.pickColours.push_back(d.WeftColours[SequenceAt(d.WeftSequence, p, d.WeftRepeat)]);
  return t;
}

std::vector<std::string> WifFiles(const std::string& folder) {
  std::vector<std::string> out;
  const fs::path dir = fs::path(WEAVE_SHARED_DATA_DIR) / "wif" / folder;
  // A missing folder gives an empty list instead of an exception, which leaves it to the macro
  // below to skip or fail.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".wif") out.push_back(e.path().string());
  // The directory iterator promises no order, so sorting keeps the runs alike.
  std::sort(out.begin(), out.end());
  return out;
}

// The shared files are part of the test run on the build machines: there a
// missing folder fails the test instead of skipping it.
#define SKIP_OR_FAIL_WITHOUT(files)                                                        \
  if ((files).empty()) {                                                                   \
    if (std::getenv("CI")) FAIL() << "shared WIF data missing under " WEAVE_SHARED_DATA_DIR; \
    GTEST_SKIP() << "no shared WIF data under " WEAVE_SHARED_DATA_DIR;                     \
  }

std::string Text(const std::string& path) { return ReadFileText(path).value_or(""); }

}  // namespace

TEST(WifFile, FilesOfOtherProgramsImportWithTheirOwnDrawdownAndColours) {
  std::vector<std::string> files;
  for (const char* folder : {"desired_basic_wif", "basic_wif", "large"})
    for (auto& f : WifFiles(folder)) files.push_back(f);
  SKIP_OR_FAIL_WITHOUT(files);
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    // A fresh module for each file, so nothing left by one import can help the next one pass.
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_TRUE(dm->LoadWarnings().empty());
    const TDraft want = DraftOf(Text(path));
    // The size comes from the file's own draft, so the document's repeats are unfolded over as
    // many ends and picks as the file describes.
    const TDraft got = DraftOf(dm->Doc(), want.ends, want.picks);
    EXPECT_EQ(got.raised, want.raised);
    if (want.colours) {
      EXPECT_EQ(got.endColours, want.endColours);
      EXPECT_EQ(got.pickColours, want.pickColours);
    }
    EXPECT_EQ(dm->UndoSet.DraftingRepeat, dm->Doc().DraftingRepeat) << "the import is the undo state";
  }
}

TEST(WifFile, LargeFilesKeepAllTheirShafts) {
  // The list serves to decide about skipping; the file under test is named below.
  auto files = WifFiles("large");
  SKIP_OR_FAIL_WITHOUT(files);
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWif((fs::path(WEAVE_SHARED_DATA_DIR) / "wif/large/32-shaft twill.wif").string()));
  EXPECT_EQ(dm->Doc().ShaftCount, 32);
  // The shaft count alone proves little: the rows of the peg plan must be 32 wide too, or the
  // upper shafts would have no points.
  EXPECT_EQ(dm->Doc().PegPlan.at(0).size(), 32u);
}

TEST(WifFile, BadFilesAreRefusedAndTheFabricStaysAsItWas) {
  auto files = WifFiles("bad_wif");
  SKIP_OR_FAIL_WITHOUT(files);
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    // A bad default colour is taken over by the nearest one (see below).
    if (fs::path(path).filename().string().rfind("default", 0) == 0) continue;
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.FabricFileName = "open.zqf";
    // A full copy taken before the import. The fields are held against it afterwards, because a
    // refusal must not leave the open fabric half replaced.
    const TFabricDocument before = d;
    TScopedScriptedUI ui;
    EXPECT_FALSE(dm->ImportWif(path));
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].find("WIF"), std::string::npos) << ui.Messages[0];
    EXPECT_EQ(d.FabricFileName, "open.zqf");
    EXPECT_EQ(d.ShaftCount, before.ShaftCount);
    EXPECT_EQ(d.DraftingRepeat, before.DraftingRepeat);
    EXPECT_EQ(d.PegPlan, before.PegPlan);
    EXPECT_TRUE(d.Drafting == before.Drafting);
    EXPECT_TRUE(d.WarpSequence == before.WarpSequence);
    EXPECT_TRUE(d.WeftSequence == before.WeftSequence);
    EXPECT_EQ(d.WarpColours, before.WarpColours);
  }
}

TEST(WifFile, FilesWithABadDefaultColourImportWithOneWarningAndTheNearestColour) {
  // Besides warn_wif this takes the files of bad_wif whose names begin with "default", the ones
  // the test above passes over.
  auto files = WifFiles("warn_wif");
  for (const auto& f : WifFiles("bad_wif"))
    if (fs::path(f).filename().string().rfind("default", 0) == 0) files.push_back(f);
  SKIP_OR_FAIL_WITHOUT(files);
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    ASSERT_EQ(dm->LoadWarnings().size(), 1u);
    EXPECT_NE(dm->LoadWarnings()[0].find("default"), std::string::npos);
    // DraftOf takes the nearest table entry by the same rule, so the substituted colours can be
    // compared in full.
    const TDraft want = DraftOf(Text(path));
    const TDraft got = DraftOf(dm->Doc(), want.ends, want.picks);
    EXPECT_EQ(got.raised, want.raised);
    EXPECT_EQ(got.endColours, want.endColours);
    EXPECT_EQ(got.pickColours, want.pickColours);
  }
}

TEST(WifFile, FlagsTakeTheWifSpellingsAndASinkingShedIsTurnedOver) {
  // The four flags in [CONTENTS] are spelled in four ways: On, TRUE, yes and 1.
  const std::string text =
      "[WIF]\nVersion=1.1\n[CONTENTS]\nWEAVING=On\nTHREADING=TRUE\nLIFTPLAN=yes\nTEXT=1\n"
      "[TEXT]\nTitle=sinking\n[WEAVING]\nShafts=2\nRising Shed=false\n"
      "[THREADING]\n1=1\n2=2\n3=0\n[LIFTPLAN]\n1=1\n2=\n";
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWifText(text)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto& d = dm->Doc();
  EXPECT_EQ(d.FabricFileName, "sinking");
  // End 3 is threaded on shaft 0, meaning none. It still counts toward the repeat and is stored as
  // -1.
  EXPECT_EQ(d.DraftingRepeat, 3);
  EXPECT_EQ(d.Drafting[2], -1);
  // Pick 1 lowers shaft 1, pick 2 (an empty list) lowers none.
  EXPECT_EQ(d.PegPlan, (TMatrix{{1, 0}, {0, 0}}));
  // Colours scaled from the file's range.
  const std::string ranged =
      "[CONTENTS]\nWEAVING=yes\nTHREADING=yes\nLIFTPLAN=yes\nCOLOR TABLE=yes\nCOLOR PALETTE=yes\n"
      "[COLOR PALETTE]\nRange=0,999\n[COLOR TABLE]\n1=999,0,500\n2=0,0,0\n[THREADING]\n1=1\n[LIFTPLAN]\n1=1\n";
  ASSERT_TRUE(dm->ImportWifText(ranged)) << (ui.Messages.empty() ? "" : ui.Messages.back());
  // No colour lists are given, so the warp takes entry 1 and the weft entry 2. Entry 1 is
  // 999,0,500, and its 500 scales to 128.
  EXPECT_EQ(dm->Doc().WarpColours[dm->Doc().WarpSequence[0]], RGBColor(255, 0, 128));
  EXPECT_EQ(dm->Doc().WeftColours[dm->Doc().WeftSequence[0]], RGBColor(0, 0, 0)) << "default weft colour 2";
  // The second argument is the opposite of the expected answer, so a function that merely handed
  // it back would fail here.
  for (const char* flag : {"true", "YES", "on", "1"}) EXPECT_TRUE(WifFlag(flag, false)) << flag;
  for (const char* flag : {"false", "No", "OFF", "0"}) EXPECT_FALSE(WifFlag(flag, true)) << flag;
}

TEST(WifFile, ExportThenImportOfOurOwnFabricIsLossless) {
  auto src = MakeDM();
  auto& s = src->Doc();
  // The C++ standard fixes the numbers this engine produces, so seed 24 gives the same fabric on
  // every platform.
  std::mt19937 rng(24);
  s.ShaftCount = 24;
  s.DraftingRepeat = 36;
  for (int i = 0; i < 36; ++i) s.Drafting[std::size_t(i)] = int(rng() % 24);
  s.PegPlanPicks = 10;
  ResizeMatrix(s.PegPlan, 10, 24, 1);
  for (int p = 1; p < 9; ++p)
    for (int k = 0; k < 24; ++k) s.PegPlan[std::size_t(p)][std::size_t(k)] = std::uint8_t(rng() % 2);
  std::fill(s.PegPlan[9].begin(), s.PegPlan[9].end(), 0);  // every shaft raised; pick 0 raises none
  s.WarpRepeat = 16;
  // The slots run backwards, so end 0 uses slot 15. A reader that mixed up thread numbers and slot
  // numbers would be noticed.
  for (int i = 0; i < 16; ++i) s.WarpSequence[std::size_t(i)] = std::uint8_t(15 - i);
  s.WeftRepeat = 4;
  // Uses slots 0, 5, 10 and 15 with gaps between them, so an import that packed the colours
  // together would fail the sequence check.
  for (int i = 0; i < 4; ++i) s.WeftSequence[std::size_t(i)] = std::uint8_t(i * 5);
  for (int k = 0; k < 16; ++k) {
    // Colourway 0 and the colours in use are set alike, so the fabric does not contradict itself.
    // Each slot gets its own shade, from 0 to 240 in red for the warp.
    s.ColourwayWarpColours[0][std::size_t(k)] = s.WarpColours[std::size_t(k)] = RGBColor(std::uint8_t(k * 16), 7, 200);
    s.ColourwayWeftColours[0][std::size_t(k)] = s.WeftColours[std::size_t(k)] = RGBColor(3, std::uint8_t(k * 15), 9);
  }
  s.FabricFileName = "twill24.zqf";
  // A cloth of four drafting repeats across and 20 picks along.
  s.TotalEnds = 144;
  s.FinishedLength = 1;
  s.WeftFinishedDensity = 20;
  // Called after the repeat lengths and the threads of the first repeat are in place, since these
  // are what gets repeated.
  src->RepeatAllSequences();

  const fs::path dir = fs::temp_directory_path() / ("wif-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "out.wif").string();
  // A longer file of the same name: nothing of it may survive the export.
  ASSERT_TRUE(WriteFileAtomic(path, std::string("[THREADING]\n999=3\n[PRIVATE OLD]\nx=1\n")));
  TScopedScriptedUI ui;
  ASSERT_TRUE(src->ExportWif(path));
  const std::string text = Text(path);
  EXPECT_EQ(text.find("999="), std::string::npos);
  EXPECT_EQ(text.find("PRIVATE OLD"), std::string::npos);
  EXPECT_NE(text.find("Title=twill24\r\n"), std::string::npos);

  auto dst = MakeDM();
  ASSERT_TRUE(dst->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto& d = dst->Doc();
  EXPECT_EQ(d.ShaftCount, 24);
  EXPECT_EQ(d.DraftingRepeat, 36);
  EXPECT_EQ(d.PegPlanPicks, 10);
  EXPECT_EQ(d.PegPlan, s.PegPlan);
  EXPECT_EQ(d.WarpRepeat, 16);
  EXPECT_EQ(d.WeftRepeat, 4);
  // 200 goes past the repeats of 36, 16 and 4, so the continuation of the sequences is compared
  // along with the first repeat.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(d.Drafting[std::size_t(i)], s.Drafting[std::size_t(i)]);
    EXPECT_EQ(d.WarpSequence[std::size_t(i)], s.WarpSequence[std::size_t(i)]);
    EXPECT_EQ(d.WeftSequence[std::size_t(i)], s.WeftSequence[std::size_t(i)]);
  }
  // The colours of the slots in use (a WIF holds no others).
  for (int k = 0; k < 16; ++k) EXPECT_EQ(d.WarpColours[std::size_t(k)], s.WarpColours[std::size_t(k)]);
  for (int k : {0, 5, 10, 15}) EXPECT_EQ(d.WeftColours[std::size_t(k)], s.WeftColours[std::size_t(k)]) << k;
  // 144 ends are four drafting repeats and 20 picks are two rounds of the peg plan, so the cells
  // are compared beyond a single repeat.
  EXPECT_EQ(DraftOf(text).raised, DraftOf(s, 144, 20).raised) << "other programs see the same drawdown";
  fs::remove_all(dir);
}

namespace {

// Ends and picks as rows of 'X' (raised) and '.', pick by pick.
std::vector<std::string> Cells(const TDraft& t) {
  std::vector<std::string> rows;
  for (const auto& pick : t.raised) {
    std::string row;
    for (bool up : pick) row += up ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Red is k - 1, so the 236 entries differ from one another and an index that is off by one gives
// another colour. Entry 3, for instance, is 2, 9, 253.
TColor TableColour(int k) { return RGBColor(std::uint8_t(k - 1), std::uint8_t(k * 3 % 256), std::uint8_t(256 - k)); }

// In the shape of another program's export: a sinking shed, a 236-entry
// colour table, a title stored with its Windows folder in CP1252, comments,
// a private section that [CONTENTS] does not name, and thread counts larger
// than the entries (trailing unthreaded ends and empty picks).
std::string OtherProgramsWif() {
  // The title's \xE9 is a single CP1252 byte; the escape ends there because the s after it is not
  // a hex digit. The private section holds 1=99, which looks like a thread entry and would show if
  // it slipped into another section.
  std::string t =
      "; draft exported by another weaving program\r\n"
      "[WIF]\r\nVersion=1.1\r\nDate=March 3, 2009\r\nDevelopers=someone@example.com\r\n"
      "Source Program=Other Weaver\r\nSource Version=7.0\r\n\r\n"
      "[CONTENTS]\r\nCOLOR PALETTE=true\r\nTEXT=true\r\nWEAVING=true\r\nWARP=true\r\nWEFT=true\r\n"
      "COLOR TABLE=true\r\nTHREADING=true\r\nTIEUP=true\r\nTREADLING=true\r\nWARP COLORS=true\r\nWEFT COLORS=true\r\n\r\n"
      "[TEXT]\r\nTitle=C:\\Users\\Weaver\\Documents\\Drafts\\R\xE9seda v1.2\r\n\r\n"
      "[WEAVING]\r\nShafts=4\r\nTreadles=4\r\nRising Shed=no\r\n\r\n"
      "[WARP]\r\nThreads=10\r\nColor=3\r\nUnits=centimeters\r\n\r\n"
      "[WEFT]\r\nThreads=8\r\nColor=236\r\n\r\n"
      "[COLOR PALETTE]\r\nEntries=236\r\nRange=0,255\r\n\r\n[COLOR TABLE]\r\n";
  for (int k = 1; k <= 236; ++k) {
    const TColor c = TableColour(k);
    t += std::to_string(k) + "=" + std::to_string(RedOf(c)) + "," + std::to_string(GreenOf(c)) + "," +
         std::to_string(BlueOf(c)) + "\r\n";
  }
  // Six ends of ten are threaded and five picks of eight are trodden, and the colour lists are
  // shorter still, so the rest has to come from thread counts and default colours. The remark
  // after 4=4 must not spoil the value.
  t += "\r\n[THREADING]\r\n1=1\r\n2=2\r\n3=3\r\n4=4 ; point turns here\r\n5=1\r\n6=2\r\n\r\n"
       "[TIEUP]\r\n1=1,2\r\n2=2,3\r\n3=3,4\r\n4=4,1\r\n\r\n"
       "[TREADLING]\r\n1=1\r\n2=2\r\n3=3\r\n4=4\r\n5=1,3\r\n\r\n"
       "[WARP COLORS]\r\n1=10\r\n2=10\r\n3=200\r\n\r\n"
       "[WEFT COLORS]\r\n1=5\r\n\r\n"
       "[PRIVATE OTHER WEAVER]\r\nZoom=3\r\n1=99\r\n";
  return t;
}

}  // namespace

TEST(WifFile, AnotherProgramsFileComesInWholeCellByCell) {
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWifText(OtherProgramsWif())) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  EXPECT_TRUE(dm->LoadWarnings().empty());
  const auto& d = dm->Doc();
  EXPECT_EQ(d.FabricFileName, "R\xC3\xA9seda v1.2") << "base name, UTF-8, nothing cut after the last dot";
  // The repeats follow Threads=10 and Threads=8, not the six and five entries present.
  EXPECT_EQ(d.DraftingRepeat, 10);
  EXPECT_EQ(d.WeftRepeat, 8);
  // Sinking shed: the tied shafts go down, the others are raised; ends 7 to 10 are on no shaft.
  const std::vector<std::string> drawdown = {
      "..XX......",  // treadle 1 sinks shafts 1, 2
      "X..XX.....",  // 2: 2, 3
      "XX..XX....",  // 3: 3, 4
      ".XX..X....",  // 4: 4, 1
      "..........",  // 1 and 3: all four sink
      "XXXXXX....",  // no treadle: nothing sinks
      "XXXXXX....",
      "XXXXXX....",
  };
  EXPECT_EQ(Cells(DraftOf(d, 10, 8)), drawdown);
  const TDraft got = DraftOf(d, 10, 8);
  // Starts from the default colours, 3 for the warp and 236 for the weft, and then puts in the
  // threads that have an entry of their own.
  std::vector<TColor> ends(10, TableColour(3)), picks(8, TableColour(236));
  ends[0] = ends[1] = TableColour(10);
  ends[2] = TableColour(200);
  picks[0] = TableColour(5);
  EXPECT_EQ(got.endColours, ends);
  EXPECT_EQ(got.pickColours, picks);
}

TEST(WifFile, EntriesPastTheThreadCountAreRefusedUnlessTheySayNothing) {
  // The bodies below are appended to this head, which fixes two ends and two picks. An entry for
  // thread 3 or later contradicts that count unless it is empty or 0.
  const std::string head =
      "[CONTENTS]\nWEAVING=yes\nWARP=yes\nWEFT=yes\nTHREADING=yes\nLIFTPLAN=yes\nCOLOR TABLE=yes\n"
      "WARP COLORS=yes\nWEFT COLORS=yes\n[WEAVING]\nShafts=2\n[WARP]\nThreads=2\n[WEFT]\nThreads=2\n"
      "[COLOR TABLE]\n1=0,0,0\n2=255,255,255\n";
  struct TCase {
    const char* body;
    bool loads;
  } cases[] = {
      {"[THREADING]\n1=1\n2=2\n[LIFTPLAN]\n1=1\n", true},
      {"[THREADING]\n1=1\n2=2\n3=0\n4=\n[LIFTPLAN]\n1=1\n3=\n", true},  // empty entries past the count
      {"[THREADING]\n1=1\n2=2\n3=1\n[LIFTPLAN]\n1=1\n", false},
      {"[THREADING]\n1=1\n[LIFTPLAN]\n1=1\n3=2\n", false},
      {"[THREADING]\n1=1\n[LIFTPLAN]\n1=1\n[WARP COLORS]\n3=1\n", false},
      {"[THREADING]\n1=1\n[LIFTPLAN]\n1=1\n[WEFT COLORS]\n9=2\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto dm = MakeDM();
    dm->Doc().FabricFileName = "open.zqf";
    TScopedScriptedUI ui;
    EXPECT_EQ(dm->ImportWifText(head + c.body), c.loads);
    if (c.loads) {
      EXPECT_EQ(dm->Doc().DraftingRepeat, 2);
      EXPECT_EQ(dm->Doc().PegPlanPicks, 2) << "pick 2 is empty";
    } else {
      // A refusal has to name the count it clashed with and leave the open fabric under its old
      // name.
      ASSERT_EQ(ui.Messages.size(), 1u);
      EXPECT_NE(ui.Messages[0].find("past the 2 threads"), std::string::npos) << ui.Messages[0];
      EXPECT_EQ(dm->Doc().FabricFileName, "open.zqf");
    }
  }
}

TEST(WifFile, AThreadWithoutAnyValidColourTakesTheNearestOfTheTable) {
  struct TCase {
    const char* table;
    int def, nearest;
  } cases[] = {
      {"1=10,0,0\n2=20,0,0\n3=30,0,0\n", 0, 1},
      {"1=10,0,0\n2=20,0,0\n3=30,0,0\n", 11, 3},
      {"1=10,0,0\n2=20,0,0\n8=80,0,0\n", 5, 2},  // a tie takes the lower
      {"1=10,0,0\n2=20,0,0\n8=80,0,0\n", 6, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.def));
    // Ends 1 and 3 have no colour of their own and use the default, while end 2 names entry 1.
    // Entry 2 is in each of the tables, so the weft's default of 2 is valid and adds no second
    // warning.
    const std::string text = std::string("[CONTENTS]\nWARP=yes\nTHREADING=yes\nLIFTPLAN=yes\nCOLOR TABLE=yes\nWARP COLORS=yes\n") +
                             "[WARP]\nThreads=3\nColor=" + std::to_string(c.def) + "\n[COLOR TABLE]\n" + c.table +
                             "[THREADING]\n1=1\n2=1\n3=1\n[LIFTPLAN]\n1=1\n[WARP COLORS]\n2=1\n";
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ImportWifText(text)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    const auto& d = dm->Doc();
    // Table entry k has the red value 10 * k, so the colour that comes back tells which entry was
    // chosen.
    const TColor want = RGBColor(std::uint8_t(10 * c.nearest), 0, 0);
    EXPECT_EQ(d.WarpColours[SequenceAt(d.WarpSequence, 0, d.WarpRepeat)], want);
    EXPECT_EQ(d.WarpColours[SequenceAt(d.WarpSequence, 1, d.WarpRepeat)], RGBColor(10, 0, 0)) << "its own colour";
    EXPECT_EQ(d.WarpColours[SequenceAt(d.WarpSequence, 2, d.WarpRepeat)], want);
    ASSERT_EQ(dm->LoadWarnings().size(), 1u) << "one warning for all such threads";
    EXPECT_NE(dm->LoadWarnings()[0].find("default warp colour"), std::string::npos) << dm->LoadWarnings()[0];
  }
}

TEST(WifFile, RealFilesExportedAndReadAgainGiveTheSameDrawdownAndColours) {
  std::vector<std::string> files;
  for (const char* folder : {"desired_basic_wif", "basic_wif", "large", "warn_wif", "bad_wif"})
    for (auto& f : WifFiles(folder)) files.push_back(f);
  SKIP_OR_FAIL_WITHOUT(files);
  const fs::path dir = fs::temp_directory_path() / ("wif-trip-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Counts the files that made the whole trip, so that the check at the end fails if refusals
  // leave too few of them.
  int tripped = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    const bool loads = dm->ImportWif(path);
    // A refusal is accepted from the bad_wif folder alone; a file from another folder that does
    // not load fails on the next line.
    if (!loads && path.find("/bad_wif/") != std::string::npos) continue;  // refused, as the tests above want
    ASSERT_TRUE(loads);
    ++tripped;
    const std::string out = (dir / "trip.wif").string();
    ASSERT_TRUE(dm->ExportWif(out));
    const TDraft want = DraftOf(Text(path)), back = DraftOf(Text(out));
    // The modulo steps below need at least one end and one pick, so these checks stop the test.
    // The comparisons with the wanted counts do not, and wrapping with % keeps the indexes in
    // range should the counts differ.
    ASSERT_GE(back.ends, 1);
    ASSERT_GE(back.picks, 1);
    EXPECT_EQ(back.ends, want.ends) << "the whole cloth across";
    EXPECT_EQ(back.picks, want.picks) << "and along";
    // The export may write a smaller repeat of the same threads.
    TDraft got;
    got.raised.assign(std::size_t(want.picks), std::vector<bool>(std::size_t(want.ends)));
    for (int p = 0; p < want.picks; ++p)
      for (int e = 0; e < want.ends; ++e)
        got.raised[std::size_t(p)][std::size_t(e)] = back.raised[std::size_t(p % back.picks)][std::size_t(e % back.ends)];
    EXPECT_EQ(Cells(got), Cells(want));
    if (want.colours) {
      for (int e = 0; e < want.ends; ++e)
        EXPECT_EQ(back.endColours[std::size_t(e % back.ends)], want.endColours[std::size_t(e)]) << "end " << e + 1;
      for (int p = 0; p < want.picks; ++p)
        EXPECT_EQ(back.pickColours[std::size_t(p % back.picks)], want.pickColours[std::size_t(p)]) << "pick " << p + 1;
    }
    auto again = MakeDM();
    ASSERT_TRUE(again->ImportWif(out)) << (ui.Messages.empty() ? "" : ui.Messages.back());
    EXPECT_EQ(Cells(DraftOf(again->Doc(), want.ends, want.picks)), Cells(want)) << "and we read our own file the same";
  }
  EXPECT_GE(tripped, 20);
  fs::remove_all(dir);
}

namespace {

// 84 ends of a 28-shaft straight draw and 100 picks of a 50-pick lift plan,
// at 28 ends/cm and 36 picks an inch.
std::string ClothWif(const std::string& weftUnits) {
  // A spacing of 0.0357143 cm is 1/28, hence 28 ends per cm. The weft's spacing lines are passed
  // in so that one cloth can be tried in several units.
  std::string t =
      "[WIF]\nVersion=1.1\n[CONTENTS]\nTEXT=yes\nWEAVING=yes\nWARP=yes\nWEFT=yes\nTHREADING=yes\nLIFTPLAN=yes\n"
      "[TEXT]\nTitle=cloth\n[WEAVING]\nShafts=28\nRising Shed=yes\n"
      "[WARP]\nThreads=84\nUnits=Centimeters\nSpacing=0.0357143\nThickness=0.0357143\n"
      "[WEFT]\nThreads=100\n" + weftUnits + "\n[THREADING]\n";
  for (int e = 1; e <= 84; ++e) t += std::to_string(e) + "=" + std::to_string((e - 1) % 28 + 1) + "\n";
  t += "[LIFTPLAN]\n";
  for (int p = 1; p <= 100; ++p) {
    const int q = (p - 1) % 50;
    // Pick 1 becomes "1=1,4", and pick 51 says the same because q starts again at 0. The two
    // shafts of a pick differ: they are 4q + 3 apart, an odd number that 28 cannot divide.
    t += std::to_string(p) + "=" + std::to_string(q % 28 + 1) + "," + std::to_string((q * 5 + 3) % 28 + 1) + "\n";
  }
  return t;
}

// Looks for the key at the start of a line and no further than the next section header, so Threads
// of [WEFT] is not taken for that of [WARP]. In the last section end is npos, which no position
// exceeds. Upper and lower case must match; a missing section or key gives an empty string.
std::string Entry(const std::string& text, const std::string& section, const std::string& key) {
  const auto at = text.find("[" + section + "]");
  if (at == std::string::npos) return {};
  const auto end = text.find("\n[", at + 1);
  const auto k = text.find("\n" + key + "=", at);
  if (k == std::string::npos || k > end) return {};
  // Steps over the newline, the key and the equals sign to the first character of the value.
  const auto v = k + key.size() + 2;
  return Strip(text.substr(v, text.find('\n', v) - v));
}

}  // namespace

TEST(WifFile, AnImportIsANewFabricOfTheFilesClothAndTheExportWritesItWhole) {
  struct {
    const char* weftUnits;
    // 36 picks an inch are 36 / 2.54, about 14.17 per cm. A spacing of 1/36 inch and one of 20
    // decipoints, at 720 to the inch, both come to that; with no spacing given the new fabric has
    // 20.
    long double picksPerCm;
  } cases[] = {{"Units=Inches\nSpacing=0.0277778", 36 / 2.54L}, {"Spacing=20", 36 / 2.54L}, {"", 20}};  // decipoints by default
  const fs::path dir = fs::temp_directory_path() / ("wif-cloth-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weftUnits);
    auto dm = MakeDM();
    auto& open = dm->Doc();
    // The open fabric gets values unlike those of the file, so what survives the import shows up
    // below.
    open.FabricFileName = "mine.zqf";
    open.FabricFilePath = "/fabrics/mine.zqf";
    open.WarpDensity = 40;
    open.WeftDensities.fill(33);
    open.ReedNumber = 7;
    open.WarpingMemo = {"of the open fabric"};
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ImportWifText(ClothWif(c.weftUnits))) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    const auto& d = dm->Doc();
    EXPECT_EQ(d.FabricFileName, "cloth");
    EXPECT_TRUE(d.FabricFilePath.empty()) << "a new fabric: Save asks for a name";
    EXPECT_TRUE(d.WarpingMemo.empty()) << "nothing of the open fabric";
    EXPECT_NE(d.ReedNumber, 7);
    EXPECT_EQ(d.ShaftCount, 28);
    // The 84 ends fold into the 28 of the straight draw and the 100 picks into 50, while TotalEnds
    // keeps the full width of the cloth.
    EXPECT_EQ(d.DraftingRepeat, 28);
    EXPECT_EQ(d.PegPlanPicks, 50);
    EXPECT_EQ(d.TotalEnds, 84);
    EXPECT_NEAR(double(d.WarpDensity), 28, 1e-4);
    EXPECT_NEAR(double(d.WeftDensities[0]), double(c.picksPerCm), 1e-4);
    // Slot 15 is checked as well as slot 0, because the file's one density has to go beyond the
    // first slot.
    EXPECT_NEAR(double(d.WeftDensities[15]), double(c.picksPerCm), 1e-4);

    const std::string path = (dir / "cloth.wif").string();
    ASSERT_TRUE(dm->ExportWif(path));
    const std::string text = Text(path);
    EXPECT_EQ(Entry(text, "WARP", "Threads"), "84");
    EXPECT_EQ(Entry(text, "WEFT", "Threads"), "100");
    EXPECT_EQ(Entry(text, "WARP", "Units"), "centimeters");
    EXPECT_NEAR(std::stod(Entry(text, "WARP", "Spacing")), 1 / 28.0, 1e-6);
    EXPECT_NEAR(std::stod(Entry(text, "WARP", "Thickness")), 1 / 28.0, 1e-6);
    // The export writes centimeters whatever unit came in, so 36 picks an inch leave as a spacing
    // of 2.54 / 36, about 0.0706.
    EXPECT_NEAR(std::stod(Entry(text, "WEFT", "Spacing")), 1 / double(c.picksPerCm), 1e-6);
    EXPECT_EQ(Cells(DraftOf(text)), Cells(DraftOf(ClothWif(c.weftUnits)))) << "the whole cloth, not one repeat";
  }
  fs::remove_all(dir);
}

TEST(WifFile, AJacquardCardGoesOutAsALiftPlanOfOneShaftPerEnd) {
  auto src = MakeDM();
  auto& s = src->Doc();
  // A 5-end, 3-pick card; 0 is a raised point.
  const std::vector<std::string> card = {"X.X..", ".XX.X", "X...X"};
  // Here the weave is held cell by cell in the matrix, with a shaft count of 0. No two ends of the
  // card move alike, so they cannot share shafts and the file has to list five.
  s.JacquardMode = true;
  s.ShaftCount = 0;
  s.DraftingRepeat = 5;
  s.PegPlanPicks = 3;
  s.WeaveMatrix.assign(3, std::vector<std::uint8_t>(5, 1));
  for (int p = 0; p < 3; ++p)
    for (int e = 0; e < 5; ++e) s.WeaveMatrix[std::size_t(p)][std::size_t(e)] = card[std::size_t(p)][std::size_t(e)] == 'X' ? 0 : 1;
  s.WarpRepeat = s.WeftRepeat = 1;
  // A cloth of one repeat each way.
  s.TotalEnds = 5;
  s.FinishedLength = 1;
  s.WeftFinishedDensity = 3;
  src->RepeatAllSequences();
  const fs::path dir = fs::temp_directory_path() / ("wif-card-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "card.wif").string();
  TScopedScriptedUI ui;
  ASSERT_TRUE(src->ExportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const std::string text = Text(path);
  EXPECT_NE(text.find("Shafts=5\r\n"), std::string::npos);
  EXPECT_EQ(text.find("TREADLING"), std::string::npos) << "a lift plan only";
  EXPECT_EQ(Cells(DraftOf(text)), card) << "what another program reads";
  auto dst = MakeDM();
  ASSERT_TRUE(dst->ImportWif(path));
  EXPECT_EQ(Cells(DraftOf(dst->Doc(), 5, 3)), card) << "what we read";

  // Wider than a lift plan can hold: refused, and no file is written.
  s.DraftingRepeat = 300;
  // The rows grow along with the repeat, so the matrix still fits the fabric and its width is the
  // one reason for a refusal.
  for (auto& row : s.WeaveMatrix) row.resize(300, 1);
  const std::string wide = (dir / "wide.wif").string();
  ui.Messages.clear();
  EXPECT_FALSE(src->ExportWif(wide));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("300 ends"), std::string::npos) << ui.Messages[0];
  EXPECT_FALSE(FileExists(wide));
  fs::remove_all(dir);
}

TEST(WifFile, TitleDateAndWeftlessPicksOfTheExport) {
  // Folders of either path style are cut off, but of the endings just .zqf, in small or capital
  // letters. The ".2" of a version and ".txt" belong to the title.
  struct TCase {
    const char* name;
    const char* title;
  } titles[] = {
      {"Rosepath v1.2", "Rosepath v1.2"},
      {"satin.zqf", "satin"},
      {"/home/me/fabrics/satin.ZQF", "satin"},
      {"C:\\Users\\me\\twill.zqf", "twill"},
      {"notes.txt", "notes.txt"},
  };
  const fs::path dir = fs::temp_directory_path() / ("wif-title-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "out.wif").string();
  for (const auto& c : titles) {
    SCOPED_TRACE(c.name);
    auto dm = MakeDM();
    dm->Doc().FabricFileName = c.name;
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ExportWif(path));
    EXPECT_NE(Text(path).find(std::string("\r\nTitle=") + c.title + "\r\n"), std::string::npos);
    EXPECT_TRUE(ui.Messages.empty());
  }

  struct TDate {
    // Months count from 0 as in std::tm, so 11 is December. The day is written with two digits, as
    // in "April 02".
    int year, month, day;
    const char* text;
  } dates[] = {{2026, 11, 17, "December 17, 2026"}, {1997, 3, 2, "April 02, 1997"}, {2000, 0, 31, "January 31, 2000"}};
  // Whatever the user's locale: under a French one the month must stay English.
  const char* old = std::setlocale(LC_TIME, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string returned.
  const std::string saved = old ? old : "C";
  // On a machine without this locale the call returns null and changes nothing, and the checks
  // then run under the locale already set.
  std::setlocale(LC_TIME, "fr_FR.UTF-8");
  for (const auto& c : dates) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month;
    tm.tm_mday = c.day;
    EXPECT_EQ(WifDateText(tm), c.text);
  }
  {
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ExportWif(path));
    const std::string text = Text(path);
    const auto at = text.find("Date=") + 5;
    const std::string date = text.substr(at, text.find('\r', at) - at);
    // French month names such as février or août contain letters outside ASCII and would fail
    // here; the others are caught by the comparison with the English names.
    EXPECT_TRUE(std::all_of(date.begin(), date.end(), [](char ch) { return ch > 0 && ch < 127; })) << date;
    static const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
    EXPECT_TRUE(std::any_of(std::begin(months), std::end(months), [&](const char* m) { return date.rfind(m, 0) == 0; }))
        << date;
  }
  std::setlocale(LC_TIME, saved.c_str());

  // A pick without weft is written with weft colour 1, and the user is told.
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 1;
  // 255 means no weft and is not a colour slot. The export still succeeds, with a notice in place
  // of an error.
  d.WeftSequence[1] = 255;
  dm->RepeatWeftSequence();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ExportWif(path));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("without weft"), std::string::npos) << ui.Messages[0];
  EXPECT_TRUE(FileExists(path));
  fs::remove_all(dir);
}

TEST(WifFile, ImportedColoursBecomeYarnsThatSurviveSaveAndReopen) {
  const std::string path = (fs::path(WEAVE_SHARED_DATA_DIR) / "wif/desired_basic_wif/two color liftplan.wif").string();
  // The macro takes a list of files, so its rule of failing under CI and skipping elsewhere is
  // written out here for a single path.
  if (!fs::exists(path)) {
    if (std::getenv("CI")) FAIL() << "shared WIF data missing: " << path;
    GTEST_SKIP() << "no shared WIF data";
  }
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto& d = dm->Doc();
  // Yarns and colours are stored by colourway and slot; the import is expected to fill the
  // colourway that is current.
  const int way = d.CurrentColourway;
  struct TSlot {
    bool weft;
    int slot;
    TColor colour;
  };
  // Warp and weft slots share one list, so the checks after the import and after reopening cover
  // the same set.
  std::vector<TSlot> slots;
  for (int k = 0; k < d.WarpColourCount; ++k) slots.push_back({false, k, d.WarpColours[std::size_t(k)]});
  for (int k = 0; k < d.WeftColourCount; ++k) slots.push_back({true, k, d.WeftColours[std::size_t(k)]});
  for (const auto& s : slots) {
    const auto& y = (s.weft ? d.WeftYarnParams : d.WarpYarnParams)[std::size_t(way)][std::size_t(s.slot)];
    const auto& ways = s.weft ? d.ColourwayWeftColours : d.ColourwayWarpColours;
    EXPECT_EQ(ways[std::size_t(way)][std::size_t(s.slot)], s.colour) << "the colourway holds the imported colour";
    // An imported colour has no yarn file behind it: the slot holds a virtual yarn with a valid
    // picture and an empty file name.
    EXPECT_TRUE(y.IsVirtual);
    EXPECT_TRUE(y.Picture && y.Picture->IsValid()) << "a picture to simulate with";
    EXPECT_TRUE((s.weft ? d.WeftYarnFiles : d.WarpYarnFiles)[std::size_t(way)][std::size_t(s.slot)].empty());
  }
  const fs::path dir = fs::temp_directory_path() / ("wifyarns-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string saved = (dir / "two colours.zqf").string();
  ASSERT_TRUE(dm->SaveFabricFile(saved));
  auto again = MakeDM();
  ASSERT_TRUE(again->LoadFabricFile(saved)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  // A fabric file carries colours as yarn pictures in Lab: each comes back
  // within a few units of its channel, never as another colour.
  auto near = [](TColor a, TColor b) {
    // A channel may move by 8 at most: 64 and 72 pass as near, 64 and 73 do not.
    return std::abs(RedOf(a) - RedOf(b)) <= 8 && std::abs(GreenOf(a) - GreenOf(b)) <= 8 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 8;
  };
  const auto& r = again->Doc();
  // These checks stop the test, because the loop below reads the reopened fabric with the slot
  // numbers of the imported one.
  ASSERT_EQ(r.WarpColourCount, d.WarpColourCount);
  ASSERT_EQ(r.WeftColourCount, d.WeftColourCount);
  for (const auto& s : slots) {
    const TColor back = (s.weft ? r.WeftColours : r.WarpColours)[std::size_t(s.slot)];
    EXPECT_TRUE(near(back, s.colour)) << (s.weft ? "weft " : "warp ") << s.slot << ": " << std::hex << s.colour
                                      << " came back as " << back;
  }
  fs::remove_all(dir);
}
