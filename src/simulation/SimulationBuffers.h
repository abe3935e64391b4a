// The zone buffers of a simulation run: the band being rendered, its work
// copy, the warp and weft colour layers, their index layers and the overhang
// layer. All are 32-bit (colours) or 16-bit (indexes) DIBs of one zone's
// size; pixels hold byte-encoded Lab with the yarn slot in the alpha byte.
#pragma once

#include <cstdint>

#include "imaging/DibImage.h"

// No end or pick at this pixel of an index layer.
inline constexpr std::uint16_t NoYarnIndex = 0xFFFF;
// A 32-bit buffer pixel below this value is a yarn pixel; value >> 24 is its slot.
inline constexpr std::uint32_t FirstBackgroundPixel = 0x20000000u;
// Yarn slot in the alpha byte: warp colour e gives e, weft colour e gives 16 + e.
constexpr std::uint8_t WarpSlotAlpha(int colour) { return std::uint8_t(colour & 15); }
constexpr std::uint8_t WeftSlotAlpha(int colour) { return std::uint8_t(16 + (colour & 15)); }

enum class TBufferAllocResult {
  Ok,
  // BandBitmap (or BandWorkBitmap) stayed empty: IDS_1176.
  PictureFailed,
  // A colour or index layer could not be made: IDS_1177.
  LayerFailed,
};

struct TSimulationBuffers {
  TDibImage BandBitmap;
  TDibImage BandWorkBitmap;
  TDibImage WarpColourImage;
  TDibImage WeftColourImage;
  TDibImage WarpIndexImage;  // 16-bit: end run index, NoYarnIndex = none
  TDibImage WeftIndexImage;  // 16-bit: pick run index
  TDibImage OverhangColourImage;
  TDibImage OverhangIndexImage;
  bool HasWorkBitmap = false;
  bool HasOverhangLayer = false;

  // Bytes one pixel of a zone takes with the given layers: what the memory
  // budget has to count.
  static std::int64_t BytesPerPixel(bool withWork, bool withOverhang);

  // The two picture bitmaps (the work one only when asked), every other
  // buffer left alone. False when one of them stayed empty.
  bool AllocatePictures(int width, int height, bool withWork);
  // The colour and index layers (the overhang pair only when asked).
  bool AllocateLayers(int width, int height, bool withOverhang);
  // Both of the above, for the partial zone too.
  TBufferAllocResult Allocate(int width, int height, bool withWork, bool withOverhang);
  // Everything freed (index and colour layers cleared first).
  void Release();
  // Sum of the pixel blocks currently held.
  std::int64_t AllocatedBytes() const;
  int Width() const { return BandBitmap.GetWidth(); }
  int Height() const { return BandBitmap.GetHeight(); }
};
