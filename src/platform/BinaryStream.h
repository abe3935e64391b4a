// Little-endian reader and writer of the program's binary files. The reader
// works on bytes held in memory and refuses every read past the end with an
// EStreamError that carries the position; it never returns garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

using TBytes = std::vector<std::uint8_t>;

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The most one compressed part of a file may inflate to: what the program
// can hold beside the open fabric. Each format bounds its parts tighter by
// what their heads say they hold.
inline constexpr std::size_t MaxInflatedPartBytes = std::size_t(1) << 30;

// Takes a stream's bytes in pieces, in order.
using TByteSink = std::function<void(std::span<const std::uint8_t>)>;

class TBinaryReader {
public:
  // The reader keeps a view: the bytes must outlive it.
  explicit TBinaryReader(std::span<const std::uint8_t> data) : data_(data) {}
  explicit TBinaryReader(const TBytes& data) : data_(data.data(), data.size()) {}

  std::uint64_t Position() const { return pos_; }
  std::uint64_t Size() const { return data_.size(); }
  std::uint64_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Seek(std::uint64_t position);
  void Skip(std::uint64_t count);
  std::span<const std::uint8_t> Data() const { return data_; }

  std::uint8_t ReadU8();
  std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
  std::uint16_t ReadU16();
  std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
  std::uint32_t ReadU32();
  std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
  std::uint64_t ReadU64();
  std::int64_t ReadI64() { return static_cast<std::int64_t>(ReadU64()); }
  float ReadSingle();
  double ReadDouble();
  long double ReadExtended();
  // Currency: the amount times 10000 in a signed 64-bit integer.
  std::int64_t ReadCurrencyRaw() { return ReadI64(); }
  double ReadCurrency() { return static_cast<double>(ReadI64()) / 10000.0; }
  TDateTime ReadDateTime() { return ReadDouble(); }
  bool ReadBool() { return ReadU8() != 0; }
  // int32 length, then that many ANSI bytes; returned as UTF-8. A negative
  // length or one past the end is refused.
  std::string ReadAnsiString();
  // The same, bytes kept as they are (no code-page conversion).
  std::string ReadRawString();
  // Exactly count bytes of text with no length prefix, converted to UTF-8.
  std::string ReadFixedAnsi(std::size_t count);
  void ReadBytes(void* dst, std::size_t count);
  TBytes ReadBytes(std::size_t count);
  std::span<const std::uint8_t> ReadSpan(std::size_t count);

  // The 24-byte head: length byte 13, the 13 characters of code, 2 filler
  // bytes, two int32 values. Only the length byte and the characters are
  // compared; on a mismatch the stream stays where it was and false is returned.
  bool ReadSignatureHead(std::string_view code, std::int32_t* value1 = nullptr, std::int32_t* value2 = nullptr);
  // int64 count, then that many bytes of one zlib stream; returns the inflated
  // bytes. A count past the end, a broken stream or one that inflates past
  // maxInflated is refused; so is a bound above MaxInflatedPartBytes, before
  // anything is inflated.
  TBytes ReadCompressedPart(std::size_t maxInflated = MaxInflatedPartBytes);
  // The same part handed to sink as it inflates, a small buffer at a time,
  // with the same refusals: nothing the size of the whole is held. Returns
  // the inflated size; sink never gets more than maxInflated bytes.
  std::size_t ReadCompressedPart(std::size_t maxInflated, const TByteSink& sink);
  // The same part's packed bytes, passed over unread with the same checks of
  // its count and bound, to be inflated later: they are the stream's own.
  std::span<const std::uint8_t> CompressedPartBytes(std::size_t maxInflated);

  [[noreturn]] void Fail(const std::string& what) const;

private:
  void Need(std::uint64_t count) const;
  std::span<const std::uint8_t> data_;
  std::uint64_t pos_ = 0;
};

class TBinaryWriter {
public:
  TBinaryWriter() = default;

  const TBytes& Bytes() const { return buf_; }
  TBytes& Bytes() { return buf_; }
  TBytes Take() { return std::move(buf_); }
  std::uint64_t Position() const { return buf_.size(); }

  void WriteU8(std::uint8_t v) { buf_.push_back(v); }
  void WriteI8(std::int8_t v) { WriteU8(static_cast<std::uint8_t>(v)); }
  void WriteU16(std::uint16_t v);
  void WriteI16(std::int16_t v) { WriteU16(static_cast<std::uint16_t>(v)); }
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
  void WriteU64(std::uint64_t v);
  void WriteI64(std::int64_t v) { WriteU64(static_cast<std::uint64_t>(v)); }
  void WriteSingle(float v);
  void WriteDouble(double v);
  void WriteExtended(long double v);
  void WriteCurrencyRaw(std::int64_t v) { WriteI64(v); }
  void WriteCurrency(double amount);
  void WriteDateTime(TDateTime v) { WriteDouble(v); }
  void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
  // UTF-8 text written as int32 length + ANSI bytes.
  void WriteAnsiString(std::string_view utf8);
  void WriteRawString(std::string_view bytes);
  // Exactly count bytes: the ANSI text cut or padded with fill.
  void WriteFixedAnsi(std::string_view utf8, std::size_t count, std::uint8_t fill = 0);
  void WriteBytes(const void* src, std::size_t count);
  void WriteBytes(std::span<const std::uint8_t> bytes) { WriteBytes(bytes.data(), bytes.size()); }
  void WriteZeros(std::size_t count) { buf_.insert(buf_.end(), count, 0); }
  void PatchU32(std::uint64_t position, std::uint32_t v);
  void PatchU64(std::uint64_t position, std::uint64_t v);

  void WriteSignatureHead(std::string_view code, std::int32_t value1 = 123, std::int32_t value2 = 123);
  // Compressed at zlib level 1, the level of every stored compressed part.
  void WriteCompressedPart(std::span<const std::uint8_t> bytes, int level = 1);

private:
  TBytes buf_;
};

// One compressed part written as its bytes come, without holding them all:
// the int64 count is patched in when the stream is finished. The part has
// the bytes WriteCompressedPart writes for the same input.
class TCompressedPartWriter {
public:
  explicit TCompressedPartWriter(TBinaryWriter& w, int level = 1);
  ~TCompressedPartWriter();
  TCompressedPartWriter(const TCompressedPartWriter&) = delete;
  TCompressedPartWriter& operator=(const TCompressedPartWriter&) = delete;

  void Add(std::span<const std::uint8_t> bytes);
  void Finish();

private:
  struct TState;
  void Deflate(std::span<const std::uint8_t> bytes, bool finish);
  TBinaryWriter& w_;
  std::unique_ptr<TState> state_;
  std::uint64_t countAt_;
  std::vector<std::uint8_t> staged_;  // small pieces gathered before they are deflated
  bool finished_ = false;
};

// zlib helpers shared by the formats that run one stream to the end of a file.
TBytes ZlibCompress(std::span<const std::uint8_t> bytes, int level);
// Throws EStreamError (position 0) on a broken stream or when the output
// would pass maxOut bytes.
TBytes ZlibInflate(std::span<const std::uint8_t> bytes, std::size_t maxOut = MaxInflatedPartBytes);
// The same stream handed to sink a small buffer at a time; sink never gets
// more than maxOut bytes. Returns the inflated size.
std::size_t ZlibInflateTo(std::span<const std::uint8_t> bytes, std::size_t maxOut, const TByteSink& sink);
// The first count bytes of a stream (fewer when it is shorter), without
// inflating the rest: a head that says how large the whole may be.
TBytes ZlibInflatePrefix(std::span<const std::uint8_t> bytes, std::size_t count);
