// A designer's road from another program's WIF draft to the dobby's loom
// file: the WIF imported through the main window as a new fabric, beside the
// fabric already saved; then Production, "Stäubli 1858 III", "Exporter" with
// every default. The loom file's lift plan, read back from its bytes, must be
// the WIF's own treadling through its tie-up, pick for pick.
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "RoadFixture.h"
#include "assistants/ui/FabricAssistantCommands.h"

namespace {

// --- The WIF as the test reads it, on its own: sections, keys, values.
using TIni = std::map<std::string, std::map<std::string, std::string>>;

std::string RoadTrim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string RoadUpper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TIni ReadIni(const std::string& text) {
  TIni ini;
  std::string section, line;
  std::stringstream in(text);
  while (std::getline(in, line)) {
    line = RoadTrim(line);
    if (line.size() > 1 && line[0] == '[') {
      section = RoadUpper(line.substr(1, line.find(']') - 1));
      continue;
    }
    const auto eq = line.find('=');
    if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
    ini[section].emplace(RoadUpper(RoadTrim(line.substr(0, eq))), RoadTrim(line.substr(eq + 1)));
  }
  return ini;
}

std::set<int> Numbers(const std::string& list) {
  std::set<int> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!RoadTrim(item).empty() && std::stoi(item) > 0) out.insert(std::stoi(item));
  return out;
}

// The shafts (1-based) raised on each pick: the treadles of the pick, each
// through its tie-up; a sinking shed turned over.
std::vector<std::set<int>> LiftsOfTreadlingAndTieUp(const std::string& text) {
  TIni ini = ReadIni(text);
  const int shafts = std::stoi(ini["WEAVING"]["SHAFTS"]);
  const std::string rising = RoadUpper(ini["WEAVING"].count("RISING SHED") ? ini["WEAVING"]["RISING SHED"] : "TRUE");
  const bool sinking = rising == "0" || rising == "NO" || rising == "FALSE" || rising == "OFF";
  const int picks = std::stoi(ini["WEFT"]["THREADS"]);
  std::vector<std::set<int>> lifts(static_cast<std::size_t>(picks));
  for (int p = 1; p <= picks; ++p) {
    std::set<int> tied;
    for (int t : Numbers(ini["TREADLING"][std::to_string(p)]))
      for (int s : Numbers(ini["TIEUP"][std::to_string(t)])) tied.insert(s);
    if (sinking) {
      std::set<int> up;
      for (int s = 1; s <= shafts; ++s)
        if (!tied.count(s)) up.insert(s);
      tied = up;
    }
    lifts[std::size_t(p - 1)] = tied;
  }
  return lifts;
}

// The cards of a DB1 file, from its bytes: five bytes a pick, shafts 1 to 24
// in bytes 0 to 2, 25 to 28 in the low bits of byte 3; the pick count in the
// last two bytes, high byte first, after eight zero bytes.
std::vector<std::set<int>> LiftsOfDb1(const std::vector<std::uint8_t>& bytes, int shafts) {
  std::vector<std::set<int>> lifts;
  if (bytes.size() < 10) return lifts;
  const std::size_t picks = std::size_t(bytes[bytes.size() - 2]) << 8 | bytes[bytes.size() - 1];
  EXPECT_EQ(bytes.size(), 5 * picks + 10);
  for (std::size_t k = 5 * picks; k < 5 * picks + 8 && k < bytes.size(); ++k) EXPECT_EQ(bytes[k], 0) << "byte " << k;
  for (std::size_t p = 0; p < picks && 5 * p + 4 < bytes.size(); ++p) {
    std::set<int> up;
    for (int s = 0; s < shafts; ++s)
      if (bytes[5 * p + std::size_t(s / 8)] >> (s % 8) & 1) up.insert(s + 1);
    lifts.push_back(up);
  }
  return lifts;
}

// 84 ends of a straight draw over 28 shafts, 100 picks of a 50-pick
// treadling over 10 treadles, striped warp, one weft colour.
std::string TwentyEightShaftWif() {
  std::string t =
      "[WIF]\nVersion=1.1\nSource Program=Road test\n"
      "[CONTENTS]\nCOLOR PALETTE=yes\nTEXT=yes\nWEAVING=yes\nWARP=yes\nWEFT=yes\nCOLOR TABLE=yes\nTHREADING=yes\n"
      "WARP COLORS=yes\nTREADLING=yes\nTIEUP=yes\nWEFT COLORS=yes\n"
      "[COLOR PALETTE]\nEntries=3\nForm=RGB\nRange=0,255\n"
      "[COLOR TABLE]\n1=200,30,30\n2=20,20,160\n3=240,240,220\n"
      "[TEXT]\nTitle=Twill of 28\n"
      "[WEAVING]\nShafts=28\nTreadles=10\nRising Shed=true\n"
      "[WARP]\nThreads=84\nUnits=Centimeters\nSpacing=0.0357143\nThickness=0.0357143\n"
      "[WEFT]\nThreads=100\nUnits=Centimeters\nSpacing=0.05\nThickness=0.05\n"
      "[TIEUP]\n";
  for (int tr = 1; tr <= 10; ++tr) {
    std::string list;
    for (int s = 1; s <= 28; ++s)
      if ((s + tr) % 3 == 0 || s == tr) list += (list.empty() ? "" : ",") + std::to_string(s);
    t += std::to_string(tr) + "=" + list + "\n";
  }
  t += "[THREADING]\n";
  for (int e = 1; e <= 84; ++e) t += std::to_string(e) + "=" + std::to_string((e - 1) % 28 + 1) + "\n";
  t += "[WARP COLORS]\n";
  for (int e = 1; e <= 84; ++e) t += std::to_string(e) + "=" + std::to_string((e - 1) / 6 % 2 + 1) + "\n";
  t += "[TREADLING]\n";
  for (int p = 1; p <= 100; ++p) {
    const int q = (p - 1) % 50;
    t += std::to_string(p) + "=" + std::to_string((q % 10 + q / 10) % 10 + 1) + "\n";
  }
  t += "[WEFT COLORS]\n";
  for (int p = 1; p <= 100; ++p) t += std::to_string(p) + "=3\n";
  return t;
}

struct WifToDobbyLoom : RoadFixture {
  void TearDown() override {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    RoadFixture::TearDown();
  }
  // A new dobby fabric: the assistant's "Go" with what it proposes.
  void NewDobbyFabric() {
    FabricAssistantDialogRunner() = [](QDialog& d) {
      d.show();
      QApplication::processEvents();
      auto* go = d.findChild<QPushButton*>("GoBtn");
      EXPECT_TRUE(go);
      if (go) go->click();
      return d.result();
    };
    Run("ActNewDobby");
  }
  // Production with its defaults: the Stäubli 1858 III page, "Exporter";
  // the shafts of the fabric proposed, and no question on the way.
  void ExportStaubli1858(const std::string& loomFile, const std::string& screenshot, int shafts, const std::string& artifact) {
    int shaftsShown = 0;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_TRUE(dialog && dialog->objectName() == "MachineForm");
      seen = true;
      auto* bar = dialog->findChild<QTreeWidget*>("InspectorBar4");
      const auto items = bar->findItems(QString::fromUtf8("Staübli 1858 III"), Qt::MatchExactly | Qt::MatchRecursive);
      EXPECT_EQ(items.size(), 1);
      if (!items.isEmpty()) {
        bar->setCurrentItem(items[0]);
        emit bar->itemClicked(items[0], 0);
      }
      shaftsShown = dialog->findChild<QSpinBox*>("nbcadresStaubli")->value();
      KeepScreenshot(*dialog, screenshot);
      ui.FileAnswers.push_back(loomFile);
      dialog->findChild<QPushButton*>("Staubli18583Btn")->click();
      qobject_cast<QDialog*>(dialog)->accept();
    });
    Run("ActExportMachineSmall");
    EXPECT_TRUE(seen) << "the dobby loom export dialog opened";
    EXPECT_EQ(shaftsShown, shafts);
    EXPECT_TRUE(ui.Questions.empty()) << "the default card covers the peg plan: nothing to ask";
    ASSERT_TRUE(FileExists(loomFile)) << (ui.Messages.empty() ? "" : ui.Messages.front());
    KeepArtifact(loomFile, artifact);
  }

  // The lift plan of the loom file against the WIF's own, for every pick of
  // the draft: the loom weaves the card over and over.
  void ExpectLoomFileWeavesTheDraft(const std::string& wifText, const std::string& loomFile) {
    const auto want = LiftsOfTreadlingAndTieUp(wifText);
    const int shafts = std::stoi(ReadIni(wifText)["WEAVING"]["SHAFTS"]);
    auto bytes = ReadFileBytes(loomFile);
    ASSERT_TRUE(bytes) << loomFile;
    const auto card = LiftsOfDb1(*bytes, 28);
    ASSERT_FALSE(card.empty());
    // The draft's own repeat of lifts: the card must hold it whole.
    std::size_t period = want.size();
    for (std::size_t p = 1; p < want.size(); ++p) {
      bool same = want.size() % p == 0;
      for (std::size_t i = p; i < want.size() && same; ++i) same = want[i] == want[i - p];
      if (same) {
        period = p;
        break;
      }
    }
    EXPECT_EQ(card.size() % period, 0u) << card.size() << " picks for a lift plan of " << period;
    for (std::size_t p = 0; p < want.size(); ++p) {
      std::set<int> up;
      for (int s : card[p % card.size()])
        if (s <= shafts) up.insert(s);
      EXPECT_EQ(up, want[p]) << "pick " << p + 1;
      for (int s : card[p % card.size()]) EXPECT_LE(s, shafts) << "pick " << p + 1 << " lifts a shaft the draft has not";
    }
  }
};

TEST_F(WifToDobbyLoom, AnImportedDraftGoesToTheLoomWholeWithTheDefaultsAndTheOpenFabricStaysOnDisk) {
  // The designer's own fabric, saved.
  NewDobbyFabric();
  const std::string mine = Fabric("mine.zqf");
  ui.FileAnswers.push_back(mine);
  Run("ActSaveAs");
  ASSERT_TRUE(FileExists(mine)) << (ui.Messages.empty() ? "" : ui.Messages.front());
  const auto mineBefore = ReadFileBytes(mine);

  const std::string wif = dir + "twill of 28.wif";
  const std::string wifText = TwentyEightShaftWif();
  ASSERT_TRUE(WriteFileAtomic(wif, wifText));
  ui.FileAnswers.push_back(wif);
  Run("ActImportWif");
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  const auto& d = dm.Doc();
  EXPECT_TRUE(d.FabricFilePath.empty()) << "a new fabric, not the one open before";
  EXPECT_EQ(d.ShaftCount, 28);
  EXPECT_EQ(d.PegPlanPicks, 50);
  EXPECT_EQ(d.TotalEnds, 84);
  EXPECT_NEAR(double(d.WarpDensity), 28, 1e-3) << "from [WARP] Spacing";
  EXPECT_NEAR(double(d.WeftDensities[0]), 20, 1e-3) << "from [WEFT] Spacing";
  EXPECT_EQ(form->windowTitle().toStdString().find("mine.zqf"), std::string::npos) << form->windowTitle().toStdString();
  Run("ActTechnique");
  KeepScreenshot(*form, "wif-dobby-1-imported.png");

  const std::string loomFile = dir + "TWILL28.db1";
  ExportStaubli1858(loomFile, "wif-dobby-2-machine.png", 28, "twill-of-28.db1");
  ASSERT_FALSE(HasFatalFailure());
  KeepArtifact(wif, "twill-of-28.wif");
  EXPECT_EQ(ReadFileBytes(loomFile)->size(), 5u * 50 + 10) << "50 picks, not the one-pick weft repeat";
  ExpectLoomFileWeavesTheDraft(wifText, loomFile);

  // Save asks for a name: the fabric saved before is left as it was.
  const std::size_t dialogs = ui.FileDialogs.size();
  const std::string imported = Fabric("twill of 28.zqf");
  ui.FileAnswers.push_back(imported);
  Run("ActSave");
  ASSERT_EQ(ui.FileDialogs.size(), dialogs + 1) << "Save asked for a name";
  EXPECT_TRUE(ui.FileDialogs.back().Save);
  EXPECT_TRUE(FileExists(imported));
  EXPECT_EQ(ReadFileBytes(mine), mineBefore) << "the user's fabric is untouched";
}

TEST_F(WifToDobbyLoom, ARealProgramsTreadledDraftGoesToTheLoomPickForPick) {
  const std::string wif = WEAVE_SHARED_DATA_DIR "/wif/desired_basic_wif/multi-byte multi treadled.wif";
  if (!FileExists(wif)) {
    if (std::getenv("CI")) FAIL() << "shared WIF data missing: " << wif;
    GTEST_SKIP() << "no shared WIF data";
  }
  const std::string wifText = *ReadFileText(wif);
  NewDobbyFabric();
  ui.FileAnswers.push_back(wif);
  Run("ActImportWif");
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  EXPECT_NEAR(double(dm.Doc().WarpDensity), 24 / 2.54, 0.01) << "24 ends an inch";
  Run("ActTechnique");
  KeepScreenshot(*form, "wif-dobby-3-real-imported.png");
  const std::string loomFile = dir + "MULTI.db1";
  ExportStaubli1858(loomFile, "wif-dobby-4-real-machine.png", 17, "multi-treadled.db1");
  ASSERT_FALSE(HasFatalFailure());
  ExpectLoomFileWeavesTheDraft(wifText, loomFile);
}

}  // namespace
