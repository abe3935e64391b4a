// Services shared by the layers, the zoom views and their windows: a queue
// that gathers repaint requests and flushes them as one invalidation per
// window, the one pop-up menu and glyph list of the kit, copying menu items,
// and converting a bitmap rectangle to the parent window's pixels.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "imaging/ZTypes.h"
#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZViewTypes.h"

class IZCanvasSupport;
class TZGlyphList;

// What the queue needs of a view: whether its parent window can take an
// invalidation now, and the invalidation itself (null: the whole client area).
// Rectangles here are window rectangles: Right and Bottom lie just outside.
class IZQueuedView {
public:
  virtual ~IZQueuedView() = default;
  virtual bool ParentCanInvalidate() = 0;
  virtual void InvalidateParent(const TRect* rect) = 0;
};

// A view is queued once; rectangles of one view are merged by union, and a
// whole-window request stays whole.
void QueueInvalidate(IZQueuedView* view, const TRect* rect);
void CancelInvalidate(IZQueuedView* view);
void FlushInvalidations();
int QueuedInvalidationCount();

// Empties the shared pop-up (making it on first use) so that it can be filled.
void PrepareSharedPopup();
TZPopupMenu& SharedPopup();
void ClearSharedPopup(bool freeIt);

TZGlyphList& GlyphImageList();
// With a graphic it is added (no search: twice given, twice stored); without,
// the glyph of the name (upper-cased, blanks removed) is looked up, loading the
// resource of that name on first use. -1 when there is none.
int GlyphImageIndex(const TZGraphic* graphic, const std::string& name);
std::string GlyphKey(const std::string& name);
// Where glyph resources are looked for: a loader by key, the first that gives
// a picture wins. The default reads "glyphs/" + key + ".xpm" of the resources.
void SetGlyphResourceLoader(std::function<std::shared_ptr<TZGraphic>(const std::string& key)> loader);
std::shared_ptr<TZGraphic> LoadGlyphResource(const std::string& key);
// Frees the list and its names (at program end, and between tests).
void ResetGlyphImageList();

void MergePopupMenu(const TZPopupMenu* source, TZPopupMenu& target, const std::string& prefix, bool forceSeparator);
// The same for a plain item list.
void MergeMenuItems(const TZMenuItem* source, const TZGlyphList* sourceImages, TZMenuItem& target,
                    const std::string& prefix, bool forceSeparator);

// A bitmap rectangle (inclusive cells) as the window rectangle of the view's
// parent that covers it.
void BitmapRectToParent(TRect& rect, IZCanvasSupport& izc);

// A menu or button text of the kit: the English text, replaced by the
// translation table "ZView" when it has one for the language.
std::string ViewText(const std::string& english);
// Hears every English text ViewText is asked for (tests list the kit's texts
// this way); null stops it.
void SetViewTextObserver(std::function<void(const std::string& english)> observer);

// The view kit's cursors, installed at start-up by the user-interface layer.
inline constexpr int crZoomIn = 4, crZoomOut = 5;
