/*
 * Drives the gamut view through its own controls and reads the outcome from Scene(), the
 * description of what is to be drawn, so that only the last test needs OpenGL. TScopedScriptedUI
 * takes the place of the user: it records messages and file dialogs and hands out prepared file
 * names in order. It is declared first in each test and so outlives the form. The open view is
 * also known through the global VisuGamutForm, which has to be null again once the form is gone.
 */
#include "colour/ui/VisuGamutF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../ProfileFixture.h"
#include "colour/CMProfile.h"
#include "colour/Colorimetry.h"
#include "colour/StandardProfile.h"
#include "colour/ui/GamutSceneView.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "../../support/MissingInCI.h"

namespace {

namespace fs = std::filesystem;

// A private folder of files for one test.
class TGamutFiles {
public:
  TGamutFiles() {
    // The process id keeps test programs that run at the same time apart, and the counter keeps
    // objects within one program apart.
    dir_ = fs::temp_directory_path() / ("gamutview-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(dir_);
  }
  ~TGamutFiles() {
    // With an error code, remove_all reports trouble without an exception, which would end the
    // program if it left a destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const TBytes& bytes) const {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  // Gives a name inside the folder without creating anything, which the tests also use for files
  // that must not exist.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
  static inline int counter_ = 0;
  fs::path dir_;
};

// The standard profile in its small form, under a name of its own.
std::unique_ptr<TCMProfile> GamutTestProfile() {
  // The form gets a plain pointer to this profile and does not own it, so the tests create the
  // profile before the form and let it live longer.
  auto p = std::make_unique<TCMProfile>();
  p->LoadFromBytes(MakeStandardProfileBytes(true, 9), StandardProfileFileName, 0);
  return p;
}

// The default D50 differs from the D65 of the standard profile, so a test can notice if loading a
// comparison profile changes the program's illuminant.
TBytes GamutComparisonBytes(const std::string& name, std::uint8_t illuminant = IlluminantD50) {
  TProfileLayout s;
  s.Name = name;
  s.Mode = 0;
  s.Illuminant = illuminant;
  s.RGBToLab.X = s.RGBToLab.Y = s.RGBToLab.Z = 3;
  return ProfileBytes(s);
}

std::string GamutColourList(const TGamutFiles& files, const std::string& name, int count) {
  TColorLibList list;
  for (int i = 0; i < count; ++i) {
    auto c = std::make_unique<TColorLib>();
    // Colour i is L* 10i, a* 5i, b* -4i, so a test can work out any point: colour 2 is (20, 10,
    // -8).
    c->SetColor(nullptr, "C" + std::to_string(i), 10.0L * i, 5.0L * i, -4.0L * i);
    list.push_back(std::move(c));
  }
  const std::string path = files.Path(name);
  EXPECT_TRUE(SaveColorLibFile(list, path));
  return path;
}

// Finds a control by its Qt object name and type, so a renamed control or one of another class is
// reported here by name.
template <class T>
T* GamutChild(QWidget& form, const char* name) {
  T* c = form.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

}  // namespace

TEST(VisuGamutF, OpensWithAProfileInItsLanguageAndFreesItselfOnClose) {
  TScopedScriptedUI ui;
  GamutViewLanguage = 2;
  auto profile = GamutTestProfile();
  // QPointer turns null when the object it watches is deleted, which is how the end of this test
  // can see that the form has gone.
  QPointer<TVisuGamutForm> form = new TVisuGamutForm;
  // The form took its language when it was made, so changing the global now must leave the open
  // form in language 2.
  GamutViewLanguage = 1;
  EXPECT_EQ(VisuGamutForm, form.data());
  EXPECT_EQ(form->Language(), 2);
  EXPECT_EQ(form->windowTitle(), "Gamut view");
  EXPECT_EQ(GamutChild<QAction>(*form, "ActModeFilaire1")->text(), "Wireframe");

  form->SetProfile(profile.get());
  EXPECT_EQ(form->CurrentProfile(), profile.get());
  EXPECT_EQ(GamutChild<QLabel>(*form, "LabeProfCourant")->text(), QString::fromStdString(profile->GetName()));
  // The solid has 18 steps per channel: 18 x 18 x 18 = 5832 vertices. Triangles cover just the six
  // faces of that cube, each with 17 x 17 squares of two triangles: 6 x 289 x 2 = 3468.
  EXPECT_EQ(form->Scene().Solid1.Vertices.size(), 5832u);
  EXPECT_EQ(form->Scene().Solid1.Triangles.size(), 3468u);
  EXPECT_EQ(form->Scene().Axes.size(), 3u);
  EXPECT_TRUE(form->Scene().Solid2.Empty());
  EXPECT_TRUE(GamutChild<QAction>(*form, "ActRotate")->isChecked());
  EXPECT_FALSE(GamutChild<QAction>(*form, "ActModeFilaire1")->isChecked());
  EXPECT_TRUE(GamutChild<QAction>(*form, "ActOpen")->isEnabled());
  EXPECT_TRUE(GamutChild<QAction>(*form, "ActOpenCLR")->isEnabled());
  EXPECT_EQ(form->size(), QSize(842, 606));
  EXPECT_TRUE(ui.Messages.empty());

  form->ShowMarker1(50, 20, -30);
  form->ShowMarker2(60, 0, 0);
  EXPECT_TRUE(form->Scene().Marker1.Visible);
  // Both expected points fit x = -a* / 10, y = (L* - 50) / 5 and z = b* / 10: for the first, -20 /
  // 10 = -2, 0 / 5 = 0 and -30 / 10 = -3.
  EXPECT_EQ(form->Scene().Marker1.Position, (TScenePoint{-2, 0, -3}));
  EXPECT_EQ(form->Scene().Marker2.Position, (TScenePoint{0, 2, 0}));

  form->close();
  // Closing only schedules the deletion. No event loop runs in the test, so it has to deliver the
  // pending delete itself before it looks at the pointers.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(VisuGamutForm, nullptr);
  // The current profile stays with its owner.
  EXPECT_EQ(profile->GetName(), "CMProfileStandard");
}

TEST(VisuGamutF, OpensForAColourWithItsReproductionAndReusesTheOpenView) {
  TScopedScriptedUI ui;
  auto profile = GamutTestProfile();
  TVisuGamutForm& form = TVisuGamutForm::OpenForColour(profile.get(), 50, 90, -10);
  EXPECT_EQ(VisuGamutForm, &form);
  EXPECT_EQ(form.CurrentProfile(), profile.get());
  EXPECT_EQ(form.Scene().Marker1.Position, LabToScenePosition(50, 90, -10));
  float L2, a2, b2;
  // Repeats the round trip through the profile on its own, so that the second marker is checked
  // against a value that did not come from the form.
  profile->RoundTripLab(50, 90, -10, L2, a2, b2);
  EXPECT_TRUE(form.Scene().Marker2.Visible);
  EXPECT_EQ(form.Scene().Marker2.Position, LabToScenePosition(L2, a2, b2));
  // a* 90 lies outside sRGB: the reproduction sits elsewhere.
  EXPECT_GT(std::abs(a2 - 90), 5.0f);
  // A second call must return the same form with the marker moved, not open another window.
  EXPECT_EQ(&TVisuGamutForm::OpenForColour(profile.get(), 20, 0, 0), &form);
  EXPECT_EQ(form.Scene().Marker1.Position, LabToScenePosition(20, 0, 0));
  // Here the form is deleted directly and not closed; the global pointer has to be cleared on this
  // way out as well.
  delete &form;
  EXPECT_EQ(VisuGamutForm, nullptr);
}

TEST(VisuGamutF, ProfilesWithoutASolidShowTheirNameOnly) {
  TScopedScriptedUI ui;
  auto good = GamutTestProfile();
  auto mode2 = GamutTestProfile();
  // Mode 2 is a case without a solid that the form accepts in silence, while the profile below
  // lacks a table it should have and leads to a message.
  mode2->Mode = 2;
  mode2->Name = "Reduced";
  auto labOnly = GamutTestProfile();
  labOnly->RGBToLabGrid.reset();
  labOnly->Name = "Lab only";

  // This form lives on the stack, so it must not be closed: closing makes the form delete itself,
  // which is only right for one made with new.
  TVisuGamutForm form;
  // A solid is shown first, so that the empty one afterwards proves it was cleared and not merely
  // never built.
  form.SetProfile(good.get());
  ASSERT_FALSE(form.Scene().Solid1.Empty());
  form.SetProfile(mode2.get());
  EXPECT_EQ(GamutChild<QLabel>(form, "LabeProfCourant")->text(), "Reduced");
  EXPECT_TRUE(form.Scene().Solid1.Empty());
  EXPECT_TRUE(ui.Messages.empty());

  form.SetProfile(labOnly.get());
  EXPECT_EQ(GamutChild<QLabel>(form, "LabeProfCourant")->text(), "Lab only");
  EXPECT_TRUE(form.Scene().Solid1.Vertices.empty());
  ASSERT_EQ(ui.Messages.size(), 1u);
  // The single message has to name both the profile and the missing direction; RVB is French for
  // RGB.
  EXPECT_NE(ui.Messages[0].find("Lab only"), std::string::npos);
  EXPECT_NE(ui.Messages[0].find("RVB vers Lab"), std::string::npos);
  // An opacity change then builds nothing from the untouched buffers either.
  GamutChild<QSlider>(form, "Opacite1TB")->setValue(10);
  EXPECT_TRUE(form.Scene().Solid1.Vertices.empty());
}

TEST(VisuGamutF, OpacityBarRefillsColoursAndKeepsTheTriangles) {
  TScopedScriptedUI ui;
  auto profile = GamutTestProfile();
  TVisuGamutForm form;
  form.SetProfile(profile.get());
  // The address shows that the triangle buffer was not built again, and the copy below shows that
  // its contents stayed the same.
  const auto* triangles = form.Scene().Solid1.Triangles.data();
  const auto before = form.Scene().Solid1.Triangles;
  auto* bar = GamutChild<QSlider>(form, "Opacite1TB");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 25);
  EXPECT_EQ(bar->value(), 25);
  bar->setValue(10);
  // Opacity is the bar's position divided by its maximum: 10 / 25 = 0.4. It arrives in the fourth
  // component of each vertex colour.
  EXPECT_FLOAT_EQ(form.Opacity1(), 0.4f);
  EXPECT_EQ(form.Scene().Solid1.Triangles.data(), triangles);
  EXPECT_EQ(form.Scene().Solid1.Triangles, before);
  for (const auto& c : form.Scene().Solid1.Colours) ASSERT_FLOAT_EQ(c[3], 0.4f);

  GamutChild<QAction>(form, "ActModeFilaire1")->trigger();
  EXPECT_TRUE(form.Scene().Wireframe1);
  auto* colours = GamutChild<QComboBox>(form, "BackColorBox");
  EXPECT_EQ(form.Scene().Background, 0x000000u);
  colours->setCurrentIndex(colours->findText("White"));
  EXPECT_EQ(form.Scene().Background, 0xFFFFFFu);
  colours->setCurrentIndex(colours->findText("Navy"));
  // Navy shows the byte order, which black and white cannot: blue is in the lowest byte, as in
  // 0xRRGGBB.
  EXPECT_EQ(form.Scene().Background, 0x000080u);
}

TEST(VisuGamutF, ColourListsReplaceThePointsAndAFileThatIsNoListLeavesNone) {
  TScopedScriptedUI ui;
  TGamutFiles files;
  const std::string three = GamutColourList(files, "three.clr", 3);
  const std::string five = GamutColourList(files, "five.CLR", 5);
  const std::string notList = files.Write("notes.clr", TBytes{'h', 'e', 'l', 'l', 'o'});
  // Without its last 7 bytes the file still begins like a proper list, so the load fails part of
  // the way through. The colours read up to then must not stay in the view.
  const std::string cut = files.Write("cut.clr", [&] {
    auto bytes = *ReadFileBytes(five);
    bytes.resize(bytes.size() - 7);
    return bytes;
  }());

  TVisuGamutForm form;
  auto* open = GamutChild<QAction>(form, "ActOpenCLR");
  // The answers are used up in order, the first trigger taking three.clr and the second five.CLR.
  ui.FileAnswers = {three, five};
  open->trigger();
  EXPECT_EQ(form.LibraryCount(), 3);
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Ouvrir une bilbliothèques de couleurs");
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Bilbliothèques de couleurs|*.CLR");
  open->trigger();
  // 5 and not 8: a new list takes the place of the old one and is not added to it.
  EXPECT_EQ(form.LibraryCount(), 5);
  ASSERT_EQ(form.Scene().LibraryPoints.size(), 5u);
  EXPECT_FLOAT_EQ(form.Scene().LibraryPoints[4].L, 40.0f);
  EXPECT_EQ(form.Scene().LibrarySpheres[2].Position, LabToScenePosition(20, 10, -8));
  EXPECT_FLOAT_EQ(form.Scene().LibrarySpheres[2].Radius, 0.1f);
  EXPECT_TRUE(ui.Messages.empty());

  for (const std::string& bad : {notList, cut, files.Path("missing.clr")}) {
    // Loading a good list in each round gives the failed load something to remove; otherwise a
    // count of 0 would prove nothing after the first round.
    form.LoadColourList(five);
    ASSERT_EQ(form.LibraryCount(), 5);
    ui.Messages.clear();
    EXPECT_FALSE(form.LoadColourList(bad)) << bad;
    EXPECT_EQ(form.LibraryCount(), 0) << bad;
    EXPECT_TRUE(form.Scene().LibraryPoints.empty());
    EXPECT_EQ(ui.Messages.size(), 1u) << bad;
  }
  // Cancelling the dialog changes nothing.
  form.LoadColourList(three);
  // Both prepared answers were used above, so this dialog comes back without a file.
  open->trigger();
  EXPECT_EQ(form.LibraryCount(), 3);
}

TEST(VisuGamutF, ComparisonControlsWaitForAProfileThatLoadsAndAFailedLoadKeepsTheOldOne) {
  TScopedScriptedUI ui;
  TGamutFiles files;
  const std::string first = files.Write("first.cmp", GamutComparisonBytes("First"));
  TBytes damaged = GamutComparisonBytes("Second");
  // The last 10 bytes are missing, so the file has a proper beginning and fails only further on.
  damaged.resize(damaged.size() - 10);
  const std::string broken = files.Write("broken.cmp", damaged);

  auto profile = GamutTestProfile();
  TVisuGamutForm form;
  form.SetProfile(profile.get());
  auto* open = GamutChild<QAction>(form, "ActOpen");
  auto* wire2 = GamutChild<QAction>(form, "ActModeFilaire2");
  auto* bar2 = GamutChild<QSlider>(form, "Opacite2TB");
  auto* name = GamutChild<QLabel>(form, "LabeProfCompar");
  // The comparison controls act on the second solid and so stay disabled until one has been
  // loaded.
  EXPECT_FALSE(wire2->isEnabled());
  EXPECT_FALSE(bar2->isEnabled());
  EXPECT_EQ(open->toolTip(), "Charger profil de comparaison");

  // Cancelled, then a missing file: still nothing to compare.
  open->trigger();
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Folder, IncludeTrailingSlash(ResourcesFolder()) + "colour/");
  EXPECT_EQ(ui.FileDialogs[0].Filter, "Profil Plein (*.cmp)|*.cmp|Profil Réduit (*.cmr)|*.cmr");
  // Here a name is chosen but no file is behind it, so unlike the cancelled dialog this one must
  // end in a message.
  ui.FileAnswers = {files.Path("nowhere.cmp")};
  open->trigger();
  EXPECT_FALSE(wire2->isEnabled());
  EXPECT_EQ(form.CompareProfile(), nullptr);
  EXPECT_EQ(ui.Messages.size(), 1u);

  // Taken before the load, as it is the value that must still be current afterwards.
  const std::uint8_t illuminant = CurrentIlluminant();
  ui.FileAnswers = {first};
  open->trigger();
  ASSERT_NE(form.CompareProfile(), nullptr);
  // Kept to show later that a failed load leaves this very object in place, not a copy or a fresh
  // one.
  const TCMProfile* loaded = form.CompareProfile();
  EXPECT_EQ(name->text(), "First");
  EXPECT_TRUE(wire2->isEnabled());
  EXPECT_TRUE(bar2->isEnabled());
  EXPECT_EQ(form.Scene().Solid2.Vertices.size(), 5832u);
  // Its illuminant (D50) never becomes the program's.
  EXPECT_EQ(CurrentIlluminant(), illuminant);
  // The identity grid puts RGB (255, 0, 0) at Lab bytes (255, 0, 0).
  EXPECT_EQ(form.Scene().Solid2.Vertices[GamutVertexIndex(17, 0, 0)], LabToScenePosition(100, -128, -128));

  bar2->setValue(5);
  EXPECT_FLOAT_EQ(form.Opacity2(), 0.2f);
  EXPECT_FLOAT_EQ(form.Scene().Solid2.Colours[100][3], 0.2f);
  // Each bar has its own solid: 5 / 25 = 0.2 reaches the second one, while the first stays fully
  // opaque.
  EXPECT_FLOAT_EQ(form.Scene().Solid1.Colours[100][3], 1.0f);
  wire2->trigger();
  EXPECT_TRUE(form.Scene().Wireframe2);

  ui.Messages.clear();
  // The view must keep the old profile, its name and its solid until the new file has been read
  // completely.
  ui.FileAnswers = {broken};
  open->trigger();
  EXPECT_EQ(form.CompareProfile(), loaded);
  EXPECT_EQ(name->text(), "First");
  EXPECT_EQ(form.Scene().Solid2.Vertices.size(), 5832u);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_FALSE(ui.Messages[0].empty());
}

TEST(VisuGamutF, LeftDragOverTheViewerTurnsTheCamera) {
  TScopedScriptedUI ui;
  TVisuGamutForm form;
  // With automatic rotation on, the camera could turn by itself and spoil the difference measured
  // below.
  GamutChild<QAction>(form, "ActRotate")->setChecked(false);
  QWidget& viewer = form.Viewer();
  // No button press is sent, so the point from which the drag is measured has to be set by hand.
  form.Mouse().LastMouseX = 100;
  form.Mouse().LastMouseY = 100;
  const float turn = form.Scene().Camera.Turn(), pitch = form.Scene().Camera.Pitch();
  // In a Qt move event the held button is given in the second button argument; the first names a
  // button that has just changed, and for a move there is none.
  QMouseEvent move(QEvent::MouseMove, QPointF(90, 104), QPointF(90, 104), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&viewer, &move);
  // The mouse goes 10 to the left and 4 down, which gives +10 and -4 degrees, one per pixel. The
  // remainder folds the turn into -180 to 180, so a step from 355 to 5 still counts as 10.
  EXPECT_NEAR(std::remainder(form.Scene().Camera.Turn() - turn, 360.0f), 10.0f, 1e-3);
  EXPECT_NEAR(form.Scene().Camera.Pitch() - pitch, -4.0f, 1e-3);
  // The x stays at 90 and the y goes on from the 104 of the first drag to 84, so this is a purely
  // vertical move of 20 pixels.
  QMouseEvent zoom(QEvent::MouseMove, QPointF(90, 84), QPointF(90, 84), Qt::NoButton, Qt::MiddleButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&viewer, &zoom);
  EXPECT_NEAR(form.Scene().Camera.SceneScale, 3.0f, 1e-5);
}

// Drawing needs OpenGL: the ctest entry run under Xvfb with Mesa sets
// WEAVE_REQUIRE_OPENGL; elsewhere the test skips without a context.
TEST(VisuGamutFRender, DrawsTheSolidsMarkersAndPointsAndKeepsAScreenshot) {
  TScopedScriptedUI ui;
  const auto path = FindStandardProfile();
  ASSERT_TRUE(path.has_value()) << "the build made no standard profile";
  auto display = TCMProfile::CreateFromFile(*path);
  ASSERT_NE(display, nullptr);
  TGamutFiles files;

  auto* form = new TVisuGamutForm;
  form->SetProfile(display.get());
  form->ShowMarker1(50, 20, -30);
  form->ShowMarker2(55, 10, -20);
  // The solid must hold still, or the saved pictures would differ from run to run.
  GamutChild<QAction>(*form, "ActRotate")->setChecked(false);
  form->show();
  // Showing a window only queues its work; several rounds of events let it appear and paint before
  // it is captured.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  // Saving a picture does not create its folder, so that has to exist first.
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  if (form->GLViewer() && form->GLViewer()->CanDraw()) {
    EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/gamut-view-profile.png"));
  }
  ASSERT_TRUE(form->LoadCompareProfile(files.Write("grey.cmp", GamutComparisonBytes("Grid", IlluminantD65))));
  GamutChild<QSlider>(*form, "Opacite2TB")->setValue(8);
  GamutChild<QAction>(*form, "ActModeFilaire2")->trigger();
  ASSERT_TRUE(form->LoadColourList(GamutColourList(files, "points.clr", 5)));
  for (int i = 0; i < 20; ++i) QApplication::processEvents();

  TGamutSceneView* viewer = form->GLViewer();
  // The check comes after the loads above, so these are tested even where nothing can be drawn.
  // The form is closed first because the skip leaves the test.
  if (!viewer || !viewer->CanDraw()) {
    form->close();
    WEAVE_SKIP_WITHOUT_OPENGL();
  }
  const QImage frame = viewer->grabFramebuffer();
  ASSERT_FALSE(frame.isNull());
  // Much of the picture is the solid's colours, and more than one of them.
  int lit = 0, reddish = 0, bluish = 0;
  for (int y = 0; y < frame.height(); y += 2)
    for (int x = 0; x < frame.width(); x += 2) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() > 60) ++lit;
      // A channel must be more than twice the other plus 40, so greys do not count: 200 is not
      // above 2 x 200 + 40.
      if (c.red() > 2 * c.blue() + 40) ++reddish;
      if (c.blue() > 2 * c.red() + 40) ++bluish;
    }
  // Every second pixel in both directions is looked at. For 800 x 600 that is 400 x 300 = 120000
  // samples, of which more than 6000 must be lit.
  const int samples = (frame.width() / 2) * (frame.height() / 2);
  EXPECT_GT(lit, samples / 20);
  EXPECT_GT(reddish, 50);
  EXPECT_GT(bluish, 50);

  EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/gamut-view.png"));
  EXPECT_TRUE(frame.save(WEAVE_SCREENSHOT_DIR "/gamut-view-scene.png"));
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(VisuGamutForm, nullptr);
}
