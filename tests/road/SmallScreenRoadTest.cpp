// A laptop user's road: the large windows the ribbon opens, opened on a
// screen of 1280 x 720 and on one whose panel leaves 680 of it, each lie
// within the room the screen leaves, a title bar included; on 1920 x 1080
// each keeps the size it is laid out for. The document windows lie within
// the document area, the dialogs open in Chinese as large as their texts
// need, and the fabric search holds its controls in every language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <map>
#include <string>
#include <utility>

#include "../support/ScreenRun.h"
#include "ActionWalk.h"
#include "RoadFixture.h"
#include "catalogue/ui/SearchF.h"
#include "platform/Translation.h"

namespace {

struct SmallScreenRoad : RoadFixture {
  void Prepare() override { PrepareWalk(*this); }
  void OpenFixture(bool jacquard) {
    ui.FileAnswers = {Fabric(jacquard ? "fixture-jacquard.zqf" : "fixture-dobby.zqf")};
    Run("ActOpen");
    form->Actions().RunUpdates();
  }
};

TEST_F(SmallScreenRoad, LargeWindowsOpenWithinTheScreenTitleBarIncluded) {
  const struct {
    const char* Action;
    bool Jacquard;
    const char* Window;
    QSize LaidOut;  // on the large screen; none where the layout sets it
  } windows[] = {
      {"ActWeaveLibrary", false, "FlipWeaveForm", {}},
      {"ActMultiPrint", false, "MultiImpForm", {1100, 680}},
      {"ActMultiFabric", false, "MultiFabricForm", {1100, 680}},
      {"ActClassique", false, "classicform", {1100, 650}},
      {"Act3DDetail", false, "Fabric3DForm", {1040, 680}},
      // Through the export window's "Fonctions spéciales".
      {"ActExportMachineSmall", true, "FunctionsForm", {1100, 700}},
      {"ActOpenCard", true, "ImportCardFrom", {}},
  };
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1280, 680}, std::pair{1920, 1080}}) {
    if (!OnScreenOf(width, height)) continue;
    WriteWalkFixtures(*this);
    for (const auto& w : windows) {
      SCOPED_TRACE(w.Window);
      OpenFixture(w.Jacquard);
      bool looked = false;
      const auto look = [&](QWidget& window) {
        if (std::exchange(looked, true)) return;
        EXPECT_TRUE(FitsWithTitleBar(window)) << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
                                              << window.frameGeometry().width() << " x "
                                              << window.frameGeometry().height();
        if (width == 1920 && w.LaidOut.isValid()) {
          EXPECT_EQ(window.size(), w.LaidOut);
        }
        // The card sources scroll where the screen is too low for them, and are never squeezed.
        if (auto* column = window.findChild<QScrollArea*>("SourcesScroll")) {
          EXPECT_GE(column->widget()->height(), column->widget()->minimumSizeHint().height());
          EXPECT_EQ(column->verticalScrollBar()->maximum() > 0, height == 680);
        }
        KeepScreenshot(window, "small-screen-" + std::string(w.Window) + "-" + std::to_string(height) + ".png");
      };
      TWindowCloser closer([&](QWidget& shown) {
        if (shown.objectName() == "MecanicForm") {
          shown.findChild<QPushButton*>("ActCustomSettingsBtn")->click();
          return true;
        }
        if (shown.objectName() == w.Window) look(shown);
        return false;
      });
      Run(w.Action);
      QApplication::processEvents();
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->objectName() == w.Window) look(*t);
      EXPECT_TRUE(looked);
      CloseWalkWindows(*this);
    }
  }
}

TEST_F(SmallScreenRoad, DocumentWindowsOpenWithinTheDocumentArea) {
  const struct {
    const char* Action;
    bool Jacquard;
    const char* Window;
    QSize LaidOut;
  } windows[] = {
      {"ActShowDesigner", false, "DesignForm", {700, 500}},
      {"ActScanFabric", false, "ScanForm", {900, 600}},
      {"ActVar", false, "VarianteForm", {900, 520}},
      {"ActColorwayWizard", false, "ColorwayWizardForm", {940, 600}},
      {"act3D", false, "Sim3DForm", {900, 640}},
      {"ActDepavage", true, "DepavageForm", {900, 600}},
      {"ActSearch", false, "SearchForm", {640, 591}},
  };
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    if (!OnScreenOf(width, height)) continue;
    WriteWalkFixtures(*this);
    form->showMaximized();
    QApplication::processEvents();
    for (const auto& w : windows) {
      SCOPED_TRACE(w.Window);
      OpenFixture(w.Jacquard);
      Run(w.Action);
      QApplication::processEvents();
      QMdiSubWindow* frame = nullptr;
      for (QMdiSubWindow* sub : form->DocumentArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == w.Window) frame = sub;
      ASSERT_TRUE(frame);
      const QRect area = form->DocumentArea()->viewport()->rect();
      if (width == 1920) {
        EXPECT_EQ(frame->size(), w.LaidOut);
      } else if (frame->minimumSizeHint().height() <= area.height()) {
        EXPECT_TRUE(area.contains(frame->geometry())) << frame->x() << "," << frame->y() << " " << frame->width()
                                                      << " x " << frame->height() << " in " << area.width() << " x "
                                                      << area.height();
      } else {
        // Too tall for the area even at its least: never smaller than its content.
        EXPECT_EQ(frame->height(), frame->minimumSizeHint().height());
        EXPECT_LE(frame->width(), area.width());
      }
      for (QWidget* c : frame->widget()->findChildren<QWidget*>())
        if (c->isVisibleTo(frame) && c->parentWidget() == frame->widget()) {
          EXPECT_TRUE(frame->widget()->rect().contains(c->geometry())) << c->metaObject()->className();
        }
      CloseWalkWindows(*this);
    }
  }
}

// Records each window's size as it is placed: after the program's own look
// at its showing (the language's font), before it is seen.
class TPlacedSizes : public QObject {
public:
  TPlacedSizes() { qApp->installEventFilter(this); }
  ~TPlacedSizes() override { qApp->removeEventFilter(this); }
  std::map<std::string, std::pair<QSize, QSize>> Placed;  // size, least size its layout needs

  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow()) return false;
    // A filter of the window's own runs after those of the application.
    if (e->type() == QEvent::Polish && o != this) w->installEventFilter(this);
    if (e->type() == QEvent::Show && w->layout() && !Placed.count(Name(*w)))
      Placed[Name(*w)] = {w->size(), w->minimumSizeHint()};
    return false;
  }
  static std::string Name(const QWidget& w) {
    return w.objectName().isEmpty() ? w.metaObject()->className() : w.objectName().toStdString();
  }
};

TEST_F(SmallScreenRoad, DialogsOpenInChineseAsLargeAsTheirTexts) {
  const struct {
    const char* Action;
    bool Jacquard;
    const char* Window;
  } dialogs[] = {
      {"ActKeybd", false, "Clavier"},
      {"ActGradientSeq", false, "DegSeqForm"},
      {"ActGradient", false, "GradientForm"},
      {"ActSelectcartonManualy", true, "SelectSelForm"},
      {"ActNewDobby", false, "DobbyWizardFrom"},
      {"ActDraftingWizard", false, "DraftWizardForm"},
      {"ActNewJacquard", false, "NewJacForm"},
      {"ActFormatFloppy", true, "FloppyForm"},
      {"ActLattageClavier", true, "LattageClavierForm"},
      {"ActCustomRegulator", true, "RegulatorSequenceform"},
      {"ActPrinterSetup", false, "QPageSetupDialog"},
  };
  if (!OnScreenOf(1280, 720)) return;
  WriteWalkFixtures(*this);
  TPlacedSizes placed;
  dm.ChangeLanguage(8);
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.Window);
    OpenFixture(d.Jacquard);
    TWindowCloser closer;
    Run(d.Action);
    QApplication::processEvents();
    CloseWalkWindows(*this);
    ASSERT_TRUE(placed.Placed.count(d.Window));
    const auto [size, needs] = placed.Placed[d.Window];
    EXPECT_GE(size.width(), needs.width());
    EXPECT_GE(size.height(), needs.height()) << size.width() << " x " << size.height();
  }
  dm.ChangeLanguage(1);
}

// The fabric search at its opening size, on each of its pages: every control
// lies within the window and the window holds what its layout needs.
TEST_F(SmallScreenRoad, FabricSearchHoldsItsControlsInEveryLanguage) {
  for (const int language : {1, 2, 3, 8}) {
    SCOPED_TRACE(language);
    dm.ChangeLanguage(language);
    Run("ActSearch");
    ASSERT_TRUE(SearchForm);
    QWidget& window = *SearchForm;
    QApplication::processEvents();
    EXPECT_GE(window.width(), window.minimumSizeHint().width());
    EXPECT_GE(window.height(), window.minimumSizeHint().height());
    for (int page = 0; page < SearchForm->Tabs->count(); ++page) {
      SearchForm->Tabs->setCurrentIndex(page);
      window.layout()->activate();
      QApplication::processEvents();
      for (QWidget* c : window.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&window) || c->width() <= 0) continue;
        const QRect at(c->mapTo(&window, QPoint(0, 0)), c->size());
        EXPECT_TRUE(window.rect().contains(at)) << page << " " << c->metaObject()->className() << " "
                                                 << c->objectName().toStdString() << " " << at.x() << "," << at.y()
                                                 << " " << at.width() << " x " << at.height();
      }
    }
    if (language == 1) KeepScreenshot(window, "small-screen-fabric-search-fr.png");
    if (language == 8) KeepScreenshot(window, "small-screen-fabric-search-zh.png");
    CloseWalkWindows(*this);
  }
  dm.ChangeLanguage(1);
}

}  // namespace
