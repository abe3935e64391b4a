#include "production/CardFiles.h"

#include <sys/random.h>
#include <tiffio.h>
#include <zlib.h>

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>

#include "imaging/DibImage.h"
#include "imaging/IndexRange.h"
#include "platform/Errors.h"
#include "production/CardBitmapBuilder.h"
#include "production/JacquardMachine.h"
#include "production/LoomFileOutput.h"

namespace {

// Big-endian appends and a bounds-checked cursor that refuses with the
// reader's own message.
void CardPutBE16(TBytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
void CardPutBE32(TBytes& b, std::uint32_t v) {
  CardPutBE16(b, v >> 16);
  CardPutBE16(b, v);
}
void CardPutLE16(TBytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void CardPutLE32(TBytes& b, std::uint32_t v) {
  CardPutLE16(b, v);
  CardPutLE16(b, v >> 16);
}

// Thrown by a cursor over the first bytes of a stream still being unpacked:
// the head goes on past what has come so far.
struct TCardNeedMore {};

class TCardCursor {
public:
  TCardCursor(std::span<const std::uint8_t> d, std::string message, bool prefix = false)
      : d_(d), message_(std::move(message)), prefix_(prefix) {}
  std::size_t Remaining() const { return d_.size() - pos_; }
  std::size_t Position() const { return pos_; }
  void Need(std::size_t n) const {
    if (n > Remaining()) {
      if (prefix_) throw TCardNeedMore{};
      Fail();
    }
  }
  [[noreturn]] void Fail() const { throw EFileError(message_); }
  std::uint8_t U8() {
    Need(1);
    return d_[pos_++];
  }
  std::uint32_t BE16() {
    Need(2);
    const std::uint32_t v = std::uint32_t(d_[pos_]) << 8 | d_[pos_ + 1];
    pos_ += 2;
    return v;
  }
  std::uint32_t BE32() { return BE16() << 16 | BE16(); }
  std::span<const std::uint8_t> Take(std::size_t n) {
    Need(n);
    auto s = d_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

private:
  std::span<const std::uint8_t> d_;
  std::size_t pos_ = 0;
  std::string message_;
  bool prefix_;
};

std::string CardBaseName(const std::string& fileName) { return std::filesystem::path(fileName).filename().string(); }
std::string CardDropLast(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, s.size() - n) : std::string(); }
std::string CardLower(std::string s) {
  for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}
std::string CardTwoDigits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

TBytes CardReadWholeFile(const std::string& path, const std::string& missing) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw EFileError(missing);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

constexpr std::uint32_t JC5PartLimit = 1380000;
// The records and zones in front of the pick rows: the name, a thumbnail and
// a picture per colourway; a stream unpacks no more before its head is read.
constexpr std::size_t JC5HeadLimit = 64u << 20;
constexpr std::uint32_t BonasFloppyBytes = 1374848;
constexpr const char* JC5NotACard = "This file is not a JC5 card";
constexpr const char* WeaDamaged = "This file is not a Grosse card";
constexpr const char* EpDamaged = "This file is not a Bonas card";
constexpr const char* S01Damaged = "This file is not an Actrom card";
constexpr const char* ZqcNotACard = "This is not a Jacquard card file";
// A run-length picture is unpacked whole at its depth before it becomes a card.
constexpr std::uint64_t MaxCardPictureBytes = 128u << 20;

std::string CardPictureTooLarge(std::int64_t width, std::int64_t height) {
  return "The card picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; a card holds at most " +
         std::to_string(MaxCardHooks) + " hooks and " + std::to_string(MaxCardPicks) + " picks";
}
void CheckCardPictureSize(std::int64_t width, std::int64_t height) {
  if (width > MaxCardHooks || height > MaxCardPicks) throw EFileError(CardPictureTooLarge(width, height));
}

}  // namespace

// ---- the card ---------------------------------------------------------------

std::string CardNotWholeMessage(std::int64_t missingPicks, std::int64_t picks) {
  return "The card is not whole: " + std::to_string(missingPicks) + " of its " + std::to_string(picks) + " picks are missing";
}

void TCardBits::Resize(std::int32_t columns, std::int32_t picks) {
  Columns = std::max(columns, 0);
  Picks = std::max(picks, 0);
  Rows.assign(RowBytes() * std::size_t(Picks), 0);
}
bool TCardBits::Lifted(std::int32_t pick, std::int32_t column) const {
  return (Row(pick)[column / 8] >> (7 - column % 8)) & 1;
}
void TCardBits::SetLifted(std::int32_t pick, std::int32_t column, bool lifted) {
  std::uint8_t& b = Row(pick)[column / 8];
  const std::uint8_t m = std::uint8_t(0x80 >> (column % 8));
  b = lifted ? std::uint8_t(b | m) : std::uint8_t(b & ~m);
}

namespace {
void CheckOneBitPicture(const TDibImage& picture) {
  if (!picture.IsValid() || picture.GetBitCount() != 1) throw EWeaveError("The card picture is not a 1-bit picture");
}
}  // namespace

TCardRows::TCardRows(const TCardBits& c)
    : First(c.Rows.data()), Step(std::ptrdiff_t(c.RowBytes())), Columns(c.Columns), Picks(c.Picks) {}

TCardRows::TCardRows(const TDibImage& picture) {
  CheckOneBitPicture(picture);
  First = picture.GetScanLine(0);
  Step = picture.GetHeight() > 1 ? picture.GetScanLine(1) - First : 0;
  Columns = picture.GetWidth();
  Picks = picture.GetHeight();
}

TCardBits CardBitsFromPicture(const TDibImage& picture, int liftedIndex, bool pick1AtBottom) {
  CheckOneBitPicture(picture);
  TCardBits c;
  c.Resize(picture.GetWidth(), picture.GetHeight());
  const std::size_t rb = c.RowBytes();
  for (int p = 0; p < c.Picks; ++p) {
    const std::uint8_t* src = picture.GetScanLine(pick1AtBottom ? c.Picks - 1 - p : p);
    std::uint8_t* dst = c.Row(p);
    for (std::size_t k = 0; k < rb; ++k) dst[k] = liftedIndex == 1 ? src[k] : std::uint8_t(~src[k]);
    if (c.Columns % 8) dst[rb - 1] &= std::uint8_t(0xFF00 >> (c.Columns % 8));
  }
  return c;
}

std::optional<int> UniformCardValue(const TDibImage& picture) {
  const int w = picture.GetWidth(), h = picture.GetHeight(), bits = picture.GetBitCount();
  if (w <= 0 || h <= 0 || (bits != 1 && bits != 8)) return std::nullopt;
  const int first = bits == 8 ? picture.GetScanLine(0)[0] : picture.GetScanLine(0)[0] >> 7;
  // Whole bytes against a row of the first value; a 1-bit row's last bits under a mask.
  const std::uint8_t fill = bits == 8 ? std::uint8_t(first) : first ? 0xFF : 0x00;
  const std::size_t whole = bits == 8 ? std::size_t(w) : std::size_t(w) / 8;
  const unsigned rest = bits == 8 ? 0 : unsigned(w % 8);
  const std::uint8_t restMask = std::uint8_t(0xFF00 >> rest);
  const std::vector<std::uint8_t> same(whole, fill);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.GetScanLine(y);
    if (whole && std::memcmp(row, same.data(), whole) != 0) return std::nullopt;
    if (rest && ((row[whole] ^ fill) & restMask)) return std::nullopt;
  }
  return first;
}

void SaveCardFiles(const std::vector<TNamedFile>& files) {
  for (const auto& f : files) SaveLoomFile(f.Name, f.Bytes);
}

std::uint8_t ReverseBits(std::uint8_t b) {
  b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

std::uint32_t Checksum24(std::span<const std::uint8_t> bytes) {
  std::uint32_t state = 0xFFFFFFFFu;
  // One more byte than a chunk: an odd last pair reads what the previous chunk left there.
  std::array<std::uint8_t, 257> chunk{};
  for (std::size_t at = 0; at < bytes.size(); at += 256) {
    const std::size_t n = std::min<std::size_t>(256, bytes.size() - at);
    std::memcpy(chunk.data(), bytes.data() + at, n);
    std::size_t pairs = n / 2;
    if (n % 2 && pairs % 2) ++pairs;  // n / 2 rounded half to even
    state &= 0xFFFFFFu;
    for (std::size_t i = 0; i < pairs; ++i) {
      const std::uint32_t w = std::uint32_t(chunk[2 * i]) << 8 | chunk[2 * i + 1];
      std::uint32_t b = ((w << 8) ^ state) & 0xFFFFFF00u;
      state = (state & 0xFFFF00FFu) << 16;
      b >>= 2;
      state ^= b;
      b >>= 5;
      state ^= b;
      if (std::popcount(b) & 1) state ^= 0x800021u;
    }
    state |= 0xFF000000u;
  }
  state &= 0xFFFFFFu;
  const std::uint32_t t = (state >> 16) & 0xFF;
  state <<= 8;
  const std::uint32_t e = 2 * t;
  state ^= e ^ (e << 5);
  std::uint32_t d = t ^ e;
  d ^= d << 2;
  if ((std::uint8_t(d) ^ std::uint8_t(d << 4)) & 0x80) state ^= 0x800021u;
  state = (state & 0xFFFFFFu) | 0xFF000000u;
  return ~state;
}

TBytes GzipBytes(std::span<const std::uint8_t> data, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw EWeaveError("The compressor could not start");
  TBytes out(deflateBound(&z, uLong(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw EWeaveError("The card could not be compressed");
  return out;
}

namespace {
// Inflates a zlib (windowBits 15) or gzip (31) stream. Until claim (given the
// bytes so far) says how long the whole unpacked stream is, at most headLimit
// bytes are unpacked; then no byte past the claim. False for a stream that
// goes on past its bound.
bool CardInflateClaimed(std::span<const std::uint8_t> data, int windowBits, std::size_t headLimit,
                        const std::function<std::optional<std::size_t>(std::span<const std::uint8_t>)>& claim, TBytes& out,
                        std::size_t* used = nullptr) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return false;
  // The claim may throw (a head it refuses): the stream ends on every way out.
  struct TInflateEnd {
    z_stream& Z;
    ~TInflateEnd() { inflateEnd(&Z); }
  } end{z};
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  out.clear();
  std::size_t limit = headLimit;
  bool known = !claim;
  std::array<std::uint8_t, 65536> buf;
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = buf.data();
    z.avail_out = uInt(buf.size());
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) break;
    const std::size_t got = buf.size() - z.avail_out;
    if (out.size() + got > limit && known) {
      r = Z_MEM_ERROR;
      break;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + std::ptrdiff_t(got));
    if (!known) {
      if (const auto whole = claim(out)) {
        limit = *whole;
        known = true;
        out.reserve(limit);
      } else if (out.size() > limit) {
        r = Z_MEM_ERROR;
        break;
      }
      if (known && out.size() > limit) {
        r = Z_MEM_ERROR;
        break;
      }
    }
    if (r == Z_OK && got == 0 && z.avail_in == 0) {
      r = Z_BUF_ERROR;  // the stream ends before its end mark
      break;
    }
  }
  if (used) *used = data.size() - z.avail_in;
  return r == Z_STREAM_END;
}
bool CardInflate(std::span<const std::uint8_t> data, int windowBits, std::size_t limit, TBytes& out, std::size_t* used = nullptr) {
  return CardInflateClaimed(data, windowBits, limit, nullptr, out, used);
}
}  // namespace

TBytes GunzipBytes(std::span<const std::uint8_t> data, std::size_t limit) {
  TBytes out;
  std::size_t used = 0;
  if (!CardInflate(data, 15 + 16, limit, out, &used) || used != data.size()) throw EFileError("Ibvalid ZC5 format");
  return out;
}

// ---- JC5 / JC6 ---------------------------------------------------------------

std::string JC5ZoneLabel(int kindClass, int hooks) {
  static const char* names[] = {"Empty Hook ", "Selvedge ", "Selector", "Design ",
                                "Regulator ", "Functions ", "Left Border ", "Right Border "};
  return std::string(names[std::clamp(kindClass, 0, 7)]) + "(" + std::to_string(hooks) + " hooks)" + " )";
}

std::string JC5CardName(const std::string& fileName) { return CardDropLast(CardBaseName(fileName), 4); }
std::string JC5PartName(const std::string& fileName, int part) { return CardDropLast(fileName, 2) + CardTwoDigits(part); }

namespace {
// 64 bits of a row from bit `bit` on, the first in the most significant
// place; bits past the row read 0.
std::uint64_t CardBitsAt(const std::uint8_t* row, std::size_t rowBytes, std::size_t bit) {
  const std::size_t byte = bit >> 3;
  const unsigned shift = unsigned(bit & 7);
  if (byte + 9 <= rowBytes) {
    std::uint64_t v;
    std::memcpy(&v, row + byte, 8);
    v = __builtin_bswap64(v);
    return shift ? v << shift | std::uint64_t(row[byte + 8]) >> (8 - shift) : v;
  }
  std::uint8_t buf[9] = {};
  if (byte < rowBytes) std::memcpy(buf, row + byte, std::min<std::size_t>(rowBytes - byte, 9));
  std::uint64_t v = 0;
  for (int k = 0; k < 8; ++k) v = v << 8 | buf[k];
  return shift ? v << shift | std::uint64_t(buf[8]) >> (8 - shift) : v;
}

std::uint64_t CardLoadBE64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

// count bits of src from bit `from` onto dst from bit `to`, the bits of dst
// around them kept. Once dst is on a byte boundary the whole bytes are a
// copy, or where src is not on one, eight bytes at a time shifted; only the
// last bits of the run are gathered bit-wise.
void CopyCardBits(const std::uint8_t* src, std::size_t srcBytes, std::size_t from, std::uint8_t* dst, std::size_t to,
                  std::size_t count) {
  const auto putBits = [&](std::size_t n) {
    const unsigned shift = unsigned(to & 7);
    const unsigned bits = unsigned(CardBitsAt(src, srcBytes, from) >> (64 - n));
    const unsigned place = 8 - shift - unsigned(n);
    const unsigned mask = ((1u << n) - 1) << place;
    std::uint8_t& d = dst[to >> 3];
    d = std::uint8_t((d & ~mask) | bits << place);
    from += n, to += n, count -= n;
  };
  while (count > 0 && (to & 7)) putBits(std::min<std::size_t>(count, 8 - (to & 7)));
  const std::size_t whole = count / 8;
  const std::uint8_t* in = src + (from >> 3);
  std::uint8_t* out = dst + (to >> 3);
  if (const unsigned s = unsigned(from & 7); s == 0) {
    std::memcpy(out, in, whole);
  } else {
    // Byte k takes the low bits of its next source byte, which lies inside
    // the run while the byte is whole.
    std::size_t k = 0;
    for (; k + 8 <= whole; k += 8) {
      const std::uint64_t v = __builtin_bswap64(CardLoadBE64(in + k) << s | std::uint64_t(in[k + 8]) >> (8 - s));
      std::memcpy(out + k, &v, 8);
    }
    for (; k < whole; ++k) out[k] = std::uint8_t(in[k] << s | in[k + 1] >> (8 - s));
  }
  from += whole * 8, to += whole * 8, count -= whole * 8;
  if (count) putBits(count);
}

// The builder's card laid on the zones, a row at a time. Hooks whose builder
// columns and card columns both follow on are one run, copied a word at a
// time; a hook has one card column of its own, so copying its bit is
// setting it where it is lifted.
class TJC5Layer {
public:
  TJC5Layer(const TCardRows& builder, const std::vector<std::int32_t>& builderColumns, const std::vector<TJC5Zone>& zones)
      : builder_(builder) {
    std::vector<std::int32_t> to;
    for (const auto& z : zones) {
      for (int k = 0; k < z.Hooks; ++k) to.push_back(columns_ + k);
      columns_ += (z.Hooks + 7) / 8 * 8;
    }
    const std::size_t n = std::min(to.size(), builderColumns.size());
    for (std::size_t h = 0; h < n; ++h) {
      const std::int32_t from = builderColumns[h];
      if (from < 0 || from >= builder.Columns) continue;
      if (!runs_.empty() && runs_.back().From + runs_.back().Count == from && runs_.back().To + runs_.back().Count == to[h])
        ++runs_.back().Count;
      else
        runs_.push_back({from, to[h], 1});
    }
  }
  std::int32_t Columns() const { return columns_; }
  std::int32_t Picks() const { return builder_.Picks; }
  // Pick p onto row, which starts cleared.
  void Lay(std::int32_t p, std::uint8_t* row) const {
    const std::uint8_t* src = builder_.Row(p);
    const std::size_t srcBytes = builder_.RowBytes();
    for (const TRun& run : runs_)
      CopyCardBits(src, srcBytes, std::size_t(run.From), row, std::size_t(run.To), std::size_t(run.Count));
  }

private:
  struct TRun {
    std::int32_t From, To, Count;
  };
  TCardRows builder_;
  std::int32_t columns_ = 0;
  std::vector<TRun> runs_;
};

const std::array<std::uint8_t, 256>& ReversedBytes() {
  static const auto table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[std::size_t(b)] = ReverseBits(std::uint8_t(b));
    return t;
  }();
  return table;
}

// Each byte of n from src onto dst with its bits in the reverse order: sixteen
// at a time by the nibble shuffle where the processor has it, else byte by
// byte through the table; the same bytes either way.
__attribute__((target("ssse3"))) void ReverseBitsShuffled(const std::uint8_t* src, std::uint8_t* dst, std::size_t n,
                                                          std::size_t& done) {
  const __m128i nibbles = _mm_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
  const __m128i low = _mm_set1_epi8(0x0F);
  for (; done + 16 <= n; done += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done));
    const __m128i lo = _mm_shuffle_epi8(nibbles, _mm_and_si128(v, low));
    const __m128i hi = _mm_shuffle_epi8(nibbles, _mm_and_si128(_mm_srli_epi16(v, 4), low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), _mm_or_si128(_mm_slli_epi16(lo, 4), hi));
  }
}

void ReverseBitsOf(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  std::size_t done = 0;
  if (shuffle) ReverseBitsShuffled(src, dst, n, done);
  const auto& reversed = ReversedBytes();
  for (; done < n; ++done) dst[done] = reversed[src[done]];
}

std::int64_t JC5ZoneWidth(const std::vector<TJC5Zone>& zones) {
  std::int64_t w = 0;
  for (const auto& z : zones) w += (std::int64_t(z.Hooks) + 7) / 8 * 8;
  return w;
}

// The rows as a JC5 file holds them, each byte's bits reversed: Put lays
// count picks from first onto dst, which starts cleared.
struct TJC5FileRows {
  std::int32_t Columns = 0, Picks = 0;
  std::function<void(std::int32_t first, std::int32_t count, std::uint8_t* dst)> Put;
  std::size_t RowBytes() const { return (std::size_t(Columns) + 7) / 8; }
};

TJC5FileRows JC5FileRows(const TCardBits& card) {
  return {card.Columns, card.Picks, [&card](std::int32_t first, std::int32_t count, std::uint8_t* dst) {
            ReverseBitsOf(card.Row(first), dst, card.RowBytes() * std::size_t(count));
          }};
}

// Each row laid and reversed in place while it is in the cache.
TJC5FileRows JC5FileRows(const TJC5Layer& layer) {
  return {layer.Columns(), layer.Picks(), [&layer](std::int32_t first, std::int32_t count, std::uint8_t* dst) {
            const std::size_t rb = (std::size_t(layer.Columns()) + 7) / 8;
            for (std::int32_t p = first; p < first + count; ++p, dst += rb) {
              layer.Lay(p, dst);
              ReverseBitsOf(dst, dst, rb);
            }
          }};
}

TBytes JC5Header(const TJC5Card& c, const TJC5FileRows& rows, int part, int parts, std::int32_t firstPick) {
  if (JC5ZoneWidth(c.Zones) != rows.Columns) throw EWeaveError("The card width does not match its hook zones");
  TBytes b{0x81, 0xFE, 0x01, 0x01};
  CardPutBE32(b, std::uint32_t(4 + c.Pictures.size()));
  CardPutBE32(b, 1);
  CardPutBE32(b, std::uint32_t(c.Name.size()));
  b.insert(b.end(), c.Name.begin(), c.Name.end());
  for (std::uint32_t v : {2u, 4u, std::uint32_t(rows.Picks)}) CardPutBE32(b, v);
  for (std::uint32_t v : {3u, 4u}) CardPutBE32(b, v);
  CardPutBE16(b, std::uint32_t(part));
  CardPutBE16(b, std::uint32_t(parts));
  for (std::uint32_t v : {4u, 4u, std::uint32_t(firstPick)}) CardPutBE32(b, v);
  for (const auto& pic : c.Pictures) {
    CardPutBE32(b, 13);
    CardPutBE32(b, std::uint32_t(pic.size()));
    b.insert(b.end(), pic.begin(), pic.end());
  }
  CardPutBE32(b, std::uint32_t(c.Zones.size()));
  for (const auto& z : c.Zones) {
    for (std::uint32_t v : {100u, std::uint32_t(z.Label.size() + 9), 1u, std::uint32_t(z.Hooks)}) CardPutBE32(b, v);
    b.insert(b.end(), z.Label.begin(), z.Label.end());
    b.push_back(0);
  }
  return b;
}

TBytes JC5Part(const TJC5Card& c, const TJC5FileRows& rows, int part, int parts, std::int32_t first, std::int32_t count) {
  TBytes b = JC5Header(c, rows, part, parts, first + 1);
  const std::size_t at = b.size();
  b.resize(at + rows.RowBytes() * std::size_t(count));
  rows.Put(first, count, b.data() + at);
  return b;
}

std::int32_t JC5PicksPerPartOf(const TJC5Card& c, const TJC5FileRows& rows) {
  const std::size_t h = JC5Header(c, rows, 1, 1, 1).size();
  const std::size_t rb = std::max<std::size_t>(rows.RowBytes(), 1);
  return std::int32_t(std::max<std::size_t>((JC5PartLimit - std::min<std::size_t>(h, JC5PartLimit - 1)) / rb, 1));
}

std::vector<TBytes> WriteJC5PartsOf(const TJC5Card& c, const TJC5FileRows& rows, bool split) {
  std::vector<TBytes> parts;
  if (!split || !c.Pictures.empty() || rows.Picks == 0) {
    parts.push_back(JC5Part(c, rows, 1, 1, 0, rows.Picks));
    return parts;
  }
  const std::int32_t r = JC5PicksPerPartOf(c, rows);
  const int n = int(rows.Picks / r + (rows.Picks % r > 0));
  for (int i = 0; i < n; ++i) parts.push_back(JC5Part(c, rows, i + 1, n, i * r, std::min(r, rows.Picks - i * r)));
  return parts;
}

TBytes WriteZC5Of(const TJC5Card& c, const TJC5FileRows& rows, const TCardPackProgress& progress) {
  // The rows go through deflate in slices of whole rows: the whole plain stream is never held.
  const TBytes head = JC5Header(c, rows, 1, 1, 1);
  const std::size_t rb = rows.RowBytes(), total = rb * std::size_t(rows.Picks);
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw EWeaveError("The compressor could not start");
  TBytes out;
  out.reserve(deflateBound(&z, uLong(head.size() + total)) / 4 + 4096);
  std::array<std::uint8_t, 1 << 16> packed;
  const std::int32_t perSlice = std::int32_t(std::max<std::size_t>(packed.size() / std::max<std::size_t>(rb, 1), 1));
  TBytes slice(rb * std::size_t(perSlice));
  const auto pump = [&](const std::uint8_t* data, std::size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(n);
    int r;
    do {
      z.next_out = packed.data();
      z.avail_out = uInt(packed.size());
      r = deflate(&z, flush);
      out.insert(out.end(), packed.data(), packed.data() + (packed.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END && r != Z_STREAM_ERROR));
    return r;
  };
  pump(head.data(), head.size(), Z_NO_FLUSH);
  if (rb > 0)
    for (std::int32_t p = 0; p < rows.Picks; p += perSlice) {
      const std::int32_t count = std::min(perSlice, rows.Picks - p);
      const std::size_t len = rb * std::size_t(count);
      std::fill_n(slice.begin(), len, std::uint8_t(0));
      rows.Put(p, count, slice.data());
      pump(slice.data(), len, Z_NO_FLUSH);
      if (progress) progress(rb * std::size_t(p + count), total);
    }
  const int r = pump(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw EWeaveError("The card could not be compressed");
  return out;
}

std::vector<TNamedFile> WriteJC5FilesOf(const TJC5Card& c, const TJC5FileRows& rows, const std::string& fileName,
                                        bool flashDisk, const TCardPackProgress& progress) {
  std::vector<TNamedFile> files;
  if (IsCompressedJC5Name(fileName)) {
    files.push_back({fileName, WriteZC5Of(c, rows, progress)});
    return files;
  }
  auto parts = WriteJC5PartsOf(c, rows, !flashDisk);
  for (std::size_t i = 0; i < parts.size(); ++i)
    files.push_back({parts.size() == 1 ? fileName : JC5PartName(fileName, int(i + 1)), std::move(parts[i])});
  return files;
}
}  // namespace

std::int32_t JC5PicksPerPart(const TJC5Card& c) { return JC5PicksPerPartOf(c, JC5FileRows(c.Card)); }

std::vector<TBytes> WriteJC5Parts(const TJC5Card& c, bool split) { return WriteJC5PartsOf(c, JC5FileRows(c.Card), split); }

TBytes WriteZC5(const TJC5Card& c, const TCardPackProgress& progress) {
  return WriteZC5Of(c, JC5FileRows(c.Card), progress);
}

bool IsCompressedJC5Name(const std::string& fileName) {
  return CardLower(std::filesystem::path(fileName).extension().string()) != ".jc5";
}

std::vector<TNamedFile> WriteJC5Files(const TJC5Card& c, const std::string& fileName, bool flashDisk,
                                      const TCardPackProgress& progress) {
  return WriteJC5FilesOf(c, JC5FileRows(c.Card), fileName, flashDisk, progress);
}

std::vector<TNamedFile> WriteJC5FilesLaidOnZones(const TJC5Card& c, const TCardRows& builderCard,
                                                 const std::vector<std::int32_t>& builderColumns,
                                                 const std::string& fileName, bool flashDisk,
                                                 const TCardPackProgress& progress) {
  const TJC5Layer layer(builderCard, builderColumns, c.Zones);
  return WriteJC5FilesOf(c, JC5FileRows(layer), fileName, flashDisk, progress);
}

namespace {
std::string CardTooLong(std::int64_t picks) {
  return "The card has " + std::to_string(picks) + " picks; a fabric holds at most " + std::to_string(MaxCardPicks);
}

// The head of a part: every record and the zones, up to the first pick row.
// Over a prefix of a stream (prefix) it throws TCardNeedMore while the head
// goes on past the bytes given.
struct TJC5Head {
  TJC5Part Part;
  std::size_t Size = 0, RowBytes = 0;
};
TJC5Head ParseJC5Head(std::span<const std::uint8_t> bytes, bool prefix) {
  TCardCursor in(bytes, JC5NotACard, prefix);
  if (in.U8() != 0x81 || in.U8() != 0xFE) in.Fail();
  if (in.BE16() != 0x0101) throw EFileError("Wrong File Version");
  TJC5Head head;
  TJC5Part& p = head.Part;
  const std::uint32_t records = in.BE32();
  bool seen[5] = {};
  for (std::uint32_t r = 0; r < records; ++r) {
    const std::uint32_t type = in.BE32(), length = in.BE32();
    // A record longer than the head may be is a damaged file, not one to wait for.
    if (prefix && length > JC5HeadLimit) in.Fail();
    const auto body = in.Take(length);
    TCardCursor rec(body, JC5NotACard);
    switch (type) {
      case 1: p.Name.assign(body.begin(), body.end()); break;
      case 2: p.TotalPicks = std::int32_t(rec.BE32()); break;
      case 3:
        p.Part = std::int32_t(rec.BE16());
        p.Parts = std::int32_t(rec.BE16());
        break;
      case 4: p.FirstPick = std::int32_t(rec.BE32()); break;
      case 13:
        if (p.Pictures.size() < 50) p.Pictures.emplace_back(body.begin(), body.end());
        break;
      default: break;
    }
    if (type < 5) seen[type] = true;
  }
  if (!seen[1] || !seen[2] || !seen[3] || !seen[4]) in.Fail();
  if (p.TotalPicks < 0 || p.Part < 1 || p.Parts < p.Part || p.FirstPick < 1 || p.FirstPick - 1 > p.TotalPicks) in.Fail();
  // The claim is checked before anything is sized from it.
  if (p.TotalPicks > MaxCardPicks) throw EFileError(CardTooLong(p.TotalPicks));
  const std::uint32_t zones = in.BE32();
  // Each zone takes at least 16 bytes: a count larger than the file is a damaged file.
  if (!prefix && zones > in.Remaining() / 16) in.Fail();
  std::int64_t width = 0;
  for (std::uint32_t z = 0; z < zones; ++z) {
    in.BE32();
    const std::uint32_t length = in.BE32();
    in.BE32();
    const std::uint32_t hooks = in.BE32();
    if (length < 8 || length - 8 > JC5HeadLimit) in.Fail();
    auto label = in.Take(length - 8);
    TJC5Zone zone;
    zone.Hooks = std::int32_t(hooks);
    zone.Label.assign(label.begin(), label.end());
    if (!zone.Label.empty() && zone.Label.back() == '\0') zone.Label.pop_back();
    width += (std::int64_t(hooks) + 7) / 8 * 8;
    // The zones' widths are bounded by what the file holds and by the widest card.
    if (hooks > 0x7FFFFFF8u || width > MaxCardHooks + 8 * std::int64_t(z + 1) || (!prefix && width / 8 > std::int64_t(bytes.size())))
      in.Fail();
    p.Zones.push_back(std::move(zone));
  }
  head.RowBytes = std::size_t(width / 8);
  head.Size = in.Position();
  p.Rows.Columns = std::int32_t(width);
  return head;
}
}  // namespace

TJC5Part ParseJC5Part(std::span<const std::uint8_t> bytes) {
  TJC5Head head = ParseJC5Head(bytes, false);
  TJC5Part& p = head.Part;
  TCardCursor in(bytes.subspan(head.Size), JC5NotACard);
  const std::size_t rb = head.RowBytes;
  const std::size_t rest = in.Remaining();
  const std::int64_t left = std::int64_t(p.TotalPicks) - (p.FirstPick - 1);
  std::int64_t rows = rb ? std::int64_t(rest / rb) : 0;
  if ((rb && rest % rb) || (!rb && rest) || rows > left) in.Fail();
  // A single part holds the whole card; a part of several at least one pick.
  if ((p.Parts == 1 && rows != p.TotalPicks) || (p.Parts > 1 && rows == 0 && left > 0)) in.Fail();
  if (!rb) rows = left;
  p.Rows.Resize(p.Rows.Columns, std::int32_t(rows));
  const auto data = in.Take(rest);
  const auto& reversed = ReversedBytes();
  for (std::size_t k = 0; k < data.size(); ++k) p.Rows.Rows[k] = reversed[data[k]];
  return p;
}

TJC5Card JoinJC5Parts(std::vector<TJC5Part> parts) {
  if (parts.empty()) throw EFileError(JC5NotACard);
  const TJC5Part& first = parts.front();
  // The parts must agree and add up to the card before the card is sized.
  std::int64_t next = 1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TJC5Part& p = parts[i];
    if (p.Part != int(i + 1) || p.Parts != int(parts.size()) || p.FirstPick != next || p.TotalPicks != first.TotalPicks ||
        p.Rows.Columns != first.Rows.Columns)
      throw EFileError(JC5NotACard);
    next += p.Rows.Picks;
  }
  if (next - 1 != first.TotalPicks) {
    if (next - 1 < first.TotalPicks)
      throw EFileError(CardNotWholeMessage(first.TotalPicks - (next - 1), first.TotalPicks));
    throw EFileError(JC5NotACard);
  }
  TJC5Card c;
  c.Name = first.Name;
  c.Zones = first.Zones;
  c.Pictures = first.Pictures;
  if (parts.size() == 1) {
    c.Card = std::move(parts.front().Rows);
    return c;
  }
  c.Card.Resize(first.Rows.Columns, first.TotalPicks);
  auto at = c.Card.Rows.begin();
  for (auto& p : parts) {
    at = std::copy(p.Rows.Rows.begin(), p.Rows.Rows.end(), at);
    TBytes().swap(p.Rows.Rows);
  }
  return c;
}

TJC5Card ParseZC5(std::span<const std::uint8_t> bytes) {
  // The unpacked stream is as long as its head says: the head, then a row
  // for every pick. Nothing past that is unpacked.
  const auto claim = [](std::span<const std::uint8_t> prefix) -> std::optional<std::size_t> {
    try {
      const TJC5Head head = ParseJC5Head(prefix, true);
      const std::int64_t picks = std::int64_t(head.Part.TotalPicks) - (head.Part.FirstPick - 1);
      return head.Size + head.RowBytes * std::size_t(picks);
    } catch (const TCardNeedMore&) {
      return std::nullopt;
    }
  };
  TBytes plain;
  std::size_t used = 0;
  if (!CardInflateClaimed(bytes, 15 + 16, JC5HeadLimit, claim, plain, &used) || used != bytes.size()) {
    if (plain.empty()) throw EFileError("No JC5 file inside archive");
    throw EFileError("Ibvalid ZC5 format");
  }
  if (plain.empty()) throw EFileError("No JC5 file inside archive");
  std::vector<TJC5Part> parts;
  parts.push_back(ParseJC5Part(plain));
  TBytes().swap(plain);
  return JoinJC5Parts(std::move(parts));
}

TJC5Card ReadJC5CardFile(const std::string& fileName) {
  const std::string ext = std::filesystem::path(fileName).extension().string();
  const auto notFound = [](const std::string& name) { return "File " + name + " not found!"; };
  const TBytes bytes = CardReadWholeFile(fileName, notFound(fileName));
  if (ext.size() < 2 || std::tolower(static_cast<unsigned char>(ext[1])) != 'j') return ParseZC5(bytes);
  std::vector<TJC5Part> parts;
  parts.push_back(ParseJC5Part(bytes));
  if (parts.front().Parts > 1) {
    const TJC5Part head = std::move(parts.front());
    parts.clear();
    // Every part must be there, and together hold no more than the card,
    // before any is read.
    const std::size_t rb = head.Rows.RowBytes();
    std::uintmax_t total = 0;
    std::vector<std::string> names;
    for (int i = 1; i <= head.Parts; ++i) {
      names.push_back(JC5PartName(fileName, i));
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(names.back(), ec);
      if (ec) throw EFileError(notFound(names.back()));
      total += size;
    }
    const std::uintmax_t headBytes = bytes.size() - head.Rows.Rows.size();
    if (total > std::uintmax_t(head.Parts) * (headBytes + 65536) + rb * std::uintmax_t(head.TotalPicks))
      throw EFileError(JC5NotACard);
    for (const auto& name : names) parts.push_back(ParseJC5Part(CardReadWholeFile(name, notFound(name))));
  }
  return JoinJC5Parts(std::move(parts));
}

// ---- Bonas EP ------------------------------------------------------------------

std::string BonasFileName(const std::string& fileName, int file) {
  return file <= 1 ? fileName : CardDropLast(fileName, 3) + "." + CardTwoDigits(file - 1);
}

std::int32_t BonasPicksPerFile(std::int32_t hooks, bool flashDisk) {
  if (flashDisk) return 1000000000;
  const std::int32_t s = std::max((hooks / 8 + 3) / 4 * 4, 4);
  return std::int32_t(BonasFloppyBytes / std::uint32_t(s));
}

std::vector<TNamedFile> WriteBonasFiles(const TCardRows& c, const std::string& fileName, bool flashDisk) {
  if (c.Columns < 32 || c.Columns % 8 || c.Columns - 32 > 0xFFFF || c.Picks > 0xFFFF)
    throw EWeaveError("A Bonas card needs a multiple of 8 hooks from 32 and at most 65535 picks");
  const std::int32_t per = BonasPicksPerFile(c.Columns, flashDisk);
  const int files = std::max(1, int(c.Picks / per + (c.Picks % per > 0)));
  const std::string base = CardDropLast(CardBaseName(fileName), 3);
  const std::size_t nameLength = std::min<std::size_t>(base.size(), 8);
  const std::size_t B = c.RowBytes(), pad = B % 4;
  std::vector<TNamedFile> out;
  for (int t = 1; t <= files; ++t) {
    const std::int32_t first = (t - 1) * per, picks = std::min(per, c.Picks - first);
    TBytes b;
    // The whole file at once: the blocks' padding would otherwise move the rows to a larger buffer.
    b.reserve(34 + (B + pad) * std::size_t(picks) + 4096 + 1022);
    CardPutLE16(b, 2);  // the block count, set below
    b.push_back(0);
    CardPutLE16(b, std::uint32_t(picks));
    b.push_back(0);
    b.push_back(std::uint8_t(nameLength));
    for (std::size_t k = 0; k < 7; ++k) b.push_back(k < nameLength ? std::uint8_t(base[k]) : 0);
    b.push_back(0);
    b.push_back(0);
    CardPutLE16(b, files == 1 ? 0 : std::uint32_t(c.Picks));
    b.push_back(files == 1 ? 0 : std::uint8_t(t));
    b.insert(b.end(), 11, 0);
    b.push_back(0);
    b.push_back(31);
    CardPutLE16(b, std::uint32_t(c.Columns - 32));
    // The rows in place, each byte through the table, then the padding.
    const std::size_t at = b.size();
    b.resize(at + (B + pad) * std::size_t(picks), 0);
    std::uint8_t* dst = b.data() + at;
    for (std::int32_t p = first; p < first + picks; ++p, dst += B + pad) ReverseBitsOf(c.Row(p), dst, B);
    b.insert(b.end(), 4096 - (b.size() - 2) % 4096, 0xFF);
    const std::size_t blocks = (b.size() - 2) / 4096;
    b.insert(b.end(), 1022, 0);
    b[0] = std::uint8_t(blocks);
    b[1] = std::uint8_t(blocks >> 8);
    out.push_back({BonasFileName(fileName, t), std::move(b)});
  }
  return out;
}

TBonasFile ParseBonasFile(std::span<const std::uint8_t> bytes) {
  TCardCursor in(bytes, EpDamaged);
  in.Need(34);
  const std::size_t blocks = bytes[0] | std::size_t(bytes[1]) << 8;
  TBonasFile f;
  f.Picks = bytes[3] | bytes[4] << 8;
  f.Name.assign(reinterpret_cast<const char*>(bytes.data()) + 7, std::min<std::size_t>(bytes[6], 7));
  f.Name = f.Name.substr(0, std::strlen(f.Name.c_str()));
  f.TotalPicks = bytes[16] | bytes[17] << 8;
  f.Number = bytes[18];
  const std::int32_t functionHooks = std::max(8 * bytes[15], 32);
  const std::int32_t hooks = functionHooks + (bytes[32] | bytes[33] << 8);
  if (hooks % 8) in.Fail();
  const std::size_t B = std::size_t(hooks) / 8, stride = B + B % 4;
  // The length is fixed by the block count; rows must lie inside the blocks.
  if (bytes.size() != 2 + 4096 * blocks + 1022 || 34 + stride * std::size_t(f.Picks) > 2 + 4096 * blocks) in.Fail();
  const std::size_t end = 34 + stride * std::size_t(f.Picks);
  if (end + 1 > 2 + 4096 * blocks || 4096 - (end - 2) % 4096 != 2 + 4096 * blocks - end) in.Fail();
  for (std::size_t k = end; k < 2 + 4096 * blocks; ++k)
    if (bytes[k] != 0xFF) in.Fail();
  f.Rows.Resize(hooks, f.Picks);
  for (std::int32_t p = 0; p < f.Picks; ++p)
    for (std::size_t k = 0; k < B; ++k) f.Rows.Row(p)[k] = ReverseBits(bytes[34 + stride * std::size_t(p) + k]);
  return f;
}

// ---- Actrom S01 -----------------------------------------------------------------

namespace {
std::string ActromDescription(const TCardBits& c) {
  char head[16];
  std::snprintf(head, sizeof head, "%05d,%05d", int(c.Columns), int(c.Picks));
  return std::string(head) +
         ",00000,00000,NORMALW ,00000000,00000000,00000000,00000000,00000000,00000000,00000000,00000000,00001, ";
}
std::size_t ActromStride(std::int32_t hooks) { return ((std::size_t(hooks) + 7) / 8 + 3) & ~std::size_t(3); }
}  // namespace

std::vector<TNamedFile> WriteActromFiles(const TCardBits& c, const std::string& fileName) {
  if (c.Columns > 99999 || c.Picks > 99999) throw EWeaveError("An Actrom card holds at most 99999 hooks and picks");
  const std::filesystem::path path(fileName);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : std::string();
  const std::string name = path.filename().string();
  std::vector<TNamedFile> out;
  const std::string text = ActromDescription(c);
  out.push_back({folder + "S" + CardDropLast(name, 4) + ".P", TBytes(text.begin(), text.end())});
  TBytes data(c.RowBytes(), 0xFF);
  const std::size_t stride = ActromStride(c.Columns);
  for (std::int32_t p = 0; p < c.Picks; ++p) {
    data.insert(data.end(), c.Row(p), c.Row(p) + c.RowBytes());
    data.insert(data.end(), stride - c.RowBytes(), 0);
  }
  out.push_back({folder + "d" + name, std::move(data)});
  return out;
}

std::string ActromDescriptionName(const std::string& dataFile) {
  const std::filesystem::path path(dataFile);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : std::string();
  const std::string name = path.filename().string();
  return folder + "S" + CardDropLast(name.size() > 0 ? name.substr(1) : name, 4) + ".P";
}

TCardBits ParseActromFiles(std::string_view description, std::span<const std::uint8_t> data) {
  const auto number = [&](std::size_t at) {
    if (description.size() < at + 5) throw EFileError(S01Damaged);
    int v = 0;
    for (std::size_t k = at; k < at + 5; ++k) {
      if (description[k] < '0' || description[k] > '9') throw EFileError(S01Damaged);
      v = v * 10 + (description[k] - '0');
    }
    return v;
  };
  const int hooks = number(0), picks = number(6);
  const std::size_t rb = (std::size_t(hooks) + 7) / 8, stride = ActromStride(hooks);
  // The rows are padded as the writer pads them, after one row of $FF.
  if (data.size() != rb + stride * std::size_t(picks)) throw EFileError(S01Damaged);
  TCardBits c;
  c.Resize(hooks, picks);
  // A card without hooks has no row bytes (and its data no buffer) to copy from.
  if (rb == 0) return c;
  for (int p = 0; p < picks; ++p) std::memcpy(c.Row(p), data.data() + rb + stride * std::size_t(p), rb);
  return c;
}

TCardBits ReadActromCardFile(const std::string& dataFile) {
  const std::string head = ActromDescriptionName(dataFile);
  const TBytes text = CardReadWholeFile(head, "File " + head + "missing");
  const TBytes data = CardReadWholeFile(dataFile, "File " + dataFile + " not found!");
  return ParseActromFiles(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), data);
}

// ---- Grosse WEA ---------------------------------------------------------------

TBytes WriteGrosseWea(const TCardBits& c, const TWeaTime& when) {
  const std::int32_t h = c.Columns - 64;
  if (h < 8 || h % 8) throw EWeaveError("A Grosse card needs a multiple of 8 hooks");
  const std::uint32_t P = std::uint32_t(c.Picks), size = std::uint32_t((h + 7) / 8 + 8) * P;
  TBytes b;
  for (std::uint32_t v : {std::uint32_t(h), P, size, 512u}) CardPutBE32(b, v);
  CardPutBE16(b, 103);
  CardPutBE16(b, 8);
  b.resize(40, 0);
  CardPutBE32(b, 0xFFFFFFFFu);
  const std::uint32_t dataCheck = Checksum24(c.Rows);
  CardPutBE32(b, dataCheck);
  // The check words A to D and the check constant are not known: written as 0.
  b.resize(64, 0);
  CardPutBE16(b, std::uint32_t(when.Year));
  for (int v : {when.Month, when.Day, 0, when.Hour, when.Minute, when.Second}) b.push_back(std::uint8_t(v));
  b.resize(88, 0);
  CardPutBE32(b, 0xFFFFFFFFu);
  CardPutBE32(b, 0);
  CardPutBE16(b, 0xFFFF);
  b.resize(120, 0);
  CardPutBE16(b, 1);
  CardPutBE32(b, P);
  CardPutBE32(b, 1);
  CardPutBE16(b, 1);
  CardPutBE32(b, std::uint32_t(h));
  CardPutBE32(b, 1);
  b.resize(508, 0);
  CardPutBE32(b, Checksum24(std::span(b.data(), 508)));
  b.insert(b.end(), c.Rows.begin(), c.Rows.end());
  return b;
}

TCardBits ParseGrosseWea(std::span<const std::uint8_t> bytes) {
  TCardCursor in(bytes, WeaDamaged);
  in.Need(512);
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  const std::uint32_t picks = be32(122), hooks = be32(132);
  if (hooks % 8 || hooks > 8u * bytes.size() || picks > bytes.size()) in.Fail();
  const std::size_t rb = (hooks + 64) / 8;
  if (bytes.size() != 512 + rb * picks) in.Fail();
  TCardBits c;
  c.Resize(std::int32_t(hooks + 64), std::int32_t(picks));
  std::copy(bytes.begin() + 512, bytes.end(), c.Rows.begin());
  return c;
}

// ---- the program's own card file ------------------------------------------------

TBytes CardBitsToBmp(const TCardBits& c) {
  TDibImage pic;
  if (!pic.CreateDib(std::max(c.Columns, 1), std::max(c.Picks, 1), 1, BI_RGB, 2)) throw EWeaveError("Not enough memory for the card");
  pic.SetPaletteColor(0, 0x000000);
  pic.SetPaletteColor(1, 0xFFFFFF);
  const std::size_t rowBytes = c.RowBytes();
  for (std::int32_t p = 0; p < c.Picks; ++p) {
    std::uint8_t* dst = pic.GetScanLine(c.Picks - 1 - p);
    const std::uint8_t* row = c.Row(p);
    for (std::size_t k = 0; k < rowBytes; ++k) dst[k] = std::uint8_t(~row[k]);
  }
  TBytes bmp;
  if (!pic.SaveToBitmap(bmp)) throw EWeaveError("The card picture could not be made");
  return bmp;
}

TCardBits CardBitsFromBmp(std::span<const std::uint8_t> bmp) {
  TDibImage pic;
  if (!pic.LoadFromBitmap(bmp) || pic.GetBitCount() != 1) throw EFileError(ZqcNotACard);
  return CardBitsFromPicture(pic, 0, true);
}

void EncipherCardBytes(std::span<std::uint8_t> data, std::span<const std::uint8_t> salt, std::string_view passPhrase) {
  TBytes material(salt.begin(), salt.end());
  material.insert(material.end(), passPhrase.begin(), passPhrase.end());
  auto key = Sha512(material);
  Rc4(key, data);
  std::fill(material.begin(), material.end(), 0);
  key.fill(0);
}

std::array<std::uint8_t, 8> RandomSalt() {
  std::array<std::uint8_t, 8> salt{};
  std::size_t got = 0;
  while (got < salt.size()) {
    const ssize_t n = getrandom(salt.data() + got, salt.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWeaveError("No random bytes for the card file");
    }
    got += std::size_t(n);
  }
  return salt;
}

TBytes WriteZqcCard(const TCardBits& c, std::string_view passPhrase, std::span<const std::uint8_t, 8> salt) {
  const TBytes bmp = CardBitsToBmp(c);
  uLongf packedSize = compressBound(uLong(bmp.size()));
  TBytes body(packedSize);
  if (compress2(body.data(), &packedSize, bmp.data(), uLong(bmp.size()), Z_BEST_SPEED) != Z_OK)
    throw EWeaveError("The card could not be compressed");
  body.resize(packedSize);
  EncipherCardBytes(body, salt, passPhrase);
  TBytes b;
  b.reserve(36 + body.size());
  b.push_back(13);
  const std::string_view sig = "ZQCFILEFORMAT";
  b.insert(b.end(), sig.begin(), sig.end());
  b.push_back(0);
  b.push_back(0);
  for (std::uint32_t v : {123u, 123u, 1u}) CardPutLE32(b, v);
  b.insert(b.end(), salt.begin(), salt.end());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TBytes WriteZqcCard(const TCardBits& c, std::string_view passPhrase) {
  const auto salt = RandomSalt();
  return WriteZqcCard(c, passPhrase, salt);
}

TCardBits ParseZqcCard(std::span<const std::uint8_t> bytes, std::string_view passPhrase) {
  if (bytes.size() < 28 || bytes[0] != 13 || std::memcmp(bytes.data() + 1, "ZQCFILEFORMAT", 13) != 0) throw EFileError(ZqcNotACard);
  const std::uint32_t version = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | std::uint32_t(bytes[27]) << 24;
  if (version >= 2) throw EFileError("THIS FILE NEEDS A NEWER VERSION OF Vexa-Weave");
  if (bytes.size() < 36) throw EFileError(ZqcNotACard);
  TBytes body(bytes.begin() + 36, bytes.end());
  EncipherCardBytes(body, bytes.subspan(28, 8), passPhrase);
  // A wrong pass phrase gives bytes that are no zlib stream (its header and
  // check sum catch it): refused, never decoded into garbage.
  // The picture is as long as its head says (a 1-bit picture of at most the
  // widest card): nothing past that is unpacked.
  const auto claim = [](std::span<const std::uint8_t> prefix) -> std::optional<std::size_t> {
    if (prefix.size() < 54) return std::nullopt;
    const auto le = [&](std::size_t at, int n) {
      std::uint32_t v = 0;
      for (int k = n - 1; k >= 0; --k) v = v << 8 | prefix[at + std::size_t(k)];
      return v;
    };
    const std::int64_t width = std::int32_t(le(18, 4)), height = std::int32_t(le(22, 4));
    const std::int64_t picks = height < 0 ? -height : height;
    if (prefix[0] != 'B' || prefix[1] != 'M' || le(28, 2) != 1 || le(30, 4) != 0 || width < 1 || width > MaxCardHooks ||
        picks > MaxCardPicks || le(10, 4) > 4096)
      throw EFileError(ZqcNotACard);
    return std::size_t(le(10, 4)) + (std::size_t(width) + 31) / 32 * 4 * std::size_t(picks);
  };
  TBytes bmp;
  std::size_t used = 0;
  bool unpacked = false;
  try {
    unpacked = CardInflateClaimed(body, 15, 4096, claim, bmp, &used) && used == body.size();
  } catch (const EFileError&) {
    unpacked = false;
  }
  if (!unpacked) throw EFileError("The card file cannot be read: wrong pass phrase or damaged file");
  return CardBitsFromBmp(bmp);
}

// ---- the JC5/JC6 hook zones and function hooks ------------------------------

int JC5FunctionHookCount(const TJacquardMachine& m) {
  const auto& modes = m.LoomModes;
  switch (m.LoomConfiguration) {
    case lcStandard: return 0;
    case lcSulzerSmit: return 48;
    case lcPicanol: return modes[lmPicanol] == 0 ? 32 : 48;
    case lcVamatex: return modes[lmVamatex] == 0 ? 32 : 48;
    case lcSulzerRueti: return modes[lmRueti] == 0 ? 32 : 48;
    case lcPanter: return modes[lmPanter] == 0 ? 16 : 48;
    case lcToyota: return 24;
    // The special layout fills at most the 32 columns of its table.
    case lcSpecialFunctions: return FunctionTableColumns;
    default: return 32;
  }
}

std::vector<TJC5Zone> BuildJC5Zones(const TJacquardMachine& m, int virtualHooks) {
  const bool oneZone = m.CardExportFlags[0] != 0;
  const int n = m.TotalHooks();
  virtualHooks = std::clamp(virtualHooks, 0, n);
  std::vector<TJC5Zone> zones;
  for (int h = 0; h < n; ++h) {
    const bool virtualFunction = m.FunctionsOnRight ? h >= n - virtualHooks : h < virtualHooks;
    const int k = virtualFunction ? int(HookFunction) : HookKindClass(m.HookTypes[std::size_t(h)], oneZone);
    if (zones.empty() || zones.back().KindClass != k) zones.push_back({k, 0, {}});
    ++zones.back().Hooks;
  }
  for (auto& z : zones) z.Label = JC5ZoneLabel(z.KindClass, z.Hooks);
  return zones;
}

TCardBits LayJC5CardOnZones(const TCardRows& builderCard, const std::vector<std::int32_t>& builderColumns,
                            const std::vector<TJC5Zone>& zones) {
  const TJC5Layer layer(builderCard, builderColumns, zones);
  TCardBits c;
  c.Resize(layer.Columns(), layer.Picks());
  for (std::int32_t p = 0; p < c.Picks; ++p) layer.Lay(p, c.Row(p));
  return c;
}

TFunctionHookInsertion::TFunctionHookInsertion(TJacquardMachine& m, int count)
    : m_(m), count_(std::max(count, 0)), right_(m.FunctionsOnRight), hooksInUse_(m.HooksInUse), hookCount_(m.HookCount) {
  if (!count_) return;
  auto& t = m_.HookTypes;
  t.insert(right_ ? t.end() : t.begin(), std::size_t(count_), HookFunction);
  // The table stays one head of HooksInUse hooks for the builder's checks.
  if (m_.HeadCount == 1) m_.HooksInUse += count_;
}

TFunctionHookInsertion::~TFunctionHookInsertion() {
  if (!count_) return;
  auto& t = m_.HookTypes;
  if (right_) t.erase(t.end() - count_, t.end());
  else t.erase(t.begin(), t.begin() + count_);
  m_.HooksInUse = hooksInUse_;
  m_.HookCount = hookCount_;
}

TCardBits ReadBmpCard(std::span<const std::uint8_t> bmp) {
  TDibImage pic;
  if (!pic.LoadFromBitmap(bmp)) throw EFileError("This file is not a card picture");
  // The picture's claim is bounded by the card before a run-length picture
  // is unpacked (which holds the whole picture at its depth).
  CheckCardPictureSize(std::int64_t(pic.GetWidth()), std::int64_t(pic.GetHeight()));
  if (pic.IsCompressed() &&
      (std::uint64_t(pic.GetWidth()) * std::uint64_t(pic.GetBitCount()) / 8 + 4) * std::uint64_t(pic.GetHeight()) > MaxCardPictureBytes)
    throw EFileError(CardPictureTooLarge(pic.GetWidth(), pic.GetHeight()));
  if (pic.IsCompressed() && !pic.DecompressSilently()) throw EFileError("This file is not a card picture");
  TCardBits c;
  c.Resize(pic.GetWidth(), pic.GetHeight());
  const auto nearBlack = [](std::uint32_t rgb) {
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return r * r + g * g + b * b < (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
  };
  const int w = c.Columns, h = c.Picks;
  // Pick 1 is the bottom row, first hook in the high bit.
  if (pic.GetBitCount() == 1) {
    const std::size_t rowBytes = c.RowBytes();
    for (int p = 0; p < h; ++p) {
      const std::uint8_t* row = pic.GetScanLine(h - 1 - p);
      std::uint8_t* out = c.Row(p);
      for (std::size_t k = 0; k < rowBytes; ++k) out[k] = std::uint8_t(~row[k]);
      if (w % 8) out[rowBytes - 1] &= std::uint8_t(0xFF00 >> (w % 8));
    }
    return c;
  }
  if (pic.GetBitCount() == 8 && pic.ColorCount() > 0) {
    // A row at a time, eight pixels to a card byte, each palette entry judged
    // once: a small run-length file can unpack to a hundred million pixels.
    // A card's two colours are neighbours in the palette, so the lowest and
    // highest index in use tell whether it is one.
    std::array<bool, 256> black{};
    for (std::uint32_t i = 0; i < 256; ++i) black[i] = nearBlack(pic.PaletteColor(i));
    const std::size_t rowBytes = c.RowBytes(), width = std::size_t(w);
    std::uint8_t low = 255, high = 0;
    for (int p = 0; p < h; ++p) {
      const std::uint8_t* row = pic.GetScanLine(h - 1 - p);
      WidenIndexRange(row, width, low, high);
      if (high - low > 1) throw EFileError("Card has more than 2 colors !");
      std::uint8_t* out = c.Row(p);
      if (black[low] == black[high]) {
        std::memset(out, black[low] ? 0xFF : 0, rowBytes);
      } else {
        // The row holds only low and high: a hook is lifted where its pixel is the dark one.
        const std::uint8_t dark = black[low] ? low : high;
        const std::uint64_t ones = 0x0101010101010101u, lows = 0x7F7F7F7F7F7F7F7Fu;
        std::size_t k = 0;
        for (; 8 * k + 8 <= width; ++k) {
          std::uint64_t v;
          std::memcpy(&v, row + 8 * k, 8);
          if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
          v ^= ones * dark;
          // 0x80 in each byte that was the dark index, then the eight high bits
          // gathered into one byte, the first pixel's highest.
          const std::uint64_t zero = ~(((v & lows) + lows) | v | lows);
          out[k] = std::uint8_t(((zero >> 7) * 0x8040201008040201u) >> 56);
        }
        if (k < rowBytes) {
          std::uint8_t v = 0;
          for (std::size_t s = 0; s < 8; ++s) v = std::uint8_t(v << 1 | (8 * k + s < width && row[8 * k + s] == dark));
          out[k] = v;
        }
      }
      if (w % 8) out[rowBytes - 1] &= std::uint8_t(0xFF00 >> (w % 8));
    }
    if (high - low + 1 != 2 && !(w == 0 || h == 0)) throw EFileError("Card has more than 2 colors !");
    return c;
  }
  if (pic.GetBitCount() == 4 && pic.ColorCount() > 0) {
    // Two pixels a byte, the first in the high half; each palette entry judged
    // once, and each byte's two pixels looked up at once, four bytes to a card
    // byte: a small run-length file can unpack to a quarter of a billion pixels.
    std::array<bool, 16> black{};
    for (std::uint32_t i = 0; i < 16; ++i) black[i] = nearBlack(pic.PaletteColor(i));
    std::array<std::uint8_t, 256> pair{};
    for (std::size_t b = 0; b < 256; ++b) pair[b] = std::uint8_t((black[b >> 4] ? 2 : 0) | (black[b & 0xF] ? 1 : 0));
    const std::size_t rowBytes = c.RowBytes(), pixelBytes = (std::size_t(w) + 1) / 2;
    for (int p = 0; p < h; ++p) {
      const std::uint8_t* row = pic.GetScanLine(h - 1 - p);
      std::uint8_t* out = c.Row(p);
      const std::uint8_t* two = pair.data();
      std::size_t k = 0;
      for (; 4 * k + 4 <= pixelBytes; ++k, row += 4)
        out[k] = std::uint8_t(two[row[0]] << 6 | two[row[1]] << 4 | two[row[2]] << 2 | two[row[3]]);
      if (k < rowBytes) {
        std::uint8_t v = 0;
        for (std::size_t s = 0; s < 4; ++s) v = std::uint8_t(v << 2 | (4 * k + s < pixelBytes ? pair[row[s]] : 0));
        out[k] = v;
      }
      // The padding half of an odd width's last byte is no hook.
      if (w % 8) out[rowBytes - 1] &= std::uint8_t(0xFF00 >> (w % 8));
    }
    return c;
  }
  std::vector<std::uint8_t> rgb(std::size_t(w) * 3 + 16);
  for (int p = 0; p < h; ++p) {
    pic.RowToRgb24(h - 1 - p, rgb.data());
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* px = rgb.data() + 3 * x;  // blue, green, red
      c.SetLifted(p, x, nearBlack(std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0]));
    }
  }
  return c;
}

TCardBits ReadTiffCard(const std::string& fileName) {
  // libtiff reports its complaints through handlers; the refusal below says enough.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(fileName.c_str(), "r"), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  if (!tif) throw EFileError("This file is not a card picture");
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0) throw EFileError("This file is not a card picture");
  // Sizes come from the file: bounded by the card before anything is allocated.
  CheckCardPictureSize(w, h);
  char message[1024] = {};
  TIFFRGBAImage img{};
  if (!TIFFRGBAImageOK(tif.get(), message) || !TIFFRGBAImageBegin(&img, tif.get(), 0, message))
    throw EFileError("This file is not a card picture");
  const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> imgEnd(&img, [](TIFFRGBAImage* i) { TIFFRGBAImageEnd(i); });
  img.req_orientation = ORIENTATION_TOPLEFT;
  // Read in bands of whole strips (or rows of tiles), top down: the card
  // grows only by what the file really holds. A strip is read whole each
  // time a band reaches into it, so a strip larger than a band is refused.
  std::uint32_t unit = 0;
  if (TIFFIsTiled(tif.get())) TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &unit);
  else TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &unit);
  unit = std::clamp<std::uint32_t>(unit, 1, h);
  constexpr std::uint64_t bandBytes = 32u << 20;
  if (std::uint64_t(unit) * w * 4 > 4 * bandBytes) throw EFileError(CardPictureTooLarge(w, h));
  const std::uint32_t band = unit * std::max<std::uint32_t>(1, std::uint32_t(bandBytes / (std::uint64_t(unit) * w * 4)));
  std::vector<std::uint32_t> raster(std::size_t(w) * std::min(band, h));
  TCardBits c;
  c.Columns = std::int32_t(w);
  const std::size_t rb = c.RowBytes();
  for (std::uint32_t done = 0; done < h;) {
    const std::uint32_t n = std::min(band, h - done);
    img.row_offset = int(done);
    img.col_offset = 0;
    if (!TIFFRGBAImageGet(&img, raster.data(), w, n)) throw EFileError("This file is not a card picture");
    c.Rows.resize(c.Rows.size() + rb * n, 0);
    for (std::uint32_t k = 0; k < n; ++k) {
      // Rows come top first; they are turned into pick order at the end.
      const std::int32_t row = std::int32_t(done + k);
      c.Picks = row + 1;
      const std::uint32_t* px = raster.data() + std::size_t(k) * w;
      for (std::uint32_t x = 0; x < w; ++x) {
        const int r = int(TIFFGetR(px[x])), g = int(TIFFGetG(px[x])), b = int(TIFFGetB(px[x]));
        if (r * r + g * g + b * b < (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b))
          c.SetLifted(row, int(x), true);
      }
    }
    done += n;
  }
  for (std::int32_t p = 0, q = c.Picks - 1; p < q; ++p, --q) std::swap_ranges(c.Row(p), c.Row(p) + rb, c.Row(q));
  return c;
}
