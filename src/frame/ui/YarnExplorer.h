// The yarn panel ("YarnToolbar"): the yarn files of one folder as thumbnails
// of their preview pictures, made on a worker thread and kept per folder in
// a "yarn.album" file under the program's per-user folder; folders entered
// by double click; a yarn dragged onto a colourway slot. Also attaches the
// yarn folder commands, the sort box's buttons and the ribbon's name filter.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "frame/YarnBrowser.h"

class QDrag;
class QFileSystemWatcher;
class QTimer;
class TDM;
class TMainWindow;

// The drag of a yarn: its full path, UTF-8.
inline constexpr const char* YarnDragMimeType = "application/x-vexa-weave-yarn";

// The drag picture of a yarn (its preview), installed as screen cursor 999.
QPixmap MakeBitmapDragCursor(const QImage& preview);
// The preview of a yarn file scaled into 32 x 32; null when it has none.
QImage YarnThumbnail(const QString& path);

// The thumbnails of one folder by file name, each valid for the file's size
// and time. File layout, little-endian: "VWYALBUM", uint32 version 1, uint32
// count, then per entry the name (QDataStream QString), int64 size, int64
// time in ms since the epoch, and the PNG bytes (QDataStream QByteArray).
struct TYarnAlbumEntry {
  qint64 Size = 0;
  qint64 ModifiedMs = 0;
  QByteArray Png;
};
class TYarnAlbum {
public:
  // Where the album of folder lives under the cache root.
  static QString FileFor(const QString& cacheRoot, const QString& folder);
  // False, with the album empty, for a missing, damaged or newer file.
  bool Load(const QString& file);
  bool Save(const QString& file) const;
  QHash<QString, TYarnAlbumEntry> Entries;
  bool Modified = false;
};

// VET1: the thumbnail list. A drag starts 3 pixels from the press.
class TYarnThumbList : public QListWidget {
public:
  explicit TYarnThumbList(QWidget* parent = nullptr);
  std::function<void()> DragStarts;
  std::function<void()> Released;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  std::optional<QPoint> pressPos_;
};

class TYarnExplorer : public QWidget {
public:
  // cacheRoot: the program's per-user folder, with a trailing slash.
  TYarnExplorer(const QString& cacheRoot, QWidget* parent = nullptr);
  ~TYarnExplorer() override;

  void Attach(TDM& dm);
  void Detach();
  TYarnBrowser* Browser() const { return browser_.get(); }
  TYarnThumbList* List() const { return list_; }

  // The data module's start-up scan; run once a data module is attached.
  void ScanAtStartup(const std::string& folder);
  // A new root: shown and enumerated (while the panel is visible).
  void SetRoot(const QString& folder);
  QString Root() const { return root_; }
  QString ShownFolder() const { return folder_; }
  void EnterFolder(const QString& folder);
  // Lists the shown folder again; the thumbnails come later.
  void Enumerate();
  void SaveAlbum();
  QString AlbumFile() const;
  // The shown folder's album only; false when there was none.
  bool DeleteAlbum();
  // Thumbnails still to come from the worker.
  int PendingThumbnails() const { return pending_; }
  // A drag from the selected item; false when it is refused.
  bool StartYarnDrag();
  // Runs the drag; tests replace it.
  std::function<void(QDrag&)> RunDrag;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void ThumbnailReady(quint64 generation, const QString& name, const QImage& image, qint64 size, qint64 modified);
  void SelectionReleased();

  QString cacheRoot_;
  TYarnThumbList* list_;
  QFileSystemWatcher* watcher_;
  QTimer* changeTimer_;
  TDM* dm_ = nullptr;
  std::unique_ptr<TYarnBrowser> browser_;
  std::optional<std::string> startupRoot_;
  QString root_, folder_;
  TYarnAlbum album_;
  bool enumerateWhenShown_ = false;
  int pending_ = 0;
  std::atomic<quint64> generation_{0};
  QThreadPool pool_;
};

// The yarn folder commands, the sort box and the name filter on form's
// actions and widgets; the panel's explorer gets dm.
void AttachYarnExplorerCommands(TMainWindow& form, TDM& dm);
void DetachYarnExplorerCommands(TMainWindow& form);
