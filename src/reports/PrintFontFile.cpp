// Big-endian tables read with every offset checked against the table; a
// subtable that points outside it makes the whole table unreadable.
#include "reports/PrintFontFile.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using TBytes = std::vector<std::uint8_t>;

// The two neighbouring Unicode blocks CJK Radicals Supplement and Kangxi Radicals, taken as one
// range.
constexpr std::uint32_t FirstRadical = 0x2E80, LastRadical = 0x2FDF;

bool IsRadical(std::uint32_t c) { return c >= FirstRadical && c <= LastRadical; }

// A view that does not own its bytes. A read that would pass the end gives nothing, so a caller
// may dereference a result only after a check that covers it.
struct TBigEndian {
  std::span<const std::uint8_t> Bytes;
  // Compares by subtraction because at + count could overflow for a huge count.
  bool Fits(std::size_t at, std::size_t count) const { return at <= Bytes.size() && count <= Bytes.size() - at; }
  std::optional<std::uint16_t> U16(std::size_t at) const {
    if (!Fits(at, 2)) return std::nullopt;
    return std::uint16_t(Bytes[at] << 8 | Bytes[at + 1]);
  }
  std::optional<std::uint32_t> U32(std::size_t at) const {
    if (!Fits(at, 4)) return std::nullopt;
    return std::uint32_t(Bytes[at]) << 24 | std::uint32_t(Bytes[at + 1]) << 16 | std::uint32_t(Bytes[at + 2]) << 8 | Bytes[at + 3];
  }
};

// The Put functions overwrite bytes that must already exist; the Append functions grow the buffer.
void Put16(TBytes& out, std::size_t at, std::uint16_t v) {
  out[at] = std::uint8_t(v >> 8);
  out[at + 1] = std::uint8_t(v);
}
void Put32(TBytes& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = std::uint8_t(v >> (24 - 8 * k));
}
void Append16(TBytes& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}
void Append32(TBytes& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(v >> (24 - 8 * k)));
}

struct TCmapRecord {
  std::uint16_t Platform = 0, Encoding = 0;
  std::uint32_t Offset = 0;
};

// The subtable at offset, its bytes bounded by its own length.
std::optional<std::span<const std::uint8_t>> Subtable(std::span<const std::uint8_t> cmap, std::uint32_t offset) {
  const TBigEndian be{cmap};
  const auto format = be.U16(offset);
  if (!format) return std::nullopt;
  std::optional<std::uint32_t> length;
  // Where the length stands depends on the format: 16 bits at byte 2 in the older ones, 32 bits at
  // byte 4 in the wide ones and 32 bits at byte 2 in format 14. An unknown format has no known
  // length and is refused.
  switch (*format) {
    case 0: case 2: case 4: case 6: length = be.U16(offset + 2); break;
    case 8: case 10: case 12: case 13: length = be.U32(offset + 4); break;
    case 14: length = be.U32(offset + 2); break;
    default: return std::nullopt;
  }
  if (!length || !be.Fits(offset, *length)) return std::nullopt;
  return cmap.subspan(offset, *length);
}

// Succeeds only when Subtable gives a result for each record. The callers rely on that and
// dereference Subtable for these offsets without asking again.
std::optional<std::vector<TCmapRecord>> CmapRecords(std::span<const std::uint8_t> cmap) {
  const TBigEndian be{cmap};
  const auto count = be.U16(2);
  if (!count) return std::nullopt;
  std::vector<TCmapRecord> records;
  for (std::size_t k = 0; k < *count; ++k) {
    const auto platform = be.U16(4 + 8 * k), encoding = be.U16(6 + 8 * k);
    const auto offset = be.U32(8 + 8 * k);
    if (!platform || !encoding || !offset || !Subtable(cmap, *offset)) return std::nullopt;
    records.push_back({*platform, *encoding, *offset});
  }
  return records;
}

// Byte positions of the four parallel arrays, counted from the start of the subtable.
struct TFormat4 {
  std::size_t Segments = 0;
  std::size_t Ends = 14, Starts = 0, Deltas = 0, RangeOffsets = 0;
};

std::optional<TFormat4> Format4Layout(std::span<const std::uint8_t> sub) {
  const TBigEndian be{sub};
  const auto twice = be.U16(6);
  if (!twice || *twice % 2 != 0) return std::nullopt;
  TFormat4 f;
  f.Segments = *twice / 2;
  // The extra 2 skips a padding word after the end codes. With two segments the arrays start at
  // 14, 20, 24 and 28.
  f.Starts = f.Ends + 2 * f.Segments + 2;
  f.Deltas = f.Starts + 2 * f.Segments;
  f.RangeOffsets = f.Deltas + 2 * f.Segments;
  // The range offsets come last, so when they fit, the other three arrays fit too and can be read
  // without further checks.
  if (!be.Fits(f.RangeOffsets, 2 * f.Segments)) return std::nullopt;
  return f;
}

// Where a format 4 segment's glyph of c is kept: 0 for the segment's delta.
std::optional<std::size_t> Format4GlyphSlot(std::span<const std::uint8_t> sub, const TFormat4& f, std::size_t k, std::uint32_t c) {
  const TBigEndian be{sub};
  const std::uint16_t start = *be.U16(f.Starts + 2 * k), rangeOffset = *be.U16(f.RangeOffsets + 2 * k);
  if (rangeOffset == 0) return std::size_t(0);
  // The range offset counts from its own position in the file. With the array at 28, segment 0, a
  // range offset of 4 and c three past start, the slot is 28 + 4 + 6 = 38. A real slot is never 0,
  // as it lies behind the header, so 0 can stand for the delta case. c must not be below start.
  const std::size_t slot = f.RangeOffsets + 2 * k + rangeOffset + 2 * (c - start);
  if (!be.Fits(slot, 2)) return std::nullopt;
  return slot;
}

// Every code point of a format 4 or 12 subtable with its glyph (glyph 0 left out).
std::optional<std::map<std::uint32_t, std::uint32_t>> SubtableMap(std::span<const std::uint8_t> sub) {
  const TBigEndian be{sub};
  std::map<std::uint32_t, std::uint32_t> map;
  const std::uint16_t format = *be.U16(0);
  if (format == 4) {
    const auto f = Format4Layout(sub);
    if (!f) return std::nullopt;
    for (std::size_t k = 0; k < f->Segments; ++k) {
      const std::uint16_t end = *be.U16(f->Ends + 2 * k), start = *be.U16(f->Starts + 2 * k), delta = *be.U16(f->Deltas + 2 * k);
      // c is wider than 16 bits, so the loop also ends for a segment reaching 0xFFFF. That code
      // point itself, used by the closing segment, is left out.
      for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
        const auto slot = Format4GlyphSlot(sub, *f, k, c);
        if (!slot) return std::nullopt;
        // Sums wrap at 16 bits: code 65 with delta 65508 gives 65573, which is glyph 37. A glyph
        // read from a slot gets the delta too, unless it is 0, which means no glyph.
        std::uint32_t g = *slot == 0 ? (c + delta) & 0xFFFF : *be.U16(*slot);
        if (*slot != 0 && g != 0) g = (g + delta) & 0xFFFF;
        if (g != 0) map[c] = g;
      }
    }
    return map;
  }
  if (format == 12) {
    const auto groups = be.U32(12);
    // Each group takes 12 bytes from byte 16 on. Format12Without reads the same groups unchecked
    // and depends on this test having passed first.
    if (!groups || !be.Fits(16, std::size_t(*groups) * 12)) return std::nullopt;
    for (std::size_t k = 0; k < *groups; ++k) {
      const std::uint32_t first = *be.U32(16 + 12 * k), last = *be.U32(20 + 12 * k), glyph = *be.U32(24 + 12 * k);
      // The upper limit is the last Unicode code point; it also keeps a damaged group from running
      // through billions of values.
      if (last < first || last > 0x10FFFF) return std::nullopt;
      for (std::uint32_t c = first; c <= last; ++c)
        if (glyph + (c - first) != 0) map[c] = glyph + (c - first);
    }
    return map;
  }
  // Other formats count as empty rather than unreadable, so their code points play no part in the
  // choice of what to drop.
  return std::map<std::uint32_t, std::uint32_t>{};
}

// Works on a copy of the same length, so the positions found in sub hold for out as well. Gives
// nothing when a code point can't be taken out without splitting its segment.
std::optional<TBytes> Format4Without(std::span<const std::uint8_t> sub, const std::set<std::uint32_t>& dropped) {
  TBytes out(sub.begin(), sub.end());
  const auto f = Format4Layout(sub);
  if (!f) return std::nullopt;
  const TBigEndian be{sub};
  for (std::size_t k = 0; k < f->Segments; ++k) {
    const std::uint16_t end = *be.U16(f->Ends + 2 * k), start = *be.U16(f->Starts + 2 * k);
    for (auto it = dropped.lower_bound(start); it != dropped.end() && *it <= end; ++it) {
      const auto slot = Format4GlyphSlot(sub, *f, k, *it);
      if (!slot) return std::nullopt;
      // A 0 in the slot means no glyph, and no delta is added to it. In the delta case below, a
      // segment holding just 0x2F00 gets delta 0xD100, and the 16-bit sum is 0.
      if (*slot != 0) Put16(out, *slot, 0);
      // A segment of its own can point at glyph 0 through its delta; one
      // shared with other code points would have to be split.
      else if (start == end) Put16(out, f->Deltas + 2 * k, std::uint16_t(0x10000 - *it));
      else return std::nullopt;
    }
  }
  return out;
}

// Rebuilds the group list, cutting each group at its dropped code points. Group 10 to 20 with
// first glyph 100 and 15 dropped becomes 10 to 14 from glyph 100 and 16 to 20 from glyph 106. The
// caller must have run SubtableMap on sub before.
TBytes Format12Without(std::span<const std::uint8_t> sub, const std::set<std::uint32_t>& dropped) {
  const TBigEndian be{sub};
  struct TGroup {
    std::uint32_t First, Last, Glyph;
  };
  std::vector<TGroup> groups;
  const std::uint32_t count = *be.U32(12);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t first = *be.U32(16 + 12 * k), last = *be.U32(20 + 12 * k), glyph = *be.U32(24 + 12 * k);
    std::uint32_t runStart = first;
    for (auto it = dropped.lower_bound(first); it != dropped.end() && *it <= last; ++it) {
      if (*it > runStart) groups.push_back({runStart, *it - 1, glyph + (runStart - first)});
      runStart = *it + 1;
    }
    // The rest behind the last dropped code point; there is none when the group's own last one was
    // dropped.
    if (runStart <= last && runStart >= first) groups.push_back({runStart, last, glyph + (runStart - first)});
  }
  TBytes out;
  Append16(out, 12);
  Append16(out, 0);
  // The length is written anew because splitting adds groups and dropping whole ones removes them.
  // The language field is carried over from byte 8.
  Append32(out, std::uint32_t(16 + 12 * groups.size()));
  Append32(out, *be.U32(8));
  Append32(out, std::uint32_t(groups.size()));
  for (const auto& g : groups) {
    Append32(out, g.First);
    Append32(out, g.Last);
    Append32(out, g.Glyph);
  }
  return out;
}

void AppendUtf16(TBytes& out, const std::string& utf8) {
  for (std::size_t k = 0; k < utf8.size();) {
    const std::uint8_t b = std::uint8_t(utf8[k]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The mask strips the length bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes. C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
    std::uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int e = 1; e <= extra && k + e < utf8.size(); ++e) c = c << 6 | (std::uint8_t(utf8[k + e]) & 0x3F);
    k += std::size_t(extra) + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      Append16(out, std::uint16_t(0xD800 + (c >> 10)));
      Append16(out, std::uint16_t(0xDC00 + (c & 0x3FF)));
    } else {
      Append16(out, std::uint16_t(c));
    }
  }
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Sums big-endian 32-bit words, wrapping on overflow; a short tail is filled with zeros. The bytes
// 00 00 00 01 02 give 1 + 0x02000000.
std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < bytes.size(); k += 4) {
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) word = word << 8 | (k + b < bytes.size() ? bytes[k + b] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

// Removes a radical's mapping when its glyph also serves a code point outside the radical blocks,
// and keeps radicals with a glyph of their own. A first pass over the subtables collects the
// mappings, a second one rewrites them, and then the table is laid out again. One subtable that
// can't be read or changed gives nothing for the whole table.
std::optional<std::vector<std::uint8_t>> CmapWithoutSharedRadicals(std::span<const std::uint8_t> cmap) {
  const auto records = CmapRecords(cmap);
  if (!records) return std::nullopt;
  // Several records may share a subtable; the set makes sure it is handled and written once.
  std::set<std::uint32_t> offsets;
  for (const auto& r : *records) offsets.insert(r.Offset);
  // Which glyphs a code point outside the radical blocks maps, over every subtable.
  std::set<std::pair<std::uint32_t, std::uint32_t>> radicals;
  std::set<std::uint32_t> otherGlyphs;
  for (const std::uint32_t offset : offsets) {
    const auto map = SubtableMap(*Subtable(cmap, offset));
    if (!map) return std::nullopt;
    for (const auto& [c, g] : *map) {
      if (IsRadical(c)) radicals.insert({c, g});
      else otherGlyphs.insert(g);
    }
  }
  std::set<std::uint32_t> dropped;
  // If 0x2F00 and 0x4E00 both map to glyph 500, 0x2F00 is dropped. The two may come from different
  // subtables.
  for (const auto& [c, g] : radicals)
    if (otherGlyphs.count(g)) dropped.insert(c);

  // Keyed by the old offset, which the records still carry and placed later translates into the
  // new one.
  std::map<std::uint32_t, TBytes> mended;
  for (const std::uint32_t offset : offsets) {
    const auto sub = *Subtable(cmap, offset);
    const std::uint16_t format = *TBigEndian{sub}.U16(0);
    if (format == 4) {
      auto four = Format4Without(sub, dropped);
      if (!four) return std::nullopt;
      mended[offset] = std::move(*four);
    } else if (format == 12) {
      mended[offset] = Format12Without(sub, dropped);
    } else {
      // Formats other than 4 and 12 are copied byte for byte.
      mended[offset] = TBytes(sub.begin(), sub.end());
    }
  }
  TBytes out;
  Append16(out, 0);
  Append16(out, std::uint16_t(records->size()));
  std::map<std::uint32_t, std::uint32_t> placed;
  // Subtable data starts behind the 4-byte header and the 8-byte records, at 20 for two records.
  // The order of mended decides the positions, and the bytes are appended in that same order
  // below.
  std::uint32_t at = std::uint32_t(4 + 8 * records->size());
  for (const auto& [offset, bytes] : mended) {
    placed[offset] = at;
    at += std::uint32_t(bytes.size());
  }
  for (const auto& r : *records) {
    Append16(out, r.Platform);
    Append16(out, r.Encoding);
    Append32(out, placed[r.Offset]);
  }
  for (const auto& [offset, bytes] : mended) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The first record with this platform and encoding decides. A code point it does not map gives 0;
// no such record, or an unreadable table, gives nothing.
std::optional<std::uint32_t> CmapGlyph(std::span<const std::uint8_t> cmap, std::uint16_t platform, std::uint16_t encoding,
                                       std::uint32_t codePoint) {
  const auto records = CmapRecords(cmap);
  if (!records) return std::nullopt;
  for (const auto& r : *records) {
    if (r.Platform != platform || r.Encoding != encoding) continue;
    const auto map = SubtableMap(*Subtable(cmap, r.Offset));
    if (!map) return std::nullopt;
    const auto it = map->find(codePoint);
    return it == map->end() ? 0 : it->second;
  }
  return std::nullopt;
}

// Takes Windows records only, with encoding 1 or 10. US English (0x409) wins at once; otherwise
// the first text that isn't empty is returned, or an empty one when there is none.
std::string NameTableString(std::span<const std::uint8_t> name, std::uint16_t nameId) {
  const TBigEndian be{name};
  const auto count = be.U16(2), strings = be.U16(4);
  if (!count || !strings) return {};
  std::string best;
  for (std::size_t k = 0; k < *count; ++k) {
    const std::size_t r = 6 + 12 * k;
    const auto platform = be.U16(r), encoding = be.U16(r + 2), language = be.U16(r + 4), id = be.U16(r + 6);
    const auto length = be.U16(r + 8), offset = be.U16(r + 10);
    // The offset is the last field of the 12-byte record, so when it could be read, so could the
    // fields before it.
    if (!offset || *platform != 3 || (*encoding != 1 && *encoding != 10) || *id != nameId) continue;
    const std::size_t at = std::size_t(*strings) + *offset;
    // A string that lies outside the table costs only its own record; the search goes on.
    if (!be.Fits(at, *length)) continue;
    std::string text;
    for (std::size_t u = 0; u + 1 < *length; u += 2) {
      std::uint32_t c = *be.U16(at + u);
      // The bound on u makes sure that a second unit lies within the string before the pair is
      // joined into one code point.
      if (c >= 0xD800 && c < 0xDC00 && u + 3 < *length) {
        const std::uint32_t low = *be.U16(at + u + 2);
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        u += 2;
      }
      AppendUtf8(text, c);
    }
    if (*language == 0x409) return text;
    if (best.empty()) best = text;
  }
  return best;
}

// Builds a new table with five names. Only the PostScript name is taken from the old table, and
// without it there is no result.
std::optional<std::vector<std::uint8_t>> NameTableForFamily(std::span<const std::uint8_t> name, const std::string& family,
                                                            const std::string& style) {
  const std::string postScript = NameTableString(name, 6);
  if (postScript.empty()) return std::nullopt;
  // Listed by rising name id, the order a name table's records must have when platform, encoding
  // and language are equal.
  const std::pair<std::uint16_t, std::string> names[] = {
      {1, family}, {2, style}, {3, family + " " + style}, {4, family + " " + style}, {6, postScript}};
  TBytes strings;
  TBytes out;
  Append16(out, 0);
  Append16(out, std::uint16_t(std::size(names)));
  // Where the strings begin: 6 + 12 * 5 = 66. The offsets in the records count from there.
  Append16(out, std::uint16_t(6 + 12 * std::size(names)));
  for (const auto& [id, text] : names) {
    const std::size_t start = strings.size();
    AppendUtf16(strings, text);
    Append16(out, 3);
    Append16(out, 1);
    Append16(out, 0x409);
    Append16(out, id);
    // Counted in bytes, not characters: a family name of 5 plain letters gives 10.
    Append16(out, std::uint16_t(strings.size() - start));
    Append16(out, std::uint16_t(start));
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// Takes the tables by value because it sorts them and clears a field in the head. The directory
// must be in tag order, as readers may search it by halving.
std::vector<std::uint8_t> SfntFile(std::vector<TSfntTable> tables) {
  std::sort(tables.begin(), tables.end(), [](const TSfntTable& a, const TSfntTable& b) { return a.Tag < b.Tag; });
  const bool cff = std::any_of(tables.begin(), tables.end(), [](const TSfntTable& t) { return t.Tag == SfntTag("CFF "); });
  const std::uint16_t n = std::uint16_t(tables.size());
  // The largest power of two not above n, with its exponent. Ten tables give 8 and 3, so the
  // search fields below hold 128, 3 and 32.
  std::uint16_t power = 1, selector = 0;
  while (power * 2 <= n) power *= 2, ++selector;
  TBytes out;
  Append32(out, cff ? SfntTag("OTTO") : 0x00010000);
  Append16(out, n);
  Append16(out, std::uint16_t(power * 16));
  Append16(out, selector);
  Append16(out, std::uint16_t(n * 16 - power * 16));
  // Data starts behind the 12-byte header and one 16-byte directory entry per table.
  std::size_t at = 12 + 16 * std::size_t(n);
  std::size_t headAt = 0;
  for (auto& t : tables) {
    // The head's checksum adjustment counts as 0 in its own checksum.
    if (t.Tag == SfntTag("head") && t.Data.size() >= 12) {
      Put32(t.Data, 8, 0);
      headAt = at;
    }
    Append32(out, t.Tag);
    Append32(out, Checksum(t.Data));
    Append32(out, std::uint32_t(at));
    Append32(out, std::uint32_t(t.Data.size()));
    // Each table starts on a multiple of 4 while its entry keeps the true length. The padding
    // written below must round the same way, or the offsets would miss their tables.
    at += (t.Data.size() + 3) / 4 * 4;
  }
  for (const auto& t : tables) {
    out.insert(out.end(), t.Data.begin(), t.Data.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
  }
  // Has to come last: the sum covers the finished file with the adjustment still 0, and adding it
  // brings the whole file to 0xB1B0AFBA. headAt is 0 only when no head table was found, as data
  // never starts at 0.
  if (headAt != 0) Put32(out, headAt + 8, 0xB1B0AFBAu - Checksum(out));
  return out;
}
