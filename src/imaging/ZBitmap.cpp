// TZBitmap keeps the whole BMP in its mapping. Headers of outside data are
// checked against the real size before anything is mapped or read, and the
// reserved words are never trusted: outside pixels are remembered by the
// mapping block itself.
#include "imaging/ZBitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ScopeGuard.h"

namespace {

// The header helpers work byte by byte, low byte first, so fields may sit at odd addresses and the
// host's byte order does not matter: bytes 0x36 0x00 give 54.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
  // The bytes are widened before shifting; as a plain int, p[3] << 24 would run into the sign bit
  // for bytes of 0x80 and above.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(Get32(p)); }
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void NotValid() { throw EFileError("Bitmap image is not valid"); }

// Adds 7 and clears the low three bits: 54 becomes 56, 1078 becomes 1080, and 56 stays 56.
std::uint64_t RoundUp8(std::uint64_t v) { return (v + 7) & ~std::uint64_t(7); }

// ParseInfoHeader fills in everything except offBits and size, which ParseBmp adds. For a
// header-only mapping AdoptLayout sets size itself and offBits stays 0.
struct TBmpLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;  // signed: negative is top-down
  int bits = 0;
  TPixelFormat pf = pfCustom;
  int colorCount = 0;
  std::size_t paletteOffset = 0;  // from the info header
  std::uint64_t offBits = 0;
  std::uint64_t imageBytes = 0;
  std::uint64_t size = 0;  // bfSize, made to agree with the real size
};

// The info header at info, with avail bytes readable there. masks tells
// whether three colour masks may follow a 40-byte header.
void ParseInfoHeader(const std::uint8_t* info, std::size_t avail, bool masksRoom, TBmpLayout& l) {
  if (avail < 40) NotValid();
  std::uint32_t biSize = Get32(info);
  if (biSize != 40 && biSize != 52 && biSize != 56 && biSize != 108 && biSize != 124) NotValid();
  if (biSize > avail) NotValid();
  l.width = GetI32(info + 4);
  l.height = GetI32(info + 8);
  l.bits = Get16(info + 14);
  std::uint32_t compression = Get32(info + 16);
  std::uint32_t clrUsed = Get32(info + 32);
  // INT32_MIN has no positive counterpart in 32 bits, and AdoptLayout and CreateFromInfo negate a
  // negative height. Zero rows are refused because BuildRowTable writes rows_[0] without asking.
  if (l.width <= 0 || l.height == 0 || l.height == INT32_MIN) NotValid();
  l.pf = PixelFormatOfBits(l.bits, compression);
  std::size_t maskBytes = 0;
  if (compression == 3) {
    // The masks start at offset 40 either way: inside a header of 52 bytes or more, or as 12 bytes
    // behind a 40-byte one. Where they cannot be present, a 16-bit picture keeps the format
    // PixelFormatOfBits chose and other depths are refused.
    bool haveMasks = biSize >= 52 || (masksRoom && avail >= 52);
    if (haveMasks) {
      std::uint32_t r = Get32(info + 40), g = Get32(info + 44), b = Get32(info + 48);
      if (l.bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) l.pf = pf15bit;
      else if (l.bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) l.pf = pf16bit;
      else if (l.bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) l.pf = pf32bit;
      else NotValid();
      // Masks behind a 40-byte header push the colour table from offset 40 to 52. Longer headers
      // already contain them, so nothing is added.
      if (biSize == 40) maskBytes = 12;
    } else if (l.bits != 16) {
      NotValid();
    }
  } else if (compression != 0) {
    NotValid();  // run-length and embedded JPEG/PNG pixels are not mapped
  }
  if (l.pf == pfCustom || l.pf == pfDevice) NotValid();
  // For indexed formats a stored count of 0 means the full table, and a larger count is cut to it:
  // with 256 possible colours, 0 and 1000 both give 256, while 16 stays 16. Other formats may
  // still carry a table, which is counted up to 256 entries so that the header end in ParseBmp
  // covers it.
  int deflt = DefaultColorCount(l.pf);
  if (deflt > 0) l.colorCount = clrUsed == 0 ? deflt : static_cast<int>(std::min<std::uint32_t>(clrUsed, deflt));
  else l.colorCount = static_cast<int>(std::min<std::uint32_t>(clrUsed, 256));
  l.paletteOffset = biSize + maskBytes;
  // Multiplied in 64 bits, since 40000 by 40000 pixels at 32 bits already need 6,400,000,000
  // bytes, more than 32 bits can hold. The height is widened before it is negated.
  l.imageBytes = static_cast<std::uint64_t>(BytesPerRow(l.width, l.bits)) *
                 static_cast<std::uint64_t>(l.height < 0 ? -static_cast<std::int64_t>(l.height) : l.height);
}

// A whole BMP: n header bytes at data out of total bytes that really exist.
// With outside pixels the rows are not counted in the mapping.
TBmpLayout ParseBmp(const std::uint8_t* data, std::uint64_t n, std::uint64_t total, bool outsidePixels) {
  // The two fixed headers take 54 bytes. The n bytes at hand may end before the colour table,
  // because the table is only measured against total here, not read.
  if (n < 54 || total < n || data[0] != 'B' || data[1] != 'M') NotValid();
  TBmpLayout l;
  std::uint32_t bfSize = Get32(data + 2);
  l.offBits = Get32(data + 10);
  // 66 is 14 + 40 + 12, so rows that begin earlier leave no room for masks behind a 40-byte
  // header. A 16-bit picture without a colour table from WriteHeaders has its rows at 54 or 56,
  // and its pixels are therefore not mistaken for masks.
  ParseInfoHeader(data + 14, static_cast<std::size_t>(n - 14), l.offBits >= 66, l);
  std::uint64_t headerEnd = 14 + l.paletteOffset + 4ull * l.colorCount;
  // Rows may not begin inside the headers or the colour table, and the table must really exist,
  // because ReadPalette later reads colorCount_ entries without a check of its own.
  if (l.offBits < headerEnd || headerEnd > total) NotValid();
  std::uint64_t needed = outsidePixels ? l.offBits : l.offBits + l.imageBytes;
  if (needed > total) NotValid();
  // The check above guarantees needed <= total, which clamp requires. With needed 100 and total
  // 120, a stated size of 0 becomes 100, 5000 becomes 120, and 110 is kept together with the 10
  // bytes behind the rows.
  l.size = std::clamp<std::uint64_t>(bfSize, needed, total);
  return l;
}

// Needs 54 writable bytes at v; the colour table and the rows are left to the caller. Top-down
// order is stored as a negative height, so two rows become 0xFFFFFFFE.
void WriteHeaders(std::uint8_t* v, std::uint64_t bfSize, std::uint64_t offBits, int width, int height, bool topDown,
                  TPixelFormat pf, int colorCount) {
  std::memset(v, 0, 54);
  v[0] = 'B';
  v[1] = 'M';
  Put32(v + 2, static_cast<std::uint32_t>(bfSize));
  Put32(v + 10, static_cast<std::uint32_t>(offBits));
  std::uint8_t* info = v + 14;
  Put32(info, 40);
  Put32(info + 4, static_cast<std::uint32_t>(width));
  Put32(info + 8, static_cast<std::uint32_t>(topDown ? -height : height));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<std::uint16_t>(BitsOfPixelFormat(pf)));
  // No masks are written for 16-bit pixels, so on reading back ParseInfoHeader relies on
  // PixelFormatOfBits to tell this format from the 15-bit one.
  Put32(info + 16, pf == pf16bit ? 3 : 0);
  Put32(info + 32, static_cast<std::uint32_t>(colorCount));
}

// The same file name gives the same mapping name, which lets MapExisting find a memory picture by
// the name it was allocated under: "C:\a.bmp" becomes "C__a.bmp". An empty name gets a fresh one
// such as "ZBM1F", and the atomic counter keeps threads from drawing the same number.
std::string MakeMappingName(const std::string& fileName) {
  static std::atomic<unsigned> counter{0};
  if (fileName.empty()) return "ZBM" + std::to_string(++counter) + "F";
  std::string name = fileName;
  std::replace(name.begin(), name.end(), ':', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  return name;
}

}  // namespace

std::string MakeZBitmapTempFileName() { return CreatePrivateTempFile("PIX-", ".tmp"); }

TZBitmap::TZBitmap() = default;

TZBitmap::~TZBitmap() { Close(); }

std::int64_t TZBitmap::RowBytes() const { return allocated_ ? BytesPerRow(width_, BitsOfPixelFormat(pixelFormat_)) : 0; }

bool TZBitmap::IsTopDown() const { return allocated_ && infoHeader_ && GetI32(infoHeader_ + 8) < 0; }

// Leaves an empty bitmap and may be called repeatedly. Every pointer into the mapping is dropped
// along with it, so pointers taken from Rows or GetPixel must not be used afterwards. Pixels
// supplied from outside are merely forgotten here. The mode and the names keep their last values.
void TZBitmap::Close() {
  rows_.clear();
  palette_.clear();
  mapping_.reset();  // a temporary file goes with its last holder
  view_ = nullptr;
  infoHeader_ = nullptr;
  row0_ = nullptr;
  bits_ = nullptr;
  trailer_ = nullptr;
  stride_ = 0;
  width_ = height_ = colorCount_ = 0;
  pixelFormat_ = pfDevice;
  bytesPerPixel_ = -1;
  packed_ = false;
  readOnly_ = false;
  allocated_ = false;
}

// view_, infoHeader_, bits_, row0_, trailer_ and rows_ point into or beside the mapping, so they
// have to change hands together with mapping_. A field added to the picture's state must be
// swapped here too, or it would end up describing the other picture. pixelBuffer_ stays, being
// mere scratch space for GetPixel.
void TZBitmap::SwapBitmap(TZBitmap& o) noexcept {
  std::swap(mapping_, o.mapping_);
  std::swap(mode_, o.mode_);
  std::swap(fileName_, o.fileName_);
  std::swap(mappingName_, o.mappingName_);
  std::swap(palette_, o.palette_);
  std::swap(view_, o.view_);
  std::swap(width_, o.width_);
  std::swap(height_, o.height_);
  std::swap(colorCount_, o.colorCount_);
  std::swap(allocated_, o.allocated_);
  std::swap(infoHeader_, o.infoHeader_);
  std::swap(paletteOffset_, o.paletteOffset_);
  std::swap(row0_, o.row0_);
  std::swap(bits_, o.bits_);
  std::swap(stride_, o.stride_);
  std::swap(readOnly_, o.readOnly_);
  std::swap(modified_, o.modified_);
  std::swap(pixelFormat_, o.pixelFormat_);
  std::swap(trailer_, o.trailer_);
  std::swap(bytesPerPixel_, o.bytesPerPixel_);
  std::swap(packed_, o.packed_);
  std::swap(rows_, o.rows_);
  std::swap(paletteKind_, o.paletteKind_);
  std::swap(trailerSize_, o.trailerSize_);
}

// Makes rows_[0] the top row whatever the storage order. Three bottom-up rows of 8 bytes give
// bits_ + 16, bits_ + 8 and bits_, with a stride of -8. The header, bits_, the size and the pixel
// format must be set first, and allocated_ must be true, since RowBytes is 0 otherwise.
void TZBitmap::BuildRowTable() {
  std::int64_t rowBytes = RowBytes();
  bool bottomUp = GetI32(infoHeader_ + 8) > 0;
  rows_.assign(static_cast<std::size_t>(height_), nullptr);
  if (bottomUp) {
    stride_ = -static_cast<std::ptrdiff_t>(rowBytes);
    rows_[0] = bits_ + (height_ - 1) * rowBytes;
  } else {
    stride_ = static_cast<std::ptrdiff_t>(rowBytes);
    rows_[0] = bits_;
  }
  for (int i = 1; i < height_; ++i) rows_[i] = rows_[i - 1] + stride_;
  row0_ = rows_.empty() ? nullptr : rows_[0];
  bytesPerPixel_ = BytesPerPixelOf(pixelFormat_);
  packed_ = IsPackedFormat(pixelFormat_);
}

// endOffset is the first byte after the rows, or after the headers when the pixels lie elsewhere.
// A new mapping reserves the default trailer size there; an existing one is asked through its own
// bytes. A size that does not fit into the remaining bytes leaves trailer_ null.
void TZBitmap::LocateTrailer(std::size_t endOffset, std::size_t mappingSize, bool newMapping) {
  trailer_ = nullptr;
  trailerSize_ = 0;
  if (endOffset > mappingSize) return;
  std::size_t avail = mappingSize - endOffset;
  std::int64_t size;
  if (newMapping) {
    size = GetTrailerSize(nullptr, 0);
  } else {
    if (avail <= 20) return;  // what other writers leave after the rows is no trailer
    size = GetTrailerSize(view_ + endOffset, avail);
  }
  if (size > 0 && static_cast<std::uint64_t>(size) <= avail) {
    trailer_ = view_ + endOffset;
    trailerSize_ = static_cast<std::size_t>(size);
  }
}

// The old picture is closed first, so a refused size or format, like any later failure, leaves the
// bitmap empty. With outsideBits the mapping holds just headers, palette and trailer, while the
// rows stay in the caller's memory.
void TZBitmap::AllocateMapping(TMappingMode mode, const std::string& fileName, int roundTo, std::uint8_t* outsideBits,
                               const TPalArray& palette, bool topDown, TPixelFormat pf, int height, int width) {
  Close();
  if (width <= 0 || height <= 0) throw ERefusedValue("Picture size out of range");
  if (pf < pf1bit || pf > pf32bit) throw ERefusedValue("Unsupported pixel format");
  try {
    int deflt = DefaultColorCount(pf);
    // A shorter palette shrinks the stored table: 16 colours in an 8-bit picture give 54 + 64 =
    // 118 header bytes and rows at 120, where the full 256 give 1078 and 1080.
    int colorCount = deflt > 0 && !palette.empty() ? std::min<int>(static_cast<int>(palette.size()), deflt) : deflt;
    mappingName_ = MakeMappingName(mode == mmMemory ? fileName : std::string());
    std::int64_t trailerSize = GetTrailerSize(nullptr, 0);
    std::uint64_t headerBytes = 54 + 4ull * colorCount;
    std::uint64_t offBits = roundTo == 8 ? RoundUp8(headerBytes) : headerBytes;
    std::uint64_t rowBytes = static_cast<std::uint64_t>(BytesPerRow(width, BitsOfPixelFormat(pf)));
    // Dividing the limit avoids a product of row size and height that could overflow before being
    // compared. Outside pixels take no room in the mapping, so they are not measured.
    if (!outsideBits && rowBytes > (MaxMappedBytes - offBits) / static_cast<std::uint64_t>(height))
      throw ERefusedValue("Picture size out of range");
    std::uint64_t size = static_cast<std::uint64_t>(trailerSize) + (outsideBits ? headerBytes : offBits + height * rowBytes);
    if (size > MaxMappedBytes) throw ERefusedValue("Picture size out of range");
    bool existing = false;
    if (mode == mmDisk) {
      if (fileName.empty()) {
        mapping_ = TZMapping::CreateTempFile(size);
      } else if (FileExists(fileName)) {
        // Only a file this program made is opened for writing.
        if (!TZMapping::IsOwnFile(fileName)) throw EFileError("Failed to open " + fileName);
        // The old contents are not parsed: the new headers are written over them below, and
        // existing merely selects the closing step.
        mapping_ = TZMapping::OpenOwnFile(fileName, size);
        existing = true;
      } else {
        mapping_ = TZMapping::CreateDiskFile(fileName, size);
      }
    } else {
      mapping_ = TZMapping::CreateMemory(size, mappingName_);
    }
    mapping_->OutsideBits = outsideBits;
    mode_ = mode;
    fileName_ = mode == mmDisk ? mapping_->FileName() : fileName;
    view_ = mapping_->Data();
    WriteHeaders(view_, size, offBits, width, height, topDown, pf, colorCount);
    // These fields must be in place before SetPalette, which returns at once while allocated_ is
    // false and writes the table through infoHeader_ and paletteOffset_.
    allocated_ = true;
    pixelFormat_ = pf;
    colorCount_ = colorCount;
    infoHeader_ = view_ + 14;
    paletteOffset_ = 40;
    width_ = width;
    height_ = height;
    SetPalette(palette);
    bits_ = outsideBits ? outsideBits : view_ + offBits;
    BuildRowTable();
    LocateTrailer(outsideBits ? headerBytes : offBits + height * rowBytes, size, true);
    if (existing) AfterOpenExisting();
    else AfterCreate(false);
    row0_ = rows_.empty() ? nullptr : rows_[0];
    modified_ = true;
  } catch (...) {
    Close();
    throw;
  }
}

void TZBitmap::Allocate(TMappingMode mode, const std::string& fileName, int width, int height, TPixelFormat pf,
                        bool topDown, const TPalArray& palette) {
  AllocateMapping(mode, fileName, 8, nullptr, palette, topDown, pf, height, width);
}

void TZBitmap::AllocateInMemory(int width, int height, TPixelFormat pf, bool topDown, const TPalArray& palette) {
  Allocate(mmMemory, std::string(), width, height, pf, topDown, palette);
}

// The caller keeps ownership of bits and must keep them alive while the picture is in use. They
// have to hold height rows of RowBytes each, and bits is the lowest address even for a bottom-up
// picture. Rounding is off, so the header's pixel offset equals the header length.
void TZBitmap::AllocateOverPixels(std::uint8_t* bits, const std::string& name, int width, int height, TPixelFormat pf,
                                  bool topDown, const TPalArray& palette) {
  if (!bits) throw ERefusedValue("No pixels given");
  AllocateMapping(mmMemory, name, 0, bits, palette, topDown, pf, height, width);
}

// Takes over a picture whose headers are already in the mapping; MapExisting and LoadBmp set
// mapping_ and view_ first. The layout fields are stored before ReadPalette and BuildRowTable,
// since both work from them and need allocated_ to be true.
void TZBitmap::AdoptLayout() {
  TBmpLayout l;
  std::size_t trailerOffset;
  std::size_t size = mapping_->Size();
  if (view_[0] == 'D' && view_[1] == 'M') {
    // Header-only mappings are ours alone: the info lies where the block says.
    if (!mapping_->OutsideInfo) NotValid();
    // The info block brings no length of its own, so 1076 bytes are assumed: a 40-byte header,
    // three masks and 256 colours of four bytes. Passing false means masks behind a 40-byte header
    // are not looked for.
    ParseInfoHeader(mapping_->OutsideInfo, 40 + 12 + 1024, false, l);
    infoHeader_ = mapping_->OutsideInfo;
    bits_ = mapping_->OutsideBits ? mapping_->OutsideBits : infoHeader_ + l.paletteOffset + 4 * l.colorCount;
    l.size = size;
    trailerOffset = 14;
  } else {
    bool outside = mapping_->OutsideBits != nullptr;
    l = ParseBmp(view_, size, size, outside);
    infoHeader_ = view_ + 14;
    bits_ = outside ? mapping_->OutsideBits : view_ + l.offBits;
    trailerOffset = static_cast<std::size_t>(outside ? l.offBits : l.offBits + l.imageBytes);
    // Outside files may carry anything in these words; the copy we map says 0.
    if (Get32(view_ + 6) != 0 || Get32(view_ + 2) != l.size) {
      Put32(view_ + 2, static_cast<std::uint32_t>(l.size));
      Put32(view_ + 6, 0);
    }
  }
  paletteOffset_ = l.paletteOffset;
  width_ = l.width;
  height_ = l.height < 0 ? -l.height : l.height;
  pixelFormat_ = l.pf;
  colorCount_ = l.colorCount;
  allocated_ = true;
  ReadPalette();
  BuildRowTable();
  // The search stops at the agreed file size rather than at the end of the mapping, so bytes
  // beyond that size are not taken for a trailer.
  LocateTrailer(trailerOffset, static_cast<std::size_t>(l.size), false);
  AfterOpenExisting();
  modified_ = true;
}

// A disk file is opened for writing only if it is an own file and inPlace is off; otherwise it
// gets a private view and counts as read-only. In memory mode the mapping must already exist under
// the derived name, and inPlace alone decides whether it is read-only.
void TZBitmap::MapExisting(TMappingMode mode, const std::string& fileName, bool inPlace) {
  Close();
  try {
    mode_ = mode;
    mappingName_ = MakeMappingName(fileName);
    if (mode == mmDisk) {
      bool own = !inPlace && TZMapping::IsOwnFile(fileName);
      mapping_ = own ? TZMapping::OpenOwnFile(fileName, 0) : TZMapping::OpenPrivateView(fileName);
      readOnly_ = !own;
      fileName_ = fileName;
    } else {
      mapping_ = TZMapping::FindMemory(mappingName_);
      if (!mapping_) throw EFileError("Failed to map file");
      readOnly_ = inPlace;
      fileName_ = fileName;
    }
    view_ = mapping_->Data();
    // AdoptLayout ends by calling AfterOpenExisting. Saving the flag around it makes the choice
    // taken above final, whatever that step does to it.
    bool readOnly = readOnly_;
    AdoptLayout();
    readOnly_ = readOnly;
  } catch (...) {
    Close();
    throw;
  }
}

void TZBitmap::OpenExisting(TMappingMode mode, const std::string& fileName) { MapExisting(mode, fileName, false); }

void TZBitmap::OpenFile(TMappingMode mode, const std::string& fileName, bool inPlace) {
  if (inPlace) MapExisting(mode, fileName, true);
  else OpenExisting(mode, fileName);
}

// The mapping holds a 14-byte stub marked DM plus a trailer; header, palette and pixels stay where
// the caller has them and must outlive the picture. A null bits means the pixels follow directly
// after the colour table. Another bitmap that maps the same name finds both pointers in the
// mapping block.
void TZBitmap::CreateFromInfo(std::uint8_t* info, const std::string& name, std::uint8_t* bits) {
  Close();
  if (!info) throw ERefusedValue("No bitmap info given");
  try {
    TBmpLayout l;
    ParseInfoHeader(info, 40 + 12 + 1024, false, l);
    mappingName_ = MakeMappingName(name);
    std::int64_t trailerSize = GetTrailerSize(nullptr, 0);
    std::size_t size = static_cast<std::size_t>(14 + trailerSize);
    mapping_ = TZMapping::CreateMemory(size, mappingName_);
    mapping_->OutsideInfo = info;
    mapping_->OutsideBits = bits;
    mode_ = mmMemory;
    fileName_ = name;
    view_ = mapping_->Data();
    infoHeader_ = info;
    paletteOffset_ = l.paletteOffset;
    width_ = l.width;
    height_ = l.height < 0 ? -l.height : l.height;
    pixelFormat_ = l.pf;
    colorCount_ = l.colorCount;
    allocated_ = true;
    ReadPalette();
    bits_ = bits ? bits : info + l.paletteOffset + 4 * l.colorCount;
    std::memset(view_, 0, 14);
    view_[0] = 'D';
    view_[1] = 'M';
    Put32(view_ + 2, static_cast<std::uint32_t>(size));
    // AdoptLayout does not read this word back for a DM stub; it takes the pixel address from the
    // block or works it out from the info header.
    Put32(view_ + 10, static_cast<std::uint32_t>(bits_ - info));
    BuildRowTable();
    LocateTrailer(14, size, true);
    modified_ = true;
  } catch (...) {
    Close();
    throw;
  }
}

// palette_ gets the full length of the format: missing colours stay blank and surplus ones are
// dropped. An empty palette selects the grey ramp, and formats without a palette just clear
// theirs.
void TZBitmap::SetPalette(const TPalArray& palette) {
  if (!allocated_) return;
  int deflt = DefaultColorCount(pixelFormat_);
  if (deflt == 0) {
    palette_.clear();
    return;
  }
  if (palette.empty()) {
    SetGreyPalette();
    return;
  }
  palette_.assign(static_cast<std::size_t>(deflt), TPalEntry{});
  std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), deflt), palette_.begin());
  WritePalette();
  paletteKind_ = 0;
}

// Returns only the stored colours when there are fewer than the format allows. CloneInto depends
// on this: an 8-bit picture with 16 colours yields a clone with 16, not 256.
TPalArray TZBitmap::GetPalette() const {
  int deflt = DefaultColorCount(pixelFormat_);
  if (colorCount_ < deflt && colorCount_ <= static_cast<int>(palette_.size()))
    return TPalArray(palette_.begin(), palette_.begin() + colorCount_);
  return palette_;
}

void TZBitmap::SetGreyPalette() {
  if (!allocated_) return;
  int deflt = DefaultColorCount(pixelFormat_);
  palette_.assign(static_cast<std::size_t>(std::max(deflt, colorCount_)), TPalEntry{});
  // The ramp runs from black to white over the stored colours: 16 give a step of 17, hence 0, 17,
  // 34 up to 255. A single colour gets step 0, which avoids a division by zero.
  double step = colorCount_ > 1 ? 255.0 / (colorCount_ - 1) : 0.0;
  double sum = 0.0;
  for (int i = 0; i < colorCount_; ++i) {
    // Adding up fractional steps can land slightly above 255, and converting such a value to a
    // byte would be undefined, hence the limit.
    auto v = static_cast<std::uint8_t>(std::min(255.0, sum));
    palette_[i] = {v, v, v, 0};
    sum += step;
  }
  WritePalette();
  paletteKind_ = 2;
}

void TZBitmap::ReadPalette() {
  if (!allocated_) return;
  palette_.assign(static_cast<std::size_t>(std::max(DefaultColorCount(pixelFormat_), colorCount_)), TPalEntry{});
  const std::uint8_t* table = infoHeader_ + paletteOffset_;
  for (int i = 0; i < colorCount_; ++i) palette_[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
  paletteKind_ = 0;
}

// On a read-only picture the table stays untouched although palette_ has already changed. No more
// than colorCount_ entries are written, because the rows may begin right behind them.
void TZBitmap::WritePalette() {
  if (!allocated_ || readOnly_) return;
  std::uint8_t* table = infoHeader_ + paletteOffset_;
  for (int i = 0; i < colorCount_ && i < static_cast<int>(palette_.size()); ++i) {
    table[4 * i] = palette_[i].Blue;
    table[4 * i + 1] = palette_[i].Green;
    table[4 * i + 2] = palette_[i].Red;
    table[4 * i + 3] = 4;
  }
}

// Formats below 8 bits and the 15- and 16-bit ones are unpacked into pixelBuffer_, which the next
// call overwrites; for the rest the result points into the row, so writing through it changes the
// picture. Only y is checked, so the caller must keep x within the width.
std::uint8_t* TZBitmap::GetPixel(int x, int y) {
  if (!allocated_ || y < 0 || y >= static_cast<int>(rows_.size())) return nullptr;
  std::uint8_t* row = rows_[y];
  std::uint16_t w;
  switch (pixelFormat_) {
    case pf1bit:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
      Put32(pixelBuffer_, (row[x >> 3] >> (7 - (x & 7))) & 1);
      return pixelBuffer_;
    case pf4bit:
      Put32(pixelBuffer_, (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
      return pixelBuffer_;
    case pf15bit:
      w = Get16(row + 2 * x);
      pixelBuffer_[0] = w & 31;
      pixelBuffer_[1] = (w >> 5) & 31;
      pixelBuffer_[2] = (w >> 10) & 31;
      return pixelBuffer_;
    case pf16bit:
      w = Get16(row + 2 * x);
      pixelBuffer_[0] = w & 31;
      pixelBuffer_[1] = (w >> 5) & 63;
      pixelBuffer_[2] = static_cast<std::uint8_t>(w >> 11);
      return pixelBuffer_;
    default:
      return row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel_;
  }
}

// The counterpart of GetPixel: value has the form GetPixel returns, so a pixel can be carried
// between pictures of the same format. Neighbours sharing a byte are preserved. As there, x is the
// caller's responsibility.
void SetPixelValue(TZBitmap& bitmap, int x, int y, const std::uint8_t* value) {
  if (!bitmap.Allocated() || y < 0 || y >= static_cast<int>(bitmap.Rows().size())) return;
  std::uint8_t* row = bitmap.Rows()[y];
  switch (bitmap.PixelFormat()) {
    case pf1bit: {
      std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (value[0] & 1) row[x >> 3] |= mask;
      else row[x >> 3] &= static_cast<std::uint8_t>(~mask);
      break;
    }
    case pf4bit: {
      std::uint8_t& b = row[x >> 1];
      if (x & 1) b = static_cast<std::uint8_t>((b & 0xF0) | (value[0] & 15));
      else b = static_cast<std::uint8_t>((b & 0x0F) | (value[0] & 15) << 4);
      break;
    }
    case pf15bit:
      Put16(row + 2 * x, static_cast<std::uint16_t>((value[0] & 31) | (value[1] & 31) << 5 | (value[2] & 31) << 10));
      break;
    case pf16bit:
      // The top channel needs no mask, because the cast to 16 bits drops whatever lies above its
      // five bits.
      Put16(row + 2 * x, static_cast<std::uint16_t>((value[0] & 31) | (value[1] & 63) << 5 | value[2] << 11));
      break;
    default:
      std::memcpy(row + static_cast<std::ptrdiff_t>(x) * bitmap.BytesPerPixel(), value, bitmap.BytesPerPixel());
  }
}

// Clips rect in place, so the caller sees the area really covered. width counts pixels, not bytes.
// With no overlap, rows is empty and both counts are 0.
void TZBitmap::GetRowPointers(TRect& rect, int& width, TArrayOfPointer& rows, int& count) {
  rows.clear();
  width = 0;
  count = 0;
  if (!allocated_) return;
  rect.Left = std::max(rect.Left, 0);
  rect.Top = std::max(rect.Top, 0);
  rect.Right = std::min(rect.Right, width_ - 1);
  rect.Bottom = std::min(rect.Bottom, height_ - 1);
  // Inclusive: a rectangle of one column or one row still holds pixels.
  if (rect.Left > rect.Right || rect.Top > rect.Bottom) return;
  // With several pixels to a byte, the pointer names the byte that holds the left pixel. Left = 10
  // at 1 bit gives byte 1, and the caller still has to skip two bits.
  std::ptrdiff_t column = pixelFormat_ == pf1bit   ? rect.Left / 8
                          : pixelFormat_ == pf4bit ? rect.Left / 2
                                                   : static_cast<std::ptrdiff_t>(rect.Left) * bytesPerPixel_;
  count = rect.Bottom - rect.Top + 1;
  rows.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows[i] = rows_[rect.Top + i] + column;
  width = rect.Right - rect.Left + 1;
}

// Goes through the row table, so outside pixels are filled as well. The value is a raw byte
// including row padding: 0xFF in a 4-bit picture sets both pixels to index 15.
void TZBitmap::FillBytes(std::uint8_t value) {
  if (!allocated_) return;
  auto bytes = static_cast<std::size_t>(RowBytes());
  for (auto* row : rows_) std::memset(row, value, bytes);
}

// Cloning into itself is refused because Allocate closes the target first, which would destroy the
// source. The palette is copied before that, and the rows are copied through both row tables, so
// source and target may keep their pixels in different places.
bool TZBitmap::CloneInto(TZBitmap& into, TMappingMode mode, const std::string& fileName, bool copyPixels,
                         const TPalArray* palette) {
  if (!allocated_ || &into == this) return false;
  TPalArray pal = palette ? *palette : GetPalette();
  into.Allocate(mode, fileName, width_, height_, pixelFormat_, IsTopDown(), pal);
  if (copyPixels) {
    auto bytes = static_cast<std::size_t>(std::min(RowBytes(), into.RowBytes()));
    for (int i = 0; i < height_ && i < static_cast<int>(into.rows_.size()); ++i)
      std::memcpy(into.rows_[i], rows_[i], bytes);
  }
  return true;
}

std::unique_ptr<TZBitmap> TZBitmap::Clone(TMappingMode mode, const std::string& fileName, bool copyPixels,
                                          const TPalArray* palette) {
  auto clone = NewEmpty();
  if (!CloneInto(*clone, mode, fileName, copyPixels, palette)) return nullptr;
  return clone;
}

void TZBitmap::SaveToStream(TBinaryWriter& stream) const {
  if (!allocated_) return;
  // Here the mapping is already a complete BMP, and its size word was set by WriteHeaders or
  // corrected by AdoptLayout, so that many bytes can go out unchanged.
  bool contiguous = view_[0] == 'B' && !mapping_->OutsideBits;
  if (contiguous) {
    stream.WriteBytes(view_, Get32(view_ + 2));
    return;
  }
  // Pixels or headers kept elsewhere: write them out as one plain file.
  std::uint64_t headerBytes = 54 + 4ull * colorCount_;
  std::uint64_t offBits = RoundUp8(headerBytes);
  std::uint64_t image = static_cast<std::uint64_t>(RowBytes()) * height_;
  std::uint8_t head[54];
  WriteHeaders(head, offBits + image + trailerSize_, offBits, width_, height_, IsTopDown(), pixelFormat_, colorCount_);
  stream.WriteBytes(head, 54);
  stream.WriteBytes(infoHeader_ + paletteOffset_, 4ull * colorCount_);
  stream.WriteZeros(offBits - headerBytes);
  // bits_ is the lowest address in either row order. The image is written as it lies in memory,
  // and the sign of the height in the new header tells the order.
  stream.WriteBytes(bits_, image);
  if (trailer_) stream.WriteBytes(trailer_, trailerSize_);
}

void TZBitmap::WriteToFile(const std::string& fileName) {
  if (!allocated_) return;
  bool ok;
  if (view_[0] == 'B' && !mapping_->OutsideBits) {
    ok = WriteFileAtomic(fileName, std::span<const std::uint8_t>(view_, Get32(view_ + 2)));
  } else {
    TBinaryWriter w;
    SaveToStream(w);
    ok = WriteFileAtomic(fileName, w.Bytes());
  }
  if (!ok) throw EFileError("Failed to create " + fileName);
  // Registered only after the write has succeeded. IsOwnFile is what AllocateMapping and
  // MapExisting ask before they open an existing file for writing.
  TZMapping::RegisterOwnFile(fileName);
}

// read must deliver exactly n bytes from offset at, or throw. The headers are checked in a small
// buffer before a mapping is created, and the requests stay within available. Returns the bytes
// used in the source, without the padding added here.
std::uint64_t TZBitmap::LoadBmp(TMappingMode mode, std::uint64_t available,
                                const std::function<void(std::uint64_t, std::uint8_t*, std::size_t)>& read) {
  Close();
  // Room for the file header, the longest info header accepted and three masks. A shorter source
  // is handled by n, and ParseBmp refuses fewer than 54 bytes.
  std::uint8_t prefix[14 + 124 + 12] = {};
  std::uint64_t n = std::min<std::uint64_t>(available, sizeof prefix);
  read(0, prefix, static_cast<std::size_t>(n));
  TBmpLayout l = ParseBmp(prefix, n, available, false);
  // Rows start on a multiple of 8 in every mapping we make.
  std::uint64_t offBits = RoundUp8(l.offBits);
  // Moving the rows lengthens the copy: with rows at 54 in the source they start at 56 here, so
  // the mapping is 2 bytes larger than the picture it came from.
  std::uint64_t size = l.size + (offBits - l.offBits);
  if (size > MaxMappedBytes) NotValid();
  try {
    std::shared_ptr<TZMapping> m;
    if (mode == mmDisk) {
      try {
        m = TZMapping::CreateTempFile(size);
      } catch (const EFileError&) {
        // Without a temporary file the picture is kept in memory instead; mode_ later records what
        // was really used.
        mode = mmMemory;
      }
    }
    std::string name = MakeMappingName({});
    if (!m) m = TZMapping::CreateMemory(size, name);
    read(0, m->Data(), static_cast<std::size_t>(l.offBits));
    // Everything behind the headers is shifted as one piece, so a trailer still follows the rows
    // directly. The size and offset words are then rewritten to match, because AdoptLayout parses
    // this copy afresh.
    read(l.offBits, m->Data() + offBits, static_cast<std::size_t>(l.size - l.offBits));
    Put32(m->Data() + 2, static_cast<std::uint32_t>(size));
    Put32(m->Data() + 6, 0);
    Put32(m->Data() + 10, static_cast<std::uint32_t>(offBits));
    mapping_ = std::move(m);
    mode_ = mode;
    mappingName_ = name;
    fileName_ = mapping_->FileName();
    view_ = mapping_->Data();
    AdoptLayout();
    readOnly_ = false;
  } catch (...) {
    Close();
    throw;
  }
  return l.size;
}

void TZBitmap::LoadFromStream(TBinaryReader& stream, TMappingMode mode) {
  std::uint64_t start = stream.Position();
  const std::uint8_t* data = stream.Data().data() + start;
  std::uint64_t used = LoadBmp(mode, stream.Remaining(), [&](std::uint64_t at, std::uint8_t* dst, std::size_t n) {
    std::memcpy(dst, data + at, n);
  });
  // The source size is used, not the mapping size, so the reader stops right behind the picture
  // even when padding was inserted.
  stream.Seek(start + used);
}

void TZBitmap::LoadFromFile(const std::string& fileName, TMappingMode mode) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError("Failed to open " + fileName);
  auto closeFd = MakeScopeGuard([&] { ::close(fd); });
  struct stat st {};
  // Only a regular file has a size that can serve as the limit for the header checks.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EFileError("Failed to open " + fileName);
  LoadBmp(mode, static_cast<std::uint64_t>(st.st_size), [&](std::uint64_t at, std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
      ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(at));
      // pread may return less than asked, so the loop continues from where it stopped. A result of
      // 0 means the file ended before the expected size, and throwing then keeps the loop from
      // running forever.
      if (got <= 0) throw EFileError("Failed to read " + fileName);
      dst += got;
      at += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
  });
}
