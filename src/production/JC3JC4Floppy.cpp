// The JC3 and JC4 floppies: how the picks become a bit stream in the hook
// order of each machine, how the stream is cut over floppies behind their
// header sectors, and how the import gathers it back. Numbers in the JC4
// headers are high byte first; the JC3 header is text.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "platform/TextCodec.h"
#include "production/CardFiles.h"
#include "production/DirDisk.h"
#include "production/JacquardMachine.h"

namespace {

constexpr std::uint8_t FloppyFill = 0xF6;
constexpr std::int32_t JC3HeadHooks = 1344;
// The data of a full floppy with one head: 8512 picks of 1344 / 8 = 168 bytes.
constexpr std::size_t JC3ReaderFloppyBytes = 1430016;
// As the card builder: no card of more hook-picks is made or read.
constexpr std::int64_t FloppyMaxCardCells = std::int64_t(1) << 30;
// Padded with blanks because the header writer copies 31 bytes from it whatever its text.
constexpr const char* JC4FloppyTitle = "ZELMORA JC4 FLOPPY             ";

// A text field of the given width in the header's code page, cut or padded.
void FloppyPutText(TBytes& image, std::size_t at, std::size_t width, const std::string& utf8, char pad = ' ') {
  // Converted before cutting, as the width counts bytes of the code page and not of UTF-8.
  std::string s = Utf8ToAnsi(utf8);
  s.resize(std::min(s.size(), width));
  s.append(width - s.size(), pad);
  std::memcpy(image.data() + at, s.data(), width);
}

// Zero-padded to the width: 7 in width 2 gives "07". A longer number is not cut here, so callers
// have to keep values within their field.
std::string FloppyDigits(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, v);
  return buf;
}

// Reads up to the first zero byte or the full width. Padding blanks stay in the result, and the
// caller must have checked that the field lies inside the data.
std::string FloppyText(std::span<const std::uint8_t> f, std::size_t at, std::size_t width) {
  std::string s(reinterpret_cast<const char*>(f.data() + at), width);
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return AnsiToUtf8(s);
}

// A decimal field, spaces allowed around it; -1 when it is not a number.
long long FloppyNumber(std::span<const std::uint8_t> f, std::size_t at, std::size_t width) {
  long long v = 0;
  bool digits = false;
  for (std::size_t i = at; i < at + width; ++i) {
    const char c = char(f[i]);
    if (c >= '0' && c <= '9') {
      // Checked before the multiplication, so the value stays far below overflow however many
      // digits the field has.
      if (v > 100000000) return -1;
      v = v * 10 + (c - '0');
      digits = true;
    } else if (c != ' ' && c != '\0') {
      return -1;
    }
  }
  return digits ? v : -1;
}

// Two bytes 05 40 give 0x0540 = 1344. At most 4 bytes fit the result.
std::uint32_t FloppyBigEndian(std::span<const std::uint8_t> f, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | f[at + std::size_t(i)];
  return v;
}

// Fills the field from its last byte backwards, taking the low byte of v each time; higher bytes
// that do not fit are dropped.
void FloppyPutBigEndian(TBytes& image, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) image[at + std::size_t(i)] = std::uint8_t(v);
}

// Bits count from the low end of each byte: bit 10 is mask 4 in byte 1. Bits are set and never
// cleared, so the stream must start zeroed.
void FloppyPutBit(TBytes& stream, std::size_t bit) { stream[bit / 8] |= std::uint8_t(1u << (bit % 8)); }
bool FloppyBit(const std::uint8_t* row, std::size_t bit) { return (row[bit / 8] >> (bit % 8)) & 1; }

// The card of a floppy stream: a row of hooks / 8 bytes a pick, bit k for
// hook order[k]. As in a fresh picture every hook starts raised (pixel 0); a
// set bit lets it down.
TCardBits FloppyStreamCard(const std::vector<std::uint8_t>& stream, std::int32_t hooks, std::int32_t picks,
                           const std::vector<std::int32_t>& order) {
  TCardBits card;
  card.Resize(hooks, picks);
  const std::size_t rowBytes = std::size_t(hooks) / 8;
  std::fill(card.Rows.begin(), card.Rows.end(), std::uint8_t(0xFF));
  for (std::int32_t p = 0; p < picks; ++p) {
    const std::size_t at = std::size_t(p) * rowBytes;
    // A stream that ends early leaves the remaining picks raised; the card readers refuse an
    // incomplete card before they get here.
    if (at + rowBytes > stream.size()) break;
    const std::uint8_t* row = stream.data() + at;
    // Hooks that the order does not name keep their raised start value.
    for (std::size_t k = 0; k < order.size(); ++k)
      if (FloppyBit(row, k)) card.SetLifted(p, order[k], false);
  }
  return card;
}

// Bit k of a pick's row is hook order[k]; the bit is 1 where the hook stays down.
TBytes FloppyPack(const TCardBits& card, const std::vector<std::int32_t>& order) {
  // Needs a hook count divisible by 8; the two Pack functions check that before calling.
  const std::size_t rowBytes = std::size_t(card.Columns) / 8;
  TBytes stream(rowBytes * std::size_t(card.Picks));
  for (std::int32_t p = 0; p < card.Picks; ++p) {
    // Counted in bits, so each pick starts on a byte boundary.
    const std::size_t base = std::size_t(p) * rowBytes * 8;
    for (std::size_t k = 0; k < order.size(); ++k)
      if (!card.Lifted(p, order[k])) FloppyPutBit(stream, base + k);
  }
  return stream;
}

// The JC4 grid: row by row of the depth, then the 8 columns of a group,
// then the groups.
std::vector<std::int32_t> JC4Order(std::int32_t hooks, std::int32_t depth) {
  // Position k of the result holds the hook that bit k stands for. With 3072 hooks, 32 deep, there
  // are 12 groups: bits 0 to 11 are hooks 0, 256, 512 and so on, bit 12 is hook 32, and bit 96
  // starts the next row with hook 1. Hooks beyond the last whole group are not listed.
  std::vector<std::int32_t> order;
  order.reserve(std::size_t(hooks));
  const std::int32_t groups = hooks / (8 * depth);
  for (std::int32_t r = 0; r < depth; ++r)
    for (std::int32_t c = 0; c < 8; ++c)
      for (std::int32_t g = 0; g < groups; ++g) order.push_back(g * 8 * depth + c * depth + r);
  return order;
}

// The JC3 grid: the same within each head of 1344 hooks, head after head.
std::vector<std::int32_t> JC3Order(std::int32_t hooks, std::int32_t depth) {
  std::vector<std::int32_t> order;
  order.reserve(std::size_t(hooks));
  // 1344 / (8 x 14) = 12 groups a head: bits 0 to 11 are hooks 0, 112 up to 1232, bit 12 is hook
  // 14, and bit 1344 is hook 1344, the first of the second head.
  const std::int32_t groups = JC3HeadHooks / (8 * depth);
  for (std::int32_t h = 0; h < hooks / JC3HeadHooks; ++h)
    for (std::int32_t r = 0; r < depth; ++r)
      for (std::int32_t c = 0; c < 8; ++c)
        for (std::int32_t g = 0; g < groups; ++g) order.push_back(h * JC3HeadHooks + g * 8 * depth + c * depth + r);
  return order;
}

// Byte 0 year - 1980, then month, day, day of the week, hour and minute
// packed from the high bit of byte 1.
std::uint32_t JC4TimeStamp(const TFloppyTime& t) {
  // A year before 1980 is stored as 0. The clamps here and below keep each value inside its own
  // bits, so that a bad clock value cannot spill into the neighbouring field.
  const std::uint32_t year = std::uint32_t(std::clamp(t.Year - 1980, 0, 255));
  // Month takes bits 19 to 22, day 14 to 18, day of the week 11 to 13, hour 6 to 10 and minute 0
  // to 5. Month 3, day 5, weekday 2, 14:30 gives 0x19539E.
  const std::uint32_t packed = std::uint32_t(std::clamp(t.Month, 1, 12)) << 19 | std::uint32_t(std::clamp(t.Day, 1, 31)) << 14 |
                               std::uint32_t(std::clamp(t.DayOfWeek, 0, 6)) << 11 |
                               std::uint32_t(std::clamp(t.Hour, 0, 23)) << 6 | std::uint32_t(std::clamp(t.Minute, 0, 59));
  return year << 24 | packed;
}

// Month-day-year with two digits each, 8 characters, which is the width of the header's date
// fields. The second remainder keeps the year part from going negative.
std::string JC3Date(const TFloppyTime& t) {
  return FloppyDigits(t.Month, 2) + "-" + FloppyDigits(t.Day, 2) + "-" + FloppyDigits(((t.Year % 100) + 100) % 100, 2);
}

// Does not return: the parsers read on after a failed check's call as if the check had held.
void FloppyRefuse(const std::string& why) { throw EFileError(why); }

}  // namespace

// The grid depth by which a card is read back. Bit 2 of the flags asks for 32, but is followed
// only where 8 x 32 divides the hooks, so 4032 hooks ignore it.
std::int32_t JC4Grouping(std::int32_t hooks, std::uint8_t flags) {
  // The directory names only the 32-deep grid; every other card is read by its hook count.
  if ((flags & 2) && hooks % (8 * 32) == 0) return 32;
  std::int32_t g = 14;
  switch (hooks) {
    case 896: case 1536: case 3072: case 4032: case 4608: case 5376: case 6144: g = 16; break;
    case 9216: case 12288: g = 32; break;
    default: break;
  }
  // 4032 hooks make no whole groups of 8 x 16: only the 14-deep grid holds them all.
  return hooks % (8 * g) != 0 && hooks % (8 * 14) == 0 ? 14 : g;
}

// Returns the reason for refusal, or nothing when the card can be written. The divisibility test
// comes first, so a depth of 0 never reaches a division.
std::optional<std::string> CheckJC4Card(std::int32_t hooks, std::int32_t depth, std::int32_t picks) {
  if (depth < 1 || hooks < 1 || hooks % (8 * depth) != 0)
    return "A JC4 card needs a whole number of hook groups: " + std::to_string(hooks) + " hooks do not divide into groups of 8 x " +
           std::to_string(depth) + " (the hook grid's depth).";
  // Asks for the depth the reader would pick without a flag. Any other depth would be read back in
  // the wrong hook order; 32 is let through because the directory entry can name it.
  if (const std::int32_t g = JC4Grouping(hooks, 0); depth != 32 && depth != g)
    return "The JC4 reads a card of " + std::to_string(hooks) + " hooks in a grid " + std::to_string(g) +
           " deep (or 32 deep when told so), not " + std::to_string(depth) + " (the hook grid's depth).";
  // The directory keeps the hook count in two bytes.
  if (hooks > 65535) return "A JC4 card takes at most 65535 hooks, not " + std::to_string(hooks) + ".";
  // Worked out in 64 bits, with a negative pick count taken as 0. The result is rounded up to
  // whole floppies, whose number has one byte in the header.
  const std::uint64_t bytes = std::uint64_t(hooks) / 8 * std::uint64_t(std::max(picks, 0));
  if ((bytes + JC4FloppyDataBytes - 1) / JC4FloppyDataBytes > 255) return "A JC4 card takes at most 255 floppies.";
  return std::nullopt;
}

std::optional<std::string> CheckJC3Card(std::int32_t hooks, std::int32_t depth, std::int32_t picks) {
  // This has to come before the floppy count below: JC3PicksPerFloppy gives 0 for any other hook
  // count, and the division would fail.
  if (hooks % JC3HeadHooks != 0 || hooks < JC3HeadHooks || hooks > 6 * JC3HeadHooks || depth != 14)
    return "A JC3 card needs heads of 1344 hooks (1 to 6 heads, " + std::to_string(hooks) +
           " hooks here) and a hook grid 14 deep (" + std::to_string(depth) + " here).";
  // The header writes the floppy number and count with two digits each.
  if ((picks + JC3PicksPerFloppy(hooks) - 1) / JC3PicksPerFloppy(hooks) > 99) return "A JC3 card takes at most 99 floppies.";
  return std::nullopt;
}

// Whole picks that one floppy takes, by number of heads; 0 when the hooks are not 1 to 6 whole
// heads. Writer and reader both cut by this table, so a change to it makes floppies already
// written unreadable.
std::int32_t JC3PicksPerFloppy(std::int32_t hooks) {
  static constexpr std::int32_t perHeads[] = {8512, 4256, 2816, 2128, 1664, 1408};
  if (hooks % JC3HeadHooks != 0 || hooks < JC3HeadHooks || hooks > 6 * JC3HeadHooks) return 0;
  return perHeads[hooks / JC3HeadHooks - 1];
}

TCardBits CardBitsFromJC3JC4Picture(const TDibImage& picture) {
  if (!picture.IsValid() || picture.GetBitCount() != 8) throw EWeaveError("The card picture is not an 8-bit picture");
  TCardBits c;
  c.Resize(picture.GetWidth(), picture.GetHeight());
  for (std::int32_t p = 0; p < c.Picks; ++p) {
    const std::uint8_t* row = picture.GetScanLine(p);
    // Picture row p is pick p and column x is hook x; pixel 0 means lifted.
    for (std::int32_t x = 0; x < c.Columns; ++x)
      if (row[x] == 0) c.SetLifted(p, x, true);
  }
  return c;
}

TBytes PackJC4CardStream(const TCardBits& card, std::int32_t depth) {
  // Throws before packing, so the hook order below is known to cover the whole card.
  if (auto why = CheckJC4Card(card.Columns, depth, card.Picks)) throw ERefusedValue(*why);
  return FloppyPack(card, JC4Order(card.Columns, depth));
}

TBytes PackJC3CardStream(const TCardBits& card, std::int32_t depth) {
  if (auto why = CheckJC3Card(card.Columns, depth, card.Picks)) throw ERefusedValue(*why);
  return FloppyPack(card, JC3Order(card.Columns, depth));
}

std::vector<TBytes> BuildJC4FloppyImages(const TCardBits& card, std::int32_t depth, const std::string& name,
                                         const TFloppyTime& when) {
  const TBytes stream = PackJC4CardStream(card, depth);
  // Rounded up, and at least 1, so a card without picks still gives a floppy with its directory.
  const std::size_t n = std::max<std::size_t>(1, (stream.size() + JC4FloppyDataBytes - 1) / JC4FloppyDataBytes);
  const std::uint32_t stamp = JC4TimeStamp(when);
  std::vector<TBytes> images;
  for (std::size_t k = 0; k < n; ++k) {
    TBytes image(FloppyBytes, 0);
    // The header area stays zero and the fill covers the data area, including what the last
    // floppy's share leaves free.
    std::fill(image.begin() + std::ptrdiff_t(JC4FloppyDataOffset), image.end(), FloppyFill);
    image[0] = 'C';
    std::memcpy(image.data() + 1, JC4FloppyTitle, 31);
    // Floppy number from 1, then the number of floppies; ParseJC4FloppyDirectory refuses a number
    // of 0 or one above the count.
    image[33] = std::uint8_t(k + 1);
    image[34] = std::uint8_t(n);
    // The number of directory entries the parser will read.
    image[35] = 1;
    const std::size_t from = k * JC4FloppyDataBytes;
    // The inner minimum keeps the unsigned subtraction from wrapping below zero.
    const std::size_t share = std::min(JC4FloppyDataBytes, stream.size() - std::min(stream.size(), from));
    // Index of the last sector in use, counted from 0 and including the header sectors. It is then
    // split at 36 sectors a cylinder and 18 a side: index 100 gives cylinder 2, head 1, sector 11,
    // sectors being counted from 1.
    const std::size_t lastSector = (share + JC4FloppyDataOffset + FloppySectorBytes - 1) / FloppySectorBytes - 1;
    image[36] = std::uint8_t(lastSector / 36);
    image[37] = std::uint8_t(lastSector / 18 % 2);
    image[38] = std::uint8_t(lastSector % 18 + 1);
    image[40] = 79;
    image[41] = 1;
    image[42] = 18;
    // The card's directory entry.
    const std::size_t e = 512;
    FloppyPutBigEndian(image, e + 0, std::uint32_t(card.Columns), 2);
    FloppyPutText(image, e + 2, 16, name);
    // Without this flag a 3072-hook card packed 32 deep would be read back 16 deep.
    image[e + 19] = depth == 32 ? 2 : 0;
    // The size of the whole card and not of this floppy's share, repeated on each floppy.
    FloppyPutBigEndian(image, e + 20, std::uint32_t(stream.size()), 4);
    FloppyPutBigEndian(image, e + 26, stamp, 4);
    FloppyPutBigEndian(image, e + 30, stamp, 4);
    // Cylinder, head and sector where the data starts. The reader takes its start from these three
    // bytes, so they must agree with JC4FloppyDataOffset, where the stream is copied.
    image[e + 34] = 0;
    image[e + 35] = 1;
    image[e + 36] = 1;
    std::copy_n(stream.begin() + std::ptrdiff_t(from), share, image.begin() + std::ptrdiff_t(JC4FloppyDataOffset));
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<TBytes> BuildJC3FloppyImages(const TCardBits& card, std::int32_t depth, const std::string& name,
                                         const TFloppyTime& when) {
  const TBytes stream = PackJC3CardStream(card, depth);
  // Not 0 here, as PackJC3CardStream has already refused other hook counts.
  const std::int32_t R = JC3PicksPerFloppy(card.Columns);
  const std::size_t rowBytes = std::size_t(card.Columns) / 8;
  const int n = std::max(1, (card.Picks + R - 1) / R);
  const std::string date = JC3Date(when);
  std::vector<TBytes> images;
  for (int k = 0; k < n; ++k) {
    TBytes image(FloppyBytes, FloppyFill);
    // The reverse of the JC4 image: filled throughout, then the header area is zeroed so that gaps
    // between its text fields read as zero bytes.
    std::fill_n(image.begin(), JC3FloppyDataOffset, std::uint8_t(0));
    image[0] = 'B';
    FloppyPutText(image, 1, 4, std::to_string(card.Columns));
    FloppyPutText(image, 5, 16, name);
    FloppyPutText(image, 21, 6, FloppyDigits(card.Picks, 6));
    FloppyPutText(image, 27, 5, "32800");
    FloppyPutText(image, 32, 8, date);
    FloppyPutText(image, 41, 8, date);
    // Like "01/03". The parser looks for the slash at byte 51 and for the two numbers on either
    // side of it.
    FloppyPutText(image, 49, 5, FloppyDigits(k + 1, 2) + "/" + FloppyDigits(n, 2));
    FloppyPutText(image, 54, 12, name);
    const std::int32_t first = k * R;
    // A floppy holds whole picks: 10000 picks with one head give 8512 on the first and 1488 on the
    // second.
    const std::int32_t picks = std::min(R, card.Picks - first);
    FloppyPutText(image, 66, 4, FloppyDigits(picks, 4));
    std::copy_n(stream.begin() + std::ptrdiff_t(std::size_t(first) * rowBytes), std::size_t(picks) * rowBytes,
                image.begin() + std::ptrdiff_t(JC3FloppyDataOffset));
    images.push_back(std::move(image));
  }
  return images;
}

int JC4LastCylinder(std::span<const std::uint8_t> image) {
  // An image too short to hold the byte counts as used to the last cylinder; a larger value in the
  // header is held to the disk's range.
  if (image.size() < 37) return FloppyCylinders - 1;
  return std::min<int>(image[36], FloppyCylinders - 1);
}

TBytes CompressFloppyImage(std::span<const std::uint8_t> image) {
  // Room for the worst case; compress2 replaces size with the real length, to which the buffer is
  // then cut.
  uLongf size = compressBound(uLong(image.size()));
  TBytes out(size);
  if (compress2(out.data(), &size, image.data(), uLong(image.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw EWeaveError("The floppy image could not be compressed");
  out.resize(size);
  return out;
}

TBytes InflateFloppyImage(std::span<const std::uint8_t> file) {
  TBytes image(FloppyBytes);
  uLongf size = uLongf(image.size());
  uLong used = uLong(file.size());
  // The buffer is exactly one floppy long: a longer image fails in zlib for want of room, and a
  // shorter one fails the size comparison.
  if (uncompress2(image.data(), &size, file.data(), &used) != Z_OK || size != FloppyBytes)
    FloppyRefuse("This is not a floppy image file");
  return image;
}

std::string FloppyImageFileName(const std::string& chosen, int floppy, int floppies) {
  if (floppies <= 1) return chosen;
  // Drops the last 4 characters whatever they are, so the name should end in a three-letter
  // extension: "card.flp" as the first of 3 becomes "card-D1-3.flp".
  const std::string stem = chosen.substr(0, chosen.size() - std::min<std::size_t>(chosen.size(), 4));
  return stem + "-D" + std::to_string(floppy + 1) + "-" + std::to_string(floppies) + ".flp";
}

// ---- reading back ---------------------------------------------------------

TFloppyCardKind FloppyCardKind(std::span<const std::uint8_t> floppy) {
  // Goes by the first byte alone; the parsers check the rest of the header.
  if (floppy.empty()) return TFloppyCardKind::None;
  if (floppy[0] == 'B') return TFloppyCardKind::JC3;
  if (floppy[0] == 'C') return TFloppyCardKind::JC4;
  return TFloppyCardKind::None;
}

TJC3FloppyHeader ParseJC3FloppyHeader(std::span<const std::uint8_t> f) {
  if (f.size() < JC3FloppyDataOffset || f[0] != 'B') FloppyRefuse("This is not a JC3 floppy");
  TJC3FloppyHeader h;
  const long long hooks = FloppyNumber(f, 1, 4), picks = FloppyNumber(f, 21, 6);
  const long long number = FloppyNumber(f, 49, 2), count = FloppyNumber(f, 52, 2);
  // FloppyNumber's -1 for an unreadable field falls outside these ranges, so damaged text is
  // refused here as well. Hooks in whole bytes and at least one pick are what the card reader's
  // divisions rely on.
  if (hooks < 8 || hooks % 8 != 0 || picks < 1 || picks > MaxCardPicks || hooks * picks > FloppyMaxCardCells || f[51] != '/' ||
      number < 1 || count < number)
    FloppyRefuse("The header of this JC3 floppy is damaged");
  h.Hooks = std::int32_t(hooks);
  h.Picks = std::int32_t(picks);
  h.Floppy = int(number);
  h.Floppies = int(count);
  h.Name = FloppyText(f, 5, 16);
  h.ShortName = FloppyText(f, 54, 12);
  // An unreadable value becomes 0 rather than a refusal, as TJC3CardReader works out each floppy's
  // share without it.
  h.FloppyPicks = std::int32_t(std::max(0LL, FloppyNumber(f, 66, 4)));
  return h;
}

// Cards of these hook counts are read in plain hook order. All are below 112, so a grid 14 deep
// would not have a single whole group for them.
bool TJC4DirectoryEntry::FunctionCard() const {
  static constexpr std::int32_t functionHooks[] = {32, 48, 56, 64, 72, 80, 88, 96};
  return std::find(std::begin(functionHooks), std::end(functionHooks), Hooks) != std::end(functionHooks);
}

// Up to 8 cards give 2 cylinders, 9 to 16 give 3.
int JC4DirectoryCylinders(int cards) { return std::max(cards - 1, 0) / 8 + 2; }

TJC4FloppyDirectory ParseJC4FloppyDirectory(std::span<const std::uint8_t> f) {
  if (f.size() < 512 || f[0] != 'C') FloppyRefuse("This is not a JC4 floppy");
  TJC4FloppyDirectory d;
  d.Floppy = f[33];
  d.Floppies = f[34];
  const int n = f[35];
  if (d.Floppy < 1 || d.Floppies < d.Floppy) FloppyRefuse("The header of this JC4 floppy is damaged");
  // Entries are 64 bytes each from byte 512. The length is checked for all of them before the
  // first is read.
  if (f.size() < 512 + std::size_t(n) * 64) FloppyRefuse("The directory of this JC4 floppy is cut short");
  for (int k = 0; k < n; ++k) {
    const std::size_t e = 512 + std::size_t(k) * 64;
    TJC4DirectoryEntry c;
    c.Hooks = std::int32_t(FloppyBigEndian(f, e, 2));
    c.Name = FloppyText(f, e + 2, 16);
    c.Flags = f[e + 19];
    c.Size = FloppyBigEndian(f, e + 20, 4);
    c.Cylinder = f[e + 34];
    c.Head = f[e + 35];
    c.Sector = f[e + 36];
    // One bad entry refuses the whole directory, so callers can use any listed card without
    // checking it again.
    if (c.Hooks < 8 || c.Hooks % 8 != 0 || c.Size == 0 || c.Picks() < 1 || c.Picks() > MaxCardPicks ||
        std::int64_t(c.Hooks) * c.Picks() > FloppyMaxCardCells || c.Sector < 1 || c.StartOffset() >= FloppyBytes)
      FloppyRefuse("The directory of this JC4 floppy is damaged");
    d.Cards.push_back(std::move(c));
  }
  return d;
}

TJC3CardReader::TJC3CardReader(const TJC3FloppyHeader& first)
    : hooks_(first.Hooks), picks_(first.Picks), needed_(std::size_t(first.Hooks) / 8 * std::size_t(first.Picks)) {
  // Each floppy holds whole picks: R of them where the heads are known.
  const std::int32_t R = JC3PicksPerFloppy(hooks_);
  // Hook counts that are not 1 to 6 whole heads have no entry in the table and take the fixed byte
  // count instead.
  perFloppy_ = R > 0 ? std::size_t(R) * std::size_t(hooks_) / 8 : JC3ReaderFloppyBytes;
  stream_.reserve(needed_);
}

// Appends in the order of the calls without looking at the floppy's number, so the caller must add
// them from the first to the last. Images without data and those after the card is complete are
// ignored.
void TJC3CardReader::Add(std::span<const std::uint8_t> floppy) {
  if (floppy.size() <= JC3FloppyDataOffset || Complete()) return;
  // The smallest of a floppy's share, what the card still lacks and what the image holds. For
  // 10000 picks with one head the second floppy gives 249984 bytes, and the fill behind them is
  // left out.
  const std::size_t take = std::min({perFloppy_, needed_ - stream_.size(), floppy.size() - JC3FloppyDataOffset});
  stream_.insert(stream_.end(), floppy.begin() + std::ptrdiff_t(JC3FloppyDataOffset),
                 floppy.begin() + std::ptrdiff_t(JC3FloppyDataOffset + take));
}

TCardBits TJC3CardReader::Card() const {
  // A card whose floppies did not all come is refused, never shown with blank picks.
  if (!Complete()) throw EFileError(CardNotWholeMessage(picks_ - std::int64_t(stream_.size() / (std::size_t(hooks_) / 8)), picks_));
  // The order covers whole heads, 14 deep; hooks beyond the last whole head stay raised.
  return FloppyStreamCard(stream_, hooks_, picks_, JC3Order(hooks_ / JC3HeadHooks * JC3HeadHooks, 14));
}

// The index is kept because Add looks the card up again in each floppy's own directory.
TJC4CardReader::TJC4CardReader(const TJC4DirectoryEntry& entry, int entryIndex)
    : entry_(entry), index_(entryIndex), needed_(std::size_t(entry.Hooks) / 8 * std::size_t(entry.Picks())) {
  stream_.reserve(needed_);
}

void TJC4CardReader::Add(std::span<const std::uint8_t> floppy) {
  if (Complete()) return;
  const TJC4FloppyDirectory d = ParseJC4FloppyDirectory(floppy);
  if (index_ < 0 || index_ >= int(d.Cards.size())) FloppyRefuse("This JC4 floppy does not hold the card");
  // The start can differ between floppies, so it comes from this one's directory; the size needed
  // stays that of the entry given at construction.
  const std::uint64_t start = d.Cards[std::size_t(index_)].StartOffset();
  if (start >= floppy.size()) return;
  const std::size_t take = std::min({JC4FloppyDataBytes, needed_ - stream_.size(), floppy.size() - std::size_t(start)});
  stream_.insert(stream_.end(), floppy.begin() + std::ptrdiff_t(start), floppy.begin() + std::ptrdiff_t(start + take));
}

TCardBits TJC4CardReader::Card() const {
  const std::int32_t hooks = entry_.Hooks, picks = entry_.Picks();
  if (!Complete()) throw EFileError(CardNotWholeMessage(picks - std::int64_t(stream_.size() / (std::size_t(hooks) / 8)), picks));
  std::vector<std::int32_t> order;
  if (entry_.FunctionCard()) {
    for (std::int32_t h = 0; h < hooks; ++h) order.push_back(h);
  } else {
    // The flags carry the 32-deep case; otherwise the hook count decides, as CheckJC4Card assumed
    // when the card was written.
    order = JC4Order(hooks, JC4Grouping(hooks, entry_.Flags));
  }
  return FloppyStreamCard(stream_, hooks, picks, order);
}

TCardBits ReadJC3FloppyCard(const std::vector<TBytes>& floppies) {
  if (floppies.empty()) FloppyRefuse("This is not a JC3 floppy");
  // Pick and hook counts come from the first floppy, and the later headers are not compared with
  // it. The list must be in floppy order.
  TJC3CardReader reader(ParseJC3FloppyHeader(floppies.front()));
  for (const TBytes& f : floppies) reader.Add(f);
  return reader.Card();
}

// The entry counts from 0 and is checked before it indexes the directory.
TCardBits ReadJC4FloppyCard(const std::vector<TBytes>& floppies, int entry) {
  if (floppies.empty()) FloppyRefuse("This is not a JC4 floppy");
  const TJC4FloppyDirectory d = ParseJC4FloppyDirectory(floppies.front());
  if (entry < 0 || entry >= int(d.Cards.size())) FloppyRefuse("This JC4 floppy does not hold the card");
  TJC4CardReader reader(d.Cards[std::size_t(entry)], entry);
  for (const TBytes& f : floppies) reader.Add(f);
  return reader.Card();
}
