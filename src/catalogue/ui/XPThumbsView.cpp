// Painting goes into one off-screen buffer the size of the visible area,
// copied to the window in one go; only the visible cells are drawn, found
// by arithmetic from the scroll position. The builder's requests arrive as
// queued calls, so its thread never touches the widget.
#include "catalogue/ui/XPThumbsView.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

#include "catalogue/ThumbCacheFile.h"
#include "catalogue/ui/TBXButt.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Room for the two view buttons, 16 pixels each.
constexpr int ButtonPanelSize = 32;

}  // namespace

TXPThumbsView::TXPThumbsView(QWidget* parent) : QWidget(parent) {
  // Qt no longer erases the background before painting, so painting has to cover the whole visible
  // area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  TextSelected = palette().color(QPalette::HighlightedText);
  TSBrdColorSel = palette().color(QPalette::Highlight);
  Color = palette().color(QPalette::Base);
  font_ = QFont("Arial");
  font_.setPointSize(8);
  textH_ = ThumbTextHeight(FontPixelHeight(), viewNormal_);

  side_ = new QWidget(this);
  bar_ = new QScrollBar(Qt::Vertical, side_);
  // The bar never takes the focus, so keys stay with the view.
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setSingleStep(1);
  bar_->setPageStep(1);
  bar_->setRange(0, 0);
  connect(bar_, &QScrollBar::valueChanged, this, [this] { update(); });
  buttonPanel_ = new QWidget(side_);
  thumbsButton_ = new TTBXButt(buttonPanel_);
  detailButton_ = new TTBXButt(buttonPanel_);
  // Both buttons share one parent, so checking one unchecks the other. ScrollToIndex reads the
  // style back from them, which makes their state count and not just their look.
  for (TTBXButt* b : {thumbsButton_, detailButton_}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
  }
  thumbsButton_->SetGlyph(ThumbsViewGlyph());
  detailButton_->SetGlyph(DetailViewGlyph());
  thumbsButton_->setChecked(true);
  // setChecked does not raise clicked, so SetThumbsStyle can set a button without coming back
  // through ViewButtonClicked.
  connect(thumbsButton_, &QToolButton::clicked, this, [this] { ViewButtonClicked(vsThumbs); });
  connect(detailButton_, &QToolButton::clicked, this, [this] { ViewButtonClicked(vsDetail); });
  bandTimer_.setInterval(15);
  connect(&bandTimer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  BuildFolderGradient();
  LayoutChildren();
}

// The builder works on list_ and on this view, so it must have ended before either is destroyed.
// StopThumbThread is not used here because it would still call OnThumbsDone.
TXPThumbsView::~TXPThumbsView() {
  destroying_ = true;
  if (thread_) {
    list_.StopRequested = true;
    thread_->Terminate();
    thread_->WaitFor();
    thread_.reset();
  }
}

int TXPThumbsView::FontPixelHeight() const {
  // pixelSize is -1 for a font set in points. The size is then converted at 96 dots per inch: 8
  // points give 10.67, rounded to 11.
  if (font_.pixelSize() > 0) return font_.pixelSize();
  return int(std::nearbyint(font_.pointSizeF() * 96.0 / 72.0));
}

void TXPThumbsView::SetThumbFont(const QFont& font) {
  font_ = font;
  textH_ = ThumbTextHeight(FontPixelHeight(), viewNormal_, true);
  update();
}

void TXPThumbsView::SetHints(const QString& normal, const QString& detail) {
  thumbsButton_->setToolTip(normal);
  detailButton_->setToolTip(detail);
}

void TXPThumbsView::SetViewNormal(TViewNormalOpt v) {
  viewNormal_ = v;
  // The text height is part of a cell's height, so the grid and the scroll range have to follow.
  textH_ = ThumbTextHeight(FontPixelHeight(), viewNormal_);
  UpdateLayout();
  update();
}

void TXPThumbsView::SetFolderColors(QColor c5, QColor c6) {
  folder5_ = c5;
  folder6_ = c6;
  BuildFolderGradient();
}

void TXPThumbsView::SetThumbSizeW(int w) {
  thumbW_ = std::max(1, w);
  BuildFolderGradient();
}

void TXPThumbsView::SetThumbSizeH(int h) {
  thumbH_ = std::max(1, h);
  BuildFolderGradient();
}

// Makes a strip one pixel wide, running from folder6_ at the top to folder5_ at the bottom. A
// height of 111 gives 100 rows and n = 99; a channel going from 0 to 198 is then 50 * 198 / 99 =
// 100 in row 50. The lower limits of 1 avoid an empty image and a division by zero.
void TXPThumbsView::BuildFolderGradient() {
  const int rows = std::max(1, thumbH_ - 11);
  gradient_ = QImage(1, rows, QImage::Format_RGB888);
  const int n = std::max(1, rows - 1);
  for (int r = 0; r < rows; ++r) {
    auto ch = [&](int c6, int c5) { return std::clamp(c6 + r * (c5 - c6) / n, 0, 255); };
    gradient_.setPixelColor(0, r, QColor(ch(folder6_.red(), folder5_.red()), ch(folder6_.green(), folder5_.green()),
                                         ch(folder6_.blue(), folder5_.blue())));
  }
}

void TXPThumbsView::SetOptions(TThumbViewOptions options) {
  // The horizontal layout has no view buttons, whatever the caller asks for.
  if (layout_ == tlHorizontal) options.Exclude(toViewButtons);
  list_.Options = options;
  setFocusPolicy(options.Has(toCanFocused) ? Qt::StrongFocus : Qt::NoFocus);
  LayoutChildren();
  UpdateLayout();
  update();
}

void TXPThumbsView::SetThumbsStyle(TThumbsStyle style) {
  // The button must follow the style, or the next ScrollToIndex would set the old style again.
  style_ = style;
  (style == vsThumbs ? thumbsButton_ : detailButton_)->setChecked(true);
  UpdateLayout();
  update();
}

void TXPThumbsView::SetThumbLayout(TThumbLayout layout) {
  layout_ = layout;
  bar_->setOrientation(layout == tlHorizontal ? Qt::Horizontal : Qt::Vertical);
  // The option is removed for good: going back to the vertical layout does not bring the buttons
  // back until SetOptions sets it.
  if (layout == tlHorizontal) list_.Options.Exclude(toViewButtons);
  LayoutChildren();
  UpdateLayout();
  update();
}

// Puts the side strip along the right or the bottom edge and shares it between bar and buttons. In
// a vertical view 300 pixels high with buttons, the bar gets 268 and the panel starts at 268.
void TXPThumbsView::LayoutChildren() {
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const bool buttons = list_.Options.Has(toViewButtons);
  buttonPanel_->setVisible(buttons);
  if (layout_ == tlHorizontal) {
    side_->setGeometry(0, height() - sb, width(), sb);
    const int panel = buttons ? ButtonPanelSize : 0;
    bar_->setGeometry(0, 0, width() - panel, sb);
    buttonPanel_->setGeometry(width() - ButtonPanelSize, 0, ButtonPanelSize, sb);
    thumbsButton_->setGeometry(0, 0, 16, sb);
    detailButton_->setGeometry(16, 0, 16, sb);
  } else {
    side_->setGeometry(width() - sb, 0, sb, height());
    const int panel = buttons ? ButtonPanelSize : 0;
    bar_->setGeometry(0, 0, sb, height() - panel);
    buttonPanel_->setGeometry(0, height() - ButtonPanelSize, sb, ButtonPanelSize);
    thumbsButton_->setGeometry(0, 0, sb, 16);
    detailButton_->setGeometry(0, 16, sb, 16);
  }
}

// Worked out anew from the current size, options and count at each call, so there is no stored
// grid to go stale here. It must run on the widget's own thread.
TThumbGrid TXPThumbsView::Grid() const {
  TThumbGridInput in;
  in.ClientWidth = width();
  in.ClientHeight = height();
  in.ScrollBarSize = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  in.ButtonPanel = list_.Options.Has(toViewButtons) && layout_ == tlVertical ? ButtonPanelSize : 0;
  in.Layout = layout_;
  in.Style = style_;
  in.ThumbSizeW = thumbW_;
  in.ThumbSizeH = thumbH_;
  in.ThbFrameOffset = ThbFrameOffset;
  in.ThbBorderOffset = ThbBorderOffset;
  in.ThbOffset = ThbOffset;
  in.TextH = textH_;
  in.Count = list_.Count();
  return ComputeThumbGrid(in);
}

void TXPThumbsView::UpdateLayout() {
  const TThumbGrid g = Grid();
  // Changing the range can move the value; the signal is held back, so callers ask for the repaint
  // themselves. A page of 0 falls back to the bar length, and the step is at least 1.
  const QSignalBlocker block(bar_);
  bar_->setRange(0, g.Highest);
  bar_->setPageStep(std::max(1, g.Page ? g.Page : g.BarLength));
  bar_->setSingleStep(g.SmallChange);
  if (bar_->value() > g.Highest) bar_->setValue(g.Highest);
}

int TXPThumbsView::ScrollPosition() const { return bar_->value(); }

void TXPThumbsView::SetScrollPos(int pos) {
  bar_->setValue(std::clamp(pos, 0, bar_->maximum()));
  update();
}

void TXPThumbsView::ScrollToIndex(int index) {
  // The range must be current first, because SetScrollPos limits the position to the bar's maximum
  // and an old, shorter range would cut it off.
  UpdateLayout();
  SetScrollPos(ThumbScrollPosFor(Grid(), index));
  style_ = thumbsButton_->isChecked() ? vsThumbs : vsDetail;
  update();
}

void TXPThumbsView::ScrollIntoView(int index) {
  const TThumbGrid g = Grid();
  SetScrollPos(ThumbScrollIntoView(g, index, ScrollPosition(), g.Horizontal ? width() : height()));
}

void TXPThumbsView::UpdateView() {
  backgroundDirty_ = true;
  ScrollToIndex(list_.FirstVisibleIndex);
  update();
}

void TXPThumbsView::ViewButtonClicked(TThumbsStyle style) {
  style_ = style;
  // The cells change size with the style, so the view scrolls back to the entry that was first
  // visible.
  ScrollToIndex(list_.FirstVisibleIndex);
  update();
}

void TXPThumbsView::RaiseUpdate() {
  if (OnUpdate) OnUpdate(*this, list_.SelectedCount, list_.SelectedSize);
}

void TXPThumbsView::RaiseProgress(const std::string& name, int value, int current) {
  if (OnProgress) OnProgress(this, name, value, current);
}

// ----- builder -----

void TXPThumbsView::StartThumbThread() {
  // No builder may be running here: callers stop it first or check that thread_ is null. Settings,
  // size and grid are taken on this thread before the builder starts, and OnThumbsStart gets the
  // thread object before it runs.
  list_.FirstVisibleIndex = 0;
  thumbsDone_ = false;
  TThumbBuildSettings s;
  s.ThumbSizeW = thumbW_;
  s.ThumbSizeH = thumbH_;
  s.JPEGComp = JPEGComp;
  s.Sharpen = list_.Options.Has(toDoSharpen);
  s.SmartUpdate = list_.Options.Has(toSmartUpdate);
  clientW_ = width();
  clientH_ = height();
  builderGrid_ = Grid();
  ++threadGeneration_;
  thread_ = std::make_unique<ThumbThread>(list_, *this, s);
  if (OnThumbsStart) OnThumbsStart(thread_.get());
  thread_->Start();
}

void TXPThumbsView::StopThumbThread() {
  if (!thread_) return;
  // Asks the builder to stop and waits until it has. Callers must not hold list_.Lock, or a
  // builder waiting for that lock would never end.
  list_.StopRequested = true;
  thread_->Terminate();
  thread_->WaitFor();
  ThumbThreadEnded();
}

void TXPThumbsView::ThumbThreadEnded() {
  thumbsDone_ = true;
  // thread_ is emptied before the handler runs, so OnThumbsDone sees no builder and may cause a
  // new one to start. The new generation makes an Ended call still in the queue worthless.
  std::unique_ptr<ThumbThread> ended = std::move(thread_);
  ++threadGeneration_;
  if (ended) ended->WaitFor();
  if (OnThumbsDone) OnThumbsDone(*this);
}

void TXPThumbsView::PostRepaint() {
  QMetaObject::invokeMethod(this, [this] {
    if (!destroying_) update();
  }, Qt::QueuedConnection);
}

void TXPThumbsView::PostProgress(int percent) {
  QMetaObject::invokeMethod(this, [this, percent] {
    // A percentage that arrives after the builder was stopped is dropped. The null sender and
    // empty name set it apart from RaiseProgress, which passes the view.
    if (thread_ && OnProgress) OnProgress(nullptr, std::string(), percent, 0);
  }, Qt::QueuedConnection);
}

void TXPThumbsView::Ended() {
  // The number is taken when the call is queued and compared when it runs. If builder 3 has queued
  // its end and is then stopped, the number is 4, or 5 once another has started, so the late call
  // cannot end the new builder.
  const int generation = threadGeneration_;
  QMetaObject::invokeMethod(this, [this, generation] {
    if (generation != threadGeneration_ || !thread_ || !thread_->Finished()) return;
    ThumbThreadEnded();
    // Files added after the builder's last look at the list would wait for
    // the next folder: a builder takes them up now.
    bool pending = false;
    {
      std::lock_guard lock(list_.Lock);
      for (const auto& e : list_.Entries) pending = pending || !e->ThumbDone;
    }
    if (pending && !destroying_) StartThumbThread();
  }, Qt::QueuedConnection);
}

bool TXPThumbsView::GetImage(ThumbThread& sender, TThumbPicture& image, const std::string& fileName,
                             std::string& comment, TDateTime& date, int& width, int& height) {
  // The result only tells whether a handler is set, not whether it delivered a picture. The call
  // is direct, so the handler runs on the caller's thread.
  if (!OnGetImage) return false;
  OnGetImage(sender, image, fileName, comment, date, width, height);
  return true;
}

// ----- folders -----

void TXPThumbsView::SetDirectory(const std::string& folder) {
  StopThumbThread();
  if (list_.Options.Has(toUseCache)) {
    // The cache path is derived from list_.Directory, so the old folder is saved before the name
    // changes. With the cache in use, an empty name saves and leaves the list as it is.
    SaveCache();
    if (folder.empty()) return;
    list_.Directory = IncludeTrailingSlash(folder);
    LoadFolderWithCache();
    // The refresh may have started a builder by now, so the folder list is changed under the lock.
    std::lock_guard lock(list_.Lock);
    list_.AddFolder(list_.Directory);
    return;
  }
  LoadFolder(folder);
}

void TXPThumbsView::Clear() {
  StopThumbThread();
  {
    std::lock_guard lock(list_.Lock);
    list_.Directory.clear();
    list_.Entries.clear();
    list_.SelectedCount = 0;
    list_.SelectedSize = 0;
    list_.ThumbIndex = -1;
    list_.SelectedFile.clear();
  }
  bar_->setValue(0);
  UpdateLayout();
  update();
}

void TXPThumbsView::LoadFolder(const std::string& folder) {
  if (folder.empty()) {
    Clear();
    return;
  }
  {
    std::lock_guard lock(list_.Lock);
    list_.ClearAll();
    list_.Directory = IncludeTrailingSlash(folder);
  }
  // The handlers are called outside the lock, here with the emptied list and below with the new
  // count.
  RaiseUpdate();
  {
    std::lock_guard lock(list_.Lock);
    list_.ScanFolder();
    list_.SortEntries();
  }
  bar_->setValue(0);
  UpdateLayout();
  update();
  RaiseProgress("Adding files...", -1, list_.Count());
  if (!thread_) StartThumbThread();
}

void TXPThumbsView::LoadFolderWithCache() {
  StopThumbThread();
  {
    std::lock_guard lock(list_.Lock);
    // The name is copied because the list is emptied completely before the cache is read into it.
    const std::string dir = list_.Directory;
    list_.ClearAll();
    list_.Directory = dir;
  }
  if (list_.Directory.empty()) return;
  const std::string path = CachePath();
  // LoadCacheFile normally leaves a builder running. RefreshFromDisk below stops it, notes that it
  // ran and starts one again even if no file has changed.
  if (FileExists(path)) LoadCacheFile(path);
  {
    std::lock_guard lock(list_.Lock);
    // A cache copied or moved with its folder still names the folder it was
    // made in: its entries are this folder's, and the refresh checks them.
    if (!list_.Folders.empty() && list_.Folders[0] != list_.Directory) list_.Folders[0] = list_.Directory;
    // The refresh's builder reads the folder list: the folder must be in it.
    list_.AddFolder(list_.Directory);
    list_.SortEntries();
  }
  bar_->setValue(0);
  UpdateLayout();
  update();
  RefreshFromDisk();
}

void TXPThumbsView::RefreshFromDisk() {
  // Must be read before the stop, which empties thread_. A builder that was interrupted is started
  // again at the end, even without changes on disk.
  const bool wasRunning = bool(thread_);
  StopThumbThread();
  bool addedOrChanged = false, changed = false;
  {
    std::lock_guard lock(list_.Lock);
    changed = list_.RefreshEntries(addedOrChanged);
    list_.RenumberEntries();
  }
  ChangeSelection(6);
  list_.ThumbIndex = -1;
  // If nothing changed and no builder was interrupted, the user keeps the scroll position.
  if (changed || wasRunning) {
    bar_->setValue(0);
    UpdateLayout();
  }
  {
    std::lock_guard lock(list_.Lock);
    list_.SortEntries();
  }
  update();
  if (OnUpdate) OnUpdate(*this, 0, 0);
  RaiseProgress("Adding files...", -1, list_.Count());
  list_.ThumbIndex = -1;
  if (addedOrChanged || wasRunning) StartThumbThread();
}

void TXPThumbsView::SetFilter(const std::string& filter) {
  // Only stores the filter; neither a new scan nor a repaint is started from here.
  if (filter == list_.Filter()) return;
  std::lock_guard lock(list_.Lock);
  list_.SetFilter(filter);
}

void TXPThumbsView::SetSortBy(TSortType sort) {
  {
    std::lock_guard lock(list_.Lock);
    list_.SortBy = sort;
    // The number of entries stays the same, so a repaint is enough and the scroll range is left
    // alone.
    list_.SortEntries();
  }
  update();
}

void TXPThumbsView::SetSortDir(TSortDir dir) {
  {
    std::lock_guard lock(list_.Lock);
    list_.SortDir = dir;
    list_.SortEntries();
  }
  update();
}

void TXPThumbsView::SetThumbIndex(int index) {
  if (index < 0 || index >= list_.Count()) return;
  list_.SelectOnly(index);
  ScrollToIndex(index);
}

void TXPThumbsView::AddFile(const std::string& fullName) {
  bool added = false;
  {
    std::lock_guard lock(list_.Lock);
    added = list_.AddFile(fullName);
    if (added) list_.SortEntries();
  }
  if (added) {
    UpdateLayout();
    update();
  }
  // A running builder is left alone: if it misses the new file, Ended finds the entry without a
  // thumbnail and starts another builder.
  if (!thread_) StartThumbThread();
}

// Replaces the picture of the entry at index, or appends a new entry when the index is outside the
// list. The builder is stopped meanwhile and started again if it ran. The returned pointer belongs
// to the list and is valid only while the entry is in it.
TFileEntry* TXPThumbsView::PutThumbnail(const TThumbPicture& picture, const std::string& fileName, int index,
                                        TDateTime date, std::int32_t size, const std::string& comment) {
  const bool wasRunning = bool(thread_);
  StopThumbThread();
  auto [w, h] = FitSize(picture.Width, picture.Height, thumbW_, thumbH_);
  TThumbPicture thumb;
  // A very long or narrow picture may shrink to nothing on one side, so each side is kept at 1 or
  // more.
  thumb.SetSize(std::max(1, w), std::max(1, h));
  MakeThumbnail(picture, thumb, list_.Options.Has(toDoSharpen), TShrinkKind::View, thumbW_, thumbH_);
  TFileEntry* e = nullptr;
  {
    std::lock_guard lock(list_.Lock);
    std::unique_ptr<TFileEntry> fresh;
    if (index >= 0 && index < list_.Count()) {
      e = list_.Entries[std::size_t(index)].get();
    } else {
      fresh = std::make_unique<TFileEntry>();
      e = fresh.get();
    }
    e->Thumb = EncodeThumbJpeg(thumb, JPEGComp);
    e->HasThumb = !e->Thumb.empty();
    // An existing entry given no file name keeps its name, comment, date, folder and size; only
    // the picture data changes.
    if (fresh || !fileName.empty()) {
      e->Name = ExtractFileName(fileName);
      e->CommentIndex = std::int16_t(list_.AddComment(comment));
      e->Date = date;
      const std::string folder = ExtractFileDir(fileName);
      e->FolderIndex = std::int16_t(folder.empty() ? -1 : list_.AddFolder(IncludeTrailingSlash(folder)));
      e->FileSize = size;
    }
    e->ThumbWidth = std::int16_t(thumb.Width);
    e->ThumbHeight = std::int16_t(thumb.Height);
    e->ThumbDone = true;
    e->ImageWidth = std::uint16_t(picture.Width);
    e->ImageHeight = std::uint16_t(picture.Height);
    e->Selected = false;
    e->Kind = 1;
    if (fresh) {
      // The count before the append is the new entry's index. Moving the pointer into the list
      // leaves the object in place, so e remains valid.
      fresh->ListIndex = list_.Count();
      list_.Entries.push_back(std::move(fresh));
    }
  }
  UpdateLayout();
  if (wasRunning) StartThumbThread();
  update();
  return e;
}

void TXPThumbsView::ChangeSelection(int kind) {
  {
    std::lock_guard lock(list_.Lock);
    list_.ChangeSelection(kind);
  }
  RaiseUpdate();
  update();
}

// ----- cache -----

std::string TXPThumbsView::CachePath() const {
  return ThumbCachePath(list_.Directory, CacheName, list_.Options.Has(toUseLocalDirForCache), CacheDirectory);
}

void TXPThumbsView::SaveCache() {
  // An empty list writes nothing, so a cache file already there is left untouched.
  if (list_.Directory.empty() || list_.Count() == 0) return;
  SaveCacheFile(CachePath());
}

bool TXPThumbsView::SaveCacheFile(const std::string& fileName) {
  const bool wasRunning = bool(thread_);
  StopThumbThread();
  bool saved = false;
  {
    TBusyCursor busy;
    std::vector<std::uint8_t> bytes;
    // The builder is stopped: nothing else touches the entries.
    bytes = BuildThumbCache(list_, [this](int p) { RaiseProgress("::S", 0, p); });
    // No bytes count as a failure, and the file is then not written. The final progress call comes
    // either way, so only the result tells whether it was saved.
    saved = !bytes.empty() && WriteFileAtomic(fileName, bytes);
  }
  RaiseProgress("Done!", -1, list_.Count());
  if (wasRunning) StartThumbThread();
  return saved;
}

void TXPThumbsView::LoadCacheFile(const std::string& fileName) {
  StopThumbThread();
  TThumbCacheResult result = TThumbCacheResult::Ok;
  int unsupported = 0;
  {
    TBusyCursor busy;
    // Reads at most 2 to the power of 31 bytes. A failure throws before the list is touched, and
    // the builder stays stopped.
    auto bytes = ReadFileBytes(fileName, std::uint64_t(1) << 31);
    if (!bytes) throw EFileError("cannot read " + fileName);
    result = ReadThumbCache(*bytes, list_, &unsupported, [this](int p) { RaiseProgress("::S", 0, p); });
  }
  for (int i = 0; i < unsupported; ++i) UI().ShowMessage("Unsupported list!", TMsgKind::Warning);
  // The damaged file is deleted, so the next visit does not stumble over it again. This way out
  // starts no builder, whereas a file of another kind only gives a warning and goes on.
  if (result == TThumbCacheResult::Corrupted) {
    UI().ShowMessage("Thumb cache file may be corrupted !", TMsgKind::Warning);
    std::remove(fileName.c_str());
    return;
  }
  if (result == TThumbCacheResult::NotCacheFile) UI().ShowMessage("Not a Thumbnail Cache file!", TMsgKind::Warning);
  bar_->setValue(0);
  UpdateLayout();
  {
    std::lock_guard lock(list_.Lock);
    list_.SortEntries();
  }
  update();
  StartThumbThread();
}
