// The base raster of the imaging kit: a complete BMP image (file header, info
// header, colour table, pixel rows) kept in a mapped block, in shared memory or
// in a file, followed by an optional trailer of descendant data. A row table
// gives each row's address with row 0 on top whatever the storage order.
// Failures of layout or mapping throw EFileError with an English text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imaging/ZMapping.h"
#include "imaging/ZTypes.h"
#include "platform/BinaryStream.h"

// Largest mapping: bfSize is a 32-bit field.
inline constexpr std::uint64_t MaxMappedBytes = 0xFFFFFFFFull;

class TZBitmap {
public:
  TZBitmap();
  virtual ~TZBitmap();
  TZBitmap(const TZBitmap&) = delete;
  TZBitmap& operator=(const TZBitmap&) = delete;

  // Hooks of descendants.
  virtual void AfterOpenExisting() {}
  virtual void AfterCreate(bool keepRanges) {}
  // Size of the descendant's trailer: of the object's own when header is null,
  // else of the trailer found at header (available bytes there); 0 when none.
  virtual std::int64_t GetTrailerSize(const std::uint8_t* header, std::size_t available) { return 0; }

  // Maps an existing .bmp. A file this program made is mapped for writing;
  // any other is a private copy (ReadOnly) and the file is never written.
  virtual void OpenExisting(TMappingMode mode, const std::string& fileName);
  // A new image. mmDisk with a name makes that file (or reopens one this
  // program made); without a name a temporary file that the image owns.
  virtual void Allocate(TMappingMode mode, const std::string& fileName, int width, int height, TPixelFormat pf,
                        bool topDown, const TPalArray& palette = {});
  void AllocateInMemory(int width, int height, TPixelFormat pf, bool topDown, const TPalArray& palette = {});
  // Only headers, colour table and trailer are mapped; the rows are bits,
  // which must outlive the mapping.
  void AllocateOverPixels(std::uint8_t* bits, const std::string& name, int width, int height, TPixelFormat pf,
                          bool topDown, const TPalArray& palette = {});
  // A header-only mapping over an info header (and colour table) held elsewhere.
  virtual void CreateFromInfo(std::uint8_t* info, const std::string& name, std::uint8_t* bits);
  // InPlace: the image as it is, read-only; otherwise OpenExisting.
  void OpenFile(TMappingMode mode, const std::string& fileName, bool inPlace);
  void Close();

  // Same size, format, row order and palette (this one's when null); false
  // when nothing could be cloned.
  virtual bool CloneInto(TZBitmap& into, TMappingMode mode, const std::string& fileName, bool copyPixels,
                         const TPalArray* palette = nullptr);
  std::unique_ptr<TZBitmap> Clone(TMappingMode mode, const std::string& fileName, bool copyPixels,
                                  const TPalArray* palette = nullptr);
  virtual void FillBytes(std::uint8_t value);

  // The whole image with trailer as a .bmp file, replaced in one rename.
  void WriteToFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) { WriteToFile(fileName); }
  // Reads one .bmp from the reader's position; on failure the position is
  // restored and nothing is mapped.
  void LoadFromStream(TBinaryReader& stream, TMappingMode mode);
  void LoadFromFile(const std::string& fileName, TMappingMode mode);
  void SaveToStream(TBinaryWriter& stream) const;

  void SetPalette(const TPalArray& palette);
  // A copy of the entries in use when fewer than the format's default, else all.
  TPalArray GetPalette() const;
  void SetGreyPalette();
  void ReadPalette();
  void WritePalette();

  // Address of pixel (x, y); packed pixels are unpacked into a buffer.
  std::uint8_t* GetPixel(int x, int y);
  void SetByte(int x, int y, std::uint8_t value) { row0_[x + static_cast<std::ptrdiff_t>(y) * stride_] = value; }
  std::uint8_t GetByte(int x, int y) const { return row0_[x + static_cast<std::ptrdiff_t>(y) * stride_]; }
  bool IsTopDown() const;
  // Clips rect (inclusive) to the image; rows gets the address of column Left
  // in each row of it. Empty when nothing of rect lies inside.
  void GetRowPointers(TRect& rect, int& width, TArrayOfPointer& rows, int& count);
  void Refresh() {}

  bool Allocated() const { return allocated_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  int ColorCount() const { return colorCount_; }
  const TPalArray& Palette() const { return palette_; }
  int PaletteKind() const { return paletteKind_; }
  const TArrayOfPointer& Rows() const { return rows_; }
  std::uint8_t* Row0() const { return row0_; }
  std::uint8_t* Bits() const { return bits_; }
  std::ptrdiff_t Stride() const { return stride_; }
  std::uint8_t* Trailer() const { return trailer_; }
  int BytesPerPixel() const { return bytesPerPixel_; }
  bool Packed() const { return packed_; }
  bool ReadOnly() const { return readOnly_; }
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  TMappingMode Mode() const { return mode_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& MappingName() const { return mappingName_; }
  bool OwnsTempFile() const { return mapping_ && mapping_->IsTempFile(); }
  std::uint8_t* View() const { return view_; }
  std::uint8_t* InfoHeader() const { return infoHeader_; }
  std::size_t MappingSize() const { return mapping_ ? mapping_->Size() : 0; }
  // Bytes of one padded row.
  std::int64_t RowBytes() const;

protected:
  virtual std::unique_ptr<TZBitmap> NewEmpty() const { return std::make_unique<TZBitmap>(); }
  // The core allocator; roundTo is 8 or 0 for the pixel offset.
  void AllocateMapping(TMappingMode mode, const std::string& fileName, int roundTo, std::uint8_t* outsideBits,
                       const TPalArray& palette, bool topDown, TPixelFormat pf, int height, int width);
  void BuildRowTable();
  // Rows taken from a working rectangle (descendants' sub-rectangles).
  void SetRows(TArrayOfPointer rows) { rows_ = std::move(rows); row0_ = rows_.empty() ? nullptr : rows_[0]; }
  void SetBytesPerPixel(int bpp, bool packed) { bytesPerPixel_ = bpp; packed_ = packed; }
  void SwapBitmap(TZBitmap& other) noexcept;

private:
  void MapExisting(TMappingMode mode, const std::string& fileName, bool inPlace);
  void AdoptLayout();
  // Copies one .bmp of available bytes, read by read(offset, dst, count), into
  // a new mapping; returns the bytes it took.
  std::uint64_t LoadBmp(TMappingMode mode, std::uint64_t available,
                        const std::function<void(std::uint64_t, std::uint8_t*, std::size_t)>& read);
  void LocateTrailer(std::size_t endOffset, std::size_t mappingSize, bool newMapping);

  std::shared_ptr<TZMapping> mapping_;
  TMappingMode mode_ = mmMemory;
  std::string fileName_;
  std::string mappingName_;
  TPalArray palette_;
  std::uint8_t* view_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int colorCount_ = 0;
  bool allocated_ = false;
  std::uint8_t* infoHeader_ = nullptr;
  std::size_t paletteOffset_ = 0;  // from the info header to the colour table
  std::uint8_t* row0_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  std::uint8_t pixelBuffer_[4] = {};
  bool readOnly_ = false;
  bool modified_ = true;
  TPixelFormat pixelFormat_ = pfDevice;
  std::uint8_t* trailer_ = nullptr;
  std::size_t trailerSize_ = 0;
  int bytesPerPixel_ = -1;
  bool packed_ = false;
  TArrayOfPointer rows_;
  int paletteKind_ = 0;
};

// The reverse of GetPixel: stores the value at address value into pixel (x, y).
void SetPixelValue(TZBitmap& bitmap, int x, int y, const std::uint8_t* value);

// A new empty file "PIX-" + GUID + ".tmp" made exclusively in the private folder.
std::string MakeZBitmapTempFileName();
