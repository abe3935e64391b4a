// The picture is kept grey from the moment it is read, so crops and flips
// work on the bytes that the conversion samples.
#include "assistants/ui/Image2DataF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>

#include "assistants/PictureToData.h"
#include "assistants/ui/ScanAcquire.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "imaging/GridTransforms.h"
#include "imaging/PictureIO.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// Keys are looked up under the form's own name, so messages and captions share one group of texts.
std::string Image2DataText(std::string_view key) { return TTranslationStore::Instance().Text("Image2DataForm", key); }

}  // namespace

TImage2DataForm::TImage2DataForm(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("Image2DataForm");
  FollowLanguage(this, "Image2DataForm", "Caption", "Conversion d'images en données techniques", "windowTitle");
  auto* root = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto button = [this, bar](const char* name, const char* caption) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    FollowLanguage(b, "Image2DataForm", name, caption);
    bar->addWidget(b);
    return b;
  };
  // Scan, Open, Crop and Convert take no argument, while both flip buttons go to Flip and differ
  // only in its flag.
  connect(button("ScanBtn", "Numériser"), &QPushButton::clicked, this, [this] { Scan(); });
  connect(button("OpenBtn", "Ouvrir"), &QPushButton::clicked, this, [this] { Open(); });
  connect(button("CropBtn", "Couper"), &QPushButton::clicked, this, [this] { Crop(); });
  connect(button("FlipBtn", "Retourner"), &QPushButton::clicked, this, [this] { Flip(true); });
  connect(button("dxButton1", "Renverser"), &QPushButton::clicked, this, [this] { Flip(false); });
  auto* shafts = new QLabel(this);
  FollowLanguage(shafts, "Image2DataForm", "ShaftsLabel", "Nombre de cadres");
  bar->addWidget(shafts);
  nbCadres_ = new QSpinBox(this);
  nbCadres_->setObjectName("nbcadresEdit");
  // The spin box clamps what is typed, so Convert always passes a shaft count from 2 to 64.
  nbCadres_->setRange(2, 64);
  nbCadres_->setValue(16);
  bar->addWidget(nbCadres_);
  auto* kind = new QGroupBox(this);
  kind->setObjectName("TypeImageRG");
  FollowLanguage(kind, "Image2DataForm", "TypeImageRG", "Type d'images", "title");
  auto* kindRow = new QHBoxLayout(kind);
  drafting_ = new QRadioButton(kind);
  FollowLanguage(drafting_, "Image2DataForm", "DraftingRB", "Rentrage");
  pegPlan_ = new QRadioButton(kind);
  FollowLanguage(pegPlan_, "Image2DataForm", "PegPlanRB", "Carton");
  // The two radio buttons share a parent, which makes them exclusive. One is checked from the
  // start because Convert tests only the drafting button and takes the peg plan otherwise.
  drafting_->setChecked(true);
  kindRow->addWidget(drafting_);
  kindRow->addWidget(pegPlan_);
  bar->addWidget(kind);
  convert_ = button("ConvertBtn", "Convertir");
  // Conversion stays disabled until ShowPicture finds an allocated picture.
  convert_->setEnabled(false);
  connect(convert_, &QPushButton::clicked, this, [this] { Convert(); });
  zoom_ = new QSlider(Qt::Horizontal, this);
  zoom_->setObjectName("TrackBar1");
  zoom_->setRange(10, 400);
  zoom_->setValue(100);
  bar->addWidget(zoom_);
  bar->addStretch(1);
  root->addLayout(bar);

  view_ = new TZImageBox(this);
  view_->setObjectName("ImageEnView1");
  view_->Image().SetUseZoom(false);
  view_->Image().SetZoomActive(false);
  view_->Image().SetAlign(alLeftTop);
  root->addWidget(view_, 1);
  // The rectangle to crop to, drawn with the mouse.
  layer_ = std::make_unique<TZImageRectLayer>();
  layer_->SetPenColor(0x00FF00);
  layer_->SetCurObjectType(otRect);
  // The layer is attached here and detached in the destructor; the two calls must stay paired.
  layer_->AttachToControl(&view_->Image(), true);
  layer_->SetVisible(true);
  layer_->SetActive(true);
  // Connected after the slider got its first value, so setting 100 does not run it. The slider
  // holds percent: 250 gives a scale of 2.5. ShowPicture applies the same scale itself when the
  // picture changes.
  connect(zoom_, &QSlider::valueChanged, this, [this](int percent) {
    view_->Image().SetScaleXY(false, percent / 100.0, percent / 100.0);
    view_->UpdateRect(false);
  });
}

TImage2DataForm::~TImage2DataForm() {
  // The body runs before layer_ and picture_ are destroyed, while view_ is a child widget that
  // lives until the QWidget base destructor. The view must let go of both here, or it would be
  // left pointing at destroyed members.
  layer_->AttachToControl(&view_->Image(), false);
  view_->SetBitmap(nullptr);
}

void TImage2DataForm::ShowPicture() {
  // The view is given the address of picture_, which stays the same when the pixels are swapped,
  // so it is detached and set again for each new picture. Without a picture it stays empty and the
  // convert button is disabled.
  view_->SetBitmap(nullptr);
  if (picture_.Allocated()) view_->SetBitmap(&picture_);
  view_->Image().SetScaleXY(false, zoom_->value() / 100.0, zoom_->value() / 100.0);
  view_->UpdateRect(true);
  convert_->setEnabled(picture_.Allocated());
}

// Reading and greying go into local bitmaps, so a refused file leaves the current picture, its
// selection and the view as they were. The reader's own error text, if there is one, is added in
// brackets.
bool TImage2DataForm::OpenPicture(const std::string& path) {
  TZDataBitMap read, grey;
  std::string error;
  if (!LoadPictureToDataBitmap(path, read, &error, mmMemory) || !PictureToGrey(read, grey)) {
    UI().ShowMessage(Image2DataText("PictureRefused") + " " + path + (error.empty() ? "" : " (" + error + ")"), TMsgKind::Error);
    return false;
  }
  // The rectangle was drawn on the old picture and means nothing on the new one.
  layer_->ClearObjects(nullptr);
  view_->SetBitmap(nullptr);
  // The view was detached just above because its bitmap changes here; the old pixels go away with
  // the local bitmap.
  picture_.Swap(grey);
  ShowPicture();
  return true;
}

void TImage2DataForm::Open() {
  TFileDialogRequest request;
  request.Title = "Ouvrir";
  request.Filter =
      "All graphics|*.tif;*.tiff;*.jpg;*.jpeg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.wmf;*.emf;*.tga;*.pxm;*.avi|"
      "TIFF|*.tif;*.tiff|JPEG|*.jpg;*.jpeg|PCX|*.pcx|Windows Bitmap|*.bmp|PNG|*.png|TGA|*.tga";
  request.PicturePreview = true;
  // Cancelling the file dialog gives no path, and nothing changes.
  if (const auto path = UI().AskFileName(request)) OpenPicture(*path);
}

void TImage2DataForm::Scan() {
  // The default source, in grey: the cells are read from a grey picture.
  TScanAcquireRequest request;
  request.Colour = false;
  request.ChooseSource = false;
  const auto picture = AcquireFromScanner(this, request);
  // No picture from the scanner ends the command without a message.
  if (!picture) return;
  // Whatever format the scanner delivers, the loop below can then count on three bytes per pixel
  // in red, green, blue order.
  const QImage rgb = picture->convertToFormat(QImage::Format_RGB888);
  TZDataBitMap read, grey;
  read.AllocateInMemory(rgb.width(), rgb.height(), pf24bit, false);
  for (int y = 0; y < rgb.height(); ++y) {
    // Each row is fetched on its own because QImage pads rows to four bytes: 5 pixels take 15
    // bytes in a row of 16.
    const uchar* src = rgb.constScanLine(y);
    std::uint8_t* dst = read.Rows()[std::size_t(y)];
    // Bitmap rows hold blue, green, red.
    for (int x = 0; x < rgb.width(); ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  if (!PictureToGrey(read, grey)) {
    UI().ShowMessage(Image2DataText("PictureRefused"), TMsgKind::Error);
    return;
  }
  layer_->ClearObjects(nullptr);
  view_->SetBitmap(nullptr);
  picture_.Swap(grey);
  ShowPicture();
}

void TImage2DataForm::Crop() {
  if (!picture_.Allocated() || !layer_->HasRect()) return;
  TRect r;
  layer_->GetSelectionRect(r);
  // Both edges are inclusive. Left and top are clamped first, then right and bottom no lower than
  // them, so at least one pixel remains. In a picture 100 wide, edges 120 and 150 both become 99,
  // a width of 1; edges 10 and 19 give 10 columns.
  r.Left = std::clamp(r.Left, 0, picture_.Width() - 1);
  r.Top = std::clamp(r.Top, 0, picture_.Height() - 1);
  r.Right = std::clamp(r.Right, r.Left, picture_.Width() - 1);
  r.Bottom = std::clamp(r.Bottom, r.Top, picture_.Height() - 1);
  TZDataBitMap cropped;
  // The palette goes along because the 8-bit pixels are copied as they are.
  cropped.AllocateInMemory(r.Right - r.Left + 1, r.Bottom - r.Top + 1, pf8bit, false, picture_.Palette());
  // One byte per pixel makes r.Left the byte offset in the source row. Rows are copied one at a
  // time since the cropped rows are shorter.
  for (int y = 0; y < cropped.Height(); ++y)
    std::memcpy(cropped.Rows()[std::size_t(y)], picture_.Rows()[std::size_t(r.Top + y)] + r.Left,
                std::size_t(cropped.Width()));
  layer_->ClearObjects(nullptr);
  view_->SetBitmap(nullptr);
  picture_.Swap(cropped);
  ShowPicture();
}

void TImage2DataForm::Flip(bool vertical) {
  if (!picture_.Allocated()) return;
  // The picture is mirrored in its own bitmap, so the view keeps its pointer and only needs a
  // repaint. The selection rectangle stays where it was drawn.
  MirrorDataBitmap(picture_, !vertical, vertical);
  view_->UpdateRect(true);
}

void TImage2DataForm::Convert() {
  if (!picture_.Allocated()) return;
  // The snapshot must come before the conversion changes the document. The flag lets only the
  // first conversion of this window take one, so converting again with another shaft count adds no
  // further undo step.
  if (UndoPending) {
    UndoPending = false;
    dm_.TakeUndoSnapshot();
  }
  const int shafts = nbCadres_->value();
  const bool ok = drafting_->isChecked() ? ConvertPictureToDrafting(dm_, picture_, shafts)
                                         : ConvertPictureToPegPlan(dm_, picture_, shafts);
  if (!ok) {
    UI().ShowMessage(Image2DataText("PictureTooSmall"), TMsgKind::Warning);
    return;
  }
  // The views are told to lay out again only after a successful conversion.
  dm_.NotifyObservers([](IFabricObserver& o) { o.TechnicalSectionLayoutViews(); });
}

TImage2DataForm* ShowImage2DataForm(TMainWindow& form, TDM& dm) {
  // Created without a parent: addSubWindow puts the form into a subwindow that owns it, and
  // closing that subwindow deletes both.
  auto* f = new TImage2DataForm(dm);
  QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(f);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(f->windowTitle());
  form.ShowMaximizedDocumentWindow(sub);
  return f;
}
