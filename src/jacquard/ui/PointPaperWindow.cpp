#include "jacquard/ui/PointPaperWindow.h"

#include <QPointer>
#include <QSplitter>

#include "document/FabricObserver.h"
#include "jacquard/ui/JacquardF.h"
#include "shell/ui/WhisperSplitter.h"

namespace {

// The collapsible companion that folds a panel of the named splitter.
TWhisperSplitter* WhisperOf(const QWidget& form, const char* splitterName) {
  auto* splitter = form.findChild<QSplitter*>(splitterName);
  if (!splitter) return nullptr;
  for (TWhisperSplitter* w : form.findChildren<TWhisperSplitter*>())
    if (QSplitterHandle* h = w->Handle(); h && h->splitter() == splitter) return w;
  for (TWhisperSplitter* w : splitter->findChildren<TWhisperSplitter*>())
    if (QSplitterHandle* h = w->Handle(); h && h->splitter() == splitter) return w;
  return nullptr;
}

class TJacquardFromWindow : public IPointPaperWindow {
public:
  QPointer<TJacquardFrom> Form;

  QWidget* DesignPanel() const override { return Form ? Form->findChild<QWidget*>("PanelMiddle") : nullptr; }
  TWhisperSplitter* LisageSplitter() const override { return Form ? WhisperOf(*Form, "SpTBXSplitter1") : nullptr; }
  TWhisperSplitter* FinalWeaveSplitter() const override { return Form ? WhisperOf(*Form, "SpTBXSplitter2") : nullptr; }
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
