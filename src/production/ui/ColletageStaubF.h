// The harness plan of the Stäubli kind: the hook table drawn in blocks of
// 128 hooks, a second view and editor of the export dialog's tie-up.
#pragma once

#include <QDialog>
#include <memory>

class TJacquardExport;
class TZDataBitMap;
class TZImageBox;

class TColletageStaubliForm : public QDialog {
  Q_OBJECT
public:
  TColletageStaubliForm(TJacquardExport& owner, QWidget* parent = nullptr);
  ~TColletageStaubliForm() override;

  // The picture re-made when the hook count changed, every cell rewritten.
  void RefreshDrawing();
  // A click on picture cell (x, y), as the mouse does it.
  void ClickCell(int x, int y, bool shift);
  TZDataBitMap* Drawing() const { return drawing_.get(); }
  TZImageBox* View() const { return box_; }

private:
  void PaintHooks();

  TJacquardExport& owner_;
  TZImageBox* box_ = nullptr;
  std::unique_ptr<TZDataBitMap> drawing_;
};
