/*
 * Checks the statistics window of a jacquard design: when its command is enabled, what its two
 * charts count and when the window is destroyed. Design() builds a small design by hand, with a
 * strip of codes along its picks and another along its ends. The command opens the window through
 * a replaceable runner, in which the test reads the charts and then closes the window with a
 * button.
 */
#include "assistants/ui/StatJacqF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/ui/JacquardCommands.h"

namespace {

// A jacquard fabric with a 6-end, 4-pick design of two lats: picks 1 to 3
// weave lats 1 and 2, pick 4 is a pick without weft.
struct StatJacqWindow : WindowFixture {
  StatJacqWindow() : WindowFixture({"statjacq"}) {}
  void Attach() override {
    AttachJacquardCommands(*form, dm);
    AttachStatJacqCommands(*form, dm);
  }
  void TearDown() override {
    // The runner set by a test refers to that test's local variables, so it must not stay in place
    // once the test is over.
    StatDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
  void Design() {
    auto& d = dm.Doc();
    dm.NewJacquardFabric();
    d.JacquardMode = true;
    d.JacquardWeftLayers = 2;
    d.DesignImage = std::make_shared<TZDataBitMap>();
    d.DesignImage->AllocateInMemory(6, 4, pf8bit, false, {TPalEntry{40, 40, 220, 0}, TPalEntry{60, 200, 60, 0}});
    d.DesignImage->FillBytes(0);
    TPalArray strip(256, TPalEntry{200, 200, 200, 0});
    // The fields run blue, green, red: {0, 0, 200} is the red that the chart test expects as
    // QColor(200, 0, 0).
    strip[200] = TPalEntry{0, 0, 200, 0};
    strip[253] = TPalEntry{0, 160, 0, 0};
    d.DesignPickStrip = std::make_shared<TZDataBitMap>();
    d.DesignPickStrip->AllocateInMemory(12, 4, pf8bit, false, strip);
    // 255 marks an empty cell. The charts count codes 0 to 253, hence the 254 bars of the second
    // one.
    d.DesignPickStrip->FillBytes(255);
    for (int row = 1; row < 4; ++row) {  // pick 1 is the last row
      // Codes 200 and 201 stand side by side on three picks, one for each lat. Both are counted
      // under bar 200, giving 3 x 2 = 6, while each lat gets 3.
      d.DesignPickStrip->SetByte(0, row, 200);
      d.DesignPickStrip->SetByte(1, row, 201);
    }
    // The pick without weft has code 253: it adds 1 to its own bar and to the total, and nothing
    // to the lats.
    d.DesignPickStrip->SetByte(0, 0, 253);
    d.DesignEndStrip = std::make_shared<TZDataBitMap>();
    d.DesignEndStrip->AllocateInMemory(6, 10, pf8bit, false, strip);
    d.DesignEndStrip->FillBytes(255);
    // The document was changed directly, so the enabled state of the commands is stale until the
    // updates run.
    form->Actions().RunUpdates();
  }
};

TEST_F(StatJacqWindow, NeedsADesignWithItsStripsAndKeepsItsStateWithoutDesign) {
  Design();
  EXPECT_TRUE(Act("ActStatLattage")->isEnabled());
  dm.Doc().DesignEndStrip.reset();
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActStatLattage")->isEnabled());
  dm.Doc().DesignImage.reset();
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActStatLattage")->isEnabled());
}

TEST_F(StatJacqWindow, ShowsTheTotalAndTheBarsOfTheDesign) {
  Design();
  int shown = 0;
  StatDialogRunner() = [&](QDialog& dialog) {
    auto& f = static_cast<TStatForm&>(dialog);
    ++shown;
    EXPECT_EQ(&f, StatForm.data());
    EXPECT_EQ(f.windowTitle(), "Statistiques");
    f.show();
    QApplication::processEvents();
    // Six picks of the two lats plus the one without weft make 7.
    EXPECT_EQ(f.Label1->text(), "Nombre de coups total : 7");
    EXPECT_EQ(f.PageControl1->tabText(0), "Nombre de coups par lat");
    EXPECT_EQ(f.PageControl1->tabText(1), "Nombre de coup par sequence");
    EXPECT_EQ(f.Chart1->Title(), "Utilisation des lats (coups)");
    EXPECT_EQ(f.Chart2->Title(), "Utilisation des lattages (coups)");
    EXPECT_EQ(f.Chart1->Bars().size(), 2u);
    // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
    // the size is tested again before indexing.
    if (f.Chart1->Bars().size() == 2u) {
      EXPECT_EQ(f.Chart1->Bars()[1].Label, "Lat 2");
      EXPECT_EQ(f.Chart1->Bars()[0].Value, 3);
      EXPECT_EQ(f.Chart1->Bars()[1].Value, 3);
      const TColor c = dm.Doc().WeftColours[1];
      EXPECT_EQ(f.Chart1->Bars()[1].Colour, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
    }
    EXPECT_EQ(f.Chart2->Bars().size(), 254u);
    if (f.Chart2->Bars().size() == 254u) {
      EXPECT_EQ(f.Chart2->Bars()[200].Label, "Sequence 201");
      EXPECT_EQ(f.Chart2->Bars()[200].Value, 6);
      EXPECT_EQ(f.Chart2->Bars()[253].Value, 1);
      EXPECT_EQ(f.Chart2->Bars()[200].Colour, QColor(200, 0, 0));
    }
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    f.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/stat-jacquard-lats.png");
    f.PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    f.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/stat-jacquard-keys.png");
    if (shown == 2) {
      // The open window follows a change of language, its charts' titles too.
      dm.ChangeLanguage(2);
      EXPECT_EQ(f.Chart1->Title(), "Use of the lats (picks)");
      EXPECT_EQ(f.Chart2->Title(), "Use of the lattages (picks)");
      EXPECT_NE(f.PageControl1->tabText(0), "Nombre de coups par lat");
      // Back to the first language before closing, as the window's texts are expected in French at
      // the next opening.
      dm.ChangeLanguage(1);
      EXPECT_EQ(f.Chart1->Title(), "Utilisation des lats (coups)");
    }
    (shown == 1 ? f.OkBtn : f.CancelBtn)->click();
    return f.result();
  };
  Run("ActStatLattage");
  Run("ActStatLattage");
  EXPECT_EQ(shown, 2);
  // processEvents does not carry out deferred deletions, so they are sent explicitly before
  // checking that the closed window is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(StatForm);
  EXPECT_FALSE(dm.Modified());
}

}  // namespace
