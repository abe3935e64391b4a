// The designer's edits work on a copy-on-change template: every command
// that changes it first pushes the whole template on the undo stack, which
// keeps undo exact whatever the command touched (templates are small).
#include "reports/ReportDesigner.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "reports/ReportTemplate.h"

namespace {

// Checkpoint drops the oldest snapshot once the stack would hold more than this, so memory stays
// bounded at 200 template copies on the undo side.
constexpr std::size_t UndoDepth = 200;

}  // namespace

TReportDesigner::TReportDesigner() : TReportDesigner(TDesignTemplate::Blank("Report", {})) {}

TReportDesigner::TReportDesigner(TDesignTemplate t) { Reset(std::move(t)); }

// Starts over on the first page with nothing selected and nothing to undo. The clipboard is left
// alone, so objects copied from one template can be pasted into the next.
void TReportDesigner::Reset(TDesignTemplate t) {
  template_ = std::move(t);
  // Page() indexes Pages without a check, so the designer must hold one page at least. An empty
  // template becomes a blank one that keeps its name.
  if (template_.Pages.empty()) template_ = TDesignTemplate::Blank(template_.Root.Get("name", "Report"), {});
  page_ = 0;
  selection_.clear();
  undo_.clear();
  redo_.clear();
  dragging_ = false;
  modified_ = false;
}

// An index out of range or equal to the open page is ignored. The selection has to go, because a
// TDesignRef holds only band and object indices and would point at other objects on the new page.
// Turning pages is no undo step.
void TReportDesigner::SetPage(int index) {
  if (index < 0 || index >= int(template_.Pages.size()) || index == page_) return;
  page_ = index;
  selection_.clear();
}

// The fallbacks are the same as in SetPageProperty: a page without attributes is 210 - 10 - 10 =
// 190 mm wide between its margins.
double TReportDesigner::PageWidth() const {
  const TDesignNode& n = Page().Node;
  return (n.Number("paperwidth", 210) - n.Number("left", 10) - n.Number("right", 10)) * ReportUnitsPerMm;
}

// Sums caption and height of the bands above, then skips this band's own caption. With heights 40
// and 22 the tops are 16 and 72. An index equal to the number of bands is allowed and gives the
// top a further band would have.
double TReportDesigner::BandTop(int band) const {
  double y = 0;
  const auto& bands = Page().Bands;
  for (int i = 0; i < band && i < int(bands.size()); ++i) y += BandCaptionHeight + bands[std::size_t(i)].Node.Number("height");
  return y + BandCaptionHeight;
}

// Takes the top of an imagined band after the last and removes its caption: heights 40 and 22 give
// 110 - 16 = 94.
double TReportDesigner::CanvasHeight() const { return BandTop(int(Page().Bands.size())) - BandCaptionHeight; }

// The first band whose bottom lies below y wins, so a caption counts for the band under it: with
// heights 40 and 22, y = 56 is already band 1 and y = 94 is none. A negative y falls to the first
// band.
int TReportDesigner::BandAt(double y) const {
  const auto& bands = Page().Bands;
  for (int i = 0; i < int(bands.size()); ++i)
    if (y < BandTop(i) + bands[std::size_t(i)].Node.Number("height")) return i;
  return -1;
}

// Indexes without a check: ref must be valid and belong to the open page. The same holds for
// MutableObject and, for its index, MutableBand.
const TDesignNode& TReportDesigner::Object(TDesignRef ref) const {
  return Page().Bands[std::size_t(ref.Band)].Objects[std::size_t(ref.Object)];
}

TDesignNode& TReportDesigner::MutableObject(TDesignRef ref) {
  return template_.Pages[std::size_t(page_)].Bands[std::size_t(ref.Band)].Objects[std::size_t(ref.Object)];
}

TDesignBand& TReportDesigner::MutableBand(int band) { return template_.Pages[std::size_t(page_)].Bands[std::size_t(band)]; }

// The box as stored, relative to the band's top. An object without a width or height is taken as 5
// mm, so it can still be hit and dragged.
TDesignBox TReportDesigner::BandBox(TDesignRef ref) const {
  const TDesignNode& o = Object(ref);
  const double initial = 5 * ReportUnitsPerMm;
  return {o.Number("x"), o.Number("y"), o.Number("w", initial), o.Number("h", initial)};
}

// BandBox moved down by the band's top. Only Y differs between the two systems, so whoever writes
// a canvas box back must subtract BandTop first, as Align and EndDrag do.
TDesignBox TReportDesigner::ObjectBox(TDesignRef ref) const {
  TDesignBox b = BandBox(ref);
  b.Y += BandTop(ref.Band);
  return b;
}

// Lists bands from the top and objects in the order they are written; HitTest depends on this
// order to find the topmost.
std::vector<TDesignRef> TReportDesigner::AllObjects() const {
  std::vector<TDesignRef> all;
  const auto& bands = Page().Bands;
  for (int b = 0; b < int(bands.size()); ++b)
    for (int o = 0; o < int(bands[std::size_t(b)].Objects.size()); ++o) all.push_back({b, o});
  return all;
}

bool TReportDesigner::Selected(TDesignRef ref) const {
  return std::find(selection_.begin(), selection_.end(), ref) != selection_.end();
}

TDesignRef TReportDesigner::HitTest(double x, double y) const {
  const auto all = AllObjects();
  // The last written lies on top.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // Works on a copy, so widening it for the hit leaves the object as it is. A line with Y = 50
    // and no height is hit from 48 up to, but not including, 52.
    TDesignBox b = ObjectBox(*it);
    // Lines have no height: they take a few units either side.
    if (b.H < 4) {
      b.Y -= 2;
      b.H += 4;
    }
    if (b.W < 4) {
      b.X -= 2;
      b.W += 4;
    }
    if (b.Contains(x, y)) return *it;
  }
  return {};
}

// Each handle is a square centred on its corner or edge middle, reaching 2.5 units to either side.
// For X = 10 and W = 20 the right handle spans 27.5 to 32.5.
TDesignBox TReportDesigner::HandleBox(const TDesignBox& r, TDesignHandle h) const {
  const double s = HandleSize, half = s / 2;
  const double cx = r.X + r.W / 2, cy = r.Y + r.H / 2;
  switch (h) {
    case TDesignHandle::TopLeft: return {r.X - half, r.Y - half, s, s};
    case TDesignHandle::Top: return {cx - half, r.Y - half, s, s};
    case TDesignHandle::TopRight: return {r.Right() - half, r.Y - half, s, s};
    case TDesignHandle::Right: return {r.Right() - half, cy - half, s, s};
    case TDesignHandle::BottomRight: return {r.Right() - half, r.Bottom() - half, s, s};
    case TDesignHandle::Bottom: return {cx - half, r.Bottom() - half, s, s};
    case TDesignHandle::BottomLeft: return {r.X - half, r.Bottom() - half, s, s};
    case TDesignHandle::Left: return {r.X - half, cy - half, s, s};
    case TDesignHandle::None: break;
  }
  return {};
}

// Handles exist only while a single object is selected. The loop runs over the enum's values from
// TopLeft to Left, so the enumerators must stay contiguous; where handles of a tiny object
// overlap, the earlier one wins.
TDesignHandle TReportDesigner::HandleAt(double x, double y) const {
  if (selection_.size() != 1) return TDesignHandle::None;
  const TDesignBox box = ObjectBox(selection_.front());
  for (int h = int(TDesignHandle::TopLeft); h <= int(TDesignHandle::Left); ++h)
    if (HandleBox(box, TDesignHandle(h)).Contains(x, y)) return TDesignHandle(h);
  return TDesignHandle::None;
}

void TReportDesigner::Click(TDesignRef ref, bool shift) {
  if (!ref.Valid()) {
    if (!shift) selection_.clear();
    return;
  }
  if (!shift) {
    // A plain click on an object already selected keeps the whole selection, so that a drag
    // starting there moves the group instead of one object.
    if (!Selected(ref)) selection_ = {ref};
    return;
  }
  auto it = std::find(selection_.begin(), selection_.end(), ref);
  if (it != selection_.end())
    selection_.erase(it);
  else
    selection_.push_back(ref);
}

// The refs are taken unchecked: they must exist on the open page and be distinct, since Delete
// erases by index once for each entry. The first becomes the lead for Align and DragBy.
void TReportDesigner::Select(std::vector<TDesignRef> refs) { selection_ = std::move(refs); }

void TReportDesigner::SelectAll() { selection_ = AllObjects(); }

void TReportDesigner::SelectInside(const TDesignBox& area, bool add) {
  if (!add) selection_.clear();
  for (const auto& ref : AllObjects()) {
    const TDesignBox b = ObjectBox(ref);
    // The whole box has to lie inside, though edges may touch. The Selected test keeps an object
    // from entering twice when add extends the selection.
    if (b.X >= area.X && b.Y >= area.Y && b.Right() <= area.Right() && b.Bottom() <= area.Bottom() && !Selected(ref))
      selection_.push_back(ref);
  }
}

double TReportDesigner::Snap(double v, bool noSnap) const {
  // A grid step of zero or less turns snapping off, which also avoids dividing by zero.
  if (!SnapToGrid || noSnap || GridStep <= 0) return v;
  // Under the default rounding mode halves go to the even multiple: with a step of 4, both 6 (1.5
  // steps) and 10 (2.5 steps) become 8.
  return std::nearbyint(v / GridStep) * GridStep;
}

// Must run before the change, since it stores the state to return to. Page and selection are saved
// with the template because the refs only fit that state. A new edit drops the redo stack, whose
// states no longer follow from the present one.
void TReportDesigner::Checkpoint() {
  undo_.push_back({template_, page_, selection_});
  if (undo_.size() > UndoDepth) undo_.erase(undo_.begin());
  redo_.clear();
  modified_ = true;
}

// Takes a band-relative box. Sizes are held at zero or above; the position may be negative.
void TReportDesigner::SetObjectBox(TDesignNode& object, const TDesignBox& box) {
  object.SetNumber("x", box.X);
  object.SetNumber("y", box.Y);
  object.SetNumber("w", std::max(0.0, box.W));
  object.SetNumber("h", std::max(0.0, box.H));
}

// Remembers band-relative boxes in selection order. DragBy and ResizeBy pair them with selection_
// by index, so the selection must not change until EndDrag.
void TReportDesigner::BeginDrag() {
  dragStart_.clear();
  for (const auto& ref : selection_) dragStart_.push_back(BandBox(ref));
  dragging_ = !selection_.empty();
  dragMoved_ = false;
}

// dx and dy are the whole way from the start, not the step since the last call, so rounding
// doesn't add up over a long drag.
void TReportDesigner::DragBy(double dx, double dy, bool noSnap) {
  if (!dragging_) return;
  // The undo step is made at the first movement and only once, so a press and release without
  // moving leaves no step and a long drag leaves one.
  if (!dragMoved_) {
    Checkpoint();
    dragMoved_ = true;
  }
  // The lead object's corner lands on the grid, the others keep their offsets.
  const TDesignBox& lead = dragStart_.front();
  // The lead's snapped shift is applied to the whole selection. With a step of 4, a lead at X = 10
  // dragged by 5 goes from 15 to 16, so everything moves by 6 and an object at 21 lands on 27, off
  // the grid.
  const double mx = Snap(lead.X + dx, noSnap) - lead.X, my = Snap(lead.Y + dy, noSnap) - lead.Y;
  for (std::size_t i = 0; i < selection_.size(); ++i) {
    TDesignBox b = dragStart_[i];
    b.X += mx;
    b.Y += my;
    SetObjectBox(MutableObject(selection_[i]), b);
  }
}

// Moves the edges the handle touches and keeps the opposite ones. The dragged edge itself snaps,
// not the size, and dx and dy count from the start of the drag.
void TReportDesigner::ResizeBy(TDesignHandle handle, double dx, double dy, bool noSnap) {
  if (!dragging_ || selection_.size() != 1 || handle == TDesignHandle::None) return;
  if (!dragMoved_) {
    Checkpoint();
    dragMoved_ = true;
  }
  const TDesignBox s = dragStart_.front();
  double left = s.X, top = s.Y, right = s.Right(), bottom = s.Bottom();
  const bool l = handle == TDesignHandle::TopLeft || handle == TDesignHandle::Left || handle == TDesignHandle::BottomLeft;
  const bool r = handle == TDesignHandle::TopRight || handle == TDesignHandle::Right || handle == TDesignHandle::BottomRight;
  const bool t = handle == TDesignHandle::TopLeft || handle == TDesignHandle::Top || handle == TDesignHandle::TopRight;
  const bool b = handle == TDesignHandle::BottomLeft || handle == TDesignHandle::Bottom || handle == TDesignHandle::BottomRight;
  // An edge stops at its opposite, so a box shrinks to nothing but never flips. For X = 10 and W =
  // 20, dragging the right edge by -25 snaps it to 4, and it is held at 10, which leaves a width
  // of 0.
  if (l) left = std::min(Snap(left + dx, noSnap), right);
  if (r) right = std::max(Snap(right + dx, noSnap), left);
  if (t) top = std::min(Snap(top + dy, noSnap), bottom);
  if (b) bottom = std::max(Snap(bottom + dy, noSnap), top);
  SetObjectBox(MutableObject(selection_.front()), {left, top, right - left, bottom - top});
}

int TReportDesigner::BandEdgeAt(double y) const {
  const auto& bands = Page().Bands;
  for (int i = 0; i < int(bands.size()); ++i)
    if (std::fabs(y - (BandTop(i) + bands[std::size_t(i)].Node.Number("height"))) <= 2) return i;
  return -1;
}

// Leaves dragging_ alone and uses bandDrag_ instead, so EndDrag can tell a band resize from an
// object drag.
void TReportDesigner::BeginBandResize(int band) {
  if (band < 0 || band >= int(Page().Bands.size())) return;
  bandDrag_ = band;
  bandStart_ = Page().Bands[std::size_t(band)].Node.Number("height");
  dragMoved_ = false;
}

void TReportDesigner::ResizeBandBy(double dy, bool noSnap) {
  if (bandDrag_ < 0) return;
  if (!dragMoved_) {
    Checkpoint();
    dragMoved_ = true;
  }
  // The start height plus the whole offset is snapped, so the height itself becomes a multiple of
  // the grid step unless noSnap is set.
  MutableBand(bandDrag_).Node.SetNumber("height", std::max(0.0, Snap(bandStart_ + dy, noSnap)));
}

void TReportDesigner::EndDrag() {
  bandDrag_ = -1;
  // A band resize ends here; what follows concerns dragged objects only.
  if (!dragging_) return;
  dragging_ = false;
  // Changing bands relies on the snapshot of the first movement. Without one, nothing may be
  // altered here.
  if (!dragMoved_) return;
  // An object dropped over another band goes into that band, keeping its
  // place on the canvas; the selection follows it.
  auto& bands = template_.Pages[std::size_t(page_)].Bands;
  std::vector<std::pair<TDesignNode, int>> moving;
  std::vector<TDesignRef> stay;
  for (const auto& ref : selection_) {
    const TDesignBox box = ObjectBox(ref);
    // The top edge alone decides the band, however far the object reaches into the next. This also
    // applies after ResizeBy has moved a top edge.
    const int target = BandAt(box.Y);
    if (target < 0 || target == ref.Band) {
      stay.push_back(ref);
      continue;
    }
    TDesignNode copy = Object(ref);
    // Rebases y to the new band. With heights 40 and 22, an object of band 0 dragged to y = 65 has
    // canvas y = 65 + 16 = 81, which lies in band 1 with top 72, so it is stored as 9.
    copy.SetNumber("y", box.Y - BandTop(target));
    moving.emplace_back(std::move(copy), target);
  }
  if (moving.empty()) return;
  // Remove from the back so that the indices of the rest hold.
  std::vector<TDesignRef> gone;
  for (const auto& ref : selection_)
    if (std::find(stay.begin(), stay.end(), ref) == stay.end()) gone.push_back(ref);
  std::sort(gone.begin(), gone.end(), [](auto a, auto b) { return a.Band != b.Band ? a.Band > b.Band : a.Object > b.Object; });
  for (const auto& ref : gone) {
    auto& objects = bands[std::size_t(ref.Band)].Objects;
    objects.erase(objects.begin() + ref.Object);
    // Selected objects that stay but stood behind the removed one move up a place, so their refs
    // must follow.
    for (auto& s : stay)
      if (s.Band == ref.Band && s.Object > ref.Object) --s.Object;
  }
  for (auto& [node, target] : moving) {
    bands[std::size_t(target)].Objects.push_back(std::move(node));
    // Movers are appended and so lie on top in their new band. They come after the objects that
    // stayed, so the lead of the selection can change.
    stay.push_back({target, int(bands[std::size_t(target)].Objects.size()) - 1});
  }
  selection_ = stay;
}

// Each call is an undo step of its own. Steps are added without snapping, so an object at x = 5
// moved fast by a step of 4 goes to 9 and stays off the grid.
void TReportDesigner::Nudge(int dx, int dy, bool size, bool fast) {
  if (selection_.empty() || (dx == 0 && dy == 0)) return;
  Checkpoint();
  const double step = fast && GridStep > 0 ? GridStep : 1;
  for (const auto& ref : selection_) {
    TDesignBox b = BandBox(ref);
    if (size) {
      b.W = std::max(0.0, b.W + dx * step);
      b.H = std::max(0.0, b.H + dy * step);
    } else {
      b.X += dx * step;
      b.Y += dy * step;
    }
    SetObjectBox(MutableObject(ref), b);
  }
}

void TReportDesigner::Align(TDesignAlign command) {
  if (selection_.empty()) return;
  // Aligning needs a lead and another object, spacing needs two outer objects and one between.
  // Centring refers to the page, so one object is enough. All these tests come before Checkpoint,
  // so a refused command leaves no undo step.
  if (command != TDesignAlign::CentreInBand && selection_.size() < 2) return;
  if ((command == TDesignAlign::SpaceHorizontally || command == TDesignAlign::SpaceVertically) && selection_.size() < 3)
    return;
  Checkpoint();
  // Canvas boxes, so that objects of different bands line up on the page.
  std::vector<TDesignBox> boxes;
  for (const auto& ref : selection_) boxes.push_back(ObjectBox(ref));
  const TDesignBox lead = boxes.front();
  // Orders the boxes by position and evens out the gaps, keeping the first and last in place.
  // Boxes 10 wide at 0, 20 and 90 have a gap of (100 - 0 - 30) / 2 = 35 and end up at 0, 45 and
  // 90. Crowded boxes give a negative gap and overlap evenly.
  auto space = [&](bool horizontal) {
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto pos = [&](std::size_t i) { return horizontal ? boxes[i].X : boxes[i].Y; };
    auto ext = [&](std::size_t i) { return horizontal ? boxes[i].W : boxes[i].H; };
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return pos(a) < pos(b); });
    const double first = pos(order.front()), last = pos(order.back()) + ext(order.back());
    double total = 0;
    for (auto i : order) total += ext(i);
    const double gap = (last - first - total) / double(order.size() - 1);
    double at = first;
    for (auto i : order) {
      (horizontal ? boxes[i].X : boxes[i].Y) = at;
      at += ext(i) + gap;
    }
  };
  switch (command) {
    case TDesignAlign::Lefts: for (auto& b : boxes) b.X = lead.X; break;
    case TDesignAlign::Rights: for (auto& b : boxes) b.X = lead.Right() - b.W; break;
    case TDesignAlign::HorizontalCentres: for (auto& b : boxes) b.X = lead.X + (lead.W - b.W) / 2; break;
    case TDesignAlign::Tops: for (auto& b : boxes) b.Y = lead.Y; break;
    case TDesignAlign::Bottoms: for (auto& b : boxes) b.Y = lead.Bottom() - b.H; break;
    case TDesignAlign::VerticalCentres: for (auto& b : boxes) b.Y = lead.Y + (lead.H - b.H) / 2; break;
    case TDesignAlign::CentreInBand: for (auto& b : boxes) b.X = (PageWidth() - b.W) / 2; break;
    case TDesignAlign::SpaceHorizontally: space(true); break;
    case TDesignAlign::SpaceVertically: space(false); break;
    case TDesignAlign::SameWidth: for (auto& b : boxes) b.W = lead.W; break;
    case TDesignAlign::SameHeight: for (auto& b : boxes) b.H = lead.H; break;
  }
  for (std::size_t i = 0; i < selection_.size(); ++i) {
    TDesignBox b = boxes[i];
    // Back from canvas to band coordinates. Each object stays in its band even when its new place
    // lies over another one; only EndDrag moves objects between bands.
    b.Y -= BandTop(selection_[i].Band);
    SetObjectBox(MutableObject(selection_[i]), b);
  }
}

// Takes the lowest free number over bands and objects of all pages: with Memo1 and Memo3 present,
// "memo" gives Memo2. The name isn't reserved, so the caller must put the node into the template
// before asking for the next.
std::string TReportDesigner::UniqueName(const std::string& kind) const {
  std::string base = kind;
  if (!base.empty()) base[0] = char(std::toupper(static_cast<unsigned char>(base[0])));
  for (int n = 1;; ++n) {
    const std::string name = base + std::to_string(n);
    bool used = false;
    for (const auto& page : template_.Pages)
      for (const auto& band : page.Bands) {
        if (band.Node.Get("name") == name) used = true;
        for (const auto& o : band.Objects)
          if (o.Get("name") == name) used = true;
      }
    if (!used) return name;
  }
}

TDesignRef TReportDesigner::Insert(const std::string& kind, int band, TDesignBox box) {
  if (band < 0 || band >= int(Page().Bands.size()) || !FindDesignObjectKind(kind)) return {};
  Checkpoint();
  // Only a box with neither width nor height takes the initial size, so a line drawn with a width
  // and no height keeps its shape.
  if (box.W <= 0 && box.H <= 0) {
    box.W = 5 * ReportUnitsPerMm;
    box.H = (kind == "ruler" || kind == "care" ? 1 : 5) * ReportUnitsPerMm;
    if (kind == "memo") {
      box.W = 100;
      box.H = 18;
    }
    if (kind == "line") box.H = 0;
  }
  TDesignNode object;
  object.Element = kind;
  object.Set("name", UniqueName(kind));
  SetObjectBox(object, box);
  if (kind == "ruler") object.Set("frame", "1");
  if (kind == "memo") object.Text = "Memo";
  auto& objects = MutableBand(band).Objects;
  objects.push_back(std::move(object));
  const TDesignRef ref{band, int(objects.size()) - 1};
  selection_ = {ref};
  return ref;
}

void TReportDesigner::Delete() {
  if (selection_.empty()) return;
  Checkpoint();
  auto refs = selection_;
  // Erases from the highest index down within each band, so that the refs still to come keep
  // pointing at their objects.
  std::sort(refs.begin(), refs.end(), [](auto a, auto b) { return a.Band != b.Band ? a.Band > b.Band : a.Object > b.Object; });
  for (const auto& ref : refs) {
    auto& objects = MutableBand(ref.Band).Objects;
    objects.erase(objects.begin() + ref.Object);
  }
  selection_.clear();
}

void TReportDesigner::Copy() {
  // With nothing selected the former clipboard content stays.
  if (selection_.empty()) return;
  clipboard_.clear();
  for (const auto& ref : selection_) clipboard_.push_back(Object(ref));
}

void TReportDesigner::Cut() {
  Copy();
  Delete();
}

void TReportDesigner::Paste(int band) {
  if (clipboard_.empty()) return;
  // Without a band given or an object selected, the top of the canvas picks the first band; a page
  // without bands yields -1 and nothing is pasted.
  if (band < 0) band = selection_.empty() ? BandAt(0) : selection_.front().Band;
  if (band < 0 || band >= int(Page().Bands.size())) return;
  Checkpoint();
  auto& objects = MutableBand(band).Objects;
  std::vector<TDesignRef> pasted;
  // Copies each node, so the clipboard keeps its original positions and names and can be pasted
  // again.
  for (TDesignNode node : clipboard_) {
    node.SetNumber("x", node.Number("x") + GridStep);
    node.SetNumber("y", node.Number("y") + GridStep);
    // The nodes pasted before are already in the template, so several of one kind get different
    // names.
    if (node.Has("name")) node.Set("name", UniqueName(node.Element));
    objects.push_back(std::move(node));
    pasted.push_back({band, int(objects.size()) - 1});
  }
  selection_ = pasted;
}

void TReportDesigner::SetProperty(const std::string& key, const std::string& value) {
  if (selection_.empty()) return;
  Checkpoint();
  for (const auto& ref : selection_) {
    TDesignNode& o = MutableObject(ref);
    // An empty value removes the attribute, so that reading it falls back to the default. A name
    // is kept even when empty.
    if (value.empty() && key != "name")
      o.Erase(key);
    else
      o.Set(key, value);
  }
}

void TReportDesigner::SetText(const std::string& text) {
  if (selection_.empty()) return;
  Checkpoint();
  for (const auto& ref : selection_) MutableObject(ref).Text = text;
}

// ref must exist on the open page; it needn't be selected.
void TReportDesigner::SetBox(TDesignRef ref, const TDesignBox& bandBox) {
  Checkpoint();
  SetObjectBox(MutableObject(ref), bandBox);
}

int TReportDesigner::AddBand(const std::string& kind, const std::string& dataSet) {
  Checkpoint();
  auto& bands = template_.Pages[std::size_t(page_)].Bands;
  TDesignBand band;
  band.Node.Element = "band";
  band.Node.Set("kind", kind);
  band.Node.Set("name", UniqueName(kind));
  if (!dataSet.empty()) band.Node.Set("dataset", dataSet);
  band.Node.Set("height", kind == "PageFooter" ? "22" : "40");
  // Bands stand in the order the engine prints them.
  auto rank = [](const std::string& k) {
    for (int i = 0; i < int(std::size(BandKindNames)); ++i)
      if (k == BandKindNames[i]) return i;
    return int(std::size(BandKindNames));
  };
  // Inserts before the first band of a higher rank, so a band of a kind already there goes after
  // its fellows. Adding DetailData to ReportTitle, MasterData and PageFooter gives index 2. Kinds
  // not in BandKindNames rank last.
  auto at = std::find_if(bands.begin(), bands.end(), [&](const TDesignBand& b) { return rank(b.Node.Get("kind")) > rank(kind); });
  // Taken before the insert, which invalidates the iterator.
  const int index = int(at - bands.begin());
  bands.insert(at, std::move(band));
  selection_.clear();
  return index;
}

void TReportDesigner::DeleteBand(int band) {
  if (band < 0 || band >= int(Page().Bands.size())) return;
  Checkpoint();
  auto& bands = template_.Pages[std::size_t(page_)].Bands;
  bands.erase(bands.begin() + band);
  // The bands below have moved up an index, so the old refs would name other objects.
  selection_.clear();
}

void TReportDesigner::SetBandProperty(int band, const std::string& key, const std::string& value) {
  if (band < 0 || band >= int(Page().Bands.size())) return;
  Checkpoint();
  TDesignNode& n = MutableBand(band).Node;
  if (value.empty())
    n.Erase(key);
  else
    n.Set(key, value);
}

bool TReportDesigner::SetPageProperty(const std::string& key, const std::string& value) {
  // The change is tried on a copy of the node; a refused value touches neither the page nor the
  // undo stack.
  TDesignNode n = Page().Node;
  if (value.empty() && key != "name")
    n.Erase(key);
  else
    n.Set(key, value);
  // The engine's own limits, so that the page stays one the run prints.
  auto mm = [&](const char* k, double def, double low, double high) {
    // An attribute that is present is read twice with different fallbacks. If the readings differ,
    // its text gave no number, and -1 reports it as refused, like a value out of range.
    const double v = n.Number(k, def);
    return v >= low && v <= high && (!n.Has(k) || n.Number(k, -1) == v) ? v : -1.0;
  };
  const double w = mm("paperwidth", 210, 10, 2000), h = mm("paperheight", 297, 10, 2000);
  const double l = mm("left", 10, 0, 500), r = mm("right", 10, 0, 500), t = mm("top", 10, 0, 500), b = mm("bottom", 10, 0, 500);
  // Margins that just meet are refused too: 100 left and 110 right on a width of 210 leave nothing
  // to print on.
  if (w < 0 || h < 0 || l < 0 || r < 0 || t < 0 || b < 0 || l + r >= w || t + b >= h) return false;
  Checkpoint();
  template_.Pages[std::size_t(page_)].Node = std::move(n);
  return true;
}

void TReportDesigner::AddPage() {
  Checkpoint();
  TDesignPage page = TDesignTemplate::Blank("", {}).Pages.front();
  page.Node.Set("name", "Page" + std::to_string(template_.Pages.size() + 1));
  template_.Pages.push_back(std::move(page));
  page_ = int(template_.Pages.size()) - 1;
  selection_.clear();
}

void TReportDesigner::DeletePage() {
  // A template keeps one page at least.
  if (template_.Pages.size() < 2) return;
  Checkpoint();
  template_.Pages.erase(template_.Pages.begin() + page_);
  // The following page takes the deleted one's index; only after deleting the last page does the
  // index step back.
  page_ = std::min(page_, int(template_.Pages.size()) - 1);
  selection_.clear();
}

// Undo and Redo are this one exchange with the stacks swapped. The present state is stored before
// it is overwritten, so each can reverse the other. Checkpoint can't be used here, as it would
// clear the redo stack.
void TReportDesigner::Step(std::vector<TSnapshot>& from, std::vector<TSnapshot>& to) {
  if (from.empty()) return;
  to.push_back({template_, page_, selection_});
  TSnapshot s = std::move(from.back());
  from.pop_back();
  template_ = std::move(s.Template);
  page_ = s.Page;
  selection_ = std::move(s.Selection);
  modified_ = true;
}

void TReportDesigner::Undo() { Step(undo_, redo_); }
void TReportDesigner::Redo() { Step(redo_, undo_); }
