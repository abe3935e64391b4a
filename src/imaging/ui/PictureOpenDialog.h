// The picture commands' open dialog: Qt's own (not the desktop's) file
// dialog with a preview pane beside the list, which shows the picture under
// the cursor, its size and the two texts the picture formats give (the
// fabric's kind and version, a design's colour count).
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QString>

class QLabel;

// What the pane shows of one file; Image is null when it is no picture.
struct TPicturePreview {
  QImage Image;
  QString Size;
  QString Info1;
  QString Info2;
};

// Read through Qt's image reader, which knows the registered formats too.
TPicturePreview ReadPicturePreview(const QString& fileName);

class TPictureOpenDialog : public QFileDialog {
  Q_OBJECT
public:
  TPictureOpenDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

  // Shows the file in the pane (also what the list's cursor does).
  void ShowPreview(const QString& fileName);
  const TPicturePreview& Preview() const { return preview_; }

private:
  QLabel* picture_ = nullptr;
  QLabel* size_ = nullptr;
  QLabel* info1_ = nullptr;
  QLabel* info2_ = nullptr;
  TPicturePreview preview_;
};
