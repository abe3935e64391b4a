// The jacquard export dialog: the hook grid of the harness tie-up painted on
// a zoom view (one cell per hook, column after column), the configuration's
// selvedge weaves, the machine configuration file and the card export of the
// chosen machine type. Its settings live on the ribbon page "Production".
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "production/ui/HookTableForm.h"

class QLabel;
class QMimeData;
class QPainter;
class QPrinter;
class QTableWidget;
class TDibImage;
class TJacquardExport;
class TZDataBitMap;
class TZImageBox;

class TMecanicForm : public QDialog, public IHookTableForm {
  Q_OBJECT
public:
  TMecanicForm(TJacquardExport& owner, QWidget* parent = nullptr);
  ~TMecanicForm() override;

  // hooks (depth, heads) 0 or less: the machine's own value.
  void ResizeHookTableForHooks(int hooks) override;
  void ResizeHookTableForHeads(int heads) override;
  void ResizeHookTableForDepth(int depth) override;
  void PaintHookTable() override;
  void RepaintHookGrid() override;

  // A click or a drag on the grid cell (column, row), as the mouse does it.
  void PaintCell(int column, int row, bool shift, bool drag);

  void ActSaveConfigExecute();
  void ActLoadConfigExecute();
  // True when the whole file was read and applied.
  bool ReadMachineConfig(const std::string& fileName);
  void ActCustomSettingsExecute();
  // The final-weave previews cleared, then the export of the machine type.
  void ExportCard();
  void ActExportExecute();
  void PrintColletageWithDialog();
  // The grid on one page: each hook a circle in its kind colour with its number.
  void PrintColletage(QPrinter& printer);

  TZImageBox* HookView() const { return view_; }
  TZDataBitMap* HookGridBitmap() const { return grid_.get(); }
  QTableWidget* SelvedgeWeaveList() const { return weaves_; }
  // Shows a card in the preview and answers whether the export goes on.
  static bool PreviewCard(const TDibImage& card, const std::string& kind, QWidget* parent);
  // A card that lifts no hook, or every hook, on every pick is written only
  // when the user says so; kind is the preview's ("JC5", "BMP", ...).
  static bool ConfirmCardLifts(const TDibImage& card, const std::string& kind);

  // A weave of the library dropped on row 1..8 of the selvedge weave list
  // becomes that configuration weave; false when the row or data take none.
  bool DropSelvedgeWeave(int row, const QMimeData* data);
  // The weave editor on a copy of the row's weave; OK keeps the edit.
  void EditSelvedgeWeave(int row);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void RebuildGridBitmap(bool always);
  void PaintCircles();
  void RefreshWeaveList();
  std::string AskSaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt);

  TJacquardExport& owner_;
  TZImageBox* view_ = nullptr;
  std::unique_ptr<TZDataBitMap> grid_;
  QTableWidget* weaves_ = nullptr;
  QLabel* status_ = nullptr;
  std::string configFileName_;
};
