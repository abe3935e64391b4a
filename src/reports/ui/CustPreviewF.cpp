/*
 * Shows a prepared report page by page, with zoom, search, page deletion, opening, saving, export,
 * mail and printing. The form owns the report, the current page and the zoom; the page view reads
 * them back through the form each time it sizes or paints itself. A new or shortened report goes
 * through Rebuild, which ends in GoToPage, and that refits the zoom and refreshes the actions.
 * Page setup, printing, mailing and the preparing state come from callbacks the owner may set, and
 * Closed tells the owner once that the preview has ended.
 */
#include "reports/ui/CustPreviewF.h"


#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/ReportEngine.h"
#include "reports/ui/ReportDocumentWriter.h"
#include "reports/ui/ReportPainter.h"
#include "frame/FormTranslator.h"
#include "frame/ui/ScreenRoom.h"

// The page view: the current page, or two side by side in the many-pages
// mode, at the window's zoom; drags the view with the hand tool and zooms
// with the zoom tool.
class TPreviewPages : public QWidget {
public:
  // Just stores the references: the form is still inside its own constructor when it creates this
  // view, so nothing of the form may be called here.
  explicit TPreviewPages(TCustPreviewForm& form, QScrollArea& scroll) : QWidget(nullptr), form_(form), scroll_(scroll) {}
  bool HandTool = true;
  // At zoom 1, 254 page units fill one logical inch, so a unit is a tenth of a millimetre. At 96
  // dpi a page 2100 units wide takes 2100 * 96 / 254, about 793 pixels.
  double Scale() const { return form_.Zoom() * logicalDpiX() / 254.0; }
  // Counts from the current page, so paintEvent can index the pages without a further check. With
  // 5 pages in the many-pages mode, index 3 shows two pages and index 4, the last, shows one; an
  // empty report gives 0.
  int PagesShown() const {
    const int left = int(form_.Report().Pages.size()) - form_.CurrentPage();
    return form_.ZoomMode() == TPreviewZoomMode::ManyPages ? std::min(2, std::max(left, 0)) : (left > 0 ? 1 : 0);
  }
  void Resize() {
    const auto& pages = form_.Report().Pages;
    if (pages.empty()) {
      resize(200, 200);
      return;
    }
    const auto& p = pages[std::size_t(std::clamp(form_.CurrentPage(), 0, int(pages.size()) - 1))];
    const int n = std::max(PagesShown(), 1);
    // The width holds a gap before, between and after the pages: two pages add 30 pixels, one page
    // adds 20.
    resize(int(p.Width * Scale() * n + Gap * (n + 1)), int(p.Height * Scale() + 2 * Gap));
    // Going to a page of the same size leaves the widget's size unchanged, and resize alone would
    // then not repaint it.
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const auto& pages = form_.Report().Pages;
    double x = Gap;
    for (int k = 0; k < PagesShown(); ++k) {
      const auto& p = pages[std::size_t(form_.CurrentPage() + k)];
      const QRectF paper(x, Gap, p.Width * Scale(), p.Height * Scale());
      // The shadow is painted first, so that the paper covers all but its 3-pixel edge.
      painter.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
      painter.fillRect(paper, Qt::white);
      PaintDisplayPage(painter, p, Scale(), paper.topLeft());
      x += paper.width() + Gap;
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Global coordinates are used because scrolling moves this widget under the mouse; positions
    // local to it would shift during the drag.
    last_ = e->globalPosition().toPoint();
    if (!HandTool) {
      // The two factors cancel out (1.25 * 0.8 = 1), so a right click undoes a left click unless
      // the clamp cut one of them off.
      const double factor = e->button() == Qt::RightButton ? 0.8 : 1.25;
      form_.ApplyZoom({TPreviewZoomMode::Factor, std::clamp(form_.Zoom() * factor, 0.05, 10.0)});
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!HandTool || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint now = e->globalPosition().toPoint(), d = now - last_;
    last_ = now;
    // The view follows the hand: dragging 15 pixels to the right lowers the scroll value by 15,
    // which moves the page right.
    scroll_.horizontalScrollBar()->setValue(scroll_.horizontalScrollBar()->value() - d.x());
    scroll_.verticalScrollBar()->setValue(scroll_.verticalScrollBar()->value() - d.y());
  }

private:
  static constexpr int Gap = 10;
  TCustPreviewForm& form_;
  QScrollArea& scroll_;
  QPoint last_;
};

namespace {

QString PreviewText(const char* key, const char* french) {
  return QString::fromStdString(FormText("CustPreviewForm", key, french));
}

// The height is fixed at 96 pixels and the width follows the page's proportions: 2100 by 2970
// gives int(67.9) = 67. At least one pixel is kept, since an image of width 0 would be null and
// could not be painted.
QIcon PreviewThumbnail(const TDisplayPage& page) {
  const double s = 96.0 / page.Height;
  QImage image(std::max(1, int(page.Width * s)), 96, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintDisplayPage(painter, page, s);
  painter.setPen(Qt::gray);
  // drawRect with a one-pixel pen reaches one pixel past the rectangle on the right and at the
  // bottom, so the rectangle is shrunk to keep the frame inside the image.
  painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

TCustPreviewForm::TCustPreviewForm(QWidget* parent) : QDialog(parent) {
  setObjectName("CustPreviewForm");
  setWindowTitle(PreviewText("Caption", "Aperçu avant impression"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  // The form deletes itself when closed, so it must be created with new and its pointer must not
  // be used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Two rows: the view tools, then paging, files and printing.
  toolbar_ = new QToolBar(this);
  layout->addWidget(toolbar_);
  auto* pagingBar = new QToolBar(this);
  layout->addWidget(pagingBar);
  // Paging and file buttons show the style's icons, their captions as tips.
  const std::map<std::string, QStyle::StandardPixmap> icons = {
      {"FirstPageBtn", QStyle::SP_MediaSkipBackward}, {"PrevPageBtn", QStyle::SP_ArrowLeft},
      {"NextPageBtn", QStyle::SP_ArrowRight},         {"LastPageBtn", QStyle::SP_MediaSkipForward},
      {"FindBtn", QStyle::SP_FileDialogContentsView},  {"DeleteBtn", QStyle::SP_TrashIcon},
      {"OpenBtn", QStyle::SP_DialogOpenButton},        {"SaveBtn", QStyle::SP_DialogSaveButton},
      {"OutlineB", QStyle::SP_FileDialogListView},     {"ActPreview", QStyle::SP_FileDialogDetailedView}};
  QToolBar* bar = toolbar_;
  // Holds bar by reference, so assigning pagingBar to it further down sends the later buttons to
  // the second row. The object name set here is the key by which Action finds the button again.
  auto add = [this, &icons, &bar](const char* name, const char* caption, auto slot, bool checkable = false) {
    QAction* a = bar->addAction(PreviewText(name, caption));
    a->setObjectName(name);
    a->setCheckable(checkable);
    if (auto it = icons.find(name); it != icons.end()) {
      a->setIcon(style()->standardIcon(it->second));
      if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  auto* zoomGroup = new QActionGroup(this);
  zoomGroup->addAction(add("ZoomWholePageB", "Page entière", [this] { ApplyZoom({TPreviewZoomMode::WholePage, 1}); }, true));
  zoomGroup->addAction(add("ZoomPageWidthB", "Largeur entière", [this] { ApplyZoom({TPreviewZoomMode::PageWidth, 1}); }, true));
  zoomGroup->addAction(add("Zoom100Btn", "Zoom à 100%", [this] { ApplyZoom({TPreviewZoomMode::Factor, 1}); }, true));
  zoomGroup->addAction(add("Zoom50Btn", "Zoom à 50%", [this] {
    // The combo box must not answer the text this zoom writes into it.
    zoomGuard_ = true;
    ApplyZoom({TPreviewZoomMode::ManyPages, 1});
    zoomGuard_ = false;
  }, true));
  zoomBox_ = new QComboBox(this);
  zoomBox_->setObjectName("ZoomCB");
  zoomBox_->setEditable(true);
  for (const auto& item : PreviewZoomItems()) zoomBox_->addItem(QString::fromStdString(item));
  toolbar_->addWidget(zoomBox_);
  connect(zoomBox_, &QComboBox::activated, this, [this](int) { ZoomCBChange(); });
  connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    zoomBox_->setCurrentIndex(-1);
    ZoomCBChange();
  });
  add("psdBtn", "Configuration de la page", [this] {
    if (PageSetup) PageSetup();
  });
  toolbar_->addSeparator();
  // The slots name widgets that are created further down; that works because they run on a trigger
  // by the user, after the constructor has ended.
  add("OutlineB", "Navigateur", [this](bool on) { outline_->setVisible(on); }, true);
  add("ActPreview", "ActPreview", [this](bool on) { thumbnails_->setVisible(on); }, true);
  bar = pagingBar;
  auto* tools = new QActionGroup(this);
  // setChecked emits toggled and not triggered, so this slot does not run while pages_ is still
  // unset. HandTool starts as true to agree with the checked button.
  tools->addAction(add("HandToolB", "Mode déplacement", [this] { pages_->HandTool = true; }, true))->setChecked(true);
  tools->addAction(add("ZoomToolB", "Mode Zoom", [this] { pages_->HandTool = false; }, true));
  bar->addSeparator();
  add("FirstPageBtn", "Première Page", [this] { FirstPage(); });
  add("PrevPageBtn", "Page précédente", [this] { PrevPage(); });
  pageLabel_ = new QLabel("1", this);
  pageLabel_->setObjectName("PageE");
  pageLabel_->setMinimumWidth(60);
  pageLabel_->setAlignment(Qt::AlignCenter);
  bar->addWidget(pageLabel_);
  add("NextPageBtn", "Page Suivante", [this] { NextPage(); });
  add("LastPageBtn", "Dernière Page", [this] { LastPage(); });
  bar->addSeparator();
  add("FindBtn", "Chercher une expression", [this] { Find(); });
  add("DeleteBtn", "Supprimer la page en cours", [this] { DeleteCurrentPage(); });
  add("OpenBtn", "Ouvrir une impression", [this] { OpenReport(); });
  add("SaveBtn", "Enregistrer l'impression", [this] { SaveReport(); });
  // The preparing state can change without a signal to this form, so the button may still look
  // enabled. The state is read afresh before acting; mail and print do the same.
  add("ActExport", "Exporter l'impression", [this] {
    UpdateActions();
    if (Action("ActExport")->isEnabled()) ExportReportWithDialog(report_);
  });
  add("ActMail", "Envoyer par email", [this] {
    UpdateActions();
    if (Action("ActMail")->isEnabled()) MailReport(report_);
  });
  add("ActPrint", "Imprimer", [this] { Print(); });
  add("CloseBtrn", "&Fermer", [this] { close(); });

  auto* splitter = new QSplitter(this);
  outline_ = new QTreeWidget(splitter);
  outline_->setObjectName("Outline");
  outline_->setHeaderHidden(true);
  outline_->hide();
  connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item) GoToPage(item->data(0, Qt::UserRole).toInt());
  });
  thumbnails_ = new QListWidget(splitter);
  thumbnails_->setObjectName("Thumbnails");
  thumbnails_->setViewMode(QListView::IconMode);
  thumbnails_->setFlow(QListView::TopToBottom);
  thumbnails_->setIconSize(QSize(80, 96));
  thumbnails_->setMaximumWidth(140);
  thumbnails_->hide();
  // Reacts to the user's choice. A row of -1 means no current item, and the page already shown
  // needs no second visit.
  connect(thumbnails_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != page_) GoToPage(row);
  });
  scroll_ = new QScrollArea(splitter);
  scroll_->setObjectName("PreviewPages");
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  pages_ = new TPreviewPages(*this, *scroll_);
  scroll_->setWidget(pages_);
  // Index 2 is the scroll area, the third child made on the splitter; it takes the extra width
  // when the window grows.
  splitter->setStretchFactor(2, 1);
  layout->addWidget(splitter, 1);
  ResizeWithinScreen(*this, QSize(1000, 760));
  // Has to come after the buttons are added, since UpdateActions uses the found actions without a
  // null test. With no report yet, it disables printing, export, saving and deletion.
  UpdateActions();
}

TCustPreviewForm::~TCustPreviewForm() {
  // Closed by Escape or by the owner's end: the run still gets its state back.
  if (!closed_) {
    closed_ = true;
    if (Closed) Closed();
  }
}

// The actions belong to the tool bars, so this relies on findChild searching through all
// descendants. A name that was not added gives null.
QAction* TCustPreviewForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TCustPreviewForm::SetReport(TPreparedReport report) {
  report_ = std::move(report);
  page_ = 0;
  Rebuild();
}

// Remakes the thumbnails and the outline from the report and keeps the current page where
// possible: after deleting the last of 3 pages, index 2 becomes 1.
void TCustPreviewForm::Rebuild() {
  page_ = std::clamp(page_, 0, std::max(int(report_.Pages.size()) - 1, 0));
  // Clearing and refilling the list changes its current row, which would otherwise call GoToPage
  // while the list is half built.
  thumbnails_->blockSignals(true);
  thumbnails_->clear();
  outline_->clear();
  for (std::size_t p = 0; p < report_.Pages.size(); ++p) {
    const QString caption = QString::number(p + 1);
    thumbnails_->addItem(new QListWidgetItem(PreviewThumbnail(report_.Pages[p]), caption));
    auto* item = new QTreeWidgetItem(outline_, {QString::fromStdString(report_.Name) + " - " + caption});
    // The 0-based page index travels with the item, and the click handler of the outline reads it
    // back.
    item->setData(0, Qt::UserRole, int(p));
  }
  thumbnails_->setCurrentRow(page_);
  thumbnails_->blockSignals(false);
  GoToPage(page_);
}

// The common way to change page. Any number is accepted and clamped, so paging past either end
// stays on the last or first page. With no pages page_ is 0 and the label gets 0 of 0, so page_
// alone does not prove that a page exists.
void TCustPreviewForm::GoToPage(int page) {
  const int count = int(report_.Pages.size());
  page_ = std::clamp(page, 0, std::max(count - 1, 0));
  pageLabel_->setText(QString::fromStdString(PreviewPageText(count ? page_ + 1 : 0, count)));
  thumbnails_->blockSignals(true);
  thumbnails_->setCurrentRow(page_);
  thumbnails_->blockSignals(false);
  // Pages may differ in size, so the fit modes need a new factor for each page.
  Refit();
  UpdateActions();
}

// Works out zoom_ from the viewport and the current page in the fit modes; in Factor mode the
// user's zoom stays. The view is resized last, because its size depends on zoom_.
void TCustPreviewForm::Refit() {
  if (mode_ != TPreviewZoomMode::Factor && !report_.Pages.empty()) {
    const auto& p = report_.Pages[std::size_t(page_)];
    const QSize view = scroll_->viewport()->size();
    zoom_ = PreviewFitFactor(mode_, p.Width, p.Height, view.width(), view.height(), pages_->logicalDpiX());
  }
  pages_->Resize();
}

// The factor counts in Factor mode alone; the 1 passed with the other modes is ignored. UpdateZoom
// follows Refit because the box shows the zoom that Refit has just computed.
void TCustPreviewForm::ApplyZoom(TPreviewZoom zoom) {
  mode_ = zoom.Mode;
  if (zoom.Mode == TPreviewZoomMode::Factor) zoom_ = zoom.Factor;
  // A free factor such as 1.25 matches no button, so all four are unchecked. The tolerance lets a
  // zoom that returns to 1 by repeated multiplication still count as 100 %.
  const char* button = zoom.Mode == TPreviewZoomMode::WholePage   ? "ZoomWholePageB"
                       : zoom.Mode == TPreviewZoomMode::PageWidth ? "ZoomPageWidthB"
                       : zoom.Mode == TPreviewZoomMode::ManyPages ? "Zoom50Btn"
                       : std::abs(zoom_ - 1) < 1e-9               ? "Zoom100Btn"
                                                                  : nullptr;
  for (const char* name : {"ZoomWholePageB", "ZoomPageWidthB", "Zoom100Btn", "Zoom50Btn"})
    if (QAction* a = Action(name)) a->setChecked(button && std::string_view(name) == button);
  Refit();
  UpdateZoom();
}

void TCustPreviewForm::UpdateZoom() {
  // The earlier value is restored instead of false, so a caller that has already raised the guard
  // keeps it raised after this call.
  const bool guard = zoomGuard_;
  zoomGuard_ = true;
  zoomBox_->setEditText(QString::fromStdString(PreviewZoomText(zoom_)));
  zoomGuard_ = guard;
}

void TCustPreviewForm::ZoomCBChange() {
  if (zoomGuard_) return;
  pages_->setFocus();
  // An empty result means the box holds no usable zoom, and the view stays as it is.
  if (auto zoom = PreviewZoomFromBox(zoomBox_->currentIndex(), zoomBox_->currentText().toStdString())) ApplyZoom(*zoom);
}

// Starts on the page after the current one, so repeating a search moves on to the next match, then
// wraps round to the first page. From index 2 it looks from 3 onwards, then from 0, which includes
// the current page again. The result is a page index, below 0 when nothing is found.
void TCustPreviewForm::Find() {
  std::string text;
  if (!UI().InputQuery(ReportEngineText("searchCaption"), ReportEngineText("searchPrompt"), text) || text.empty()) return;
  int found = report_.FindText(text, page_ + 1);
  if (found < 0) found = report_.FindText(text, 0);
  if (found < 0) UI().ShowMessage(ReportEngineText("searchNotFound") + text);
  else GoToPage(found);
}

// page_ is left alone, so the page that followed the deleted one takes its place; Rebuild clamps
// it when the last page went.
void TCustPreviewForm::DeleteCurrentPage() {
  if (!report_.DeletePage(page_)) return;
  Rebuild();
}

void TCustPreviewForm::OpenReport() {
  TFileDialogRequest request;
  request.Title = PreviewText("OpenBtn", "Ouvrir une impression").toStdString();
  request.Filter = std::string("Impressions (*") + PreparedReportExtension + ")|*" + PreparedReportExtension;
  // The + 1 steps over the first character of the extension, the dot that the filter pattern
  // needs.
  request.DefaultExt = PreparedReportExtension + 1;
  auto file = UI().AskFileName(request);
  if (!file) return;
  // A file that does not load leaves the present report on display.
  if (auto report = TPreparedReport::Load(*file)) SetReport(std::move(*report));
}

void TCustPreviewForm::SaveReport() {
  TFileDialogRequest request;
  request.Title = PreviewText("SaveBtn", "Enregistrer l'impression").toStdString();
  request.Filter = std::string("Impressions (*") + PreparedReportExtension + ")|*" + PreparedReportExtension +
                   "|Adobe PDF Files (*.pdf)|*.pdf";
  request.DefaultExt = PreparedReportExtension + 1;
  request.FileName = report_.Name;
  request.Save = true;
  request.ConfirmOverwrite = true;
  auto file = UI().AskFileName(request);
  if (!file) return;
  // The extension of the returned name decides the format, not the filter picked in the dialog.
  const bool pdf = ExtractFileExt(*file) == ".pdf" || ExtractFileExt(*file) == ".PDF";
  if (!(pdf ? WriteReportPdf(report_, *file) : report_.Save(*file)))
    UI().ShowMessage("Unable to write " + *file + ": " + LastWriteError(), TMsgKind::Error);
}

void TCustPreviewForm::Print() {
  UpdateActions();
  if (!Action("ActPrint")->isEnabled() || !PrintReport) return;
  PrintReport(report_);
}

// Sets the buttons from the present state and must be called again when that changes. Without a
// Preparing callback the report counts as ready.
void TCustPreviewForm::UpdateActions() {
  const bool preparing = Preparing && Preparing();
  Action("ActPrint")->setEnabled(!preparing && !report_.Pages.empty());
  Action("ActExport")->setEnabled(!preparing && !report_.Pages.empty());
  // Offered where the owner of the preview sends its reports.
  Action("ActMail")->setVisible(bool(MailReport));
  Action("ActMail")->setEnabled(MailReport && !preparing && !report_.Pages.empty());
  Action("SaveBtn")->setEnabled(!preparing && !report_.Pages.empty());
  Action("DeleteBtn")->setEnabled(!report_.Pages.empty());
}

// The fit needs the real size of the viewport, which is settled once the window is shown, so the
// whole-page zoom is set here and not in the constructor.
void TCustPreviewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ApplyZoom({TPreviewZoomMode::WholePage, 1});
  pages_->setFocus();
}

void TCustPreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A fixed factor does not depend on the window's size; the fit modes do, and the box must then
  // show the new value.
  if (mode_ != TPreviewZoomMode::Factor) {
    Refit();
    UpdateZoom();
  }
}

void TCustPreviewForm::wheelEvent(QWheelEvent* event) {
  // One notch of an ordinary wheel is an angleDelta of 120, so the view moves by 120 pixels,
  // upwards when the delta is positive.
  scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() - event->angleDelta().y());
  event->accept();
}

void TCustPreviewForm::closeEvent(QCloseEvent* event) {
  // The flag is raised before the callback, so neither a second close from inside Closed nor the
  // destructor that follows calls it again. The report is released first, so its pages are already
  // gone when Closed runs.
  if (!closed_) {
    closed_ = true;
    report_ = {};
    if (Closed) Closed();
  }
  QDialog::closeEvent(event);
}
