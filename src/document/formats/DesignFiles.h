// The design files of the sibling design programs that open as a point
// paper: the paint design ".zqp" (a motif with its repeat), the separated
// design ".zqt" (with its 16-bit index layer) and the design-and-densities
// file ".dad". Each is read whole into a TDesignFileContent; the document is
// touched only by the picture import, once a file was read without fault.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/DesignRepeat.h"
#include "document/FabricTypes.h"

class TBinaryReader;
class TZDataBitMap;

inline constexpr std::int32_t ZqpNewestVersion = 6;
inline constexpr std::int32_t DadNewestVersion = 2;
// The largest design a file may describe, as for any picture.
inline constexpr std::uint64_t MaxDesignFilePixels = std::uint64_t(1) << 29;

struct TDesignFileContent {
  std::int32_t Version = 0;
  // 8-bit indexed or 24-bit, rows from the top.
  std::shared_ptr<TZDataBitMap> Design;
  TDesignRepeat Repeat;
  // ".zqt": the colour count, the separation palette and the index layer
  // ([column][line], the line's first byte high).
  std::int32_t ColourCount = 0;
  std::vector<TRGBQuad> SeparationPalette;
  std::vector<std::vector<std::uint16_t>> SeparationPixels;
  // ".dad": the densities (version 2) and per design line the pick strip's
  // density code, already decoded (stored byte - 26).
  bool HasWeftDensities = false;
  std::array<long double, DensityIndexCount> WeftDensities{};
  std::vector<std::uint8_t> PickStripDensityCodes;
};

// Each throws ERefusedValue for a wrong signature, an unknown bit depth or a
// size beyond the limits (key IDS_1368 for a newer version, else empty) and
// EStreamError for a file cut short or a damaged body; nothing is kept then.
void ReadZqpFile(TBinaryReader& r, TDesignFileContent& content);
void ReadZqtFile(TBinaryReader& r, TDesignFileContent& content);
void ReadDadFile(TBinaryReader& r, TDesignFileContent& content);
// A design body: palette (8 bits) and rows, top row first before version 3,
// bottom row first and padded to 4 bytes from version 3.
std::shared_ptr<TZDataBitMap> ReadZqDesignBody(TBinaryReader& body, std::int32_t bitsPerPixel, std::int32_t width,
                                                std::int32_t version, std::int32_t height);
// Bytes of one stored row of a design body.
std::uint64_t ZqDesignRowBytes(std::int32_t bitsPerPixel, std::int32_t width, std::int32_t version);
// The size of a motif once its repeat is expanded.
void ExpandedDesignSize(std::int32_t width, std::int32_t height, const TDesignRepeat& repeat, std::uint64_t& outWidth,
                        std::uint64_t& outHeight);
