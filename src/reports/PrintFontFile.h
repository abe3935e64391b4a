// The OpenType face that Chinese text prints in, rebuilt from the tables of
// an installed face. A PDF's text layer gives each glyph one code point, the
// lowest that the face maps to it, and the CJK faces map a radical (U+2F8A)
// and its ideograph (U+8272) to one glyph: copying a printed sheet then
// gives radicals. The rebuilt face maps such glyphs from the ideograph only
// and has a family name of its own, so that it never stands in for the
// installed one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TSfntTable {
  std::uint32_t Tag = 0;
  std::vector<std::uint8_t> Data;
};

// A table's tag of four characters.
constexpr std::uint32_t SfntTag(std::string_view s) {
  if (s.size() != 4) return 0;
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// The cmap with no code point of the radical blocks (U+2E80 to U+2FDF) whose
// glyph another code point maps too; radicals with a glyph of their own stay.
// Format 4 and 12 subtables are mended, the others kept as they are;
// nullopt when the table can't be read or a format 4 subtable can't be
// mended in its place.
std::optional<std::vector<std::uint8_t>> CmapWithoutSharedRadicals(std::span<const std::uint8_t> cmap);
// The glyph of a code point through one subtable of a cmap (format 4 or 12),
// 0 when it has none; nullopt when the subtable is missing or unreadable.
std::optional<std::uint32_t> CmapGlyph(std::span<const std::uint8_t> cmap, std::uint16_t platform, std::uint16_t encoding,
                                       std::uint32_t codePoint);
// A name table of the given family and style that keeps the PostScript name
// (ID 6) of the old one, which the PDF names the embedded font by; nullopt
// when the old table can't be read.
std::optional<std::vector<std::uint8_t>> NameTableForFamily(std::span<const std::uint8_t> name, const std::string& family,
                                                            const std::string& style);
// The string of a name ID in the Windows Unicode records, as UTF-8; empty
// when there is none.
std::string NameTableString(std::span<const std::uint8_t> name, std::uint16_t nameId);
// One OpenType file of the tables: the directory sorted by tag, each table
// on four bytes with its checksum, and the head's checksum adjustment.
std::vector<std::uint8_t> SfntFile(std::vector<TSfntTable> tables);
