// A redraw of the card side of the point-paper window (card, pick strip, end
// strip, selvedge map) at 1920 x 1080 for a 2400 x 4000 card in memory and a
// 9600 x 32000 card mapped on disk, in yarn colours and blended over the
// design. Only the visible cells are drawn, so the time must not follow the
// card's size; the reference draws the same visible cells with
// QPainter::drawImage, one image a view, as colours and as 8-bit indexes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <memory>
#include <vector>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ui/JacquardF.h"
#include "frame/ui/WhisperSplitter.h"

#include <QAction>
#include <QSlider>

namespace {

std::shared_ptr<TZDataBitMap> CardBenchMap(int w, int h, const TPalArray& pal, bool disk) {
  auto m = std::make_shared<TZDataBitMap>();
  m->Allocate(disk ? mmDisk : mmMemory, std::string(), w, h, pf8bit, false, pal);
  return m;
}

// The constructor fills the document with made-up card data before a form is opened on it. dm must
// stay declared before design, because members are initialised in that order and design is built
// from dm.
struct TCardBench {
  TCardBench(int ends, int picks) : dm(std::make_unique<TFabricDocument>(1)), design(dm) {
    auto& d = dm.Doc();
    d.JacquardMode = true;
    // 2400 x 4000 is 9.6 million cells and stays in memory; 9600 x 32000 is 307.2 million and goes
    // to disk. The strips below are a few cells wide or high and stay in memory for both sizes.
    const bool disk = std::int64_t(ends) * picks > 20'000'000;
    const TPalArray pal = BuildCardPalette(d);
    d.FinalWeaveMap = CardBenchMap(ends, picks, pal, disk);
    d.FinalDesignPreview = CardBenchMap(ends, picks, pal, disk);
    for (int y = 0; y < picks; ++y) {
      // Rows are stepped by Stride(), which need not equal the number of ends.
      std::uint8_t* card = d.FinalWeaveMap->Row0() + std::ptrdiff_t(y) * d.FinalWeaveMap->Stride();
      std::uint8_t* preview = d.FinalDesignPreview->Row0() + std::ptrdiff_t(y) * d.FinalDesignPreview->Stride();
      for (int x = 0; x < ends; ++x) {
        // One cell in five is warp up, moving one end to the left with each pick: ends 0 and 5 on
        // pick 0, ends 4 and 9 on pick 1.
        card[x] = (x + y) % 5 == 0 ? CardWarpUp : CardWeftUp;
        // Blocks of 40 ends by 30 picks with indexes 0 to 7: end 85 on pick 35 gives 2 + 1 = 3.
        preview[x] = std::uint8_t((x / 40 + y / 30) % 8);
      }
    }
    d.FinalWeavePickStrip = CardBenchMap(9, picks, pal, false);
    // The strip is set to 255 first, so the columns that the loop leaves out keep that value.
    d.FinalWeavePickStrip->FillBytes(255);
    for (int y = 0; y < picks; ++y) {
      d.FinalWeavePickStrip->SetByte(0, y, std::uint8_t(16 + y % 3));
      d.FinalWeavePickStrip->SetByte(1, y, std::uint8_t(16 + y % 3));
      d.FinalWeavePickStrip->SetByte(5, y, 230);
      d.FinalWeavePickStrip->SetByte(7, y, 230);
    }
    d.FinalWeaveEndStrip = CardBenchMap(ends, 4, pal, false);
    d.FinalWeaveEndStrip->FillBytes(255);
    // Rows 0 and 1 repeat every four ends and row 3 alternates between 33 and 32; row 2 keeps the
    // 255 of the fill.
    for (int x = 0; x < ends; ++x) {
      d.FinalWeaveEndStrip->SetByte(x, 0, std::uint8_t(x % 4));
      d.FinalWeaveEndStrip->SetByte(x, 1, std::uint8_t(x % 4));
      d.FinalWeaveEndStrip->SetByte(x, 3, x % 2 ? 32 : 33);
    }
    auto selvedge = std::make_shared<TDibImage>();
    selvedge->CreateDib(8, 8, 8, BI_RGB, 256);
    d.SelvedgeWeaves[0] = selvedge;
    d.FinalSelvedgeMap = CardBenchMap(8, picks, pal, false);
    d.FinalSelvedgeMap->FillBytes(0);
  }
  TDM dm;
  TJacquardDesign design;
};

// The card side as the user sees it with the point paper and the lisage folded.
std::unique_ptr<TJacquardFrom> CardBenchForm(TCardBench& bench, int zoom, bool blend) {
  // The form works on the document and design inside bench, so the callers declare bench first and
  // the form is destroyed before it.
  auto form = std::make_unique<TJacquardFrom>(bench.dm, &bench.design);
  form->resize(1920, 1080);
  form->show();
  // Delivers the pending show and layout events, so that the splitter is collapsed in a window
  // that already has its size.
  QApplication::processEvents();
  form->LeftSplitter()->Collapse();
  form->PanelMiddle()->hide();
  QApplication::processEvents();
  form->ActShowJacquardInColor()->setChecked(true);
  form->ActBlendCarton()->setChecked(blend);
  form->SetCartonZoom(zoom);
  // The zoom and the folded panels must have taken effect before the callers read Column() and
  // Row() or start timing.
  QApplication::processEvents();
  return form;
}

std::vector<TDrawDown*> CardBenchViews(TJacquardFrom& form) {
  return {form.ZArmure(), form.ZCarton(), form.ZRentrage(), form.ZLisieres()};
}

void BM_CardViewsRedraw(benchmark::State& state) {
  // Only the pick count is passed as an argument and the ends follow from it: 32000 picks go with
  // 9600 ends, other values give the 2400 x 4000 card.
  const bool big = state.range(0) == 32000;
  const int zoom = int(state.range(1));
  const bool blend = state.range(2) != 0;
  TCardBench bench(big ? 9600 : 2400, big ? 32000 : 4000);
  auto form = CardBenchForm(bench, zoom, blend);
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  const auto views = CardBenchViews(*form);
  for (auto _ : state) {
    form->RefreshCartonViews();
    // Each view is rendered at the top left of the same target, over the one before, since only
    // the time counts. Passing DrawChildren alone leaves out the window background that render
    // would otherwise paint.
    for (TDrawDown* v : views) v->Image()->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    benchmark::DoNotOptimize(target.bits());
  }
  // Measured in pixels of the view's widget, not in cells; the first factor is a double, so the
  // product cannot overflow an int.
  state.counters["card_px"] = double(form->ZArmure()->Image()->width()) * form->ZArmure()->Image()->height();
  state.SetLabel(blend ? "blended" : "yarn colours");
}

void BM_CardViewsDrawImage(benchmark::State& state) {
  const bool big = state.range(0) == 32000;
  const int zoom = int(state.range(1));
  TCardBench bench(big ? 9600 : 2400, big ? 32000 : 4000);
  // The form serves only to tell how many columns and rows each view has at this zoom; it is not
  // drawn in the loop.
  auto form = CardBenchForm(bench, zoom, false);
  std::vector<QImage> cells;
  for (TDrawDown* v : CardBenchViews(*form)) {
    // At least one cell each way, because a QImage with a zero side is a null image.
    QImage c(std::max(1, v->Column()), std::max(1, v->Row()), QImage::Format_RGB32);
    c.fill(Qt::green);
    cells.push_back(c);
  }
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    // Each cell becomes a square of zoom x zoom pixels: at zoom 10, 150 x 100 cells cover 1500 x
    // 1000.
    for (const QImage& c : cells) p.drawImage(QRect(0, 0, c.width() * zoom, c.height() * zoom), c);
    benchmark::DoNotOptimize(target.bits());
  }
}

// The same visible cells as 8-bit indexes with the card palette, the form the
// card is stored in, drawn with drawImage; blended, the design's indexes first
// and the card's over them at the opacity.
void BM_CardViewsDrawIndexed(benchmark::State& state) {
  const bool big = state.range(0) == 32000;
  const int zoom = int(state.range(1));
  const bool blend = state.range(2) != 0;
  TCardBench bench(big ? 9600 : 2400, big ? 32000 : 4000);
  // The form is opened unblended even for the blended runs, as the blending is done by the two
  // drawImage calls below.
  auto form = CardBenchForm(bench, zoom, false);
  const TFabricDocument& d = bench.dm.Doc();
  QList<QRgb> colours;
  for (const TPalEntry& e : d.FinalWeaveMap->Palette()) colours.push_back(qRgb(e.Red, e.Green, e.Blue));
  auto indexed = [&](const TZDataBitMap& m, int w, int h) {
    QImage c(std::max(1, w), std::max(1, h), QImage::Format_Indexed8);
    c.setColorTable(colours);
    // Copied row by row because the strides can differ: QImage pads its scan lines to four bytes,
    // the map has its own Stride().
    for (int y = 0; y < c.height(); ++y)
      std::memcpy(c.scanLine(y), m.Row0() + std::ptrdiff_t(y) * m.Stride(), std::size_t(std::min(c.width(), m.Width())));
    return c;
  };
  TDrawDown* card = form->ZArmure();
  const QImage cells = indexed(*d.FinalWeaveMap, card->Column(), card->Row());
  // Taken with the card view's column and row counts, so that design and card lie over each other
  // cell by cell. Both copies are made before the loop and stay out of the time.
  const QImage design = indexed(*d.FinalDesignPreview, card->Column(), card->Row());
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    const QRect r(0, 0, cells.width() * zoom, cells.height() * zoom);
    if (blend) {
      p.drawImage(r, design);
      // Set after the design is drawn, so that only the card is half transparent: design 200 under
      // card 100 gives about 150. The painter is new in each pass, so the next design is opaque
      // again.
      p.setOpacity(0.5);
    }
    p.drawImage(r, cells);
    benchmark::DoNotOptimize(target.bits());
  }
  state.SetLabel(blend ? "blended" : "card alone");
}

}  // namespace

// The arguments are picks, zoom and blend: {32000, 10, 1} is the 9600 x 32000 card at zoom 10,
// blended.
BENCHMARK(BM_CardViewsRedraw)
    ->Args({4000, 10, 0})->Args({4000, 10, 1})->Args({32000, 10, 0})->Args({32000, 10, 1})
    ->Args({4000, 1, 0})->Args({4000, 1, 1})->Args({32000, 1, 0})->Args({32000, 1, 1})
    ->Unit(benchmark::kMillisecond);
// The same eight cases as the redraw, so that the times can be compared pair by pair.
BENCHMARK(BM_CardViewsDrawIndexed)
    ->Args({4000, 10, 0})->Args({4000, 10, 1})->Args({32000, 10, 0})->Args({32000, 10, 1})
    ->Args({4000, 1, 0})->Args({4000, 1, 1})->Args({32000, 1, 0})->Args({32000, 1, 1})
    ->Unit(benchmark::kMillisecond);
// No blend argument here, as this reference draws plain colours only.
BENCHMARK(BM_CardViewsDrawImage)->Args({4000, 10})->Args({32000, 10})->Args({4000, 1})->Args({32000, 1})->Unit(benchmark::kMillisecond);
