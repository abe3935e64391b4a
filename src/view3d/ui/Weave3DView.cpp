// The host panel forwards paint, mouse and size to the view; Alt and Ctrl on
// a release zoom instead of ending a drag.
#include "view3d/ui/Weave3DView.h"

#include <QMouseEvent>

#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"

// Modifiers and held buttons share one set. On a release Qt's buttons() no longer holds the
// released button, which reaches the view through View3DButton instead.
TShiftState View3DShiftState(const QMouseEvent& e) {
  TShiftState s = 0;
  if (e.modifiers() & Qt::ShiftModifier) s |= ssShift;
  if (e.modifiers() & Qt::AltModifier) s |= ssAlt;
  if (e.modifiers() & Qt::ControlModifier) s |= ssCtrl;
  if (e.buttons() & Qt::LeftButton) s |= ssLeft;
  if (e.buttons() & Qt::RightButton) s |= ssRight;
  if (e.buttons() & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// A button other than right or middle counts as left, including Qt::NoButton, which a move event
// carries.
TMouseButton View3DButton(const QMouseEvent& e) {
  if (e.button() == Qt::RightButton) return mbRight;
  if (e.button() == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

// The handlers are set once and outlast single views, so each tests view_, which is null before
// CreateView and after FreeView. They capture this, so they must not run once this object is gone.
TWeave3DView::TWeave3DView(QWidget* parent) : panel_(new TPanelRendu3D(parent)) {
  panel_->On3DPaint = [this] {
    if (view_) view_->Render();
  };
  panel_->OnMouseDown = [this](QMouseEvent* e) {
    if (view_) view_->MouseDown(View3DButton(*e), View3DShiftState(*e), e->position().toPoint().x(), e->position().toPoint().y());
  };
  panel_->OnMouseMove = [this](QMouseEvent* e) {
    if (view_) view_->MouseMove(View3DShiftState(*e), e->position().toPoint().x(), e->position().toPoint().y());
  };
  panel_->OnMouseUp = [this](QMouseEvent* e) {
    if (!view_) return;
    const TShiftState s = View3DShiftState(*e);
    // Alt is tested first, so with both keys held the view zooms out.
    if (s & ssAlt)
      view_->ZoomOut();
    else if (s & ssCtrl)
      view_->ZoomIn();
    else
      view_->MouseUp(View3DButton(*e), s, e->position().toPoint().x(), e->position().toPoint().y());
  };
  panel_->OnResize = [this](int w, int h) {
    if (view_) view_->Resize(w, h);
  };
}

// In a destructor the virtual call resolves to this class's FreeView, even if a subclass overrides
// it.
TWeave3DView::~TWeave3DView() { FreeView(); }

QWidget* TWeave3DView::Panel() { return panel_; }

// While a view exists a second call does nothing, so new fit values need FreeView first.
void TWeave3DView::CreateView(int fitEnds, int fitPicks) {
  if (view_) return;
  view_ = std::make_unique<TFabric3DPanel>();
  // A local copy lets the lambda below hold the panel alone and not this.
  TPanelRendu3D* panel = panel_;
  view_->Init(
      [panel] {
        // The call table is filled before the context is created.
        InitGLCallTable();
        return CreateRenderingContext(true, panel, nullptr);
      },
      panel_->width(), panel_->height());
  view_->Resize(panel_->width(), panel_->height());
  view_->FitZoom(fitEnds, fitPicks);
}

void TWeave3DView::FreeView() { view_.reset(); }

// False without a view, with a null context, or with a context of another class, because the cast
// then gives null.
bool TWeave3DView::CanDraw() const {
  auto* c = view_ ? dynamic_cast<TQtGLContext*>(view_->Context.get()) : nullptr;
  return c && c->Valid();
}

// This setter and the forwarders below drop their values while there is no view. Nothing is kept
// for later, so the caller must send them after CreateView, and again after a FreeView.
void TWeave3DView::SetWeave(const std::vector<std::vector<std::uint8_t>>& weave, int ends, int picks) {
  if (view_) view_->SetWeave(weave, ends, picks);
}
void TWeave3DView::SetWarpYarnColor(TColor colour, int index) {
  if (view_) view_->SetWarpYarnColor(colour, index);
}
void TWeave3DView::SetWeftYarnColor(TColor colour, int index) {
  if (view_) view_->SetWeftYarnColor(colour, index);
}
void TWeave3DView::SetWarpColorIndices(const std::vector<std::int32_t>& indices) {
  if (view_) view_->SetWarpColorIndices(indices, static_cast<int>(indices.size()));
}
void TWeave3DView::SetWeftColorIndices(const std::vector<std::int32_t>& indices) {
  if (view_) view_->SetWeftColorIndices(indices, static_cast<int>(indices.size()));
}
void TWeave3DView::SetRepeatCount(int ends, int picks) {
  if (view_) view_->SetRepeatCount(ends, picks);
}
void TWeave3DView::SetSeparation(float value) {
  if (view_) view_->SetSeparation(value);
}
// The mode is narrowed to a byte, so values outside 0 to 255 wrap: 256 becomes 0.
void TWeave3DView::SetLayerMode(int mode) {
  if (view_) view_->SetLayerMode(static_cast<std::uint8_t>(mode));
}
void TWeave3DView::SetMoving(bool moving) {
  if (view_) view_->SetMoving(moving);
}
void TWeave3DView::BuildFabric() {
  if (view_) view_->BuildFabric();
}
void TWeave3DView::Render() {
  if (view_) view_->Render();
}
void TWeave3DView::ShowFrontSide() {
  if (view_) view_->ShowFrontSide();
}
void TWeave3DView::ShowBackSide() {
  if (view_) view_->ShowBackSide();
}
void TWeave3DView::RotateFabric(bool fast) {
  if (view_) view_->RotateFabric(fast);
}
