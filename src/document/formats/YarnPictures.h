// Yarn pictures in memory and on disk: the PNG of older yarn files, the
// compressed picture form (int32 1, width, height and the 32-bit rows in one
// zlib stream after an int32 length) of newer yarn files and of the ".fmp"
// files into which pictures are swapped out, and the split of a picture into
// the yarn's band and the rows above and below it.
#pragma once

#include "imaging/DibImage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "document/ParamYarnImage.h"

class TBinaryReader;
class TBinaryWriter;

// Largest yarn picture taken from a file: the cap of every picture in a file.
inline constexpr std::uint64_t MaxYarnPicturePixels = MaxFilePicturePixels;

// A PNG's pixels in a 32-bit picture: the three colour bytes as stored, then
// the alpha (255 without one), PNG row i in memory row i. False for data
// that is no whole PNG; the picture is then unchanged.
bool LoadPngStreamToDib32(std::shared_ptr<TDibImage>& picture, std::span<const std::uint8_t> png, bool useDiskMemory);

// The compressed form; level 1 in the yarn files, 9 in the swap files.
void WriteCompressedYarnPicture(TBinaryWriter& w, const TDibImage& picture, int level);
// Throws EStreamError for a form that is cut short, damaged, of a bad size
// or inflating past the size it declares.
std::shared_ptr<TDibImage> ReadCompressedYarnPicture(TBinaryReader& r, bool useDiskMemory);

// Writes the picture to a new ".fmp" file; false when it cannot be written.
bool SaveYarnPictureToTempFile(const TDibImage& picture, std::string& fileName);
// False when the file is missing or does not hold a whole picture.
bool LoadYarnPictureFromTempFile(std::shared_ptr<TDibImage>& picture, const std::string& fileName, bool useDiskMemory);

// Cuts Picture into the band BandFirstRow..BandLastRow and the rows above
// (PicturePart2) and below (PicturePart3); a 20-row picture with the band
// 0..19 stays whole.
void SplitYarnPicture(TParamYarnImage& record);
// Swaps each picture that holds pixels out to a ".fmp" file and frees it.
bool SwapOutYarnPictures(TParamYarnImage& record);
// Deletes the ".fmp" files named in the record and clears the names.
void DeleteYarnPictureFiles(TParamYarnImage& record);
// A 32-bit copy of a picture.
std::shared_ptr<TDibImage> CopyPicture32(const TDibImage& picture, bool useDiskMemory = false);
