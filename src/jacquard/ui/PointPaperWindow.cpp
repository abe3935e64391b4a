#include "jacquard/ui/PointPaperWindow.h"

#include <QPointer>

#include "document/FabricObserver.h"
#include "jacquard/ui/JacquardF.h"

namespace {

class TJacquardFromWindow : public IPointPaperWindow {
public:
  QPointer<TJacquardFrom> Form;

  QWidget* DesignPanel() const override { return Form ? Form->PanelMiddle() : nullptr; }
  TWhisperSplitter* LisageSplitter() const override { return Form ? Form->LeftSplitter() : nullptr; }
  TWhisperSplitter* FinalWeaveSplitter() const override { return Form ? Form->RightSplitter() : nullptr; }
  // The window rebuilds its grid as the document's windows all do.
  void BuildLisageGrid() override {
    if (Form) static_cast<IFabricObserver*>(Form.data())->BuildLisageGrid();
  }
  void LayoutViews() override {
    if (Form) Form->LayoutViews();
  }
};

}  // namespace

IPointPaperWindow* PointPaperWindowOf(TJacquardFrom* form) {
  // There is one point-paper window at a time, so one adapter serves.
  static TJacquardFromWindow window;
  if (!form) return nullptr;
  window.Form = form;
  return &window;
}

IPointPaperWindow* OpenPointPaperWindow() { return PointPaperWindowOf(JacquardForm.data()); }
