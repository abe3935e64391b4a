#include "reports/PrintFontFile.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (const char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (std::size_t k = 0; k + 1 < digits.size(); k += 2) bytes.push_back(std::uint8_t(std::stoi(digits.substr(k, 2), nullptr, 16)));
  return bytes;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// 'A' to glyph 1; the radical U+2F8A on glyph 5, which U+8272 maps too; the
// radical U+2F8B on a glyph of its own. Format 4 keeps the radicals in its
// glyph array, format 12 holds them in one group of three with U+2F89.
const std::vector<std::uint8_t> SharedRadicalCmap = Hex(
    "0000 0002  0003 0001 00000014  0003 000A 00000048"
    // format 4: 4 segments
    "0004 0034 0000 0008 0008 0002 0000"
    "0041 2F8B 8272 FFFF  0000"  // end codes, pad
    "0041 2F8A 8272 FFFF"        // start codes
    "FFC0 0000 7D93 0001"        // deltas: 0x41 to 1, 0x8272 to 5
    "0000 0006 0000 0000"        // range offsets: the radicals' glyph array
    "0005 0007"
    // format 12: 4 groups
    "000C 0000 00000040 00000000 00000004"
    "00000041 00000041 00000001"
    "00002F89 00002F8B 00000004"
    "00008272 00008272 00000005"
    "0001F000 0001F000 00000008");

}  // namespace

TEST(PrintFontFile, DropsOnlyTheRadicalsThatShareAGlyphInEverySubtable) {
  const auto mended = CmapWithoutSharedRadicals(SharedRadicalCmap);
  ASSERT_TRUE(mended);
  const struct {
    std::uint16_t encoding;
    std::uint32_t codePoint, before, after;
  } cases[] = {
      {1, 0x41, 1, 1},     {1, 0x2F8A, 5, 0},   {1, 0x2F8B, 7, 7},   {1, 0x8272, 5, 5},
      {10, 0x41, 1, 1},    {10, 0x2F89, 4, 4},  {10, 0x2F8A, 5, 0},  {10, 0x2F8B, 6, 6},
      {10, 0x8272, 5, 5},  {10, 0x1F000, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.encoding) + " U+" + std::to_string(c.codePoint));
    EXPECT_EQ(CmapGlyph(SharedRadicalCmap, 3, c.encoding, c.codePoint), c.before);
    EXPECT_EQ(CmapGlyph(*mended, 3, c.encoding, c.codePoint), c.after);
  }
  EXPECT_EQ(CmapWithoutSharedRadicals(*mended), mended) << "nothing left to drop";
}

TEST(PrintFontFile, RefusesACmapThatPointsOutsideItself) {
  std::vector<std::uint8_t> broken = SharedRadicalCmap;
  broken[18] = 0xF0;  // the format 12 subtable past the end
  EXPECT_FALSE(CmapWithoutSharedRadicals(broken));
  broken = SharedRadicalCmap;
  broken.resize(60);  // the format 4 subtable cut short
  EXPECT_FALSE(CmapWithoutSharedRadicals(broken));
  EXPECT_FALSE(CmapWithoutSharedRadicals({}));
}

TEST(PrintFontFile, TheNewNameTableNamesTheFamilyAndKeepsThePostScriptName) {
  // Family "Ab" (ID 1) and PostScript name "Ab-B" (ID 6), UTF-16BE.
  const std::vector<std::uint8_t> name = Hex(
      "0000 0002 001E"
      "0003 0001 0409 0001 0004 0000"
      "0003 0001 0409 0006 0008 0004"
      "0041 0062  0041 0062 002D 0042");
  EXPECT_EQ(NameTableString(name, 1), "Ab");
  const auto own = NameTableForFamily(name, "Vexa 印", "Bold");
  ASSERT_TRUE(own);
  EXPECT_EQ(NameTableString(*own, 1), "Vexa 印");
  EXPECT_EQ(NameTableString(*own, 2), "Bold");
  EXPECT_EQ(NameTableString(*own, 4), "Vexa 印 Bold");
  EXPECT_EQ(NameTableString(*own, 6), "Ab-B");
  const std::vector<std::uint8_t> withoutPostScript(name.begin(), name.begin() + 18);
  EXPECT_FALSE(NameTableForFamily(withoutPostScript, "Vexa", "Bold"));
}

TEST(PrintFontFile, TheFileListsItsTablesByTagOnFourBytesWithTheirChecksums) {
  std::vector<std::uint8_t> head(54, 0);
  head[8] = 0xAA;  // a stale checksum adjustment
  head[13] = 0x01;
  const std::vector<std::uint8_t> file = SfntFile({{SfntTag("head"), head}, {SfntTag("CFF "), Hex("0102 03")}});
  ASSERT_EQ(file.size(), 12u + 2 * 16 + 4 + 56);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 12), Hex("4F54544F 0002 0020 0001 0000"));
  // "CFF " before "head": tag, checksum, offset, length.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 12, file.begin() + 44),
            Hex("43464620 01020300 0000002C 00000003  68656164 00010000 00000030 00000036"));
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < file.size(); k += 4) sum += U32At(file, k);
  EXPECT_EQ(sum, 0xB1B0AFBAu) << "the head's adjustment makes the whole file sum to the magic number";
}
