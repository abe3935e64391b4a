// The builder reads and writes entries under the list's lock only for the
// moment it takes an entry's inputs and stores its results: the host's
// picture reading and the shrink run unlocked, so the view stays free to
// paint. Entries are never removed while a builder runs (the view stops it
// first), so the entry pointers it holds stay valid.
#include "catalogue/ThumbThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>

ThumbThread::ThumbThread(TThumbList& list, TThumbThreadHost& host, TThumbBuildSettings settings)
    : list_(list), host_(host), settings_(settings) {
  source_.SetSize(1, 1);
}

ThumbThread::~ThumbThread() {
  Terminate();
  WaitFor();
}

void ThumbThread::Start() {
  thread_ = std::thread([this] {
    // One step below normal, so that the window stays quick while it builds.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 1);
    try {
      Execute();
    } catch (...) {
      // The builder is a background nicety: it ends quietly.
    }
    finished_ = true;
    host_.Ended();
  });
}

void ThumbThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void ThumbThread::Execute() {
  list_.StopRequested = false;
  int count = 0;
  {
    std::lock_guard lock(list_.Lock);
    count = list_.Count();
    for (const auto& e : list_.Entries) doneCount_ += e->ThumbDone ? 1 : 0;
  }
  if (count == 0) return;
  const TThumbGrid grid = host_.BuilderGrid();
  int seenFirst = list_.FirstVisibleIndex;
  auto stopped = [this] { return terminated_ || list_.StopRequested; };
  auto pass = [&] {
    for (int index = 0;; ++index) {
      bool wasDone = false;
      {
        std::lock_guard lock(list_.Lock);
        count = list_.Count();
        if (index >= count) break;
      }
      if (stopped()) break;
      const int first = list_.FirstVisibleIndex;
      if (first != seenFirst) {
        // The view scrolled: serve what is on screen now.
        index = std::max(0, first - 1);
        seenFirst = first;
        std::lock_guard lock(list_.Lock);
        if (index >= list_.Count()) break;
      }
      {
        std::lock_guard lock(list_.Lock);
        wasDone = list_.Entries[std::size_t(index)]->ThumbDone;
      }
      if (wasDone) continue;
      BuildEntry(index, grid);
      const int percent = doneCount_ == 0 ? 0 : int(std::nearbyint(100.0 / count * doneCount_));
      if (host_.WantsProgress() && percent != lastPercent_) {
        lastPercent_ = percent;
        host_.PostProgress(percent);
      }
    }
  };
  pass();
  for (;;) {
    int left = 0;
    {
      std::lock_guard lock(list_.Lock);
      for (const auto& e : list_.Entries) left += e->ThumbDone ? 0 : 1;
    }
    if (left == 0 || stopped()) break;
    pass();
  }
  if (!terminated_) host_.PostRepaint();
  if (!terminated_ && host_.WantsProgress()) host_.PostProgress(0);
}

void ThumbThread::BuildEntry(int index, const TThumbGrid& grid) {
  TFileEntry* e = nullptr;
  std::string path, comment;
  TDateTime date = 0;
  int width = 0, height = 0, boxW = settings_.ThumbSizeW, boxH = settings_.ThumbSizeH;
  {
    std::lock_guard lock(list_.Lock);
    e = list_.Entries[std::size_t(index)].get();
    if (e->IsFolder()) {
      if (e->PictureIndex < 0 || e->PictureIndex >= int(list_.FolderPictures.size())) {
        e->ThumbDone = true;
        ++doneCount_;
        return;
      }
      path = list_.Directory + e->Name + "/" + list_.FolderPictures[std::size_t(e->PictureIndex)];
      const int m = std::min(boxW, boxH);
      boxW = boxH = m - m / 4;
    } else {
      path = list_.EntryPath(*e);
    }
    date = e->Date;
    width = e->ImageWidth;
    height = e->ImageHeight;
  }
  std::vector<std::uint8_t> jpeg;
  bool ok = false;
  try {
    if (host_.GetImage(*this, source_, path, comment, date, width, height)) {
      std::lock_guard lock(list_.Lock);
      e->ImageWidth = std::uint16_t(width);
      e->ImageHeight = std::uint16_t(height);
      // A folder keeps its own comment, the counts of its files and folders.
      if (!e->IsFolder()) e->CommentIndex = std::int16_t(list_.AddComment(comment));
      e->Date = date;
    }
    auto [w, h] = FitSize(source_.Width, source_.Height, boxW, boxH);
    target_.SetSize(std::max(1, w), std::max(1, h));
    MakeThumbnail(source_, target_, settings_.Sharpen, TShrinkKind::Builder);
    jpeg = EncodeThumbJpeg(target_, settings_.JPEGComp);
    ok = !jpeg.empty();
  } catch (...) {
    ok = false;
  }
  {
    std::lock_guard lock(list_.Lock);
    if (ok) {
      e->Thumb = std::move(jpeg);
      e->ThumbWidth = std::int16_t(target_.Width);
      e->ThumbHeight = std::int16_t(target_.Height);
      e->HasThumb = true;
    } else {
      e->ThumbWidth = e->ThumbHeight = 0;
    }
    e->ThumbDone = true;
  }
  ++doneCount_;
  ++sinceRepaint_;
  // Repaint while the entry is on screen (with smart update once a row).
  const int client = grid.Horizontal ? host_.ClientWidth() : host_.ClientHeight();
  const int pitch = grid.Horizontal ? grid.CellW : (grid.Detail ? grid.RowH : grid.CellH);
  const int across = grid.Horizontal ? grid.Rows : grid.Columns;
  const int p = (client + 4 * pitch) / std::max(1, pitch) * across;
  const int f = list_.FirstVisibleIndex;
  int count = 0;
  {
    std::lock_guard lock(list_.Lock);
    count = list_.Count();
  }
  bool post = false;
  if (!settings_.SmartUpdate || grid.Horizontal) {
    post = f <= index && index <= f + p;
  } else {
    post = (index >= f && (index == f + p || index == count - 1)) || sinceRepaint_ >= grid.Columns;
  }
  if (post) {
    sinceRepaint_ = 0;
    host_.PostRepaint();
  }
}
