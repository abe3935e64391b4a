// The widgets of the scanning window; the marks and their conversion are
// in assistants/ScanFabric. Every command runs guarded.
#include "assistants/ui/ScanF.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "assistants/ui/ScanAcquire.h"
#include "dobby/DesignF.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/ScreenRoom.h"
#include "frame/ui/TranslatedControl.h"

// Set by the TScanForm constructor and cleared by QPointer itself when the window is deleted, so a
// null test is enough to learn whether the window still exists.
QPointer<TScanForm> ScanForm;

// The picture with its two mark layers blended over it, at the zoom.
class TScanView : public QWidget {
public:
  // Mouse tracking delivers moves with no button held as well; IMGFabricMouseMove ignores those
  // because neither of its button branches applies.
  TScanView(TScanForm& form, QWidget* parent) : QWidget(parent), form_(form) { setMouseTracking(true); }
  // These match the starting value of the two opacity sliders, whose valueChanged signals are
  // connected after that value is set and so do not report it.
  int WarpAlpha = 128, WeftAlpha = 128;
  // Sizes the widget to the picture times the zoom: 1200 pixels at scale 0.5 give a width of 600.
  // Without a picture the size is 0 by 0, which the lower bound turns into 1 by 1. Must run after
  // each change of picture or zoom, as paintEvent and the scroll bars go by the widget's size.
  void Rescale() {
    const QSize s = form_.picture_.size();
    setFixedSize(std::max(1, int(s.width() * form_.Scale())), std::max(1, int(s.height() * form_.Scale())));
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (form_.picture_.isNull()) return;
    // Picture and layers are stretched to the same rectangle, so a mark column stays over its
    // picture column at any zoom. The layers' untouched pixels are transparent and let the picture
    // through.
    const QRect target(0, 0, width(), height());
    p.drawImage(target, form_.picture_);
    // The layers hold opaque marks; the blending comes from the painter alone. 128 gives about
    // half opacity, 0 hides the layer, 255 covers what lies beneath. The weft is drawn last and so
    // lies over the warp.
    p.setOpacity(WarpAlpha / 255.0);
    p.drawImage(target, form_.warpLayer_);
    p.setOpacity(WeftAlpha / 255.0);
    p.drawImage(target, form_.weftLayer_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint px = Pixel(e->position());
    RunGuarded([&] { form_.IMGFabricMouseDown(e->button(), px.x(), px.y()); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint px = Pixel(e->position());
    RunGuarded([&] { form_.IMGFabricMouseMove(e->buttons(), px.x(), px.y()); });
  }

private:
  // Turns a widget position into a picture pixel by undoing the zoom: x = 301 at scale 0.5 is
  // column 602. Flooring matters during a drag past the left or top edge: -0.5 becomes -1, which
  // the form's bounds test rejects, where a plain cast would give column 0.
  QPoint Pixel(QPointF at) const {
    const double s = form_.Scale();
    return {int(std::floor(at.x() / s)), int(std::floor(at.y() / s))};
  }
  TScanForm& form_;
};

namespace {

constexpr const char* ScanFormName = "ScanForm";

QString Utf(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Builds the sliders before the view, since Scale() finds the zoom slider by its object name.
// Signals are connected once view_ exists, because their handlers use it unchecked.
TScanForm::TScanForm(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName(ScanFormName);
  FollowLanguage(this, ScanFormName, "Caption", "Numérisation de tissé-teints", "windowTitle");
  ScanForm = this;
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Makes a text button whose object name is the key that Command() looks up. With a null handler
  // the action only keeps its checked state, for the mouse handlers to read.
  auto add = [&](const char* name, const char* caption, void (TScanForm::*handler)()) {
    QAction* a = bar->addAction(Utf(caption));
    a->setObjectName(name);
    if (handler) connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    return a;
  };
  // The settings of the view and the conversion on a second row.
  auto* bar2 = new QToolBar(this);
  // Adds a label and its slider to the second row. The object name is what Slider() searches for,
  // so renaming one here breaks the lookup there.
  auto slider = [&](const char* name, const char* caption, int lo, int hi, int at) {
    auto* label = new QLabel(bar2);
    FollowLanguage(label, ScanFormName, std::string(name) + "Label", caption);
    bar2->addWidget(label);
    auto* s = new QSlider(Qt::Horizontal, bar2);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(at);
    s->setFixedWidth(90);
    bar2->addWidget(s);
    return s;
  };
  add("ActOpen", "Importer une image de tissu", &TScanForm::ActOpenExecute);
  add("ActScan", "Numériser un tissu", &TScanForm::ActScanExecute);
  auto* resolution = new QLabel(bar);
  FollowLanguage(resolution, ScanFormName, "ResolutionLabel", "Résolution");
  bar->addWidget(resolution);
  resolEdit_ = new QLineEdit("200", bar);
  resolEdit_->setObjectName("ResolEdit");
  resolEdit_->setFixedWidth(50);
  bar->addWidget(resolEdit_);
  // This and the next button arm the coming mouse press and do nothing when clicked. If both are
  // checked, IMGFabricMouseDown takes the repeat first and the mirror stays armed for the press
  // after it.
  add("raccordBtn", "Mise au raccord", nullptr)->setCheckable(true);
  add("SymetrieBtn", "Symétrie", nullptr)->setCheckable(true);
  QSlider* zoom = slider("ZoomTB", "Zoom", 1, 100, 10);
  QSlider* warpAlpha = slider("WarpTB", "Opacité chaine", 0, 255, 128);
  QSlider* weftAlpha = slider("WeftTB", "Opacité trame", 0, 255, 128);
  symchaine_ = new QCheckBox(bar2);
  symchaine_->setObjectName("symchaine");
  FollowLanguage(symchaine_, ScanFormName, "symchaine.Caption", "Symétrie chaine");
  bar2->addWidget(symchaine_);
  symtrame_ = new QCheckBox(bar2);
  symtrame_->setObjectName("symtrame");
  FollowLanguage(symtrame_, ScanFormName, "symtrame.Caption", "Symétrie Trame");
  bar2->addWidget(symtrame_);
  add("ActConvert", "Convertir en tissu", &TScanForm::ActConvertExecute);
  // Comes after the last add, when the whole set of actions exists.
  FollowLanguageInActions(this, ScanFormName);
  layout->addWidget(bar);
  layout->addWidget(bar2);

  scroll_ = new QScrollArea(this);
  view_ = new TScanView(*this, scroll_);
  view_->setObjectName("IMGFabric");
  // The scroll area takes ownership of the view and, not being set resizable, leaves it at the
  // fixed size that Rescale() gives it.
  scroll_->setWidget(view_);
  layout->addWidget(scroll_, 1);
  connect(zoom, &QSlider::valueChanged, this, [this] { view_->Rescale(); });
  connect(warpAlpha, &QSlider::valueChanged, this, [this](int v) {
    view_->WarpAlpha = v;
    view_->update();
  });
  connect(weftAlpha, &QSlider::valueChanged, this, [this](int v) {
    view_->WeftAlpha = v;
    view_->update();
  });
  view_->Rescale();
  UpdateCommands();
}

TScanForm::~TScanForm() = default;

// Searches the children recursively, as the actions belong to the toolbars, and gives null for an
// unknown name. The mouse handlers use the result unchecked, so "raccordBtn" and "SymetrieBtn"
// must keep their names.
QAction* TScanForm::Command(const char* name) const { return findChild<QAction*>(name); }
QSlider* TScanForm::Slider(const char* name) const { return findChild<QSlider*>(name); }
// The slider counts tenths: 1 is 0.1, the starting 10 is full size and 100 is tenfold.
double TScanForm::Scale() const { return Slider("ZoomTB") ? Slider("ZoomTB")->value() / 10.0 : 1.0; }

void TScanForm::UpdateCommands() {
  if (QAction* convert = Command("ActConvert")) convert->setEnabled(!picture_.isNull());
}

// A failed read returns before SetPicture, so the present picture and its marks stay.
bool TScanForm::LoadPicture(const QString& path) {
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) {
    UI().ShowMessage("Cannot read the picture \"" + path.toStdString() + "\": " + reader.errorString().toStdString(),
                     TMsgKind::Error);
    return false;
  }
  // An inch is 0.0254 m, so 7874 dots per metre come to 199.9996; rounding makes that 200 where
  // truncation would give 199.
  SetPicture(image, int(std::lround(image.dotsPerMeterX() * 0.0254)));
  return true;
}

// Takes over a new picture and brings everything measured by it into step: both layers get its
// size, the warp axis one mark per column, the weft axis one per row. picture_ is set first
// because the sizes below, Rescale() and UpdateCommands() read it.
void TScanForm::SetPicture(const QImage& picture, int dotsPerInch) {
  // DrawWeftLine writes whole QRgb values into a layer's rows, which needs 32 bits per pixel; the
  // alpha channel lets unmarked pixels stay clear.
  picture_ = picture.convertToFormat(QImage::Format_ARGB32);
  resolEdit_->setText(QString::number(dotsPerInch));
  warpLayer_ = QImage(picture_.size(), QImage::Format_ARGB32);
  warpLayer_.fill(Qt::transparent);
  weftLayer_ = warpLayer_;
  warp_.Resize(picture_.width());
  weft_.Resize(picture_.height());
  view_->Rescale();
  UpdateCommands();
}

void TScanForm::ActOpenExecute() {
  TFileDialogRequest request;
  request.Title = FormText(ScanFormName, "ImportTitle", "Importer une image de tissu");
  request.Filter = "All graphics|*.tif;*.tiff;*.jpg;*.jpeg;*.pcx;*.bmp;*.ico;*.png;*.tga;*.pbm;*.pgm;*.ppm;*.gif|"
                   "TIFF|*.tif;*.tiff|JPEG|*.jpg;*.jpeg|PNG|*.png|Bitmap|*.bmp";
  request.PicturePreview = true;
  // A cancelled dialog yields no path and leaves the window as it was.
  if (auto path = UI().AskFileName(request)) LoadPicture(QString::fromStdString(*path));
}

void TScanForm::ActScanExecute() {
  TScanAcquireRequest request;
  bool ok = false;
  const int dpi = resolEdit_->text().toInt(&ok);
  // Text that is no number, or a number of 0 or less, leaves the request at its own default
  // resolution.
  if (ok && dpi > 0) request.DotsPerInch = dpi;
  auto picture = AcquireFromScanner(this, request);
  if (!picture) return;
  // The resolution is taken from the acquired picture and not from the request, so ResolEdit then
  // shows what the image itself states.
  SetPicture(*picture, int(std::lround(picture->dotsPerMeterX() * 0.0254)));
}

// A press either carries out an armed repeat or mirror or sets the anchor of an axis; the left
// button works on the warp, the right on the weft. Presses outside the picture are dropped, which
// keeps the indices within the marks.
void TScanForm::IMGFabricMouseDown(Qt::MouseButton button, int x, int pixelRow) {
  if (picture_.isNull() || x < 0 || pixelRow < 0 || x >= picture_.width() || pixelRow >= picture_.height()) return;
  // Weft rows are counted from the bottom: in a picture 100 pixels high, pixel row 99 is r = 0 and
  // pixel row 0 is r = 99.
  const int r = picture_.height() - 1 - pixelRow;
  QAction* raccord = Command("raccordBtn");
  QAction* symmetry = Command("SymetrieBtn");
  if (raccord->isChecked()) {
    if (button == Qt::LeftButton) warp_.RepeatAfter(x), DrawWarp();
    else if (button == Qt::RightButton) weft_.RepeatAfter(r), DrawWeft();
    // One press uses the mode up, even a press of another button that changed no axis.
    raccord->setChecked(false);
  } else if (symmetry->isChecked()) {
    if (button == Qt::LeftButton) warp_.MirrorAt(x), DrawWarp();
    else if (button == Qt::RightButton) weft_.MirrorAt(r), DrawWeft();
    symmetry->setChecked(false);
  } else if (button == Qt::LeftButton) {
    // Nothing is coloured yet; that begins when the mouse moves with the button held.
    warp_.Anchor = x;
  } else if (button == Qt::RightButton) {
    weft_.Anchor = r;
  }
}

// Paints along the drag in the document's current warp or weft colour. With both buttons held the
// left one wins, so one move changes a single axis.
void TScanForm::IMGFabricMouseMove(Qt::MouseButtons buttons, int x, int pixelRow) {
  if (Command("raccordBtn")->isChecked() || picture_.isNull()) return;
  if (x < 0 || pixelRow < 0 || x >= picture_.width() || pixelRow >= picture_.height()) return;
  const int r = picture_.height() - 1 - pixelRow;
  if (buttons & Qt::LeftButton) {
    // Paint reports the changed range with both ends included, so just those lines are redrawn and
    // not the whole layer.
    auto [first, last] = warp_.Paint(x, dm_.CurrentWarpColour);
    for (int i = first; i <= last; ++i) DrawWarpLine(i);
    view_->update();
  } else if (buttons & Qt::RightButton) {
    MainWindowHooks().SetStatusText(1, std::to_string(r));
    auto [first, last] = weft_.Paint(r, dm_.CurrentWeftColour);
    for (int i = first; i <= last; ++i) DrawWeftLine(i);
    view_->update();
  }
}

QColor TScanForm::MarkColour(bool weft, int index) const {
  const auto& colours = weft ? dm_.Doc().WeftColours : dm_.Doc().WarpColours;
  // An index outside the list is held to its ends: -1 takes the first colour, and 12 in a list of
  // 8 takes the last. A stored 0x336699 comes apart as red 0x99, green 0x66, blue 0x33.
  const TColor c = colours[std::size_t(std::clamp(index, 0, int(colours.size()) - 1))];
  // Stored colours hold red in the low byte.
  return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

// Colours one full column of the warp layer from its mark. It does not repaint the view; callers
// do that once after their last line.
void TScanForm::DrawWarpLine(int x) {
  if (x < 0 || x >= warpLayer_.width()) return;
  const QRgb c = MarkColour(false, warp_.Marks[std::size_t(x)]).rgba();
  for (int y = 0; y < warpLayer_.height(); ++y) warpLayer_.setPixel(x, y, c);
}

void TScanForm::DrawWeftLine(int r) {
  if (r < 0 || r >= weftLayer_.height()) return;
  const QRgb c = MarkColour(true, weft_.Marks[std::size_t(r)]).rgba();
  // Turns the row counted from the bottom back into a scan line from the top, the reverse of the
  // step in the mouse handlers. A row lies contiguous in memory, so it can be filled in one go.
  auto* line = reinterpret_cast<QRgb*>(weftLayer_.scanLine(weftLayer_.height() - 1 - r));
  std::fill(line, line + weftLayer_.width(), c);
}

// Redraws the full axis, for use after a repeat or mirror, where no changed range is at hand.
void TScanForm::DrawWarp() {
  for (int x = 0; x < warpLayer_.width(); ++x) DrawWarpLine(x);
  view_->update();
}

void TScanForm::DrawWeft() {
  for (int r = 0; r < weftLayer_.height(); ++r) DrawWeftLine(r);
  view_->update();
}

// Hands both axes, the resolution as typed and the two symmetry choices to ConvertScanMarks, then
// reports what it found.
void TScanForm::ActConvertExecute() {
  if (picture_.isNull()) return;
  const auto result = ConvertScanMarks(dm_, warp_, weft_, resolEdit_->text().toStdString(), symchaine_->isChecked(),
                                       symtrame_->isChecked(), undoPending_);
  // A nil density is reported without leaving the method, so both warnings can appear in turn. A
  // sequence that is too long ends it before any view is redrawn.
  if (result.WarpResolutionNil) UI().ShowMessage(FormText(ScanFormName, "IDS_2", "Warp density is nil"), TMsgKind::Warning);
  if (result.WeftResolutionNil) UI().ShowMessage(FormText(ScanFormName, "IDS_3", "Weft density is nil"), TMsgKind::Warning);
  if (result.TooLong) {
    UI().ShowMessage(FormText(ScanFormName, "IDS_4", "The sequence holds more than 50000 ends"), TMsgKind::Warning);
    return;
  }
  if (TechDobbyForm) TechDobbyForm->LayoutViews();
  if (DesignForm) DesignForm->DrawTissu();
}

void TScanForm::closeEvent(QCloseEvent* e) {
  // Drops the images and marks at the close itself. The mouse handlers and ActConvertExecute test
  // for a null picture, so a late call does nothing.
  picture_ = warpLayer_ = weftLayer_ = QImage();
  warp_ = weft_ = TScanAxis{};
  QWidget::closeEvent(e);
}

// Keeps to one window: an existing one is brought forward, otherwise a new one is made, whose
// constructor sets ScanForm. The returned pointer does not own the form, which deletes itself on
// closing.
TScanForm* OpenScanForm(QWidget* documentArea, TDM& dm) {
  if (ScanForm) {
    ScanForm->show();
    ScanForm->raise();
    return ScanForm;
  }
  auto* form = new TScanForm(dm);
  form->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* area = qobject_cast<QMdiArea*>(documentArea)) {
    QMdiSubWindow* frame = area->addSubWindow(form);
    // Without this the closed frame would merely be hidden and stay in the area's list of windows.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    ResizeWithinArea(*frame, {900, 600});
    frame->show();
  } else {
    form->show();
  }
  return form;
}
