// Plain POSIX writes: a zone goes out in one write() of its whole block, so
// streaming costs little more than the bytes themselves.
#include "document/BitmapStripFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "imaging/DibImage.h"
#include "platform/Errors.h"

namespace {

// Writes bitmap files piece by piece and reads their rows back by offset. Create puts the header
// down first, and each append then continues at the end of what is written, so bands must arrive
// in file order. For reading, ReadBitmapStripInfo checks the header against the file size, Open
// keeps the result, and ReadRows turns row numbers into offsets with it. In both classes a
// descriptor of -1 means closed. Failed system calls throw EFileError, except in
// ReadBitmapStripInfo, which returns false with a reason.
void StripPut16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void StripPut32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
std::uint32_t StripGet32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a high byte of 128 or more would run
  // into the sign bit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string StripErrno(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::vector<std::uint8_t> BitmapStripHeader(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel) {
  // Fields not set below stay 0, among them the one at offset 30, which ReadBitmapStripInfo
  // requires to be 0.
  std::vector<std::uint8_t> h(BitmapStripHeaderSize, 0);
  h[0] = 'B';
  h[1] = 'M';
  StripPut32(h, 10, BitmapStripHeaderSize);
  StripPut32(h, 14, 40);
  StripPut32(h, 18, std::uint32_t(width));
  StripPut32(h, 22, std::uint32_t(height));
  StripPut16(h, 26, 1);
  StripPut16(h, 28, bitsPerPixel);
  return h;
}

TBitmapStripFile::~TBitmapStripFile() {
  // A failure of this close goes unnoticed; only Close reports it.
  if (fd_ >= 0) ::close(fd_);
}

void TBitmapStripFile::Create(const std::string& path, std::int32_t width, std::int32_t height,
                              std::uint16_t bitsPerPixel) {
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  // Reset before the header goes out, so BytesWritten counts its 54 bytes too.
  written_ = 0;
  // Mode 0600 counts only when the file is new; an existing one keeps its permissions.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) throw EFileError(StripErrno("Cannot create", path));
  Append(BitmapStripHeader(width, height, bitsPerPixel));
}

void TBitmapStripFile::Append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) throw EFileError("Strip file is not open");
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is treated as a failure too, since the loop would otherwise make no progress.
    if (n <= 0) throw EFileError(StripErrno("Cannot write", path_));
    p += n;
    left -= std::size_t(n);
    written_ += std::uint64_t(n);
  }
}

void TBitmapStripFile::AppendBitmap32(const TDibImage& band) {
  if (!band.IsValid() || band.GetBitCount() != 32) return;
  const std::size_t row = std::size_t(band.GetWidth()) * 4;
  const int h = band.GetHeight();
  if (band.RowStep() == std::ptrdiff_t(row)) {
    // Top-down in memory: the rows already lie in the order they are written.
    Append({band.GetScanLine(0), row * std::size_t(h)});
    return;
  }
  // Bottom-up in memory: the rows are gathered by writev, not copied.
  std::vector<iovec> rows(std::size_t(std::min(h, IOV_MAX)));
  for (int y0 = 0; y0 < h; y0 += int(rows.size())) {
    const int n = std::min(h - y0, int(rows.size()));
    for (int i = 0; i < n; ++i) rows[std::size_t(i)] = {band.GetScanLine(y0 + i), row};
    const std::size_t want = row * std::size_t(n);
    ssize_t done = -1;
    do done = ::writev(fd_, rows.data(), n);
    while (done < 0 && errno == EINTR);
    if (done < 0) throw EFileError(StripErrno("Cannot write", path_));
    written_ += std::uint64_t(done);
    // A short write: the rest of the batch row by row.
    for (std::size_t at = std::size_t(done); at < want;) {
      const int i = int(at / row);
      const std::size_t in = at % row;
      const std::size_t before = written_;
      Append({band.GetScanLine(y0 + i) + in, row - in});
      at += std::size_t(written_ - before);
    }
  }
}

void TBitmapStripFile::AppendLabRows24(const TDibImage& band) {
  if (!band.IsValid() || band.GetBitCount() != 32) return;
  const int w = band.GetWidth(), h = band.GetHeight();
  // Rounds up to a multiple of 4: 5 pixels need 15 bytes and take 16.
  const std::size_t row = (std::size_t(w) * 3 + 3) / 4 * 4;
  // The zero fill supplies the padding bytes, which the pixel loop never touches. The block is a
  // member so that its storage serves the next band; Close releases it.
  block_.assign(row * std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = band.GetScanLine(y);
    std::uint8_t* d = block_.data() + row * std::size_t(y);
    for (int x = 0; x < w; ++x, s += 4, d += 3) {
      // The subtraction wraps within a byte and leaves a signed value: 128 becomes 0, and 100
      // becomes 228, which is -28 in two's complement.
      d[0] = std::uint8_t(s[2] - 128);
      d[1] = std::uint8_t(s[1] - 128);
      d[2] = s[0];
    }
  }
  Append(block_);
}

void TBitmapStripFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before closing, so that the destructor does not close the same descriptor again when
  // this throws.
  fd_ = -1;
  block_.clear();
  block_.shrink_to_fit();
  if (::close(fd) != 0) throw EFileError(StripErrno("Cannot write", path_));
}

bool ReadBitmapStripInfo(const std::string& path, TBitmapStripInfo& info, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the picture file");
  std::uint8_t h[BitmapStripHeaderSize];
  struct stat st {};
  // A file shorter than the header fails here, which also keeps the size subtraction below from
  // wrapping.
  const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, h, sizeof h, 0) == ssize_t(sizeof h);
  ::close(fd);
  if (!read || h[0] != 'B' || h[1] != 'M') return fail("not a bitmap file");
  if (StripGet32(h + 10) != BitmapStripHeaderSize || StripGet32(h + 14) != 40) return fail("not a strip file");
  const auto w = std::int32_t(StripGet32(h + 18)), hg = std::int32_t(StripGet32(h + 22));
  const std::uint16_t bits = std::uint16_t(h[28] | h[29] << 8);
  if (w <= 0 || hg <= 0 || (bits != 24 && bits != 32) || StripGet32(h + 30) != 0) return fail("unsupported layout");
  // Computed in 64 bits: even the largest positive width and height at 32 bits per pixel stay
  // below the 64-bit limit in the product that follows.
  const std::uint64_t rowBytes = (std::uint64_t(w) * bits / 8 + 3) / 4 * 4;
  if (rowBytes * std::uint64_t(hg) > std::uint64_t(st.st_size) - BitmapStripHeaderSize)
    return fail("the file is shorter than its header says");
  info = {w, hg, bits, rowBytes};
  return true;
}

TBitmapStripReader::~TBitmapStripReader() { Close(); }

void TBitmapStripReader::Open(const std::string& path) {
  Close();
  std::string why;
  // On failure info_ keeps its earlier values, but the descriptor is already -1, so ReadRows
  // refuses.
  if (!ReadBitmapStripInfo(path, info_, &why)) throw EFileError("Picture " + path + " cannot be read: " + why);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw EFileError(StripErrno("Cannot open", path));
}

void TBitmapStripReader::ReadRows(std::int64_t first, std::int64_t count, std::uint8_t* out) const {
  if (fd_ < 0 || first < 0 || count < 0 || first + count > info_.Height) throw EFileError("Strip rows out of range");
  std::uint64_t left = info_.RowBytes * std::uint64_t(count);
  // With 16-byte rows, row 2 starts at 54 + 32 = 86.
  off_t at = off_t(BitmapStripHeaderSize + info_.RowBytes * std::uint64_t(first));
  while (left > 0) {
    // pread leaves the file position alone, so calls do not depend on each other's order.
    const ssize_t n = ::pread(fd_, out, std::size_t(left), at);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the file ended before the rows did.
    if (n <= 0) throw EFileError("Cannot read the strip file");
    out += n;
    at += n;
    left -= std::uint64_t(n);
  }
}

void TBitmapStripReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
