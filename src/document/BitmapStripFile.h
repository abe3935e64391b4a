// Large pictures written a band at a time: a Windows bitmap file whose
// 54-byte header gives a positive height, so that the first rows written are
// the bottom rows of the picture, followed by the rows as they come. The
// simulation streams its zones into such files so that the whole picture
// never has to be in memory; the wave distortion passes through one too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TDibImage;

// The 54-byte header: "BM", file size 0, pixel offset 54, a 40-byte info
// header with the width, the positive height, 1 plane, the bit count and
// zeros for the rest.
std::vector<std::uint8_t> BitmapStripHeader(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel);
inline constexpr std::uint32_t BitmapStripHeaderSize = 54;

class TBitmapStripFile {
public:
  TBitmapStripFile() = default;
  ~TBitmapStripFile();
  TBitmapStripFile(const TBitmapStripFile&) = delete;
  TBitmapStripFile& operator=(const TBitmapStripFile&) = delete;

  // Opens path for writing (truncated; a symbolic link is refused) and
  // writes the header. Throws EFileError.
  void Create(const std::string& path, std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel);
  // Appends bytes as they stand. Throws EFileError.
  void Append(std::span<const std::uint8_t> bytes);
  // A 32-bit band, its row 0 first, in one block of width x height x 4 bytes.
  void AppendBitmap32(const TDibImage& band);
  // Ink-jet rows: for each pixel of L, a + 128, b + 128 the bytes b - 128,
  // a - 128 and L, each row padded with zeros to a multiple of 4.
  void AppendLabRows24(const TDibImage& band);
  // Flushes and closes; throws EFileError when a write failed.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::uint64_t BytesWritten() const { return written_; }

private:
  int fd_ = -1;
  std::string path_;
  std::uint64_t written_ = 0;
  std::vector<std::uint8_t> block_;
};

// The width, height and bit count of a strip file's header, checked
// against the file's size before anything is read; false when it is not a
// whole strip file.
struct TBitmapStripInfo {
  std::int32_t Width = 0, Height = 0;
  std::uint16_t BitsPerPixel = 0;
  std::uint64_t RowBytes = 0;
};
bool ReadBitmapStripInfo(const std::string& path, TBitmapStripInfo& info, std::string* why = nullptr);

// Reads file rows (counted from the bottom, as stored) by their offset.
class TBitmapStripReader {
public:
  ~TBitmapStripReader();
  // Throws EFileError when the file is not a whole strip file.
  void Open(const std::string& path);
  const TBitmapStripInfo& Info() const { return info_; }
  // count rows from file row first (bottom = 0) into out; throws EFileError.
  void ReadRows(std::int64_t first, std::int64_t count, std::uint8_t* out) const;
  void Close();

private:
  int fd_ = -1;
  TBitmapStripInfo info_;
};
