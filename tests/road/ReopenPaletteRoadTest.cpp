// A designer sets colours in the colour box beyond those the fabric uses,
// saves, starts a new fabric and opens the saved one again: the palette comes
// back slot for slot, and the new fabric in between started from the start
// colours, not from the fabric before it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <array>

#include "DobbyAssistantGo.h"
#include "RoadFixture.h"
#include "colourtools/ui/ColorBox.h"

namespace {

struct ReopenPaletteRoad : RoadFixture {
  TDobbyAssistantGo assistant;
  void NewDobbyFabric() {
    const int before = assistant.Shown;
    Run("ActNewDobby");
    EXPECT_EQ(assistant.Shown, before + 1);
  }
  TColourBoxCommands& ColourBox() {
    auto* box = dynamic_cast<TColorBox*>(form->ColourBox());
    EXPECT_TRUE(box && box->Commands());
    return *box->Commands();
  }
  // A right click on the cell and the colour typed in the picker.
  void PickColour(int slot, TLabBytes lab) {
    TColourBoxCommands& box = ColourBox();
    box.Picker = [lab](TLabBytes& l) {
      l = lab;
      return true;
    };
    EXPECT_TRUE(box.EditInPicker(TColourBoxCell::FromSlot(slot))) << "slot " << slot;
    box.Picker = nullptr;
  }
  struct TPalette {
    std::array<TColor, MaxColourSlots> Warp{}, Weft{};
  };
  TPalette Palette() { return {dm.Doc().WarpColours, dm.Doc().WeftColours}; }
};

TEST_F(ReopenPaletteRoad, EverySlotComesBackAndANewFabricStartsFromTheStartColours) {
  NewDobbyFabric();
  // Two warp colours and three weft colours woven; every other cell of the box set too.
  auto& d = dm.Doc();
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WeftRepeat = 3;
  for (int i = 0; i < 3; ++i) d.WeftSequence[std::size_t(i)] = std::uint8_t(i);
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  dm.SetWarpColourCount(dm.CountWarpColoursUsed());
  dm.SetWeftColourCount(dm.CountWeftColoursUsed());
  for (int k = 0; k < 16; ++k) {
    PickColour(k, {std::uint8_t(60 + 8 * k), std::uint8_t(100 + 3 * k), std::uint8_t(150 - 3 * k)});
    PickColour(16 + k, {std::uint8_t(190 - 7 * k), std::uint8_t(150 - 2 * k), std::uint8_t(90 + 4 * k)});
  }
  const TPalette set = Palette();
  for (int k = 0; k < 16; ++k)
    for (int j = k + 1; j < 16; ++j) {
      ASSERT_NE(set.Warp[std::size_t(k)], set.Warp[std::size_t(j)]) << "warp slots " << k << ", " << j;
      ASSERT_NE(set.Weft[std::size_t(k)], set.Weft[std::size_t(j)]) << "weft slots " << k << ", " << j;
    }
  KeepScreenshot(*form, "ReopenPalette-set.png");

  const std::string file = Fabric("palette.zqf");
  ui.FileAnswers.push_back(file);
  Run("ActSaveAs");
  ASSERT_FALSE(dm.Modified());
  KeepArtifact(file, "ReopenPalette.zqf");

  // The modified fabric asks to be saved first; the new one has the start colours.
  PickColour(5, {200, 128, 128});
  ui.Answers.push_back(TAnswer::No);
  NewDobbyFabric();
  const TPalette fresh = Palette();
  for (int k = 0; k < MaxColourSlots; ++k) {
    const auto i = std::size_t(k);
    if (k < 16) {
      EXPECT_EQ(fresh.Warp[i], fresh.Weft[i]) << "start colours are the same on both sides, slot " << k;
      for (int j = 0; j < 16; ++j) EXPECT_NE(fresh.Warp[i], set.Warp[std::size_t(j)]) << "slot " << k;
    } else {
      EXPECT_EQ(fresh.Warp[i], 0u) << "slot " << k;
      EXPECT_EQ(fresh.Weft[i], 0u) << "slot " << k;
    }
  }
  KeepScreenshot(*form, "ReopenPalette-new.png");

  ui.FileAnswers.push_back(file);
  Run("ActOpen");
  ASSERT_EQ(dm.Doc().FabricFilePath, file);
  const TPalette back = Palette();
  for (int k = 0; k < MaxColourSlots; ++k) {
    EXPECT_EQ(back.Warp[std::size_t(k)], set.Warp[std::size_t(k)]) << "warp slot " << k;
    EXPECT_EQ(back.Weft[std::size_t(k)], set.Weft[std::size_t(k)]) << "weft slot " << k;
  }
  EXPECT_EQ(dm.Doc().WarpColourCount, 2);
  EXPECT_EQ(dm.Doc().WeftColourCount, 3);
  KeepScreenshot(*form, "ReopenPalette-reopened.png");
}

}  // namespace
