// The print preview window: pages of a prepared report with zoom, paging,
// search, page deletion, thumbnails and outline, opening and saving of
// prepared reports, and printing. When it closes the run gets its tables
// emptied and its colourway back.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "reports/PreviewZoom.h"
#include "reports/ReportDisplayList.h"

class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QToolBar;
class QTreeWidget;
class TPreviewPages;

class TCustPreviewForm : public QDialog {
  Q_OBJECT
public:
  explicit TCustPreviewForm(QWidget* parent = nullptr);
  ~TCustPreviewForm() override;

  void SetReport(TPreparedReport report);
  const TPreparedReport& Report() const { return report_; }
  int CurrentPage() const { return page_; }  // 0-based
  double Zoom() const { return zoom_; }
  TPreviewZoomMode ZoomMode() const { return mode_; }

  // What the window asks of the run.
  std::function<bool()> Preparing;                      // ReportPreparing
  std::function<bool(const TPreparedReport&)> PrintReport;
  std::function<void()> Closed;                        // FormClose of the run
  std::function<void()> PageSetup;                     // the page setup dialog
  std::function<void(const TPreparedReport&)> MailReport;  // "Envoyer par email"; none: no such button

  void GoToPage(int page);
  void FirstPage() { GoToPage(0); }
  void PrevPage() { GoToPage(page_ - 1); }
  void NextPage() { GoToPage(page_ + 1); }
  void LastPage() { GoToPage(int(report_.Pages.size()) - 1); }
  void ApplyZoom(TPreviewZoom zoom);
  void ZoomCBChange();
  void Find();
  void DeleteCurrentPage();
  void OpenReport();
  void SaveReport();
  void Print();
  void UpdateActions();

  QComboBox* ZoomCB() const { return zoomBox_; }
  QLabel* PageE() const { return pageLabel_; }
  QAction* Action(const char* name) const;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void Rebuild();
  void UpdateZoom();
  void Refit();
  TPreparedReport report_;
  int page_ = 0;
  double zoom_ = 1;
  TPreviewZoomMode mode_ = TPreviewZoomMode::WholePage;
  bool zoomGuard_ = false;
  bool closed_ = false;
  QToolBar* toolbar_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  TPreviewPages* pages_ = nullptr;
  QListWidget* thumbnails_ = nullptr;
  QTreeWidget* outline_ = nullptr;
};
