/*
 * Reads and writes little-endian values in memory and packs or unpacks zlib data. The reader
 * checks that enough bytes remain before it touches them, and reports failures as EStreamError
 * with a position. The writer appends to its buffer and can patch fields whose value is known only
 * later. A compressed part is an 8-byte count of packed bytes followed by the zlib stream; it is
 * written in one call or piece by piece through TCompressedPartWriter, whose Finish must run to
 * fill in the count.
 */
#include "platform/BinaryStream.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Extended.h"
#include "platform/TextCodec.h"

void TBinaryReader::Fail(const std::string& what) const { throw EStreamError(what, pos_); }

void TBinaryReader::Need(std::uint64_t count) const {
  // Subtracting keeps a huge count from wrapping, as pos_ + count could. It relies on pos_ never
  // passing the end, which Seek and the reads maintain.
  if (count > data_.size() - pos_) throw EStreamError("read past the end of the data", pos_);
}

void TBinaryReader::Seek(std::uint64_t position) {
  // A position equal to the size is allowed: it is the end, where nothing remains to read.
  if (position > data_.size()) throw EStreamError("seek past the end of the data", position);
  pos_ = position;
}

void TBinaryReader::Skip(std::uint64_t count) {
  Need(count);
  pos_ += count;
}

std::uint8_t TBinaryReader::ReadU8() {
  Need(1);
  return data_[pos_++];
}

std::uint16_t TBinaryReader::ReadU16() {
  Need(2);
  // The low byte comes first: bytes 34 12 in hex give 0x1234.
  std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t TBinaryReader::ReadU32() {
  Need(4);
  std::uint32_t v = 0;
  // Starting from the highest byte and shifting gives the same value whatever the byte order of
  // the machine.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
  pos_ += 4;
  return v;
}

std::uint64_t TBinaryReader::ReadU64() {
  Need(8);
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
  pos_ += 8;
  return v;
}

float TBinaryReader::ReadSingle() {
  std::uint32_t u = ReadU32();
  float f;
  // Copying the bits keeps to the aliasing rules, which a pointer cast would break.
  std::memcpy(&f, &u, 4);
  return f;
}

double TBinaryReader::ReadDouble() {
  std::uint64_t u = ReadU64();
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

long double TBinaryReader::ReadExtended() {
  Need(10);
  TExtendedBytes b;
  // The ten stored bytes are decoded, not copied into a long double, because the size and layout
  // of that type differ between platforms.
  std::memcpy(b.data(), data_.data() + pos_, 10);
  pos_ += 10;
  return DecodeExtended(b);
}

// A bad length puts the cursor back before the length field, so the caller can still read that
// place in another way.
std::string TBinaryReader::ReadRawString() {
  std::uint64_t start = pos_;
  std::int32_t n = ReadI32();
  if (n < 0) {
    pos_ = start;
    throw EStreamError("negative string length", start);
  }
  if (static_cast<std::uint64_t>(n) > Remaining()) {
    pos_ = start;
    throw EStreamError("string runs past the end of the data", start);
  }
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), static_cast<std::size_t>(n));
  pos_ += static_cast<std::uint64_t>(n);
  return s;
}

std::string TBinaryReader::ReadAnsiString() { return AnsiToUtf8(ReadRawString()); }

// The whole field is consumed even when a zero ends the text early: in a field of 8 holding AB and
// zeros, the result is AB and the cursor moves by 8.
std::string TBinaryReader::ReadFixedAnsi(std::size_t count) {
  auto span = ReadSpan(count);
  std::size_t len = 0;
  while (len < span.size() && span[len] != 0) ++len;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(span.data()), len));
}

void TBinaryReader::ReadBytes(void* dst, std::size_t count) {
  Need(count);
  // Empty data may have a null pointer, which memcpy must not be given even for zero bytes.
  if (count) std::memcpy(dst, data_.data() + pos_, count);
  pos_ += count;
}

TBytes TBinaryReader::ReadBytes(std::size_t count) {
  Need(count);
  TBytes out(data_.begin() + static_cast<std::ptrdiff_t>(pos_), data_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
  pos_ += count;
  return out;
}

// The result is a view into the reader's data, not a copy, so it is valid only as long as that
// data is.
std::span<const std::uint8_t> TBinaryReader::ReadSpan(std::size_t count) {
  Need(count);
  auto s = data_.subspan(pos_, count);
  pos_ += count;
  return s;
}

bool TBinaryReader::ReadSignatureHead(std::string_view code, std::int32_t* value1, std::int32_t* value2) {
  // The head is 24 bytes: a length byte, 15 bytes for code and filler, and two 4-byte values. On
  // false the cursor has not moved, so a caller can try one code after another.
  if (Remaining() < 24) return false;
  std::uint64_t start = pos_;
  if (data_[pos_] != code.size() || std::memcmp(data_.data() + pos_ + 1, code.data(), code.size()) != 0) return false;
  pos_ = start + 16;
  std::int32_t a = ReadI32();
  std::int32_t b = ReadI32();
  if (value1) *value1 = a;
  if (value2) *value2 = b;
  return true;
}

std::span<const std::uint8_t> TBinaryReader::CompressedPartBytes(std::size_t maxInflated) {
  std::uint64_t start = pos_;
  // The bound is checked before the count is read, so this refusal leaves the cursor in place, as
  // the one below does by resetting it.
  if (maxInflated > MaxInflatedPartBytes) throw EStreamError("compressed part larger than the program can hold", start);
  std::int64_t count = ReadI64();
  if (count < 0 || static_cast<std::uint64_t>(count) > Remaining()) {
    pos_ = start;
    throw EStreamError("compressed part runs past the end of the data", start);
  }
  return ReadSpan(static_cast<std::size_t>(count));
}

TBytes TBinaryReader::ReadCompressedPart(std::size_t maxInflated) {
  // Errors in the zlib data are reported at the start of the part, not at an offset inside the
  // stream. By then the cursor is already past the part, unlike after a bad count.
  std::uint64_t start = pos_;
  auto packed = CompressedPartBytes(maxInflated);
  try {
    return ZlibInflate(packed, maxInflated);
  } catch (const EStreamError&) {
    throw EStreamError("broken compressed part", start);
  }
}

// The sink may already have received data when a later piece turns out broken, so its output
// counts only once this returns. An EStreamError thrown by the sink itself also comes out as a
// broken part.
std::size_t TBinaryReader::ReadCompressedPart(std::size_t maxInflated, const TByteSink& sink) {
  std::uint64_t start = pos_;
  auto packed = CompressedPartBytes(maxInflated);
  try {
    return ZlibInflateTo(packed, maxInflated, sink);
  } catch (const EStreamError&) {
    throw EStreamError("broken compressed part", start);
  }
}

void TBinaryWriter::WriteU16(std::uint16_t v) {
  buf_.push_back(static_cast<std::uint8_t>(v));
  buf_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TBinaryWriter::WriteU32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TBinaryWriter::WriteU64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TBinaryWriter::WriteSingle(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  WriteU32(u);
}

void TBinaryWriter::WriteDouble(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  WriteU64(u);
}

void TBinaryWriter::WriteExtended(long double v) {
  auto b = EncodeExtended(v);
  buf_.insert(buf_.end(), b.begin(), b.end());
}

void TBinaryWriter::WriteCurrency(double amount) {
  // Currency holds four decimals; round half to even as the FPU store does.
  WriteI64(static_cast<std::int64_t>(std::nearbyint(amount * 10000.0)));
}

// The length is four bytes and counts bytes, not characters: abc is written as 3, 0, 0, 0 and then
// the three letters.
void TBinaryWriter::WriteRawString(std::string_view bytes) {
  WriteI32(static_cast<std::int32_t>(bytes.size()));
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

void TBinaryWriter::WriteAnsiString(std::string_view utf8) { WriteRawString(Utf8ToAnsi(utf8)); }

void TBinaryWriter::WriteFixedAnsi(std::string_view utf8, std::size_t count, std::uint8_t fill) {
  std::string a = Utf8ToAnsi(utf8);
  // Cut after the conversion, because count is in ANSI bytes. This also keeps count - a.size()
  // from wrapping below: AB in a field of 5 gets 3 fill bytes.
  if (a.size() > count) a.resize(count);
  buf_.insert(buf_.end(), a.begin(), a.end());
  buf_.insert(buf_.end(), count - a.size(), fill);
}

void TBinaryWriter::WriteBytes(const void* src, std::size_t count) {
  auto p = static_cast<const std::uint8_t*>(src);
  buf_.insert(buf_.end(), p, p + count);
}

// Overwrites four bytes already written and leaves the length of the buffer as it is.
void TBinaryWriter::PatchU32(std::uint64_t position, std::uint32_t v) {
  if (position + 4 > buf_.size()) throw EStreamError("patch past the end of the data", position);
  for (int i = 0; i < 4; ++i) buf_[position + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void TBinaryWriter::PatchU64(std::uint64_t position, std::uint64_t v) {
  if (position + 8 > buf_.size()) throw EStreamError("patch past the end of the data", position);
  for (int i = 0; i < 8; ++i) buf_[position + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void TBinaryWriter::WriteSignatureHead(std::string_view code, std::int32_t value1, std::int32_t value2) {
  // Length byte, code and filler make 16 bytes, where the reader expects the values: a code of 5
  // gets 10 zeros. This holds for codes of up to 15 bytes.
  WriteU8(static_cast<std::uint8_t>(code.size()));
  WriteBytes(code.data(), code.size());
  // The head is 24 bytes whatever the code's length; the filler is zeros.
  std::size_t fill = code.size() < 15 ? 15 - code.size() : 0;
  WriteZeros(fill);
  WriteI32(value1);
  WriteI32(value2);
}

void TBinaryWriter::WriteCompressedPart(std::span<const std::uint8_t> bytes, int level) {
  TBytes packed = ZlibCompress(bytes, level);
  // The count is the packed size. The unpacked size is not stored, so the reader has to bring its
  // own bound.
  WriteI64(static_cast<std::int64_t>(packed.size()));
  WriteBytes(packed.data(), packed.size());
}

// ---------------------------------------------------------------- streamed parts

namespace {

// Small enough to stay in the cache between zlib and its caller.
constexpr std::size_t StreamChunk = 64 * 1024;

}  // namespace

struct TCompressedPartWriter::TState {
  // Zeroed fields make zlib use its own memory functions.
  z_stream Stream{};
  std::vector<std::uint8_t> Out = std::vector<std::uint8_t>(StreamChunk);
};

// The place of the count is noted before a zero is written there, to be patched by Finish. Until
// then nothing else may be appended to the same writer, or it would end up inside the part.
TCompressedPartWriter::TCompressedPartWriter(TBinaryWriter& w, int level)
    : w_(w), state_(std::make_unique<TState>()), countAt_(w.Position()) {
  if (deflateInit(&state_->Stream, level) != Z_OK) throw EStreamError("compression failed", 0);
  w_.WriteI64(0);
  staged_.reserve(StreamChunk);
}

// Only frees zlib's memory. Without Finish the count stays 0 and the staged bytes are never
// written.
TCompressedPartWriter::~TCompressedPartWriter() { deflateEnd(&state_->Stream); }

void TCompressedPartWriter::Deflate(std::span<const std::uint8_t> bytes, bool finish) {
  z_stream& zs = state_->Stream;
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  while (true) {
    zs.next_out = state_->Out.data();
    zs.avail_out = static_cast<uInt>(state_->Out.size());
    const int rc = deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR is let through: it only says there was nothing left to do, as happens when the
    // previous pass used up the input and exactly filled the output.
    if (rc == Z_STREAM_ERROR) throw EStreamError("compression failed", 0);
    w_.WriteBytes(state_->Out.data(), state_->Out.size() - zs.avail_out);
    // A full output buffer may mean zlib holds more, so the loop goes on until space is left over.
    // When finishing, only Z_STREAM_END shows that the tail is out.
    if (finish ? rc == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0) break;
  }
}

void TCompressedPartWriter::Add(std::span<const std::uint8_t> bytes) {
  if (finished_) throw EStreamError("compressed part already finished", w_.Position());
  // zlib takes pieces the size of a card row slowly: they are gathered first.
  if (staged_.size() + bytes.size() <= StreamChunk) {
    staged_.insert(staged_.end(), bytes.begin(), bytes.end());
    return;
  }
  // Staged bytes go out first to keep the order. With 60,000 staged, a piece of 10,000 would pass
  // 65,536, so the 60,000 are deflated and the piece is staged; a piece of 100,000 would go
  // straight to zlib.
  if (!staged_.empty()) {
    Deflate(staged_, false);
    staged_.clear();
  }
  if (bytes.size() < StreamChunk) staged_.assign(bytes.begin(), bytes.end());
  else Deflate(bytes, false);
}

void TCompressedPartWriter::Finish() {
  if (finished_) return;
  Deflate(staged_, true);
  staged_.clear();
  finished_ = true;
  // total_out is the number of packed bytes written after the count field, which is what the
  // reader takes as the part's length.
  w_.PatchU64(countAt_, static_cast<std::uint64_t>(state_->Stream.total_out));
}

std::size_t ZlibInflateTo(std::span<const std::uint8_t> bytes, std::size_t maxOut, const TByteSink& sink) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EStreamError("inflate failed", 0);
  // Frees zlib's memory on every way out, including an exception from the sink.
  struct TEnd {
    z_stream& s;
    ~TEnd() { inflateEnd(&s); }
  } end{zs};
  std::vector<std::uint8_t> out(StreamChunk);
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::size_t total = 0;
  while (true) {
    // One byte past the bound at most: a stream that ends at the bound is whole.
    const std::size_t room = maxOut - total >= out.size() ? out.size() : maxOut - total + 1;
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t got = room - zs.avail_out;
    // Checked before the sink is called, so the sink never gets more than maxOut bytes. With
    // maxOut 100 the room is 101, and a stream that fills it is refused here.
    if (total + got > maxOut) throw EStreamError("inflated data too large", 0);
    // The buffer is reused on the next pass, so the sink must use or copy the bytes before it
    // returns.
    if (got) sink({out.data(), got});
    total += got;
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR with output space left means the input ran out before the stream ended, so
    // cut-off data is refused and does not loop forever.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_out == 0))
      throw EStreamError("broken compressed data", zs.total_in);
  }
  return total;
}

TBytes ZlibCompress(std::span<const std::uint8_t> bytes, int level) {
  // The bound is the worst case for this size; compress2 replaces it with the real size, to which
  // the buffer is then cut.
  uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
  TBytes out(bound);
  if (compress2(out.data(), &bound, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
    throw EStreamError("compression failed", 0);
  out.resize(bound);
  return out;
}

TBytes ZlibInflate(std::span<const std::uint8_t> bytes, std::size_t maxOut) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EStreamError("inflate failed", 0);
  TBytes out;
  // Grown by doubling, never past maxOut: a bomb is refused at its bound.
  out.resize(bytes.size() * 4 + 1024 < maxOut ? bytes.size() * 4 + 1024 : maxOut);
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::uint8_t probe = 0;
  while (true) {
    const bool full = zs.total_out >= out.size();
    // For 1,000 packed bytes the buffer starts at 5,024 and grows to 10,048, unless maxOut is
    // lower.
    if (full && out.size() < maxOut) {
      std::size_t grow = out.size() * 2;
      out.resize(grow < maxOut ? grow : maxOut);
    }
    // The output pointer is worked out anew on each pass, because growing the buffer can move it.
    if (zs.total_out < out.size()) {
      zs.next_out = out.data() + zs.total_out;
      zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
    } else {
      // At the bound: a stream that ends here is whole, one more byte is too many.
      zs.next_out = &probe;
      // The spare byte lets zlib read the end of a stream that fills the bound exactly; if it gets
      // written, total_out passes maxOut and the data is refused.
      zs.avail_out = 1;
    }
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.total_out > maxOut) {
      inflateEnd(&zs);
      throw EStreamError("inflated data too large", 0);
    }
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_out == 0)) {
      inflateEnd(&zs);
      throw EStreamError("broken compressed data", zs.total_in);
    }
  }
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

// Returns the first count bytes, or fewer if the stream ends sooner. It stops once they are out,
// so damage further on goes unnoticed, and a cut-off stream fails only if it ends before count
// bytes. A count of 0 gives an empty result.
TBytes ZlibInflatePrefix(std::span<const std::uint8_t> bytes, std::size_t count) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EStreamError("inflate failed", 0);
  TBytes out(count);
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(count);
  while (zs.avail_out > 0) {
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) {
      inflateEnd(&zs);
      throw EStreamError("broken compressed data", zs.total_in);
    }
  }
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}
