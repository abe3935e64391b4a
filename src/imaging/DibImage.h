// The program's device-independent bitmap: one packed DIB (info header,
// optional colour masks, palette, pixel rows) held in a single block, with the
// 14-byte .bmp file header kept beside it. Weave pictures, yarn pictures,
// simulation buffers and index maps are all TDibImage objects.
//
// Pixel work goes through a routine set chosen from the pixel format whenever
// a block is laid out or adopted; RLE images get the empty set until they are
// decompressed. The free operations at the end work on 32-bit images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TMappedMemory;
class TBinaryReader;
class TBinaryWriter;
class TDibSource;
struct TDibLayout;

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

// Every picture read from inside a file (previews, yarn pictures, the weaves
// of the lisage cells) is held to this many pixels: a run-length picture of
// a few bytes may claim gigabytes.
inline constexpr std::uint64_t MaxFilePicturePixels = std::uint64_t(1) << 24;

// BITMAPFILEHEADER; 14 bytes on disk.
struct TBitmapFileHeader {
  std::uint16_t bfType = 0;
  std::uint32_t bfSize = 0;
  std::uint16_t bfReserved1 = 0;
  std::uint16_t bfReserved2 = 0;
  std::uint32_t bfOffBits = 0;
};

// BITMAPINFOHEADER as read from the block (40 bytes there).
struct TBitmapInfoHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

// One per uncompressed pixel format; Empty for RLE and empty images.
enum class TDibRoutineSet { Empty, Bits1, Bits4, Bits8, Rgb555, BitFields16, Rgb24, Rgb32, BitFields32 };

// Left and Top inclusive, Right and Bottom exclusive.
struct TDibRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TDibRect&) const = default;
};

class TDibImage {
public:
  using TChangeEvent = std::function<void(TDibImage& sender)>;
  // Called after each row of the row-by-row routines; false stops the routine.
  using TProgressEvent = std::function<bool(TDibImage& sender, int rowsDone, int rowsTotal)>;

  // useDiskMemory: every block lives in a mapped file of the private temporary
  // folder; otherwise such a file is used only when the heap gives nothing.
  explicit TDibImage(bool useDiskMemory = false);
  ~TDibImage();
  TDibImage(const TDibImage&) = delete;
  TDibImage& operator=(const TDibImage&) = delete;

  TChangeEvent OnChange;
  TProgressEvent OnProgress;
  // Left here by LineDib32 for its per-pixel step.
  std::uint32_t LineColor = 0;

  bool UseDiskMemory() const { return useDiskMemory_; }

  // Releases the block; true when there was one. Fires OnChange.
  bool Clear();
  // Lays out a new zeroed image; a negative height makes it top-down. On
  // refusal the image is empty. Fires OnChange once either way.
  bool CreateDib(int width, int height, int bitCount, std::uint32_t compression = BI_RGB, std::uint32_t colorCount = 0,
                 std::uint32_t imageSize = 0, bool useScreenFormat = false, const TDibImage* paletteFrom = nullptr);
  // A new 32-bit image whose pixels are left as the heap hands them over,
  // for callers that write every pixel at once: clearing a picture of
  // millions of pixels only to overwrite it costs as much as the writing.
  bool CreateDib32Unset(int width, int height);

  int GetWidth() const { return IsValid() ? width_ : 0; }
  int GetHeight() const { return IsValid() ? (height_ < 0 ? -height_ : height_) : 0; }
  int GetBitCount() const { return IsValid() ? bitCount_ : 0; }
  std::uint32_t GetCompression() const { return compression_; }
  bool IsValid() const { return infoHeader_ != nullptr && bits_ != nullptr; }
  bool IsTopDown() const { return height_ < 0; }
  bool IsCompressed() const { return compression_ == BI_RLE8 || compression_ == BI_RLE4; }
  std::uint32_t GetFileSize() const;
  std::uint32_t GetRgb24RowSize() const;

  // Row 0 is the top row whatever the storage order; the caller keeps
  // 0 <= row < GetHeight().
  std::uint8_t* GetScanLine(int row) const { return firstRow_ + static_cast<std::ptrdiff_t>(row) * rowStep_; }
  // One byte a pixel (8-bit images); outside the picture GetByte gives 0 and
  // SetByte does nothing.
  std::uint8_t GetByte(int x, int y) const;
  void SetByte(int x, int y, std::uint8_t value);

  // .bmp input and output. Loads clear first, so a failed one leaves the
  // image empty; streams go back to where they stood on failure.
  bool LoadFromFile(const std::string& fileName, std::uint64_t offset = 0);
  bool SaveToFile(const std::string& fileName) const;
  bool LoadFromStream(std::istream& stream, std::uint64_t offset = 0);
  bool LoadFromStream(TBinaryReader& stream, std::uint64_t offset = 0);
  bool SaveToStream(std::ostream& stream, bool withFileHeader) const;
  bool SaveToStream(TBinaryWriter& stream, bool withFileHeader) const;
  // A packed DIB, optionally after its file header, copied into a new block.
  bool LoadFromMemory(std::span<const std::uint8_t> p);
  // Takes p (from this image's AllocateBlock, size bytes) as the block without
  // copying; p is released on failure, so the caller never releases it.
  bool AdoptMemory(std::uint8_t* p, std::size_t size);
  bool Assign(const TDibImage& src);
  // The whole .bmp file image, the form in which the windowing layer takes
  // and gives its bitmaps.
  bool SaveToBitmap(std::vector<std::uint8_t>& bitmap) const;
  bool LoadFromBitmap(std::span<const std::uint8_t> bitmap);

  // RLE8 and RLE4 images become uncompressed; false for other images and for
  // RLE data that is truncated or would write outside the picture (the image
  // is then unchanged).
  bool Decompress();
  bool DecompressSilently();

  // The two images trade their blocks and layouts (events, callbacks and the
  // disk-memory choice stay with each object); fires OnChange on both.
  void Swap(TDibImage& other);
  // A top-down uncompressed image takes rows rows within its block, up to as
  // many as the block was laid out for; kept rows keep their pixels. False
  // (nothing changed) when the block is too small or the image is another kind.
  bool SetTopDownRows(int rows);
  // Rows the block of a top-down uncompressed image can hold; 0 for others.
  int TopDownRowCapacity() const;
  bool CloneFrom(const TDibImage& src);
  void CopyFrom(TDibImage& src);
  void StretchFrom(TDibImage& src);
  void SetGreyPalette();
  void SetDefaultColors();

  // The routine slots, bound to this image (the destination of Blit and Stretch).
  TDibRoutineSet RoutineSet() const { return routines_; }
  void RowToRgb24(int row, std::uint8_t* buffer) const;
  void Rgb24ToRow(int row, const std::uint8_t* buffer);
  void Blit(TDibImage& src, int srcX, int srcY, int dstX, int dstY, int width, int height);
  void Stretch(TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH);
  void Rotate90();
  void Rotate180();
  void Rotate270();

  // Clipping shared by the routines and the 32-bit operations; this image is
  // the destination.
  bool ClipBltRects(const TDibImage& src, int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height) const;
  bool ClipStretchRects(TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH,
                        TDibRect& srcRect, TDibRect& dstRect, double& scaleX, double& scaleY);
  bool ClipTransStretchRects(TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY, int dstW,
                             int dstH, std::uint8_t alpha, std::int16_t index, TDibImage* indexMap, TDibRect& srcRect,
                             TDibRect& dstRect, double& scaleX, double& scaleY);

  // The layout, read only; pointers lie inside the block.
  const TBitmapFileHeader& FileHeader() const { return fileHeader_; }
  std::uint8_t* Block() const { return block_; }
  std::uint32_t BlockSize() const { return blockSize_; }
  std::uint8_t* InfoHeader() const { return infoHeader_; }
  TBitmapInfoHeader Header() const;
  std::uint8_t* Masks() const { return masks_; }
  std::uint32_t MaskCount() const { return maskCount_; }
  std::uint32_t MaskBytes() const { return maskCount_ * 4; }
  // 0 red, 1 green, 2 blue; 0 when the image has no masks.
  std::uint32_t Mask(int channel) const;
  std::uint8_t* Palette() const { return palette_; }
  std::uint32_t ColorCount() const { return colorCount_; }
  std::uint32_t PaletteBytes() const { return colorCount_ * 4; }
  // Palette entry as 0xRRGGBB; 0 outside the palette.
  std::uint32_t PaletteColor(std::uint32_t index) const;
  void SetPaletteColor(std::uint32_t index, std::uint32_t rgb);
  // Always on a 4-byte boundary, so 32-bit rows can be read as words.
  std::uint8_t* Bits() const { return bits_; }
  std::uint32_t ImageSize() const { return imageSize_; }
  std::uint32_t RowSize() const { return rowSize_; }
  std::uint8_t* FirstRow() const { return firstRow_; }
  std::ptrdiff_t RowStep() const { return rowStep_; }
  const std::vector<std::unique_ptr<TMappedMemory>>& MappedBlocks() const { return mappedBlocks_; }

  // Zeroed blocks (unless CreateDib32Unset asks) from the heap or a mapped
  // temporary file; nullptr on failure.
  std::uint8_t* AllocateBlock(std::size_t bytes);
  void ReleaseBlock(std::uint8_t* p);

  // Fires OnChange unless an operation switched it off.
  void DoChange();

  static bool IsFileHeaderValid(std::span<const std::uint8_t> p);
  static bool IsInfoHeaderValid(std::span<const std::uint8_t> p);
  static bool IsCoreHeader(std::span<const std::uint8_t> p);

  // Largest block: the file's 32-bit size words must still hold it.
  static constexpr std::uint64_t MaxBlockSize = 0xFFFFFFFFull - 14;

private:
  struct THeapFree {
    void operator()(std::uint8_t* p) const;
  };
  friend struct TDibChangeSuspend;

  void ResetFields();
  void Install(std::uint8_t* block, const TDibLayout& layout);
  bool AdoptLayout(std::uint8_t* p, std::size_t size);
  bool CopyLayout(std::span<const std::uint8_t> p);
  bool LoadFromSource(TDibSource& source, std::uint64_t offset);
  void WriteFileHeader();
  void ChooseRoutines();
  bool DecodeRle(bool silently);
  void Rotate(int quarterTurns);

  bool useDiskMemory_ = false;
  bool lastAllocOutOfMemory_ = false;
  // Off only within CreateDib32Unset.
  bool clearBlocks_ = true;
  int changeSuspended_ = 0;
  std::vector<std::unique_ptr<TMappedMemory>> mappedBlocks_;
  std::vector<std::unique_ptr<std::uint8_t, THeapFree>> heapBlocks_;

  TBitmapFileHeader fileHeader_;
  std::uint8_t* block_ = nullptr;
  std::uint32_t blockSize_ = 0;
  std::uint32_t blockCapacity_ = 0;  // blockSize_ as laid out by Install
  std::uint8_t* infoHeader_ = nullptr;
  std::uint8_t* masks_ = nullptr;
  std::uint32_t maskCount_ = 0;
  std::uint8_t* palette_ = nullptr;
  std::uint32_t colorCount_ = 0;
  std::uint8_t* bits_ = nullptr;
  std::uint32_t imageSize_ = 0;
  std::uint32_t rowSize_ = 0;
  std::uint8_t* firstRow_ = nullptr;
  std::ptrdiff_t rowStep_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bitCount_ = 0;
  std::uint32_t compression_ = 0;
  TDibRoutineSet routines_ = TDibRoutineSet::Empty;
};

// Switches OnChange off for its lifetime, so that an operation built from
// other operations fires one event.
struct TDibChangeSuspend {
  explicit TDibChangeSuspend(TDibImage& image) : image_(image) { ++image_.changeSuspended_; }
  ~TDibChangeSuspend() { --image_.changeSuspended_; }
  TDibChangeSuspend(const TDibChangeSuspend&) = delete;
  TDibChangeSuspend& operator=(const TDibChangeSuspend&) = delete;

private:
  TDibImage& image_;
};

// 32-bit operations on two images at once, fills, mirrors and lines.

// Bands the copies use; 1 runs everything on the calling thread.
extern int DibThreadCount;

void BltDibToDib32Fast(TDibImage& dst, TDibImage& src, int srcX, int srcY, int dstX, int dstY, int width, int height);
// Copies only fully opaque source pixels, with alpha byte alpha, and records
// index in indexMap (a 16-bit image at least as large as dst; nullptr for none).
void TransBltDibToDib32FastAlphaIndex(TDibImage& dst, TDibImage& src, int srcX, int srcY, int dstX, int dstY, int width,
                                      int height, std::uint8_t alpha, std::int16_t index, TDibImage* indexMap);
void StretchBltDibToDib32Fast(TDibImage& dst, TDibImage& src, int srcX, int srcY, int srcW, int srcH, int dstX, int dstY,
                              int dstW, int dstH);
void TransStretchBltDibToDib32FastAlphaIndex(TDibImage& dst, TDibImage& src, int srcX, int srcY, int srcW, int srcH,
                                             int dstX, int dstY, int dstW, int dstH, std::uint8_t alpha,
                                             std::int16_t index, TDibImage* indexMap);
// 32-bit color is 0xAARRGGBB (bytes blue, green, red, alpha).
bool FillDib(TDibImage& image, std::uint32_t color);
void FillRectDib32(TDibImage& image, int x1, int y1, int x2, int y2, std::uint32_t color);
void FlipDib8Vertical(TDibImage& image);
void MirrorDib8Horizontal(TDibImage& image);
void MirrorDib32Horizontal(TDibImage& image);
void InvertDib8(TDibImage& image);
// The end point is not drawn; the line wraps round the picture.
void LineDib32(TDibImage& image, int x1, int y1, int x2, int y2, std::uint32_t color);
bool CreateDib32(TDibImage& image, int width, int height);
bool CreateDib24(TDibImage& image, int width, int height);
bool CreateDib16(TDibImage& image, int width, int height);

// True when the picture keeps to MaxFilePicturePixels.
bool WithinFilePictureCap(const TDibImage& picture);
