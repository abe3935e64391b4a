/*
 * Turns the picks of a fabric into the bytes of the Sulzer loom files and reads the pattern kind
 * back. Each writer first works out the card repeat R, checks it and the weft colours, and then
 * packs one 48-bit row per pick, which it copies whole or splits by byte into sections. The import
 * runs the other way in two stages: the parser fills a TPas2000Pattern, and ApplyPas2000 moves
 * that into the document. The file forms at the end wrap these steps in RunLoomStep and save only
 * bytes that are already complete.
 */
#include "production/SulzerFiles.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

namespace {

// The row has 48 bits, so x must stay within 0 to 47; x = 10 sets 0x20 in byte 1.
void SulzerSetRowBit(TSulzerRow& row, int x) { row[std::size_t(x / 8)] |= std::uint8_t(0x80u >> (x % 8)); }

// Rows keep the first shaft in the top bit of a byte, while the memory card and the pattern file
// want it in the lowest. Mirroring turns 0x06 into 0x60.
std::uint8_t SulzerReversed(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= std::uint8_t(0x80u >> i);
  return r;
}

void SulzerPutU32BE(TBytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

// A text cut or padded with blanks to width, in the file code page.
std::string SulzerPadded(const std::string& utf8, std::size_t width, char fill = ' ') {
  // The conversion comes before the cut, so width counts bytes of the file and not UTF-8 bytes.
  std::string a = Utf8ToAnsi(utf8);
  a.resize(width, fill);
  return a;
}

void SulzerPutText(TBytes& out, const std::string& ansi) { out.insert(out.end(), ansi.begin(), ansi.end()); }

std::string SulzerLower(std::string s) {
  // The cast keeps letters above 127 from reaching tolower as negative values, which is undefined.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The trailing blanks are part of the tag: it is written and compared as exactly 20 bytes.
constexpr char SulzerPatTag[] = "SRPAT_01.00_DOBBY   ";

// A weft colour lies on the row's bits 24 + w (G6300) or 32 + w (DS), where
// the regulator and no-weft signals also lie: a colour on one of their bits,
// or past the row, would weave another fabric. Checked before anything is built.
void SulzerCheckWefts(const TFabricDocument& d, std::int64_t picks, int firstBit, int colours, std::initializer_list<int> taken) {
  TPickView v(d);
  for (std::int64_t i = 0; i < picks; ++i) {
    const std::uint8_t w = v.Weft(i);
    // 255 marks a pick without weft, which takes no colour bit and so cannot clash.
    if (w == 255) continue;
    const std::string colour = "Weft colour " + std::to_string(int(w) + 1);
    if (w >= colours)
      throw ERefusedValue(colour + " has no place in this loom file, which takes weft colours 1 to " + std::to_string(colours) +
                          ": nothing was written.");
    // With firstBit 24 and bits 34 and 42 taken, weft indexes 10 and 18 are refused, which the
    // message calls colours 11 and 19.
    if (std::find(taken.begin(), taken.end(), firstBit + w) != taken.end())
      throw ERefusedValue(colour + " shares its bit of this loom file with the regulator or the pick without weft: nothing was written.");
  }
}

}  // namespace

// Bits 0 to 23 are shafts, 24 onwards the weft colour, 34 the regulator and 42 a pick without
// weft. The colour and signal bits overlap, so the row is unambiguous only after SulzerCheckWefts
// has passed the same picks.
TSulzerRow G6300Row(const TFabricDocument& d, std::int64_t pick, int shaftCount) {
  TPickView v(d);
  TSulzerRow row{};
  for (int s = 0; s < std::min(shaftCount, 24); ++s)
    if (v.Raised(pick, s)) SulzerSetRowBit(row, s);
  const std::uint8_t w = v.Weft(pick);
  if (w == 255) SulzerSetRowBit(row, 42);
  else if (w < 24) SulzerSetRowBit(row, 24 + w);
  if (v.Regulator(pick)) SulzerSetRowBit(row, 34);
  return row;
}

// Shafts take bits 0 to 31, the weft colour 32 to 47 and the regulator 40. A pick without weft
// (255) fails the test below 16 and leaves the colour bits clear; unlike the G6300 row, it has no
// signal of its own.
TSulzerRow SulzerDSRow(const TFabricDocument& d, std::int64_t pick, int shaftCount) {
  TPickView v(d);
  TSulzerRow row{};
  for (int s = 0; s < std::min(shaftCount, 32); ++s)
    if (v.Raised(pick, s)) SulzerSetRowBit(row, s);
  const std::uint8_t w = v.Weft(pick);
  if (w < 16) SulzerSetRowBit(row, 32 + w);
  if (v.Regulator(pick)) SulzerSetRowBit(row, 40);
  return row;
}

// The two flags stand in the opposite order to the other writers here, and swapping two bools
// compiles without a word.
TBytes WriteG6300(const TFabricDocument& d, const std::string& fileName, int shaftCount, bool pegPlanFlag, bool weftRepeatFlag) {
  if (shaftCount > 20) throw ERefusedValue("Vous ne pouvez utiliser plus de 20 cadres!");
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  // The pick count and the first pick of each block go out as 16-bit numbers, so R is limited
  // before those casts.
  CheckPickCount(R, MaxPicks16);
  SulzerCheckWefts(d, R, 24, 24, {34, 42});
  TBinaryWriter w;
  w.WriteU8('X');
  w.WriteU8(20);
  w.WriteU16(0);
  w.WriteU16(std::uint16_t(R));
  w.WriteFixedAnsi(BaseNameCut(fileName, 4), 16);
  w.WriteU8(0);
  // Picks go out in blocks of at most 32. For R = 70 the blocks start at picks 1, 33 and 65 and
  // hold 32, 32 and 6 rows.
  for (std::int64_t first = 0; first < R; first += 32) {
    const std::int64_t count = std::min<std::int64_t>(32, R - first);
    w.WriteU8('X');
    // The length covers the two-byte pick number and six bytes a row. A full block gives 194, and
    // the 32-pick limit is what keeps it within one byte.
    w.WriteU8(std::uint8_t(6 * count + 2));
    w.WriteU16(std::uint16_t(first + 1));
    for (std::int64_t i = first; i < first + count; ++i) {
      const TSulzerRow row = G6300Row(d, i, shaftCount);
      w.WriteBytes(row.data(), row.size());
    }
  }
  return w.Take();
}

TBytes WriteSulzerMemoryCard(const TFabricDocument& d, const std::string& fileName, bool weftRepeatFlag,
                             const std::string& cardName, const std::string& loomType, int shaftCount, bool pegPlanFlag,
                             const std::tm& when) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  CheckPickCount(R, MaxLoomPicks);
  // Colour index 8 would fall on the regulator's bit 40, so colour 9 is the one refused among the
  // 16.
  SulzerCheckWefts(d, R, 32, 16, {40});
  TPickView v(d);
  std::vector<TSulzerRow> rows(static_cast<std::size_t>(R));
  std::vector<std::uint16_t> tenths(static_cast<std::size_t>(R));
  // Rows and densities are gathered once, because the card stores its data block by block and each
  // block walks all the picks again.
  for (std::int64_t i = 0; i < R; ++i) {
    rows[std::size_t(i)] = SulzerDSRow(d, i, shaftCount);
    tenths[std::size_t(i)] = DensityTenths(v.DensityValue(i));
  }
  const std::string name6 = SulzerPadded(ExtractFileName(fileName), 6);
  TBytes out;
  // The fixed part is 200 bytes of header, four directory entries of 11 and four block headings of
  // 12; the blocks add 4 + 2 + 1 + 2 = 9 bytes a pick.
  out.reserve(std::size_t(292 + 9 * R));
  out.push_back(0x00);
  out.push_back(0xF4);
  SulzerPutText(out, name6);
  SulzerPutText(out, "870 201 010  ");
  SulzerPutText(out, SulzerPadded(loomType, 6));
  out.push_back(0xFF);
  out.push_back(0xFF);
  // The month is counted from 0 in std::tm, hence the 1 added. Only the low byte of the year is
  // kept: 2000 gives 0xD0.
  for (int v6 : {when.tm_sec, when.tm_min, when.tm_hour, when.tm_mday, when.tm_mon + 1, (when.tm_year + 1900) & 0xFF})
    out.push_back(std::uint8_t(v6));
  // This total is written low byte first, unlike the block lengths further down, which are written
  // high byte first. It must remain the sum of those four lengths.
  const std::uint32_t dataBytes = std::uint32_t(9 * R);
  for (int s = 0; s < 32; s += 8) out.push_back(std::uint8_t(dataBytes >> s));
  out.push_back(0);
  SulzerPutText(out, SulzerPadded(cardName, 40));
  out.insert(out.end(), 120, ' ');
  // One table drives both the directory and the data blocks, so their order and names agree. A
  // changed length also needs the matching change in the switch, the data total and the reserve.
  const struct {
    std::uint8_t entry;
    const char* id;
    std::uint32_t length;
  } blocks[] = {{0x59, "59", std::uint32_t(4 * R)}, {0x5A, "5A", std::uint32_t(2 * R)}, {0x5B, "5B", std::uint32_t(R)},
                {0x5D, "5D", std::uint32_t(2 * R)}};
  for (const auto& b : blocks) {
    out.push_back(b.entry);
    out.push_back(0x09);
    SulzerPutText(out, name6);
    SulzerPutText(out, b.id);
    out.push_back(0);
  }
  for (const auto& b : blocks) {
    SulzerPutText(out, name6);
    SulzerPutText(out, b.id);
    SulzerPutU32BE(out, b.length);
    for (std::int64_t i = 0; i < R; ++i) {
      const TSulzerRow& row = rows[std::size_t(i)];
      switch (b.entry) {
        case 0x59:
          for (int k = 0; k < 4; ++k) out.push_back(SulzerReversed(row[std::size_t(k)]));
          break;
        case 0x5A:
          // Byte 4 holds colours 1 to 8; the zero fills the second byte that the block's length of
          // 2 R counts.
          out.push_back(SulzerReversed(row[4]));
          out.push_back(0);
          break;
        case 0x5B:
          // Byte 5 carries the regulator, which comes out as 0x01 after mirroring, and colours 10
          // to 16 in the bits above it.
          out.push_back(SulzerReversed(row[5]));
          break;
        default:
          out.push_back(std::uint8_t(tenths[std::size_t(i)] & 0xFF));
          out.push_back(std::uint8_t(tenths[std::size_t(i)] >> 8));
      }
    }
  }
  return out;
}

TPas2000Pair BuildPas2000Pair(const TFabricDocument& d, const std::string& fileName, bool weftRepeatFlag,
                              const std::string& loomType, int shaftCount, bool pegPlanFlag, const std::string& date) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  CheckPickCount(R, MaxLoomPicks);
  // The pattern's colour section holds the row's byte 4 alone: colours 1 to 8.
  SulzerCheckWefts(d, R, 32, 8, {});
  TPickView v(d);
  // "X.ds" with loom type "G6200" gives X_g6200.ds and X_g6200.pat.
  std::string stem = fileName.size() > 3 ? fileName.substr(0, fileName.size() - 3) : std::string();
  TPas2000Pair pair;
  pair.DescriptionPath = stem + "_" + SulzerLower(loomType) + ".ds";
  pair.PatternPath = stem + "_" + SulzerLower(loomType) + ".pat";
  const std::string name = BaseNameCut(fileName, 3);
  pair.Description = JoinCrLf({"[SRINFO]", "Version=01.00_", "Name=" + name, "Creator=PAS", "Created=" + date, "DS_Type=WDS",
                               "WM_Type=" + loomType, "Origin=PAS", "RepeatLength=" + std::to_string(R), "", "[PATTERN]",
                               "PAT=" + ExtractFileName(pair.PatternPath), ""});
  TBinaryWriter w;
  w.WriteBytes(SulzerPatTag, 20);
  // Every section has the same heading: 40 bytes of name, the pick count and the bytes per pick.
  // The first passes no tag of its own, since the file tag stands before it, which puts its count
  // at offset 60, where the parser looks.
  auto section = [&](const char* tag, std::uint16_t perPick) {
    if (tag) w.WriteBytes(tag, 8);
    w.WriteFixedAnsi(name, 40);
    w.WriteU32(std::uint32_t(R));
    w.WriteU16(perPick);
  };
  section(nullptr, 4);
  std::vector<TSulzerRow> rows(static_cast<std::size_t>(R));
  for (std::int64_t i = 0; i < R; ++i) {
    rows[std::size_t(i)] = SulzerDSRow(d, i, shaftCount);
    for (int k = 0; k < 4; ++k) w.WriteU8(SulzerReversed(rows[std::size_t(i)][std::size_t(k)]));
  }
  section("COLOUR  ", 2);
  for (std::int64_t i = 0; i < R; ++i) {
    w.WriteU8(SulzerReversed(rows[std::size_t(i)][4]));
    w.WriteU8(0);
  }
  section("PICKDENS", 2);
  for (std::int64_t i = 0; i < R; ++i) w.WriteU16(DensityTenths(v.DensityValue(i)));
  w.WriteU8(0);
  pair.Pattern = w.Take();
  return pair;
}

TPas2000Pattern ParsePas2000Pattern(std::span<const std::uint8_t> bytes) {
  // Everything is checked before the fabric is touched: a damaged file changes nothing.
  auto refuse = [](const std::string& why) { throw ERefusedValue("This PAS-2000 pattern cannot be read: " + why + "."); };
  TBinaryReader r(bytes);
  TPas2000Pattern p;
  try {
    // 66 bytes are the file tag (20), the name (40), the count (4) and the bytes per pick (2);
    // anything shorter has no complete heading.
    if (bytes.size() < 66 || std::memcmp(bytes.data(), SulzerPatTag, 20) != 0) refuse("it does not begin with its tag");
    r.Seek(60);
    const std::uint32_t R = r.ReadU32();
    if (R < 1 || R > std::uint32_t(MaxSequenceEntries)) refuse("its pick count is out of range");
    if (r.ReadU16() != 4) refuse("its shaft section is not 4 bytes a pick");
    // Checked before the resize, so a false count cannot claim memory for picks that are not
    // there. The product is taken in 64 bits.
    if (r.Remaining() < std::uint64_t(R) * 4) refuse("the file is cut short");
    p.Picks = std::int32_t(R);
    p.Shafts.resize(R);
    for (auto& s : p.Shafts) r.ReadBytes(s.data(), 4);
    // Only peeks: the position stays on the tag, and sectionCount later skips its 8 bytes with the
    // 40 of the name.
    auto tagIs = [&](const char* tag) {
      return r.Remaining() >= 8 && std::memcmp(bytes.data() + r.Position(), tag, 8) == 0;
    };
    auto sectionCount = [&]() -> std::uint32_t {
      r.Skip(48);
      const std::uint32_t n = r.ReadU32();
      if (n < 1 || n > std::uint32_t(MaxSequenceEntries)) refuse("a section's pick count is out of range");
      if (r.ReadU16() != 2) refuse("a section is not 2 bytes a pick");
      if (r.Remaining() < std::uint64_t(n) * 2) refuse("the file is cut short");
      return n;
    };
    // Both sections are optional but must come in this order; a colour section after the densities
    // ends up as unknown data. Each has its own count, which need not equal the shaft section's.
    if (tagIs("COLOUR  ")) {
      const std::uint32_t n = sectionCount();
      p.HasColours = true;
      p.Wefts.resize(n);
      for (auto& wft : p.Wefts) {
        const std::uint8_t b = r.ReadU8();
        r.ReadU8();
        // b & (b - 1) clears the lowest set bit, so anything left means several colours. 0x08
        // passes and gives index 3; 0x06 leaves 0x04 and is refused.
        if (b == 0 || (b & (b - 1)) != 0) refuse("a weft entry does not name exactly one colour");
        int bit = 0;
        while (!(b & (1u << bit))) ++bit;
        wft = std::uint8_t(bit);
      }
    }
    if (tagIs("PICKDENS")) {
      const std::uint32_t n = sectionCount();
      p.HasDensities = true;
      std::vector<std::uint16_t> values;
      p.DensityIndexes.resize(n);
      for (auto& index : p.DensityIndexes) {
        const std::uint16_t v = r.ReadU16();
        // Each distinct density gets an index in order of first appearance: 120, 95, 120 become 0,
        // 1, 0 with densities 12.0 and 9.5.
        auto it = std::find(values.begin(), values.end(), v);
        if (it == values.end()) {
          if (values.size() == 16) throw ERefusedValue("Nombre de différentes densités superieur à 16!");
          values.push_back(v);
          // push_back may move the storage, so the iterator is taken afresh.
          it = values.end() - 1;
        }
        index = std::uint8_t(it - values.begin());
      }
      for (auto v : values) p.Densities.push_back(v / 10.0L);
    }
    // What follows the sections is the closing zero byte at most.
    if (r.Remaining() > 1 || (r.Remaining() == 1 && r.ReadU8() != 0)) refuse("it holds unknown data after its sections");
  } catch (const EStreamError&) {
    refuse("the file is cut short");
  }
  return p;
}

// A section the file lacks leaves the fabric's own wefts or densities as they are; the peg plan is
// always replaced.
void ApplyPas2000(TDM& dm, const TPas2000Pattern& p) {
  auto& d = dm.Doc();
  if (p.HasColours) {
    // The repeat is set and its entries copied before the sequence is repeated. The parser's limit
    // of MaxSequenceEntries bounds the copy.
    d.WeftRepeat = std::int32_t(p.Wefts.size());
    std::copy(p.Wefts.begin(), p.Wefts.end(), d.WeftSequence.begin());
    dm.RepeatWeftSequence();
    // The colour count may grow to cover the imported wefts but is not lowered.
    dm.SetWeftColourCount(std::max(d.WeftColourCount, dm.CountWeftColoursUsed()));
  }
  if (p.HasDensities) {
    d.DensityRepeat = std::int32_t(p.DensityIndexes.size());
    std::copy(p.DensityIndexes.begin(), p.DensityIndexes.end(), d.DensitySequence.begin());
    for (std::size_t k = 0; k < p.Densities.size(); ++k) d.WeftDensities[k] = p.Densities[k];
    dm.RepeatDensityPattern();
  }
  d.ShaftCount = 32;
  d.PegPlanPicks = p.Picks;
  ResizeMatrix(d.PegPlan, p.Picks, 32, 1);
  // The peg plan holds the inverse of the file: a set bit becomes 0, a clear one 1. Shaft index 10
  // is read from bit 2 of byte 1.
  for (std::int32_t i = 0; i < p.Picks; ++i)
    for (int s = 0; s < 32; ++s)
      d.PegPlan[std::size_t(i)][std::size_t(s)] = (p.Shafts[std::size_t(i)][std::size_t(s / 8)] >> (s % 8)) & 1 ? 0 : 1;
  // The weave is composed last, once the new peg plan is complete.
  dm.ComposeWeaveMatrix();
  dm.SetModified(true);
}

bool WriteG6300File(const std::string& fileName, const TFabricDocument& d, int shaftCount, bool pegPlanFlag, bool weftRepeatFlag) {
  return RunLoomStep([&] { SaveLoomFile(fileName, WriteG6300(d, fileName, shaftCount, pegPlanFlag, weftRepeatFlag)); });
}

bool WriteSulzerDSFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, const std::string& cardName,
                       const std::string& loomType, int shaftCount, bool pas2000, bool pegPlanFlag) {
  return RunLoomStep([&] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (!pas2000) {
      SaveLoomFile(fileName, WriteSulzerMemoryCard(d, fileName, weftRepeatFlag, cardName, loomType, shaftCount, pegPlanFlag, local));
      return;
    }
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    // Both contents are built before either is saved, so a refused fabric writes neither file. The
    // pattern is saved ahead of the description that names it.
    const TPas2000Pair pair = BuildPas2000Pair(d, fileName, weftRepeatFlag, loomType, shaftCount, pegPlanFlag, date);
    SaveLoomFile(pair.PatternPath, pair.Pattern);
    SaveLoomFile(pair.DescriptionPath, pair.Description);
  });
}

bool ImportPas2000File(const std::string& fileName, TDM& dm) {
  return RunLoomStep([&] {
    auto bytes = ReadFileBytes(fileName, 1u << 24);
    if (!bytes) throw EFileError("Unable to read the file " + fileName);
    // Parsing finishes before ApplyPas2000 is entered, so a refusal leaves the document untouched.
    ApplyPas2000(dm, ParsePas2000Pattern(*bytes));
  });
}
