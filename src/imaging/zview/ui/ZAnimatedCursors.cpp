/*
 * Plays cursors made of several pictures by stepping their frame numbers from one shared timer and
 * setting the current frame again wherever such a cursor shows. Loading fills a map of frame
 * series by cursor number, with a separate map for the frame each one stands at. The two setters
 * record where a number is in use, on a copy of Qt's override stack or in a list of widgets, and
 * the timer runs only while one of those uses is animated. Cursors should be installed before they
 * are set: a widget given a number without frames is not listed for stepping.
 */
#include "imaging/zview/ui/ZAnimatedCursors.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>

#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZQtCanvas.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

struct TAnimatedCursorState {
  std::map<int, TZAnimatedCursor> Cursors;
  std::map<int, int> Frame;
  std::vector<int> OverrideStack;
  // The QPointer turns null when its widget is destroyed, so a stale entry can be recognised and
  // dropped.
  std::vector<std::pair<QPointer<QWidget>, int>> Widgets;
  QTimer* Timer = nullptr;
};

TAnimatedCursorState& AnimState() {
  static TAnimatedCursorState state;
  return state;
}

bool AnimatedCursorRunning() {
  auto& s = AnimState();
  for (int id : s.OverrideStack)
    if (FindAnimatedCursor(id)) return true;
  for (auto& w : s.Widgets)
    if (w.first && FindAnimatedCursor(w.second)) return true;
  return false;
}

// Called after each change to the uses or the cursors. The timer is made once, on first need and
// with the application as its parent, and afterwards is only started and stopped.
void UpdateAnimatedCursorTimer() {
  auto& s = AnimState();
  bool run = AnimatedCursorRunning();
  if (run && !s.Timer && QCoreApplication::instance()) {
    s.Timer = new QTimer(QCoreApplication::instance());
    s.Timer->setInterval(100);
    QObject::connect(s.Timer, &QTimer::timeout, [] { StepAnimatedCursors(); });
  }
  if (!s.Timer) return;
  if (run && !s.Timer->isActive()) s.Timer->start();
  if (!run && s.Timer->isActive()) s.Timer->stop();
}

}  // namespace

bool LoadAnimatedCursor(int id, const std::string& name) {
  // Separators and dots are refused, so the name cannot lead out of the cursors folder.
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos) return false;
  TZAnimatedCursor cursor;
  for (int n = 0; n < 64; ++n) {
    auto bytes = ReadFileBytes(ResourcesFolder() + "cursors/" + name + "_" + std::to_string(n) + ".xpm", 1 << 20);
    if (!bytes) break;
    // A picture without a hot spot leaves -1, which QCursor takes as the centre of the pixmap.
    int hx = -1, hy = -1;
    auto g = ReadXpm(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &hx, &hy);
    if (!g || g->Empty()) return false;
    cursor.Frames.emplace_back(QPixmap::fromImage(GraphicToQImage(*g)), hx, hy);
  }
  // No empty series is stored, because the frame arithmetic elsewhere divides by the number of
  // frames.
  if (cursor.Frames.empty()) return false;
  AnimState().Cursors[id] = std::move(cursor);
  AnimState().Frame[id] = 0;
  return true;
}

const TZAnimatedCursor* FindAnimatedCursor(int id) {
  auto& c = AnimState().Cursors;
  auto it = c.find(id);
  return it == c.end() ? nullptr : &it->second;
}

int InstallAnimatedCursors() {
  static const std::pair<int, const char*> table[] = {
      {901, "MACOSXBUSY"}, {crHourGlass, "BGBUSY"}, {902, "WORKINBG"},     {903, "BUSY"},
      {904, "BUSYSWIRL"},  {905, "SWIRL"},          {906, "WORKINBGAQUA"}, {907, "MACNEW"},
      {908, "MACBUSYNEW"}};
  int installed = 0;
  for (auto& [id, name] : table) installed += LoadAnimatedCursor(id, name) ? 1 : 0;
  // The database wait shares the handle of 906, set last.
  if (const TZAnimatedCursor* c = FindAnimatedCursor(906)) {
    // The copy gives the database wait its own entry and frame index; with all nine pictures
    // present the result is 10.
    TZAnimatedCursor copy = *c;
    AnimState().Cursors[crSQLWait] = std::move(copy);
    AnimState().Frame[crSQLWait] = 0;
    ++installed;
  }
  return installed;
}

void ClearAnimatedCursors() {
  auto& s = AnimState();
  s.Cursors.clear();
  s.Frame.clear();
  UpdateAnimatedCursorTimer();
}

QCursor CurrentCursorFrame(int id) {
  if (const TZAnimatedCursor* c = FindAnimatedCursor(id)) {
    int f = AnimState().Frame[id] % static_cast<int>(c->Frames.size());
    return c->Frames[static_cast<std::size_t>(f)];
  }
  if (HasScreenCursor(id)) return ScreenCursor(id);
  if (id == crHourGlass || id == crSQLWait) return QCursor(Qt::WaitCursor);
  return QCursor(Qt::ArrowCursor);
}

void SetOverrideCursorId(int id) {
  // Static numbers are pushed too, so that this stack stays level with Qt's and each restore pops
  // the matching entry.
  AnimState().OverrideStack.push_back(id);
  QApplication::setOverrideCursor(CurrentCursorFrame(id));
  UpdateAnimatedCursorTimer();
}

void RestoreOverrideCursorId() {
  auto& s = AnimState();
  // With nothing pushed here, Qt's stack is left alone, as an override on it would belong to other
  // code.
  if (s.OverrideStack.empty()) return;
  s.OverrideStack.pop_back();
  QApplication::restoreOverrideCursor();
  UpdateAnimatedCursorTimer();
}

void SetWidgetCursorId(QWidget* widget, int id) {
  if (!widget) return;
  auto& s = AnimState();
  // Removes the widget's earlier entry along with those of destroyed widgets, so a widget is
  // listed at most once.
  std::erase_if(s.Widgets, [widget](auto& w) { return !w.first || w.first == widget; });
  if (FindAnimatedCursor(id)) s.Widgets.emplace_back(widget, id);
  widget->setCursor(CurrentCursorFrame(id));
  UpdateAnimatedCursorTimer();
}

void StepAnimatedCursors() {
  auto& s = AnimState();
  // Frames wrap round: a series of three goes 0, 1, 2, 0.
  for (auto& [id, cursor] : s.Cursors) s.Frame[id] = (s.Frame[id] + 1) % static_cast<int>(cursor.Frames.size());
  // Only the top entry is shown, and changeOverrideCursor replaces just that one without changing
  // the depth of Qt's stack.
  if (!s.OverrideStack.empty() && FindAnimatedCursor(s.OverrideStack.back()))
    QApplication::changeOverrideCursor(CurrentCursorFrame(s.OverrideStack.back()));
  // Must come before the loop, which uses the pointers without a check.
  std::erase_if(s.Widgets, [](auto& w) { return !w.first; });
  for (auto& [w, id] : s.Widgets) w->setCursor(CurrentCursorFrame(id));
  UpdateAnimatedCursorTimer();
}

int AnimatedCursorFrameIndex(int id) {
  auto it = AnimState().Frame.find(id);
  return it == AnimState().Frame.end() ? -1 : it->second;
}
