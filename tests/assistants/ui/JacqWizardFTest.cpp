/*
 * Drives the jacquard assistant through the main window's ActLattageWizard action and checks the
 * sequences it shows and the strips, lengths and flags it stores. The fixture builds a small
 * indexed design and replaces the dialog runner, so that a test's onShow callback works on the
 * visible form and presses its buttons. A test creates the design, sets the callback and then runs
 * the command. What Apply has written is checked apart from what OK adds.
 */
#include "assistants/ui/JacqWizardF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/JacquardAssistantCommands.h"
#include "imaging/ZDataBitMap.h"

namespace {

// A 6-end, 4-pick design of two colours: colour 1 only on pick 1.
struct JacqWizardWindow : WindowFixture {
  std::function<void(TJacqWizardForm2&)> onShow;
  int runs = 0;

  void Attach() override { AttachJacquardAssistantCommands(*form, dm); }
  void SetUp() override {
    WindowFixture::SetUp();
    AssistantDialogRunner() = [this](QDialog& d) {
      ++runs;
      auto* wizard = qobject_cast<TJacqWizardForm2*>(&d);
      EXPECT_EQ(wizard, JacqWizardForm2.data());
      d.show();
      QApplication::processEvents();
      if (wizard && onShow) onShow(*wizard);
      // The result is the dialog's own, so it depends on the callback pressing OK or Cancel.
      return d.result();
    };
  }
  void TearDown() override {
    AssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
  void Design(int colours) {
    auto& d = dm.Doc();
    d.JacquardMode = true;
    d.DesignImage = std::make_shared<TZDataBitMap>();
    TPalArray palette = {TPalEntry{40, 40, 220, 0}, TPalEntry{60, 200, 60, 0}, TPalEntry{200, 60, 60, 0}};
    palette.resize(std::size_t(colours));
    d.DesignImage->AllocateInMemory(6, 4, pf8bit, false, palette);
    d.DesignImage->FillBytes(0);
    // Row 3, the last of four, is pick 1. Ends 0 to 2 take colour 1 there and ends 3 to 5 keep
    // colour 0, so pick 1 shows both colours.
    if (colours > 1)
      for (int x = 0; x < 3; ++x) d.DesignImage->SetByte(x, 3, 1);
    d.DesignColourCount = colours;
    form->Actions().RunUpdates();
  }
  std::uint8_t PickByte(int pick, int column) {
    const auto& s = *dm.Doc().DesignPickStrip;
    // Picks count from 1 at the bottom row: with a height of 4, pick 1 is row 3 and pick 4 is row
    // 0. Pick 0 would fall outside the strip.
    return s.GetByte(column, s.Height() - pick);
  }
};

TEST_F(JacqWizardWindow, OpensFromTheLattageGroupAppliesThePatternsAndOkStoresTheKind) {
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActLattageWizard")->isEnabled()) << "no design yet";
  Design(2);
  dm.Doc().JacquardFabricKind = 0;
  onShow = [this](TJacqWizardForm2& w) {
    ASSERT_EQ(w.Grid1->rowCount(), 3);
    EXPECT_EQ(w.Grid1->item(1, 0)->text(), "1");
    // The palette entry holds blue, green, red: 40, 40, 220 shows as red 220. Grid row 1 is
    // therefore the first colour, which CellText addresses as 0.
    EXPECT_EQ(w.Grid1->item(1, 0)->background().color(), QColor(220, 40, 40));
    EXPECT_EQ(w.CellText(0, 1), "1A");
    EXPECT_EQ(w.Memo1->toPlainText(), "4A") << "no weft pattern yet: the design's picks";
    EXPECT_EQ(w.totalwarp->text(), "4");
    EXPECT_TRUE(w.ActCopyChaine->isEnabled());
    w.SetCellText(0, 2, "1A");
    w.SetCellText(1, 2, "1B1C");
    // The bracket repeats its content: 1A twice and then 2B make 4 picks, the height of the
    // design.
    w.Memo1->setPlainText("2(1A)2B");
    EXPECT_EQ(w.totalwarp->text(), "4");
    w.ApplyBtn->click();
    // Pick 1 shows both colours, so its slots hold A from the first and then B and C from the
    // second. Pick 2 shows the first colour alone, which leaves 255 in slot 1.
    EXPECT_EQ(PickByte(1, 0), 200);
    EXPECT_EQ(PickByte(1, 1), 201);
    EXPECT_EQ(PickByte(1, 2), 202);
    EXPECT_EQ(PickByte(2, 1), 255);
    EXPECT_EQ(PickByte(3, 10), 231);
    EXPECT_EQ(w.TrameEdit->value(), 3) << "raised to the lats the sequences use";
    w.RegulateurList->item(2)->setCheckState(Qt::Checked);
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/jacquard-assistant.png"));
    w.okBtn->click();
  };
  Run("ActLattageWizard");
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(JacqWizardForm2) << "freed on close";
  EXPECT_EQ(dm.Doc().JacquardFabricKind, 1) << "three lats make the fabric complex";
  EXPECT_EQ(dm.Doc().JacquardWeftLayers, 3);
  EXPECT_EQ(dm.Doc().LatRegulatorFlags[2], 1);
  EXPECT_EQ(dm.Doc().DesignColourWeftPatternLengths[1], 2);
}

TEST_F(JacqWizardWindow, ToolbarFillsTheSequenceColumnsAndCancelKeepsWhatWasApplied) {
  Design(3);
  onShow = [this](TJacqWizardForm2& w) {
    // Three warps and two lats decide how far the straight pattern counts: up to C in the warp
    // column and up to B in the weft column.
    w.ChaineEdit->setValue(3);
    w.TrameEdit->setValue(2);
    w.ActStraightPattern->trigger();
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(w.CellText(c, 1), "1A1B1C");
      EXPECT_EQ(w.CellText(c, 2), "1A1B");
    }
    // The first colour's text is the source of the copy, so finding it in the last colour shows
    // that the copy went through the list.
    w.SetCellText(0, 1, "2A");
    w.ActCopyChaine->trigger();
    EXPECT_EQ(w.CellText(2, 1), "2A");
    w.ActResetTrame->trigger();
    EXPECT_EQ(w.CellText(1, 2), "1A");
    w.ApplyBtn->click();
    w.CancelBtn->click();
  };
  Run("ActLattageWizard");
  // "2A" stands for two ends, so the copied sequence has length 2 for the third colour as well.
  EXPECT_EQ(dm.Doc().DesignColourWarpPatternLengths[2], 2);
  EXPECT_EQ(dm.Doc().DesignEndStrip->GetByte(0, 1), 100) << "Appliquer wrote before Annuler";
  EXPECT_EQ(dm.Doc().JacquardFabricKind, 0) << "only OK changes the kind";
}

TEST_F(JacqWizardWindow, OneColourCannotBeCopiedAndRegulatorsReadInTheActiveLanguage) {
  Design(1);
  // French comes last, so the shared translation store ends on language 1.
  for (auto [language, first, last] : {std::tuple{2, "Weft1", "Weft16"}, std::tuple{1, "Lat 1", "Lat 16"}}) {
    TTranslationStore::Instance().SetLanguage(language);
    onShow = [first, last](TJacqWizardForm2& w) {
      EXPECT_FALSE(w.ActCopyChaine->isEnabled());
      EXPECT_FALSE(w.ActCopyTrame->isEnabled());
      EXPECT_EQ(w.RegulateurList->item(0)->text(), first);
      EXPECT_EQ(w.RegulateurList->item(15)->text(), last);
      w.CancelBtn->click();
    };
    Run("ActLattageWizard");
  }
}

}  // namespace
