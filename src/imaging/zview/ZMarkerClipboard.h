// The clipboard block of marker layers: a versioned record of named
// properties per object and its nodes, read back strictly (every length and
// count checked against the bytes and the limits; nothing is taken unless
// the whole block was read).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/zview/ZMarkerObjects.h"

inline constexpr const char* MarkerClipboardMime = "application/x-weave-marker-layer";
inline constexpr std::uint16_t MarkerClipboardVersion = 2;
inline constexpr std::uint32_t MarkerClipboardMaxObjects = 100000;
inline constexpr std::uint32_t MarkerClipboardMaxNodes = 1000000;

struct TMarkerClipObject {
  TObjectType OType = otPoint;
  std::uint32_t Value = 0;
  std::uint32_t Group = 0;
  TObjectOperation Operation = opActive | opVisible;
  // The object's own style properties by name; empty when it follows the layer.
  std::vector<std::pair<std::string, double>> Style;
  std::vector<TZDoublePoint> Nodes;
};

// A layer's settings that differ from a new layer's, by name.
using TMarkerClipProperties = std::vector<std::pair<std::string, double>>;

std::vector<std::uint8_t> WriteMarkerClipboard(const std::vector<const TZMarkerObject*>& objects,
                                               const TMarkerClipProperties& layer = {});
// False, with objects and layer untouched, for a block that is short, too long, of another version or out of range.
bool ReadMarkerClipboard(const std::vector<std::uint8_t>& bytes, std::vector<TMarkerClipObject>& objects,
                         TMarkerClipProperties* layer = nullptr);
// Gives object the clip record's type, nodes and style.
void ApplyMarkerClip(const TMarkerClipObject& clip, TZMarkerObject& object);

// Moves clipboard blocks to and from the system clipboard; the user interface installs one.
class IZMarkerClipboardHost {
public:
  virtual ~IZMarkerClipboardHost() = default;
  virtual void SetData(const std::string& mime, const std::vector<std::uint8_t>& bytes) = 0;
  virtual bool GetData(const std::string& mime, std::vector<std::uint8_t>& bytes) = 0;
  virtual bool HasFormat(const std::string& mime) = 0;
};
void SetMarkerClipboardHost(IZMarkerClipboardHost* host);
IZMarkerClipboardHost* MarkerClipboardHost();
