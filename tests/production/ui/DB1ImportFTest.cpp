/*
 * Drives the DB1 import dialog through its widgets: folders are set first, then a model fabric is
 * picked, which enables the convert button, and only ticked cards become fabric files in the
 * destination folder. The open document serves as the control, since the conversions must leave
 * its modified flag and shaft count alone.
 */
#include "production/ui/DB1ImportF.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "../ProductionFixture.h"
#include "platform/UserInterface.h"

namespace {

TEST(DB1ImportF, ConvertsTickedCardsWithTheChosenModelAndKeepsTheOpenFabric) {
  TScopedScriptedUI ui;
  ui.DefaultAnswer = TAnswer::Yes;
  const std::string folder = TestFolder("db1form");
  ForceDirectories(folder + "yarns");
  ForceDirectories(folder + "out");
  TDM dm{MakeFabric(TFabricRecipe{})};
  dm.Settings.DefaultYarnFolder = folder + "yarns";
  dm.Doc().ColourwayWarpColours[0][0] = 0x2020C0;
  dm.Doc().ColourwayWeftColours[0][0] = 0x40E0F0;
  ASSERT_TRUE(dm.SaveFabricFile(folder + "model.zqf"));
  // Set after the save, so the check at the end shows that the flag outlives the conversions.
  dm.SetModified(true);
  for (const char* name : {"A.db1", "B.db1", "C.db1"})
    ASSERT_TRUE(WriteFileAtomic(folder + name, Hex("01 00 00 00 01  00 00 00 00 00 00 00 00  00 01")));

  TDB1Importer form(dm);
  auto* convert = form.findChild<QPushButton*>("ActConvert");
  form.SetModelFolder(QString::fromStdString(folder));
  form.SetCardFolder(QString::fromStdString(folder));
  form.SetDestinationFolder(QString::fromStdString(folder + "out"));
  EXPECT_FALSE(convert->isEnabled());
  auto* models = form.findChild<QListWidget*>("thumbs");
  // The three cards lie in the same folder as the model, yet only the .zqf file counts as a model.
  ASSERT_EQ(models->count(), 1);
  models->setCurrentRow(0);
  EXPECT_TRUE(convert->isEnabled());
  EXPECT_FALSE(form.findChild<QLabel*>("Preview")->pixmap().isNull());
  auto* cards = form.findChild<QListWidget*>("DB1ListBox");
  ASSERT_EQ(cards->count(), 3);
  form.findChild<QPushButton*>("ActSelectNone")->click();
  // The button stays enabled with no card ticked, and such a click writes no file.
  convert->click();
  EXPECT_FALSE(FileExists(folder + "out/A.zqf"));
  cards->item(0)->setCheckState(Qt::Checked);
  cards->item(2)->setCheckState(Qt::Checked);
  convert->click();
  EXPECT_TRUE(FileExists(folder + "out/A.zqf"));
  EXPECT_FALSE(FileExists(folder + "out/B.zqf"));
  EXPECT_TRUE(FileExists(folder + "out/C.zqf"));
  EXPECT_TRUE(dm.Modified());
  EXPECT_EQ(dm.Doc().ShaftCount, 4);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  form.grab().toImage().save(WEAVE_SCREENSHOT_DIR "/db1-importer.png");
}

}  // namespace
