/*
 * Turns marker objects into a flat byte block for the clipboard and back. Writing appends to one
 * growing vector: the header, the layer's settings, then for each object its fields, its style by
 * name and its nodes. Reading walks through the same order with a cursor and checks names and
 * values against the two tables below. ApplyMarkerClip then copies a record that was read into a
 * live object. Writer, reader and tables have to change together, because the reader refuses a
 * name it does not find.
 */
#include "imaging/zview/ZMarkerClipboard.h"

#include <cmath>
#include <cstring>

namespace {

// Not owned: nothing here deletes the host, so whoever installs one has to set null before
// destroying it.
IZMarkerClipboardHost* gMarkerClipboardHost = nullptr;

// There is no closing zero, so both uses pass the length 4 as well.
const char MarkerClipMagic[4] = {'W', 'M', 'K', 'L'};

// The style properties, by name, with their range.
struct TMarkerClipProp {
  const char* Name;
  double Min, Max;
};
// The bounds themselves are valid values. The number of rows is also the highest property count
// the reader accepts for an object.
const TMarkerClipProp MarkerClipProps[] = {
    {"Color", 0, 0xFFFFFFFF},   {"PenWidth", 0, 1000},   {"PenStyle", 0, 6},      {"BrushColor", 0, 0xFFFFFFFF},
    {"BrushStyle", 0, 7},       {"Smooth", 1, 1000},     {"MarkerStyle", 0, 8},   {"MarkerSize", 0, 1000},
    {"MarchingAnts", 0, 1},     {"ArrowStyle", 0, 15},   {"Angle", -360, 360},    {"AnchorX", -1e9, 1e9},
    {"AnchorY", -1e9, 1e9},     {"ShowNodes", 0, 1},     {"ShowNumber", 0, 1},
};

// The layer's settings, by name, with their range.
const TMarkerClipProp MarkerClipLayerProps[] = {
    {"Size", 0, 1000},           {"MarkerStyle", 0, 8},        {"Smooth", 1, 1000},
    {"ObjectType", 0, 65535},    {"CurObjectType", 0, 8},      {"ArrowStyle", 0, 15},
    {"MarchingAnts", 0, 1},      {"ActiveColor", 0, 0xFFFFFFFF}, {"PenColor", 0, 0xFFFFFFFF},
    {"PenWidth", 0, 1000},       {"PenStyle", 0, 6},
    {"BrushStyle", 0, 7},        {"ShadowColor", 0, 0xFFFFFFFF}, {"SelRectOffset", -1e6, 1e6},
    {"StandardCommand", 0, 0xFFFFFF}, {"MLState", 0, 65535},   {"ApplyToAll", 0, 1},
    {"ObjectActions", 0, 65535}, {"MarkerActions", 0, 255},
};

// Taking the array by reference gives the loop its length without a count argument. The match is
// exact, including case. Null for an unknown name makes the writer skip a setting and the reader
// refuse the block.
template <std::size_t N>
const TMarkerClipProp* MarkerClipFind(const TMarkerClipProp (&table)[N], const std::string& name) {
  for (const auto& k : table)
    if (name == k.Name) return &k;
  return nullptr;
}

void MarkerClipPut(std::vector<std::uint8_t>& b, const void* p, std::size_t n) {
  const auto* c = static_cast<const std::uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}
// Writes as many bytes as T has, so the argument's type is part of the format. The casts at the
// calls, such as objects.size() to 32 bits, cannot be dropped without changing the layout.
template <class T>
void MarkerClipPutLE(std::vector<std::uint8_t>& b, T v) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  MarkerClipPut(b, raw, sizeof(T));  // little-endian hosts only, as the rest of the program
}

// A cursor over bytes it does not own: the vector must outlive it and stay unchanged. Each read
// first checks what is left, so pos_ stays within the size and b_.size() - pos_ cannot wrap below
// zero.
class TMarkerClipReader {
public:
  explicit TMarkerClipReader(const std::vector<std::uint8_t>& b) : b_(b) {}
  template <class T>
  bool Get(T& v) {
    if (b_.size() - pos_ < sizeof(T)) return false;
    std::memcpy(&v, b_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  // Testing n against the remainder, not pos_ + n against the size, cannot overflow. On failure s
  // and the position stay as they were.
  bool GetBytes(std::string& s, std::size_t n) {
    if (b_.size() - pos_ < n) return false;
    s.assign(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  std::size_t Left() const { return b_.size() - pos_; }

private:
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
};

// Takes one byte for the length, the name without a closing zero and eight bytes for the value:
// "Color" needs 1 + 5 + 8 = 14 bytes.
void MarkerClipProperty(std::vector<std::uint8_t>& b, const char* name, double value) {
  std::uint8_t n = static_cast<std::uint8_t>(std::strlen(name));
  MarkerClipPutLE(b, n);
  MarkerClipPut(b, name, n);
  MarkerClipPutLE(b, value);
}

}  // namespace

void SetMarkerClipboardHost(IZMarkerClipboardHost* host) { gMarkerClipboardHost = host; }
IZMarkerClipboardHost* MarkerClipboardHost() { return gMarkerClipboardHost; }

// Layout: "WMKL", u16 version, u8 layer property count, layer properties
// (u8 name length, name, f64 value), u32 object count; per object: u8 type, u32 value,
// u32 group, u8 operation, u8 property count, properties (u8 name length, name,
// f64 value), u32 node count, nodes (f64 x, f64 y).
std::vector<std::uint8_t> WriteMarkerClipboard(const std::vector<const TZMarkerObject*>& objects,
                                               const TMarkerClipProperties& layer) {
  std::vector<std::uint8_t> b;
  MarkerClipPut(b, MarkerClipMagic, 4);
  MarkerClipPutLE(b, MarkerClipboardVersion);
  // Counted in a first pass because the count stands before the properties. Both loops need the
  // same filter, or the reader would expect the wrong number and lose its place.
  std::uint8_t layerCount = 0;
  for (const auto& [name, v] : layer)
    if (MarkerClipFind(MarkerClipLayerProps, name)) ++layerCount;
  MarkerClipPutLE(b, layerCount);
  for (const auto& [name, v] : layer)
    if (MarkerClipFind(MarkerClipLayerProps, name)) MarkerClipProperty(b, name.c_str(), v);
  MarkerClipPutLE(b, static_cast<std::uint32_t>(objects.size()));
  for (const TZMarkerObject* o : objects) {
    MarkerClipPutLE(b, static_cast<std::uint8_t>(o->OType));
    MarkerClipPutLE(b, o->Value);
    MarkerClipPutLE(b, o->Group);
    MarkerClipPutLE(b, static_cast<std::uint8_t>(o->Operation));
    // A count of 0 records that the object has no style of its own.
    if (!o->HasStyle()) {
      MarkerClipPutLE(b, std::uint8_t{0});
    } else {
      // The count is the size of the table, so the calls below must write one property per row; a
      // row added without a call here would shift everything after it.
      MarkerClipPutLE(b, static_cast<std::uint8_t>(std::size(MarkerClipProps)));
      MarkerClipProperty(b, "Color", o->Color());
      MarkerClipProperty(b, "PenWidth", o->PenWidth());
      MarkerClipProperty(b, "PenStyle", o->PenStyle());
      MarkerClipProperty(b, "BrushColor", o->BrushColor());
      MarkerClipProperty(b, "BrushStyle", o->BrushStyle());
      MarkerClipProperty(b, "Smooth", o->Smooth());
      MarkerClipProperty(b, "MarkerStyle", o->MarkerStyle());
      MarkerClipProperty(b, "MarkerSize", o->MarkerSize());
      MarkerClipProperty(b, "MarchingAnts", o->MarchingAnts());
      MarkerClipProperty(b, "ArrowStyle", o->ArrowStyle());
      MarkerClipProperty(b, "Angle", o->Angle());
      MarkerClipProperty(b, "AnchorX", o->AnchorX());
      MarkerClipProperty(b, "AnchorY", o->AnchorY());
      MarkerClipProperty(b, "ShowNodes", o->ShowNodes());
      MarkerClipProperty(b, "ShowNumber", o->ShowNumber());
    }
    MarkerClipPutLE(b, static_cast<std::uint32_t>(o->GetMarkerCount()));
    for (const TZMarker& m : o->Marker()) {
      MarkerClipPutLE(b, m.X);
      MarkerClipPutLE(b, m.Y);
    }
  }
  return b;
}

bool ReadMarkerClipboard(const std::vector<std::uint8_t>& bytes, std::vector<TMarkerClipObject>& objects,
                         TMarkerClipProperties* layer) {
  TMarkerClipReader r(bytes);
  std::string magic;
  std::uint16_t version = 0;
  std::uint32_t count = 0;
  if (!r.GetBytes(magic, 4) || magic != std::string(MarkerClipMagic, 4)) return false;
  if (!r.Get(version) || version != MarkerClipboardVersion) return false;
  std::uint8_t layerCount = 0;
  if (!r.Get(layerCount) || layerCount > std::size(MarkerClipLayerProps)) return false;
  TMarkerClipProperties layerProps;
  for (std::uint8_t p = 0; p < layerCount; ++p) {
    std::uint8_t len = 0;
    std::string name;
    double value = 0;
    if (!r.Get(len) || !r.GetBytes(name, len) || !r.Get(value)) return false;
    const TMarkerClipProp* known = MarkerClipFind(MarkerClipLayerProps, name);
    // The finite test is there for NaN: both comparisons are false for it, so the range test alone
    // would let it pass.
    if (!known || !std::isfinite(value) || value < known->Min || value > known->Max) return false;
    layerProps.emplace_back(name, value);
  }
  if (!r.Get(count) || count > MarkerClipboardMaxObjects) return false;
  // Filled here and moved to the caller after the last check, which is how a refused block leaves
  // objects as it was.
  std::vector<TMarkerClipObject> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    TMarkerClipObject o;
    std::uint8_t type = 0, operation = 0, props = 0;
    if (!r.Get(type) || type > otRatioEllipse) return false;
    o.OType = static_cast<TObjectType>(type);
    if (!r.Get(o.Value) || !r.Get(o.Group) || !r.Get(operation) || operation > (opActive | opVisible)) return false;
    o.Operation = operation;
    if (!r.Get(props) || props > std::size(MarkerClipProps)) return false;
    for (std::uint8_t p = 0; p < props; ++p) {
      std::uint8_t len = 0;
      std::string name;
      double value = 0;
      if (!r.Get(len) || !r.GetBytes(name, len) || !r.Get(value)) return false;
      const TMarkerClipProp* known = MarkerClipFind(MarkerClipProps, name);
      if (!known || !std::isfinite(value) || value < known->Min || value > known->Max) return false;
      o.Style.emplace_back(name, value);
    }
    std::uint32_t nodes = 0;
    // A node takes 16 bytes, so the count is held against the bytes left before resize takes
    // memory: with 40 bytes left, 40 / 16 = 2 and a count of 3 is refused.
    if (!r.Get(nodes) || nodes > MarkerClipboardMaxNodes || r.Left() / 16 < nodes) return false;
    o.Nodes.resize(nodes);
    for (auto& n : o.Nodes)
      if (!r.Get(n.X) || !r.Get(n.Y) || !std::isfinite(n.X) || !std::isfinite(n.Y)) return false;
    out.push_back(std::move(o));
  }
  if (r.Left() != 0) return false;
  objects = std::move(out);
  if (layer) *layer = std::move(layerProps);
  return true;
}

// Replaces the nodes but leaves Group alone; PasteFromClipboard assigns that afterwards. With an
// empty Style neither loop calls a setter.
void ApplyMarkerClip(const TMarkerClipObject& clip, TZMarkerObject& o) {
  o.OType = clip.OType;
  o.Value = clip.Value;
  o.Operation = clip.Operation;
  o.Marker().clear();
  for (const TZDoublePoint& p : clip.Nodes) o.Marker().push_back(TZMarker{p.X, p.Y});
  for (const auto& [name, v] : clip.Style) {
    auto i = static_cast<int>(v);
    if (name == "Color") o.SetColor(static_cast<TColor>(v));
    else if (name == "PenWidth") o.SetPenWidth(i);
    else if (name == "PenStyle") o.SetPenStyle(static_cast<TPenStyle>(i));
    else if (name == "BrushColor") o.SetBrushColor(static_cast<TColor>(v));
    else if (name == "BrushStyle") o.SetBrushStyle(static_cast<TBrushStyle>(i));
    else if (name == "Smooth") o.SetSmooth(i);
    else if (name == "MarkerStyle") o.SetMarkerStyle(static_cast<TMarkerStyle>(i));
    else if (name == "MarkerSize") o.SetMarkerSize(i);
    else if (name == "MarchingAnts") o.SetMarchingAnts(i != 0);
    else if (name == "ArrowStyle") o.SetArrowStyle(static_cast<TArrowStyle>(i));
    else if (name == "AnchorX") o.SetAnchorX(static_cast<float>(v));
    else if (name == "AnchorY") o.SetAnchorY(static_cast<float>(v));
    else if (name == "ShowNodes") o.SetShowNodes(i != 0);
    else if (name == "ShowNumber") o.SetShowNumber(i != 0);
  }
  // The angle last: it turns about the anchor set above.
  for (const auto& [name, v] : clip.Style)
    if (name == "Angle") o.SetAngle(static_cast<float>(v));
}
