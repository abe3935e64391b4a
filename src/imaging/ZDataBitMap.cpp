// Typed rasters over TZBitmap. The trailer of outside files is taken only
// when it agrees with the mapped image it follows; otherwise the picture is
// read as the plain bitmap it also is.
#include "imaging/ZDataBitMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/DelphiMath.h"
#include "platform/Errors.h"

namespace {

// One row per data type: its display name, the bitmap format that stores it, and the bytes of one
// sample of one band.
struct TTypeInfo {
  const char* name;
  TPixelFormat pf;
  int sampleBytes;
};

// The index is the data type number, so the rows must keep the order of the dt constants. A Double
// needs 8 bytes but no bitmap format is that wide, so it is stored as two 32-bit pixels. The 1-bit
// and 4-bit types have sample size 0 because a sample there is less than a byte.
const TTypeInfo TypeTable[DataTypeCount] = {
    {"None", pfCustom, 0},
    {"8-bit", pf8bit, 1},
    {"24-bit true color", pf24bit, 1},
    {"32-bit true color", pf32bit, 1},
    {"Byte", pf8bit, 1},
    {"Word (16-bit unsigned)", pf16bit, 2},
    {"SmallInt (16-bit signed)", pf16bit, 2},
    {"Integer (32-bit)", pf32bit, 4},
    {"Float (32-bit)", pf32bit, 4},
    {"Double (64-bit)", pf32bit, 8},
    {"Float (32-bit)", pf32bit, 4},
    {"Float (32-bit)", pf32bit, 4},
    {"15-bit high color", pf15bit, 2},
    {"16-bit high color", pf16bit, 2},
    {"1-bit image", pf1bit, 0},
    {"4-bit image", pf4bit, 0},
};

// Copies through memcpy because p need not be aligned for a 32-bit access. The value is in the
// machine's own byte order.
std::int32_t GetNative32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutNative32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// A sample of the type at p as a double.
double Sample(int type, const std::uint8_t* p) {
  switch (type) {
    case dtByte: return *p;
    case dtWord: { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
    case dtSmallInt: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
    case dtInteger: return GetNative32(p);
    case dtDouble: { double v; std::memcpy(&v, p, 8); return v; }
    // Serves dtFloat and the two further float types, which all hold 4-byte floats.
    default: { float v; std::memcpy(&v, p, 4); return v; }
  }
}

// Converts a double to a sample type without overflow. Integer limits are tested before the cast,
// so for a byte 300.7 gives 255 and -5 gives 0.
template <class T>
T Saturate(double v) {
  // Only NaN differs from itself. It must leave here, since it would pass both limit tests below
  // and reach the integer cast.
  if (!(v == v)) return T(0);
  if constexpr (std::numeric_limits<T>::is_integer) {
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(delphi::Round(v));
  } else {
    return static_cast<T>(v);
  }
}

void PutSample(int type, std::uint8_t* p, double v) {
  switch (type) {
    case dtByte: *p = Saturate<std::uint8_t>(v); break;
    case dtWord: { auto s = Saturate<std::uint16_t>(v); std::memcpy(p, &s, 2); break; }
    case dtSmallInt: { auto s = Saturate<std::int16_t>(v); std::memcpy(p, &s, 2); break; }
    case dtInteger: PutNative32(p, Saturate<std::int32_t>(v)); break;
    case dtDouble: std::memcpy(p, &v, 8); break;
    default: { float f = static_cast<float>(v); std::memcpy(p, &f, 4); }
  }
}

// Bitmap pixels taken by one data pixel. Three Word bands give 3 pixels of 16 bits, or 6 bytes;
// three Double bands give 6 pixels of 32 bits, or 24 bytes. Types without a trailer map one to
// one.
int WidthFactor(int type, int bands) {
  if (type == dtDouble) return 2 * bands;
  if (HasTrailerType(type)) return bands;
  return 1;
}

}  // namespace

const char* DataTypeName(int t) { return t >= 0 && t < DataTypeCount ? TypeTable[t].name : ""; }
TPixelFormat PixelFormatOfDataType(int t) { return t >= 0 && t < DataTypeCount ? TypeTable[t].pf : pfCustom; }
int SampleBytesOf(int t) { return t >= 0 && t < DataTypeCount ? TypeTable[t].sampleBytes : 0; }
// Relies on the trailer types having consecutive numbers from dtByte to dtFloat11; a new type put
// between them would get a trailer too.
bool HasTrailerType(int t) { return t >= dtByte && t <= dtFloat11; }
std::int64_t TrailerSizeOf(int t, int bands) {
  // Eight 32-bit fields, then per band a low and a high sample in the data's own type, then a gain
  // and an offset as doubles. For three Word bands this is 32 + 3 * (2 * 2 + 16) = 92 bytes.
  return HasTrailerType(t) ? 32 + static_cast<std::int64_t>(bands) * (2 * SampleBytesOf(t) + 16) : 0;
}

// Yields only types without a trailer: an 8-bit bitmap becomes dt8bit, not dtByte. An unlisted
// format gives dtNone, which AllocateData refuses.
int DataTypeOfPixelFormat(TPixelFormat pf) {
  switch (pf) {
    case pf1bit: return dt1bit;
    case pf4bit: return dt4bit;
    case pf8bit: return dt8bit;
    case pf15bit: return dt15bit;
    case pf16bit: return dt16bit;
    case pf24bit: return dt24bit;
    case pf32bit: return dt32bit;
    default: return dtNone;
  }
}

TZDataBitMap::TZDataBitMap() = default;

// Runs while the base part, and so the mapping with its trailer, still exists. Exceptions are
// swallowed because one leaving a destructor would end the program.
TZDataBitMap::~TZDataBitMap() {
  try {
    EnsureRanges();  // a disk raster closed after use carries valid ranges
  } catch (...) {
  }
}

// The base swap exchanges the mappings, and these fields describe what is mapped, so both must
// change hands together. A field added to the class has to be added here as well.
void TZDataBitMap::Swap(TZDataBitMap& o) noexcept {
  SwapBitmap(o);
  std::swap(dataType_, o.dataType_);
  std::swap(dataWidth_, o.dataWidth_);
  std::swap(dataHeight_, o.dataHeight_);
  std::swap(bands_, o.bands_);
  std::swap(lastColumn_, o.lastColumn_);
  std::swap(lastRow_, o.lastRow_);
  std::swap(lastBand_, o.lastBand_);
  std::swap(blueBand_, o.blueBand_);
  std::swap(greenBand_, o.greenBand_);
  std::swap(redBand_, o.redBand_);
  std::swap(gains_, o.gains_);
  std::swap(offsets_, o.offsets_);
  std::swap(trailerStamp_, o.trailerStamp_);
  std::swap(lowRange_, o.lowRange_);
  std::swap(highRange_, o.highRange_);
  std::swap(originX_, o.originX_);
  std::swap(originY_, o.originY_);
}

// Sets up the fields for a whole raster and returns the width factor. It has to run before the
// mapping is allocated, because GetTrailerSize without a header works out the trailer from
// dataType_ and bands_.
int TZDataBitMap::SetGeometry(int width, int height, int dataType, int bands) {
  // Differs from the 0 that AfterCreate stores, so ranges left from an earlier raster do not pass
  // as matching a new trailer.
  trailerStamp_ = -1;
  dataType_ = static_cast<std::uint8_t>(dataType);
  dataWidth_ = width;
  dataHeight_ = height;
  lastColumn_ = width - 1;
  lastRow_ = height - 1;
  if (bands < 1) bands = 1;
  // The plain 8, 24 and 32-bit types have a fixed number of bands, whatever the caller asked for.
  if (dataType == dt8bit) bands = 1;
  if (dataType == dt24bit) bands = 3;
  if (dataType == dt32bit) bands = 4;
  bands_ = bands;
  lastBand_ = bands - 1;
  // Blue, green and red take bands 0, 1 and 2, limited to the last one. With two bands they are 0,
  // 1, 1; with a single band all three read band 0 and the picture shows grey.
  blueBand_ = 0;
  greenBand_ = std::min(lastBand_, 1);
  redBand_ = std::min(lastBand_, 2);
  originX_ = originY_ = 0;
  return WidthFactor(dataType, bands);
}

void TZDataBitMap::InitFromPixelFormat() {
  SetGeometry(Width(), Height(), DataTypeOfPixelFormat(PixelFormat()), 1);
  ResetRanges(true);
}

// With defaults the range is 0 to 255. Otherwise it is low 1 and high 0, an impossible range that
// marks the band as not yet measured; AnyRangeEmpty recognises it by low being above high.
void TZDataBitMap::ResetRanges(bool defaults) {
  auto n = static_cast<std::size_t>(bands_);
  lowRange_.assign(n, defaults ? 0.0 : 1.0);
  highRange_.assign(n, defaults ? 255.0 : 0.0);
  gains_.assign(n, 1.0);
  offsets_.assign(n, 0.0);
}

std::int64_t TZDataBitMap::GetTrailerSize(const std::uint8_t* header, std::size_t available) {
  if (!header) return TrailerSizeOf(dataType_, bands_);
  // A trailer found after outside rows counts only when it describes them.
  if (available < 32) return 0;
  // The field offsets here must match those written by AfterCreate.
  int type = header[4];
  std::int32_t bands = GetNative32(header + 8), width = GetNative32(header + 12), height = GetNative32(header + 16);
  if (!HasTrailerType(type) || bands < 1 || width < 1 || height != Height()) return 0;
  if (PixelFormatOfDataType(type) != PixelFormat()) return 0;
  // The trailer stores the width in data pixels, the bitmap in its own. A trailer for 100 pixels
  // of three Word bands fits only a bitmap 300 pixels wide.
  if (static_cast<std::int64_t>(width) * WidthFactor(type, bands) != Width()) return 0;
  // These are the blue, green and red band numbers. They later index the samples of a pixel, so
  // one outside the band count rejects the whole trailer.
  for (int i = 0; i < 3; ++i) {
    std::int32_t band = GetNative32(header + 20 + 4 * i);
    if (band < 0 || band >= bands) return 0;
  }
  std::int64_t size = TrailerSizeOf(type, bands);
  // The ranges, gains and offsets must also lie inside the available bytes, since
  // ReadTrailerRanges reads them without a further check.
  return size <= static_cast<std::int64_t>(available) ? size : 0;
}

// Writes the object's state into the trailer. With keepRanges false it starts a new raster with
// unmeasured ranges; SetRanges calls it with true to store ranges, gains and offsets, leaving
// type, band count and size as they are.
void TZDataBitMap::AfterCreate(bool keepRanges) {
  std::uint8_t* t = Trailer();
  if (!t) {
    if (!keepRanges) InitFromPixelFormat();
    return;
  }
  if (!keepRanges) ResetRanges(false);
  // Object and trailer get the same stamp, which tells EnsureRanges that the ranges in memory are
  // those of the trailer.
  trailerStamp_ = 0;
  PutNative32(t, 0);
  if (!keepRanges) {
    // The whole raster's size: a working rectangle is never stored.
    PutNative32(t + 4, dataType_);
    PutNative32(t + 8, bands_);
    PutNative32(t + 12, dataWidth_);
    PutNative32(t + 16, dataHeight_);
  }
  PutNative32(t + 20, blueBand_);
  PutNative32(t + 24, greenBand_);
  PutNative32(t + 28, redBand_);
  int s = SampleBytesOf(dataType_);
  std::uint8_t* p = t + 32;
  // All lows come first, then all highs, each s bytes long in the data's type. ReadTrailerRanges
  // walks the same order, so the two must change together.
  for (int b = 0; b < bands_; ++b, p += s) PutSample(dataType_, p, lowRange_[b]);
  for (int b = 0; b < bands_; ++b, p += s) PutSample(dataType_, p, highRange_[b]);
  if (keepRanges) {
    for (int b = 0; b < bands_; ++b, p += 8) std::memcpy(p, &gains_[b], 8);
    for (int b = 0; b < bands_; ++b, p += 8) std::memcpy(p, &offsets_[b], 8);
  } else {
    // One data pixel spans all its bands, so three Word bands make 6 bytes although the bitmap's
    // own pixel has 2.
    SetBytesPerPixel(s * bands_, false);
  }
}

void TZDataBitMap::ReadTrailerRanges() {
  const std::uint8_t* t = Trailer();
  trailerStamp_ = GetNative32(t);
  // Sizes the four vectors to bands_, which must therefore be set before this method is called.
  ResetRanges(false);
  int s = SampleBytesOf(dataType_);
  const std::uint8_t* p = t + 32;
  for (int b = 0; b < bands_; ++b, p += s) lowRange_[b] = Sample(dataType_, p);
  for (int b = 0; b < bands_; ++b, p += s) highRange_[b] = Sample(dataType_, p);
  for (int b = 0; b < bands_; ++b, p += 8) std::memcpy(&gains_[b], p, 8);
  for (int b = 0; b < bands_; ++b, p += 8) std::memcpy(&offsets_[b], p, 8);
}

// Takes type, size and bands from the trailer as they stand; the tests on them are in
// GetTrailerSize. Without a trailer the raster is described by its pixel format alone. CloneInto
// also calls this after copying a trailer.
void TZDataBitMap::AfterOpenExisting() {
  const std::uint8_t* t = Trailer();
  if (!t) {
    InitFromPixelFormat();
    return;
  }
  dataType_ = t[4];
  bands_ = GetNative32(t + 8);
  dataWidth_ = GetNative32(t + 12);
  dataHeight_ = GetNative32(t + 16);
  lastColumn_ = dataWidth_ - 1;
  lastRow_ = dataHeight_ - 1;
  lastBand_ = bands_ - 1;
  blueBand_ = GetNative32(t + 20);
  greenBand_ = GetNative32(t + 24);
  redBand_ = GetNative32(t + 28);
  originX_ = originY_ = 0;
  ReadTrailerRanges();
  SetBytesPerPixel(SampleBytesOf(dataType_) * bands_, false);
}

void TZDataBitMap::AllocateData(TMappingMode mode, const std::string& fileName, int width, int height, int bands,
                                int dataType, bool topDown, const TPalArray& palette) {
  if (dataType <= dtNone || dataType >= DataTypeCount) throw ERefusedValue("Unsupported data type");
  // A band count below 1 is allowed here, as SetGeometry raises it to 1. The upper limit keeps the
  // width factor at 131070 or less.
  if (width <= 0 || height <= 0 || bands > 65535) throw ERefusedValue("Picture size out of range");
  int factor = SetGeometry(width, height, dataType, bands);
  // The multiplication is done in 64 bits. A width of 20000 with 65535 Double bands would need
  // 2621400000 bitmap pixels, more than a 32-bit width can hold, and is refused.
  if (static_cast<std::int64_t>(width) * factor > std::numeric_limits<std::int32_t>::max())
    throw ERefusedValue("Picture size out of range");
  AllocateMapping(mode, fileName, 8, nullptr, palette, topDown, PixelFormatOfDataType(dataType), height, width * factor);
}

void TZDataBitMap::AllocateDataInMemory(int width, int height, int bands, int dataType, bool topDown,
                                        const TPalArray& palette) {
  AllocateData(mmMemory, std::string(), width, height, bands, dataType, topDown, palette);
}

void TZDataBitMap::Allocate(TMappingMode mode, const std::string& fileName, int width, int height, TPixelFormat pf,
                            bool topDown, const TPalArray& palette) {
  AllocateData(mode, fileName, width, height, 1, DataTypeOfPixelFormat(pf), topDown, palette);
}

void TZDataBitMap::CreateFromInfo(std::uint8_t* info, const std::string& name, std::uint8_t* bits) {
  if (info) {
    // Width, height, bit count and compression at their places in a BITMAPINFOHEADER. A negative
    // height there means rows stored from the top, so its sign is dropped for the data size.
    std::int32_t w = GetNative32(info + 4), h = GetNative32(info + 8);
    std::uint16_t bitCount;
    std::memcpy(&bitCount, info + 14, 2);
    SetGeometry(w, h < 0 ? -h : h, DataTypeOfPixelFormat(PixelFormatOfBits(bitCount, GetNative32(info + 16))), 1);
  }
  TZBitmap::CreateFromInfo(info, name, bits);
  // Derives the geometry again, now from the width, height and format that the base holds.
  InitFromPixelFormat();
}

// Bytes in use in one row of the working rectangle, without padding. Packed rows round up to whole
// bytes: 10 pixels take 2 bytes at 1 bit and 5 pixels take 3 bytes at 4 bits.
std::int64_t TZDataBitMap::DataRowBytes() const {
  if (dataType_ == dt1bit) return (dataWidth_ + 7) / 8;
  if (dataType_ == dt4bit) return (dataWidth_ + 1) / 2;
  return static_cast<std::int64_t>(BytesPerPixel()) * dataWidth_;
}

// Goes through the row table, so a working rectangle limits the fill, and row padding keeps its
// content.
void TZDataBitMap::FillBytes(std::uint8_t value) {
  if (!Allocated()) return;
  auto bytes = static_cast<std::size_t>(DataRowBytes());
  for (int i = 0; i < dataHeight_ && i < static_cast<int>(Rows().size()); ++i) std::memset(Rows()[i], value, bytes);
}

// Copies the working rectangle rather than the whole raster: the clone is dataWidth_ by
// dataHeight_. Cloning into itself or from an empty raster returns false.
bool TZDataBitMap::CloneInto(TZBitmap& into, TMappingMode mode, const std::string& fileName, bool copyPixels,
                             const TPalArray* palette) {
  auto* d = dynamic_cast<TZDataBitMap*>(&into);
  if (!d) return TZBitmap::CloneInto(into, mode, fileName, copyPixels, palette);
  if (dataType_ == dtNone || !Allocated() || d == this) return false;
  TPalArray pal = palette ? *palette : GetPalette();
  // An unnamed memory clone of the same shape and type keeps its mapping, which saves an
  // allocation on repeated cloning. Its row order is not compared, because the copy goes row by
  // row through both row tables.
  bool reuse = mode == mmMemory && fileName.empty() && pal.empty() && d->Allocated() && d->dataWidth_ == dataWidth_ &&
               d->dataHeight_ == dataHeight_ && d->bands_ == bands_ && d->dataType_ == dataType_;
  if (!reuse) d->AllocateData(mode, fileName, dataWidth_, dataHeight_, bands_, dataType_, IsTopDown(), pal);
  if (copyPixels) {
    auto bytes = static_cast<std::size_t>(std::min(DataRowBytes(), d->DataRowBytes()));
    for (int i = 0; i < dataHeight_ && i < d->dataHeight_; ++i) std::memcpy(d->Rows()[i], Rows()[i], bytes);
    if (Trailer() && d->Trailer()) {
      std::memcpy(d->Trailer(), Trailer(), static_cast<std::size_t>(TrailerSizeOf(dataType_, bands_)));
      // The copied trailer names the source's full size, while the clone holds only the working
      // rectangle, so its own size is put back before the fields are read again.
      PutNative32(d->Trailer() + 12, d->dataWidth_);
      PutNative32(d->Trailer() + 16, d->dataHeight_);
      d->AfterOpenExisting();
    }
  }
  return true;
}

// Sets display ranges and derives gain and offset so that low maps to 0 and high to 255. Bands
// beyond the shorter list keep their range. Rasters without a trailer are left alone.
void TZDataBitMap::SetRanges(const std::vector<double>& low, const std::vector<double>& high) {
  if (!Trailer()) return;
  std::size_t n = std::min({low.size(), high.size(), lowRange_.size()});
  for (std::size_t b = 0; b < n; ++b) {
    lowRange_[b] = low[b];
    highRange_[b] = high[b];
  }
  for (std::size_t b = 0; b < lowRange_.size(); ++b) {
    double lo = lowRange_[b], hi = highRange_[b];
    gains_[b] = 1.0;
    offsets_[b] = 0.0;
    if (hi != lo) {
      // For low 50 and high 100 the gain is 5.1 and the offset -255, so a sample of 75 becomes 75
      // * 5.1 - 255 = 127.5.
      gains_[b] = 255.0 / (hi - lo);
      offsets_[b] = -lo * gains_[b];
    } else if (hi != 0.0) {
      // A flat band would divide by zero above. Its single value is mapped to 255 instead: at 40
      // the gain is 6.375. A band of zeros takes the last branch and stays 0.
      gains_[b] = 255.0 / hi;
    } else {
      gains_[b] = 255.0;
    }
  }
  AfterCreate(true);
}

// Measures the lowest and highest sample of each band by reading every pixel of the working
// rectangle, then stores them through SetRanges.
void TZDataBitMap::ComputeRanges() {
  if (!Trailer()) return;
  int s = SampleBytesOf(dataType_);
  std::vector<double> lo(bands_), hi(bands_);
  bool isFloat = dataType_ >= dtFloat && dataType_ <= dtFloat11;
  for (int b = 0; b < bands_; ++b) {
    // Integer types start with low and high at opposite ends, so the first sample replaces both.
    // Float types start at NaN, which still shows after the scan if a band had no finite sample.
    switch (dataType_) {
      case dtByte: lo[b] = 255; hi[b] = 0; break;
      case dtWord: lo[b] = 65535; hi[b] = 0; break;
      case dtSmallInt: lo[b] = 32767; hi[b] = -32768; break;
      case dtInteger: lo[b] = 2147483647.0; hi[b] = -2147483648.0; break;
      default: lo[b] = hi[b] = std::numeric_limits<double>::quiet_NaN();
    }
  }
  for (int y = 0; y < dataHeight_; ++y) {
    const std::uint8_t* p = Rows()[y];
    for (int x = 0; x < dataWidth_; ++x) {
      for (int b = 0; b < bands_; ++b, p += s) {
        double v = Sample(dataType_, p);
        if (isFloat) {
          if (!std::isfinite(v)) continue;  // no NaN or infinity widens a display range
          // Written as a negated test so that it also holds while lo is NaN; the first finite
          // sample then sets both ends.
          if (!(lo[b] <= v)) lo[b] = v;
          if (!(hi[b] >= v)) hi[b] = v;
        } else {
          lo[b] = std::min(lo[b], v);
          hi[b] = std::max(hi[b], v);
        }
      }
    }
  }
  // A band still at NaN had no finite sample and gets the range 0 to 0.
  for (int b = 0; b < bands_; ++b)
    if (!(lo[b] == lo[b])) lo[b] = hi[b] = 0.0;
  SetRanges(lo, hi);
}

// With orEqual a flat range counts as empty too; without it only low above high does. Lists
// shorter than the band count are reported as empty before anything is indexed.
bool TZDataBitMap::AnyRangeEmpty(bool orEqual) const {
  if (lowRange_.size() < static_cast<std::size_t>(bands_) || highRange_.size() < static_cast<std::size_t>(bands_))
    return true;
  for (int b = 0; b < bands_; ++b)
    if (orEqual ? lowRange_[b] >= highRange_[b] : lowRange_[b] > highRange_[b]) return true;
  return false;
}

// Brings the ranges in memory up to date, scanning the pixels only when the trailer has none to
// offer. ComputeRanges ends by setting both stamps to 0, so the next call finds them equal.
void TZDataBitMap::EnsureRanges() {
  if (!Allocated() || !Trailer()) return;
  std::int32_t stamp = GetNative32(Trailer());
  if (stamp != trailerStamp_) {
    // After reading, a flat range is measured again. With equal stamps only low above high counts,
    // so a raster of one constant value is not rescanned on every call.
    ReadTrailerRanges();
    if (AnyRangeEmpty(true)) ComputeRanges();
  } else if (AnyRangeEmpty(false)) {
    ReadTrailerRanges();
    if (AnyRangeEmpty(true)) ComputeRanges();
  }
}

// The trailer keeps the whole raster's size while dataWidth_ and dataHeight_ shrink to a working
// rectangle. Without a trailer one data pixel is one bitmap pixel, so the bitmap's size serves.
void TZDataBitMap::FullDataSize(int& width, int& height) const {
  if (const std::uint8_t* t = Trailer()) {
    width = GetNative32(t + 12);
    height = GetNative32(t + 16);
  } else {
    width = Width();
    height = Height();
  }
}

// Restricts the raster to a rectangle with inclusive edges by moving its row addresses; no pixels
// are copied.
void TZDataBitMap::SetSubRect(const TRect& rect) {
  if (!Allocated()) return;
  // Restores the rows of the whole raster first. The rectangle is thus always in whole-raster
  // coordinates and never relative to the one set before.
  BuildRowTable();
  if (Trailer()) SetBytesPerPixel(SampleBytesOf(dataType_) * bands_, false);
  int fullWidth, fullHeight;
  FullDataSize(fullWidth, fullHeight);
  // Clipped against the data's own size, in data pixels.
  TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, fullWidth - 1),
          std::min(rect.Bottom, fullHeight - 1)};
  TArrayOfPointer rows;
  if (r.Left <= r.Right && r.Top <= r.Bottom) {
    // Byte offset of the left edge. A left edge of 16 gives byte 2 at 1 bit, byte 8 at 4 bits, and
    // 96 for three Word bands.
    std::ptrdiff_t column = dataType_ == dt1bit   ? r.Left / 8
                            : dataType_ == dt4bit ? r.Left / 2
                                                  : static_cast<std::ptrdiff_t>(r.Left) * BytesPerPixel();
    for (int y = r.Top; y <= r.Bottom; ++y) rows.push_back(Rows()[y] + column);
    dataWidth_ = r.Right - r.Left + 1;
    dataHeight_ = r.Bottom - r.Top + 1;
    originX_ = r.Left;
    originY_ = r.Top;
  } else {
    // Nothing of the rectangle lies inside: the size becomes 0, the row table empty, and the last
    // column and row -1.
    dataWidth_ = dataHeight_ = 0;
    originX_ = std::max(rect.Left, 0);
    originY_ = std::max(rect.Top, 0);
  }
  lastColumn_ = dataWidth_ - 1;
  lastRow_ = dataHeight_ - 1;
  SetRows(std::move(rows));
}

TRect TZDataBitMap::GetSubRect() const { return {originX_, originY_, originX_ + lastColumn_, originY_ + lastRow_}; }

bool TZDataBitMap::ResetSubRect(bool apply) {
  int fullWidth, fullHeight;
  FullDataSize(fullWidth, fullHeight);
  // Comparing sizes is enough, since a clipped rectangle as large as the raster can only start at
  // its origin.
  bool differs = fullWidth != dataWidth_ || fullHeight != dataHeight_;
  if (apply && differs) SetSubRect({0, 0, fullWidth - 1, fullHeight - 1});
  return differs;
}

// Copies band numbers, gains and offsets in the order blue, green, red. The context does not
// follow later changes, so it must be loaded again after new ranges are set. An unknown band gets
// gain 1 and offset 0.
void TZDataBitMap::LoadColorContext(TColorContext& c) const {
  int bands[3] = {blueBand_, greenBand_, redBand_};
  for (int k = 0; k < 3; ++k) {
    c.BandIndex[k] = bands[k];
    bool known = bands[k] >= 0 && bands[k] < static_cast<int>(gains_.size());
    c.Gain[k] = known ? gains_[bands[k]] : 1.0;
    c.Offset[k] = known ? offsets_[bands[k]] : 0.0;
  }
}

// Reads one pixel of c.Row into the context. What position counts depends on the type: pixels for
// palette, 15 and 16-bit types, bytes for 24 and 32-bit, and samples for trailer types, where
// pixel x starts at x times the band count.
void TZDataBitMap::ReadPixelRGB(int position, TColorContext& c) const {
  const std::uint8_t* row = c.Row;
  if (!row) return;
  enum { Ints, Singles, Doubles } form = Ints;
  std::int32_t* ci[3] = {&c.C0, &c.C1, &c.C2};
  auto fromPalette = [&](int index) {
    const TPalArray& pal = Palette();
    // An index past the end of a short palette yields a default entry instead of reading beyond
    // it.
    TPalEntry e = index < static_cast<int>(pal.size()) ? pal[index] : TPalEntry{};
    c.C0 = e.Blue;
    c.C1 = e.Green;
    c.C2 = e.Red;
  };
  int s = SampleBytesOf(dataType_);
  switch (dataType_) {
    case dt8bit: fromPalette(row[position]); break;
    // The leftmost pixel is the highest bit: position 10 is in byte 1, shifted right by 5.
    case dt1bit: fromPalette((row[position >> 3] >> (7 - (position & 7))) & 1); break;
    // Even positions are in the high half of the byte, odd ones in the low half; position 5 is the
    // low half of byte 2.
    case dt4bit: fromPalette((position & 1) ? row[position >> 1] & 15 : row[position >> 1] >> 4); break;
    case dt24bit:
    case dt32bit:
      c.C0 = row[position];
      c.C1 = row[position + 1];
      c.C2 = row[position + 2];
      break;
    case dtByte:
    case dtWord:
    case dtSmallInt:
    case dtInteger:
      for (int k = 0; k < 3; ++k)
        *ci[k] = static_cast<std::int32_t>(Sample(dataType_, row + static_cast<std::ptrdiff_t>(position + c.BandIndex[k]) * s));
      break;
    case dtFloat:
    case dtFloat10:
    case dtFloat11: {
      // Types 10 and 11 are stored as type 8.
      float* f[3] = {&c.S0, &c.S1, &c.S2};
      for (int k = 0; k < 3; ++k)
        *f[k] = static_cast<float>(Sample(dtFloat, row + static_cast<std::ptrdiff_t>(position + c.BandIndex[k]) * 4));
      form = Singles;
      break;
    }
    case dtDouble: {
      double* d[3] = {&c.D0, &c.D1, &c.D2};
      for (int k = 0; k < 3; ++k) *d[k] = Sample(dtDouble, row + static_cast<std::ptrdiff_t>(position + c.BandIndex[k]) * 8);
      form = Doubles;
      break;
    }
    case dt15bit:
    case dt16bit: {
      std::uint16_t w;
      std::memcpy(&w, row + 2 * static_cast<std::ptrdiff_t>(position), 2);
      bool six = dataType_ == dt16bit;
      // Blue is in the lowest bits. The 16-bit form gives green 6 bits, the 15-bit form 5 bits for
      // each colour.
      c.C0 = w & 31;
      c.C1 = six ? (w >> 5) & 63 : (w >> 5) & 31;
      c.C2 = six ? w >> 11 : (w >> 10) & 31;
      if (c.Expand) {
        // Brings the fields near byte range by multiplying: 31 becomes 248 and a 6-bit 63 becomes
        // 252, so full intensity stays a little below 255.
        c.C0 *= 8;
        c.C1 *= six ? 4 : 8;
        c.C2 *= 8;
      }
      break;
    }
    default: return;
  }
  // Scale 0 leaves the raw values in the fields of their own form. Scale 1 applies gain and offset
  // and rounds into C0 to C2; other values leave the scaled result as doubles in D0 to D2.
  if (c.Scale != 0) {
    double v[3];
    for (int k = 0; k < 3; ++k) {
      double raw = form == Ints      ? *ci[k]
                   : form == Singles ? (k == 0 ? c.S0 : k == 1 ? c.S1 : c.S2)
                                     : (k == 0 ? c.D0 : k == 1 ? c.D1 : c.D2);
      v[k] = c.Offset[k] + raw * c.Gain[k];
    }
    if (c.Scale == 1) {
      for (int k = 0; k < 3; ++k) *ci[k] = delphi::RoundInt(v[k]);
      // Summed in 64 bits so that three large values cannot overflow. Grey is taken before
      // clamping: 300, 0, 0 gives 100, where clamping first would give 85.
      if (c.Grey) c.GreyInt = static_cast<std::int32_t>((static_cast<std::int64_t>(c.C0) + c.C1 + c.C2) / 3);
      if (c.Clamp) {
        for (int k = 0; k < 3; ++k) *ci[k] = std::clamp(*ci[k], 0, 255);
        c.GreyInt = std::clamp(c.GreyInt, 0, 255);
      }
    } else {
      c.D0 = v[0];
      c.D1 = v[1];
      c.D2 = v[2];
      if (c.Grey) c.GreyDouble = (c.D0 + c.D1 + c.D2) / 3.0;
      if (c.Clamp) {
        c.D0 = std::clamp(c.D0, 0.0, 255.0);
        c.D1 = std::clamp(c.D1, 0.0, 255.0);
        c.D2 = std::clamp(c.D2, 0.0, 255.0);
        c.GreyDouble = std::clamp(c.GreyDouble, 0.0, 255.0);
      }
    }
  } else if (c.Grey) {
    // Without scaling the average goes to the grey field of the same form as the samples, so the
    // caller must read the one that fits the data type.
    if (form == Ints) c.GreyInt = static_cast<std::int32_t>((static_cast<std::int64_t>(c.C0) + c.C1 + c.C2) / 3);
    else if (form == Singles) c.GreySingle = (c.S0 + c.S1 + c.S2) / 3.0f;
    else c.GreyDouble = (c.D0 + c.D1 + c.D2) / 3.0;
  }
}
