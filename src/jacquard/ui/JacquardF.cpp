#include "jacquard/ui/JacquardF.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ui/PointPaperDialogsF.h"
#include "jacquard/ui/WeaveTileList.h"
#include "jacquard/WeavePicture.h"
#include "imaging/DibImage.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "imaging/zview/ZBitmapControl.h"
#include "platform/UserInterface.h"

QPointer<TJacquardFrom> JacquardForm;

namespace {

constexpr int JfPaletteCell = 28;
constexpr QRgb JfGridNavy = 0xFF00007F;

bool JfHolds(const std::shared_ptr<TZDataBitMap>& m) { return m && m->Width() > 0 && m->Height() > 0; }

QRgb JfColour(const TPalArray& pal, int i) {
  if (i < 0 || i >= int(pal.size())) return qRgb(i & 0xFF, i & 0xFF, i & 0xFF);
  const TPalEntry& e = pal[std::size_t(i)];
  return qRgb(e.Red, e.Green, e.Blue);
}

void JfGridLines(TDrawDown* v, QPainter& p, int stage) {
  if (stage != 2 || v->Scale() < 4) return;
  const int s = v->Scale(), w = v->Column() * s, h = v->Row() * s;
  p.setPen(QColor::fromRgba(JfGridNavy));
  for (int x = 0; x <= v->Column(); ++x) p.drawLine(x * s, 0, x * s, h);
  for (int y = 0; y <= v->Row(); ++y) p.drawLine(0, y * s, w, y * s);
}

}  // namespace

// The design's colours, one 28-pixel cell each, the current one marked.
class TPointPaperPalette : public QWidget {
public:
  explicit TPointPaperPalette(TJacquardFrom& form) : QWidget(&form), form_(form) {
    setObjectName("ZPalette");
    setFixedHeight(JfPaletteCell + 5);
  }
  std::vector<QRgb> Colours;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int i = 0; i < int(Colours.size()); ++i) {
      const QRect cell(i * JfPaletteCell, 0, JfPaletteCell, JfPaletteCell);
      p.fillRect(cell, QColor(Colours[std::size_t(i)]));
      p.setPen(Qt::darkGray);
      p.drawRect(cell.adjusted(0, 0, -1, -1));
      if (i == form_.CurrentPaletteIndex()) p.drawRect(cell.x() + 3, cell.y() + 3, 4, 4);
      p.setPen(QColor(~Colours[std::size_t(i)] | 0xFF000000));
      p.drawText(cell, Qt::AlignCenter, QString::number(i + 1));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int i = int(e->position().x()) / JfPaletteCell;
    if (i >= 0 && i < int(Colours.size())) form_.SetCurrentPaletteIndex(i);
  }

private:
  TJacquardFrom& form_;
};

TJacquardFrom::TJacquardFrom(TDM& dm, TJacquardDesign* design, QWidget* parent)
    : QWidget(parent), dm_(dm), design_(design), colours_(dm) {
  InitColours();
  setObjectName("JacquardForm");
  setWindowTitle("Mise en carte");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setObjectName("SpTBXToolbar3");
  globalView_ = bar->addAction("Vue globale");
  globalView_->setObjectName("ActGlobalvueMEC");
  globalView_->setToolTip("Afficher la vue globale");
  globalView_->setCheckable(true);
  zoomBar_ = new QSlider(Qt::Horizontal, bar);
  zoomBar_->setObjectName("MECZoomTB");
  zoomBar_->setRange(1, 16);
  zoomBar_->setValue(designZoom_);
  zoomBar_->setMaximumWidth(120);
  bar->addWidget(zoomBar_);
  lock_ = bar->addAction("Verouiller le dessin");
  lock_->setObjectName("ActLockdrawing");
  lock_->setCheckable(true);
  lock_->setChecked(true);
  realTime_ = bar->addAction("Regenerer le carton aprés chaque modification");
  realTime_->setObjectName("ActRealTimeUpdate");
  realTime_->setCheckable(true);
  auto* group = new QActionGroup(this);
  point_ = bar->addAction("Dessin au point");
  point_->setObjectName("ActPoint");
  pipette_ = bar->addAction("Pipette de couleurs");
  pipette_->setObjectName("ActPipette");
  for (QAction* a : {point_, pipette_}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  point_->setChecked(true);
  insertBand_ = bar->addAction("Bandes");
  insertBand_->setObjectName("ActInsertBand");
  insertBand_->setToolTip("Insertion de bandes");
  removeWeft_ = bar->addAction("Trames");
  removeWeft_->setObjectName("ActRemoveWeftInDesign");
  removeWeft_->setToolTip("Suppression de trames dans un lattage");
  sizeLabel_ = new QLabel(bar);
  sizeLabel_->setObjectName("SizeLabel");
  bar->addWidget(sizeLabel_);
  top->addWidget(bar);

  auto* grid = new QGridLayout;
  grid->setSpacing(0);
  warp_ = new TDrawDown(this);
  warp_->setObjectName("ZEchLatWarp");
  warp_->SetScrollPosition(TScrollPlacement::Top);
  weft_ = new TDrawDown(this);
  weft_->setObjectName("ZEchLatWeft");
  weft_->SetScrollPosition(TScrollPlacement::Left);
  weft_->Model().InvertedY = true;
  weft_->Model().InvertedScrollbarPosition = true;
  zmec_ = new TDrawDown(this);
  zmec_->setObjectName("ZMEC");
  zmec_->SetScrollPosition(TScrollPlacement::None);
  zmec_->Model().InvertedY = true;
  for (TDrawDown* v : {warp_, weft_, zmec_}) {
    v->SetScale(designZoom_);
    v->OnImagePaintStage = [](TDrawDown* d, QPainter& p, int stage) { JfGridLines(d, p, stage); };
  }
  weft_->OnImagePaintStage = [this](TDrawDown*, QPainter& p, int stage) { PaintWeftOverlay(p, stage); };
  grid->addWidget(warp_, 0, 1);
  grid->addWidget(weft_, 1, 0);
  grid->addWidget(zmec_, 1, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid, 1);
  palette_ = new TPointPaperPalette(*this);
  top->addWidget(palette_);

  connect(zoomBar_, &QSlider::valueChanged, this, [this](int v) {
    designZoom_ = v;
    LayoutViews();
  });
  connect(lock_, &QAction::toggled, this, [this] { UpdateActions(); });
  globalPanel_ = new QWidget(this, Qt::Tool);
  globalPanel_->setObjectName("MECGlobalPanel");
  globalPanel_->setWindowTitle("Vue Globale");
  globalPanel_->resize(300, 240);
  globalPanel_->move(300, 300);
  auto* gl = new QVBoxLayout(globalPanel_);
  gl->setContentsMargins(0, 0, 0, 0);
  zGlobal_ = new TZImageBox(globalPanel_);
  zGlobal_->setObjectName("ZGlobalMEC");
  gl->addWidget(zGlobal_);
  connect(globalView_, &QAction::toggled, this, [this](bool on) { SetOverviewVisible(on); });
  TZBitmapControl& overview = zGlobal_->Image();
  overview.OnDMouseDown = [this](TZComponent*, TMouseButton b, TShiftState, double x, double y) {
    const TCellRect& r = zmec_->ViewRect;
    if (b != mbLeft || x < r.X1 || x >= r.X2 || y < r.Y1 || y >= r.Y2) return;
    globalDragging_ = true;
    globalDragX_ = int(x);
    globalDragY_ = int(y);
    zGlobal_->setCursor(ScreenCursor(253));
  };
  overview.OnDMouseMove = [this](TZComponent*, TShiftState s, double x, double y) {
    if (globalDragging_ && (s & ssLeft)) {
      OverviewDragBy(int(x) - globalDragX_, int(y) - globalDragY_);
      globalDragX_ = int(x);
      globalDragY_ = int(y);
      return;
    }
    const TCellRect& r = zmec_->ViewRect;
    const bool inside = x >= r.X1 && x < r.X2 && y >= r.Y1 && y < r.Y2;
    zGlobal_->setCursor(inside ? ScreenCursor(252) : QCursor());
  };
  overview.OnDMouseUp = [this](TZComponent*, TMouseButton, TShiftState, double, double) {
    globalDragging_ = false;
    zGlobal_->setCursor(QCursor());
  };
  connect(insertBand_, &QAction::triggered, this, [this] {
    const TFabricDocument& d = dm_.Doc();
    if (!JfHolds(d.DesignImage) || d.DesignImage->PixelFormat() != pf8bit) return;
    BandInsertMaxRow = d.DesignImage->Height();
    BandInsertMaxColumn = d.DesignImage->Width();
    TInsertMECForm dialog(d.DesignColourCount, this);
    if (dialog.exec() == QDialog::Accepted) InsertBand();
  });
  connect(removeWeft_, &QAction::triggered, this, [this] {
    const TFabricDocument& d = dm_.Doc();
    if (!JfHolds(d.DesignPickStrip) || !design_) return;
    TRemoveitemFromMECForm dialog(WeftRemovalItems(design_->GetLatCodeCount() + 1, d.ColourLetters),
                                  d.DesignPickStrip->Height(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    std::array<bool, 16> mask{};
    dialog.OkBtnClick(mask);
    RemoveWefts(mask);
  });
  warp_->OnScroll = [this](TDrawDown* d, TScrollCode, int&) {
    zmec_->SetOffsetX(d->Position());
    DrawWarpPatternView();
    DrawDesignView();
  };
  weft_->OnScroll = [this](TDrawDown* d, TScrollCode, int&) {
    zmec_->SetOffsetY(d->Position());
    DrawWeftPatternView();
    DrawDesignView();
  };
  zmec_->OnOffsetChange = [this](TDrawDown*, int& ox, int& oy) {
    weft_->SetPosition(oy);
    oy = weft_->Position();
    warp_->SetPosition(ox);
    ox = warp_->Position();
    RepaintDesignViews();
  };
  zmec_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    held_ = b;
    DesignPress(b, m, x, y);
  };
  zmec_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    PointerOverDesign(m, x, y);
    // A move with a button held acts as a press of it, so a drag draws or picks.
    if (held_ == Qt::LeftButton || held_ == Qt::RightButton) DesignPress(held_, m, x, y);
  };
  zmec_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    held_ = Qt::NoButton;
    DesignRelease(b, m, x, y);
  };
  warp_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    ShowRefusal(PressWarpPattern(dm_.Doc(), LattageInput(), x, y,
                                 b == Qt::RightButton ? TLattageButton::Right : TLattageButton::Left,
                                 m & Qt::ControlModifier));
    DrawWarpPatternView();
  };
  weft_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    ShowRefusal(PressWeftPattern(dm_.Doc(), LattageInput(), x, y,
                                 b == Qt::RightButton ? TLattageButton::Right : TLattageButton::Left,
                                 m & Qt::ControlModifier, keyC_, m & Qt::AltModifier, weftDrag_));
    DrawWeftPatternView();
  };
  zmec_->OnImageDragOver = [this](TDrawDown*, const QMimeData* data, int, int, bool& accept) {
    const TFabricDocument& d = dm_.Doc();
    const int kind = d.JacquardFabricKind;
    accept = data && data->hasFormat(WeaveMimeType) && (kind == 2 || kind == 3 || JfHolds(d.DesignImage));
  };
  zmec_->OnImageDragDrop = [this](TDrawDown*, const QMimeData* data, int x, int y) {
    std::string name;
    TBytes picture;
    if (ReadWeaveMimeData(data, name, picture)) DropWeave(x, y, name, picture);
  };
  warp_->OnImageMouseMove = [](TDrawDown*, Qt::KeyboardModifiers, int x, int, bool, bool) {
    MainWindowHooks().SetStatusText(1, "Corde : " + std::to_string(x + 1));
  };
  weft_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers, int x, int y, bool, bool) {
    MainWindowHooks().SetStatusText(1, WeftStatusText(dm_.Doc(), x, y));
  };
  weft_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool, bool) {
    weftDrag_ = {};
  };

  dm_.AttachObserver(this);
  const TFabricDocument& d = dm_.Doc();
  if (JfHolds(d.DesignImage))
    sizeLabel_->setText(QString("%1 X %2").arg(d.DesignImage->Width()).arg(d.DesignImage->Height()));
  BuildPalette();
  UpdateActions();
}

TJacquardFrom::~TJacquardFrom() {
  dm_.DetachObserver(this);
  if (JacquardForm == this) JacquardForm = nullptr;
}

void TJacquardFrom::SetDesignZoom(int zoom) {
  zoomBar_->setValue(std::clamp(zoom, 1, 16));
  designZoom_ = zoomBar_->value();
  LayoutViews();
}

void TJacquardFrom::SetCurrentPaletteIndex(int i) {
  currentPaletteIndex_ = i;
  palette_->update();
}

void TJacquardFrom::UpdateActions() {
  const bool unlocked = !lock_->isChecked();
  point_->setEnabled(unlocked);
  pipette_->setEnabled(unlocked);
}

TLattageInput TJacquardFrom::LattageInput() const {
  TLattageInput in;
  in.WarpColour = dm_.CurrentWarpColour;
  in.WeftColour = dm_.CurrentWeftColour;
  in.NoWeftMode = dm_.NoWeftMode;
  return in;
}

void TJacquardFrom::ShowRefusal(const std::string& key) {
  if (!key.empty()) UI().ShowMessage(PointPaperMessage(key));
}

void TJacquardFrom::InsertBand() {
  TFabricDocument& d = dm_.Doc();
  const std::string refused =
      BandInsertRows ? InsertPointPaperBand(d, true, BandInsertAfterRow, BandInsertRowCount, BandInsertFillColour)
                     : InsertPointPaperBand(d, false, BandInsertAfterColumn, BandInsertColumnCount, BandInsertFillColour);
  ShowRefusal(refused);
  if (!refused.empty()) return;
  dm_.SetModified(true);
  LayoutViews();
  if (JfHolds(d.DesignImage))
    sizeLabel_->setText(QString("%1 X %2").arg(d.DesignImage->Width()).arg(d.DesignImage->Height()));
}

void TJacquardFrom::RemoveWefts(const std::array<bool, 16>& mask) {
  if (!design_) return;
  design_->LatRemovalMask = mask;
  design_->RemoveMarkedLats(PickRemovalFirstLine, PickRemovalLastLine);
  dm_.SetModified(true);
  DrawWeftPatternView();
}

bool TJacquardFrom::DropWeave(int x, int y, const std::string& name, const std::vector<std::uint8_t>& picture) {
  TFabricDocument& d = dm_.Doc();
  TZDataBitMap loaded;
  if (!LoadWeavePicture(picture, -1, -1, loaded)) return false;
  const int kind = d.JacquardFabricKind;
  int colour = 0;
  if (kind != 2 && kind != 3) {
    if (!JfHolds(d.DesignImage)) return false;
    const TZDataBitMap& img = *d.DesignImage;
    if (x < 0 || y < 0 || x >= img.Width() || y >= img.Height()) return false;
    colour = img.GetByte(x, img.Height() - 1 - y);
  }
  auto weave = std::make_shared<TDibImage>();
  weave->CreateDib(loaded.Width(), loaded.Height(), 8, BI_RGB, 256);
  weave->SetGreyPalette();
  for (int r = 0; r < loaded.Height(); ++r)
    for (int c = 0; c < loaded.Width(); ++c) weave->SetByte(c, r, loaded.GetByte(c, r));
  d.JacquardCellWeaves[std::size_t(colour)][0][0] = weave;
  d.JacquardCellWeaveNames[std::size_t(colour)][0][0] = name;
  if (kind == 1 || kind == 4) {
    d.CompoundWeaveColours[std::size_t(colour)] = true;
    dm_.NotifyObservers([](IFabricObserver& o) { o.BuildLisageGrid(); });
  } else {
    dm_.NotifyObservers([](IFabricObserver& o) { o.RepaintJacquardGrid(); });
  }
  dm_.SetModified(true);
  Regenerate();
  dm_.NotifyObservers([](IFabricObserver& o) { o.RefreshCartonViews(); });
  return true;
}

void TJacquardFrom::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_C) keyC_ = true;
  QWidget::keyPressEvent(e);
}

void TJacquardFrom::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_C && !e->isAutoRepeat()) keyC_ = false;
  QWidget::keyReleaseEvent(e);
}

void TJacquardFrom::LayoutViews() {
  if (closing_) return;
  TFabricDocument& d = dm_.Doc();
  const bool has = JfHolds(d.DesignImage);
  TPointPaperLayoutIn in;
  in.Zoom = designZoom_;
  in.WarpViewWidth = warp_->width();
  in.ViewHeight = weft_->ImageHeight();
  in.DesignEnds = has ? d.DesignImage->Width() : 0;
  in.DesignLines = has ? d.DesignImage->Height() : 0;
  in.TowelMode = d.TowelMode;
  const TPointPaperLayout out = LayOutPointPaper(in);
  for (TDrawDown* v : {warp_, weft_, zmec_}) {
    v->BeginUpdate();
    v->SetScale(designZoom_);
  }
  warp_->setFixedHeight(out.RentrageHeight);
  weft_->setFixedWidth(out.WeftViewWidth);
  weft_->SetColumn(out.WeftColumns);
  weft_->SetRow(out.WeftRow);
  weft_->SetMax(out.WeftMax);
  weft_->ResizeBitmap();
  warp_->SetRow(out.WarpRows);
  warp_->SetColumn(out.WarpColumn);
  warp_->SetMax(out.WarpMax);
  warp_->ResizeBitmap();
  zmec_->SetColumn(out.MecColumn);
  zmec_->SetRow(out.MecRow);
  zmec_->SetMaxOffsetX(out.WarpMax);
  zmec_->SetMaxOffsetY(out.WeftMax);
  zmec_->ResizeBitmap();
  warp_->SetPosition(0);
  weft_->SetPosition(0);
  zmec_->SetOffsetX(0);
  zmec_->SetOffsetY(0);
  for (TDrawDown* v : {warp_, weft_, zmec_}) v->EndUpdate();
  RepaintDesignViews();
}

void TJacquardFrom::RepaintDesignViews() {
  DrawDesignView();
  DrawWeftPatternView();
  DrawWarpPatternView();
}

void TJacquardFrom::DrawDesignView() {
  if (closing_) return;
  const TFabricDocument& d = dm_.Doc();
  QImage& bmp = zmec_->Bitmap();
  bmp.fill(Qt::white);
  if (JfHolds(d.DesignImage) && !bmp.isNull()) {
    const TZDataBitMap& m = *d.DesignImage;
    const TPalArray& pal = m.Palette();
    std::array<QRgb, 256> lut;
    for (int i = 0; i < 256; ++i) lut[std::size_t(i)] = JfColour(pal, i);
    const int x0 = warp_->Position();
    const int y1 = m.Height() - (weft_->Position() + bmp.height());
    const int n = std::max(0, std::min(bmp.width(), m.Width() - x0));
    for (int r = 0; r < bmp.height(); ++r) {
      const int y = y1 + r;
      if (y < 0 || y >= m.Height() || n == 0) continue;
      auto* line = reinterpret_cast<QRgb*>(bmp.scanLine(r));
      const std::uint8_t* src = m.Row0() + static_cast<std::ptrdiff_t>(y) * m.Stride() + x0;
      for (int c = 0; c < n; ++c) line[c] = lut[src[c]];
    }
    zmec_->SetViewRect(TCellRect{x0, y1, x0 + bmp.width(), y1 + bmp.height()});
  }
  zmec_->Changed();
}

void TJacquardFrom::DrawWarpPatternView() {
  if (closing_) return;
  const TFabricDocument& d = dm_.Doc();
  QImage& bmp = warp_->Bitmap();
  bmp.fill(Qt::white);
  if (JfHolds(d.DesignEndStrip) && !bmp.isNull()) {
    const TZDataBitMap& s = *d.DesignEndStrip;
    const int pos = warp_->Position();
    for (int r = 0; r < std::min(10, std::min(s.Height(), bmp.height())); ++r)
      for (int j = 0; j < bmp.width() && pos + j < s.Width(); ++j)
        bmp.setPixel(j, r, JfColour(s.Palette(), s.GetByte(pos + j, r)));
  }
  warp_->Changed();
}

void TJacquardFrom::DrawWeftPatternView() {
  if (closing_) return;
  const TFabricDocument& d = dm_.Doc();
  QImage& bmp = weft_->Bitmap();
  bmp.fill(Qt::white);
  if (JfHolds(d.DesignPickStrip) && !bmp.isNull()) {
    const TZDataBitMap& s = *d.DesignPickStrip;
    const int pos = weft_->Position(), h = s.Height();
    for (int r = 0; r < bmp.height(); ++r) {
      const int line = pos + r;
      if (line >= h) break;
      for (int c = 0; c < std::min(12, std::min(s.Width(), bmp.width())); ++c)
        bmp.setPixel(c, bmp.height() - 1 - r, JfColour(s.Palette(), s.GetByte(c, h - 1 - line)));
    }
  }
  weft_->Changed();
}

void TJacquardFrom::BuildPalette() {
  palette_->Colours.clear();
  const TFabricDocument& d = dm_.Doc();
  if (JfHolds(d.DesignImage) && d.DesignColourCount > 0) {
    const TPalArray& pal = d.DesignImage->Palette();
    for (int i = 0; i < std::min(d.DesignColourCount, 256); ++i)
      palette_->Colours.push_back(pal.empty() ? qRgb(i, i, i) : JfColour(pal, i));
  }
  palette_->setFixedWidth(int(palette_->Colours.size()) * JfPaletteCell + 5);
  palette_->update();
}

void TJacquardFrom::PaintWeftOverlay(QPainter& p, int stage) {
  const int sc = weft_->Scale();
  if (stage != 2 || sc < 4 || closing_) return;
  const TFabricDocument& d = dm_.Doc();
  const int rows = weft_->Row(), h = rows * sc;
  p.setPen(QColor::fromRgba(JfGridNavy));
  for (int y = 0; y <= rows; ++y) p.drawLine(0, y * sc, 12 * sc, y * sc);
  for (int x = 0; x <= 12; ++x) {
    p.setPen(QColor::fromRgba(x == 10 ? 0xFFFF0000 : JfGridNavy));
    p.drawLine(x * sc, 0, x * sc, h);
  }
  if (!JfHolds(d.DesignPickStrip)) return;
  const TZDataBitMap& s = *d.DesignPickStrip;
  const int inset = sc / 3;
  for (int r = 0; r < rows; ++r) {
    const int line = weft_->Position() + r;
    if (line >= s.Height() || std::size_t(line) >= d.LatTable.size()) break;
    const int mapRow = s.Height() - 1 - line, y = (rows - 1 - r) * sc;
    for (int slot = 0; slot < 10 && s.GetByte(slot, mapRow) != StripCodeEnd; ++slot) {
      if (s.GetByte(slot, mapRow) == EmptyPickCode) break;
      const int lat = d.LatTable[std::size_t(line)].size() > std::size_t(slot) ? d.LatTable[std::size_t(line)][std::size_t(slot)] : 0;
      p.fillRect(QRect(slot * sc + inset, y + inset, sc - 2 * inset, sc - 2 * inset),
                 QColor::fromRgba(colours_.DrawingPalette32[std::size_t(16 + (lat & 15))]));
    }
  }
}

void TJacquardFrom::SetOverviewVisible(bool visible) {
  TFabricDocument& d = dm_.Doc();
  if (visible && JfHolds(d.DesignImage)) {
    zGlobal_->SetBitmap(d.DesignImage.get());
    globalPanel_->show();
    zGlobal_->Image().FitToWindow();
  } else {
    zGlobal_->SetBitmap(nullptr);
    globalPanel_->hide();
  }
}

void TJacquardFrom::OverviewDragBy(int dx, int dy) {
  int warp = warp_->Position(), weft = weft_->Position();
  PointPaperOverviewDrag(warp, weft, dx, dy, warp_->Max(), weft_->Max());
  warp_->SetPosition(warp);
  weft_->SetPosition(weft);
  zmec_->SetOffsetX(warp_->Position());
  zmec_->SetOffsetY(weft_->Position());
  RepaintDesignViews();
}

void TJacquardFrom::PointerOverDesign(Qt::KeyboardModifiers m, int x, int y) {
  int cursor = 0;
  if (m & Qt::ControlModifier) cursor = 315;
  else if (m & Qt::AltModifier) cursor = 316;
  else if (!lock_->isChecked() && point_->isChecked()) cursor = 320;
  else if (!lock_->isChecked() && pipette_->isChecked()) cursor = 346;
  zmec_->Image()->setCursor(cursor ? ScreenCursor(cursor) : QCursor());
  const TFabricDocument& d = dm_.Doc();
  if (!JfHolds(d.DesignImage)) return;
  const TZDataBitMap& img = *d.DesignImage;
  if (x < 0 || y < 0 || x >= img.Width() || y >= img.Height()) {
    MainWindowHooks().SetStatusText(1, "");
    return;
  }
  std::string text = "Corde : " + std::to_string(x + 1) + "  Coup : " + std::to_string(y + 1);
  if (d.JacquardFabricKind != 3 && img.PixelFormat() == pf8bit)
    text += " Couleur : " + std::to_string(img.GetByte(x, img.Height() - 1 - y) + 1);
  MainWindowHooks().SetStatusText(1, text);
}

void TJacquardFrom::DesignPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  TFabricDocument& d = dm_.Doc();
  if (d.JacquardFabricKind == 3 || !JfHolds(d.DesignImage) || lock_->isChecked()) return;
  if (m & (Qt::AltModifier | Qt::ControlModifier)) return;
  TZDataBitMap& img = *d.DesignImage;
  if (x < 0 || y < 0 || x >= img.Width() || y >= img.Height()) return;
  const int row = img.Height() - 1 - y;
  if (point_->isChecked() && b != Qt::RightButton) {
    img.SetByte(x, row, std::uint8_t(currentPaletteIndex_));
    QImage& bmp = zmec_->Bitmap();
    const int bx = x - warp_->Position(), by = bmp.height() - 1 - (y - weft_->Position());
    if (bx >= 0 && by >= 0 && bx < bmp.width() && by < bmp.height()) {
      const int i = currentPaletteIndex_;
      bmp.setPixel(bx, by, i < int(palette_->Colours.size()) ? palette_->Colours[std::size_t(i)] : JfColour(img.Palette(), i));
    }
    zmec_->Changed();
  } else if (pipette_->isChecked() || point_->isChecked()) {
    SetCurrentPaletteIndex(img.GetByte(x, row));
  }
}

void TJacquardFrom::DesignRelease(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  const TFabricDocument& d = dm_.Doc();
  if (d.JacquardFabricKind == 3) return;
  if (m & (Qt::ControlModifier | Qt::AltModifier)) {
    const int zoom = PointPaperZoomOnRelease(designZoom_, m & Qt::ControlModifier, m & Qt::AltModifier, 16);
    if (zoom == designZoom_) return;
    SetDesignZoom(zoom);
    // The cell under the pointer comes to the middle.
    warp_->SetPosition(x - zmec_->Column() / 2);
    weft_->SetPosition(y - zmec_->Row() / 2);
    zmec_->SetOffsetX(warp_->Position());
    zmec_->SetOffsetY(weft_->Position());
    RepaintDesignViews();
    return;
  }
  if (!lock_->isChecked() && JfHolds(d.DesignImage) && point_->isChecked() && b == Qt::LeftButton &&
      realTime_->isChecked())
    Regenerate();
}

void TJacquardFrom::Regenerate() {
  if (OnRegenerate) OnRegenerate();
  if (design_) design_->GenerateCarton(false, true);
}

void TJacquardFrom::CloseFabricWindows() { close(); }

void TJacquardFrom::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutViews();
}

void TJacquardFrom::closeEvent(QCloseEvent* e) {
  SetOverviewVisible(false);
  if (design_ && dm_.Doc().FinalWeaveApplied) {
    design_->AskClearFinalWeave();
    dm_.Doc().FinalWeaveApplied = false;
  }
  closing_ = true;
  QWidget::closeEvent(e);
}
