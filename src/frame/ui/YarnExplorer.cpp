/*
 * Shows one folder of yarn files as a thumbnail list and wires the yarn commands of the main
 * window to it. Entering a folder saves the old album, loads the new one and lists the entries;
 * files the album does not know go to a single worker thread, whose pictures return to the GUI
 * thread through queued calls. A generation number ties each result to its listing, and raising it
 * makes older work void. Attach must run before the browser is used, and Detach ends the use of
 * the document.
 */
#include "frame/ui/YarnExplorer.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "document/DM.h"
#include "document/formats/YarnFile.h"
#include "imaging/DibImage.h"
#include "imaging/zview/ui/ZCursors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

constexpr int YarnDragCursorId = 999;
constexpr int YarnThumbSize = 32;
constexpr char YarnAlbumMagic[8] = {'V', 'W', 'Y', 'A', 'L', 'B', 'U', 'M'};
constexpr quint32 YarnAlbumVersion = 1;
// Caps the entry count read from a file at 1,048,576, so a damaged header cannot drive the read
// loop further.
constexpr quint32 YarnAlbumMaxEntries = 1u << 20;
constexpr int YarnPathRole = Qt::UserRole;
// List items carry both roles; the folder flag decides between entering on a double click and
// dragging.
constexpr int YarnFolderRole = Qt::UserRole + 1;

QString YarnExplorerQ(const std::string& s) { return QString::fromStdString(s); }

// An empty folder stays empty, since a lone slash would mean the root of the file system.
QString YarnExplorerWithSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  return folder;
}

}  // namespace

QPixmap MakeBitmapDragCursor(const QImage& preview) {
  QPixmap picture = QPixmap::fromImage(preview);
  // The same picture serves as the registered cursor and as the drag's pixmap, both with the hot
  // spot at the top left corner.
  InstallScreenCursor(YarnDragCursorId, QCursor(picture, 0, 0));
  return picture;
}

// Also runs on the worker thread, so it stays with QImage; a QPixmap belongs to the GUI thread. A
// null image stands for every failure, an absent preview included.
QImage YarnThumbnail(const QString& path) {
  TDibImage preview;
  if (!ReadYarnFilePreview(path.toStdString(), preview)) return {};
  std::vector<std::uint8_t> bmp;
  if (!preview.SaveToBitmap(bmp)) return {};
  QImage image = QImage::fromData(bmp.data(), int(bmp.size()), "BMP");
  if (image.isNull()) return {};
  // Only shrinks: 64 by 48 becomes 32 by 24, while 20 by 10 stays as it is.
  if (image.width() > YarnThumbSize || image.height() > YarnThumbSize)
    image = image.scaled(YarnThumbSize, YarnThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- album ----

QString TYarnAlbum::FileFor(const QString& cacheRoot, const QString& folder) {
  // The hash turns a path of any length into a directory name of 40 hex digits. The path is
  // normalised first, so a trailing slash does not lead to a second album for the same folder.
  const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha1).toHex();
  return YarnExplorerWithSlash(cacheRoot) + "YarnAlbums/" + QString::fromLatin1(key) + "/yarn.album";
}

bool TYarnAlbum::Load(const QString& file) {
  // Emptied before anything can fail, so a missing or damaged album simply means that the
  // thumbnails are made again.
  Entries.clear();
  Modified = false;
  auto bytes = ReadFileBytes(file.toStdString(), std::uint64_t(256) << 20);
  if (!bytes) return false;
  QByteArray data(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
  QDataStream in(data);
  // Version and byte order are fixed here and in Save, so the album does not depend on the Qt
  // release or the machine that wrote it.
  in.setVersion(QDataStream::Qt_6_0);
  in.setByteOrder(QDataStream::LittleEndian);
  char magic[8] = {};
  if (in.readRawData(magic, 8) != 8 || !std::equal(magic, magic + 8, YarnAlbumMagic)) return false;
  quint32 version = 0, count = 0;
  in >> version >> count;
  if (in.status() != QDataStream::Ok || version != YarnAlbumVersion || count > YarnAlbumMaxEntries) return false;
  // Entries are gathered apart and moved in at the end; a file that breaks off halfway leaves no
  // partial album.
  QHash<QString, TYarnAlbumEntry> read;
  for (quint32 i = 0; i < count; ++i) {
    QString name;
    TYarnAlbumEntry e;
    in >> name >> e.Size >> e.ModifiedMs >> e.Png;
    if (in.status() != QDataStream::Ok) return false;
    read.insert(name, std::move(e));
  }
  // Bytes after the last entry mean that the count and the contents disagree, and the whole file
  // is refused.
  if (!in.atEnd()) return false;
  Entries = std::move(read);
  return true;
}

bool TYarnAlbum::Save(const QString& file) const {
  QByteArray data;
  {
    // Writes what Load reads, in the same order: magic, version, count, then name, size, time and
    // PNG for each entry. A change of layout needs a new version number.
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData(YarnAlbumMagic, 8);
    out << YarnAlbumVersion << quint32(Entries.size());
    for (auto it = Entries.begin(); it != Entries.end(); ++it)
      out << it.key() << it->Size << it->ModifiedMs << it->Png;
  }
  const std::string path = file.toStdString();
  // Each album has a directory of its own, which does not exist before the first save.
  if (!ForceDirectories(ExtractFileDir(path))) return false;
  return WriteFileAtomic(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                             std::size_t(data.size())));
}

// ---- list ----

TYarnThumbList::TYarnThumbList(QWidget* parent) : QListWidget(parent) {
  setObjectName("VET1");
  setViewMode(QListView::IconMode);
  setIconSize(QSize(YarnThumbSize, YarnThumbSize));
  setGridSize(QSize(76, 62));
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setWordWrap(true);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Names are not edited here, and the list takes no drops of its own drags.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own item drag stays off; the mouse handlers below recognise the drag and hand it to
  // DragStarts.
  setDragEnabled(false);
  setAcceptDrops(false);
}

void TYarnThumbList::mousePressEvent(QMouseEvent* e) {
  // The base class goes first because it selects the item under the pointer, and the test below
  // looks at that selection.
  QListWidget::mousePressEvent(e);
  pressPos_.reset();
  if (e->button() != Qt::LeftButton) return;
  QListWidgetItem* item = currentItem();
  if (item && item->isSelected() && HasYarnExtension(item->data(YarnPathRole).toString().toStdString()))
    pressPos_ = e->position().toPoint();
}

void TYarnThumbList::mouseMoveEvent(QMouseEvent* e) {
  if (pressPos_ && (e->buttons() & Qt::LeftButton)) {
    const QPoint d = e->position().toPoint() - *pressPos_;
    // Three pixels along either axis start the drag: a move of (2, 2) does not, (3, 0) does.
    if (std::abs(d.x()) >= 3 || std::abs(d.y()) >= 3) {
      // Disarmed before the callback, since a running drag processes events and one press must not
      // start a second drag.
      pressPos_.reset();
      if (DragStarts) DragStarts();
      return;
    }
    // Small moves of an armed press are swallowed, so the base class cannot change the selection
    // before the drag begins.
    return;
  }
  QListWidget::mouseMoveEvent(e);
}

void TYarnThumbList::mouseReleaseEvent(QMouseEvent* e) {
  pressPos_.reset();
  QListWidget::mouseReleaseEvent(e);
  // Called after the base class, when the selection has settled; SelectionReleased reads it.
  if (Released) Released();
}

// ---- explorer ----

TYarnExplorer::TYarnExplorer(const QString& cacheRoot, QWidget* parent)
    : QWidget(parent), cacheRoot_(cacheRoot), list_(new TYarnThumbList(this)), watcher_(new QFileSystemWatcher(this)),
      changeTimer_(new QTimer(this)) {
  setObjectName("YarnExplorer");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  // With one thread, a new listing's job waits until the outdated one has noticed its old
  // generation and left.
  pool_.setMaxThreadCount(1);
  RunDrag = [](QDrag& drag) { drag.exec(Qt::CopyAction); };
  list_->DragStarts = [this] { StartYarnDrag(); };
  list_->Released = [this] { SelectionReleased(); };
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The path is taken out of the item first, because entering a folder clears the list and
    // deletes that item.
    if (item->data(YarnFolderRole).toBool()) EnterFolder(item->data(YarnPathRole).toString());
  });
  changeTimer_->setSingleShot(true);
  // Each change restarts the timer, so a burst ends in one listing: changes at 0, 100 and 150 ms
  // give a single run at 350 ms.
  changeTimer_->setInterval(200);
  connect(changeTimer_, &QTimer::timeout, this, [this] { Enumerate(); });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changeTimer_->start(); });
}

TYarnExplorer::~TYarnExplorer() {
  // The order matters: the new generation makes the worker stop at its next file, clear drops jobs
  // not yet started, and the wait keeps this object alive while the worker still uses it. The
  // album is saved last, with the thumbnails delivered so far.
  ++generation_;
  pool_.clear();
  pool_.waitForDone();
  SaveAlbum();
}

void TYarnExplorer::Attach(TDM& dm) {
  // Only the address is kept, so the document must outlive this link or Detach must be called
  // first.
  dm_ = &dm;
  browser_ = std::make_unique<TYarnBrowser>(dm);
  browser_->RootChanged = [this](const std::string& root) { SetRoot(YarnExplorerQ(root)); };
  if (startupRoot_) ScanAtStartup(*startupRoot_);
}

void TYarnExplorer::Detach() {
  // The browser was built on the document, so it goes before the pointer is dropped.
  browser_.reset();
  dm_ = nullptr;
}

void TYarnExplorer::ScanAtStartup(const std::string& folder) {
  startupRoot_ = folder;
  if (!browser_) return;
  startupRoot_.reset();
  SetRoot(YarnExplorerQ(folder));
  browser_->YarnExplorerRoot = folder;
  browser_->ScanYarnFolder();
}

void TYarnExplorer::SetRoot(const QString& folder) {
  // The root is remembered apart from the shown folder, because Enumerate offers the way up only
  // below it.
  root_ = YarnExplorerWithSlash(folder);
  EnterFolder(root_);
}

void TYarnExplorer::EnterFolder(const QString& folder) {
  // Must come before folder_ changes: AlbumFile derives its name from folder_, and the old
  // thumbnails would otherwise go into the new folder's album.
  SaveAlbum();
  // Only the shown folder is watched. The test avoids the warning Qt prints when removePaths gets
  // an empty list.
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  folder_ = YarnExplorerWithSlash(QDir::cleanPath(folder));
  album_.Load(AlbumFile());
  if (QFileInfo(folder_).isDir()) watcher_->addPath(folder_);
  Enumerate();
}

QString TYarnExplorer::AlbumFile() const { return folder_.isEmpty() ? QString() : TYarnAlbum::FileFor(cacheRoot_, folder_); }

void TYarnExplorer::SaveAlbum() {
  if (!album_.Modified || folder_.isEmpty()) return;
  // After a failed write the flag stays set, so the next call tries again.
  if (album_.Save(AlbumFile())) album_.Modified = false;
}

void TYarnExplorer::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (enumerateWhenShown_) Enumerate();
}

void TYarnExplorer::Enumerate() {
  if (!isVisible()) {
    // A hidden list reads nothing from disk; showEvent makes up for it, with one listing however
    // many requests came in.
    enumerateWhenShown_ = true;
    return;
  }
  enumerateWhenShown_ = false;
  // From here on the results of earlier listings are out of date; ThumbnailReady drops those still
  // queued.
  const quint64 generation = ++generation_;
  pool_.clear();
  // Dropped results no longer count down, so the counter has to start afresh.
  pending_ = 0;
  list_->clear();
  if (folder_.isEmpty()) return;
  TYarnFilter filter = browser_ ? browser_->CurrentFilter() : TYarnFilter{};
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  // Until its thumbnail comes, and for a yarn without a preview.
  const QIcon blankIcon = style()->standardIcon(QStyle::SP_FileIcon);

  // The way up exists only below the root: with root /yarns/, the folder /yarns/wool/ gets an
  // entry to /yarns and the root itself gets none. The closing slash keeps /yarns2/ from passing
  // as a subfolder.
  if (!root_.isEmpty() && QDir::cleanPath(folder_) != QDir::cleanPath(root_) && folder_.startsWith(root_)) {
    auto* up = new QListWidgetItem(folderIcon, "..", list_);
    up->setData(YarnPathRole, QFileInfo(QDir::cleanPath(folder_)).path());
    up->setData(YarnFolderRole, true);
  }
  QDir dir(folder_);
  const QFileInfoList entries = dir.entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                  QDir::DirsFirst | QDir::Name);
  struct TJob {
    QString Name, Path;
    qint64 Size, Modified;
  };
  std::vector<TJob> jobs;
  std::vector<std::string> warnings;
  for (const QFileInfo& info : entries) {
    const QString path = info.filePath();
    if (info.isDir()) {
      auto* item = new QListWidgetItem(folderIcon, info.fileName(), list_);
      item->setData(YarnPathRole, path);
      item->setData(YarnFolderRole, true);
      continue;
    }
    if (!YarnFilePassesFilter(path.toStdString(), filter, &warnings)) continue;
    auto* item = new QListWidgetItem(blankIcon, info.completeBaseName(), list_);
    item->setData(YarnPathRole, path);
    item->setData(YarnFolderRole, false);
    item->setToolTip(info.fileName());
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    auto cached = album_.Entries.constFind(info.fileName());
    // Size and time must both match, or the file counts as changed and its picture is made again.
    if (cached != album_.Entries.constEnd() && cached->Size == info.size() && cached->ModifiedMs == modified) {
      QPixmap thumb;
      // An entry without PNG data records a yarn that gave no picture: it keeps the blank icon and
      // is not tried again until the file changes.
      if (!cached->Png.isEmpty() && thumb.loadFromData(cached->Png, "PNG")) item->setIcon(QIcon(thumb));
      continue;
    }
    jobs.push_back({info.fileName(), path, info.size(), modified});
  }
  // What the scan just before showed is not shown twice.
  if (browser_)
    std::erase_if(warnings, [&](const std::string& w) {
      return std::find(browser_->LastWarnings.begin(), browser_->LastWarnings.end(), w) != browser_->LastWarnings.end();
    });
  if (!warnings.empty() && dm_) dm_->NotifyObservers([&](IFabricObserver& o) { o.ShowLoadWarnings(warnings); });
  if (jobs.empty()) return;
  pending_ = int(jobs.size());
  pool_.start([this, generation, jobs = std::move(jobs)] {
    for (const TJob& job : jobs) {
      // Checked before each file, so an outdated job finishes at most the picture it is working
      // on.
      if (generation_ != generation) return;
      QImage image = YarnThumbnail(job.Path);
      // The worker touches neither the list nor the album; the queued call brings each picture to
      // the GUI thread, and Qt discards it if this object is gone by then.
      QMetaObject::invokeMethod(
          this, [this, generation, name = job.Name, image, size = job.Size, modified = job.Modified] {
            ThumbnailReady(generation, name, image, size, modified);
          },
          Qt::QueuedConnection);
    }
  });
}

void TYarnExplorer::ThumbnailReady(quint64 generation, const QString& name, const QImage& image, qint64 size,
                                   qint64 modified) {
  // A late result may belong to another folder and would otherwise end up in the wrong album.
  if (generation != generation_) return;
  --pending_;
  // Stored even when the image is null, with empty PNG data, so that the next listing does not
  // read the file again.
  TYarnAlbumEntry entry{size, modified, {}};
  if (!image.isNull()) {
    QBuffer buffer(&entry.Png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  album_.Entries.insert(name, entry);
  album_.Modified = true;
  if (image.isNull()) return;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    // Compares the file name with its extension, not the label: two files that differ only in
    // extension show the same label.
    if (!item->data(YarnFolderRole).toBool() && QFileInfo(item->data(YarnPathRole).toString()).fileName() == name) {
      item->setIcon(QIcon(QPixmap::fromImage(image)));
      break;
    }
  }
}

bool TYarnExplorer::DeleteAlbum() {
  const QString file = AlbumFile();
  if (file.isEmpty() || !QFileInfo::exists(file)) return false;
  // Only the shown folder's own album, and only inside the program's folder.
  const QString inside = QDir(cacheRoot_).canonicalPath() + "/YarnAlbums/";
  // The canonical path resolves links, so an album that really lies elsewhere fails the prefix
  // test below.
  const QString target = QFileInfo(file).canonicalFilePath();
  if (!target.startsWith(inside) || QFileInfo(target).fileName() != "yarn.album") return false;
  TBusyCursor busy;
  QFile::remove(target);
  // Memory is emptied along with the file; otherwise the next save would write the old thumbnails
  // back. The listing that follows makes them all again.
  album_.Entries.clear();
  album_.Modified = false;
  Enumerate();
  return true;
}

void TYarnExplorer::SelectionReleased() {
  if (!dm_) return;
  QListWidgetItem* item = list_->currentItem();
  // A folder, or no selection, clears the name, so an earlier yarn does not remain set as the
  // dragged one.
  dm_->DraggedYarnFile =
      item && item->isSelected() && !item->data(YarnFolderRole).toBool() ? item->data(YarnPathRole).toString().toStdString()
                                                                        : std::string();
}

bool TYarnExplorer::StartYarnDrag() {
  QListWidgetItem* item = list_->currentItem();
  if (!item || !item->isSelected() || item->data(YarnFolderRole).toBool()) {
    QApplication::beep();
    return false;
  }
  const QString path = item->data(YarnPathRole).toString();
  if (dm_) dm_->DraggedYarnFile = path.toStdString();
  if (!QFileInfo(path).isFile() || !HasYarnExtension(path.toStdString())) return false;
  // Read from the file rather than taken from the list, whose icon may still be the blank one. A
  // yarn without a preview cannot be dragged.
  const QImage preview = YarnThumbnail(path);
  if (preview.isNull()) return false;
  QDrag drag(this);
  auto* mime = new QMimeData;
  mime->setData(YarnDragMimeType, path.toUtf8());
  // The drag takes ownership of the mime data.
  drag.setMimeData(mime);
  drag.setPixmap(MakeBitmapDragCursor(preview));
  drag.setHotSpot(QPoint(0, 0));
  RunDrag(drag);
  return true;
}

// ---- commands ----

namespace {

// Relies on the object name set in the constructor; the result is null when the window has no
// explorer.
TYarnExplorer* YarnExplorerOf(TMainWindow& form) { return form.findChild<TYarnExplorer*>("YarnExplorer"); }

// The four criteria as the sort box shows them.
TYarnFilter YarnExplorerBoxFilter(TMainWindow& form, const std::string& nameFilter) {
  TYarnFilter f;
  f.NameFilter = nameFilter;
  const struct {
    const char* op;
    const char* edit;
    const char* check;
    TYarnCriterion TYarnSearchCriteria::*field;
  } rows[] = {{"optitre", "TitreEdit", "titreCB", &TYarnSearchCriteria::Count},
              {"opCodeMat", "CodeMatEdit", "codematCB", &TYarnSearchCriteria::MaterialCode},
              {"opCodeCoul", "CodeCoulEdit", "CodeCoulCB", &TYarnSearchCriteria::ColourCode},
              {"opDescription", "DescriptionEdit", "DescriptionCB", &TYarnSearchCriteria::Description}};
  for (const auto& r : rows) {
    auto* op = form.findChild<QComboBox*>(r.op);
    auto* edit = form.findChild<QLineEdit*>(r.edit);
    auto* check = form.findChild<QCheckBox*>(r.check);
    // A row that lacks one of its three widgets is passed over, and its criterion keeps its
    // initial state.
    if (!op || !edit || !check) continue;
    TYarnCriterion& c = f.Criteria.*r.field;
    c.Active = check->isChecked();
    c.Operator = op->currentText().toStdString();
    c.Text = edit->text().toStdString();
  }
  // One ticked box is enough to turn the criteria on as a whole.
  f.CriteriaActive = f.Criteria.Count.Active || f.Criteria.MaterialCode.Active || f.Criteria.ColourCode.Active ||
                     f.Criteria.Description.Active;
  return f;
}

void YarnExplorerFillCompleter(TMainWindow& form, const TDM& dm) {
  auto* edit = form.findChild<QLineEdit*>("TriFilNameEdit");
  if (!edit) return;
  QCompleter* completer = edit->completer();
  if (!completer) {
    // Built once and owned by the edit; later calls only replace the list of names.
    completer = new QCompleter(new QStringListModel(edit), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    edit->setCompleter(completer);
  }
  QStringList names;
  for (const auto& f : dm.YarnFileList) names << YarnExplorerQ(ExtractFileName(f.Path));
  names.removeDuplicates();
  // The order must match the sorting declared for the completer, which searches the list on the
  // assumption that it is sorted without regard to case.
  names.sort(Qt::CaseInsensitive);
  static_cast<QStringListModel*>(completer->model())->setStringList(names);
}

}  // namespace

void AttachYarnExplorerCommands(TMainWindow& form, TDM& dm) {
  TYarnExplorer* explorer = YarnExplorerOf(form);
  if (!explorer) return;
  // Attach creates the browser, so it has to precede the access on the next line.
  explorer->Attach(dm);
  TYarnBrowser& browser = *explorer->Browser();
  // The criteria are read from the box when a scan or listing runs, not when they are ticked.
  browser.ReadFilter = [&form](TYarnFilter& f) { f = YarnExplorerBoxFilter(form, f.NameFilter); };
  browser.Scanned = [&form, &dm] { YarnExplorerFillCompleter(form, dm); };
  YarnExplorerFillCompleter(form, dm);

  TMainActions& A = form.Actions();
  // The actions can outlive the explorer; the guarded pointer turns null when it is deleted.
  QPointer<TYarnExplorer> guard(explorer);
  auto withBrowser = [guard](auto f) {
    return [guard, f](QAction* a) {
      // Both are tested because Detach removes the browser while the explorer lives on; a command
      // then does nothing.
      if (guard && guard->Browser()) RunGuarded([&] { f(*guard, *guard->Browser(), a); });
    };
  };
  // Shared through a pointer, so that copies of the handler see the same flag.
  auto shown = std::make_shared<bool>(false);  // YarnExplorerShown
  A.Attach("ActShowYarnLibrary", withBrowser([&form, &A, shown](TYarnExplorer&, TYarnBrowser& b, QAction* a) {
             TBusyCursor busy;
             // Worked out before the flag is set on the next line, so it holds only for the first
             // showing.
             const bool first = a->isChecked() && !*shown;
             if (a->isChecked()) *shown = true;
             if (QDockWidget* panel = form.Panel("YarnToolbar")) panel->setVisible(a->isChecked());
             if (first && !b.Filter.NameFilter.empty()) A.Find("ActResetYarnFolder")->trigger();
           }));
  A.Attach("ActResetYarnFolder", withBrowser([&A](TYarnExplorer&, TYarnBrowser& b, QAction*) {
             // Other commands trigger this action too; while the library is not shown they change
             // the filter without starting a scan.
             if (A.Find("ActShowYarnLibrary")->isChecked()) b.ResetYarnFolder();
           }));
  A.Attach("ActCloseYarnFolder", withBrowser([&form, &A](TYarnExplorer& e, TYarnBrowser&, QAction*) {
             if (QDockWidget* panel = form.Panel("YarnToolbar")) panel->hide();
             e.SaveAlbum();
             A.Find("ActShowYarnLibrary")->setChecked(false);
           }));
  A.Attach("ActDeleteYarnCache", withBrowser([](TYarnExplorer& e, TYarnBrowser&, QAction*) { e.DeleteAlbum(); }));
  A.Attach("ActValidFiltre", withBrowser([&form, &A](TYarnExplorer&, TYarnBrowser& b, QAction*) {
             auto* edit = form.findChild<QLineEdit*>("TriFilNameEdit");
             // Typing alone does not filter: the text becomes the name filter only here, and the
             // reset then applies it.
             b.Filter.NameFilter = edit ? edit->text().toStdString() : std::string();
             A.Find("ActResetYarnFolder")->trigger();
           }));
  A.Attach("ActClearFilter", withBrowser([&form, &A](TYarnExplorer&, TYarnBrowser& b, QAction*) {
             if (auto* edit = form.findChild<QLineEdit*>("TriFilNameEdit")) edit->clear();
             b.Filter.NameFilter.clear();
             // Lets the emptied field be redrawn before the folder reset starts.
             QApplication::processEvents();
             A.Find("ActResetYarnFolder")->trigger();
           }));
  A.AttachUpdate("ActClearFilter", [guard](QAction* a) {
    a->setEnabled(guard && guard->Browser() && !guard->Browser()->Filter.NameFilter.empty());
  });
  A.Attach("ActUpdateYarns", withBrowser([](TYarnExplorer&, TYarnBrowser& b, QAction*) { b.UpdateYarns(); }));
  A.Attach("ActReloadYarn", withBrowser([](TYarnExplorer&, TYarnBrowser& b, QAction*) { b.ReloadYarnLibrary(); }));

  // The sort box's buttons.
  auto rescan = [guard] {
    if (!guard || !guard->Browser()) return;
    RunGuarded([&] {
      // The scan comes first, because Enumerate leaves out the warnings that the scan has just
      // reported.
      guard->Browser()->ScanYarnFolder();
      guard->Enumerate();
      guard->Browser()->FillEditorList();
    });
  };
  // With the explorer as context, the connection ends when the explorer is deleted.
  if (auto* find = form.findChild<QPushButton*>("FindBtn")) QObject::connect(find, &QPushButton::clicked, explorer, rescan);
  if (auto* clear = form.findChild<QPushButton*>("ClearFindBtn"))
    QObject::connect(clear, &QPushButton::clicked, explorer, [&form, rescan] {
      // The boxes are unticked before the rescan, which reads them anew and so runs without
      // criteria.
      for (auto name : {"titreCB", "codematCB", "CodeCoulCB", "DescriptionCB"})
        if (auto* c = form.findChild<QCheckBox*>(name)) c->setChecked(false);
      rescan();
    });
}

void DetachYarnExplorerCommands(TMainWindow& form) {
  // The handlers stay attached to their actions but find no browser from now on.
  if (TYarnExplorer* explorer = YarnExplorerOf(form)) explorer->Detach();
}
