// Reading follows the part's history: version 1 has no strips, 2 and 3 no
// lat regulator flags, up to 4 no zlib part, up to 5 no towel layer and a
// narrower pick strip, up to 6 strips of the old layout, 7 and 8 no lat
// table, up to 9 a pick strip one column short, up to 10 the design in the
// bitmap's stream form.
#include "document/formats/MecPart.h"

#include <algorithm>
#include <cstring>

#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"

namespace {

constexpr std::string_view MecSignature = "MECFILEFORMAT";
constexpr std::uint8_t StripEnd = 255;   // ends the lat codes of a pick-strip row
constexpr std::uint8_t StripMark = 230;  // the marker columns of the pick strip

// The strip colours of the data module: entries 230..245 of every strip palette.
constexpr std::uint8_t StripPaletteColours[16][3] = {
    {255, 255, 255}, {0, 255, 255}, {0, 0, 0},     {0, 0, 255},   {192, 220, 192}, {255, 0, 255},
    {128, 128, 128}, {0, 128, 0},   {0, 255, 0},   {128, 0, 0},   {0, 0, 128},     {128, 128, 0},
    {128, 0, 128},   {255, 0, 0},   {240, 251, 255}, {255, 255, 0}};

// TPalEntry is filled blue first, so the red, green, blue arguments are turned round here; callers
// keep passing red first.
TPalEntry Entry(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TPalEntry{b, g, r, 0}; }
TPalEntry Entry(TColor c) { return Entry(RedOf(c), GreenOf(c), BlueOf(c)); }

// A palette shorter than 256 entries is padded to 256, so SetPaletteEntries can write at any index
// a strip byte can name.
TPalArray FullPalette(const TZBitmap& raster) {
  TPalArray pal = raster.GetPalette();
  pal.resize(256);
  return pal;
}

std::shared_ptr<TZDataBitMap> NewStrip(int width, int height, std::uint8_t fill, const TPalArray& palette) {
  auto strip = std::make_shared<TZDataBitMap>();
  strip->AllocateInMemory(width, height, pf8bit, false, palette);
  strip->FillBytes(fill);
  return strip;
}

// The conversions below treat a strip row as one byte per column, so any other pixel format has to
// be refused before they run. A missing or unallocated strip passes.
void CheckStrip(TBinaryReader& r, const std::shared_ptr<TZDataBitMap>& strip) {
  if (strip && strip->Allocated() && strip->PixelFormat() != pf8bit) r.Fail("strip that is not 8-bit");
}

// extra columns of the marker value on the right, the palette made whole.
std::shared_ptr<TZDataBitMap> Widen(const TZDataBitMap& old, int extra) {
  const int w = old.Width(), h = old.Height();
  auto strip = NewStrip(w + extra, h, StripMark, FullPalette(old));
  // Only the old columns are copied; the extra ones keep the StripMark fill from NewStrip. With
  // extra 0 this is a plain copy that gains a 256-entry palette, which is how MakePaletteWhole
  // uses it.
  for (int y = 0; y < h; ++y) std::memcpy(strip->Rows()[y], old.Rows()[y], std::size_t(w));
  return strip;
}

// A strip whose palette has all 256 entries, so that fixed entries can be set.
void MakePaletteWhole(std::shared_ptr<TZDataBitMap>& strip) {
  if (!RasterHoldsData(strip.get()) || strip->ColorCount() >= 256) return;
  strip = Widen(*strip, 0);
}

// Changes count entries from first on and keeps the rest of the palette. first + count must not
// pass 256, since the index is not checked; the highest range used here is 230 to 245.
void SetPaletteEntries(TZDataBitMap& strip, int first, const TPalEntry* entries, int count) {
  TPalArray pal = FullPalette(strip);
  for (int i = 0; i < count; ++i) pal[std::size_t(first + i)] = entries[i];
  strip.SetPalette(pal);
}

std::vector<std::int32_t> ReadIntList(TBinaryReader& r) {
  const std::int32_t n = r.ReadI32();
  // The length is held against the bytes left before the vector is sized, so a damaged count
  // cannot ask for a huge allocation. A count of 1000 needs 4000 bytes still to come.
  if (n < 0 || std::uint64_t(n) * 4 > r.Remaining()) r.Fail("list of a bad length");
  std::vector<std::int32_t> v(static_cast<std::size_t>(n));
  for (auto& x : v) x = r.ReadI32();
  return v;
}

void WriteIntList(TBinaryWriter& w, const std::vector<std::int32_t>& v) {
  w.WriteI32(std::int32_t(v.size()));
  for (std::int32_t x : v) w.WriteI32(x);
}

// The count becomes the number of bytes read into flag arrays of LisageLayers entries, so a larger
// one would write past their end. Zero is accepted and reads no flags.
std::int32_t CheckedLayers(TBinaryReader& r, std::int32_t n) {
  if (n < 0 || n > LisageLayers) r.Fail("layer count out of range");
  return n;
}

// The order of the writes is the file layout and has to match what ReadMecBody reads for version
// 11. A field added or moved here needs the same step there and a new version number. DesignImage
// must hold data, which WriteMecPart tests first.
void WriteMecBody(TBinaryWriter& w, const TFabricDocument& d) {
  const TZDataBitMap& design = *d.DesignImage;
  const int width = design.Width(), height = design.Height();
  w.WriteI32(d.DesignColourCount);
  w.WriteBytes(d.DesignReservedWords.data(), d.DesignReservedWords.size());
  WriteRasterBlock(w, design);
  if (!d.SeparationPalette.empty()) {
    w.WriteU8(1);
    // The loop runs over DesignColourCount and not over the palette's size, because the reader
    // takes the number of entries from that count. A short palette is filled up with default
    // entries, and surplus entries are dropped.
    for (std::int32_t i = 0; i < d.DesignColourCount; ++i) {
      TRGBQuad q = std::size_t(i) < d.SeparationPalette.size() ? d.SeparationPalette[std::size_t(i)] : TRGBQuad{};
      w.WriteU8(q.Red);
      w.WriteU8(q.Green);
      w.WriteU8(q.Blue);
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint16_t v = 0;
        // Pixels are stored by column, then row, but written row by row. A column or row that is
        // missing from the table is written as 0, so the block always has width times height
        // values.
        if (std::size_t(x) < d.SeparationPixels.size() && std::size_t(y) < d.SeparationPixels[std::size_t(x)].size())
          v = d.SeparationPixels[std::size_t(x)][std::size_t(y)];
        // High byte first: 0x0123 goes out as 01, then 23, and the reader joins the two in that
        // order.
        w.WriteU8(std::uint8_t(v >> 8));
        w.WriteU8(std::uint8_t(v));
      }
  } else {
    w.WriteU8(0);
  }
  // Clamped because these counts set how many bytes are taken from the flag arrays below, and
  // because CheckedLayers refuses anything outside 0 to LisageLayers on reading.
  const std::int32_t warpLayers = std::clamp(d.JacquardWarpLayers, 0, LisageLayers);
  const std::int32_t weftLayers = std::clamp(d.JacquardWeftLayers, 0, LisageLayers);
  w.WriteI32(warpLayers);
  w.WriteI32(weftLayers);
  w.WriteI32(d.EndStripRows);
  w.WriteI32(d.PickStripLats);
  w.WriteBytes(d.WarpLayerFlags.data(), std::size_t(warpLayers));
  w.WriteBytes(d.LatFlags.data(), std::size_t(weftLayers));
  w.WriteBytes(d.LatRegulatorFlags.data(), std::size_t(weftLayers));
  w.WriteBool(d.AutoSequenceReplication);
  WriteOptionalRaster(w, d.WarpColourUsageMap.get());
  WriteOptionalRaster(w, d.WeftColourUsageMap.get());
  WriteOptionalRaster(w, d.DesignPickStrip.get());
  WriteOptionalRaster(w, d.DesignEndStrip.get());
  // The lat table and the pick pattern numbers describe the pick strip, so without strip data both
  // are written as a 0 flag. The flag bytes themselves are written in either case, as the reader
  // expects them from version 9 on.
  const bool pickStrip = RasterHoldsData(d.DesignPickStrip.get());
  if (pickStrip && !d.LatTable.empty()) {
    w.WriteU8(1);
    w.WriteI32(std::int32_t(d.LatTable.size()));
    // Each row with its own codes: a table that disagrees with the strip
    // reads back as it was, neither cut nor padded.
    for (const auto& row : d.LatTable) {
      // k is the last index, not the count: a row of three codes writes 2 and then the codes, an
      // empty row writes -1 alone. The limit of MaxJacquardLayers codes matches the largest row
      // ReadLatTable accepts.
      const std::int32_t k = std::int32_t(std::min<std::size_t>(row.size(), MaxJacquardLayers)) - 1;
      w.WriteI32(k);
      for (std::int32_t i = 0; i <= k; ++i) w.WriteI32(row[std::size_t(i)]);
    }
  } else {
    w.WriteU8(0);
  }
  if (pickStrip && !d.DesignPickPatternNumbers.empty()) {
    w.WriteU8(1);
    WriteIntList(w, d.DesignPickPatternNumbers);
  } else {
    w.WriteU8(0);
  }
  if (RasterHoldsData(d.DesignEndStrip.get()) && !d.DesignEndPatternNumbers.empty()) {
    w.WriteU8(1);
    WriteIntList(w, d.DesignEndPatternNumbers);
  } else {
    w.WriteU8(0);
  }
  w.WriteBool(d.TowelMode);
  if (d.TowelMode) {
    WriteOptionalRaster(w, d.TowelLayerImage.get());
    // The number of towel rows follows the image height, since the reader derives it the same way
    // and no count is stored. Without an image no rows are written.
    const int lines = RasterHoldsData(d.TowelLayerImage.get()) ? d.TowelLayerImage->Height() : 0;
    const int lats = std::clamp(d.PickStripLats, 0, MaxJacquardLayers);
    for (int y = 0; y < lines; ++y) {
      std::array<std::uint8_t, MaxJacquardLayers> row{};
      // Lines beyond the stored towel rows go out as zeros, which keeps the row block in step with
      // the image height.
      if (std::size_t(y) < d.TowelLayerRows.size()) row = d.TowelLayerRows[std::size_t(y)];
      w.WriteBytes(row.data(), std::size_t(lats));
    }
  }
}

// The lat table as written: per row the last index, then the codes.
std::vector<std::vector<std::int32_t>> ReadLatTable(TBinaryReader& r) {
  const std::int32_t n = r.ReadI32();
  // Every row takes at least 4 bytes for its last index, so a table with more rows than a quarter
  // of the bytes left cannot be whole.
  if (n < 0 || n > MaxSequenceEntries || std::uint64_t(n) * 4 > r.Remaining()) r.Fail("lat table of a bad size");
  std::vector<std::vector<std::int32_t>> table(static_cast<std::size_t>(n));
  for (auto& row : table) {
    const std::int32_t k = r.ReadI32();
    // -1 is valid and stands for an empty row; k + 1 below then gives a size of 0.
    if (k < -1 || k >= MaxJacquardLayers) r.Fail("lat row of a bad size");
    row.resize(std::size_t(k + 1));
    for (auto& v : row) v = r.ReadI32();
  }
  return table;
}

// Strips of parts up to version 6: the pattern number sat in the first
// column of the pick strip and the first row of the end strip.
void ConvertOldStrips(TPointPaperPart& p) {
  if (RasterHoldsData(p.DesignPickStrip.get())) {
    const TZDataBitMap& old = *p.DesignPickStrip;
    const int w = old.Width(), h = old.Height();
    // The new strip has 12 columns: ten for lat codes, one for the old last column and one marker.
    // The StripEnd fill ends the codes of a row that has fewer than ten.
    auto strip = NewStrip(12, h, StripEnd, FullPalette(old));
    p.DesignPickPatternNumbers.assign(std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* src = old.Rows()[y];
      std::uint8_t* dst = strip->Rows()[y];
      // Column 0 held the pattern number, so codes move one place left, and the last two old
      // columns are left out. An old width of 6 copies columns 1 to 3 into 0 to 2 and leaves 3 to
      // 9 at 255.
      for (int c = 1; c <= w - 3 && c - 1 < 10; ++c) dst[c - 1] = src[c];
      // For parts before version 6, Widen has already added two marker columns, so the byte taken
      // here is StripMark.
      dst[10] = src[w - 1];
      dst[11] = StripMark;
      // Pattern numbers are kept bottom line first, like the rows of the lat table: with 5 lines,
      // strip row 0 fills entry 4.
      p.DesignPickPatternNumbers[std::size_t(h - 1 - y)] = src[0];
    }
    p.DesignPickStrip = strip;
  }
  if (RasterHoldsData(p.DesignEndStrip.get())) {
    const TZDataBitMap& old = *p.DesignEndStrip;
    const int w = old.Width(), h = old.Height();
    auto strip = NewStrip(w, 10, StripEnd, FullPalette(old));
    p.DesignEndPatternNumbers.assign(std::size_t(w), 0);
    for (int x = 0; x < w; ++x) p.DesignEndPatternNumbers[std::size_t(x)] = old.Rows()[0][x];
    // Row 0 held the pattern numbers, so old rows 1 to 10 become rows 0 to 9. Rows that a shorter
    // strip lacks stay at 255.
    for (int y = 1; y < h && y <= 10; ++y) std::memcpy(strip->Rows()[y - 1], old.Rows()[y], std::size_t(w));
    p.DesignEndStrip = strip;
  }
}

// Reads the fields in file order into p, with each version test deciding whether a field is
// present at all; one test out of place shifts everything after it. The document is used only for
// the warp and weft colours of the strip palettes.
void ReadMecBody(TBinaryReader& r, int v, TPointPaperPart& p, const TFabricDocument& doc) {
  p.DesignColourCount = r.ReadI32();
  if (p.DesignColourCount < 0 || p.DesignColourCount > MaxDesignColours) r.Fail("design colour count out of range");
  r.ReadBytes(p.DesignReservedWords.data(), p.DesignReservedWords.size());
  p.DesignImage = v > 10 ? ReadRasterBlock(r) : ReadDataBitmapStream(r);
  const int width = p.DesignImage->Width(), height = p.DesignImage->Height();
  // The version test has to stand first: older parts have no flag byte here, and reading one would
  // take a byte of the next field.
  if (v >= 8 && r.ReadU8() != 0) {
    p.SeparationPalette.resize(std::size_t(p.DesignColourCount));
    for (auto& q : p.SeparationPalette) {
      q.Red = r.ReadU8();
      q.Green = r.ReadU8();
      q.Blue = r.ReadU8();
    }
    if (std::uint64_t(width) * std::uint64_t(height) * 2 > r.Remaining()) r.Fail("separated layer runs past the end");
    p.SeparationPixels.assign(std::size_t(width), std::vector<std::uint16_t>(std::size_t(height)));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The high byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation; two reads in one expression could swap the bytes.
        std::uint16_t hi = r.ReadU8();
        p.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(hi << 8 | r.ReadU8());
      }
  }
  if (v > 1) {
    p.HasLayers = true;
    p.JacquardWarpLayers = CheckedLayers(r, r.ReadI32());
    p.JacquardWeftLayers = CheckedLayers(r, r.ReadI32());
    p.EndStripRows = r.ReadI32();
    p.PickStripLats = r.ReadI32();
    if (v > 2) {
      r.ReadBytes(p.WarpLayerFlags.data(), std::size_t(p.JacquardWarpLayers));
      r.ReadBytes(p.LatFlags.data(), std::size_t(p.JacquardWeftLayers));
    }
    if (v < 4) {
      // Runs after LatFlags was read, so the regulator flags start as a copy. Version 2 stores
      // neither, and both stay zero.
      p.LatRegulatorFlags = p.LatFlags;
      p.AutoSequenceReplication = true;
    } else {
      r.ReadBytes(p.LatRegulatorFlags.data(), std::size_t(p.JacquardWeftLayers));
      p.AutoSequenceReplication = r.ReadBool();
    }
    p.WarpColourUsageMap = ReadOptionalRaster(r);
    p.WeftColourUsageMap = ReadOptionalRaster(r);
    p.DesignPickStrip = ReadOptionalRaster(r);
    p.DesignEndStrip = ReadOptionalRaster(r);
    CheckStrip(r, p.DesignPickStrip);
    CheckStrip(r, p.DesignEndStrip);
    bool pickStrip = RasterHoldsData(p.DesignPickStrip.get());
    const bool endStrip = RasterHoldsData(p.DesignEndStrip.get());
    if (v < 6 && pickStrip) {
      // Two marker columns are added before ConvertOldStrips runs, which counts its columns from
      // the right edge of the widened strip.
      p.DesignPickStrip = Widen(*p.DesignPickStrip, 2);
      TPalEntry marks[16];
      for (int i = 0; i < 16; ++i) marks[i] = Entry(StripPaletteColours[i][0], StripPaletteColours[i][1], StripPaletteColours[i][2]);
      SetPaletteEntries(*p.DesignPickStrip, 230, marks, 16);
    }
    if (v >= 9) {
      // Written whether or not the strips hold data.
      if (r.ReadU8() != 0) p.LatTable = ReadLatTable(r);
      if (v < 10 && pickStrip) p.DesignPickStrip = Widen(*p.DesignPickStrip, 1);
      if (r.ReadU8() != 0) p.DesignPickPatternNumbers = ReadIntList(r);
      if (r.ReadU8() != 0) p.DesignEndPatternNumbers = ReadIntList(r);
    } else if (v > 6) {
      // In versions 7 and 8 a flag byte exists only for a strip that holds data, unlike version 9
      // on. The strip tests must therefore guard the reads, or the reader falls out of step.
      if (pickStrip) {
        p.LatTable = BuildLatTable(p.DesignPickStrip.get());
        p.DesignPickStrip = Widen(*p.DesignPickStrip, 1);
        if (r.ReadU8() != 0) p.DesignPickPatternNumbers = ReadIntList(r);
      }
      if (endStrip && r.ReadU8() != 0) p.DesignEndPatternNumbers = ReadIntList(r);
    } else {
      ConvertOldStrips(p);
    }
    for (auto* strip : {&p.DesignPickStrip, &p.DesignEndStrip}) {
      MakePaletteWhole(*strip);
      if (!RasterHoldsData(strip->get())) continue;
      TPalEntry warp[16], weft[16];
      for (int i = 0; i < 16; ++i) {
        warp[i] = Entry(doc.WarpColours[std::size_t(i)]);
        weft[i] = Entry(doc.WeftColours[std::size_t(i)]);
      }
      // Codes 100 to 115 take the 16 warp colours and 200 to 215 the weft colours of the document,
      // replacing what the file's palette had there. Code 203 thus shows weft colour 3, the number
      // BuildLatTable gets by subtracting 200.
      SetPaletteEntries(**strip, 100, warp, 16);
      SetPaletteEntries(**strip, 200, weft, 16);
    }
    if (v > 5) {
      p.TowelMode = r.ReadBool();
      if (p.TowelMode) {
        // PickStripLats is the byte count read into each fixed row of MaxJacquardLayers, so it has
        // to be in range before the rows are read.
        if (p.PickStripLats < 0 || p.PickStripLats > MaxJacquardLayers) r.Fail("towel rows of a bad size");
        p.TowelLayerImage = ReadOptionalRaster(r);
        const int lines = RasterHoldsData(p.TowelLayerImage.get()) ? p.TowelLayerImage->Height() : 0;
        if (std::uint64_t(lines) * std::uint64_t(p.PickStripLats) > r.Remaining()) r.Fail("towel rows run past the end");
        p.TowelLayerRows.assign(std::size_t(lines), {});
        for (auto& row : p.TowelLayerRows) r.ReadBytes(row.data(), std::size_t(p.PickStripLats));
      }
    }
  }
  if (v == 1) {
    if (std::uint64_t(height) * 4 > r.Remaining()) r.Fail("lat numbers run past the end");
    p.LegacyLatNumbers.resize(std::size_t(height));
    std::int32_t top = -1;
    // Stores each number and keeps the highest in one step. The count is the highest plus one: 0,
    // 3, 1 give 4, and a list of only -1 gives 0. The sum is made in 64 bits so that INT32_MAX
    // does not overflow.
    for (auto& n : p.LegacyLatNumbers) top = std::max(top, n = r.ReadI32());
    p.LegacyLatCount = std::int32_t(std::min<std::int64_t>(std::int64_t(top) + 1, INT32_MAX));
  }
  // The stored sizes are replaced by 10 whatever the file said. This has to come last, because the
  // towel rows above are read with the stored PickStripLats.
  p.EndStripRows = 10;
  p.PickStripLats = 10;
}

}  // namespace

TPalEntry StripMarkColour(int k) {
  const auto& c = StripPaletteColours[std::clamp(k, 0, 15)];
  return Entry(c[0], c[1], c[2]);
}

std::int32_t StripLatCount(const TZBitmap* strip, int row) {
  if (!RasterHoldsData(strip) || row < 0 || row >= strip->Height()) return 0;
  const std::uint8_t* bytes = strip->Rows()[std::size_t(row)];
  // The last two columns are never lat codes, so a strip of 12 columns gives at most 10. A strip
  // narrower than two columns gives 0.
  const int limit = std::max(strip->Width() - 2, 0);
  int n = 0;
  while (n < limit && bytes[n] != StripEnd) ++n;
  return n;
}

std::vector<std::vector<std::int32_t>> BuildLatTable(const TZBitmap* strip) {
  std::vector<std::vector<std::int32_t>> table;
  if (!RasterHoldsData(strip)) return table;
  const int h = strip->Height();
  table.resize(std::size_t(h));
  for (int line = 0; line < h; ++line) {
    const int row = h - 1 - line;
    const int n = std::min(StripLatCount(strip, row), MaxJacquardLayers);
    for (int i = 0; i < n; ++i) table[std::size_t(line)].push_back(std::int32_t(strip->Rows()[std::size_t(row)][i]) - 200);
  }
  return table;
}

void WriteMecPart(TBinaryWriter& w, const TFabricDocument& doc) {
  if (!RasterHoldsData(doc.DesignImage.get())) return;
  w.WriteSignatureHead(MecSignature, doc.DesignImage->Width(), doc.DesignImage->Height());
  w.WriteI32(MecPartVersion);
  // The body is gathered in a writer of its own because it is compressed as a whole. The head and
  // the version stay outside it, since the reader needs both before it can inflate anything.
  TBinaryWriter body;
  WriteMecBody(body, doc);
  w.WriteCompressedPart(body.Bytes(), 1);
}

bool ReadMecPart(TBinaryReader& r, TPointPaperPart& part, const TFabricDocument& doc) {
  std::int32_t width = 0, height = 0;
  if (!r.ReadSignatureHead(MecSignature, &width, &height)) return false;
  const std::int32_t v = r.ReadI32();
  if (v >= 12) throw ERefusedValue("point paper of a newer version", "IDS_1284");
  if (v < 1) r.Fail("point-paper version out of range");
  // Everything is read into this local part and moved out at the end, so a failure on the way
  // leaves the caller's part as it was.
  TPointPaperPart p;
  p.Version = v;
  if (v > 4) {
    // The head's size bounds what the body may inflate to: the design, its
    // separated layer and the strips, maps and tables beside it.
    // A head claiming more than the program can hold is refused before anything is inflated.
    if (width <= 0 || height <= 0) r.Fail("point paper of no size");
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // For a design of 1000 by 800 this gives 6400000 + 1843200 + 1048576 = 9291776 bytes.
    const std::uint64_t bound = pixels * 8 + (std::uint64_t(width) + std::uint64_t(height)) * 1024 + (std::uint64_t(1) << 20);
    if (bound > MaxInflatedPartBytes) r.Fail("point paper larger than the program can hold");
    TBytes body = r.ReadCompressedPart(std::size_t(bound));
    TBinaryReader br(body);
    ReadMecBody(br, v, p, doc);
  } else {
    // Versions 1 to 4 are not compressed, so the body is read straight from the caller's reader.
    ReadMecBody(r, v, p, doc);
  }
  part = std::move(p);
  return true;
}

// Call it only after ReadMecPart returned true; the rasters and tables are moved out, so the part
// is spent afterwards.
void ApplyPointPaper(TFabricDocument& d, TPointPaperPart&& p) {
  d.DesignColourCount = p.DesignColourCount;
  d.DesignReservedWords = p.DesignReservedWords;
  d.DesignImage = std::move(p.DesignImage);
  d.SeparationPalette = std::move(p.SeparationPalette);
  d.SeparationPixels = std::move(p.SeparationPixels);
  // Moved for every version, so a part without pattern numbers clears those the document had.
  d.DesignPickPatternNumbers = std::move(p.DesignPickPatternNumbers);
  d.DesignEndPatternNumbers = std::move(p.DesignEndPatternNumbers);
  // Without layers the document keeps its own layer counts, flags, maps, strips and lat table.
  if (p.HasLayers) {
    d.JacquardWarpLayers = p.JacquardWarpLayers;
    d.JacquardWeftLayers = p.JacquardWeftLayers;
    d.WarpLayerFlags = p.WarpLayerFlags;
    d.LatFlags = p.LatFlags;
    d.LatRegulatorFlags = p.LatRegulatorFlags;
    d.AutoSequenceReplication = p.AutoSequenceReplication;
    d.WarpColourUsageMap = std::move(p.WarpColourUsageMap);
    d.WeftColourUsageMap = std::move(p.WeftColourUsageMap);
    d.DesignPickStrip = std::move(p.DesignPickStrip);
    d.DesignEndStrip = std::move(p.DesignEndStrip);
    d.LatTable = std::move(p.LatTable);
    if (p.Version > 5) {
      d.TowelMode = p.TowelMode;
      d.TowelLayerImage = p.TowelMode ? std::move(p.TowelLayerImage) : nullptr;
      d.TowelLayerRows = std::move(p.TowelLayerRows);
    } else {
      d.TowelMode = false;
      d.TowelLayerImage = nullptr;
    }
  }
  if (p.Version == 1) {
    d.LegacyLatNumbers = std::move(p.LegacyLatNumbers);
    d.LegacyLatCount = p.LegacyLatCount;
  }
  d.EndStripRows = p.EndStripRows;
  d.PickStripLats = p.PickStripLats;
}
