/*
 * Drives the loop height table and the weft mixer through the main window's commands and checks
 * what each leaves in the document. The fixture's runner shows the dialog, hands it to the current
 * work function and rejects it if it is still open, so each test sets work before it runs a
 * command. File questions are answered from a queue filled beforehand, and mixer rows are compared
 * as strings made by MixerRow.
 */
#include "assistants/ui/BoucleF.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "assistants/MelangeurEdit.h"
#include "assistants/ui/MelangeurF.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "document/DMServices.h"
#include "imaging/ZBitmap.h"
#include "platform/Files.h"

namespace {

struct LoopAndMixerWindow : WindowFixture {
  std::function<void(QDialog&)> work;
  void Attach() override {
    AttachTowelWizardCommands(*form, dm);
    TowelWizardDialogRunner() = [this](QDialog& d) {
      d.show();
      QApplication::processEvents();
      if (work) work(d);
      if (d.isVisible()) d.reject();
      return d.result();
    };
  }
  // The runner and the default locale are global to the process, so both are put back for the
  // tests that follow.
  void TearDown() override {
    TowelWizardDialogRunner() = [](QDialog& d) { return d.exec(); };
    QLocale::setDefault(QLocale::c());
    WindowFixture::TearDown();
  }
  // Writes one row as text: a dot for an empty cell, otherwise a letter counted from A. Cells
  // holding 0, 0, 3, 3 and then nothing read AADD followed by dots.
  std::string MixerRow(int y) const {
    std::string s;
    const TZBitmap& m = *dm.Doc().MixerImage;
    for (int x = 0; x < MixerColumns; ++x) s += m.GetByte(x, y) == MixerEmpty ? '.' : char('A' + m.GetByte(x, y));
    return s;
  }
};

TEST_F(LoopAndMixerWindow, LoopHeightsInTheUsersLocale) {
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  auto& h = dm.Doc().PileHeights;
  h[0] = 4;
  h[1] = 1.5L;
  h[2] = 3;
  work = [&](QDialog& dialog) {
    auto& f = static_cast<TBoucleForm&>(dialog);
    ASSERT_EQ(f.BoucleGrid->rowCount(), 16);
    EXPECT_EQ(f.BoucleGrid->item(1, 1)->text(), "1,5");
    EXPECT_EQ(f.BoucleGrid->item(15, 0)->text(), "16");
    EXPECT_FALSE(f.BoucleGrid->item(0, 0)->flags() & Qt::ItemIsEditable);
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/loop-heights.png"));
    // Three kinds of input: a number with the locale's decimal comma, an empty cell and a word.
    f.BoucleGrid->item(0, 1)->setText("2,5");
    f.BoucleGrid->item(1, 1)->setText("");
    f.BoucleGrid->item(2, 1)->setText("beaucoup");
    f.SeSkinButton5Click();
  };
  Run("ActHauteurBoucle");
  EXPECT_EQ(h[0], 2.5L);
  EXPECT_EQ(h[1], 0.0L) << "a cleared cell stores 0";
  EXPECT_EQ(h[2], 3.0L) << "no number: unchanged";
  // "Annuler" writes nothing.
  work = [&](QDialog& dialog) { static_cast<TBoucleForm&>(dialog).BoucleGrid->item(0, 1)->setText("9"); };
  Run("ActHauteurBoucle");
  EXPECT_EQ(h[0], 2.5L);
}

TEST_F(LoopAndMixerWindow, MixerClicksSavesAndRefusesForeignPictures) {
  dm.Doc().MixerImage = std::make_shared<TZBitmap>();
  ResetMixerImage(*dm.Doc().MixerImage);
  const std::string saved = dir + "mix.bmp";
  const std::string foreign = dir + "foreign.bmp";
  TZBitmap wide;
  // Same depth, height and palette as a mixer but 20 columns instead of 17, so the width is what
  // gets the file refused.
  wide.AllocateInMemory(20, 16, pf8bit, false, dm.Doc().MixerImage->GetPalette());
  wide.FillBytes(1);
  ASSERT_TRUE(SaveMixerFile(foreign, wide));
  work = [&](QDialog& dialog) {
    auto& f = static_cast<TMelangeurForm&>(dialog);
    EXPECT_EQ(f.windowTitle(), "Melangeur Weft");
    f.Z->Colour = 3;
    f.Z->Click(2, 15, Qt::LeftButton);
    f.Z->Click(3, 15, Qt::LeftButton);
    // Although colour 3 is chosen, row 14 starts with two Bs, and the click in column 5 leaves no
    // gap in the row.
    f.Z->Click(0, 14, Qt::LeftButton);
    f.Z->Click(5, 14, Qt::LeftButton);
    EXPECT_EQ(MixerRow(15), "AADD.............");
    EXPECT_EQ(MixerRow(14), "BB...............");
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/weft-mixer.png"));
    ui.FileAnswers = {saved};
    f.SaveBtnClick();
    // A right click empties the row from the clicked column on: columns 1 to 3 lose their colours
    // and column 0 stays.
    f.Z->Click(1, 15, Qt::RightButton);
    EXPECT_EQ(MixerRow(15), "A................");
    ui.FileAnswers = {foreign};
    f.OpenBtnClick();
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0], "Le fichier foreign.bmp n'est pas un mélangeur (image 8 bits de 17 x 16 cases) !");
    EXPECT_EQ(MixerRow(15), "A................") << "a refused file changes nothing";
    ui.FileAnswers = {saved};
    f.OpenBtnClick();
    EXPECT_EQ(MixerRow(15), "AADD.............");
    f.ResetBtnClick();
    EXPECT_EQ(MixerRow(15), "AA...............");
  };
  Run("ActMelangeur");
  ASSERT_EQ(ui.FileDialogs.size(), 3u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Sauver melangeur");
  EXPECT_TRUE(ui.FileDialogs[0].ConfirmOverwrite);
  EXPECT_EQ(ui.FileDialogs[1].Title, "Ouvrir Mélangeur");
}

TEST_F(LoopAndMixerWindow, CancellingTheMixerGivesBackTheMixerItOpenedOn) {
  dm.Doc().MixerImage = std::make_shared<TZBitmap>();
  ResetMixerImage(*dm.Doc().MixerImage);
  dm.SetModified(false);
  const std::string before = MixerRow(15);
  const std::string saved = dir + "other.bmp";
  struct Case {
    const char* Name;
    bool Cancel;
  };
  // Cancel comes first: it gives back the initial mixer and leaves the fabric unmodified, so the
  // OK case starts from the same state.
  for (const Case c : {Case{"Annuler", true}, Case{"OK", false}}) {
    work = [&](QDialog& dialog) {
      auto& f = static_cast<TMelangeurForm&>(dialog);
      f.Z->Colour = 3;
      f.Z->Click(2, 15, Qt::LeftButton);
      ui.FileAnswers = {saved};
      f.SaveBtnClick();
      f.ResetBtnClick();
      ui.FileAnswers = {saved};
      f.OpenBtnClick();
      // A failed ASSERT leaves just this lambda; the runner then rejects the dialog.
      ASSERT_EQ(MixerRow(15), "AAD..............");
      if (c.Cancel) f.findChild<QPushButton*>("CancelBtn")->click();
      else f.findChild<QPushButton*>("OKBtn")->click();
    };
    Run("ActMelangeur");
    EXPECT_EQ(MixerRow(15), c.Cancel ? before : "AAD..............") << c.Name;
    EXPECT_EQ(dm.Modified(), !c.Cancel) << c.Name;
  }
}

}  // namespace
