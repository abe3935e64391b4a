/*
 * Adapts the 3D fabric engine to callers that know only a window handle, integer button codes and
 * flat arrays. Init must find the host widget and lay the frame over it before the engine gets its
 * context, which draws into that frame. Mouse calls remember the pressed button in held_, because
 * moves arrive without one.
 */
#include "view3d/ui/Jacquard3DObject.h"

#include <QEvent>
#include <QWidget>

#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"

namespace {

// Codes other than 2 and 3 count as the left button, here and in HeldOf, so the two always agree.
TMouseButton ButtonOf(int button) { return button == 2 ? mbRight : button == 3 ? mbMiddle : mbLeft; }
TShiftState HeldOf(int button) { return button == 2 ? ssRight : button == 3 ? ssMiddle : ssLeft; }

}  // namespace

TJacquard3DObject::TJacquard3DObject() = default;

TJacquard3DObject::~TJacquard3DObject() {
  // Both pointers are QPointers: if the host died first, they are already null and nothing is left
  // to do here.
  if (host_) host_->removeEventFilter(this);
  delete frame_.data();
}

void TJacquard3DObject::Init(std::uintptr_t window, int width, int height) {
  host_ = QWidget::find(WId(window));
  if (host_ && !frame_) {
    frame_ = new TPanelRendu3D(host_);
    frame_->setObjectName("Jacquard3DFrame");
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_->setGeometry(host_->rect());
    frame_->On3DPaint = [this] { engine_.Render(); };
    frame_->show();
    host_->installEventFilter(this);
  }
  TPanelRendu3D* frame = frame_;
  engine_.Init(
      [frame]() -> std::unique_ptr<T3DRenderingContext> {
        InitGLCallTable();
        return CreateRenderingContext(true, frame, nullptr);
      },
      width, height);
  // As the fabric 3D view dialog sets it, with the point-paper window's scale.
  engine_.SetParameters(0, 0, 300.0f, 1.0f, 1.0f, 1.0f, engine_.View.Separation);
}

bool TJacquard3DObject::eventFilter(QObject* watched, QEvent* e) {
  if (watched == host_ && e->type() == QEvent::Resize && frame_) frame_->setGeometry(host_->rect());
  // False lets the host handle its own event as well.
  return false;
}

// Keeps just the three key bits and adds the held button: shift 4 during a right drag gives ssCtrl
// | ssRight.
TShiftState TJacquard3DObject::Shift(int shift) const {
  return TShiftState((shift & (ssShift | ssAlt | ssCtrl)) | held_);
}

void TJacquard3DObject::MouseDown(int button, int shift, int x, int y) {
  held_ = HeldOf(button);
  engine_.MouseDown(ButtonOf(button), Shift(shift), x, y);
}

void TJacquard3DObject::MouseMove(int shift, int x, int y) { engine_.MouseMove(Shift(shift), x, y); }

void TJacquard3DObject::MouseUp(int button, int shift, int x, int y) {
  // Cleared before Shift is called, so the released button is not reported as still down.
  held_ = 0;
  engine_.MouseUp(ButtonOf(button), Shift(shift), x, y);
}

void TJacquard3DObject::SetWeave(const std::vector<std::uint8_t>& matrix, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // A matrix too short for its size is ignored and the engine keeps its weave.
  if (matrix.size() < std::size_t(width) * std::size_t(height)) return;
  TWeaveMatrix weave(std::size_t(height), std::vector<std::uint8_t>(std::size_t(width), 0));
  // Cells lie row by row: with width 4, row 2, column 1 is element 9.
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) weave[std::size_t(r)][std::size_t(c)] = matrix[std::size_t(r) * width + c];
  engine_.SetWeave(weave, width, height);
}

void TJacquard3DObject::SetWarpColorIndices(const std::vector<std::int32_t>& indices, int count) {
  // Takes no more than the vector holds: count 5 with 3 indices gives 3, and a negative count
  // gives an empty sequence.
  const std::size_t n = std::min(indices.size(), std::size_t(std::max(count, 0)));
  engine_.SetWarpSequence({indices.begin(), indices.begin() + std::ptrdiff_t(n)});
}

void TJacquard3DObject::SetWeftColorIndices(const std::vector<std::int32_t>& indices, int count) {
  const std::size_t n = std::min(indices.size(), std::size_t(std::max(count, 0)));
  engine_.SetWeftSequence({indices.begin(), indices.begin() + std::ptrdiff_t(n)});
}
