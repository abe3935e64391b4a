// The page preview is drawn to scale in the widget; pointer positions are
// turned into millimetres there and handed to the selection, which holds
// the rules.
#include "reports/ui/SelImpF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/DM.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// Draws the paper, the dashed printable box and the red selected rectangle. It holds no selection
// itself: painting reads the form's Selection, and pointer events go to the form in millimetres.
class TSelImpPage : public QWidget {
public:
  explicit TSelImpPage(TSelImpForm& form) : form_(form) {
    // Without tracking, Qt reports moves only while a button is held, and the position label would
    // stay still on hovering.
    setMouseTracking(true);
    setMinimumSize(300, 400);
  }
  // Starting values until TakePrintableBox puts in the printer's paper size.
  double PageWidthMm = 210, PageHeightMm = 297;

protected:
  // Pixels per millimetre, with 10 pixels free on each side. The tighter direction decides: 320 by
  // 614 pixels gives 300 / 210 = 1.43 against 594 / 297 = 2, so 1.43.
  double Scale() const { return std::min((width() - 20) / PageWidthMm, (height() - 20) / PageHeightMm); }
  QRectF PageRect() const { return QRectF(10, 10, PageWidthMm * Scale(), PageHeightMm * Scale()); }
  // Reverses the drawing: at scale 2 the widget point (110, 60) is 50 mm across and 25 mm down.
  QPointF ToMm(QPointF p) const { return (p - PageRect().topLeft()) / Scale(); }
  bool OnPage(QPointF p) const { return PageRect().contains(p); }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRectF page = PageRect();
    p.fillRect(page, Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(page);
    const double s = Scale();
    const TPrintableBox& b = form_.Selection.Box;
    p.setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
    p.drawRect(QRectF(page.left() + b.Left * s, page.top() + b.Top * s, (b.Right - b.Left) * s, (b.Bottom - b.Top) * s));
    const TSimulationPrintArea& a = form_.Selection.Area;
    // Either side being non-zero is enough, so a drag straight along one axis still shows as a
    // line.
    if (a.Right != a.Left || a.Bottom != a.Top) {
      p.setPen(QPen(Qt::red, 2));
      p.drawRect(QRectF(QPointF(page.left() + a.Left * s, page.top() + a.Top * s),
                        QPointF(page.left() + a.Right * s, page.top() + a.Bottom * s)));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!OnPage(e->position())) return;
    const QPointF mm = ToMm(e->position());
    form_.PageMouseDown(mm.x(), mm.y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!OnPage(e->position())) {
      form_.Selection.PointerLeftPage();
      form_.Label1->clear();
      return;
    }
    const QPointF mm = ToMm(e->position());
    // A move event has no button of its own; buttons() tells which ones are held.
    form_.PageMouseMove(mm.x(), mm.y(), e->buttons() & Qt::LeftButton);
  }
  // No check for the page here: a drag released outside it must end too.
  void mouseReleaseEvent(QMouseEvent*) override { form_.PageMouseUp(); }

private:
  TSelImpForm& form_;
};

// The printer is kept by reference and must outlive the dialog. Its current layout decides which
// orientation starts checked.
TSelImpForm::TSelImpForm(TDM& dm, QPrinter& printer, QWidget* parent)
    : QDialog(parent), Selection(dm), printer_(printer) {
  FollowLanguage(this, "SelImp", "Caption", "Impression", "windowTitle");
  auto* root = new QHBoxLayout(this);
  Page = new TSelImpPage(*this);
  root->addWidget(Page, 1);
  auto* side = new QVBoxLayout;
  Portrait = new QRadioButton;
  FollowLanguage(Portrait, "SelImp", "Portrait", "Portrait");
  Landscape = new QRadioButton;
  FollowLanguage(Landscape, "SelImp", "Landscape", "Paysage");
  (printer.pageLayout().orientation() == QPageLayout::Landscape ? Landscape : Portrait)->setChecked(true);
  side->addWidget(Portrait);
  side->addWidget(Landscape);
  VARCBList = new QListWidget;
  for (const std::string& item : Selection.ColourwayItems(FormText("SelImp", "IDS_0", "Col : "))) VARCBList->addItem(QString::fromStdString(item));
  // A colourway outside the list leaves the current row alone.
  if (Selection.SelectedColourway >= 0 && Selection.SelectedColourway < VARCBList->count())
    VARCBList->setCurrentRow(Selection.SelectedColourway);
  side->addWidget(VARCBList);
  Label1 = new QLabel;
  Label2 = new QLabel;
  Label2->setWordWrap(true);
  side->addWidget(Label1);
  side->addWidget(Label2);
  okBtn = new QPushButton;
  FollowLanguage(okBtn, "SelImp", "OkBtn", "OK");
  // Stays off until a pointer move changes the rectangle and the selection allows OK.
  okBtn->setEnabled(false);
  auto* cancel = new QPushButton;
  FollowLanguage(cancel, "SelImp", "CancelBtn", "Annuler");
  side->addWidget(okBtn);
  side->addWidget(cancel);
  root->addLayout(side);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(okBtn, &QPushButton::clicked, this, [this] {
    // With no current row the list gives -1, which becomes the first colourway. The choice is
    // stored before Accept, so the selection is complete when it runs.
    Selection.SelectedColourway = std::max(0, VARCBList->currentRow());
    Selection.Accept();
    accept();
  });
  const auto orient = [this](QPageLayout::Orientation o) {
    // The printer turns first, because TakePrintableBox reads the paper size and margins back from
    // it.
    printer_.setPageOrientation(o);
    TakePrintableBox();
    Page->update();
  };
  // A switch toggles both buttons; the test for on makes it count once. Connecting after the
  // initial setChecked keeps that from setting the orientation again.
  connect(Portrait, &QRadioButton::toggled, this, [orient](bool on) { if (on) orient(QPageLayout::Portrait); });
  connect(Landscape, &QRadioButton::toggled, this, [orient](bool on) { if (on) orient(QPageLayout::Landscape); });
  TakePrintableBox();
}

TSelImpForm::~TSelImpForm() = default;

void TSelImpForm::TakePrintableBox() {
  const QPageLayout layout = printer_.pageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
  const QMarginsF m = layout.margins(QPageLayout::Millimeter);
  Page->PageWidthMm = paper.width();
  Page->PageHeightMm = paper.height();
  Selection.Box = PrintableBoxOf(paper.width(), paper.height(), m.left(), m.top(), m.right(), m.bottom());
}

void TSelImpForm::PageMouseDown(double x, double y) { Selection.MouseDown(x, y); }

// The position text follows each move, while the OK button, the rectangle text and the repaint
// wait for a real change.
void TSelImpForm::PageMouseMove(double x, double y, bool leftButton) {
  const bool changed = Selection.MouseMove(x, y, leftButton);
  Label1->setText(QString::fromStdString(Selection.PointerText()));
  if (changed) {
    okBtn->setEnabled(Selection.OkEnabled());
    Label2->setText(QString::fromStdString(Selection.RectangleText()));
    Page->update();
  }
}

void TSelImpForm::PageMouseUp() {
  Selection.MouseUp();
  Page->update();
}
