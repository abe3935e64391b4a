// The head, picture and size checks every reader of the program's own
// formats goes through, so that each size from a file is checked once.
#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace pictureplugin {

void AddOnce(const TPictureFileFormat& format) { AddPictureFileFormatOnce(format); }

// A foreign signature raises the abort flag instead of throwing, so that ReadPictureWithFormat
// answers false and does not report a damaged file.
bool ReadHead(TBinaryReader& r, std::string_view signature, std::int32_t& width, std::int32_t& height,
              TPictureProgress& progress) {
  if (r.Size() < 24 || !r.ReadSignatureHead(signature, &width, &height)) {
    progress.Aborted = true;
    return false;
  }
  r.Seek(24);
  return true;
}

// Byte 0 holds the signature's length and the characters follow, so "ABC" is stored as 3, 'A',
// 'B', 'C'. Only 24 bytes are known to be there, so a signature may have at most 23 characters.
bool ProbeHead(std::span<const std::uint8_t> bytes, std::string_view signature) {
  if (bytes.size() < 24 || bytes[0] != signature.size()) return false;
  return std::memcmp(bytes.data() + 1, signature.data(), signature.size()) == 0;
}

void SkipBmpPicture(TBinaryReader& r) {
  const std::uint64_t start = r.Position();
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') throw EFileError("preview picture is not a bitmap");
  const std::uint32_t size = r.ReadU32();
  // The size counts from the 'B', and 6 bytes are read by now. For a picture of 1000 bytes 994
  // must remain. Testing for less than 14 first keeps the unsigned size - 6 from wrapping.
  if (size < 14 || size - 6 > r.Remaining()) throw EFileError("preview picture runs past the end");
  r.Seek(start + size);
}

// SkipBmpPicture checks the size and finds the end, then exactly those bytes are loaded. The cap
// is tested before decompressing, so a picture beyond it is refused without being unpacked.
void ReadBmpPicture(TBinaryReader& r, TDibImage& dib) {
  const std::uint64_t start = r.Position();
  SkipBmpPicture(r);
  const auto bytes = r.Data().subspan(std::size_t(start), std::size_t(r.Position() - start));
  if (!dib.LoadFromMemory(bytes) || !dib.IsValid() || !WithinFilePictureCap(dib))
    throw EFileError("preview picture is damaged");
  if (dib.IsCompressed() && !dib.DecompressSilently()) throw EFileError("preview picture is damaged");
}

void DibToBitmap24(const TDibImage& dib, TZDataBitMap& bitmap) {
  const int w = dib.GetWidth(), h = dib.GetHeight();
  TZDataBitMap fresh;
  picture::AllocateFor(fresh, PixelFormat24bppRGB, w, h, mmMemory);
  for (int y = 0; y < h; ++y) dib.RowToRgb24(y, fresh.Rows()[std::size_t(y)]);
  bitmap.Swap(fresh);
}

// Needs two BMP pictures back to back at the stream's position; if either is damaged, the throw
// comes before bitmap is touched.
void ShowSecondPicture(TBinaryReader& r, TZDataBitMap& bitmap) {
  SkipBmpPicture(r);
  TDibImage preview;
  ReadBmpPicture(r, preview);
  DibToBitmap24(preview, bitmap);
}

void CheckFileSize(std::int64_t width, std::int64_t height, std::uint64_t bytesNeeded, std::uint64_t bytesLeft) {
  // Tested while still signed: a width of -1 cast to unsigned would become a huge number.
  if (width <= 0 || height <= 0) throw EFileError("picture has no pixels");
  picture::CheckSize(std::uint64_t(width), std::uint64_t(height), 24);
  if (bytesNeeded > bytesLeft) throw EFileError("picture runs past the end of the file");
}

}  // namespace pictureplugin
