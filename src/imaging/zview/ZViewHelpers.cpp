/*
 * Keeps the state that the views share: a queue of pending repaints, one context menu, one glyph
 * list with its names, and the hook that observes texts. Repaints are collected per view by
 * QueueInvalidate and carried out by FlushInvalidations. Menu and glyph list are created on first
 * use and reused afterwards, and the remaining functions merge menus, convert rectangles and
 * translate texts.
 */
#include "imaging/zview/ZViewHelpers.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZGlyphList.h"
#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"

namespace {

// View is not owned, so a view has to call CancelInvalidate before it goes away; otherwise the
// next flush calls through a dead pointer.
struct TQueued {
  IZQueuedView* View;
  std::optional<TRect> Rect;  // none: the whole window
};
std::vector<TQueued> queue;

bool EmptyWindowRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}  // namespace

// Keeps one entry per view. A null rect widens the entry to the whole window, and later rectangles
// cannot narrow it again. Otherwise the entry grows to the enclosing rectangle: {0, 0, 10, 10} and
// {20, 5, 30, 15} become {0, 0, 30, 15}.
void QueueInvalidate(IZQueuedView* view, const TRect* rect) {
  if (!view) return;
  auto it = std::find_if(queue.begin(), queue.end(), [&](const TQueued& q) { return q.View == view; });
  if (it == queue.end()) {
    queue.push_back({view, rect ? std::optional<TRect>(*rect) : std::nullopt});
    return;
  }
  if (!rect) {
    it->Rect.reset();
    return;
  }
  if (!it->Rect) return;
  TRect& r = *it->Rect;
  if (EmptyWindowRect(*rect)) return;
  // An empty stored rectangle is replaced, not joined, since its coordinates would stretch the
  // result.
  if (EmptyWindowRect(r)) {
    r = *rect;
    return;
  }
  r = {std::min(r.Left, rect->Left), std::min(r.Top, rect->Top), std::max(r.Right, rect->Right),
       std::max(r.Bottom, rect->Bottom)};
}

void CancelInvalidate(IZQueuedView* view) {
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const TQueued& q) { return q.View == view; }),
              queue.end());
}

void FlushInvalidations() {
  // An invalidation may queue again; take the entries off first.
  while (!queue.empty()) {
    TQueued q = queue.back();
    queue.pop_back();
    // The entry is dropped even when the view cannot invalidate now; it is not kept for a later
    // flush.
    if (q.View->ParentCanInvalidate()) q.View->InvalidateParent(q.Rect ? &*q.Rect : nullptr);
  }
}

int QueuedInvalidationCount() { return static_cast<int>(queue.size()); }

// ---------------------------------------------------------------- shared pop-up and glyphs

namespace {

std::unique_ptr<TZPopupMenu> sharedPopup;
std::unique_ptr<TZGlyphList> glyphList;
std::vector<std::string> glyphNames;
std::function<std::shared_ptr<TZGraphic>(const std::string&)> glyphLoader;

}  // namespace

TZGlyphList& GlyphImageList() {
  if (!glyphList) glyphList = std::make_unique<TZGlyphList>();
  return *glyphList;
}

void PrepareSharedPopup() {
  if (sharedPopup) {
    ClearSharedPopup(false);
    return;
  }
  sharedPopup = std::make_unique<TZPopupMenu>();
  // The menu keeps a plain pointer to the list. That holds because the list is emptied by
  // ResetGlyphImageList but not destroyed while the program runs.
  sharedPopup->Images = &GlyphImageList();
}

TZPopupMenu& SharedPopup() {
  if (!sharedPopup) PrepareSharedPopup();
  return *sharedPopup;
}

// Without freeIt the menu object survives, so references from SharedPopup stay valid, though
// pointers to its items do not.
void ClearSharedPopup(bool freeIt) {
  if (!sharedPopup) return;
  sharedPopup->Items.Clear();
  if (freeIt) sharedPopup.reset();
}

// Drops white space and raises letters, so "Zoom in" and "ZOOM IN" share the key "ZOOMIN". The
// unsigned char matters: isspace and toupper are undefined for negative values.
std::string GlyphKey(const std::string& name) {
  std::string key;
  for (unsigned char c : name)
    if (!std::isspace(c)) key += static_cast<char>(std::toupper(c));
  return key;
}

void SetGlyphResourceLoader(std::function<std::shared_ptr<TZGraphic>(const std::string&)> loader) {
  glyphLoader = std::move(loader);
}

std::shared_ptr<TZGraphic> LoadGlyphResource(const std::string& key) {
  // A loader that is set replaces the file lookup entirely and receives the key unchecked.
  if (glyphLoader) return glyphLoader(key);
  // Keys come from captions: keep them to a plain file name.
  if (key.empty() || key.find_first_of("/\\.") != std::string::npos) return nullptr;
  auto bytes = ReadFileBytes(ResourcesFolder() + "glyphs/" + key + ".xpm", 1 << 20);
  if (!bytes) return nullptr;
  return ReadXpm(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Names and images are cleared together because a name's position is its image index; indices
// handed out earlier no longer apply.
void ResetGlyphImageList() {
  glyphNames.clear();
  if (glyphList) glyphList->Clear();
}

namespace {

// Needs a graphic that is not empty; both callers test that first.
std::uint32_t BottomLeft(const TZGraphic& g) { return g.At(0, g.Height - 1) & 0xFFFFFF; }

}  // namespace

// glyphNames runs parallel to the list, so an image added to the list elsewhere would shift the
// indices found by name. A given graphic is added even if its name is known, and a later search by
// name still finds the first one. A failed load returns -1 and is not remembered, so the next call
// tries again.
int GlyphImageIndex(const TZGraphic* graphic, const std::string& name) {
  std::string key = GlyphKey(name);
  TZGlyphList& list = GlyphImageList();
  if (graphic) {
    if (graphic->Empty()) return -1;
    int index = list.Add(*graphic, BottomLeft(*graphic));
    glyphNames.push_back(key);
    return index;
  }
  auto it = std::find(glyphNames.begin(), glyphNames.end(), key);
  if (it != glyphNames.end()) return static_cast<int>(it - glyphNames.begin());
  std::shared_ptr<TZGraphic> g = LoadGlyphResource(key);
  if (!g || g->Empty()) return -1;
  int index = list.Add(*g, BottomLeft(*g));
  glyphNames.push_back(key);
  return index;
}

// ---------------------------------------------------------------- menus and rectangles

void MergeMenuItems(const TZMenuItem* source, const TZGlyphList* images, TZMenuItem& target,
                    const std::string& prefix, bool forceSeparator) {
  if (!source) return;
  // The separator appears only between two groups, unless forceSeparator asks for one at the top
  // of an empty target.
  if (source->Count() > 0 && (target.Count() > 0 || forceSeparator)) target.AddSeparator();
  for (int i = 0; i < source->Count(); ++i) {
    const TZMenuItem* s = source->Item(i);
    auto item = NewMenuItem(prefix.empty() ? s->Caption : prefix + ": " + s->Caption, s->ShortCut, s->Checked,
                            s->Enabled, s->OnClick, 0, s->Name, 0, -1);
    // ImageIndex counts in the source's list, not the target's, so the image itself is copied.
    if (images && s->ImageIndex >= 0 && s->ImageIndex < images->Count())
      item->Bitmap = std::make_shared<TZGraphic>(images->Image(s->ImageIndex));
    target.Add(std::move(item));
  }
}

void MergePopupMenu(const TZPopupMenu* source, TZPopupMenu& target, const std::string& prefix, bool forceSeparator) {
  if (!source) return;
  MergeMenuItems(&source->Items, source->Images, target.Items, prefix, forceSeparator);
}

void BitmapRectToParent(TRect& r, IZCanvasSupport& izc) {
  int l = delphi::RoundInt(izc.BitmapToControlX(r.Left)), t = delphi::RoundInt(izc.BitmapToControlY(r.Top));
  int rr = delphi::RoundInt(izc.BitmapToControlX(r.Right)), b = delphi::RoundInt(izc.BitmapToControlY(r.Bottom));
  // Sorting the corners keeps the rectangle valid if the mapping reverses an axis: edges at 40 and
  // 10 become 10 and 41, the + 1 putting the right edge outside.
  r = {std::min(l, rr), std::min(t, b), std::max(l, rr) + 1, std::max(t, b) + 1};
  r.Left = delphi::RoundInt(izc.ControlToParentX(r.Left));
  r.Right = delphi::RoundInt(izc.ControlToParentX(r.Right));
  r.Top = delphi::RoundInt(izc.ControlToParentY(r.Top));
  r.Bottom = delphi::RoundInt(izc.ControlToParentY(r.Bottom));
}

namespace {

std::function<void(const std::string&)> viewTextObserver;

}  // namespace

// The observer sees the English text before the lookup, whatever the translation yields.
std::string ViewText(const std::string& english) {
  if (viewTextObserver) viewTextObserver(english);
  return TTranslationStore::Instance().Text("ZView", english);
}

void SetViewTextObserver(std::function<void(const std::string&)> observer) { viewTextObserver = std::move(observer); }
