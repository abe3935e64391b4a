// The fabric 3D view dialog, opened by the main window's 3D command.
#include "view3d/ui/Fabric3DF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <cstdlib>

#include "../../support/MainWindowFixture.h"
#include "../../support/RenderedColours.h"
#include "document/FabricDocument.h"
#include "platform/IniFile.h"
#include "platform/Translation.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"
#include "view3d/ui/View3DCommands.h"
#include "../../support/MissingInCI.h"

namespace {

// Runs the 3D dialog from a main window. Closing the form only posts its deletion, so tests flush
// DeferredDelete events before they expect Fabric3DForm() to be null.
class Fabric3DF : public WindowFixture {
protected:
  Fabric3DF() : WindowFixture({"fabric3d", 3, false}) {}
  void Attach() override { AttachView3DCommands(*form, dm); }
  void TearDown() override {
    if (Fabric3DForm()) Fabric3DForm()->close();
    // The form must be gone before the base class tears down the window and document it was opened
    // from.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This flag outlives a test, and the language test ends with the library unloaded; without the
    // reset the next test would start that way.
    Orvel3DLoaded() = true;
    WindowFixture::TearDown();
  }
  // Updates run first because triggering a disabled action does nothing. The reference is valid
  // until the form's deferred deletion is delivered.
  TFabric3DForm& OpenDialog() {
    form->Actions().RunUpdates();
    QAction* a = form->Actions().Find("Act3DDetail");
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_NE(Fabric3DForm(), nullptr);
    return *Fabric3DForm();
  }
  // Looks the action up by object name in the open dialog, so a dialog must be open; an unknown
  // name gives null.
  QAction* Act(const char* name) { return Fabric3DForm()->findChild<QAction*>(name); }
};

}  // namespace

TEST_F(Fabric3DF, TheViewCommandMakesTheEngineOnceAndFeedsTheFabric) {
  TFabric3DForm& d = OpenDialog();
  EXPECT_EQ(d.windowTitle(), "Vue 3D du tissu");
  // Opening the dialog makes no engine; the view command does, and until then the layer, side and
  // rotation actions stay disabled.
  EXPECT_EQ(d.Engine(), nullptr);
  for (auto name : {"ActOneLayer", "ActDoubleLayer", "ActTripleLayer", "ActFrontSide", "ActBackSide", "ActRotateFabric"})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  Act("Act3DView")->trigger();
  TOrvel3DEngine* engine = d.Engine();
  ASSERT_NE(engine, nullptr);
  for (auto name : {"ActOneLayer", "ActDoubleLayer", "ActTripleLayer", "ActFrontSide", "ActBackSide", "ActRotateFabric"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
  const TFabricDocument& doc = dm.Doc();
  EXPECT_EQ(d.RepeatLimitX, Fabric3DRepeatLimit(doc.WarpRepeat, doc.DraftingRepeat, 300));
  auto& view = static_cast<TFabric3DEngine*>(engine)->View;
  EXPECT_EQ(view.WarpShown, d.RepeatLimitX);
  Act("ActTripleLayer")->trigger();
  // Layer modes count from zero, so three layers are mode 2.
  EXPECT_EQ(view.LayerMode, 2);
  Act("Act3DView")->trigger();
  EXPECT_EQ(d.Engine(), engine);  // made once, fed again
}

TEST_F(Fabric3DF, ClosingKeepsTheRepeatLimitsInTheSettings) {
  TFabric3DForm& d = OpenDialog();
  d.findChild<QSpinBox*>("LargEdit")->setValue(120);
  d.findChild<QSpinBox*>("HautEdit")->setValue(80);
  // Copied while the form exists, since d dangles once the deferred deletion below has run.
  const std::string file = d.SettingsFile();
  d.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Fabric3DForm(), nullptr);
  const TIniFile ini(file);
  // The default of 0 differs from the value set, so a key that was never written fails the test.
  EXPECT_EQ(ini.ReadInteger("3D Fabric", "Max Repeat X", 0), 120);
  EXPECT_EQ(ini.ReadInteger("3D Fabric", "Max Repeat Y", 0), 80);
  // A new form must read the saved limit back, which shows that the settings are loaded as well as
  // stored.
  EXPECT_EQ(OpenDialog().findChild<QSpinBox*>("LargEdit")->value(), 120);
}

TEST_F(Fabric3DF, UnloadingTheLibraryLeavesTheViewCommandWithoutAnEngine) {
  // Enabled states are refreshed by RunUpdates, so it runs before the first check and again after
  // the unload.
  form->Actions().RunUpdates();
  EXPECT_FALSE(form->Actions().Find("ActLoad3DLib")->isEnabled());
  form->Actions().Find("ActUnload3DLib")->trigger();
  EXPECT_EQ(ui.Messages.back(), "DLL déchargée !");
  form->Actions().RunUpdates();
  EXPECT_TRUE(form->Actions().Find("ActLoad3DLib")->isEnabled());
  TFabric3DForm& d = OpenDialog();
  // The dialog still opens without the library, but its view command leaves the engine null. Once
  // the library is loaded, the same dialog makes one without being reopened.
  Act("Act3DView")->trigger();
  EXPECT_EQ(d.Engine(), nullptr);
  form->Actions().Find("ActLoad3DLib")->trigger();
  EXPECT_EQ(ui.Messages.back(), "DLL chargée !");
  Act("Act3DView")->trigger();
  EXPECT_NE(d.Engine(), nullptr);
}

TEST_F(Fabric3DF, FollowsTheLanguageWhileOpen) {
  // The translation store is shared by the whole process, so the guard puts language 1 back
  // however the test body ends; other tests compare French texts.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TFabric3DForm& d = OpenDialog();
  // Reads the text afresh at each call, so it sees what the language change did to the open
  // dialog.
  auto label = [&](const char* name) { return d.findChild<QLabel*>(name)->text().toStdString(); };
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(d.windowTitle().toStdString(), "3D-Ansicht des Gewebes");
  EXPECT_EQ(Act("ActBackSide")->text().toStdString(), "Rückseite");
  EXPECT_EQ(label("DepartYEditLabel"), "Erster Schuss");
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(Act("ActDoubleLayer")->text().toStdString(), "双层");
  EXPECT_EQ(label("SeparationLabel"), "间距");
  form->Actions().Find("ActUnload3DLib")->trigger();
  // Messages follow the language too: the unload message comes in language 8, the last one set.
  EXPECT_EQ(ui.Messages.back(), "库已卸载！");
}

// The quality bar's captions stand apart from the boxes on either side.
TEST_F(Fabric3DF, TheQualityCaptionsDoNotRunIntoTheirNeighbours) {
  TFabric3DForm& d = OpenDialog();
  d.show();
  // Widget positions mean nothing until the shown window has been laid out, which happens as these
  // events are handled.
  QApplication::processEvents();
  auto* bar = d.findChild<QToolBar*>("QualityBar");
  ASSERT_NE(bar, nullptr);
  QWidget* before = nullptr;
  for (QAction* a : bar->actions()) {
    QWidget* w = bar->widgetForAction(a);
    // An action without a widget, or with a hidden one, takes no part, so the next caption is
    // measured from the last visible widget.
    if (!w || !w->isVisible()) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && before) {
      // The caption's own left margin counts towards the gap: a label at x = 50 with a margin of
      // 4, after a box ending at 48, leaves 54 - 48 = 6 and just passes.
      const int textLeft = l->x() + l->contentsMargins().left();
      EXPECT_GE(textLeft - (before->x() + before->width()), 6) << l->text().toStdString();
    }
    before = w;
  }
}

TEST_F(Fabric3DF, ReadingAFabricClosesTheViewOfTheOldOne) {
  dm.SaveWithoutSimulationPreview = true;
  const std::string file = dir + "fabric.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(file));
  OpenDialog();
  ASSERT_TRUE(dm.LoadFabricFile(file));
  // Loading closes the form, but the pointer becomes null only when its deferred deletion is
  // delivered.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Fabric3DForm(), nullptr);
  // Nothing open: a read closes nothing and fails nothing.
  EXPECT_TRUE(dm.LoadFabricFile(file));
}

// A suite name of its own lets a test filter pick or leave out the rendering test.
class Fabric3DFRender : public Fabric3DF {};

TEST_F(Fabric3DFRender, DrawsTheOpenFabricAndKeepsAScreenshot) {
  // A 2/2 twill in two colours.
  TFabricDocument& doc = dm.Doc();
  doc.JacquardMode = true;
  // Both repeats must agree with the 4 x 4 matrix assigned next.
  doc.PegPlanPicks = doc.DraftingRepeat = 4;
  doc.WeaveMatrix.assign(4, std::vector<std::uint8_t>(4, 1));
  // Clears two neighbouring cells per row and moves them one column left on each row: row 0
  // becomes 0 0 1 1 and row 1 becomes 0 1 1 0.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if ((r + c) % 4 < 2) doc.WeaveMatrix[std::size_t(r)][std::size_t(c)] = 0;
  // Colours are stored as 0x00BBGGRR: 0x002060C0 is red C0, green 60, blue 20, the QColor looked
  // for in the frame below.
  doc.WarpColours[0] = 0x002060C0;  // brown-red
  doc.WeftColours[0] = 0x00E0D0B0;  // pale blue
  TFabric3DForm& d = OpenDialog();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  Act("Act3DView")->trigger();
  auto& view = static_cast<TFabric3DEngine*>(d.Engine())->View;
  auto* context = dynamic_cast<TQtGLContext*>(view.Context.get());
  // The cast gives null for another kind of context, and a Qt context may not be valid; in both
  // cases there is no picture to judge.
  if (!context || !context->Valid()) {
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
  // The view as the command leaves it, no camera moved: every region of the
  // picture's middle shows the warp's and the weft's colours.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const QImage frame = d.Host()->Frame();
  ASSERT_FALSE(frame.isNull());
  // The helper returns the regions lacking a yarn colour, so an empty list is a pass and a failure
  // prints which regions they were.
  EXPECT_EQ(RegionsMissingYarnColours(frame, QColor(0xC0, 0x60, 0x20), QColor(0xB0, 0xD0, 0xE0)), std::vector<std::string>{});
  // Saving does not create directories; mkpath makes the missing parents and also succeeds when
  // the path exists.
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(d.grab().save(WEAVE_SCREENSHOT_DIR "/fabric-3d-view.png"));
}
