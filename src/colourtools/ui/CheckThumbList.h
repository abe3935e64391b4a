// A small list of square thumbnails, each with a caption and a check mark:
// what the colourway wizard shows its samples in. Cleared, filled one
// thumbnail at a time, ticked by the user or by the selection actions.
#pragma once

#include <QImage>
#include <QListWidget>
#include <vector>

class TCheckThumbList : public QListWidget {
  Q_OBJECT
public:
  explicit TCheckThumbList(QWidget* parent = nullptr);

  // The side of the square pictures, in pixels.
  void SetThumbnailSize(int size);
  int ThumbnailSize() const { return size_; }
  void Clear();
  // details: the entry's tool tip (its number, size, date and comment).
  void AddThumbnail(const QImage& picture, const QString& caption, const QString& details = {});
  int Count() const { return count(); }
  int TickedCount() const;
  bool Ticked(int index) const;
  std::vector<bool> Ticks() const;
  void SetTicks(const std::vector<bool>& ticks);
  QImage Picture(int index) const;

signals:
  void TicksChanged();

private:
  void UpdateGrid();
  int size_ = 64;
  // The widest caption so far: the cells are made as wide as it and its check mark.
  int captionWidth_ = 0;
};
