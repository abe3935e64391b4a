/*
 * Shows the document's mixer bitmap as a grid of enlarged cells and lets the user edit it in
 * place. A mouse press is turned into a cell and written straight into the document's bitmap,
 * using the colour index that the strip below stores in the view. Both widgets fetch the bitmap
 * from the document each time they need it, so it can be replaced while the dialog is open. The
 * dialog copies the bitmap and the modified flag before any edit; cancelling puts both back, while
 * OK simply keeps what is already there.
 */
#include "assistants/ui/MelangeurF.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistants/MelangeurEdit.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZBitmap.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// An index outside the palette gives white instead of reading past its end.
QColor MelangeurColour(const TPalArray& palette, int index) {
  if (index < 0 || std::size_t(index) >= palette.size()) return Qt::white;
  const TPalEntry& e = palette[std::size_t(index)];
  return QColor(e.Red, e.Green, e.Blue);
}

std::string MelangeurText(const char* key, const char* french) { return FormText("MelangeurForm", key, french); }

}  // namespace

TMelangeurView::TMelangeurView(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("Z");
  FollowLanguage(this, "MelangeurForm", "ViewHint", "Click gauche pointer, click droit effacer", "toolTip");
  // The extra pixel makes room for the closing grid line, as n cells need n + 1 lines.
  setFixedSize(MixerColumns * Scale + 1, MixerRows * Scale + 1);
}

// Takes cell coordinates, not pixels. Column 0 holds the row's own colour and is refused here. The
// left button passes true to MixerCellClick(), any other button false.
void TMelangeurView::Click(int x, int y, Qt::MouseButton button) {
  TZBitmap* mixer = dm_.Doc().MixerImage.get();
  if (!mixer || x < 1) return;
  MixerCellClick(*mixer, x, y, button == Qt::LeftButton, std::uint8_t(Colour));
  dm_.SetModified(true);
  update();
}

void TMelangeurView::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // Whole-number division finds the cell: a press at 2 * Scale + 5 pixels falls in cell 2.
  Click(at.x() / Scale, at.y() / Scale, e->button());
}

void TMelangeurView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const TZBitmap* mixer = dm_.Doc().MixerImage.get();
  if (!RasterHoldsData(mixer)) return;
  const TPalArray pal = mixer->GetPalette();
  // The smaller of both sizes is used, so a small bitmap is not read past its edge and a large one
  // is not drawn past the widget.
  const int w = std::min(mixer->Width(), MixerColumns), h = std::min(mixer->Height(), MixerRows);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.fillRect(x * Scale, y * Scale, Scale, Scale, MelangeurColour(pal, mixer->GetByte(x, y)));
  p.setPen(Qt::black);
  // The grid is drawn after the fills, which would otherwise cover its lines.
  for (int x = 0; x <= w; ++x) p.drawLine(x * Scale, 0, x * Scale, h * Scale);
  for (int y = 0; y <= h; ++y) p.drawLine(0, y * Scale, w * Scale, y * Scale);
  // The row's own colour stands apart from its sequence.
  p.setPen(QPen(Qt::red, 2));
  p.drawLine(Scale, 0, Scale, h * Scale);
  const auto& letters = dm_.Doc().ColourLetters;
  // The letters take the palette's colour for MixerEmpty, the value from which cells get no
  // letter.
  p.setPen(MelangeurColour(pal, MixerEmpty));
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = mixer->GetByte(x, y);
      // This also bounds the index into the letters below, which stays under MixerEmpty.
      if (v >= MixerEmpty) continue;
      p.drawText(QRect(x * Scale + 2, y * Scale + 2, Scale - 2, Scale - 2), Qt::AlignLeft | Qt::AlignTop,
                 QString::fromStdString(letters[std::size_t(v)]));
    }
}

// Keeps a reference to the view and writes the chosen colour into it, so the view has to exist
// first and live as long as the strip.
TMelangeurColours::TMelangeurColours(TDM& dm, TMelangeurView& view, QWidget* parent)
    : QWidget(parent), dm_(dm), view_(view) {
  setObjectName("ColorGrid1");
  setToolTip(QString::fromUtf8("Sélection des Wefts"));
  setFixedSize(16 * TMelangeurView::Scale + 1, TMelangeurView::Scale + 1);
}

void TMelangeurColours::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TZBitmap* mixer = dm_.Doc().MixerImage.get();
  // Without a mixer the strip is still drawn, with a default palette, so a colour can be chosen
  // before one exists.
  const TPalArray pal = RasterHoldsData(mixer) ? mixer->GetPalette() : TPalArray{};
  const int s = TMelangeurView::Scale;
  for (int i = 0; i < 16; ++i) {
    p.fillRect(i * s, 0, s, s, MelangeurColour(pal, i));
    p.setPen(Qt::black);
    p.drawRect(i * s, 0, s, s);
  }
  p.setPen(QPen(Qt::white, 2));
  // Drawn after the 16 cells so that the next cell's fill cannot cover the frame of the chosen
  // one.
  p.drawRect(view_.Colour * s + 2, 2, s - 4, s - 4);
}

void TMelangeurColours::mousePressEvent(QMouseEvent* e) {
  const int i = int(e->position().x()) / TMelangeurView::Scale;
  // The widget is one pixel wider than its 16 cells: a press at 16 * Scale gives 16, which is no
  // colour.
  if (i < 0 || i >= 16) return;
  view_.Colour = i;
  // The strip alone is repainted, because the view does not display the chosen colour.
  update();
}

TMelangeurForm::TMelangeurForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  // The copy is needed because edits change the bitmap in place; a second pointer to it would
  // change along with them. If there is no mixer, opened_ stays null, and cancelling also removes
  // one created by ResetBtnClick().
  if (TZBitmap* mixer = dm.Doc().MixerImage.get(); RasterHoldsData(mixer)) opened_ = mixer->Clone(mmMemory, "", true);
  // Without a copy the mixer itself stays, whatever "Annuler" does.
  if (!opened_) opened_ = dm.Doc().MixerImage;
  // Has to be read before the first edit sets the flag. A document that was already modified stays
  // so after cancelling.
  openedModified_ = dm.Modified();
  setObjectName("MelangeurForm");
  FollowLanguage(this, "MelangeurForm", "Caption", "Melangeur Weft", "windowTitle");
  auto* box = new QVBoxLayout(this);
  Z = new TMelangeurView(dm, this);
  ColorGrid1 = new TMelangeurColours(dm, *Z, this);
  box->addWidget(Z);
  box->addWidget(ColorGrid1);
  auto* files = new QHBoxLayout;
  auto* reset = Following(new QPushButton(this), "MelangeurForm", "ResetBtn", "Initialiser");
  reset->setObjectName("ResetBtn");
  auto* save = Following(new QPushButton(this), "MelangeurForm", "SaveBtn", "Sauver");
  save->setObjectName("SaveBtn");
  auto* open = Following(new QPushButton(this), "MelangeurForm", "OpenBtn", "Ouvrir");
  open->setObjectName("OpenBtn");
  files->addWidget(reset);
  files->addWidget(save);
  files->addWidget(open);
  files->addStretch();
  box->addLayout(files);
  auto* row = new QHBoxLayout;
  auto* ok = Following(new QPushButton(this), "MessageForm", "OK", "OK");
  ok->setObjectName("OKBtn");
  auto* cancel = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  cancel->setObjectName("CancelBtn");
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  box->addLayout(row);
  connect(reset, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(open, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Besides the cancel button, QDialog also comes here for Escape and for closing the window, so
// those undo the edits too.
void TMelangeurForm::reject() {
  // Edits go to the fabric's mixer as they are made.
  dm_.Doc().MixerImage = opened_;
  dm_.SetModified(openedModified_);
  QDialog::reject();
}

void TMelangeurForm::ResetBtnClick() {
  // A reference to the document's own pointer, so a bitmap created here belongs to the document at
  // once.
  auto& mixer = dm_.Doc().MixerImage;
  if (!mixer) mixer = std::make_shared<TZBitmap>();
  ResetMixerImage(*mixer);
  dm_.SetModified(true);
  Z->update();
  // The strip is repainted too, since its colours come from the mixer's palette.
  ColorGrid1->update();
}

void TMelangeurForm::SaveBtnClick() {
  const TZBitmap* mixer = dm_.Doc().MixerImage.get();
  // There is nothing to write without picture data, so no file name is asked for.
  if (!RasterHoldsData(mixer)) return;
  TFileDialogRequest request;
  request.Title = MelangeurText("SaveTitle", "Sauver melangeur");
  request.Filter = "Windows Bitmap|*.bmp";
  request.DefaultExt = "bmp";
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto path = UI().AskFileName(request);
  if (!path) return;
  if (!SaveMixerFile(*path, *mixer))
    UI().ShowMessage(MelangeurText("SaveFailed", "Le mélangeur n'a pas pu être enregistré : ") + LastWriteError(),
                     TMsgKind::Error);
}

void TMelangeurForm::OpenBtnClick() {
  TFileDialogRequest request;
  request.Title = MelangeurText("OpenTitle", "Ouvrir Mélangeur");
  request.Filter = "Windows Bitmap|*.bmp";
  request.DefaultExt = "bmp";
  const auto path = UI().AskFileName(request);
  if (!path) return;
  // The file is loaded and checked before the document is touched; a rejected file leaves the
  // current mixer and the modified flag as they were.
  auto picture = LoadMixerFile(*path);
  if (!picture) {
    UI().ShowMessage(MelangeurText("BadFile", "Le fichier ") + ExtractFileName(*path) +
                         MelangeurText("BadFileEnd", " n'est pas un mélangeur (image 8 bits de 17 x 16 cases) !"),
                     TMsgKind::Warning);
    return;
  }
  // Replaces the document's pointer rather than the bitmap's contents. The copy in opened_ is
  // unaffected, so cancelling undoes the loading as well.
  dm_.Doc().MixerImage = std::move(picture);
  dm_.SetModified(true);
  Z->update();
  ColorGrid1->update();
}
