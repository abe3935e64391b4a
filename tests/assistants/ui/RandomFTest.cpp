/*
 * Drives the designer assistant from its command, with clicks scripted in place of a user. Each
 * test puts its steps in work, runs ActDesignerwizard and compares the document's warp and weft
 * sequences. Proposals are written to the document while the dialog is still open; SeSkinButton1
 * keeps them and SeSkinButton2 returns to the sequences found at opening. The random source is
 * replaced by one with a fixed seed, so a run can be repeated exactly.
 */
#include "assistants/ui/RandomF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest/qtestspontaneevent.h>
#include <random>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "dobby/DesignCommands.h"
#include "dobby/DesignF.h"
#include "platform/Files.h"

namespace {

// A dobby fabric with its 2D design window open.
struct RandomWindow : WindowFixture {
  std::function<void(Trandomform&)> work;
  void Attach() override {
    AttachDesignCommands(*form);
    AttachTowelWizardCommands(*form, dm);
    // Shows the dialog without exec(), so that the visibility checks mean something, then runs
    // work. The cast is unchecked: only commands that open a Trandomform may run under this
    // runner.
    TowelWizardDialogRunner() = [this](QDialog& d) {
      d.show();
      QApplication::processEvents();
      auto& f = static_cast<Trandomform&>(d);
      // Copies of the std::function share this one generator; held by value, each copy would
      // repeat the same numbers. It is seeded afresh at every opening.
      auto g = std::make_shared<std::mt19937>(11);
      // The unsigned remainder gives 0 to n - 1, so n must be above zero.
      f.Random = [g](int n) { return int((*g)() % std::uint32_t(n)); };
      if (work) work(f);
      return d.result();
    };
  }
  void SetUp() override {
    WindowFixture::SetUp();
    auto& d = dm.Doc();
    d.WarpRepeat = 2;
    d.WarpSequence[0] = 0, d.WarpSequence[1] = 1;
    d.WeftRepeat = 1;
    dm.RepeatWarpSequence();
    dm.RepeatWeftSequence();
    Act("ActShowDesigner")->setEnabled(true);  // as with a fabric open
    Run("ActShowDesigner");
    QApplication::processEvents();
    // A fatal failure in SetUp makes googletest skip the test body, which needs the window.
    ASSERT_TRUE(DesignForm);
  }
  void TearDown() override {
    TowelWizardDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
  // Copies one repeat only, so tests compare the pattern and not the rest of the array.
  std::vector<std::uint8_t> Warp() const {
    const auto& d = dm.Doc();
    return {d.WarpSequence.begin(), d.WarpSequence.begin() + d.WarpRepeat};
  }
  std::vector<std::uint8_t> Weft() const {
    const auto& d = dm.Doc();
    return {d.WeftSequence.begin(), d.WeftSequence.begin() + d.WeftRepeat};
  }
};

TEST_F(RandomWindow, ProposalsStepBackAndCancelReturnsToTheOpenedSequences) {
  Trandomform* first = nullptr;
  work = [&](Trandomform& f) {
    first = &f;
    EXPECT_EQ(f.windowTitle(), "Assistant Designer");
    EXPECT_EQ(f.Grid1->item(3, 0)->text(), "D");
    EXPECT_EQ(f.Grid1->item(3, 2)->text(), "30");
    EXPECT_FALSE(f.PercentCB->isEnabled());
    EXPECT_FALSE(f.leftbtn->isVisible());
    f.RightBtn->click();
    const auto warp = Warp();
    EXPECT_GE(warp.size(), 600u) << "at least 300, mirrored";
    EXPECT_EQ(Weft(), warp) << "Trame = Chaine";
    EXPECT_TRUE(f.leftbtn->isVisible());
    ForceDirectories(WEAVE_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(WEAVE_SCREENSHOT_DIR "/random-designer.png"));
    // Choice 2 renews the weft alone: the warp must come out unchanged and the weft different.
    f.ProposRG->button(2)->click();
    f.RightBtn->click();
    EXPECT_EQ(Warp(), warp);
    EXPECT_NE(Weft(), warp);
    f.leftbtn->click();
    EXPECT_EQ(Weft(), warp) << "back to the weft the proposal replaced";
    // Only one step back is offered here, although two proposals were made.
    EXPECT_FALSE(f.leftbtn->isVisible());
    // Cancel undoes more than the last proposal: after Run both sequences are those of the
    // opening.
    f.findChild<QPushButton*>("SeSkinButton2")->click();
  };
  Run("ActDesignerwizard");
  EXPECT_EQ(Warp(), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(Weft(), (std::vector<std::uint8_t>{0}));
  // Kept for the run, with its settings.
  work = [&](Trandomform& f) {
    // The same address shows that the dialog object was kept between openings, which is why choice
    // 2 is still checked.
    EXPECT_EQ(&f, first);
    EXPECT_EQ(f.ProposRG->checkedId(), 2);
    f.ProposRG->button(1)->click();
    f.RightBtn->click();
    f.findChild<QPushButton*>("SeSkinButton1")->click();
  };
  Run("ActDesignerwizard");
  EXPECT_GE(Warp().size(), 600u) << "OK keeps the proposal";
  EXPECT_EQ(dm.Doc().WarpColourCount, dm.CountWarpColoursUsed());
}

TEST_F(RandomWindow, CancelAfterTheWindowIsShownAgainReturnsToTheSequencesOfTheOpening) {
  work = [&](Trandomform& f) {
    f.RightBtn->click();
    // A failed ASSERT leaves only this function; the command still finishes and the checks after
    // Run are still made.
    ASSERT_GE(Warp().size(), 600u);
    // The window system shows it again, as after a restore from an icon.
    QShowEvent shown;
    // Marks the event as coming from the window system, unlike one caused by show(). If the dialog
    // saved its sequences again at this event, it would save the proposal, and Cancel would no
    // longer return to {0, 1}.
    QSpontaneKeyEvent::setSpontaneous(&shown);
    QApplication::instance()->notify(&f, &shown);
    f.findChild<QPushButton*>("SeSkinButton2")->click();
  };
  Run("ActDesignerwizard");
  EXPECT_EQ(Warp(), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(Weft(), (std::vector<std::uint8_t>{0}));
}

TEST_F(RandomWindow, PercentagesOptionsAndSequenceFiles) {
  const std::string path = dir + "p.seq";
  work = [&](Trandomform& f) {
    f.CustomBandCB->click();
    EXPECT_TRUE(f.PercentCB->isEnabled());
    f.PercentCB->click();
    EXPECT_EQ(f.Grid1->horizontalHeaderItem(3)->text(), "%");
    f.FixedCB->click();
    EXPECT_FALSE(f.PercentCB->isChecked()) << "one or the other";
    EXPECT_EQ(f.Grid1->horizontalHeaderItem(3)->text(), "Nb");
    EXPECT_FALSE(f.RangeBarRapport.Min->isEnabled());
    f.PercentCB->click();
    EXPECT_TRUE(f.RangeBarRapport.Min->isEnabled());
    f.ProposRG->button(1)->click();
    f.RightBtn->click();  // six empty cells count 10 each: 60
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0], "Total of percentage is not 100% !");
    // The refused proposal has left the warp alone.
    EXPECT_EQ(Warp(), (std::vector<std::uint8_t>{0, 1}));
    ui.FileAnswers = {path};
    f.SaveBtn->click();
    // Shortens the warp after saving, so the {0, 1} checked below can only have come from the
    // file.
    dm.Doc().WarpRepeat = 1;
    ui.FileAnswers = {path};
    f.OpenBtn->click();
    EXPECT_EQ(Warp(), (std::vector<std::uint8_t>{0, 1}));
    ASSERT_TRUE(WriteFileAtomic(dir + "bad.seq", std::string_view("\x01\x02\x03\x04", 4)));
    ui.FileAnswers = {dir + "bad.seq"};
    f.OpenBtn->click();
    ASSERT_EQ(ui.Messages.size(), 2u);
    // The message names the file without its folder.
    EXPECT_EQ(ui.Messages[1], "Le fichier bad.seq n'est pas un fichier sequence !");
    f.findChild<QPushButton*>("SeSkinButton1")->click();
  };
  Run("ActDesignerwizard");
  ASSERT_GE(ui.FileDialogs.size(), 2u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Sauver une proposition de séquence");
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Sequence de fils|*.seq");
  EXPECT_EQ(ui.FileDialogs[1].Title, "Ouvrir une proposition de séquence");
}

}  // namespace
