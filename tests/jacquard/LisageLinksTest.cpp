// The lisage grid's links are the lisage part's numbers: they go out with the
// fabric and come back with it, and what a file holds there that the grid
// could not have written never reaches the card generation.
#include <gtest/gtest.h>

#include <filesystem>

#include "JacquardFixture.h"
#include "jacquard/LisageEdit.h"
#include "jacquard/LisageGrid.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

const std::vector<std::string> Satin = {"1101", "0111", "1110", "1011"};
const std::vector<std::string> Twill = {"0011", "0110", "1100", "1001"};

std::vector<std::uint8_t> Bytes(const TZDataBitMap& m) {
  std::vector<std::uint8_t> b;
  for (int y = 0; y < m.Height(); ++y) b.insert(b.end(), m.Rows()[std::size_t(y)], m.Rows()[std::size_t(y)] + m.Width());
  return b;
}

TBytes LisageBytes(const TDM& dm) {
  TBinaryWriter w;
  dm.WriteLisagePart(w);
  return w.Bytes();
}

struct LisageLinksTest : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "lisage-links-" + NewGuidText() + "/";
  std::unique_ptr<TDM> dm = MakeDM();
  std::unique_ptr<TJacquardDesign> design = std::make_unique<TJacquardDesign>(*dm);

  void SetUp() override { ForceDirectories(dir + "yarns"); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::unique_ptr<TDM> MakeDM() const {
    auto m = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    m->Settings.DefaultYarnFolder = dir + "yarns";
    return m;
  }
  // A complex design of two colours, two warps and three lats, each cell its own weave.
  void ComplexDesign() {
    dm->NewJacquardFabric();
    auto& d = dm->Doc();
    Design(d, 12, 8, 2, {0, 1, 2}, {0, 1});
    d.JacquardFabricKind = 1;
    d.JacquardWarpLayers = 2;
    d.JacquardWeftLayers = 3;
    for (int x = 0; x < 12; ++x)
      for (int k = 0; k < 8; ++k) SetCell(d, x, k, (x / 3 + k / 2) % 2);
    const std::vector<std::string>* weaves[] = {&Satin, &Twill};
    for (int c = 0; c < 2; ++c)
      for (int m = 0; m < 2; ++m)
        for (int s = 0; s < 3; ++s) {
          auto rows = *weaves[(c + m + s) % 2];
          rows[std::size_t(s)][0] = rows[std::size_t(s)][0] == '0' ? '1' : '0';
          d.JacquardCellWeaves[std::size_t(c)][std::size_t(m)][std::size_t(s)] = Weave(rows);
        }
  }
  std::vector<std::uint8_t> Card() {
    dm->Doc().FinalWeaveMap.reset();
    design->GenerateCarton(false, true);
    const auto& card = dm->Doc().FinalWeaveMap;
    return card && card->Allocated() ? Bytes(*card) : std::vector<std::uint8_t>{};
  }
  void SaveAndReopen(const std::string& name) {
    ASSERT_TRUE(dm->SaveFabricFile(dir + name)) << (ui.Messages.empty() ? "" : ui.Messages.back());
    design.reset();
    dm = MakeDM();
    design = std::make_unique<TJacquardDesign>(*dm);
    ASSERT_TRUE(dm->LoadFabricFile(dir + name)) << (ui.Messages.empty() ? "" : ui.Messages.back());
  }
};

TEST_F(LisageLinksTest, LinksMadeInTheGridComeBackWithTheFabricAndGiveTheSameCard) {
  ComplexDesign();
  const TLisageGridLayout g = TLisageGridLayout::Of(dm->Doc());
  // Lat 2 of colour 1 follows lat 0, and its warp 1 follows warp 0, as typed in the grid.
  ASSERT_TRUE(ApplyLisageLinkEdit(*design, g, 1, g.RowOfLat(1, 2), "1"));
  ASSERT_TRUE(ApplyLisageLinkEdit(*design, g, 3 + 1, g.BlockRows() + 1, "1"));
  ASSERT_EQ(design->WarpCellIndex(1, 1), 0);
  const auto card = Card();
  ASSERT_FALSE(card.empty()) << (ui.Messages.empty() ? "" : ui.Messages.back());
  {
    // The links matter: with lat 2 back on its own (copied) weaves the card differs.
    design->SetLatCellIndex(1, 2, 2);
    EXPECT_NE(Card(), card);
    design->SetLatCellIndex(1, 2, 0);
  }

  SaveAndReopen("linked.zqf");
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(design->LatCellIndex(1, k), k == 2 ? 0 : k) << k;
    EXPECT_EQ(design->WarpCellIndex(1, k), k == 1 ? 0 : k) << k;
    EXPECT_EQ(design->LatCellIndex(0, k), k) << k;
  }
  EXPECT_EQ(Card(), card);

  // A lisage file alone brings the links too.
  ASSERT_TRUE(dm->SaveLisageFile(dir + "linked.lis"));
  design->SetLatCellIndex(1, 2, 2);
  design->SetWarpCellIndex(1, 1, 1);
  ASSERT_TRUE(dm->OpenLisageFile(dir + "linked.lis"));
  EXPECT_EQ(design->LatCellIndex(1, 2), 0);
  EXPECT_EQ(design->WarpCellIndex(1, 1), 0);
}

TEST_F(LisageLinksTest, LinksAFileHoldsOutOfRangeServeAsTheIdentityAndAreKept) {
  ComplexDesign();
  const auto identityCard = Card();
  ASSERT_FALSE(identityCard.empty());
  // What no grid writes: past 16, negative, past the fabric's lats and warps.
  auto& d = dm->Doc();
  d.LisageWeftNumbers[0][0] = 99;
  d.LisageWeftNumbers[1][1] = -7;
  d.LisageWeftNumbers[1][2] = 3;
  d.LisageWarpNumbers[0][1] = 1 << 30;
  d.LisageWarpNumbers[1][0] = 2;
  d.LisageWeftNumbers[255][15] = 16;
  SaveAndReopen("odd.zqf");
  for (int c : {0, 1, 255})
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(design->LatCellIndex(c, k), k) << c << "," << k;
      EXPECT_EQ(design->WarpCellIndex(c, k), k) << c << "," << k;
    }
  EXPECT_EQ(Card(), identityCard);
  // Opened and saved, the file keeps what it held.
  EXPECT_EQ(dm->Doc().LisageWeftNumbers[0][0], 99);
  EXPECT_EQ(dm->Doc().LisageWarpNumbers[0][1], 1 << 30);
  const TBytes before = LisageBytes(*dm);
  SaveAndReopen("odd-again.zqf");
  EXPECT_EQ(LisageBytes(*dm), before);
}

TEST_F(LisageLinksTest, IdentityLinksOfEveryColourRoundTripUnchanged) {
  ComplexDesign();
  for (int c : {0, 31, 32, 255})
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(dm->Doc().LisageWeftNumbers[std::size_t(c)][std::size_t(k)], k);
      EXPECT_EQ(dm->Doc().LisageWarpNumbers[std::size_t(c)][std::size_t(k)], k);
    }
  const TBytes before = LisageBytes(*dm);
  const auto card = Card();
  SaveAndReopen("identity.zqf");
  EXPECT_EQ(LisageBytes(*dm), before);
  EXPECT_EQ(dm->Doc().LisageWeftNumbers, MakeDM()->Doc().LisageWeftNumbers);
  EXPECT_EQ(dm->Doc().LisageWarpNumbers, MakeDM()->Doc().LisageWarpNumbers);
  EXPECT_EQ(Card(), card);
}

}  // namespace
