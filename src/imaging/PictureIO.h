// Pictures in and out of the raster kit: any picture the program reads (BMP,
// PNG, JPEG, TIFF, GIF, JPEG 2000) into a typed raster, and 32-bit pictures
// saved in the format their extension names, with a resolution.
#pragma once

#include <string>

#include "imaging/PictureCodecs.h"

class TZBitmap;
class TZDataBitMap;

// The results of a save, numbered as the system's imaging library numbers them.
enum class TPictureStatus : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  Win32Error = 7,
  FileNotFound = 10,
  UnknownImageFormat = 13,
};

// The format is told by the file's first bytes. A .bmp lands in memory, any
// other picture in a temporary disk image unless mode asks for memory too.
// On failure map keeps what it held, error gets the reason, and false is
// returned: no part of a damaged picture is handed on.
bool LoadPictureToDataBitmap(const std::string& fileName, TZDataBitMap& map, std::string* error = nullptr,
                             TMappingMode mode = mmDisk);
// The same, throwing EFileError.
void ReadPicture(const std::string& fileName, TZDataBitMap& map, TMappingMode mode = mmDisk);

// Saves by the extension's encoder; dpi is written only when both are given.
TPictureStatus SavePicture32(const std::string& fileName, const TPixels32& pixels, int dpiX, int dpiY);
// A 32-bit bitmap (pf32bit) saved the same way.
TPictureStatus SaveBitmap32(const std::string& fileName, const TZBitmap* bitmap, int dpiX, int dpiY);
