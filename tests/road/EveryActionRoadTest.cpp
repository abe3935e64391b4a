// A new user's walk over every command of the ribbon and the application
// menu, on a dobby fabric and on a jacquard one: each enabled action has a
// command, and triggering it (every dialog answered No or Cancel, every
// window closed again) shows or changes something and never crashes. The
// actions that stay without a command are listed with the reason the
// system gives, and the list is checked both ways.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "ActionWalk.h"
#include "DobbyAssistantGo.h"
#include "RoadFixture.h"
#include "document/DM.h"
#include "document/formats/FabricOptions.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "production/ui/GridPrinter.h"
#include "frame/ui/Ribbon.h"
#include "simulation/ui/PrintPictureCommands.h"
#include "view3d/Orvel3DEngine.h"
#include "dobby/TechDialogsF.h"
#include "../support/CommandOutput.h"
#include "catalogue/ui/DBTileImage.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/WeaveTileList.h"
#include "colourtools/ColourBoxCommands.h"
#include "frame/ui/IconStore.h"

namespace {

// The actions no part of the system executes, with the reason: they show
// disabled. Checked both ways: each has no command, and every action
// without a command is here.
const std::map<std::string, std::string>& ActionsWithoutCommand() {
  static const std::map<std::string, std::string> list = {
      {"ActConvert", "on no control and executed by no code"},
      {"ActRandomWizard", "on no control and executed by no code"},
      {"ActShowWizard", "on no control and executed by no code"},
      {"ActExportFunctions", "an enabling rule but no command; what it should write is open"},
      {"ActFormat", "neither rule nor command; the floppy format it should make is open"},
  };
  return list;
}

// Actions that show and change nothing on these fixtures, with the reason.
const std::map<std::string, std::string>& QuietActions() {
  static const std::map<std::string, std::string> list = {
      // A radio choice made again: it is the one already made.
      {"ActAllYarns (dobby)", "\"Tous\" is checked at start"},
      {"ActColorDrawdown (dobby)", "\"Couleur\" is checked at start"},
      {"ActFonctionAGauche (dobby)", "checked at start"},
      {"ActCustomizeNormal (dobby)", "the normal template kind is checked at start"},
      {"ActCrochetsVides (dobby)", "the hook kind (A) is the kind at start"},
      {"ActCrochetsVides (jacquard)", "the hook kind (A) is the kind at start"},
      {"ActGonfleChaine (dobby)", "warp swelling is chosen in the form"},
      {"ActGonfleChaine (jacquard)", "warp swelling is chosen in the form"},
      {"ActDamasse (jacquard)", "the picture made a damask design already"},
      {"ActMECToolbar (dobby)", "the jacquard page's design tool bars, chosen at start"},
      // Commands of windows that these fabrics have not.
      {"ActCH2TR (jacquard)", "only while the 2D design window is open, which a jacquard fabric has not"},
      {"ActTR2CH (jacquard)", "only while the 2D design window is open, which a jacquard fabric has not"},
      {"ActRentrageSuivi (jacquard)", "drafts of the technical section, which a jacquard fabric has not"},
      {"ActRentragePointe (jacquard)", "drafts of the technical section, which a jacquard fabric has not"},
      {"ActRentrageAmalgame (jacquard)", "drafts of the technical section, which a jacquard fabric has not"},
      {"ActPrintLisage (dobby)", "the point-paper window's lisage, which a dobby fabric has not"},
      {"ActopenMEC (dobby)", "into the point-paper window, which a dobby fabric has not"},
      {"ActSaveMEC (dobby)", "from the point-paper window, which a dobby fabric has not"},
      {"ActFlipDesign (dobby)", "flips the technical section's selection; none is made"},
      // The colourway editor's own clipboard: nothing shows until a row is pasted elsewhere.
      {"ActCopyVarChaine (dobby)", "copies the row into the editor's clipboard"},
      {"ActCopyVarChaine (jacquard)", "copies the row into the editor's clipboard"},
      {"ActCopyVarTrame (dobby)", "copies the row into the editor's clipboard"},
      {"ActCopyVarTrame (jacquard)", "copies the row into the editor's clipboard"},
      {"ActPasteVarChaine (dobby)", "the editor's clipboard is empty"},
      {"ActPasteVarChaine (jacquard)", "the editor's clipboard is empty"},
      {"ActPasteVarTrame (dobby)", "the editor's clipboard is empty"},
      {"ActPasteVarTrame (jacquard)", "the editor's clipboard is empty"},
      // The yarn explorer shows no yarn folder on a new installation.
      {"ActDeleteYarnCache (dobby)", "no folder, no thumbnails"},
      {"ActDeleteYarnCache (jacquard)", "no folder, no thumbnails"},
      {"ActReloadYarn (dobby)", "no yarn library to reload"},
      {"ActReloadYarn (jacquard)", "no yarn library to reload"},
      {"ActUpdateYarns (dobby)", "no yarns to update"},
      {"ActUpdateYarns (jacquard)", "no yarns to update"},
      {"ActValidFiltre (dobby)", "no yarns to filter"},
      {"ActValidFiltre (jacquard)", "no yarns to filter"},
      // Refreshes of a window that shows the document as it is (the jacquard
      // ribbon's tests see "Rafraîchir" lay the window out).
      {"ActRefreshDrawDown (dobby)", "the technical section is up to date"},
      {"ActRefreshMEC (dobby)", "no point-paper window on a dobby fabric"},
      {"ActRefreshMEC (jacquard)", "the point-paper window is up to date"},
  };
  return list;
}

struct EveryActionRoad : RoadFixture {
  void Prepare() override {
    PrepareWalk(*this);
    // No printer: the commands say so and end.
    DirectPrintDialogHook = [this](QPrinter&) { return ++printDialogs, false; };
    GridPrintDialogHook = [this](QPrinter&) { return ++printDialogs, false; };
    PegPlanPrintDialogHook = [this](QPrinter&) { return ++printDialogs, false; };
  }
  int printDialogs = 0;
  bool loaded3D_ = Orvel3DLoaded();
  void TearDown() override {
    // The walk loads and unloads the 3D library: the next road finds it as this one did.
    if (Orvel3DLoaded() != loaded3D_) {
      if (loaded3D_) Orvel3DLoaded() = LoadOrvel3DLibrary();
      else UnloadOrvel3DLibrary(), Orvel3DLoaded() = false;
    }
    DirectPrintDialogHook = nullptr;
    GridPrintDialogHook = nullptr;
    PegPlanPrintDialogHook = nullptr;
    RoadFixture::TearDown();
  }

  // What a user could see or find changed after a command.
  std::string Fingerprint(const TWindowCloser& closer) {
    std::ostringstream s;
    s << ui.Messages.size() << '|' << ui.Questions.size() << '|' << ui.FileDialogs.size() << '|'
      << ui.InputCaptions.size() << '|' << ui.ProgressSteps.size() << '|' << ui.ClipboardText << '|' << closer.Shown
      << '|' << printDialogs << '|';
    form->Actions().RunUpdates();
    for (QAction* a : form->Actions().All()) s << (a->isChecked() ? '1' : '0') << (a->isEnabled() ? 'e' : 'd');
    s << '|' << form->Ribbon()->ActivePage().toStdString();
    for (int i = 0; i < 7; ++i)
      if (QLabel* l = form->StatusPanel(i)) s << '|' << l->text().toStdString();
    for (QMdiSubWindow* sub : form->DocumentArea()->subWindowList())
      s << '|' << sub->windowTitle().toStdString() << sub->isVisible();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) s << '|' << w->metaObject()->className() << w->objectName().toStdString();
    for (QDockWidget* d : form->findChildren<QDockWidget*>()) s << '|' << d->isVisible();
    if (const QMimeData* m = QApplication::clipboard()->mimeData()) s << '|' << m->formats().join(',').toStdString();
    s << '|' << QApplication::clipboard()->text().toStdString();
    // The document, its options and its state.
    const auto& d = dm.Doc();
    const auto bytes = [&s](const auto& c) {
      std::size_t h = 0;
      for (const auto& v : c) h = h * 131 + std::size_t(v);
      s << '|' << h;
    };
    bytes(d.WarpSequence);
    bytes(d.WeftSequence);
    bytes(d.Drafting);
    bytes(d.WarpColours);
    bytes(d.WeftColours);
    for (const auto& row : d.PegPlan) bytes(row);
    s << '|' << d.ShaftCount << ' ' << d.PegPlanPicks << ' ' << d.WarpRepeat << ' ' << d.WeftRepeat << ' '
      << d.DraftingRepeat << ' ' << d.JacquardMode << ' ' << d.CurrentColourway << ' ' << d.ColourwayCount << ' '
      << dm.Modified() << ' ' << dm.CurrentWarpColour << ' ' << dm.CurrentWeftColour << ' '
      << dm.HighQualityResampling << ' ' << d.FabricFilePath;
    for (const auto* raster : {d.DesignImage.get(), d.FinalWeaveMap.get(), d.TowelLayerImage.get()})
      if (raster && raster->Width() > 0 && raster->Height() > 0) {
        std::size_t h = std::size_t(raster->Width()) * 7919 + std::size_t(raster->Height());
        for (int y = 0; y < raster->Height(); ++y) h = h * 131 + raster->GetByte(0, y);
        s << '|' << h;
      }
    TBinaryWriter options;
    WriteFabricOptions(options, dm.FabricOptions);
    bytes(options.Bytes());
    // The files the commands wrote.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
      s << '|' << it->path().string() << ' ' << (it->is_regular_file(ec) ? it->file_size(ec) : 0);
    return s.str();
  }

  void CloseOtherWindows() { CloseWalkWindows(*this); }
  // Triggers the action, answering and closing what it opens; true when
  // something showed or changed.
  bool Observed(QAction* a, TWindowCloser& closer) {
    const std::string before = Fingerprint(closer);
    a->trigger();
    QApplication::processEvents();
    // Whatever stayed up (a window shown without waiting) goes now.
    while (QWidget* w = QApplication::activeModalWidget()) w->close();
    while (QWidget* w = QApplication::activePopupWidget()) w->close();
    return Fingerprint(closer) != before;
  }
  // The windows that the editing commands work in.
  void OpenWorkWindows(bool jacquard) {
    for (auto name : jacquard ? std::vector<const char*>{"ActShowMiseEnCarte", "ActVar"}
                              : std::vector<const char*>{"ActTechnique", "ActShowDesigner", "ActVar"}) {
      form->Actions().RunUpdates();
      if (Act(name)->isEnabled()) Act(name)->trigger();
    }
    QApplication::processEvents();
  }
  void OpenFixture(const std::string& path) {
    ui.FileAnswers = {path};
    Run("ActOpen");
    form->Actions().RunUpdates();
  }
};

TEST_F(EveryActionRoad, EveryEnabledActionDoesItsWorkOnADobbyAndAJacquardFabric) {
  // Every action without a command is listed, and every listed one has none.
  std::set<std::string> withoutCommand;
  for (QAction* a : form->Actions().All())
    if (!form->Actions().HasHandler(a->objectName().toStdString())) withoutCommand.insert(a->objectName().toStdString());
  std::set<std::string> listed;
  for (const auto& [name, why] : ActionsWithoutCommand()) listed.insert(name);
  for (const auto& name : withoutCommand) EXPECT_TRUE(listed.count(name)) << name << " has no command and is not listed";
  for (const auto& name : listed) EXPECT_TRUE(withoutCommand.count(name)) << name << " is listed but has a command";

  // The two fixture fabrics, written before the walk starts.
  WriteWalkFixtures(*this);
  if (HasFatalFailure()) return;
  std::set<std::string> quiet, triggered;
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard ? "jacquard" : "dobby");
    const std::string path = Fabric(jacquard ? "fixture-jacquard.zqf" : "fixture-dobby.zqf");
    OpenFixture(path);
    ASSERT_EQ(dm.Doc().JacquardMode, jacquard);
    TWindowCloser closer;
    for (QAction* a : form->Actions().All()) {
      const std::string name = a->objectName().toStdString();
      // The fabric again when a command changed it, closed it or made another one.
      if (dm.Modified() || dm.Doc().FabricFilePath != path || dm.Doc().JacquardMode != jacquard) OpenFixture(path);
      form->Actions().RunUpdates();
      if (!a->isEnabled() || !a->isVisible()) continue;
      SCOPED_TRACE(name);
      EXPECT_TRUE(form->Actions().HasHandler(name));
      triggered.insert(name);
      // From the main window alone, so that each window it opens is seen
      // opening; else again in the windows the editing commands work in.
      bool seen = Observed(a, closer);
      CloseOtherWindows();
      ASSERT_TRUE(form->isVisible()) << name << " closed the main window";
      if (seen) continue;
      if (dm.Modified() || dm.Doc().FabricFilePath != path || dm.Doc().JacquardMode != jacquard) OpenFixture(path);
      OpenWorkWindows(jacquard);
      form->Actions().RunUpdates();
      if (a->isEnabled()) seen = Observed(a, closer);
      CloseOtherWindows();
      if (!seen) quiet.insert(name + (jacquard ? " (jacquard)" : " (dobby)"));
    }
  }
  EXPECT_GT(triggered.size(), 150u);
  std::set<std::string> expectedQuiet;
  for (const auto& [name, why] : QuietActions()) expectedQuiet.insert(name);
  for (const auto& name : quiet)
    EXPECT_TRUE(expectedQuiet.count(name)) << name << " is enabled and shows or changes nothing";
  for (const auto& name : expectedQuiet) EXPECT_TRUE(quiet.count(name)) << name << " is listed as quiet but did something";
}

// Does what a test asks of the first dialog that shows, once it is up.
class TWhenShown : public QObject {
public:
  explicit TWhenShown(std::function<void(QDialog&)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
  ~TWhenShown() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* d = qobject_cast<QDialog*>(o);
    if (e->type() == QEvent::Show && d && act_) {
      auto act = std::move(act_);
      act_ = nullptr;
      QPointer<QDialog> p(d);
      QTimer::singleShot(0, d, [p, act] { if (p) act(*p); });
    }
    return false;
  }

private:
  std::function<void(QDialog&)> act_;
};

TEST_F(EveryActionRoad, DoubleClickingTheLibraryTileOrATileOfTheListMakesItsWeaveThePegPlan) {
  // A 4 x 6 weave whose top row is its last pick; each pick lifts its own shaft.
  TZDataBitMap weave;
  AllocateWeave(weave, 4, 6);
  for (int y = 0; y < 6; ++y) weave.Rows()[std::size_t(y)][(5 - y) % 4] = WeaveWarpUp;
  weave.Rows()[0][3] = WeaveWarpUp;  // the last pick lifts shaft 4 too
  TWeaveLibrary library(dm.Tables().WeaveTable);
  ASSERT_TRUE(library.Save("Road twill", weave));
  ASSERT_TRUE(library.FindWeave("Road twill"));
  Run("ActShowWeaveLibrary");
  QApplication::processEvents();
  const auto expectWeave = [this](const char* how) {
    SCOPED_TRACE(how);
    const auto& d = dm.Doc();
    ASSERT_EQ(d.ShaftCount, 4);
    ASSERT_EQ(d.PegPlanPicks, 6);
    EXPECT_EQ(d.DraftingRepeat, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Drafting[std::size_t(i)], i);
    // Pick p is picture row 5 - p; a raised point is 0.
    for (int p = 0; p < 6; ++p)
      for (int j = 0; j < 4; ++j)
        EXPECT_EQ(d.PegPlan[std::size_t(p)][std::size_t(j)], (j == p % 4 || (p == 5 && j == 3)) ? 0 : 1) << p << "," << j;
  };
  const auto doubleClick = [](QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    QApplication::sendEvent(w, &twice);
    QApplication::sendEvent(w, &release);
  };

  Run("ActTechnique");
  auto* tile = form->findChild<TDBTileImage*>("armurezone");
  ASSERT_NE(tile, nullptr);
  doubleClick(tile, tile->rect().center());
  expectWeave("the library tile");
  // Undo gives the fabric's own peg plan back.
  const int shafts = dm.Doc().ShaftCount;
  Run("ActUndo");
  EXPECT_NE(dm.Doc().PegPlanPicks, 6) << shafts;

  auto* list = form->findChild<TWeaveTileList*>("PanelWeaveTiles");
  ASSERT_NE(list, nullptr);
  list->Reload();
  const auto found = list->findItems("Road twill", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  list->scrollToItem(found.front());
  doubleClick(list->viewport(), list->visualItemRect(found.front()).center());
  expectWeave("a tile of the list");
  KeepScreenshot(*form, "every-action-weave-tile.png");

  // On a jacquard fabric the tile changes nothing.
  dm.DobbyToJacquard();
  const auto before = dm.Doc().PegPlan;
  doubleClick(tile, tile->rect().center());
  EXPECT_EQ(dm.Doc().PegPlan, before);
  EXPECT_EQ(dm.Doc().ShaftCount, 0);
}

TEST_F(EveryActionRoad, ProtectionShowsALockedOrAnOpenLockAndTheColourBoxFramesTheCurrentSlot) {
  QAction* protect = Act("ActProtectDesign");
  const auto shows = [protect](const char* glyph) {
    return protect->icon().pixmap(32, 32).toImage() == GlyphIcon(glyph).pixmap(32, 32).toImage();
  };
  ASSERT_TRUE(protect->isChecked());
  EXPECT_TRUE(shows("protect"));
  Run("ActProtectDesign");
  EXPECT_FALSE(protect->isChecked());
  EXPECT_TRUE(shows("unprotect"));
  EXPECT_FALSE(shows("protect"));
  Run("ActProtectDesign");
  EXPECT_TRUE(shows("protect"));

  TDobbyAssistantGo assistant;
  Run("ActNewDobby");
  ASSERT_GE(dm.Doc().ColourwayCount, 1);
  QWidget* box = form->ColourBox();
  auto* selected = form->findChild<QWidget*>("SelectedPaintbox");
  ASSERT_NE(selected, nullptr);
  KeepScreenshot(*form->ColourStrip(), "every-action-colour-box.png");
  const QImage cells = box->grab().toImage();
  const QColor shadow = QApplication::palette().color(QPalette::Dark);
  // Equal but for the rounding of the palette's 16-bit channels.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
  };
  // The current warp slot (0): a square framed in the shadow colour, filled with the inverse colour.
  const TColourCellRect r = TColourBoxGeometry(box->width(), box->height()).CellRect({0, false});
  const TColor c = dm.Doc().WarpColours[0];
  const QColor inverse(255 - int(c & 0xFF), 255 - int(c >> 8 & 0xFF), 255 - int(c >> 16 & 0xFF));
  EXPECT_TRUE(near(cells.pixelColor(r.Left + 2, r.Top + 2), shadow));
  EXPECT_TRUE(near(cells.pixelColor(r.Left + 9, r.Top + 5), shadow));
  EXPECT_TRUE(near(cells.pixelColor(r.Left + 5, r.Top + 5), inverse));
  // The selected colours sit in the colour box's frame: its top, left and bottom edges.
  const QImage swatches = selected->grab().toImage();
  EXPECT_TRUE(near(swatches.pixelColor(0, 0), shadow));
  EXPECT_TRUE(near(swatches.pixelColor(0, swatches.height() / 2), shadow));
  EXPECT_TRUE(near(swatches.pixelColor(swatches.width() / 2, 0), shadow));
  EXPECT_TRUE(near(swatches.pixelColor(swatches.width() / 2, box->height() - 1), shadow));
}

TEST_F(EveryActionRoad, TheNumericPegPlanPrintsItsNumbersToPdf) {
  TDobbyAssistantGo assistant;
  Run("ActNewDobby");
  auto& d = dm.Doc();
  d.ShaftCount = 4;
  d.PegPlanPicks = 12;
  d.PegPlan.assign(12, std::vector<std::uint8_t>(4, 1));
  // Pick 1 lifts shafts 1, 3 and 4; pick 12 shaft 2.
  d.PegPlan[0][0] = d.PegPlan[0][2] = d.PegPlan[0][3] = 0;
  d.PegPlan[11][1] = 0;
  const std::string pdf = dir + "pegplan.pdf";
  PegPlanPrintDialogHook = [&pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  };
  int pages = -1;
  TWhenShown print([&pages](QDialog& dialog) {
    auto* f = qobject_cast<TPegPlanForm*>(&dialog);
    if (f) pages = f->Print();
    dialog.accept();
  });
  form->Actions().RunUpdates();
  Run("ActCartonNumerique");
  ASSERT_EQ(pages, 1);
  KeepArtifact(pdf, "every-action-numeric-pegplan.pdf");
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("Pegplan printed with Vexa-Weave"), std::string::npos) << text;
  EXPECT_NE(text.find("1,3,4"), std::string::npos) << text;
  // The pair numbers 1 to 10 of the two row pairs, and pick 12's shaft.
  std::multiset<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.insert(w);
  for (int n = 1; n <= 10; ++n) EXPECT_GE(words.count(std::to_string(n)), 1u) << n << "\n" << text;
  EXPECT_EQ(words.count("2"), 2u) << "pair 2 and the shaft of pick 12";
}

}  // namespace
