#include "production/ui/EncantrageF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "../../support/MainWindowFixture.h"
#include "platform/Files.h"
#include "production/ui/CreelCommands.h"

namespace {

struct TCreelWindow : WindowFixture {
  TCreelWindow() : WindowFixture({"creel"}) {}
  void Attach() override { AttachCreelCommands(*form, dm); }

  // A warp of 150 ends: colours 0, 1 and 2 in runs of 50, letters A, B and C.
  void WarpOf150() {
    TFabricDocument& d = dm.Doc();
    d.WarpRepeat = 150;
    for (int i = 0; i < 150; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i / 50);
    d.CurrentColourway = 0;
    d.ColourwayWarpColours[0][0] = 0x0000C0;
    d.ColourwayWarpColours[0][1] = 0x00C000;
    d.ColourwayWarpColours[0][2] = 0xC00000;
    d.ColourLetters[0] = "A", d.ColourLetters[1] = "B", d.ColourLetters[2] = "C";
  }
  TEncantrageForm* OpenCreel() {
    Act("ActEncantrage")->trigger();
    QApplication::processEvents();
    auto windows = form->findChildren<TEncantrageForm*>();
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  static QString Text(TEncantrageForm* f, int r, int c) { return f->Grid()->item(r, c)->text(); }
};

TEST_F(TCreelWindow, TableShowsTheSuggestedCountOnBothSidesOfTheCreel) {
  commands->Files().NewDobby();
  WarpOf150();
  form->Actions().RunUpdates();
  ASSERT_TRUE(Act("ActEncantrage")->isEnabled());
  ui.InputAnswers.push_back(std::string("not a number"));
  TEncantrageForm* f = OpenCreel();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(f->Grid()->columnCount(), 41);
  EXPECT_EQ(Text(f, 10, 0), "600");  // a text that is no number gives the suggestion
  EXPECT_EQ(f->findChild<QLabel*>("ErrorLabel")->text(), "");
  // Second side: spindle 0 carries end 299 (colour C) at the bottom of column 1.
  EXPECT_EQ(Text(f, 20, 1), "C");
  EXPECT_EQ(f->Grid()->item(20, 1)->background().color(), QColor(0, 0, 0xC0));
  // First side: end 300 (colour A) at the top of column 39; the columns beyond the 600 spindles stay empty.
  EXPECT_EQ(Text(f, 0, 39), "A");
  EXPECT_EQ(Text(f, 0, 2), "C");
  EXPECT_EQ(Text(f, 0, 1), "");
  EXPECT_EQ(Text(f, 8, 0), "8");
  EXPECT_EQ(Text(f, 21, 1), "1");
  f->findChild<QLineEdit*>("NameEdit")->setText("Chaine 1");
  EXPECT_EQ(Text(f, 11, 0), "Chaine 1");
  // The one window comes to the front again.
  OpenCreel();
  EXPECT_EQ(form->findChildren<TEncantrageForm*>().size(), 1);
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(f->grab().save(WEAVE_SCREENSHOT_DIR "/creel-table.png"));

  // Saved and opened again, the table is the same.
  const std::string path = dir + "creel.crl";
  ASSERT_TRUE(f->SaveTo(path));
  ui.InputAnswers.push_back(std::string("32"));
  f->Validate();
  EXPECT_EQ(Text(f, 10, 0), "32");
  ASSERT_TRUE(f->OpenFrom(path));
  EXPECT_EQ(f->Grid()->columnCount(), 41);
  EXPECT_EQ(Text(f, 20, 1), "C");
  EXPECT_EQ(Text(f, 11, 0), "Chaine 1");
  EXPECT_EQ(f->Grid()->item(20, 1)->background().color(), QColor(0, 0, 0xC0));
  // A file that is no creel file is refused and the table stays.
  WriteFileAtomic(dir + "bad.crl", std::string_view("CRL1garbage"));
  EXPECT_FALSE(f->OpenFrom(dir + "bad.crl"));
  EXPECT_EQ(Text(f, 20, 1), "C");
}

TEST_F(TCreelWindow, RepeatTooBigForTheCreelIsShown) {
  commands->Files().NewDobby();
  WarpOf150();
  dm.Doc().WarpRepeat = 700;
  TEncantrageForm* f = OpenCreel();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->findChild<QLabel*>("ErrorLabel")->text(), "Repeat too big !!");
  EXPECT_EQ(Text(f, 10, 0), "0");
  // A count beyond the creel fills it and no more.
  ui.InputAnswers.push_back(std::string("5000"));
  f->Validate();
  EXPECT_EQ(Text(f, 10, 0), "640");
  EXPECT_EQ(Text(f, 0, 0), "A");
  EXPECT_NE(Text(f, 13, 40), "");
}

}  // namespace
