/*
 * Turns a collection of marker objects into line-based text and back. The writer walks the objects
 * in order and leaves out values that equal fixed defaults. The reader works in three steps: it
 * splits the lines into key and value pairs, applies them to a scratch collection as a check, then
 * applies them again to the caller's collection. Both directions share the name tables and the
 * text forms of numbers and sets, so a key or format changed on one side has to change on the
 * other.
 */
#include "imaging/zview/ZMarkerStream.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace {

// The reader compares this whole line, so raising the number makes it refuse text written under
// the old one.
constexpr const char* MarkerStreamHead = "ZMARKEROBJECTS 1";

// In this and the next three tables the position is the enum value: otRect is 3 and stands at
// index 3. Entries must keep the order of the enum, because the writer indexes by value and the
// reader casts the index back.
const char* const MarkerTypeNames[] = {"otPoint", "otLine",   "otPolygon",      "otRect", "otVector",
                                       "otCircle", "otEllipse", "otRatioEllipse", "otNone"};
const char* const MarkerPenStyleNames[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                           "psInsideFrame"};
const char* const MarkerBrushStyleNames[] = {"bsSolid", "bsClear"};
const char* const MarkerStyleNames[] = {"msCross", "msDiagCross", "msCircle", "msCircleCross", "msCircleDiagCross",
                                        "msRect", "msRectCross", "msRectDiagCross", "msOwnerDraw"};
// Here the position is a bit number: aStartSide is 4, or 1 << 2, so its name stands at index 2.
const char* const MarkerArrowNames[] = {"aStartArrow", "aEndArrow", "aStartSide", "aEndSide"};
const char* const MarkerOperationNames[] = {"opActive", "opVisible"};

// The match is exact, including case; -1 means the name is unknown.
template <std::size_t N>
int MarkerNameIndex(const char* const (&names)[N], const std::string& v) {
  for (std::size_t i = 0; i < N; ++i)
    if (v == names[i]) return static_cast<int>(i);
  return -1;
}

// Bits without a name are dropped. With the arrow names, 5 gives [aStartArrow,aStartSide] and 0
// gives [].
template <std::size_t N>
std::string MarkerSetText(const char* const (&names)[N], unsigned bits) {
  std::string s = "[";
  for (std::size_t i = 0; i < N; ++i)
    if (bits & (1u << i)) s += std::string(s.size() > 1 ? "," : "") + names[i];
  return s + "]";
}

// Reverses MarkerSetText. Names are not trimmed, a repeated name sets its bit once, and []
// succeeds with no bits. On an unknown name, bits may already hold part of the set.
template <std::size_t N>
bool MarkerParseSet(const char* const (&names)[N], const std::string& v, unsigned& bits) {
  if (v.size() < 2 || v.front() != '[' || v.back() != ']') return false;
  bits = 0;
  std::string inner = v.substr(1, v.size() - 2), item;
  std::istringstream in(inner);
  while (std::getline(in, item, ',')) {
    int i = MarkerNameIndex(names, item);
    if (i < 0) return false;
    bits |= 1u << i;
  }
  return true;
}

// Seventeen significant digits are enough for a double to read back to exactly the same value.
std::string MarkerNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The number must reach the end of the text, so 12x is refused and not read as 12.
bool MarkerParseDouble(const std::string& v, double& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  out = std::strtod(v.c_str(), &end);
  return end == v.c_str() + v.size();
}

// Empty text, trailing characters and values too large for long long all fail.
bool MarkerParseInt(const std::string& v, long long& out) {
  auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

}  // namespace

std::string WriteMarkerObjects(const TZMarkerObjectCollection& objects) {
  std::ostringstream out;
  out << MarkerStreamHead << "\n";
  for (int i = 0; i < objects.Count(); ++i) {
    const TZMarkerObject& o = *objects.GetItem(i);
    out << "object\n";
    if (o.OType != otPoint) out << "OType=" << MarkerTypeNames[o.OType] << "\n";
    // The nodes are written as stored, without the rotation that GetMarker applies. This line
    // appears even when there are no nodes.
    out << "Marker=";
    for (std::size_t k = 0; k < o.Marker().size(); ++k)
      out << (k ? ";" : "") << MarkerNumber(o.Marker()[k].X) << "," << MarkerNumber(o.Marker()[k].Y);
    out << "\n";
    // Without its own record an object reads its style from the layer; skipping the block keeps
    // those borrowed values out of the text.
    if (o.HasStyle()) {
      if (o.Color() != 0x00FF00) out << "Color=" << o.Color() << "\n";
      if (o.Angle() != 0) out << "Angle=" << MarkerNumber(o.Angle()) << "\n";
      if (o.AnchorX() != 0) out << "AnchorX=" << MarkerNumber(o.AnchorX()) << "\n";
      if (o.AnchorY() != 0) out << "AnchorY=" << MarkerNumber(o.AnchorY()) << "\n";
      if (o.Smooth() != 1) out << "Smooth=" << o.Smooth() << "\n";
      if (o.MarchingAnts()) out << "MarchingAnts=True\n";
      if (o.PenWidth() != 1) out << "PenWidth=" << o.PenWidth() << "\n";
      if (o.PenStyle() != psSolid) out << "PenStyle=" << MarkerPenStyleNames[o.PenStyle()] << "\n";
      if (o.BrushColor() != 0xFFFFFF) out << "BrushColor=" << o.BrushColor() << "\n";
      if (o.BrushStyle() != bsClear) out << "BrushStyle=" << MarkerBrushStyleNames[o.BrushStyle()] << "\n";
      if (!o.ShowNodes()) out << "ShowNodes=False\n";
      if (!o.ShowNumber()) out << "ShowNumber=False\n";
      if (o.MarkerStyle() != msCross) out << "MarkerStyle=" << MarkerStyleNames[o.MarkerStyle()] << "\n";
      if (o.MarkerSize() != 7) out << "MarkerSize=" << o.MarkerSize() << "\n";
      if (o.ArrowStyle() != 0) out << "ArrowStyle=" << MarkerSetText(MarkerArrowNames, o.ArrowStyle()) << "\n";
    }
    if (o.Operation != (opActive | opVisible))
      out << "Operation=" << MarkerSetText(MarkerOperationNames, o.Operation) << "\n";
    out << "Group=" << o.Group << "\n";
    out << "end\n";
  }
  return out.str();
}

namespace {

// A list and not a map, so properties are applied in text order and a repeated key takes its last
// value.
struct TMarkerStreamObject {
  std::vector<std::pair<std::string, std::string>> Props;
};

bool MarkerFail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Applies one property; false when the value does not read.
bool MarkerApply(TZMarkerObject& o, const std::string& key, const std::string& v) {
  long long n = 0;
  double d = 0;
  unsigned bits = 0;
  int idx = -1;
  auto boolean = [&v](bool& b) {
    if (v == "True") b = true;
    else if (v == "False") b = false;
    else return false;
    return true;
  };
  bool b = false;
  if (key == "OType") {
    if ((idx = MarkerNameIndex(MarkerTypeNames, v)) < 0) return false;
    o.OType = static_cast<TObjectType>(idx);
  } else if (key == "Marker") {
    // Clearing first makes a repeated Marker line replace the nodes. A value of 1,2;3,4 gives the
    // nodes (1,2) and (3,4). They go straight into storage, past the rotation in SetMarker, so the
    // angle's place in the block does not matter.
    o.Marker().clear();
    std::istringstream in(v);
    std::string pair;
    while (std::getline(in, pair, ';')) {
      auto comma = pair.find(',');
      double x, y;
      if (comma == std::string::npos || !MarkerParseDouble(pair.substr(0, comma), x) ||
          !MarkerParseDouble(pair.substr(comma + 1), y))
        return false;
      o.Marker().push_back(TZMarker{x, y});
    }
  } else if (key == "Color" || key == "BrushColor") {
    if (!MarkerParseInt(v, n) || n < 0 || n > 0xFFFFFFFFll) return false;
    key == "Color" ? o.SetColor(static_cast<TColor>(n)) : o.SetBrushColor(static_cast<TColor>(n));
  } else if (key == "Angle" || key == "AnchorX" || key == "AnchorY") {
    if (!MarkerParseDouble(v, d)) return false;
    auto f = static_cast<float>(d);
    key == "Angle" ? o.SetAngle(f) : key == "AnchorX" ? o.SetAnchorX(f) : o.SetAnchorY(f);
  } else if (key == "Smooth" || key == "PenWidth" || key == "MarkerSize") {
    // The upper limit also guarantees that the cast to int below loses nothing.
    if (!MarkerParseInt(v, n) || n < 0 || n > 1000000) return false;
    int i = static_cast<int>(n);
    key == "Smooth" ? o.SetSmooth(i) : key == "PenWidth" ? o.SetPenWidth(i) : o.SetMarkerSize(i);
  } else if (key == "MarchingAnts" || key == "ShowNodes" || key == "ShowNumber") {
    if (!boolean(b)) return false;
    key == "MarchingAnts" ? o.SetMarchingAnts(b) : key == "ShowNodes" ? o.SetShowNodes(b) : o.SetShowNumber(b);
  } else if (key == "PenStyle") {
    if ((idx = MarkerNameIndex(MarkerPenStyleNames, v)) < 0) return false;
    o.SetPenStyle(static_cast<TPenStyle>(idx));
  } else if (key == "BrushStyle") {
    if ((idx = MarkerNameIndex(MarkerBrushStyleNames, v)) < 0) return false;
    o.SetBrushStyle(static_cast<TBrushStyle>(idx));
  } else if (key == "MarkerStyle") {
    if ((idx = MarkerNameIndex(MarkerStyleNames, v)) < 0) return false;
    o.SetMarkerStyle(static_cast<TMarkerStyle>(idx));
  } else if (key == "ArrowStyle") {
    if (!MarkerParseSet(MarkerArrowNames, v, bits)) return false;
    o.SetArrowStyle(static_cast<TArrowStyle>(bits));
  } else if (key == "Operation") {
    if (!MarkerParseSet(MarkerOperationNames, v, bits)) return false;
    o.Operation = static_cast<TObjectOperation>(bits);
  } else if (key == "Group") {
    if (!MarkerParseInt(v, n) || n < 0 || n > 0xFFFFFFFFll) return false;
    o.Group = static_cast<std::uint32_t>(n);
  } else {
    // An unknown key counts as a failure, which makes the reader refuse the whole text.
    return false;
  }
  return true;
}

}  // namespace

bool ReadMarkerObjects(const std::string& text, TZMarkerObjectCollection& objects, std::string* error) {
  std::istringstream in(text);
  std::string line;
  // The prefix is tested apart from the full line to tell foreign text from a list with another
  // version number, such as ZMARKEROBJECTS 2.
  if (!std::getline(in, line) || line.rfind("ZMARKEROBJECTS ", 0) != 0)
    return MarkerFail(error, "not a marker object list");
  if (line != MarkerStreamHead) return MarkerFail(error, "a newer marker object list");
  // Everything is checked on a scratch collection first, so that a bad text adds nothing.
  std::vector<TMarkerStreamObject> parsed;
  bool open = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line == "object") {
      if (open) return MarkerFail(error, "an object is not closed");
      parsed.emplace_back();
      open = true;
    } else if (line == "end") {
      if (!open) return MarkerFail(error, "end without object");
      open = false;
    } else {
      // The split is at the first equals sign; any later one stays in the value.
      auto eq = line.find('=');
      if (!open || eq == std::string::npos) return MarkerFail(error, "unexpected line: " + line);
      parsed.back().Props.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
  }
  if (open) return MarkerFail(error, "the list is cut short");
  TZMarkerObjectCollection scratch;
  for (auto& p : parsed) {
    TZMarkerObject& o = scratch.Add();
    for (auto& [key, value] : p.Props)
      if (!MarkerApply(o, key, value)) return MarkerFail(error, "bad value of " + key + ": " + value);
  }
  for (auto& p : parsed) {
    TZMarkerObject& o = objects.Add();
    // The result can be ignored: success depends only on key and value, and the same pairs have
    // just passed on the scratch collection.
    for (auto& [key, value] : p.Props) MarkerApply(o, key, value);
  }
  return true;
}
