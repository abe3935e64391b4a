// The pane is added to the grid of the non-native dialog, to the right of
// its list; pictures are scaled into it, never enlarged.
#include "imaging/ui/PictureOpenDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>
#include <QtPlugin>

// The picture formats' plug-in, for every program that has this dialog.
Q_IMPORT_PLUGIN(TPictureFormatPlugin)

namespace {

// Serves as the label's fixed side and as the scaling limit in ShowPreview; with two different
// values, pictures would be cut off or leave a gap.
constexpr int PicturePaneSide = 200;

}  // namespace

// Returns an empty record for a folder, a missing file or an unreadable picture; callers tell by
// the null Image.
TPicturePreview ReadPicturePreview(const QString& fileName) {
  TPicturePreview p;
  if (!QFileInfo(fileName).isFile()) return p;
  QImageReader reader(fileName);
  // Lets the bytes choose the format, so a wrong extension does not mislead the reader.
  reader.setDecideFormatFromContent(true);
  QImage image;
  if (!reader.read(&image)) {
    // A registered file whose name says another format.
    QImageReader byContent(fileName);
    byContent.setDecideFormatFromContent(true);
    byContent.setFormat(QByteArray());
    if (!byContent.read(&image)) return p;
  }
  p.Image = image;
  // The text comes first because the image may be only a preview: a 200 x 100 image carrying "4000
  // x 2000" shows the latter. Images without the text show their own dimensions.
  p.Size = image.text("Size").isEmpty() ? QString("%1 x %2").arg(image.width()).arg(image.height()) : image.text("Size");
  p.Info1 = image.text("Info1");
  p.Info2 = image.text("Info2");
  return p;
}

TPictureOpenDialog::TPictureOpenDialog(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
    : QFileDialog(parent, caption, folder, filter) {
  // Must come before layout() is used below: a native dialog offers no grid to put the pane in.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
  auto* pane = new QGroupBox(tr("Preview"), this);
  auto* column = new QVBoxLayout(pane);
  picture_ = new QLabel(pane);
  picture_->setObjectName("PicturePreview");
  picture_->setFixedSize(PicturePaneSide, PicturePaneSide);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);
  size_ = new QLabel(pane);
  info1_ = new QLabel(pane);
  info2_ = new QLabel(pane);
  size_->setObjectName("PictureSize");
  info1_->setObjectName("PictureInfo1");
  info2_->setObjectName("PictureInfo2");
  column->addWidget(picture_);
  column->addWidget(size_);
  column->addWidget(info1_);
  column->addWidget(info2_);
  column->addStretch(1);
  // columnCount() is the first free column: in a grid of 3 columns and 4 rows the pane goes to
  // column 3 and spans all 4 rows. The cast gives null for another kind of layout, and then
  // nothing is added.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
  // Connected after the labels exist, since ShowPreview writes to them.
  connect(this, &QFileDialog::currentChanged, this, &TPictureOpenDialog::ShowPreview);
  // Room for the list beside the pane.
  resize(860, 480);
}

// Runs at each move of the cursor and reads the picture there and then. When there is none, the
// pane is emptied so that the last file's picture and texts do not stay beside the new name.
void TPictureOpenDialog::ShowPreview(const QString& fileName) {
  preview_ = ReadPicturePreview(fileName);
  if (preview_.Image.isNull()) {
    picture_->clear();
    size_->clear();
    info1_->clear();
    info2_->clear();
    return;
  }
  QImage shown = preview_.Image;
  // Testing both sides first keeps small pictures at their size: 800 x 400 becomes 200 x 100,
  // while 100 x 50 stays. preview_ keeps the unscaled image.
  if (shown.width() > PicturePaneSide || shown.height() > PicturePaneSide)
    shown = shown.scaled(PicturePaneSide, PicturePaneSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  picture_->setPixmap(QPixmap::fromImage(shown));
  size_->setText(preview_.Size);
  info1_->setText(preview_.Info1);
  info2_->setText(preview_.Info2);
}
