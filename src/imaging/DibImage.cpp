// TDibImage: blocks, layout, .bmp input and output, RLE decoding.
//
// Every header word that places something (bfOffBits, biSizeImage, colour
// counts, row sizes) is checked against the bytes actually held before any
// pointer is made from it; pointers only ever point into our own block.

#include "imaging/DibImage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <utility>

#include "imaging/DibAccess.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/MappedMemory.h"
#include "platform/UserInterface.h"

using dib::Load16;
using dib::Load32;
using dib::Store16;
using dib::Store32;

namespace {

constexpr std::uint16_t BmSignature = 0x4D42;  // "BM"
constexpr std::size_t FileHeaderBytes = 14;
constexpr std::size_t InfoHeaderBytes = 40;
constexpr std::size_t CoreHeaderBytes = 12;

// Rounds a row up to whole 32-bit words, the row alignment DIBs require. Five pixels at 24 bits
// are 120 bits: (120 + 31) / 32 gives 4 words, so 16 bytes for 15 bytes of colour. Width is
// widened to 64 bits so that width * bitCount cannot overflow int.
std::uint64_t RowBytes(std::int64_t width, int bitCount) {
  return static_cast<std::uint64_t>((width * bitCount + 31) / 32) * 4;
}

// Full palette length for indexed depths: 1, 4 and 8 bits give 2, 16 and 256 entries. Deeper
// formats hold colours in the pixels and get 0.
std::uint32_t DefaultColorCount(int bitCount) {
  return bitCount <= 8 ? (std::uint32_t(1) << bitCount) : 0;
}

}  // namespace

// Where the parts of a packed DIB lie, all offsets from the start of the
// bytes given (which may begin with the file header).
struct TDibLayout {
  bool fileHeader = false;
  bool core = false;
  std::size_t infoOff = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  int bitCount = 0;
  std::uint32_t compression = BI_RGB;
  // Entries in the palette. This can be nonzero above 8 bits too, when biClrUsed says so, and the
  // table then still takes up space ahead of the pixels.
  std::uint32_t colorCount = 0;
  std::uint32_t maskCount = 0;
  std::uint64_t paletteOff = 0;
  // Core headers store 3-byte blue, green, red entries; info headers add a reserved fourth byte.
  std::uint32_t entryBytes = 4;
  // Offsets and sizes are held in 64 bits so that a result too large for the 32-bit size words can
  // be seen and refused before Install narrows it.
  std::uint64_t bitsOff = 0;
  // Stays 0 for RLE data, whose rows have no fixed length.
  std::uint64_t rowSize = 0;
  std::uint64_t imageSize = 0;
  std::uint64_t End() const { return bitsOff + imageSize; }
  bool Rle() const { return compression == BI_RLE8 || compression == BI_RLE4; }
};

namespace {

// Ties each compression to the depths it is defined for: RLE8 to 8 bits, RLE4 to 4, bit fields to
// 16 or 32. Both parsing and CreateDib go through here, so a format added here must also be
// handled in ChooseRoutines and SetDefaultColors.
bool FormatAccepted(int bitCount, std::uint32_t compression) {
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  switch (compression) {
    case BI_RGB: return true;
    case BI_RLE8: return bitCount == 8;
    case BI_RLE4: return bitCount == 4;
    case BI_BITFIELDS: return bitCount == 16 || bitCount == 32;
    default: return false;
  }
}

// Reads the headers at the start of p. With whole, palette and pixels must
// also lie inside p; without it only the headers need to be there and End()
// says how many bytes the DIB takes.
bool ParseLayout(std::span<const std::uint8_t> p, bool whole, TDibLayout& l) {
  l = {};
  // The file header is optional. When it is there, each later offset shifts by its 14 bytes, which
  // is why infoOff is carried through the sums below.
  if (TDibImage::IsFileHeaderValid(p)) {
    l.fileHeader = true;
    l.infoOff = FileHeaderBytes;
  }
  // The first word of the info header is its own size and picks the header kind, so those 4 bytes
  // must exist before anything else is read.
  if (p.size() < l.infoOff + 4) return false;
  std::span<const std::uint8_t> info = p.subspan(l.infoOff);
  if (!TDibImage::IsInfoHeaderValid(info)) return false;
  std::uint32_t headerSize = Load32(info.data());
  // Core headers have unsigned 16-bit dimensions, so their height cannot be negative and such
  // pictures are bottom-up. They have no colour count field either, so the palette length follows
  // from the depth.
  if (headerSize == CoreHeaderBytes) {
    l.core = true;
    l.width = Load16(info.data() + 4);
    l.height = Load16(info.data() + 6);
    l.bitCount = Load16(info.data() + 10);
    l.colorCount = DefaultColorCount(l.bitCount);
    l.entryBytes = 3;
  } else {
    l.width = static_cast<std::int32_t>(Load32(info.data() + 4));
    l.height = static_cast<std::int32_t>(Load32(info.data() + 8));
    l.bitCount = Load16(info.data() + 14);
    l.compression = Load32(info.data() + 16);
    std::uint32_t clrUsed = Load32(info.data() + 32);
    // A zero biClrUsed means a full palette at 8 bits or less: depth 8 with 0 gives 256 entries,
    // depth 8 with 16 gives 16. At greater depths the word is taken as it stands, 0 meaning no
    // palette.
    l.colorCount = (l.bitCount <= 8 && clrUsed == 0) ? DefaultColorCount(l.bitCount) : clrUsed;
    if (l.compression == BI_BITFIELDS) l.maskCount = 3;
  }
  std::uint64_t absHeight = l.height < 0 ? -static_cast<std::int64_t>(l.height) : l.height;
  // The masks sit between header and palette. With a file header and bit fields the palette starts
  // at 14 + 40 + 12 = 66.
  l.paletteOff = l.infoOff + headerSize + 4ull * l.maskCount;
  std::uint64_t paletteEnd = l.paletteOff + std::uint64_t(l.colorCount) * l.entryBytes;
  if (l.Rle()) {
    l.rowSize = 0;
    // The length of RLE data can't be worked out from the dimensions, so biSizeImage has to be
    // used; IsInfoHeaderValid has already refused a zero there.
    l.imageSize = Load32(info.data() + 20);
  } else {
    // For uncompressed pixels the size comes from the dimensions and biSizeImage is ignored, since
    // writers may leave it 0 for BI_RGB.
    l.rowSize = RowBytes(l.width, l.bitCount);
    l.imageSize = l.rowSize * absHeight;
  }
  if (l.fileHeader) {
    // Pixels may sit after a gap, never inside the headers or the palette.
    l.bitsOff = Load32(p.data() + 10);
    if (l.bitsOff < paletteEnd) return false;
  } else {
    l.bitsOff = paletteEnd;
  }
  // What we lay out from it must still fit the 32-bit size words.
  if (InfoHeaderBytes + 4ull * l.maskCount + 4ull * l.colorCount + l.imageSize > TDibImage::MaxBlockSize) return false;
  // A gap between palette and pixels stays inside the block that Install describes, so the span
  // from info header to last pixel is measured too, not just the sum of the parts.
  if (l.End() - l.infoOff > TDibImage::MaxBlockSize) return false;
  // The partial mode stops short of this test because its caller holds only the headers and wants
  // End() to learn how much to read.
  if (whole && l.End() > p.size()) return false;
  return true;
}

void WriteInfoHeader(std::uint8_t* p, const TBitmapInfoHeader& h) {
  Store32(p, h.biSize);
  Store32(p + 4, static_cast<std::uint32_t>(h.biWidth));
  Store32(p + 8, static_cast<std::uint32_t>(h.biHeight));
  Store16(p + 12, h.biPlanes);
  Store16(p + 14, h.biBitCount);
  Store32(p + 16, h.biCompression);
  Store32(p + 20, h.biSizeImage);
  Store32(p + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  Store32(p + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  Store32(p + 32, h.biClrUsed);
  Store32(p + 36, h.biClrImportant);
}

// Builds the 14 bytes field by field because bfSize starts at offset 2, off a 4-byte boundary, so
// an ordinary struct's memory need not match the file layout.
std::array<std::uint8_t, FileHeaderBytes> FileHeaderBytesOf(const TBitmapFileHeader& h) {
  std::array<std::uint8_t, FileHeaderBytes> b{};
  Store16(b.data(), h.bfType);
  Store32(b.data() + 2, h.bfSize);
  Store16(b.data() + 6, h.bfReserved1);
  Store16(b.data() + 8, h.bfReserved2);
  Store32(b.data() + 10, h.bfOffBits);
  return b;
}

// Decodes RLE8 (bitCount 8) or RLE4 data into rows of rowSize bytes, bottom
// row first. Runs may go on past the end of a row into the next one, as the
// rows lie in memory; false when the data ends before the end-of-bitmap code
// or a code would write or move outside the rows.
bool DecodeRleRows(std::span<const std::uint8_t> in, int bitCount, std::uint64_t rowSize, std::uint64_t height,
                   std::uint8_t* out) {
  const bool rle8 = bitCount == 8;
  // Slots include the padding at the end of a row, which is what lets a run flow on as plain
  // memory. With width 5 at 8 bits a row has 8 slots, so a run of 4 starting at x = 6 fills slots
  // 6 and 7 and then the first two of the next row.
  const std::uint64_t perRow = rle8 ? rowSize : rowSize * 2;  // pixel slots a row
  const std::uint64_t total = perRow * height;
  // Writes one pixel slot. In RLE4 the even slot is the high half of a byte and the odd slot the
  // low half, and the other half is kept because a neighbouring run may already have filled it.
  auto put = [&](std::uint64_t pos, std::uint8_t v) {
    if (rle8) {
      out[pos] = v;
    } else {
      std::uint8_t& b = out[pos >> 1];
      b = (pos & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F)) : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
    }
  };
  std::uint64_t x = 0, y = 0;
  std::size_t i = 0;
  for (;;) {
    // i never passes in.size(), so the subtraction can't wrap. Codes come in byte pairs, and a
    // lone last byte counts as truncated data.
    if (in.size() - i < 2) return false;
    std::uint8_t n = in[i], c = in[i + 1];
    i += 2;
    // Encoded run: n pixels from one byte. In RLE8, 03 07 gives 7 7 7; in RLE4, 05 3A alternates
    // the two halves and gives 3 A 3 A 3.
    if (n != 0) {
      std::uint64_t pos = y * perRow + x;
      if (pos + n > total) return false;
      for (unsigned k = 0; k < n; ++k) put(pos + k, rle8 ? c : ((k & 1) ? (c & 0x0F) : (c >> 4)));
      x += n;
      continue;
    }
    switch (c) {
      case 0:
        // End of line. No bounds test is needed here since nothing is written: a row past the last
        // one is refused by the next run or move, while an end-of-bitmap code right after it is
        // still accepted.
        x = 0;
        ++y;
        break;
      case 1:
        return true;
      // Move right and up by two unsigned bytes without writing. The skipped pixels keep what the
      // output held, so the caller must pass a cleared block. Landing exactly on total is allowed,
      // as the end code may follow.
      case 2:
        if (in.size() - i < 2) return false;
        x += in[i];
        y += in[i + 1];
        i += 2;
        if (y * perRow + x > total) return false;
        break;
      default: {
        // Literal run of c pixels, 3 or more because 0 to 2 are the escape codes. The data is
        // padded to an even byte count: 5 RLE4 pixels take (5 + 1) / 2 = 3 bytes and are followed
        // by 1 pad byte, so i moves on by 4.
        std::uint64_t bytes = rle8 ? c : (c + 1u) / 2;
        std::uint64_t padded = bytes + (bytes & 1);
        // The padding has to be present as well, which keeps i within the input when it is
        // advanced below.
        if (in.size() - i < padded) return false;
        std::uint64_t pos = y * perRow + x;
        if (pos + c > total) return false;
        for (unsigned k = 0; k < c; ++k) {
          std::uint8_t v = rle8 ? in[i + k] : ((k & 1) ? (in[i + k / 2] & 0x0F) : (in[i + k / 2] >> 4));
          put(pos + k, v);
        }
        x += c;
        i += padded;
        break;
      }
    }
  }
}

void ShowOutOfMemory(std::uint64_t bytes) {
  UI().ShowMessage("pas assez de memoire", TMsgKind::Error);
  UI().ShowMessage(std::to_string(bytes), TMsgKind::Error);
}

}  // namespace

// Seekable byte source behind LoadFromStream.
class TDibSource {
public:
  virtual ~TDibSource() = default;
  virtual std::uint64_t Tell() = 0;
  virtual bool Seek(std::uint64_t pos) = 0;
  virtual std::size_t Read(void* dst, std::size_t count) = 0;
  virtual std::optional<std::uint64_t> Size() = 0;
};

namespace {

class TIStreamSource final : public TDibSource {
public:
  explicit TIStreamSource(std::istream& s) : s_(s) {}
  std::uint64_t Tell() override {
    auto p = s_.tellg();
    return p < 0 ? 0 : static_cast<std::uint64_t>(p);
  }
  bool Seek(std::uint64_t pos) override {
    // A stream that has hit its end refuses to seek usefully while its error bits are set, so they
    // are cleared first and the result then reflects this seek alone.
    s_.clear();
    s_.seekg(static_cast<std::streamoff>(pos));
    return !s_.fail();
  }
  std::size_t Read(void* dst, std::size_t count) override {
    s_.read(static_cast<char*>(dst), static_cast<std::streamsize>(count));
    std::size_t got = static_cast<std::size_t>(s_.gcount());
    // A short read sets the fail bit, after which tellg would return -1. The shortfall is reported
    // through the count instead, leaving the stream usable for the next step.
    if (s_.fail()) s_.clear();
    return got;
  }
  // Measures by seeking to the end and back, so the read position is unchanged for the caller. A
  // stream that can't tell its position yields no value, and loading then relies on the byte count
  // of the final read.
  std::optional<std::uint64_t> Size() override {
    auto here = s_.tellg();
    if (here < 0) return std::nullopt;
    s_.seekg(0, std::ios::end);
    auto end = s_.tellg();
    s_.clear();
    s_.seekg(here);
    if (end < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
  }

private:
  std::istream& s_;
};

class TReaderSource final : public TDibSource {
public:
  explicit TReaderSource(TBinaryReader& r) : r_(r) {}
  std::uint64_t Tell() override { return r_.Position(); }
  bool Seek(std::uint64_t pos) override {
    if (pos > r_.Size()) return false;
    r_.Seek(pos);
    return true;
  }
  std::size_t Read(void* dst, std::size_t count) override {
    // Asks for no more than remains, so truncated input shows up as a short count, as with the
    // other source.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, r_.Remaining()));
    r_.ReadBytes(dst, n);
    return n;
  }
  std::optional<std::uint64_t> Size() override { return r_.Size(); }

private:
  TBinaryReader& r_;
};

}  // namespace

void TDibImage::THeapFree::operator()(std::uint8_t* p) const { std::free(p); }

TDibImage::TDibImage(bool useDiskMemory) : useDiskMemory_(useDiskMemory) {}

TDibImage::~TDibImage() {
  // No event while the object goes away; the block lists free the rest.
  ++changeSuspended_;
  Clear();
}

// Methods that call other notifying methods suspend changes around the inner calls and then call
// this once themselves, so listeners see one event for the finished state rather than an empty
// picture in between.
void TDibImage::DoChange() {
  if (changeSuspended_ == 0 && OnChange) OnChange(*this);
}

// Tries the heap first unless disk memory was chosen, and falls back to a mapped temporary file
// when the heap fails. The block is entered in one of the two lists, which own it; the returned
// pointer is only a handle for ReleaseBlock. Zero bytes or a failed mapping give null.
std::uint8_t* TDibImage::AllocateBlock(std::size_t bytes) {
  lastAllocOutOfMemory_ = false;
  if (bytes == 0) return nullptr;
  if (!useDiskMemory_) {
    if (auto* p = static_cast<std::uint8_t*>(clearBlocks_ ? std::calloc(bytes, 1) : std::malloc(bytes))) {
      heapBlocks_.emplace_back(p);
      return p;
    }
    // Records that the heap ran out even if the mapping then succeeds, so it has meaning only
    // together with a null result, which is how CreateDib reads it.
    lastAllocOutOfMemory_ = true;
  }
  auto mapped = std::make_unique<TMappedMemory>();
  errno = 0;
  if (!mapped->Create(bytes, "tmp", ".tmp")) {
    int err = errno;
    UI().ShowMessage(err ? std::strerror(err) : "temporary file mapping failed", TMsgKind::Error);
    return nullptr;
  }
  auto* p = static_cast<std::uint8_t*>(mapped->Data());
  mappedBlocks_.push_back(std::move(mapped));
  return p;
}

// Finds the owner by address, so p must be the exact start of the block, not the info header,
// which may lie 14 bytes in. An address in neither list is ignored.
void TDibImage::ReleaseBlock(std::uint8_t* p) {
  if (!p) return;
  for (auto it = mappedBlocks_.rbegin(); it != mappedBlocks_.rend(); ++it) {
    if ((*it)->Data() == p) {
      // next(it).base() turns the reverse iterator into the forward iterator to the same element;
      // plain it.base() would name the one after it.
      mappedBlocks_.erase(std::next(it).base());  // unmaps and deletes the file
      return;
    }
  }
  for (auto it = heapBlocks_.begin(); it != heapBlocks_.end(); ++it) {
    if (it->get() == p) {
      heapBlocks_.erase(it);
      return;
    }
  }
}

// Forgets the block without freeing it, so ReleaseBlock(block_) has to come first or the memory
// stays in the lists until the object is destroyed.
void TDibImage::ResetFields() {
  fileHeader_ = {};
  block_ = nullptr;
  blockSize_ = blockCapacity_ = 0;
  infoHeader_ = masks_ = palette_ = bits_ = firstRow_ = nullptr;
  maskCount_ = colorCount_ = imageSize_ = rowSize_ = 0;
  rowStep_ = 0;
  width_ = height_ = bitCount_ = 0;
  compression_ = BI_RGB;
  routines_ = TDibRoutineSet::Empty;
}

// The ownership lists move together with the raw pointers into their blocks. The blocks themselves
// stay where they are, so the pointers remain right. Settings such as useDiskMemory_ and the
// OnChange handler stay with their object, and both sides are notified.
void TDibImage::Swap(TDibImage& other) {
  if (&other == this) return;
  using std::swap;
  swap(mappedBlocks_, other.mappedBlocks_);
  swap(heapBlocks_, other.heapBlocks_);
  swap(fileHeader_, other.fileHeader_);
  swap(block_, other.block_);
  swap(blockSize_, other.blockSize_);
  swap(blockCapacity_, other.blockCapacity_);
  swap(infoHeader_, other.infoHeader_);
  swap(masks_, other.masks_);
  swap(maskCount_, other.maskCount_);
  swap(palette_, other.palette_);
  swap(colorCount_, other.colorCount_);
  swap(bits_, other.bits_);
  swap(imageSize_, other.imageSize_);
  swap(rowSize_, other.rowSize_);
  swap(firstRow_, other.firstRow_);
  swap(rowStep_, other.rowStep_);
  swap(width_, other.width_);
  swap(height_, other.height_);
  swap(bitCount_, other.bitCount_);
  swap(compression_, other.compression_);
  swap(routines_, other.routines_);
  DoChange();
  other.DoChange();
}

// Changes the number of rows in place, with no allocation and the pixels untouched. Only top-down
// pictures qualify: their first row is at bits_ whatever the height, so firstRow_ and rowStep_
// stay right. With 40 bytes ahead of the pixels and 40-byte rows, a 440-byte block holds 10 rows;
// setting 4 makes blockSize_ 200, yet 10 can be set again later.
bool TDibImage::SetTopDownRows(int rows) {
  if (rows <= 0 || TopDownRowCapacity() < rows) return false;
  const std::uint32_t head = static_cast<std::uint32_t>(bits_ - infoHeader_);
  height_ = -rows;
  imageSize_ = rowSize_ * static_cast<std::uint32_t>(rows);
  blockSize_ = head + imageSize_;
  Store32(infoHeader_ + 8, static_cast<std::uint32_t>(height_));
  Store32(infoHeader_ + 20, imageSize_);
  WriteFileHeader();
  DoChange();
  return true;
}

// Uses blockCapacity_, which keeps the installed size when SetTopDownRows lowers blockSize_. 0
// also stands for a picture whose rows can't be changed this way.
int TDibImage::TopDownRowCapacity() const {
  if (!IsValid() || !IsTopDown() || IsCompressed() || rowSize_ == 0) return 0;
  const std::uint32_t head = static_cast<std::uint32_t>(bits_ - infoHeader_);
  return blockCapacity_ > head ? static_cast<int>((blockCapacity_ - head) / rowSize_) : 0;
}

bool TDibImage::Clear() {
  bool had = block_ != nullptr;
  ReleaseBlock(block_);
  ResetFields();
  DoChange();
  return had;
}

void TDibImage::ChooseRoutines() {
  switch (bitCount_) {
    case 1: routines_ = TDibRoutineSet::Bits1; break;
    case 4: routines_ = TDibRoutineSet::Bits4; break;
    case 8: routines_ = TDibRoutineSet::Bits8; break;
    case 16: routines_ = compression_ == BI_BITFIELDS ? TDibRoutineSet::BitFields16 : TDibRoutineSet::Rgb555; break;
    case 24: routines_ = TDibRoutineSet::Rgb24; break;
    case 32: routines_ = compression_ == BI_BITFIELDS ? TDibRoutineSet::BitFields32 : TDibRoutineSet::Rgb32; break;
    default: routines_ = TDibRoutineSet::Empty; break;
  }
  // Compressed data has no addressable pixels, so it gets the empty set even though its depth
  // matched above. DecodeRle installs the decoded picture and so picks the real set.
  if (IsCompressed()) routines_ = TDibRoutineSet::Empty;
}

// Fills the field only; bytes of a file header inside an adopted block are left alone. The save
// methods write from this field. Sizes and offsets are counted from the info header plus 14, so
// they hold whether or not the block began with a file header.
void TDibImage::WriteFileHeader() {
  fileHeader_ = {};
  fileHeader_.bfType = BmSignature;
  fileHeader_.bfSize = blockSize_ + FileHeaderBytes;
  fileHeader_.bfOffBits = static_cast<std::uint32_t>(FileHeaderBytes + (bits_ - infoHeader_));
}


// Points the fields into a block that already holds headers and pixels as l says. The layout must
// have a 40-byte header and 4-byte palette entries, so core layouts go through CopyLayout first.
// block has to be the start of the allocation, as ReleaseBlock will look for it.
void TDibImage::Install(std::uint8_t* block, const TDibLayout& l) {
  block_ = block;
  infoHeader_ = block + l.infoOff;
  width_ = l.width;
  height_ = l.height;
  bitCount_ = l.bitCount;
  compression_ = l.compression;
  maskCount_ = l.maskCount;
  masks_ = maskCount_ ? infoHeader_ + InfoHeaderBytes : nullptr;
  colorCount_ = l.colorCount;
  palette_ = colorCount_ ? block + l.paletteOff : nullptr;
  bits_ = block + l.bitsOff;
  imageSize_ = static_cast<std::uint32_t>(l.imageSize);
  rowSize_ = static_cast<std::uint32_t>(l.rowSize);
  blockSize_ = static_cast<std::uint32_t>(l.End() - l.infoOff);
  blockCapacity_ = blockSize_;
  if (IsCompressed()) {
    rowSize_ = 0;
    firstRow_ = bits_;
    rowStep_ = 0;
  } else if (height_ < 0) {  // top-down
    firstRow_ = bits_;
    rowStep_ = rowSize_;
  } else {  // bottom-up, as in most .bmp files
    // The top row is stored last, so walking down the picture means stepping back in memory. Three
    // rows of 8 bytes give firstRow_ = bits_ + 16 and rowStep_ = -8.
    firstRow_ = bits_ + imageSize_ - rowSize_;
    rowStep_ = -static_cast<std::ptrdiff_t>(rowSize_);
  }
  ChooseRoutines();
  WriteFileHeader();
}

// Both reserved words must be 0 besides the signature, which makes it less likely that a bare DIB
// or other data is taken for a file.
bool TDibImage::IsFileHeaderValid(std::span<const std::uint8_t> p) {
  return p.size() >= FileHeaderBytes && Load16(p.data()) == BmSignature && Load16(p.data() + 6) == 0 &&
         Load16(p.data() + 8) == 0;
}

bool TDibImage::IsCoreHeader(std::span<const std::uint8_t> p) {
  return p.size() >= 4 && Load32(p.data()) == CoreHeaderBytes;
}

// Accepts just the 12-byte and 40-byte headers; longer variants are refused by their size word. It
// checks the header fields alone, and ParseLayout checks the sizes that follow from them.
bool TDibImage::IsInfoHeaderValid(std::span<const std::uint8_t> p) {
  if (p.size() < 4) return false;
  std::uint32_t size = Load32(p.data());
  if (size == CoreHeaderBytes) {
    if (p.size() < CoreHeaderBytes) return false;
    std::uint16_t bits = Load16(p.data() + 10);
    return Load16(p.data() + 4) != 0 && Load16(p.data() + 6) != 0 && Load16(p.data() + 8) == 1 &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 24);
  }
  if (size != InfoHeaderBytes || p.size() < InfoHeaderBytes) return false;
  auto width = static_cast<std::int32_t>(Load32(p.data() + 4));
  auto height = static_cast<std::int32_t>(Load32(p.data() + 8));
  std::uint16_t planes = Load16(p.data() + 12);
  std::uint16_t bits = Load16(p.data() + 14);
  std::uint32_t compression = Load32(p.data() + 16);
  std::uint32_t sizeImage = Load32(p.data() + 20);
  // A negative width or the one height without a positive counterpart would
  // give negative row sizes.
  if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) return false;
  if (!FormatAccepted(bits, compression)) return false;
  // RLE needs a stated data size, and it exists only bottom-up, so a negative height is refused.
  // DecodeRle relies on this when it casts the height to unsigned.
  if (compression == BI_RLE8 || compression == BI_RLE4) return sizeImage != 0 && height > 0;
  return true;
}

TBitmapInfoHeader TDibImage::Header() const {
  TBitmapInfoHeader h;
  if (!infoHeader_) return h;
  const std::uint8_t* p = infoHeader_;
  h.biSize = Load32(p);
  h.biWidth = static_cast<std::int32_t>(Load32(p + 4));
  h.biHeight = static_cast<std::int32_t>(Load32(p + 8));
  h.biPlanes = Load16(p + 12);
  h.biBitCount = Load16(p + 14);
  h.biCompression = Load32(p + 16);
  h.biSizeImage = Load32(p + 20);
  h.biXPelsPerMeter = static_cast<std::int32_t>(Load32(p + 24));
  h.biYPelsPerMeter = static_cast<std::int32_t>(Load32(p + 28));
  h.biClrUsed = Load32(p + 32);
  h.biClrImportant = Load32(p + 36);
  return h;
}

// Channels 0, 1 and 2 are red, green and blue. Without stored masks the answer is 0, so a plain
// 16-bit or 32-bit picture has to be told apart by its routine set or compression.
std::uint32_t TDibImage::Mask(int channel) const {
  if (!masks_ || channel < 0 || channel > 2) return 0;
  return Load32(masks_ + 4 * channel);
}

// Entries lie in memory as blue, green, red and are returned as 0xRRGGBB: bytes 10 20 30 in hex
// give 0x302010. A bad index returns 0, which looks the same as black.
std::uint32_t TDibImage::PaletteColor(std::uint32_t index) const {
  if (!palette_ || index >= colorCount_) return 0;
  const std::uint8_t* e = palette_ + 4 * index;
  return (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
}

void TDibImage::SetPaletteColor(std::uint32_t index, std::uint32_t rgb) {
  if (!palette_ || index >= colorCount_) return;
  std::uint8_t* e = palette_ + 4 * index;
  e[0] = static_cast<std::uint8_t>(rgb);
  e[1] = static_cast<std::uint8_t>(rgb >> 8);
  e[2] = static_cast<std::uint8_t>(rgb >> 16);
  e[3] = 0;
}

std::uint32_t TDibImage::GetFileSize() const {
  if (!IsValid()) return 0;
  // 54 is the 14-byte file header plus the 40-byte info header.
  return 54 + MaskBytes() + PaletteBytes() + imageSize_;
}

std::uint32_t TDibImage::GetRgb24RowSize() const {
  return infoHeader_ ? static_cast<std::uint32_t>(RowBytes(width_, 24)) : 0;
}

// Out-of-range positions and pictures that aren't plain 8-bit read as 0, so a caller can't tell
// them from palette index 0.
std::uint8_t TDibImage::GetByte(int x, int y) const {
  if (bitCount_ != 8 || IsCompressed() || !IsValid() || x < 0 || y < 0 || x >= width_ || y >= GetHeight()) return 0;
  return GetScanLine(y)[x];
}

void TDibImage::SetByte(int x, int y, std::uint8_t value) {
  if (bitCount_ != 8 || IsCompressed() || !IsValid() || x < 0 || y < 0 || x >= width_ || y >= GetHeight()) return;
  GetScanLine(y)[x] = value;
}

// Replaces the picture with a new one in the given format. The old picture is dropped first, so a
// refusal leaves the object empty, and each outcome ends in a single DoChange.
bool TDibImage::CreateDib(int width, int height, int bitCount, std::uint32_t compression, std::uint32_t colorCount,
                          std::uint32_t imageSize, bool useScreenFormat, const TDibImage* paletteFrom) {
  {
    TDibChangeSuspend quiet(*this);
    Clear();
  }
  auto refuse = [this] {
    DoChange();
    return false;
  };
  if (width == 0 || height == 0) return refuse();
  // The screen here is 32-bit with 8-8-8 masks, which are also the defaults.
  if (useScreenFormat) {
    bitCount = 32;
    compression = BI_BITFIELDS;
  }
  // A source picture overrides the format arguments, including the screen format. Passing this
  // object itself has no effect, because Clear above has already emptied it.
  if (paletteFrom && paletteFrom->infoHeader_) {
    bitCount = paletteFrom->bitCount_;
    compression = paletteFrom->compression_;
    colorCount = paletteFrom->colorCount_;
    if ((compression == BI_RLE8 || compression == BI_RLE4) && imageSize == 0) imageSize = paletteFrom->imageSize_;
  }
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (!FormatAccepted(bitCount, compression)) return refuse();
  if (width < 0 || height == INT32_MIN) return refuse();
  // For RLE the caller has to supply the data size, and top-down is not possible.
  if (rle && (imageSize == 0 || height < 0)) return refuse();

  TDibLayout l;
  l.width = width;
  l.height = height;
  l.bitCount = bitCount;
  l.compression = compression;
  l.colorCount = colorCount;
  l.maskCount = compression == BI_BITFIELDS ? 3 : 0;
  std::uint64_t absHeight = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (rle) {
    l.imageSize = imageSize;
  } else {
    l.rowSize = RowBytes(width, bitCount);
    l.imageSize = l.rowSize * absHeight;
  }
  if (l.imageSize == 0) return refuse();
  l.paletteOff = InfoHeaderBytes + 4ull * l.maskCount;
  l.bitsOff = l.paletteOff + 4ull * colorCount;
  std::uint64_t blockSize = l.End();
  if (blockSize > MaxBlockSize) {
    ShowOutOfMemory(blockSize);
    return refuse();
  }
  std::uint8_t* p = AllocateBlock(static_cast<std::size_t>(blockSize));
  if (!p) {
    // A failed mapping has already shown its own message in AllocateBlock; this adds the memory
    // message when the heap was tried and failed first.
    if (lastAllocOutOfMemory_) ShowOutOfMemory(blockSize);
    return refuse();
  }
  TBitmapInfoHeader h;
  h.biSize = InfoHeaderBytes;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bitCount);
  h.biCompression = compression;
  h.biSizeImage = static_cast<std::uint32_t>(l.imageSize);
  h.biClrUsed = colorCount;
  WriteInfoHeader(p, h);
  // Install has to come before the colours are set, since SetDefaultColors works through palette_,
  // masks_ and the counts it fills in.
  Install(p, l);
  SetDefaultColors();
  if (paletteFrom && paletteFrom->infoHeader_ && paletteFrom != this) {
    // Source colours replace the defaults only when the counts agree, so the copy stays within
    // both tables.
    if (paletteFrom->maskCount_ == maskCount_ && masks_) std::memcpy(masks_, paletteFrom->masks_, MaskBytes());
    if (paletteFrom->colorCount_ == colorCount_ && palette_) std::memcpy(palette_, paletteFrom->palette_, PaletteBytes());
  }
  DoChange();
  return true;
}

// Skips zero-filling for callers that will write each pixel themselves; until then heap pixels are
// undefined. The flag is turned back on afterwards because RLE decoding and core header conversion
// depend on zeroed blocks.
bool TDibImage::CreateDib32Unset(int width, int height) {
  clearBlocks_ = false;
  const bool ok = CreateDib(width, height, 32);
  clearBlocks_ = true;
  return ok;
}

void TDibImage::SetDefaultColors() {
  if (!infoHeader_) return;
  // Ignores entries beyond a short palette, so the cases below can be written for full tables: an
  // 8-bit picture with 16 colours gets entries 0 to 9 and none of the upper ten.
  auto entry = [this](std::uint32_t i, std::uint32_t rgb) {
    if (i < colorCount_) SetPaletteColor(i, rgb);
  };
  static constexpr std::uint32_t Vga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // Does nothing unless the picture stores masks, so plain 16-bit and 32-bit formats pass through
  // unchanged.
  auto setMasks = [this](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    if (maskCount_ != 3) return;
    Store32(masks_, r);
    Store32(masks_ + 4, g);
    Store32(masks_ + 8, b);
  };
  switch (bitCount_) {
    case 1:
      entry(0, 0x000000);
      entry(1, 0xFFFFFF);
      break;
    case 4:
      for (std::uint32_t i = 0; i < 16; ++i) entry(i, Vga16[i]);
      break;
    case 8: {
      // The system colours at both ends; 10 to 245 are left to the picture.
      for (std::uint32_t i = 0; i < 7; ++i) entry(i, Vga16[i]);
      entry(7, 0xC0C0C0);
      entry(8, 0xC0DCC0);
      entry(9, 0xA6CAF0);
      static constexpr std::uint32_t High[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                                 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
      for (std::uint32_t i = 0; i < 10; ++i) entry(246 + i, High[i]);
      break;
    }
    case 16:
      if (compression_ == BI_BITFIELDS) setMasks(0xF800, 0x07E0, 0x001F);
      else setMasks(0x7C00, 0x03E0, 0x001F);
      break;
    case 32:
      setMasks(0xFF0000, 0x00FF00, 0x0000FF);
      break;
    default:
      break;
  }
}

void TDibImage::SetGreyPalette() {
  if (!palette_ || colorCount_ != 256) return;
  // Multiplying by 0x010101 copies the index into all three channels: 128 becomes 0x808080.
  for (std::uint32_t i = 0; i < 256; ++i) SetPaletteColor(i, i * 0x010101u);
}

// Takes over p, a block from AllocateBlock, and either installs it or releases it, so callers must
// not touch p afterwards. The caller must already have cleared the old picture, because Install
// overwrites block_ without freeing it.
bool TDibImage::AdoptLayout(std::uint8_t* p, std::size_t size) {
  TDibLayout l;
  if (!ParseLayout({p, size}, true, l)) {
    ReleaseBlock(p);
    return false;
  }
  // Core headers are converted, and pixels off a word boundary (bfOffBits 54
  // is the usual case) are moved, so that rows can be read as 32-bit words.
  if (l.core || (reinterpret_cast<std::uintptr_t>(p + l.bitsOff) & 3) != 0) {
    // The copy is made before p is released, as it reads from p; both blocks exist for a moment.
    bool ok = CopyLayout({p, size});
    ReleaseBlock(p);
    return ok;
  }
  Install(p, l);
  return true;
}

// Lays the DIB out afresh in a new block: 40-byte header, masks, palette, then pixels with no gap
// and no file header. All those parts are multiples of 4 bytes, so the pixels end up on a word
// boundary. On failure nothing is installed.
bool TDibImage::CopyLayout(std::span<const std::uint8_t> p) {
  TDibLayout src;
  if (!ParseLayout(p, true, src)) return false;
  TDibLayout l = src;
  l.fileHeader = false;
  l.core = false;
  l.infoOff = 0;
  l.entryBytes = 4;
  l.paletteOff = InfoHeaderBytes + 4ull * l.maskCount;
  l.bitsOff = l.paletteOff + 4ull * l.colorCount;
  std::uint8_t* q = AllocateBlock(static_cast<std::size_t>(l.End()));
  if (!q) return false;
  const std::uint8_t* info = p.data() + src.infoOff;
  if (src.core) {
    TBitmapInfoHeader h;
    h.biSize = InfoHeaderBytes;
    h.biWidth = src.width;
    h.biHeight = src.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(src.bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<std::uint32_t>(src.imageSize);
    h.biClrUsed = h.biClrImportant = src.colorCount;
    WriteInfoHeader(q, h);
    const std::uint8_t* from = p.data() + src.paletteOff;
    for (std::uint32_t i = 0; i < src.colorCount; ++i) {
      std::memcpy(q + l.paletteOff + 4 * i, from + 3 * i, 3);  // blue, green, red; reserved stays 0
    }
  } else {
    // In the source, header, masks and palette follow one another directly, so one copy of bitsOff
    // bytes takes all three. A gap before the source pixels is left out because the pixels are
    // copied separately.
    std::memcpy(q, info, static_cast<std::size_t>(l.bitsOff));
  }
  std::memcpy(q + l.bitsOff, p.data() + src.bitsOff, static_cast<std::size_t>(l.imageSize));
  Install(q, l);
  return true;
}

// p must come from AllocateBlock of this same object, since ReleaseBlock searches only its own
// lists. Null leaves the current picture as it is; a block that can't be parsed is released and
// leaves the object empty.
bool TDibImage::AdoptMemory(std::uint8_t* p, std::size_t size) {
  if (!p) return false;
  // The block already in use must not go through Clear, which would free it before it could be
  // adopted again.
  if (p == block_) return IsValid();
  {
    TDibChangeSuspend quiet(*this);
    Clear();
  }
  bool ok = AdoptLayout(p, size);
  DoChange();
  return ok;
}

// Copies the data, so p stays the caller's. It must not point into this picture's own block,
// because that is released before the copy.
bool TDibImage::LoadFromMemory(std::span<const std::uint8_t> p) {
  {
    TDibChangeSuspend quiet(*this);
    Clear();
  }
  bool ok = CopyLayout(p);
  DoChange();
  return ok;
}

// Copies part by part rather than as one block, since the source may hold a gap or a file header
// in its memory. The 40 header bytes are taken as they are, so resolution and important-colour
// count carry over. An invalid source leaves this picture empty.
bool TDibImage::Assign(const TDibImage& src) {
  if (&src == this) return IsValid();
  {
    TDibChangeSuspend quiet(*this);
    Clear();
  }
  bool ok = false;
  if (src.IsValid()) {
    std::size_t head = InfoHeaderBytes + src.MaskBytes() + src.PaletteBytes();
    std::uint8_t* q = AllocateBlock(head + src.imageSize_);
    if (q) {
      std::memcpy(q, src.infoHeader_, InfoHeaderBytes);
      if (src.masks_) std::memcpy(q + InfoHeaderBytes, src.masks_, src.MaskBytes());
      if (src.palette_) std::memcpy(q + InfoHeaderBytes + src.MaskBytes(), src.palette_, src.PaletteBytes());
      std::memcpy(q + head, src.bits_, src.imageSize_);
      TDibLayout l;
      l.width = src.width_;
      l.height = src.height_;
      l.bitCount = src.bitCount_;
      l.compression = src.compression_;
      l.colorCount = src.colorCount_;
      l.maskCount = src.maskCount_;
      l.paletteOff = InfoHeaderBytes + src.MaskBytes();
      l.bitsOff = head;
      l.rowSize = src.rowSize_;
      l.imageSize = src.imageSize_;
      Install(q, l);
      ok = true;
    }
  }
  DoChange();
  return ok;
}

// Unlike Assign this builds the picture through CreateDib, so the header is written anew from
// size, format and colours, and the resolution isn't carried over.
bool TDibImage::CloneFrom(const TDibImage& src) {
  if (&src == this) return IsValid();
  bool ok;
  {
    TDibChangeSuspend quiet(*this);
    ok = src.IsValid() && CreateDib(src.width_, src.height_, src.bitCount_, src.compression_, src.colorCount_,
                                    src.imageSize_, false, &src);
    if (ok) std::memcpy(bits_, src.bits_, std::min(imageSize_, src.imageSize_));
    // With an invalid source CreateDib was never reached, so the old picture has to be cleared
    // here.
    if (!src.IsValid()) Clear();
  }
  DoChange();
  return ok;
}

namespace {

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Reads all that follows offset into one block and parses it there, so a header at offset may be
// followed by unrelated bytes: they stay in the block but outside blockSize_ and aren't saved.
bool TDibImage::LoadFromFile(const std::string& fileName, std::uint64_t offset) {
  {
    TDibChangeSuspend quiet(*this);
    Clear();
  }
  auto done = [this](bool ok) {
    DoChange();
    return ok;
  };
  std::unique_ptr<std::FILE, TFileCloser> f(std::fopen(fileName.c_str(), "rb"));
  if (!f) return done(false);
  if (fseeko(f.get(), 0, SEEK_END) != 0) return done(false);
  off_t end = ftello(f.get());
  if (end < 0 || static_cast<std::uint64_t>(end) <= offset) return done(false);
  std::uint64_t bytes = static_cast<std::uint64_t>(end) - offset;
  // Bounds the allocation before it is made; the extra 14 bytes leave room for a file header ahead
  // of the largest DIB.
  if (bytes > MaxBlockSize + FileHeaderBytes) return done(false);
  if (fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return done(false);
  std::uint8_t* p = AllocateBlock(static_cast<std::size_t>(bytes));
  if (!p) return done(false);
  if (std::fread(p, 1, static_cast<std::size_t>(bytes), f.get()) != bytes) {
    ReleaseBlock(p);
    return done(false);
  }
  f.reset();
  return done(AdoptLayout(p, static_cast<std::size_t>(bytes)));
}

// Works out the length from the headers, then goes back and reads that many bytes into one block
// for AdoptLayout. On success the source stands just after the picture, so data behind it can be
// read next; on failure it is put back where it was, as far as it can seek.
bool TDibImage::LoadFromSource(TDibSource& source, std::uint64_t offset) {
  {
    TDibChangeSuspend quiet(*this);
    Clear();
  }
  const std::uint64_t start = source.Tell();
  std::uint8_t* p = nullptr;
  std::uint64_t count = 0;
  // Usable at any stage: before the allocation p is null and ReleaseBlock ignores it. The seek has
  // its own try because the source may be what threw in the first place.
  auto fail = [&] {
    ReleaseBlock(p);
    try {
      source.Seek(start);
    } catch (const std::exception&) {
    }
    DoChange();
    return false;
  };
  try {
    const std::uint64_t at = start + offset;
    std::uint8_t head[InfoHeaderBytes];
    if (!source.Seek(at)) return fail();
    std::size_t got = source.Read(head, FileHeaderBytes);
    if (got == FileHeaderBytes && IsFileHeaderValid({head, got})) {
      count = Load32(head + 2);  // bfSize
    } else {
      // The 14 bytes just read belong to the info header when there is no file header, so reading
      // starts over at the same place.
      if (!source.Seek(at)) return fail();
      got = source.Read(head, InfoHeaderBytes);
      TDibLayout l;
      if (!ParseLayout({head, got}, false, l)) return fail();
      count = l.End();
    }
    // Never take more than the stream holds on a header's word.
    auto size = source.Size();
    if (count < CoreHeaderBytes || count > MaxBlockSize + FileHeaderBytes) return fail();
    // Testing *size < at first keeps the subtraction from wrapping. Without a known size the final
    // read decides.
    if (size && (*size < at || *size - at < count)) return fail();
    if (!source.Seek(at)) return fail();
    p = AllocateBlock(static_cast<std::size_t>(count));
    if (!p) return fail();
    if (source.Read(p, static_cast<std::size_t>(count)) != count) return fail();
  } catch (const std::exception&) {  // a stream that throws instead of failing
    return fail();
  }
  // AdoptLayout owns the block from here, failing or not.
  if (!AdoptLayout(std::exchange(p, nullptr), static_cast<std::size_t>(count))) return fail();
  DoChange();
  return true;
}

bool TDibImage::LoadFromStream(std::istream& stream, std::uint64_t offset) {
  TIStreamSource source(stream);
  return LoadFromSource(source, offset);
}

bool TDibImage::LoadFromStream(TBinaryReader& stream, std::uint64_t offset) {
  TReaderSource source(stream);
  return LoadFromSource(source, offset);
}

// Writes the file header from the field and then the block from the info header on. A gap ahead of
// the pixels is written too, which keeps bfOffBits true.
bool TDibImage::SaveToStream(std::ostream& stream, bool withFileHeader) const {
  if (!infoHeader_) return false;
  try {
    if (withFileHeader) {
      auto head = FileHeaderBytesOf(fileHeader_);
      stream.write(reinterpret_cast<const char*>(head.data()), head.size());
    }
    stream.write(reinterpret_cast<const char*>(infoHeader_), blockSize_);
    return !stream.fail();
  } catch (const std::exception&) {
    return false;
  }
}

// Exceptions from the writer pass to the caller here, whereas the ostream version turns them into
// false.
bool TDibImage::SaveToStream(TBinaryWriter& stream, bool withFileHeader) const {
  if (!infoHeader_) return false;
  if (withFileHeader) {
    auto head = FileHeaderBytesOf(fileHeader_);
    stream.WriteBytes(head.data(), head.size());
  }
  stream.WriteBytes(infoHeader_, blockSize_);
  return true;
}

// Empties the vector first, so after a false result it holds nothing from an earlier call.
bool TDibImage::SaveToBitmap(std::vector<std::uint8_t>& bitmap) const {
  bitmap.clear();
  if (!infoHeader_) return false;
  auto head = FileHeaderBytesOf(fileHeader_);
  bitmap.reserve(head.size() + blockSize_);
  bitmap.insert(bitmap.end(), head.begin(), head.end());
  bitmap.insert(bitmap.end(), infoHeader_, infoHeader_ + blockSize_);
  return true;
}

bool TDibImage::SaveToFile(const std::string& fileName) const {
  std::vector<std::uint8_t> bytes;
  if (!SaveToBitmap(bytes)) return false;
  return WriteFileAtomic(fileName, bytes);
}

// Goes through the stream path, so with a file header bfSize decides how much is taken: bytes
// beyond it are ignored, and a bfSize larger than the span fails. LoadFromMemory doesn't look at
// bfSize.
bool TDibImage::LoadFromBitmap(std::span<const std::uint8_t> bitmap) {
  TBinaryReader reader(bitmap);
  return LoadFromStream(reader, 0);
}

bool TDibImage::Decompress() { return DecodeRle(false); }

bool TDibImage::DecompressSilently() { return DecodeRle(true); }

// Decodes into a second block and swaps it in only once that has worked, so after a failure the
// compressed picture is still there. Needs room for both at once.
bool TDibImage::DecodeRle(bool silently) {
  if (!IsValid() || !IsCompressed()) return false;
  TDibLayout l;
  l.width = width_;
  l.height = height_;
  l.bitCount = bitCount_;
  l.compression = BI_RGB;
  l.colorCount = colorCount_;
  l.rowSize = RowBytes(width_, bitCount_);
  l.imageSize = l.rowSize * static_cast<std::uint64_t>(height_);
  l.paletteOff = InfoHeaderBytes;
  l.bitsOff = InfoHeaderBytes + 4ull * colorCount_;
  if (l.End() > MaxBlockSize) return false;
  std::uint8_t* q = AllocateBlock(static_cast<std::size_t>(l.End()));
  if (!q) return false;
  // Pixels the data skips show palette index 0, because the new block starts out zeroed.
  if (!DecodeRleRows({bits_, imageSize_}, bitCount_, l.rowSize, static_cast<std::uint64_t>(height_), q + l.bitsOff)) {
    ReleaseBlock(q);
    return false;
  }
  // Header and palette are read from the old block, so both must be copied before it is released.
  TBitmapInfoHeader h = Header();
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<std::uint32_t>(l.imageSize);
  WriteInfoHeader(q, h);
  if (palette_) std::memcpy(q + InfoHeaderBytes, palette_, PaletteBytes());
  ReleaseBlock(block_);
  ResetFields();
  Install(q, l);
  if (!silently) DoChange();
  return true;
}

// Multiplies in 64 bits, since 70000 * 70000 would overflow an int. An empty picture counts as 0
// pixels and passes.
bool WithinFilePictureCap(const TDibImage& picture) {
  return std::uint64_t(std::max(picture.GetWidth(), 0)) * std::uint64_t(std::max(picture.GetHeight(), 0)) <=
         MaxFilePicturePixels;
}
