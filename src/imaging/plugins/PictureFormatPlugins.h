// The program's own picture formats: the fabric, Colorweave and yarn files,
// the sibling programs' design files, the outside vendor's pattern file, the
// DFF design file and the dress file. Each Register function adds its record
// once; RegisterPictureFileFormats calls them in start-up order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "imaging/plugins/PictureFormatRegistry.h"

class TDibImage;

// Format ids of the picture library's numbering.
inline constexpr std::int32_t FabricPictureFormatId = 10001;
inline constexpr std::int32_t ColorweavePictureFormatId = 10071;
inline constexpr std::int32_t YarnPictureFormatId = 10004;
inline constexpr std::int32_t PaintDesignPictureFormatId = 10111;
inline constexpr std::int32_t PaintStampPictureFormatId = 10129;
inline constexpr std::int32_t PaintColorwayPictureFormatId = 10130;
inline constexpr std::int32_t PaintColorwaySclPictureFormatId = 10131;
inline constexpr std::int32_t DesignDensitiesPictureFormatId = 10132;
inline constexpr std::int32_t SeparatedPictureFormatId = 10133;
inline constexpr std::int32_t ColoringColorwayPictureFormatId = 10134;
inline constexpr std::int32_t PatPictureFormatId = 10135;
inline constexpr std::int32_t DffPictureFormatId = 10145;
inline constexpr std::int32_t DressPictureFormatId = 10149;

void RegisterFabricImageFormat();
void RegisterColorweaveImageFormat();
void RegisterYarnImageFormat();
void RegisterPaintDesignImageFormat();
void RegisterPaintStampImageFormat();
void RegisterPaintColorwayImageFormat();
void RegisterPaintColorwaySclImageFormat();
void RegisterDesignDensitiesImageFormat();
void RegisterSeparatedImageFormat();
void RegisterColoringColorwayImageFormat();
void RegisterPatImageFormat();
void RegisterDffImageFormat();
void RegisterDressImageFormat();

// Helpers the readers share.
namespace pictureplugin {

// Adds the record unless a format of its id is registered already.
void AddOnce(const TPictureFileFormat& format);
// The 24-byte head: false (and the abort flag) for another signature; on
// success the stream stands after the head.
bool ReadHead(TBinaryReader& r, std::string_view signature, std::int32_t& width, std::int32_t& height,
              TPictureProgress& progress);
bool ProbeHead(std::span<const std::uint8_t> bytes, std::string_view signature);
// A picture in BMP file form at the stream's position; the stream moves past
// it by its file header's size. Throws EFileError for a damaged picture.
void ReadBmpPicture(TBinaryReader& r, TDibImage& dib);
void SkipBmpPicture(TBinaryReader& r);
// The thumbnail is passed over and the larger preview becomes the bitmap, 24 bits.
void ShowSecondPicture(TBinaryReader& r, TZDataBitMap& bitmap);
void DibToBitmap24(const TDibImage& dib, TZDataBitMap& bitmap);
// A size from a file, checked against the limits and the bytes it needs.
void CheckFileSize(std::int64_t width, std::int64_t height, std::uint64_t bytesNeeded, std::uint64_t bytesLeft);

}  // namespace pictureplugin
