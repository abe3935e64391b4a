#include "dobby/TechDobbyF.h"

#include <gtest/gtest.h>

#include "platform/Translation.h"

#include <QApplication>
#include <QMdiArea>
#include <QDropEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <filesystem>
#include <map>

#include "../../support/MainWindowFixture.h"
#include "dobby/DrawDown.h"
#include "dobby/TechDobbyCommands.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/WeaveMimeData.h"

namespace {

// 40 ends on 4 shafts, straight drafting, a 2/2 twill on 8 picks; warp
// colours A B, weft colour B with pick 6 without weft.
void BuildTwill(TDM& dm) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 4;
  d.PegPlanPicks = 8;
  d.DraftingRepeat = 4;
  d.DentingRepeat = 4;
  d.TotalEnds = 40;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  ResizeMatrix(d.PegPlan, 8, 4, 1);
  for (int p = 0; p < 8; ++p)
    for (int s = 0; s < 4; ++s) d.PegPlan[p][s] = ((s - p % 4 + 4) % 4) < 2 ? 0 : 1;
  for (int e = 0; e < 4; ++e) d.Drafting[e] = e;
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WarpColourCount = 2;
  d.WeftRepeat = 8;
  for (int p = 0; p < 8; ++p) d.WeftSequence[p] = 1;
  d.WeftSequence[5] = 255;
  d.WeftColourCount = 2;
  dm.RepeatAllSequences();
  dm.ComposeWeaveMatrix();
}

bool TwillRaised(int e, int p) { return ((e % 4) - p % 4 + 4) % 4 < 2; }

class TechDobbyF : public WindowFixture {
protected:
  TechDobbyF() : WindowFixture({"techsection", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "yarns/Yarns");
    // The fixture fabric, written by one data module and opened by another.
    {
      TDM writer(std::make_unique<TFabricDocument>(7));
      writer.Settings.DefaultYarnFolder = dir + "yarns";
      BuildTwill(writer);
      fabric_ = dir + "twill.zqf";
      ASSERT_TRUE(writer.SaveFabricFile(fabric_));
    }
    dm.Settings.DefaultYarnFolder = dir + "yarns";
  }
  void Attach() override {
    AttachTechDobbyCommands(*form, dm);
    form->resize(1400, 900);
  }
  TTechDobbyForm* OpenFixture() {
    EXPECT_TRUE(dm.LoadFabricFile(fabric_)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TechDobbyForm;
  }
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  std::string fabric_;
};

TEST_F(TechDobbyF, OpeningAFabricShowsItsTechnicalSection) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Settle();
  EXPECT_TRUE(tech->isVisible());
  EXPECT_EQ(form->Ribbon()->ActivePage(), "TechnicalPage");
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  ASSERT_GE(weave.Width, 8);
  ASSERT_GE(weave.Height, 8);
  const int h = weave.Height;
  for (int p : {0, 1, 4, 7})
    for (int e : {0, 1, 2, 3, 6}) {
      int expected = TwillRaised(e, p) ? e % 2 : 16 + 1;
      EXPECT_EQ(weave.At(e, h - 1 - p), expected) << "end " << e << " pick " << p;
    }
  for (int e = 0; e < 8; ++e) EXPECT_EQ(weave.At(e, h - 1 - 5), e % 2);  // no weft: warp colours
  const TCellGrid& peg = tech->Grid(TTechView::Carton);
  EXPECT_EQ(peg.Width, 4 + 7);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(peg.At(s, peg.Height - 1), TwillRaised(s, 0) ? 254 : 120);
  EXPECT_EQ(peg.At(5, peg.Height - 1 - 5), 113);
  EXPECT_EQ(peg.At(4 + 1, peg.Height - 1 - 8), 17);  // pick 8 repeats the weft
  EXPECT_EQ(peg.At(0, peg.Height - 1 - 8), TwillRaised(0, 8) ? 64 : 255);
  const TCellGrid& draft = tech->Grid(TTechView::Rentrage);
  EXPECT_EQ(draft.Height, 4 + 5);
  EXPECT_EQ(draft.At(2, 4 - 1 - 2), 64);  // end 3 on shaft 3, first shaft at the bottom
  // The picture shows the palette colour of its cells.
  TDrawDown* armure = tech->View(TTechView::Armure);
  EXPECT_EQ(armure->Bitmap().pixel(0, h - 1), tech->Section().CellColour(weave.At(0, h - 1)));
  EXPECT_EQ(armure->Scale(), 10);
  // Every view holds whole cells.
  EXPECT_EQ((armure->ImageWidth()) % 10, 0);
  EXPECT_EQ((armure->ImageHeight()) % 10, 0);
  EXPECT_EQ(tech->View(TTechView::Rentrage)->Column(), armure->Column());
}

TEST_F(TechDobbyF, TheTitleAndTheCommandsFollowTheLanguageWhileOpen) {
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  const struct {
    int language;
    const char *title, *invert, *insertPicks;
  } cases[] = {{3, "Technischer Bereich", "Umkehren", "Schüsse einfügen"},
               {8, "技术部分", "反转", "插入纬纱"},
               {1, "Section technique", "Inverser", "Insertion Verticale"}};
  for (const auto& c : cases) {
    TTranslationStore::Instance().SetLanguage(c.language);
    EXPECT_EQ(tech->windowTitle().toStdString(), c.title);
    EXPECT_EQ(tech->Command("ActInvert")->text().toStdString(), c.invert);
    EXPECT_EQ(tech->Command("InsVBtn")->text().toStdString(), c.insertPicks);
  }
}

TEST_F(TechDobbyF, ViewsScrollInStep) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Settle();
  TDrawDown* carton = tech->View(TTechView::Carton);
  carton->ScrollBar()->setValue(carton->ScrollBar()->value() - 3);  // up: later picks
  EXPECT_EQ(carton->Position(), 3);
  EXPECT_EQ(tech->View(TTechView::Armure)->OffsetY(), 3);
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  for (int e = 0; e < 8; ++e) EXPECT_EQ(weave.At(e, weave.Height - 1 - (5 - 3)), e % 2);
  // The drafting's bar moves the weave's columns.
  dm.Doc().TotalEnds = 400;
  tech->LayoutViews();
  TDrawDown* rentrage = tech->View(TTechView::Rentrage);
  ASSERT_GT(rentrage->Max(), 5);
  rentrage->ScrollBar()->setValue(5);
  EXPECT_EQ(tech->View(TTechView::Armure)->OffsetX(), 5);
  EXPECT_EQ(tech->Grid(TTechView::Rentrage).At(0, 4 + 1), 5 % 2);
}

TEST_F(TechDobbyF, EveryPickOfTheSequencesCanBeScrolledTo) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Settle();
  TDrawDown* carton = tech->View(TTechView::Carton);
  carton->ScrollBar()->setValue(carton->ScrollBar()->minimum());  // the top: the last picks
  EXPECT_GE(carton->Position(), 49000);
  EXPECT_EQ(tech->View(TTechView::Armure)->OffsetY(), carton->Position());
}

TEST_F(TechDobbyF, SelvedgeViewsShowAtMost24Ends) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  form->Actions().Find("ActShowLisieresDD")->setChecked(true);
  for (auto [ends, enabled] : {std::pair{30, true}, std::pair{24, false}}) {
    dm.Doc().LeftSelvedgeEnds = ends;
    dm.Doc().TotalEnds = 40 + ends;
    tech->LayoutViews();
    TDrawDown* draft = tech->View(TTechView::RentrageGauche);
    EXPECT_TRUE(draft->isVisibleTo(tech));
    EXPECT_EQ(draft->width(), 24 * 10 + 4);
    EXPECT_EQ(draft->Column(), 24);
    EXPECT_EQ(tech->View(TTechView::ArmureGauche)->width(), 24 * 10 + 4);
    EXPECT_EQ(draft->ScrollBar()->isEnabled(), enabled) << ends;
  }
  EXPECT_FALSE(tech->View(TTechView::RentrageDroite)->isVisibleTo(tech));
  form->Actions().Find("ActShowLisieresDD")->setChecked(false);
  tech->LayoutViews();
  EXPECT_FALSE(tech->View(TTechView::RentrageGauche)->isVisibleTo(tech));
}

TEST_F(TechDobbyF, JacquardCardAndDisplaySwitches) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  // "N et B": two tones, raised black.
  form->Actions().Find("ActGrayDrawDown")->trigger();
  EXPECT_FALSE(tech->ColourMode());
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  EXPECT_EQ(weave.At(0, weave.Height - 1), 64);
  dm.DobbyToJacquard();
  tech->LayoutViews();
  EXPECT_EQ(tech->View(TTechView::Carton)->Column(), 8);
  EXPECT_EQ(dm.Doc().ShaftCount, 0);
  EXPECT_EQ(weave.At(0, weave.Height - 1), 251);
  EXPECT_EQ(tech->View(TTechView::Rentrage)->Row(), 4);
  // The zoom bar sets the cell size.
  auto* zoom = qobject_cast<TFineTrackBar*>(form->Ribbon()->Control("ZoomDrawDown"));
  ASSERT_NE(zoom, nullptr);
  zoom->SetPosition(3);
  EXPECT_EQ(tech->CellSize(), 3);
  EXPECT_EQ(tech->View(TTechView::Armure)->Scale(), 3);
}

TEST_F(TechDobbyF, GridLinesArePaintedOverCellsOfFourPixelsOrMore) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  auto picture = [&](TDrawDown* v) {
    QImage img(v->Image()->size(), QImage::Format_ARGB32);
    v->Image()->render(&img);
    return img;
  };
  TDrawDown* armure = tech->View(TTechView::Armure);
  const QRgb cell = tech->Section().CellColour(tech->Grid(TTechView::Armure).At(1, 0));
  QImage at10 = picture(armure);
  EXPECT_EQ(at10.pixel(15, 5), cell);    // inside end 2's cell
  EXPECT_NE(at10.pixel(10, 5), cell);    // the grey boundary before it
  EXPECT_GT(qRed(at10.pixel(0, 5)), qRed(at10.pixel(10, 5)));  // every 10th boundary red
  tech->SetCellSize(3);
  tech->LayoutViews();
  QImage at3 = picture(armure);
  const TCellGrid& g = tech->Grid(TTechView::Armure);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(at3.pixel(x, 1), tech->Section().CellColour(g.At(x / 3, 0))) << x;
}

// The oracle is the raster engine itself: every line blended on its own
// with fillRect over the cells, in the order the section lists them.
TEST_F(TechDobbyF, GridLinesLookAsIfBlendedOneByOne) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  for (TTechView kind : {TTechView::Armure, TTechView::Carton, TTechView::Rentrage}) {
    TDrawDown* v = tech->View(kind);
    QImage shown(v->Image()->size(), QImage::Format_ARGB32_Premultiplied);
    v->Image()->render(&shown);
    const int cell = tech->CellSize(), w = v->Column() * cell, h = v->Row() * cell;
    ASSERT_GE(cell, 4);
    // Under the lines: each cell's colour, taken from inside it.
    QImage expected(shown.size(), shown.format());
    expected.fill(Qt::transparent);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected.setPixel(x, y, shown.pixel(x / cell * cell + cell / 2, y / cell * cell + cell / 2));
    const int pickPosition = tech->View(TTechView::Carton)->Position();
    const int position = kind == TTechView::Carton ? pickPosition : tech->View(TTechView::Rentrage)->Position();
    const auto lines = tech->Section().GridLines(kind, v->Column(), v->Row(), cell, position, pickPosition, tech->LineState);
    ASSERT_FALSE(lines.empty());
    {
      QPainter p(&expected);
      for (const TGridLine& l : lines) {
        const QColor c = l.Red ? QColor(0xFF, 0, 0, 0x7F) : QColor(0x3F, 0x3F, 0x3F, 0x7F);
        if (l.X1 == l.X2) p.fillRect(l.X1, std::min(l.Y1, l.Y2), 1, std::abs(l.Y2 - l.Y1), c);
        else p.fillRect(std::min(l.X1, l.X2), l.Y1, std::abs(l.X2 - l.X1), 1, c);
      }
    }
    int differing = 0, onLines = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb a = shown.pixel(x, y), e = expected.pixel(x, y);
        onLines += e != shown.pixel(x / cell * cell + cell / 2, y / cell * cell + cell / 2);
        // Where two lines cross the rounding of one blend may differ by one.
        const bool close = std::abs(qRed(a) - qRed(e)) <= 1 && std::abs(qGreen(a) - qGreen(e)) <= 1 &&
                           std::abs(qBlue(a) - qBlue(e)) <= 1;
        differing += !close;
      }
    EXPECT_EQ(differing, 0) << int(kind);
    EXPECT_GT(onLines, w + h) << int(kind);
  }
}

// Lines blended straight into the painter's pixels must give the bytes the
// overlay gives: red and grey crossings, the wizard's frame, a shown band,
// at cells where rows repeat, a part of the window only, a shifted target
// and both 32-bit formats.
TEST_F(TechDobbyF, GridLinesBlendedInPlaceGiveTheOverlaysBytes) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  dm.Settings.SeparationLines = 3;
  QWidget wizard;
  DraftWizardForm = &wizard;
  DraftWizardCurrentEnd = 2;
  TDrawDown* armure = tech->View(TTechView::Armure);
  struct {
    bool* fast;
    std::vector<int> cells;
    TBandRect selection;
  } cases[] = {{&TechLinesInPlace, {10, 5}, {1, 1, 5, 4}}, {&TechLinesInPlace, {4, 17}, {1, 1, 9, 30}}};
  const QRegion whole, part = QRegion(35, 20, 230, 400) + QRegion(300, 300, 500, 37);
  for (const auto& c : cases) {
    auto render = [&](bool fast, QImage::Format format, const QRegion& region, QPoint offset) {
      *c.fast = fast;
      QImage img(tech->size() + QSize(offset.x(), offset.y()), format);
      img.fill(0xFF102030u);
      tech->render(&img, offset, region);
      *c.fast = true;
      return img;
    };
    for (int cell : c.cells)
      for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (const QRegion& region : {whole, part})
          for (QPoint offset : {QPoint(0, 0), QPoint(7, 3)}) {
            tech->SetCellSize(cell);
            tech->LayoutViews();
            armure->SetSelectionRect(c.selection);
            armure->ShowSelection();
            tech->RedrawAll();
            EXPECT_EQ(render(true, format, region, offset), render(false, format, region, offset))
                << cell << " " << format << " " << region.boundingRect().width() << " " << offset.x();
          }
  }
  DraftWizardForm = nullptr;
}

// The views' cells put straight from their grids into the window, with the
// grid lines in the same pass where no band comes between, must give the
// bytes of the plain path (each view's bitmap drawn by the engine, the lines
// through an overlay): at every cell size of the zoom bar, with red
// separations or none, a band or none, empty dents, selvedges, the first end
// at either side, a fabric narrower and one wider than the window, windows
// whose sizes are no multiple of the cell, the drafting line tool's slanted
// mark, part of the window, a shifted target and both 32-bit formats.
TEST_F(TechDobbyF, CellsPaintedFromTheGridsGiveThePlainPathsBytes) {
  const struct {
    bool atRight;
    int ends, separation;
    QSize window;
    bool lineTool;
  } fabrics[] = {{false, 40, 10, {1400, 900}, false}, {true, 400, 0, {1003, 517}, true}, {false, 400, 3, {877, 611}, false}};
  const QRegion whole, part = QRegion(35, 20, 230, 400) + QRegion(300, 300, 500, 37);
  auto setFast = [](bool fast) { TechCellsInPlace = TechLinesInPlace = DrawDownCellsInPlace = fast; };
  for (const auto& f : fabrics) {
    dm.Settings.FirstEndAtRight = f.atRight;
    TTechDobbyForm* tech = OpenFixture();
    ASSERT_NE(tech, nullptr);
    form->Actions().Find("ActShowLisieresDD")->setChecked(true);
    form->Actions().Find("ActLineRentrage")->setChecked(f.lineTool);
    auto& d = dm.Doc();
    d.LeftSelvedgeEnds = 3;
    d.RightSelvedgeEnds = 5;
    d.TotalEnds = f.ends + 8;
    d.MissDents[4] = 2;  // empty dents: gap columns of half-transparent red
    d.MissDents[9] = 1;
    dm.Settings.SeparationLines = f.separation;
    tech->LineState.LineStartColumn = 1;
    tech->LineState.LineStartRow = 1;
    tech->LineState.LineColumn = 6;
    tech->LineState.LineRow = 3;
    tech->resize(f.window);
    TDrawDown* armure = tech->View(TTechView::Armure);
    auto render = [&](bool fast, QImage::Format format, const QRegion& region, QPoint offset) {
      setFast(fast);
      QImage img(tech->size() + QSize(offset.x(), offset.y()), format);
      img.fill(0xFF102030u);
      tech->render(&img, offset, region);
      setFast(true);
      return img;
    };
    for (int cell = 1; cell <= 30; ++cell)
      for (bool band : {false, true}) {
        tech->SetCellSize(cell);
        tech->LayoutViews();
        if (band) {
          armure->SetSelectionRect({1, 1, 5, 4});
          armure->ShowSelection();
        } else {
          armure->ClearSelection();
        }
        tech->RedrawAll();
        ASSERT_GT(tech->View(TTechView::RentrageGauche)->Column(), 0);
        EXPECT_EQ(render(true, QImage::Format_RGB32, whole, {}), render(false, QImage::Format_RGB32, whole, {}))
            << f.ends << " " << cell << " " << band;
        EXPECT_EQ(render(true, QImage::Format_ARGB32_Premultiplied, part, {7, 3}),
                  render(false, QImage::Format_ARGB32_Premultiplied, part, {7, 3}))
            << f.ends << " " << cell << " " << band;
      }
    form->Actions().Find("ActLineRentrage")->setChecked(false);
  }
}

// An empty dent as a first paint shows it: the engine's half-transparent
// red over the view's background.
QRgb GapOverBackground(const TDrawDown* v) {
  QImage under(1, 1, QImage::Format_RGB32);
  under.fill(v->palette().window().color());
  QImage red(1, 1, QImage::Format_ARGB32);
  red.setPixel(0, 0, GapCellColour);
  QPainter p(&under);
  p.drawImage(0, 0, red);
  p.end();
  return under.pixel(0, 0);
}

// Counts the paint events of the widgets it watches.
struct TPaintCounter : QObject {
  std::map<QObject*, int> Paints;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints[o];
    return false;
  }
};

// The widgets updated and painted into the shown window's buffer, then that
// buffer as the screen holds it (the offscreen platform's window store).
QImage PaintedOnScreen(const std::vector<QWidget*>& widgets) {
  TPaintCounter counter;
  for (QWidget* w : widgets) {
    w->installEventFilter(&counter);
    w->update();
  }
  // Events, not time: the deadline only ends a hang.
  const QDeadlineTimer deadline(20000);
  auto allPainted = [&] {
    for (QWidget* w : widgets)
      if (counter.Paints[w] == 0) return false;
    return true;
  };
  while (!allPainted() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  for (QWidget* w : widgets) w->removeEventFilter(&counter);
  EXPECT_TRUE(allPainted());
  QWidget* window = widgets.front()->window();
  return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<QWidget*> ShownPictures(TTechDobbyForm* tech) {
  std::vector<QWidget*> pictures;
  for (int i = 0; i < 7; ++i)
    if (tech->View(TTechView(i))->isVisible()) pictures.push_back(tech->View(TTechView(i))->Image());
  return pictures;
}

// An empty dent's half-transparent red goes over the view's background, not
// over what the buffer held before: painted ten times into one buffer, and
// repainted on the shown window, it gives the same pixels every time, on the
// plain path and the fast one.
TEST_F(TechDobbyF, EmptyDentsLookTheSameAtEveryRepaint) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  dm.Doc().MissDents[4] = 2;
  auto setFast = [](bool fast) { TechCellsInPlace = TechLinesInPlace = DrawDownCellsInPlace = fast; };
  TDrawDown* draft = tech->View(TTechView::Rentrage);
  const QRgb gapColour = GapOverBackground(draft);
  ASSERT_EQ(qAlpha(gapColour), 255);
  for (int cell : {3, 10}) {
    tech->SetCellSize(cell);
    tech->LayoutViews();
    const TCellGrid& g = tech->Grid(TTechView::Rentrage);
    const int row = tech->Section().S() + 4;
    int gap = -1;
    for (int x = 0; x < g.Width && gap < 0; ++x)
      if (g.At(x, row) == GapCell) gap = x;
    ASSERT_GE(gap, 0);
    const QPoint inGap(gap * cell + cell / 2, row * cell + cell / 2);
    for (bool fast : {true, false}) {
      setFast(fast);
      QImage buffer(tech->size(), QImage::Format_RGB32);
      buffer.fill(0xFF102030u);
      QImage first;
      for (int i = 0; i < 10; ++i) {
        tech->render(&buffer);
        if (i == 0) first = buffer.copy();
      }
      setFast(true);
      EXPECT_EQ(buffer, first) << cell << " " << fast;
      EXPECT_EQ(buffer.pixel(draft->Image()->mapTo(tech, inGap)), gapColour) << cell << " " << fast;
    }
    // The window as shown, repainted a few times.
    const QPoint onScreen = draft->Image()->mapTo(draft->window(), inGap);
    const QImage shown = PaintedOnScreen(ShownPictures(tech));
    EXPECT_EQ(shown.pixel(onScreen), gapColour) << cell;
    for (int i = 0; i < 4; ++i) {
      const QImage again = PaintedOnScreen({draft->Image()});
      EXPECT_EQ(again, shown) << cell << " " << i;
      EXPECT_EQ(again.pixel(onScreen), gapColour) << cell << " " << i;
    }
  }
}

// Every cell the layout places is on screen: the last row and the last
// column of each view (the peg plan with its colour strips, the drafting
// with its warp colours and its denting row, the weave, the selvedges) show
// their cells' colours in the shown window, at the zoom bar's smallest and
// largest cells and about where the grid lines start.
TEST_F(TechDobbyF, TheLastRowAndColumnOfEveryViewAreShown) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  form->Actions().Find("ActShowLisieresDD")->setChecked(true);
  auto& d = dm.Doc();
  d.LeftSelvedgeEnds = 3;
  d.RightSelvedgeEnds = 5;
  d.TotalEnds = 400 + 8;
  d.MissDents[4] = 2;
  for (int cell : {1, 4, 5, 30}) {
    tech->SetCellSize(cell);
    tech->LayoutViews();
    const QImage shown = PaintedOnScreen(ShownPictures(tech));
    for (int i = 0; i < 7; ++i) {
      const TTechView kind = TTechView(i);
      TDrawDown* v = tech->View(kind);
      ASSERT_TRUE(v->isVisible()) << i;
      const TCellGrid& g = tech->Grid(kind);
      ASSERT_GT(g.Width, 0) << i;
      ASSERT_GT(g.Height, 0) << i;
      // The picture is the area the layout counts on, and it is all shown.
      EXPECT_EQ(v->Image()->size(), QSize(v->ImageWidth(), v->ImageHeight())) << i << " at " << cell;
      const QRect cells(0, 0, g.Width * cell, g.Height * cell);
      EXPECT_TRUE((QRegion(cells) - v->Image()->visibleRegion()).isEmpty()) << i << " at " << cell;
      int wrong = 0;
      auto check = [&](int x, int y) {
        const std::uint16_t c = g.At(x, y);
        const QRgb expected = c == GapCell ? GapOverBackground(v) : tech->Section().CellColour(c);
        const QPoint at = v->Image()->mapTo(v->window(), QPoint(x * cell + cell / 2, y * cell + cell / 2));
        wrong += !shown.rect().contains(at) || shown.pixel(at) != expected;
      };
      for (int x = 0; x < g.Width; ++x) check(x, g.Height - 1);
      for (int y = 0; y < g.Height; ++y) check(g.Width - 1, y);
      EXPECT_EQ(wrong, 0) << i << " at " << cell;
    }
    if (cell == 4) {
      std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
      const QRect inWindow(tech->mapTo(tech->window(), QPoint(0, 0)), tech->size());
      EXPECT_TRUE(shown.copy(inWindow).save(WEAVE_SCREENSHOT_DIR "/techsection-4px.png"));
    }
  }
  form->Actions().Find("ActShowLisieresDD")->setChecked(false);
}

TEST_F(TechDobbyF, DataModuleRedrawsTheSectionAfterAnEdit) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  const TCellGrid& peg = tech->Grid(TTechView::Carton);
  const int bottom = peg.Height - 1;
  ASSERT_EQ(peg.At(0, bottom), 254);
  dm.TakeUndoSnapshot();
  dm.Doc().PegPlan[0][0] = 1;
  tech->RedrawAll();
  EXPECT_EQ(peg.At(0, bottom), 120);
  dm.UndoEdit();  // the data module asks the section to lay out and redraw
  EXPECT_EQ(peg.At(0, bottom), 254);
}

TEST_F(TechDobbyF, FirstEndAtRightMirrorsTheDraftingAndTheWeave) {
  dm.Settings.FirstEndAtRight = true;
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  TDrawDown* rentrage = tech->View(TTechView::Rentrage);
  EXPECT_TRUE(rentrage->Model().InvertedScrollbarPosition);
  EXPECT_TRUE(rentrage->Model().InvertedX);
  EXPECT_TRUE(tech->View(TTechView::Armure)->Model().InvertedX);
  const int w = rentrage->Column();
  const TCellGrid& draft = tech->Grid(TTechView::Rentrage);
  EXPECT_EQ(draft.At(w - 1, 4 - 1 - 0), 64);  // end 1 on shaft 1, at the right
  EXPECT_EQ(draft.At(w - 1, 4 + 1), 0);
  EXPECT_EQ(draft.At(w - 2, 4 + 1), 1);
  // The rightmost view column is end 1 for the mouse as well.
  EXPECT_EQ(rentrage->Model().PixelToCell({w - 1, 0}).X, 0);
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  EXPECT_EQ(weave.At(w - 1, weave.Height - 1), TwillRaised(0, 0) ? 0 : 17);
  // A wider fabric raises the bar's maximum; the first end stays in view.
  dm.Doc().TotalEnds = 400;
  tech->LayoutViews();
  EXPECT_GT(rentrage->Max(), 200);
  EXPECT_EQ(rentrage->Position(), 0);
  EXPECT_EQ(rentrage->ScrollBar()->value(), rentrage->Max());
  EXPECT_EQ(tech->Grid(TTechView::Rentrage).At(rentrage->Column() - 1, 4 + 1), 0);
}

TEST_F(TechDobbyF, NewColoursRepaintTheSection) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  dm.Doc().WarpColours[0] = RGBColor(10, 20, 30);
  dm.SelectColourway();
  dm.Doc().WarpColours[0] = RGBColor(10, 20, 30);
  tech->RepaintColourBox();
  EXPECT_EQ(tech->Section().DrawingPalette32[0], 0xFF0A141Eu);
  TDrawDown* armure = tech->View(TTechView::Armure);
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  EXPECT_EQ(armure->Bitmap().pixel(0, weave.Height - 1), 0xFF0A141Eu);
}

TEST_F(TechDobbyF, ClosingClearsTheInstanceAndTheRibbonPage) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  form->Actions().RunUpdates();
  QAction* technique = form->Actions().Find("ActTechnique");
  ASSERT_TRUE(technique->isEnabled());
  technique->trigger();
  EXPECT_EQ(TechDobbyForm.data(), tech);  // one instance only
  EXPECT_EQ(form->DocumentArea()->subWindowList().size(), 1);
  QPointer<TTechDobbyForm> first = tech;
  tech->parentWidget()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(TechDobbyForm.isNull());
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(form->Ribbon()->ActivePage(), "MainPage");
  EXPECT_FALSE(form->Ribbon()->PageTabShown("TechnicalPage"));
  // "Technique" opens it again, on the open fabric.
  technique->trigger();
  ASSERT_FALSE(TechDobbyForm.isNull());
  Settle();
  EXPECT_EQ(TechDobbyForm->Grid(TTechView::Carton).At(0, TechDobbyForm->Grid(TTechView::Carton).Height - 1), 254);
  // Opening a fabric replaces the window by one for the new fabric.
  QPointer<TTechDobbyForm> second = TechDobbyForm.data();
  EXPECT_NE(OpenFixture(), nullptr);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(form->DocumentArea()->subWindowList().size(), 1);
}


// A press, moves and a release over design cell (x, y) of a view.
void TechMouse(TDrawDown* v, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const TCellPoint c = v->Model().CellToPixel({x, y});
  const int s = v->Scale();
  const QPointF pos(c.X * s + s / 2.0, c.Y * s + s / 2.0);
  QMouseEvent e(type, pos, v->Image()->mapToGlobal(pos), button, buttons, mods);
  QApplication::sendEvent(v->Image(), &e);
}
void TechClick(TDrawDown* v, int x, int y, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  TechMouse(v, QEvent::MouseButtonPress, x, y, button, button, mods);
  TechMouse(v, QEvent::MouseButtonRelease, x, y, button, Qt::NoButton, mods);
}

TEST_F(TechDobbyF, MouseAndKeyboardEditsAreUndoneOneAtATime) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Settle();
  auto& d = dm.Doc();
  TDrawDown* carton = tech->View(TTechView::Carton);
  ASSERT_EQ(d.PegPlan[2][0], 1);
  TechClick(carton, 0, 2);  // raise shaft 1 on pick 3
  EXPECT_EQ(d.PegPlan[2][0], 0);
  const TCellGrid& peg = tech->Grid(TTechView::Carton);
  EXPECT_EQ(peg.At(0, peg.Height - 1 - 2), 254);  // redrawn raised
  // Ctrl on pick 6 ends the repeat there.
  TechClick(carton, 1, 5, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(d.PegPlanPicks, 6);
  form->Actions().RunUpdates();
  QAction* undo = form->Actions().Find("ActUndo");
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(d.PegPlanPicks, 8);
  EXPECT_EQ(d.PegPlan[2][0], 0);  // the edit before stays

  // Drafting: end 3 onto shaft 1 (the bottom row), then Undo.
  TDrawDown* rentrage = tech->View(TTechView::Rentrage);
  TechClick(rentrage, 2, 3);
  EXPECT_EQ(d.Drafting[2], 0);
  EXPECT_EQ(d.Drafting[6], 0);  // the repeat of 4 follows
  undo->trigger();
  EXPECT_EQ(d.Drafting[2], 2);

  // A band over the peg plan with the selection tool, then "Inverser" from the keyboard's menu.
  QAction* select = form->Actions().Find("ActSelect");
  form->Actions().RunUpdates();
  ASSERT_TRUE(select->isEnabled());
  select->trigger();
  ASSERT_TRUE(select->isChecked());
  const TMatrix before = d.PegPlan;
  // The band runs from the pressed cell's corner to the pointer's: shafts 1-2, picks 2-3.
  TechMouse(carton, QEvent::MouseButtonPress, 0, 2, Qt::LeftButton, Qt::LeftButton);
  TechMouse(carton, QEvent::MouseMove, 2, 0, Qt::NoButton, Qt::LeftButton);
  TechMouse(carton, QEvent::MouseButtonRelease, 2, 0, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(carton->SelectionVisible());
  EXPECT_EQ(form->StatusPanel(1)->text().toStdString(), "Selection : Cadre 1-2 | Duite 2-3");
  QAction* invert = tech->Command("ActInvert");
  ASSERT_NE(invert, nullptr);
  ASSERT_TRUE(invert->isEnabled());
  invert->trigger();
  for (int p = 1; p <= 2; ++p)
    for (int s = 0; s < 2; ++s) EXPECT_EQ(d.PegPlan[p][s], before[p][s] ^ 1) << p << " " << s;
  EXPECT_EQ(d.PegPlan[0], before[0]);
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(tech->grab().save(WEAVE_SCREENSHOT_DIR "/techsection-edited.png"));
  undo->trigger();
  EXPECT_EQ(d.PegPlan, before);
  select->trigger();
  EXPECT_FALSE(carton->SelectionVisible());
}

// The drag and the drop of a library tile over one cell of a view.
bool TechDrag(TDrawDown* v, QEvent::Type type, int x, int y, const QMimeData* data) {
  const TCellPoint c = v->Model().CellToPixel({x, y});
  const int s = v->Scale();
  const QPointF pos(c.X * s + s / 2.0, c.Y * s + s / 2.0);
  if (type == QEvent::Drop) {
    QDropEvent drop(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->Image(), &drop);
    return drop.isAccepted();
  }
  QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(v->Image(), &enter);
  return enter.isAccepted();
}

TEST_F(TechDobbyF, ALibraryWeaveDroppedOnAPegPlanBandFillsTheBandWithIt) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Settle();
  auto& d = dm.Doc();
  TDrawDown* carton = tech->View(TTechView::Carton);
  // A 2 x 2 weave whose first pick raises its first end: the library's drag
  // carries the weave's name before its picture.
  TZDataBitMap raster;
  AllocateWeave(raster, 2, 2, WeaveWeftUp);
  for (int p = 0; p < 2; ++p) raster.SetByte(p, 1 - p, WeaveWarpUp);
  std::unique_ptr<QMimeData> data(NewWeaveMimeData("toile", WeavePictureBytes(raster)));
  // Without a band the peg plan takes no weave.
  EXPECT_FALSE(TechDrag(carton, QEvent::DragEnter, 1, 2, data.get()));

  QAction* select = form->Actions().Find("ActSelect");
  form->Actions().RunUpdates();
  ASSERT_TRUE(select->isEnabled());
  select->trigger();
  // Shafts 1-2, picks 2-3, as the band is drawn from corner to corner.
  TechMouse(carton, QEvent::MouseButtonPress, 0, 2, Qt::LeftButton, Qt::LeftButton);
  TechMouse(carton, QEvent::MouseMove, 2, 0, Qt::NoButton, Qt::LeftButton);
  TechMouse(carton, QEvent::MouseButtonRelease, 2, 0, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(carton->SelectionVisible());
  ASSERT_EQ(form->StatusPanel(1)->text().toStdString(), "Selection : Cadre 1-2 | Duite 2-3");

  const TMatrix before = d.PegPlan;
  EXPECT_FALSE(TechDrag(carton, QEvent::DragEnter, 3, 6, data.get())) << "outside the band";
  QMimeData text;
  text.setText("toile");
  EXPECT_FALSE(TechDrag(carton, QEvent::DragEnter, 1, 2, &text)) << "not a weave";
  ASSERT_TRUE(TechDrag(carton, QEvent::DragEnter, 1, 2, data.get()));
  EXPECT_TRUE(TechDrag(carton, QEvent::Drop, 1, 2, data.get()));
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages[0];
  // Pick 2 takes the weave's first pick (end 1 raised), pick 3 its second.
  EXPECT_EQ(d.PegPlan[1][0], 0);
  EXPECT_EQ(d.PegPlan[1][1], 1);
  EXPECT_EQ(d.PegPlan[2][0], 1);
  EXPECT_EQ(d.PegPlan[2][1], 0);
  for (int p = 0; p < d.PegPlanPicks; ++p)
    for (int s = 0; s < d.ShaftCount; ++s)
      if (p < 1 || p > 2 || s > 1) {
        EXPECT_EQ(d.PegPlan[p][s], before[p][s]) << "pick " << p << " shaft " << s;
      }
  EXPECT_EQ(d.PegPlanPicks, 8);
  // One edit: Undo gives the peg plan back.
  QAction* undo = form->Actions().Find("ActUndo");
  form->Actions().RunUpdates();
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(d.PegPlan, before);
}

TEST_F(TechDobbyF, StatusBarShowsTheEndAndPickUnderThePointer) {
  TTechDobbyForm* tech = OpenFixture();
  ASSERT_NE(tech, nullptr);
  Settle();
  TechMouse(tech->View(TTechView::Armure), QEvent::MouseMove, 2, 1, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form->StatusPanel(2)->text().toStdString(), "Fil : 3 | Duite : 2");
  TechMouse(tech->View(TTechView::Carton), QEvent::MouseMove, 3, 4, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form->StatusPanel(2)->text().toStdString(), "Cadre : 4 | Duite : 5");
  TechMouse(tech->View(TTechView::Rentrage), QEvent::MouseMove, 5, 4 + 4, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form->StatusPanel(2)->text().toStdString(), "Fil : 6");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tech->View(TTechView::Rentrage)->Image(), &leave);
  EXPECT_EQ(form->StatusPanel(2)->text().toStdString(), "");
}

}  // namespace
