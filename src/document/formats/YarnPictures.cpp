/*
 * Moves yarn pictures between their encoded forms and 32-bit DIBs, cuts them into parts and swaps
 * them out to files. WriteCompressedYarnPicture and ReadCompressedYarnPicture are the two halves
 * of one format, used for the swap files; the reader also serves the newer yarn files. The encoded
 * forms go row by row through the DIB's memory order with Bits() and RowSize(), while copying and
 * cutting go through GetScanLine. A record's three parts and its PictureFiles share one index
 * order: band, rows above, rows below.
 */
#include "document/formats/YarnPictures.h"

#include "document/DMPictures.h"
#include "document/DMServices.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "imaging/DibImage.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

constexpr std::uint64_t MaxPictureBytes = MaxYarnPicturePixels * 4;

}  // namespace

bool LoadPngStreamToDib32(std::shared_ptr<TDibImage>& picture, std::span<const std::uint8_t> png, bool useDiskMemory) {
  auto pixels = DecodePng(png, MaxYarnPicturePixels);
  if (!pixels) return false;
  auto dib = std::make_shared<TDibImage>(useDiskMemory);
  if (!CreateDib32(*dib, pixels->Width, pixels->Height)) return false;
  // PNG row i into the i-th row of the DIB's memory, as the yarn program wrote them.
  const std::size_t rowBytes = std::size_t(pixels->Width) * 4;
  // The decoded rows are packed without gaps, while the DIB's rows are RowSize() apart, so each
  // side advances by its own step.
  for (int y = 0; y < pixels->Height; ++y)
    std::memcpy(dib->Bits() + std::size_t(y) * dib->RowSize(), pixels->Rgba.data() + std::size_t(y) * rowBytes, rowBytes);
  picture = std::move(dib);
  return true;
}

void WriteCompressedYarnPicture(TBinaryWriter& w, const TDibImage& picture, int level) {
  TBinaryWriter body;
  const int width = picture.GetWidth(), height = picture.GetHeight();
  // The size is stored inside the compressed stream as well, so the reader can check it before
  // inflating the pixels. A 20 by 20 picture gives 12 + 1600 = 1612 bytes ahead of compression.
  body.WriteI32(1);
  body.WriteI32(width);
  body.WriteI32(height);
  const std::size_t rowBytes = std::size_t(width) * 4;
  for (int i = 0; i < height; ++i) body.WriteBytes(picture.Bits() + std::size_t(i) * picture.RowSize(), rowBytes);
  TBytes packed = ZlibCompress(body.Bytes(), level);
  w.WriteI32(std::int32_t(packed.size()));
  w.WriteBytes(packed.data(), packed.size());
}

std::shared_ptr<TDibImage> ReadCompressedYarnPicture(TBinaryReader& r, bool useDiskMemory) {
  // Every error raised here names the start of the picture, also those that come from inside the
  // zlib stream, whose own positions mean nothing in the file.
  const std::uint64_t start = r.Position();
  const std::int32_t n = r.ReadI32();
  if (n < 0 || std::uint64_t(n) > r.Remaining()) throw EStreamError("yarn picture runs past the end", start);
  const auto packed = r.ReadSpan(std::size_t(n));
  // The head inside the stream bounds the rest: nothing is inflated past its rows.
  TBytes head;
  try {
    head = ZlibInflatePrefix(packed, 12);
  } catch (const EStreamError&) {
    throw EStreamError("broken yarn picture", start);
  }
  if (head.size() < 12) throw EStreamError("broken yarn picture", start);
  TBinaryReader hr(head);
  const std::int32_t kind = hr.ReadI32(), width = hr.ReadI32(), height = hr.ReadI32();
  if (kind != 1 || width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > MaxYarnPicturePixels)
    throw EStreamError("yarn picture of a bad size", start);
  TBytes body;
  try {
    // The limit is one byte above the exact size, so that a stream that is too long can't pass for
    // a right one. For 20 by 20 it is 1613, and only 1612 bytes, 1600 behind the head, get through
    // the check below.
    body = ZlibInflate(packed, 12 + std::size_t(width) * std::size_t(height) * 4 + 1);
  } catch (const EStreamError&) {
    throw EStreamError("broken yarn picture", start);
  }
  TBinaryReader br(body);
  br.Seek(12);
  const std::size_t rowBytes = std::size_t(width) * 4;
  // Exactly the declared rows: a stream that inflates past them is refused.
  if (br.Remaining() != rowBytes * std::size_t(height)) throw EStreamError("yarn picture of the wrong length", start);
  auto dib = std::make_shared<TDibImage>(useDiskMemory);
  if (!CreateDib32(*dib, width, height)) throw EStreamError("no memory for the yarn picture", start);
  for (int i = 0; i < height; ++i) br.ReadBytes(dib->Bits() + std::size_t(i) * dib->RowSize(), rowBytes);
  return dib;
}

bool SaveYarnPictureToTempFile(const TDibImage& picture, std::string& fileName) {
  // The writer copies four bytes for each pixel, so a picture of another depth can't be written in
  // this form.
  if (!picture.IsValid() || picture.GetBitCount() != 32) return false;
  // A swap file that can't be made keeps the picture in memory instead.
  std::string name;
  try {
    name = MakeTempFmpFileName();
  } catch (const EFileError&) {
    return false;
  }
  TBinaryWriter w;
  WriteCompressedYarnPicture(w, picture, 9);
  if (!WriteFileAtomic(name, w.Bytes())) {
    ::unlink(name.c_str());
    return false;
  }
  // Set only once the file is written, so on failure the caller's name is unchanged.
  fileName = name;
  return true;
}

bool LoadYarnPictureFromTempFile(std::shared_ptr<TDibImage>& picture, const std::string& fileName, bool useDiskMemory) {
  if (fileName.empty()) return false;
  auto bytes = ReadFileBytes(fileName, 12 + MaxPictureBytes * 2);
  if (!bytes) return false;
  try {
    TBinaryReader r(*bytes);
    picture = ReadCompressedYarnPicture(r, useDiskMemory);
    return true;
  } catch (const EWeaveError&) {
    return false;
  }
}

std::shared_ptr<TDibImage> CopyPicture32(const TDibImage& src, bool useDiskMemory) {
  auto dib = std::make_shared<TDibImage>(useDiskMemory);
  const int w = src.GetWidth(), h = src.GetHeight();
  // Both ways below write every pixel.
  if (w <= 0 || h <= 0 || !dib->CreateDib32Unset(w, h)) return nullptr;
  // This way keeps the fourth byte of each pixel as it is; the other one goes through 24-bit rows
  // and sets it to 255.
  if (src.GetBitCount() == 32 && !src.IsCompressed()) {
    for (int y = 0; y < h; ++y) std::memcpy(dib->GetScanLine(y), src.GetScanLine(y), std::size_t(w) * 4);
    return dib;
  }
  std::vector<std::uint8_t> rgb(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    src.RowToRgb24(y, rgb.data());
    std::uint8_t* row = dib->GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      std::memcpy(row + 4 * x, rgb.data() + 3 * x, 3);
      row[4 * x + 3] = 255;
    }
  }
  return dib;
}

namespace {

// Rows first..last (row 0 on top) as a new 32-bit picture; null when empty.
std::shared_ptr<TDibImage> CutRows(const TDibImage& src, int first, int last) {
  // A band that starts at row 0 asks for rows 0..-1 above it, and one that ends at the last row
  // for h..h-1 below it; both give a null part.
  if (first > last) return nullptr;
  auto dib = std::make_shared<TDibImage>(src.UseDiskMemory());
  const int w = src.GetWidth();
  if (!dib->CreateDib32Unset(w, last - first + 1)) return nullptr;
  for (int y = first; y <= last; ++y) std::memcpy(dib->GetScanLine(y - first), src.GetScanLine(y), std::size_t(w) * 4);
  return dib;
}

}  // namespace

// With 30 rows and the band 5..24, PicturePart2 gets rows 0 to 4, Picture the 20 rows of the band
// and PicturePart3 rows 25 to 29.
void SplitYarnPicture(TParamYarnImage& y) {
  y.PicturePart2.reset();
  y.PicturePart3.reset();
  const int h = y.Picture && y.Picture->IsValid() ? y.Picture->GetHeight() : 0;
  if (y.BandFirstRow == 0 && y.BandLastRow == 19 && h == 20) {
    y.IsSplit = false;
    return;
  }
  y.IsSplit = true;
  if (h == 0 || y.Picture->GetBitCount() != 32) return;
  // A band outside the picture is taken as the whole picture.
  int first = std::clamp(y.BandFirstRow, 0, h - 1);
  // Clamping from first upwards keeps at least one row in the band: with 30 rows, 25..40 becomes
  // 25..29.
  int last = std::clamp(y.BandLastRow, first, h - 1);
  std::shared_ptr<TDibImage> whole = y.Picture;
  y.PicturePart2 = CutRows(*whole, 0, first - 1);
  y.PicturePart3 = CutRows(*whole, last + 1, h - 1);
  y.Picture = CutRows(*whole, first, last);
}

// Each part is handled on its own: false means that at least one stayed in memory, while others
// may have gone to disk. A part has either its pixels or a file name afterwards, or neither if it
// was empty.
bool SwapOutYarnPictures(TParamYarnImage& y) {
  bool ok = true;
  std::shared_ptr<TDibImage>* parts[3] = {&y.Picture, &y.PicturePart2, &y.PicturePart3};
  for (int i = 0; i < 3; ++i) {
    y.PictureFiles[std::size_t(i)].clear();
    auto& pic = *parts[i];
    if (!pic || !pic->IsValid()) continue;
    std::string name;
    if (SaveYarnPictureToTempFile(*pic, name)) {
      y.PictureFiles[std::size_t(i)] = name;
      pic.reset();
    } else {
      ok = false;  // kept in memory
    }
  }
  return ok;
}

// After a swap the record reaches those parts only through these files, so a part still needed has
// to be loaded back first.
void DeleteYarnPictureFiles(TParamYarnImage& y) {
  for (auto& name : y.PictureFiles) {
    if (!name.empty()) ::unlink(name.c_str());
    name.clear();
  }
}
