// Weave rasters and their library picture: an 8-bit bottom-up raster with the
// grey ramp, one byte a cell (0 warp up, 255 weft up), row 0 the top pick,
// and the complete .bmp file that the weave library stores for it. Also the
// texts of the weave editor's messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/BinaryStream.h"

class TZDataBitMap;

inline constexpr std::uint8_t WeaveWarpUp = 0;
inline constexpr std::uint8_t WeaveWeftUp = 255;
// The editor's largest weave on either side.
inline constexpr int MaxWeaveSide = 10000;

// A fresh width x height weave raster, every cell fill.
void AllocateWeave(TZDataBitMap& weave, int width, int height, std::uint8_t fill = WeaveWeftUp);
// Same size, same cells (over the weave's width), whatever the strides.
bool WeavesEqual(const TZDataBitMap& a, const TZDataBitMap& b);
void CopyWeave(const TZDataBitMap& from, TZDataBitMap& to);

// The .bmp file of the weave: file header, 40-byte info header, the grey
// palette and the pixel block with pick 1 first.
TBytes WeavePictureBytes(const TZDataBitMap& weave);
// Reads a stored picture through the checked BMP reader into weave. Refused
// (false, weave untouched) unless it is a whole 8-bit picture of exactly
// width x height cells; a negative size skips that check.
bool LoadWeavePicture(const TBytes& blob, int width, int height, TZDataBitMap& weave);

// Texts of the weave editor's table ("IDS_6" and the others).
std::string FlipWeaveText(std::string_view key);
void ShowFlipWeaveMessage(std::string_view key, const std::string& suffix = {});
