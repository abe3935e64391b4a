// The raster forms inside the point-paper and lisage parts: the raw raster
// block (size, bit count, RGB palette, rows as a bottom-up DIB holds them),
// the optional raster (a presence byte, then the raster as a .bmp with its
// trailer) and the weave picture (a .bmp file image of a TDibImage).
#pragma once

#include <memory>

class TBinaryReader;
class TBinaryWriter;
class TDibImage;
class TZBitmap;
class TZDataBitMap;

bool RasterHoldsData(const TZBitmap* raster);
bool PictureHoldsData(const TDibImage* picture);

void WriteRasterBlock(TBinaryWriter& w, const TZBitmap& raster);
// Throws EStreamError for a block that is cut short or out of range.
std::shared_ptr<TZDataBitMap> ReadRasterBlock(TBinaryReader& r);

void WriteOptionalRaster(TBinaryWriter& w, const TZBitmap* raster);
std::shared_ptr<TZDataBitMap> ReadOptionalRaster(TBinaryReader& r);
// A .bmp (with trailer) at the reader's position, exactly its file header's size.
std::shared_ptr<TZDataBitMap> ReadDataBitmapStream(TBinaryReader& r);

void WriteWeavePicture(TBinaryWriter& w, const TDibImage& picture);
std::shared_ptr<TDibImage> ReadWeavePicture(TBinaryReader& r);
