// The compound weave of one design colour in yarn colours: the colour's
// cell weaves woven together along a warp order and a weft order typed as
// colour letters ("AB"), each cell coloured by the warp (palette 0-15) or
// the weft (16-31) on top. Also what the 3D view is given of it.
#pragma once

#include <string>
#include <vector>

class TFabric3DObject;
class TJacquardDesign;
class TZDataBitMap;
struct TFabricDocument;

// The first count colour letters ("AB" for two).
std::string FirstColourLetters(const TFabricDocument& doc, int count);
// Each character, upper-cased, as the index of the first of the 16 colour
// letters equal to it. Characters that are no colour letter, and letters of
// yarns past count (whose weaves nobody checked), count as "A".
std::vector<int> CompoundOrder(const TFabricDocument& doc, const std::string& text, int count);
// Every weave the preview reads exists: [colour][0][0] for a compound
// colour, else every warp and lat of the fabric.
bool CompoundWeavesComplete(const TFabricDocument& doc, int colour);
// The previewed colour, kept within the design's colours (0 .. count - 1).
int LimitResultColour(const TFabricDocument& doc, int colour);
// False (result untouched) when a weave is missing, an order is empty or
// the repeat is too large.
bool BuildResultLayer(const TJacquardDesign& design, int colour, const std::vector<int>& warpOrder,
                      const std::vector<int>& weftOrder, TZDataBitMap& result);
// The preview as a weave matrix (row 0 the first pick; 1 where a warp is on
// top) shown once across and up, the 16 warp and weft colours and both
// orders, then a rebuild.
void SendResultLayerTo3DView(TFabric3DObject& panel, const TZDataBitMap& result, const TFabricDocument& doc,
                             const std::vector<int>& warpOrder, const std::vector<int>& weftOrder);
