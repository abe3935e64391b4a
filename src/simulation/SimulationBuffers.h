// The zone buffers of a simulation run: the band being rendered, its work
// copy, the warp and weft colour layers, their index layers and the overhang
// layer. All are 32-bit (colours) or 16-bit (indexes) DIBs of one zone's
// size; pixels hold byte-encoded Lab with the yarn slot in the alpha byte.
#pragma once

#include <cstdint>

#include "imaging/DibImage.h"

// No end or pick at this pixel of an index layer.
inline constexpr std::uint16_t NoYarnIndex = 0xFFFF;
// A 32-bit buffer pixel below this value is a yarn pixel; value >> 24 is its
// slot. Each of the 32 colours of a direction keeps its own slot (warp 0..31,
// weft 32..63), so warp colour 16 never reads as weft colour 0.
inline constexpr std::uint32_t FirstBackgroundPixel = 0x40000000u;
constexpr std::uint8_t WarpSlotAlpha(int colour) { return std::uint8_t(colour & 31); }
constexpr std::uint8_t WeftSlotAlpha(int colour) { return std::uint8_t(32 + (colour & 31)); }
constexpr bool IsWarpSlot(std::uint8_t alpha) { return alpha < 32; }
constexpr bool IsWeftSlot(std::uint8_t alpha) { return alpha >= 32 && alpha < 64; }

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
  // Bytes of one zone row of the given width, with the rows' padding.
  static std::int64_t BytesPerRow(std::int64_t width, bool withWork, bool withOverhang);

  // The two picture bitmaps (the work one only when asked), every other
  // buffer left alone. False when one of them stayed empty.
  bool AllocatePictures(int width, int height, bool withWork);
  // The colour and index layers (the overhang pair only when asked).
  bool AllocateLayers(int width, int height, bool withOverhang);
  // Both of the above, for the partial zone too.
  TBufferAllocResult Allocate(int width, int height, bool withWork, bool withOverhang);
  // Everything handed back (the band and work bitmaps first): the blocks go
  // to the kept buffers of SimulationBufferCache for the next run.
  void Release();
  // Sum of the pixel blocks currently held.
  std::int64_t AllocatedBytes() const;
  int Width() const { return BandBitmap.GetWidth(); }
  int Height() const { return BandBitmap.GetHeight(); }
};

// Zone buffers kept between runs. A fresh block costs the kernel one cleared
// page per 4 KB on its first fill, several times the whole band's work; a
// run of the same width and zone heights takes the blocks the last one left.
// Every kept buffer is fully written by the band's clear before it is read
// (the work bitmap, which the clear leaves alone, is zeroed when taken), so
// a kept buffer gives the pixels a fresh one gives. Thread-safe.
namespace SimulationBufferCache {
// Frees the kept buffers made for another size than the zones of the run
// about to start (its partial zone takes the first rows of the same blocks).
void KeepOnly(int width, int zoneHeight);
// Bytes held by the kept buffers.
std::int64_t HeldBytes();
// Frees every kept buffer.
void Clear();
}  // namespace SimulationBufferCache
