// The labels, strips and pending sequence of the fabric sequence import.
#include "dobby/DobImport.h"

#include <gtest/gtest.h>

#include "dobby/DesignView.h"
#include "document/formats/DobbyFile.h"

TEST(DobImport, LabelsStripsAndThePendingSequence) {
  TDobbyFile f;
  f.DobWarpRepeat = 24;
  for (int i = 0; i < 24; ++i) f.DobWarpSequence[std::size_t(i)] = std::uint8_t(i % 3);
  f.DobWarpColourCount = 3;
  f.DobWarpColours[0] = RGBColor(255, 0, 0);
  f.DobWarpColours[1] = RGBColor(0, 255, 0);
  f.DobWarpColours[2] = RGBColor(0, 0, 255);
  f.DobWeftRepeat = 3;
  f.DobWeftSequence[0] = 1;
  f.DobWeftSequence[1] = 255;
  f.DobWeftSequence[2] = 1;
  // The label prints this count as given. Only slot 1 is used by the three picks, yet the text
  // says 2 couleurs.
  f.DobWeftColourCount = 2;
  f.DobWeftColours[1] = RGBColor(10, 20, 30);
  EXPECT_EQ(DobImportLabel(f, false), "Rapport : 24 fils 3 couleurs");
  EXPECT_EQ(DobImportLabel(f, true), "Rapport : 3 duites 2 couleurs");

  TDesignPixels strip;
  DobImportStrip(f, false, strip);
  // The strip is one pixel wide per thread, so column 4 shows slot 4 % 3 = 1, green. Passing true
  // selects the weft and its own palette, where slot 1 is 10, 20, 30 or 0x0A141E.
  EXPECT_EQ(strip.Width, 24);
  EXPECT_EQ(strip.Height, DobImportStripHeight);
  EXPECT_EQ(strip.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(strip.At(4, 29), 0xFF00FF00u);
  DobImportStrip(f, true, strip);
  EXPECT_EQ(strip.At(0, 5), 0xFF0A141Eu);
  EXPECT_EQ(strip.At(1, 5), design::NoWeftStrip) << "a pick without weft has its own colour";

  std::vector<std::uint8_t> pending;
  ImportDobSequence(f, false, pending);
  EXPECT_EQ(pending.size(), 24u);
  // The import replaces what the vector held: 24 ends become 3 picks, with the 255 of the empty
  // pick carried over unchanged.
  ImportDobSequence(f, true, pending);
  EXPECT_EQ(pending, (std::vector<std::uint8_t>{1, 255, 1}));
  // Before any file: nothing to show or import.
  TDobbyFile none;
  // Strip and vector still hold the earlier results, so a repeat of nothing has to empty them.
  DobImportStrip(none, false, strip);
  EXPECT_EQ(strip.Width, 0);
  ImportDobSequence(none, false, pending);
  EXPECT_TRUE(pending.empty());
}
