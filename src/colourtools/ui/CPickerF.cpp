// The picker's form: its creation, the L*a*b* selector page, the chart page
// and the refresh of every view of the current colour. The arithmetic lives
// in the core (PickerColour, ColourChart); this file places and paints it.
#include "colourtools/ui/CPickerF.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <lcms2.h>

#include "colour/CMProfile.h"
#include "colour/ui/VisuGamutF.h"
#include "colour/SpectralCurve.h"
#include "colourtools/ui/PickerDialogs.h"
#include "colourtools/ui/PickerLibraryPage.h"
#include "colourtools/ui/PickerMeasurePage.h"
#include "document/DM.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

// The picker now open, or null. EditLabColour sets it and refuses a second picker while it is set;
// done and the destructor clear it.
TCPickerForm* CPickerForm = nullptr;

namespace {

constexpr const char* PickerFormName = "CPicker";

QColor PickerQColor(const TRGBBytes& c) { return QColor(c.R, c.G, c.B); }

// A plain widget paints its Window colour only with autoFillBackground on, so both are set
// together.
void SetPanelColour(QWidget* panel, const QColor& colour) {
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, colour);
  panel->setPalette(pal);
  panel->setAutoFillBackground(true);
}

// Made without a parent: the layout that receives the panel gives it one.
QFrame* PickerPanel(const char* name, QSize size) {
  auto* f = new QFrame;
  f->setObjectName(name);
  f->setFrameShape(QFrame::Box);
  f->setFixedSize(size);
  f->setAutoFillBackground(true);
  return f;
}

// The two warning pictures: 0 the screen, 1 the printer, each with a mark.
QPixmap PickerWarningPicture(int index) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  if (index == 0) {
    p.setBrush(QColor(200, 220, 255));
    p.drawRect(2, 3, 19, 13);
    p.drawLine(11, 16, 11, 19);
    p.drawLine(7, 20, 16, 20);
  } else {
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(2, 9, 19, 9);
    p.setBrush(Qt::white);
    p.drawRect(6, 3, 11, 6);
    p.drawRect(6, 15, 11, 6);
  }
  // The red disc with its white stroke and dot is drawn last, so it lies over the corner of either
  // picture.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 0, 0));
  p.drawEllipse(QPointF(18, 6), 5.5, 5.5);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(18, 3), QPointF(18, 7));
  p.drawPoint(QPointF(18, 9.5));
  return pm;
}

}  // namespace

TPickerWarningBox::TPickerWarningBox(QWidget* parent) : QWidget(parent) {
  setObjectName("WarningBox");
  // Room for two pictures of 24 x 24 side by side.
  setFixedSize(48, 24);
}

// True means out of gamut, the reverse of the flags in TPickerView. The picture changes at the
// next paint event.
void TPickerWarningBox::SetWarnings(bool printer, bool display) {
  printer_ = printer;
  display_ = display;
  update();
}

void TPickerWarningBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), parentWidget()->palette().color(QPalette::Window));
  // Each warning has a fixed place, the printer left and the screen right, so one does not move
  // when the other goes away.
  if (printer_) p.drawPixmap(0, 0, PickerWarningPicture(1));
  if (display_) p.drawPixmap(24, 0, PickerWarningPicture(0));
}

// One colour bar: 256 columns, each a line from y = 0 to 24.
class TPickerColourBar : public QWidget {
public:
  TPickerColourBar(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    // A line from y = 0 to y = 24 covers 25 pixels, hence the height.
    setFixedSize(256, 25);
  }
  void SetColours(const std::array<TRGBBytes, 256>& colours) {
    // The bar keeps its own copy, so it can repaint at any time without looking at the form's last
    // view.
    colours_ = colours;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int i = 0; i < 256; ++i) {
      p.setPen(PickerQColor(colours_[i]));
      p.drawLine(i, 0, i, 24);
    }
  }

private:
  std::array<TRGBBytes, 256> colours_{};
};

// The 240 x 240 chart area.
class TPickerChartArea : public QWidget {
public:
  explicit TPickerChartArea(TCPickerForm& form) : QWidget(&form), form_(form) {
    setObjectName("ChartArea");
    setFixedSize(ChartAreaSize, ChartAreaSize);
    // Without tracking Qt sends moves only while a button is held, and the values beside the chart
    // would not follow the pointer.
    setMouseTracking(true);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The cells may not fill the whole area, since their size is in whole pixels; the rest must be
    // cleared when the row count changes.
    p.fillRect(rect(), form_.palette().color(QPalette::Window));
    const int n = form_.ChartRows(), cell = form_.ChartCellPixels();
    // The outline takes the main window's colour: the window colour of the application.
    p.setPen(QApplication::palette().color(QPalette::Window));
    const bool mask = form_.maskCheck_->isChecked();
    for (int row = 0; row < n; ++row)
      for (int col = 0; col < n; ++col) {
        const TLabBytes lab = form_.PaintedCellColour(col, row);
        QColor colour = PickerQColor(ScreenColour(DisplayProfile.get(), lab));
        // The mask needs a printer profile that holds a Lab to RGB table; without one all cells
        // keep their colour. The tests run in this order so that a null profile is not used.
        if (mask && PrinterProfile && PrinterProfile->HasLabToRGB() &&
            !PrinterProfile->IsLabBytesInGamut(lab[0], lab[1], lab[2]))
          colour = Qt::white;
        p.setBrush(colour);
        // With a one-pixel pen QPainter draws a rectangle one pixel wider and higher than its
        // size, so neighbouring cells share their outline.
        p.drawRect(col * cell, row * cell, cell, cell);
      }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    form_.ChartPointerMoved(int(e->position().x()), int(e->position().y()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_.ChartClicked(int(e->position().x()), int(e->position().y()));
  }

private:
  TCPickerForm& form_;
};

// The thumbnails of the page list.
class TPickerChartListDelegate : public QStyledItemDelegate {
public:
  TPickerChartListDelegate(TCPickerForm& form) : QStyledItemDelegate(&form), form_(form) {}
  // The caption's line below the thumbnail, whole.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The height follows the font but does not go below 62. With a line height of 14 a file page
    // needs 48 + 14 + 1 = 63, while a height of 10 gives 59 and is raised to 62.
    return {100, std::max(62, CaptionTop() + option.fontMetrics.height() + 1)};
  }
  // Draws a small version of each page from the same cell sources as the chart: bytes of the chart
  // file when it is in use, else computed colours of the row's hue. The list row is the page
  // index, so the items must stay in page order.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    const int i = index.row();
    const TCMProfile* display = DisplayProfile.get();
    p->setPen(Qt::NoPen);
    if (form_.optimized_) {
      const auto chart = form_.ChartData();
      // 16 cells of 3 pixels make 48, which is where CaptionTop puts the text for file pages.
      for (int q = 0; q < 16; ++q)
        for (int e = 0; e < 16; ++e) {
          p->setBrush(PickerQColor(ScreenColour(display, ChartFileCell(chart, i, q, e))));
          p->drawRect(r.left() + e * 3, r.top() + q * 3, 3, 3);
        }
    } else {
      const int hue = StandardHueAngle(i);
      for (int h = 1; h <= 25; ++h)
        for (int o = 1; o <= 25; ++o) {
          p->setBrush(PickerQColor(ScreenColour(display, StandardThumbnailCell(hue, h, o).Bytes())));
          p->drawRect(r.left() + o * 2, r.top() + h * 2, 2, 2);
        }
    }
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    p->drawText(QRect(r.left() + 3, r.top() + CaptionTop(), r.width() - 3, option.fontMetrics.height()),
                Qt::AlignLeft | Qt::AlignTop, index.data().toString());
  }

private:
  int CaptionTop() const { return form_.optimized_ ? 48 : 51; }
  TCPickerForm& form_;
};

// Derives from QAbstractSpinBox and not from QDoubleSpinBox, so the field keeps whatever text is
// typed. The form reads it with ReadTypedNumber when the value is confirmed.
TPickerSpinBox::TPickerSpinBox(double minimum, double maximum, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  setMinimumWidth(70);
  lineEdit()->setText("0");
}

void TPickerSpinBox::SetValueText(const QString& text) { lineEdit()->setText(text); }
QString TPickerSpinBox::Text() const { return lineEdit()->text(); }

// Text that does not read counts as 0. One step is a tenth, so "12.3" becomes "12.4", and the
// result stops at the limits. Only the text changes here: the form takes the value when it is
// confirmed with Enter, the row's button or OK.
void TPickerSpinBox::stepBy(int steps) {
  long double v = ReadTypedNumber(Text().toStdString()).value_or(0) + steps * 0.1L;
  v = std::max<long double>(minimum_, std::min<long double>(maximum_, v));
  SetValueText(QString::fromStdString(FormatComponent(v)));
}

// An empty translation is treated like a missing key, so no control is left without a caption.
std::string TCPickerForm::Text(const char* key, const char* fallback) const {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(PickerFormName, key)) return fallback;
  std::string t = store.Text(PickerFormName, key);
  return t.empty() ? std::string(fallback) : t;
}

// Builds the pages first and sets the state afterwards, because the steps at the end write to
// controls made by the page builders. The colour to edit is read from PickerLabColour, which must
// be set before the form is made.
TCPickerForm::TCPickerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("CPickerForm");
  auto q = [this](const char* key, const char* fallback) { return QString::fromStdString(Text(key, fallback)); };
  setWindowTitle(q("Caption", "Sélecteur de couleurs"));

  auto* layout = new QVBoxLayout(this);
  // The dialog takes the size its layout asks for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* top = new QWidget(this);
  top->setObjectName("TopPanel");
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(new QLabel(q("NameLabel", "Nom du coloris :"), top));
  name_ = new QLineEdit(top);
  name_->setObjectName("ColourName");
  name_->setMinimumWidth(180);
  topLayout->addWidget(name_);
  warning_ = new TPickerWarningBox(top);
  topLayout->addWidget(warning_);
  topLayout->addStretch();
  ok_ = new QPushButton(q("Ok", "OK"), top);
  ok_->setObjectName("OkButton");
  ok_->setDefault(true);
  cancel_ = new QPushButton(q("Cancel", "Annuler"), top);
  cancel_->setObjectName("CancelButton");
  profile_ = new QPushButton(q("Profile", "Profile"), top);
  profile_->setObjectName("ProfileButton");
  search_ = new QPushButton(q("Search", "Recherche"), top);
  search_->setObjectName("SearchButton");
  search_->setToolTip(q("SearchHint", "Recherche du coloris le plus proche dans la bibliothèque"));
  for (auto* b : {ok_, cancel_, profile_, search_}) topLayout->addWidget(b);
  layout->addWidget(top);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(profile_, &QPushButton::clicked, this, [this] { ShowGamutView(); });
  connect(search_, &QPushButton::clicked, this, [this] { SearchLibrary(); });

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  auto* chartPage = new QWidget;
  auto* selectorPage = new QWidget;
  BuildChartPage(chartPage);
  BuildSelectorPage(selectorPage);
  pages_->addTab(chartPage, q("TabNuancier", "Nuancier"));
  pages_->addTab(selectorPage, q("TabSelecteur", "Sélecteur L*a*b"));
  libraryPage_ = new TPickerLibraryPage(*this);
  rangePage_ = new TPickerRangePage(*this);
  pages_->addTab(libraryPage_, q("TabBibliotheque", "Bibliothèque"));
  pages_->addTab(rangePage_, q("TabGamme", "Gamme de couleurs"));
  measurePage_ = new TPickerMeasurePage(*this);
  pages_->addTab(measurePage_, q("TabMesurer", "Mesurer"));
  layout->addWidget(pages_);
  // The selector page opens first while the library page has no controls yet.
  pages_->setCurrentIndex(1);

  // Creation steps: the gradient step, the ranges, the alarm codes, the colour.
  gradientStep_ = PickerGradientStepDefault;
  reportRunning_ = false;
  // Holds UpdateColor back while the state is incomplete. A refresh writes PickerLabColour, and
  // one running too early would replace the caller's colour before it is decoded below.
  updating_ = true;
  // White for colours a transform cannot reproduce (16-bit codes: 255 in 8 bits).
  cmsUInt16Number alarm[cmsMAXCHANNELS] = {};
  alarm[0] = alarm[1] = alarm[2] = 0xFFFF;
  // lcms2 reads all cmsMAXCHANNELS entries, so the array has that length although three are set.
  // The codes hold for the library's default context, not just for this form, and apply to
  // transforms made with gamut checking.
  cmsSetAlarmCodes(alarm);

  auto& dm = DM();
  // The file chart is used only when the setting asks for it and the table is long enough for all
  // its pages; a shorter table falls back to the computed hue pages.
  optimized_ = dm.Settings.OptimizedColourChart && dm.ColourChartTable.size() >= ChartFileBytes;
  profiledChart_ = dm.Settings.ColourChartFileName == "Profiled LABChart.crt";
  current_ = DecodePickerLab(PickerLabColour);
  MoveSliders();
  SetPanelColour(chartColour_, PickerQColor(ScreenColour(DisplayProfile.get(), PickerLabColour)));
  FillChartList();
  updating_ = false;
  // The first full refresh, now that the colour, the sliders and the chart list agree.
  UpdateColor();
  // The conversion file of typed readings is read once, last.
  measurePage_->LoadConversionFromSettings();
}

// Covers a form destroyed without passing through done. The comparison keeps it from clearing a
// pointer to another picker.
TCPickerForm::~TCPickerForm() {
  if (CPickerForm == this) CPickerForm = nullptr;
}

namespace {
// Returns a reference, so the same function serves for reading and for writing one component. A
// caller with a const colour has to copy it first, as PendingTypedValue does.
long double& ComponentOf(TPickerLab& colour, TLabComponent c) {
  return c == TLabComponent::L ? colour.L : c == TLabComponent::A ? colour.A : colour.B;
}
}  // namespace

void TCPickerForm::done(int result) {
  // Stopped before the colour is read, for Cancel as well, so that no automatic reading goes on in
  // a closing form.
  measurePage_->StopAutomatic();
  if (result == QDialog::Accepted) {
    // OK takes what the boxes show, typed values not yet confirmed included.
    TPickerLab colour = current_;
    bool typed = false;
    for (TLabComponent c : {TLabComponent::L, TLabComponent::A, TLabComponent::B})
      if (const auto v = PendingTypedValue(c)) {
        ComponentOf(colour, c) = *v;
        typed = true;
      }
    // All typed values are gathered in a copy and set in one go, because SetCurrentColour rewrites
    // the three boxes and would wipe the ones not yet read.
    if (typed) SetCurrentColour(colour);
    PickedColourName = name_->text().toStdString();
  }
  if (CPickerForm == this) CPickerForm = nullptr;
  QDialog::done(result);
}

// QDialog answers Enter by pressing the default button, which would close the picker. In the
// component boxes Enter confirms the typed value instead, and the event is accepted so that it
// goes no further.
void TCPickerForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QWidget* focus = focusWidget();
    // The code field ran its entry on returnPressed already.
    if (focus == codeEdit_) return event->accept();
    const std::pair<TPickerSpinBox*, TLabComponent> spins[] = {
        {sel_, TLabComponent::L}, {sea_, TLabComponent::A}, {seb_, TLabComponent::B}};
    for (const auto& [spin, c] : spins)
      if (focus && (focus == spin || spin->isAncestorOf(focus))) {
        TypedComponent(c);
        return event->accept();
      }
  }
  QDialog::keyPressEvent(event);
}

// Each component takes two grid rows: 2 * i for its slider, box and button, and 2 * i + 1 for the
// colour bar under the slider. The arrays of member addresses must stay in the order L, a, b of
// rows, since the refresh fills the bars by index.
void TCPickerForm::BuildSelectorPage(QWidget* page) {
  auto q = [this](const char* key, const char* fallback) { return QString::fromStdString(Text(key, fallback)); };
  auto* grid = new QGridLayout(page);
  struct TRow {
    const char* caption;
    const char* slider;
    const char* spin;
    TLabComponent component;
  } rows[] = {{"L*", "TBL", "SEL", TLabComponent::L},
              {"a*", "TBA", "SEA", TLabComponent::A},
              {"b*", "TBB", "seb", TLabComponent::B}};
  QSlider** sliders[] = {&tbl_, &tba_, &tbb_};
  TPickerSpinBox** spins[] = {&sel_, &sea_, &seb_};
  QPushButton** oks[] = {&okL_, &okA_, &okB_};
  const char* barNames[] = {"BarL", "BarA", "BarB"};
  for (int i = 0; i < 3; ++i) {
    const TRow& r = rows[i];
    const double lo = double(ComponentMinimum(r.component)), hi = double(ComponentMaximum(r.component));
    grid->addWidget(new QLabel(r.caption, page), 2 * i, 0);
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setObjectName(r.slider);
    // The slider counts tenths, so a component limit of 100 becomes position 1000.
    slider->setRange(int(lo * 10), int(hi * 10));
    slider->setFixedWidth(256);
    *sliders[i] = slider;
    grid->addWidget(slider, 2 * i, 1);
    auto* spin = new TPickerSpinBox(lo, hi, page);
    spin->setObjectName(r.spin);
    *spins[i] = spin;
    grid->addWidget(spin, 2 * i, 2);
    auto* ok = new QPushButton(q("Ok", "OK"), page);
    ok->setObjectName(QString(r.spin) + "Ok");
    // Otherwise Enter with the focus on this button's row could go to it in place of the dialog's
    // OK.
    ok->setAutoDefault(false);
    *oks[i] = ok;
    grid->addWidget(ok, 2 * i, 3);
    bars_[i] = new TPickerColourBar(barNames[i], page);
    grid->addWidget(bars_[i], 2 * i + 1, 1);
    // Copied because the lambdas outlive rows, which is local to this method.
    const TLabComponent c = r.component;
    // Connected after setRange, which can itself move the slider, and after the spin box exists,
    // since SliderMoved writes into it.
    connect(slider, &QSlider::valueChanged, this, [this, c](int v) { SliderMoved(c, v); });
    connect(ok, &QPushButton::clicked, this, [this, c] { TypedComponent(c); });
  }

  auto* panels = new QHBoxLayout;
  auto panelWith = [&](const char* key, const char* caption, const char* name, QWidget*& panel) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(q(key, caption), page));
    panel = PickerPanel(name, {90, 60});
    box->addWidget(panel);
    panels->addLayout(box);
  };
  panelWith("Selected", "Sélectionné", "SelectedPanel", selected_);
  panelWith("Printable", "Imprimable", "PrintablePanel", printable_);
  const char* deNames[] = {"PrinterDE2000", "PrinterDE94", "ScreenDE2000", "ScreenDE94"};
  for (int box = 0; box < 2; ++box) {
    auto* group = new QGroupBox(box == 0 ? q("PrinterBox", "Imprimante") : q("ScreenBox", "Écran"), page);
    auto* l = new QVBoxLayout(group);
    for (int k = 0; k < 2; ++k) {
      auto* label = new QLabel(group);
      label->setObjectName(deNames[2 * box + k]);
      label->setMinimumWidth(110);
      // The index must match TPickerView::DeltaETexts: printer 2000, printer 94, screen 2000,
      // screen 94. Box 1 with k = 0 gives 2, the screen's first value.
      deltaE_[2 * box + k] = label;
      l->addWidget(label);
    }
    panels->addWidget(group);
  }
  grid->addLayout(panels, 6, 0, 1, 4);
  nearest_ = new QLabel(page);
  nearest_->setObjectName("NearestLabel");
  grid->addWidget(nearest_, 7, 0, 1, 4);
  rgb_ = new QLabel(page);
  rgb_->setObjectName("RGBLabel");
  grid->addWidget(rgb_, 8, 0, 1, 4);
}

// Builds the page with the chart in the middle, its page list on the left and the settings, code
// entry and pointer values on the right. The list stays empty here, because the choice between
// file and computed chart is made later in the constructor.
void TCPickerForm::BuildChartPage(QWidget* page) {
  auto q = [this](const char* key, const char* fallback) { return QString::fromStdString(Text(key, fallback)); };
  auto* h = new QHBoxLayout(page);
  pageList_ = new QListWidget(page);
  pageList_->setObjectName("ChartList");
  pageList_->setItemDelegate(new TPickerChartListDelegate(*this));
  pageList_->setFixedSize(120, 250);
  pageList_->setUniformItemSizes(true);
  h->addWidget(pageList_);
  // Created as a child of the form, then given to the page by the layout; it keeps a reference to
  // the form and asks it for every cell.
  chartArea_ = new TPickerChartArea(*this);
  h->addWidget(chartArea_, 0, Qt::AlignTop);

  auto* side = new QVBoxLayout;
  chartCaption_ = new QLabel(page);
  chartCaption_->setObjectName("ChartCaption");
  chartCaption_->setToolTip(q("ChartHint", "Il existe deux types de nuanciers le Standard ou l'Optimisé, veuillez "
                                           "utiliser celui utilisé lors de l'impression du nuancier"));
  side->addWidget(chartCaption_);
  auto* rowLine = new QHBoxLayout;
  rowLabel_ = new QLabel(q("RowLabel", "Rangée :"), page);
  rowSpin_ = new QSpinBox(page);
  rowSpin_->setObjectName("RowSpin");
  rowSpin_->setRange(ChartRowsMinimum, ChartRowsMaximum);
  rowSpin_->setValue(ChartRowsDefault);
  rowLine->addWidget(rowLabel_);
  rowLine->addWidget(rowSpin_);
  side->addLayout(rowLine);
  greyCheck_ = new QCheckBox(q("GreyCheck", "Niveaux de gris"), page);
  greyCheck_->setObjectName("GreyCheck");
  maskCheck_ = new QCheckBox(q("MaskCheck", "Masquer coloris hors Gamut"), page);
  maskCheck_->setObjectName("MaskCheck");
  side->addWidget(greyCheck_);
  side->addWidget(maskCheck_);
  auto* codeLine = new QHBoxLayout;
  codeLine->addWidget(new QLabel(q("CodeLabel", "Code Nuancier :"), page));
  codeEdit_ = new QLineEdit(page);
  codeEdit_->setObjectName("CodeEdit");
  codeEdit_->setMaximumWidth(70);
  codeLine->addWidget(codeEdit_);
  codeButton_ = new QPushButton(q("CodeButton", "OK"), page);
  codeButton_->setObjectName("CodeButton");
  codeButton_->setAutoDefault(false);
  codeButton_->setToolTip(q("CodeHint", "Valider le code nuancier"));
  codeLine->addWidget(codeButton_);
  side->addLayout(codeLine);
  auto* valueGrid = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    values_[i] = new QLabel(page);
    values_[i]->setMinimumWidth(80);
    // Fills downwards: L, A, B in the first column and R, G, B in the second. Index 4 lands in row
    // 1, column 1, the G value.
    valueGrid->addWidget(values_[i], i % 3, i / 3);
  }
  valuePanel_ = PickerPanel("ValuePanel", {30, 30});
  valueGrid->addWidget(valuePanel_, 0, 2, 3, 1);
  side->addLayout(valueGrid);
  codeLabel_ = new QLabel(page);
  codeLabel_->setObjectName("CodeValue");
  side->addWidget(codeLabel_);
  chartColour_ = PickerPanel("ChartColourPanel", {60, 40});
  side->addWidget(chartColour_);
  side->addStretch();
  h->addLayout(side);

  connect(codeButton_, &QPushButton::clicked, this, [this] { EnterChartCode(); });
  connect(codeEdit_, &QLineEdit::returnPressed, this, [this] { EnterChartCode(); });
  connect(rowSpin_, &QSpinBox::valueChanged, this, [this] { ChartSettingsChanged(); });
  connect(pageList_, &QListWidget::currentRowChanged, this, [this] { ChartSettingsChanged(); });
  // The grey page does not depend on the chosen list entry, so the list is hidden while it is
  // shown. Its current row is kept and used again afterwards.
  connect(greyCheck_, &QCheckBox::toggled, this, [this](bool on) {
    pageList_->setVisible(!on);
    ChartSettingsChanged();
  });
  connect(maskCheck_, &QCheckBox::toggled, this, [this] {
    chartArea_->update();
    UpdateColor();
  });
}

// Fills the list for the chart kind chosen in the constructor, so optimized_ and profiledChart_
// must be set first. The blocker keeps the changes of current row during filling from reaching
// ChartSettingsChanged.
void TCPickerForm::FillChartList() {
  const QSignalBlocker block(pageList_);
  pageList_->clear();
  if (optimized_) {
    for (int i = 0; i < ChartFilePages; ++i)
      pageList_->addItem(QString::fromStdString(Text("IDS_13", "Page ")) + QString::number(i + 1));
    // The file's pages have a fixed layout of 16 rows, so the choice is hidden. The value still
    // counts: the grey page reads it through ChartRows, and its codes exist only for 16 rows.
    rowSpin_->setValue(16);
    rowSpin_->setVisible(false);
    rowLabel_->setVisible(false);
    chartCaption_->setText(QString::fromStdString(profiledChart_ ? Text("IDS_15", "Optimized Printer Chart")
                                                                 : Text("IDS_19", "Extended Printer Chart")));
  } else {
    for (int i = 0; i < StandardChartListItems; ++i)
      pageList_->addItem(QString::fromStdString(Text("IDS_0", "Hue ")) + QString::number(i));
    chartCaption_->setText(QString::fromStdString(Text("IDS_16", "Standard Printer Chart")));
  }
  pageList_->setCurrentRow(0);
}

// Only the painting changes: the current colour stays until a cell is clicked or a code entered.
void TCPickerForm::ChartSettingsChanged() { chartArea_->update(); }

QWidget* TCPickerForm::ChartArea() const { return chartArea_; }

// An empty span tells the chart functions to work without a chart file. Otherwise it is a view
// into the document's table, not a copy, and must not be kept past a change of that table.
std::span<const std::uint8_t> TCPickerForm::ChartData() const {
  if (!optimized_) return {};
  return DM().ColourChartTable;
}

// The file's pages have 16 rows whatever the spin box says. The grey page follows the spin box in
// both chart kinds, which is why the check box is tested too.
int TCPickerForm::ChartRows() const {
  if (optimized_ && !greyCheck_->isChecked()) return 16;
  return ChartRowCount(rowSpin_->value());
}

int TCPickerForm::ChartCellPixels() const {
  if (optimized_ && !greyCheck_->isChecked()) return OptimizedCellSize;
  return ChartCellSize(ChartRows());
}

// The one source for a cell's colour: painting, pointing and clicking all come here, so the colour
// taken is that of the cell shown. Grey goes first because it overrides the list in both chart
// kinds.
TLabBytes TCPickerForm::PaintedCellColour(int column, int row) const {
  const int n = ChartRows();
  if (greyCheck_->isChecked()) return GreyChartCell(n, row, column).Bytes();
  // QListWidget gives -1 when no row is current; the first page is used then.
  const int index = std::max(0, pageList_->currentRow());
  if (optimized_) return ChartFileCell(ChartData(), index, row, column);
  return StandardHueCell(n, StandardHueAngle(index), row, column).Bytes();
}

std::optional<TLabBytes> TCPickerForm::ChartCellAt(int x, int y) const {
  auto cell = CellUnderPointer(x, y, ChartCellPixels(), ChartRows());
  if (!cell) return std::nullopt;
  return PaintedCellColour(cell->Column, cell->Row);
}

// Returns an empty text where no paper chart has such a cell. With 12 rows a hue of 12 degrees
// gives page 12 / 6 + 1 = 3, while 15 degrees is no multiple of 6 and gets no code. List rows and
// angles count from 0, pages from 1.
std::string TCPickerForm::MoveCode(int column, int row) const {
  const int n = ChartRows();
  // Codes exist for the layouts that the paper charts use: the 16-row grey
  // page, the file's pages and the 12-row hue pages of whole 6 degrees.
  if (greyCheck_->isChecked()) return n == 16 ? ChartCode(61, column, row) : std::string();
  const int index = std::max(0, pageList_->currentRow());
  if (optimized_) return ChartCode(index + 1, column, row);
  const int hue = StandardHueAngle(index);
  if (n != 12 || hue % 6 != 0 || hue / 6 >= ChartFilePages) return {};
  return ChartCode(hue / 6 + 1, column, row);
}

// Shows the values of the cell under the pointer without touching the current colour. Outside the
// cells the last values stay.
void TCPickerForm::ChartPointerMoved(int x, int y) {
  auto cell = CellUnderPointer(x, y, ChartCellPixels(), ChartRows());
  if (!cell) return;
  const TLabBytes lab = PaintedCellColour(cell->Column, cell->Row);
  // Computed cells show their whole values, file cells the decoded bytes.
  float L, a, b;
  if (optimized_ && !greyCheck_->isChecked()) {
    L = DecodeLabL(lab[0]);
    a = DecodeLabAB(lab[1]);
    b = DecodeLabAB(lab[2]);
  } else {
    const int n = ChartRows();
    const TChartLab c = greyCheck_->isChecked()
                            ? GreyChartCell(n, cell->Row, cell->Column)
                            : StandardHueCell(n, StandardHueAngle(std::max(0, pageList_->currentRow())), cell->Row,
                                              cell->Column);
    L = float(c.L);
    a = float(c.A);
    b = float(c.B);
  }
  // The screen colour comes from the bytes even for computed cells, as in the painting, so the
  // small panel matches the cell.
  const TRGBBytes rgb = ScreenColour(DisplayProfile.get(), lab);
  auto num = [](float v) { return QString::fromStdString(FormatComponent(v)); };
  values_[0]->setText(" L : " + num(L));
  values_[1]->setText(" A : " + num(a));
  values_[2]->setText(" B : " + num(b));
  values_[3]->setText(" R : " + QString::number(rgb.R));
  values_[4]->setText(" G : " + QString::number(rgb.G));
  values_[5]->setText(" B : " + QString::number(rgb.B));
  SetPanelColour(valuePanel_, PickerQColor(rgb));
  codeLabel_->setText(QString::fromStdString(MoveCode(cell->Column, cell->Row)));
}

// Makes the clicked cell the current colour; a click outside the cells does nothing.
void TCPickerForm::ChartClicked(int x, int y) {
  auto cell = CellUnderPointer(x, y, ChartCellPixels(), ChartRows());
  if (!cell) return;
  // This call writes the chart code into codeLabel_, and the next statement replaces it with the
  // position counted from 1: column 0, row 4 reads as column 1, row 5. The order of the two
  // therefore matters.
  ChartPointerMoved(x, y);
  codeLabel_->setText(QString::fromStdString(Text("IDS_26", "Col : ")) + QString::number(cell->Column + 1) +
                      QString::fromStdString(Text("IDS_27", " Row : ")) + QString::number(cell->Row + 1));
  // Masking hides the cell on screen only: the real colour is taken.
  PickerLabColour = PaintedCellColour(cell->Column, cell->Row);
  SetCurrentColour(DecodePickerLab(PickerLabColour));
}

// An empty field is passed over in silence, while the two kinds of bad entry each have their own
// message. None of these cases changes the colour.
void TCPickerForm::EnterChartCode() {
  const TChartCodeEntry e = ParseChartCode(codeEdit_->text().trimmed().toStdString());
  switch (e.Kind) {
    case TChartCodeEntry::Empty:
      return;
    case TChartCodeEntry::WrongValue:
      UI().ShowMessage(Text("IDS_93", "Wrong value entered"), TMsgKind::Warning);
      return;
    case TChartCodeEntry::Unreadable:
      UI().ShowMessage(Text("IDS_97", "Cannot search color"), TMsgKind::Warning);
      return;
    case TChartCodeEntry::Valid:
      SelectChartCell(e.Page, e.Column, e.Row);
      return;
  }
}

// Takes the colour of the cell but leaves the list and the chart on the page they show, so the
// code may name a page other than the visible one.
void TCPickerForm::SelectChartCell(int page, int column, int row) {
  SetCurrentColour(DecodePickerLab(SelectChartCellBytes(page, column, row, ChartData())));
}

std::optional<TChartPosition> TCPickerForm::FindNearestChartCell(float L, float a, float b, bool inGamutOnly) const {
  // The leading :: is needed because the member of the same name hides the free function.
  return ::FindNearestChartCell(L, a, b, inGamutOnly, PrinterProfile.get(), ChartData());
}

void TCPickerForm::SearchLibrary() {
  if (DM().ColourLibraries.empty()) return;
  TFindColorForm dialog(*this);
  dialog.exec();
}

// The form takes ownership, and a null pointer drops the spectrum held so far. Setting a colour
// does not change the spectrum.
void TCPickerForm::SetCurrentSpectrum(std::unique_ptr<TSpectralCurve> spectrum) { spectrum_ = std::move(spectrum); }

// The way to replace the whole colour: sliders and boxes first, then everything computed from it.
// It rewrites all three boxes, so text typed there and not yet confirmed is lost unless the caller
// read it before.
void TCPickerForm::SetCurrentColour(const TPickerLab& colour) {
  current_ = colour;
  MoveSliders();
  UpdateColor();
}

void TCPickerForm::MoveSliders() {
  // Unblocked, setValue would call SliderMoved, which puts the slider's tenths into current_:
  // 50.27 would go to position 503 and come back as 50.3. With the signals blocked the colour
  // keeps its full value and the box shows 50.27.
  const QSignalBlocker bl(tbl_), ba(tba_), bb(tbb_);
  tbl_->setValue(SliderPosition(TLabComponent::L, current_.L));
  tba_->setValue(SliderPosition(TLabComponent::A, current_.A));
  tbb_->setValue(SliderPosition(TLabComponent::B, current_.B));
  sel_->SetValueText(QString::fromStdString(FormatComponent(current_.L)));
  sea_->SetValueText(QString::fromStdString(FormatComponent(current_.A)));
  seb_->SetValueText(QString::fromStdString(FormatComponent(current_.B)));
}

// Changes one component and writes only its own box, so values typed in the other two boxes stay
// pending. They are still found by TypedComponent and done.
void TCPickerForm::SliderMoved(TLabComponent c, int position) {
  const long double v = SliderValue(position);
  const QString text = QString::fromStdString(FormatComponent(v));
  switch (c) {
    case TLabComponent::L: current_.L = v; sel_->SetValueText(text); break;
    case TLabComponent::A: current_.A = v; sea_->SetValueText(text); break;
    case TLabComponent::B: current_.B = v; seb_->SetValueText(text); break;
  }
  UpdateColor();
}

// Confirms the value typed in one box. Text that does not read leaves the colour and the boxes as
// they are.
void TCPickerForm::TypedComponent(TLabComponent c) {
  TPickerSpinBox* spin = c == TLabComponent::L ? sel_ : c == TLabComponent::A ? sea_ : seb_;
  const std::string text = spin->Text().toStdString();
  auto value = ReadTypedNumber(text);
  if (!value) {
    if (c == TLabComponent::A) UI().ShowMessage(text);
    return;
  }
  // Held to the range so that the colour handed back is the one shown.
  const long double v = ClampTypedValue(c, *value);
  TPickerLab colour = current_;
  // The values typed in the other boxes are kept too: refreshing the boxes
  // for this one would put the old components back over them.
  for (TLabComponent o : {TLabComponent::L, TLabComponent::A, TLabComponent::B})
    if (o != c)
      if (const auto typed = PendingTypedValue(o)) ComponentOf(colour, o) = *typed;
  ComponentOf(colour, c) = v;
  SetCurrentColour(colour);
}

// Tells a value the user typed from one the form wrote by comparing the text with the formatted
// current component. A colour with L = 50.123456 shows "50.1235"; while that text stands nothing
// is pending, so OK keeps the full value and not the rounded one. Text that does not read counts
// as not typed.
std::optional<long double> TCPickerForm::PendingTypedValue(TLabComponent c) const {
  const TPickerSpinBox* spin = c == TLabComponent::L ? sel_ : c == TLabComponent::A ? sea_ : seb_;
  TPickerLab current = current_;
  const long double shown = ComponentOf(current, c);
  const std::string text = spin->Text().toStdString();
  if (text == FormatComponent(shown)) return std::nullopt;
  const auto value = ReadTypedNumber(text);
  if (!value) return std::nullopt;
  return ClampTypedValue(c, *value);
}

void TCPickerForm::ShowGamutView() {
  if (!PrinterProfile) return;
  TVisuGamutForm& view = TVisuGamutForm::OpenForColour(PrinterProfile.get(), float(current_.L), float(current_.A),
                                                       float(current_.B), nullptr);
  view.exec();
}

// Recomputes all that depends on the current colour and spreads it over the controls. Sliders and
// boxes are left alone, so it can run from a slider's own signal. Code that changes current_ must
// call this afterwards, or the views and PickerLabColour fall behind.
void TCPickerForm::UpdateColor() {
  if (updating_) return;
  view_ = ComputePickerView(current_, PrinterProfile.get(), DisplayProfile.get());
  warning_->SetWarnings(!view_.PrinterInGamut, !view_.DisplayInGamut);
  nearest_->setText(QString::fromStdString(Text("IDS_14", "Nearest color :  L : ") + view_.NearestValues));
  // Written at each refresh, so it changes even if the dialog is cancelled later; EditLabColour
  // copies it back only after OK.
  PickerLabColour = view_.Bytes;
  // Indexed by TDeltaELabelColour, so the order must stay black, purple, red.
  static const QColor labelColours[] = {Qt::black, QColor(128, 0, 128), Qt::red};
  for (int i = 0; i < 4; ++i) {
    deltaE_[i]->setText(QString::fromStdString(view_.DeltaETexts[i]));
    // The colour is judged from the text on the label, so a label that reads 5 stays purple even
    // if the computed value lies slightly above. The earlier colour is passed in for a text that
    // does not read.
    deltaEColour_[i] = DeltaELabelColour(view_.DeltaETexts[i], deltaEColour_[i]);
    QPalette pal = deltaE_[i]->palette();
    pal.setColor(QPalette::WindowText, labelColours[int(deltaEColour_[i])]);
    deltaE_[i]->setPalette(pal);
  }
  rgb_->setText(QString::fromStdString(view_.RGBText));
  SetPanelColour(selected_, PickerQColor(view_.Selected));
  SetPanelColour(chartColour_, PickerQColor(view_.Selected));
  SetPanelColour(printable_, PickerQColor(view_.Printable));
  bars_[0]->SetColours(view_.BarL);
  bars_[1]->SetColours(view_.BarA);
  bars_[2]->SetColours(view_.BarB);
}

// Runs the picker modally on one colour. It returns false both after Cancel and when a picker is
// already open, and lab is then unchanged.
bool EditLabColour(TLabBytes& lab, QWidget* parent) {
  // Two pickers would write to the same PickerLabColour, so a second one is refused.
  if (CPickerForm) return false;
  // Must come before the form is made, since its constructor takes the start colour from here.
  PickerLabColour = lab;
  TCPickerForm form(parent);
  CPickerForm = &form;
  const bool ok = form.exec() == QDialog::Accepted;
  // By now done has taken over any typed values and the last refresh has stored the bytes, so
  // PickerLabColour holds the confirmed colour.
  if (ok) lab = PickerLabColour;
  return ok;
}
