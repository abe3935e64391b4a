#include "document/formats/WifFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TDM> MakeDM() { return std::make_unique<TDM>(std::make_unique<TFabricDocument>(7)); }

// --- A small reader of its own: what the file's sections say, thread by thread.
struct TDraft {
  int ends = 0, picks = 0;
  std::vector<std::vector<bool>> raised;  // [pick][end]
  bool colours = false;
  std::vector<TColor> endColours, pickColours;
};

std::string Up(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Strip(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
std::vector<int> Ints(const std::string& s) {
  std::vector<int> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!Strip(item).empty()) out.push_back(std::stoi(item));
  return out;
}

TDraft DraftOf(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> ini;  // first value of a key counts
  std::string section;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Strip(line);
    if (line.size() > 1 && line[0] == '[') {
      section = Up(line.substr(1, line.find(']') - 1));
      continue;
    }
    auto eq = line.find('=');
    if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
    ini[section].emplace(Up(Strip(line.substr(0, eq))), Strip(line.substr(eq + 1)));
  }
  auto on = [&](const char* s) {
    std::string v = ini["CONTENTS"][s];
    for (auto& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v == "true" || v == "yes" || v == "on" || v == "1";
  };
  auto numbered = [&](const char* s) {
    std::map<int, std::vector<int>> out;
    for (auto& [k, v] : ini[s]) out[std::stoi(k)] = Ints(v);
    return out;
  };
  TDraft t;
  auto threading = numbered("THREADING");
  t.ends = threading.rbegin()->first;
  std::map<int, std::vector<int>> lifts;
  if (on("LIFTPLAN")) {
    lifts = numbered("LIFTPLAN");
  } else {
    auto tie = numbered("TIEUP");
    for (auto& [p, treadles] : numbered("TREADLING"))
      for (int tr : treadles) lifts[p].insert(lifts[p].end(), tie[tr].begin(), tie[tr].end());
  }
  t.picks = lifts.rbegin()->first;
  std::string shed = ini["WEAVING"]["RISING SHED"];
  const bool sinking = !shed.empty() && (Up(shed) == "FALSE" || Up(shed) == "NO" || shed == "0" || Up(shed) == "OFF");
  t.raised.assign(std::size_t(t.picks), std::vector<bool>(std::size_t(t.ends)));
  for (int p = 1; p <= t.picks; ++p) {
    std::set<int> up(lifts[p].begin(), lifts[p].end());
    up.erase(0);
    for (int e = 1; e <= t.ends; ++e) {
      bool r = false;
      for (int s : threading[e]) r = r || (s > 0 && up.count(s));
      const bool threaded = std::any_of(threading[e].begin(), threading[e].end(), [](int s) { return s > 0; });
      t.raised[std::size_t(p - 1)][std::size_t(e - 1)] = sinking && threaded ? !r : r;
    }
  }
  if (on("COLOR TABLE")) {
    t.colours = true;
    auto range = ini["COLOR PALETTE"].count("RANGE") ? Ints(ini["COLOR PALETTE"]["RANGE"]) : std::vector<int>{0, 255};
    auto table = numbered("COLOR TABLE");
    auto rgb = [&](int i) {
      auto c = table[i];
      auto scale = [&](int v) { return std::uint8_t(std::lround((v - range[0]) * 255.0 / (range[1] - range[0]))); };
      return RGBColor(scale(c[0]), scale(c[1]), scale(c[2]));
    };
    auto colours = [&](const char* section, const char* dir, int fallback, int count, std::vector<TColor>& out) {
      auto list = on(section) ? numbered(section) : std::map<int, std::vector<int>>{};
      int def = ini[dir].count("COLOR") ? Ints(ini[dir]["COLOR"])[0] : fallback;
      for (int i = 1; i <= count; ++i) out.push_back(rgb(list.count(i) && !list[i].empty() ? list[i][0] : def));
    };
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
      const int s = SequenceAt(d.Drafting, e, d.DraftingRepeat);
      t.raised[std::size_t(p)][std::size_t(e)] = s >= 0 && d.PegPoint(p % d.PegPlanPicks, s) == 0;
    }
  for (int e = 0; e < ends; ++e) t.endColours.push_back(d.WarpColours[SequenceAt(d.WarpSequence, e, d.WarpRepeat)]);
  for (int p = 0; p < picks; ++p) t.pickColours.push_back(d.WeftColours[SequenceAt(d.WeftSequence, p, d.WeftRepeat)]);
  return t;
}

std::vector<std::string> WifFiles(const std::string& folder) {
  std::vector<std::string> out;
  const fs::path dir = fs::path(WEAVE_SHARED_DATA_DIR) / "wif" / folder;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".wif") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string Text(const std::string& path) { return ReadFileText(path).value_or(""); }

}  // namespace

TEST(WifFile, FilesOfOtherProgramsImportWithTheirOwnDrawdownAndColours) {
  std::vector<std::string> files;
  for (const char* folder : {"desired_basic_wif", "basic_wif", "large"})
    for (auto& f : WifFiles(folder)) files.push_back(f);
  if (files.empty()) GTEST_SKIP() << "no shared WIF data";
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_TRUE(dm->LoadWarnings().empty());
    const TDraft want = DraftOf(Text(path));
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
  auto files = WifFiles("large");
  if (files.empty()) GTEST_SKIP() << "no shared WIF data";
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWif((fs::path(WEAVE_SHARED_DATA_DIR) / "wif/large/32-shaft twill.wif").string()));
  EXPECT_EQ(dm->Doc().ShaftCount, 32);
  EXPECT_EQ(dm->Doc().PegPlan.at(0).size(), 32u);
}

TEST(WifFile, BadFilesAreRefusedAndTheFabricStaysAsItWas) {
  auto files = WifFiles("bad_wif");
  if (files.empty()) GTEST_SKIP() << "no shared WIF data";
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.FabricFileName = "open.zqf";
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

TEST(WifFile, FilesWithAnUnusedBadDefaultColourImportWithAWarning) {
  auto files = WifFiles("warn_wif");
  if (files.empty()) GTEST_SKIP() << "no shared WIF data";
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    auto dm = MakeDM();
    TScopedScriptedUI ui;
    ASSERT_TRUE(dm->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    ASSERT_EQ(dm->LoadWarnings().size(), 1u);
    EXPECT_NE(dm->LoadWarnings()[0].find("default"), std::string::npos);
    const TDraft want = DraftOf(Text(path));
    EXPECT_EQ(DraftOf(dm->Doc(), want.ends, want.picks).raised, want.raised);
  }
}

TEST(WifFile, FlagsTakeTheWifSpellingsAndASinkingShedIsTurnedOver) {
  const std::string text =
      "[WIF]\nVersion=1.1\n[CONTENTS]\nWEAVING=On\nTHREADING=TRUE\nLIFTPLAN=yes\nTEXT=1\n"
      "[TEXT]\nTitle=sinking\n[WEAVING]\nShafts=2\nRising Shed=false\n"
      "[THREADING]\n1=1\n2=2\n3=0\n[LIFTPLAN]\n1=1\n2=\n";
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWifText(text)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto& d = dm->Doc();
  EXPECT_EQ(d.FabricFileName, "sinking");
  EXPECT_EQ(d.DraftingRepeat, 3);
  EXPECT_EQ(d.Drafting[2], -1);
  // Pick 1 lowers shaft 1, pick 2 (an empty list) lowers none.
  EXPECT_EQ(d.PegPlan, (TMatrix{{1, 0}, {0, 0}}));
  // Colours scaled from the file's range.
  const std::string ranged =
      "[CONTENTS]\nWEAVING=yes\nTHREADING=yes\nLIFTPLAN=yes\nCOLOR TABLE=yes\nCOLOR PALETTE=yes\n"
      "[COLOR PALETTE]\nRange=0,999\n[COLOR TABLE]\n1=999,0,500\n2=0,0,0\n[THREADING]\n1=1\n[LIFTPLAN]\n1=1\n";
  ASSERT_TRUE(dm->ImportWifText(ranged)) << (ui.Messages.empty() ? "" : ui.Messages.back());
  EXPECT_EQ(dm->Doc().WarpColours[dm->Doc().WarpSequence[0]], RGBColor(255, 0, 128));
  EXPECT_EQ(dm->Doc().WeftColours[dm->Doc().WeftSequence[0]], RGBColor(0, 0, 0)) << "default weft colour 2";
  for (const char* flag : {"true", "YES", "on", "1"}) EXPECT_TRUE(WifFlag(flag, false)) << flag;
  for (const char* flag : {"false", "No", "OFF", "0"}) EXPECT_FALSE(WifFlag(flag, true)) << flag;
}

TEST(WifFile, ExportThenImportOfOurOwnFabricIsLossless) {
  auto src = MakeDM();
  auto& s = src->Doc();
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
  for (int i = 0; i < 16; ++i) s.WarpSequence[std::size_t(i)] = std::uint8_t(15 - i);
  s.WeftRepeat = 4;
  for (int i = 0; i < 4; ++i) s.WeftSequence[std::size_t(i)] = std::uint8_t(i * 5);
  for (int k = 0; k < 16; ++k) {
    s.ColourwayWarpColours[0][std::size_t(k)] = s.WarpColours[std::size_t(k)] = RGBColor(std::uint8_t(k * 16), 7, 200);
    s.ColourwayWeftColours[0][std::size_t(k)] = s.WeftColours[std::size_t(k)] = RGBColor(3, std::uint8_t(k * 15), 9);
  }
  s.FabricFileName = "twill24.zqf";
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
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(d.Drafting[std::size_t(i)], s.Drafting[std::size_t(i)]);
    EXPECT_EQ(d.WarpSequence[std::size_t(i)], s.WarpSequence[std::size_t(i)]);
    EXPECT_EQ(d.WeftSequence[std::size_t(i)], s.WeftSequence[std::size_t(i)]);
  }
  // The colours of the slots in use (a WIF holds no others).
  for (int k = 0; k < 16; ++k) EXPECT_EQ(d.WarpColours[std::size_t(k)], s.WarpColours[std::size_t(k)]);
  for (int k : {0, 5, 10, 15}) EXPECT_EQ(d.WeftColours[std::size_t(k)], s.WeftColours[std::size_t(k)]) << k;
  EXPECT_EQ(DraftOf(text).raised, DraftOf(s, 144, 20).raised) << "other programs see the same drawdown";
  fs::remove_all(dir);
}

TEST(WifFile, ImportedColoursBecomeYarnsThatSurviveSaveAndReopen) {
  const std::string path = (fs::path(WEAVE_SHARED_DATA_DIR) / "wif/desired_basic_wif/two color liftplan.wif").string();
  if (!fs::exists(path)) {
    if (std::getenv("CI")) FAIL() << "shared WIF data missing: " << path;
    GTEST_SKIP() << "no shared WIF data";
  }
  auto dm = MakeDM();
  TScopedScriptedUI ui;
  ASSERT_TRUE(dm->ImportWif(path)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  const auto& d = dm->Doc();
  const int way = d.CurrentColourway;
  struct TSlot {
    bool weft;
    int slot;
    TColor colour;
  };
  std::vector<TSlot> slots;
  for (int k = 0; k < d.WarpColourCount; ++k) slots.push_back({false, k, d.WarpColours[std::size_t(k)]});
  for (int k = 0; k < d.WeftColourCount; ++k) slots.push_back({true, k, d.WeftColours[std::size_t(k)]});
  for (const auto& s : slots) {
    const auto& y = (s.weft ? d.WeftYarnParams : d.WarpYarnParams)[std::size_t(way)][std::size_t(s.slot)];
    const auto& ways = s.weft ? d.ColourwayWeftColours : d.ColourwayWarpColours;
    EXPECT_EQ(ways[std::size_t(way)][std::size_t(s.slot)], s.colour) << "the colourway holds the imported colour";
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
    return std::abs(RedOf(a) - RedOf(b)) <= 8 && std::abs(GreenOf(a) - GreenOf(b)) <= 8 &&
           std::abs(BlueOf(a) - BlueOf(b)) <= 8;
  };
  const auto& r = again->Doc();
  ASSERT_EQ(r.WarpColourCount, d.WarpColourCount);
  ASSERT_EQ(r.WeftColourCount, d.WeftColourCount);
  for (const auto& s : slots) {
    const TColor back = (s.weft ? r.WeftColours : r.WarpColours)[std::size_t(s.slot)];
    EXPECT_TRUE(near(back, s.colour)) << (s.weft ? "weft " : "warp ") << s.slot << ": " << std::hex << s.colour
                                      << " came back as " << back;
  }
  fs::remove_all(dir);
}
