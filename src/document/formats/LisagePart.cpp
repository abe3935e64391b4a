/*
 * Stores a fabric's jacquard layer tables and cell weaves as a versioned part, and reads versions
 * 1 to 8. Writing goes straight from the document. Reading fills a TLisagePart, which ApplyLisage
 * then moves into the document, so a read that throws has not touched the document. The version
 * stands uncompressed before the body and decides its compression, its number of colours and its
 * fields. The body carries no tags, so writer and reader must keep the same order.
 */
#include "document/formats/LisagePart.h"

#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "platform/BinaryStream.h"

namespace {

constexpr int KindColourShade = 4;
constexpr std::size_t MaxLisageBodyBytes = std::size_t(128) << 20;

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void WriteLisageBody(TBinaryWriter& w, const TFabricDocument& d) {
  w.WriteI32(d.JacquardFabricKind);
  w.WriteI32(d.JacquardWarpLayers);
  w.WriteI32(d.JacquardWeftLayers);
  for (const auto& row : d.LisageWeftChecks) w.WriteBytes(row.data(), row.size());
  for (const auto& row : d.LisageWarpChecks) w.WriteBytes(row.data(), row.size());
  for (const auto& row : d.LisageWeftNumbers)
    for (std::int32_t v : row) w.WriteI32(v);
  for (const auto& row : d.LisageWarpNumbers)
    for (std::int32_t v : row) w.WriteI32(v);
  for (bool b : d.CompoundWeaveColours) w.WriteBool(b);
  for (int c = 0; c < MaxDesignColours; ++c)
    for (int l = 0; l < LisageLayers; ++l)
      for (int t = 0; t < LisageLayers; ++t) {
        const auto& pic = d.JacquardCellWeaves[std::size_t(c)][std::size_t(l)][std::size_t(t)];
        // A cell without picture data is a single 0 byte; its name and shade values are not
        // written.
        if (!PictureHoldsData(pic.get())) {
          w.WriteU8(0);
          continue;
        }
        w.WriteU8(1);
        WriteWeavePicture(w, *pic);
        w.WriteAnsiString(d.JacquardCellWeaveNames[std::size_t(c)][std::size_t(l)][std::size_t(t)]);
        // The reader repeats this test with the kind from the start of the body. If the two
        // differed, the cells after the first filled one would be read from the wrong place.
        if (d.JacquardFabricKind == KindColourShade) {
          w.WriteU8(d.LisageShadeMarks[std::size_t(c)][std::size_t(l)][std::size_t(t)]);
          w.WriteU8(d.LisageShadeValues[std::size_t(c)][std::size_t(l)][std::size_t(t)]);
        }
      }
  for (const auto& pic : d.SelvedgeWeaves) {
    if (!PictureHoldsData(pic.get())) {
      w.WriteU8(0);
      continue;
    }
    w.WriteU8(1);
    WriteWeavePicture(w, *pic);
  }
}

void ReadLegacyTables(TBinaryReader& r, TFabricDocument::TLegacyLisage& t) {
  for (auto& row : t.Checks) r.ReadBytes(row.data(), row.size());
  for (auto& n : t.Counts) n = r.ReadI32();
  for (auto& n : t.Values) n = r.ReadI32();
  for (int i = 0; i < 10; ++i) {
    // The counts were all read before the first list; each must be 0 to 100 before it sizes its
    // list.
    if (t.Counts[std::size_t(i)] < 0 || t.Counts[std::size_t(i)] > 100) r.Fail("legacy lisage list of a bad length");
    t.Lists[std::size_t(i)].resize(std::size_t(t.Counts[std::size_t(i)]));
    for (auto& v : t.Lists[std::size_t(i)]) v = r.ReadI32();
  }
  const std::int32_t m = r.ReadI32();
  t.Extra = r.ReadI32();
  // Checked before the resize, so a damaged count cannot ask for more memory than the body can
  // fill: with 40 bytes left, m may be 10 at most. The product is taken in 64 bits so that it
  // cannot wrap.
  if (m < 0 || std::uint64_t(m) * 4 > r.Remaining()) r.Fail("legacy lisage list of a bad length");
  t.Numbers.resize(std::size_t(m));
  for (auto& v : t.Numbers) v = r.ReadI32();
  for (auto& row : t.Rows) r.ReadBytes(row.data(), row.size());
}

void ReadLisageBody(TBinaryReader& r, TLisagePart& p) {
  const int v = p.Version, n = p.ColoursRead;
  p.JacquardFabricKind = r.ReadI32();
  // The kind also decides the layout of the cells below, so a bad one is refused before they are
  // read.
  if (p.JacquardFabricKind < 0 || p.JacquardFabricKind > KindColourShade) r.Fail("jacquard kind out of range");
  p.JacquardWarpLayers = r.ReadI32();
  p.JacquardWeftLayers = r.ReadI32();
  if (p.JacquardWarpLayers < 0 || p.JacquardWarpLayers > LisageLayers || p.JacquardWeftLayers < 0 ||
      p.JacquardWeftLayers > LisageLayers)
    r.Fail("layer count out of range");
  if (v > 1) {
    for (int c = 0; c < n; ++c) r.ReadBytes(p.LisageWeftChecks[std::size_t(c)].data(), LisageLayers);
    for (int c = 0; c < n; ++c) r.ReadBytes(p.LisageWarpChecks[std::size_t(c)].data(), LisageLayers);
    for (int c = 0; c < n; ++c)
      for (auto& x : p.LisageWeftNumbers[std::size_t(c)]) x = r.ReadI32();
    for (int c = 0; c < n; ++c)
      for (auto& x : p.LisageWarpNumbers[std::size_t(c)]) x = r.ReadI32();
    if (v >= 7)
      for (int c = 0; c < n; ++c) p.CompoundWeaveColours[std::size_t(c)] = r.ReadBool();
  } else {
    ReadLegacyTables(r, p.LegacyLisageTables);
  }
  for (int c = 0; c < n; ++c)
    for (int l = 0; l < LisageLayers; ++l)
      for (int t = 0; t < LisageLayers; ++t) {
        // Only filled cells are kept, so each one carries its own colour, layer and lat indices.
        if (r.ReadU8() == 0) continue;
        TLisagePart::TCell cell;
        cell.Colour = c;
        cell.WarpLayer = l;
        cell.Lat = t;
        cell.Weave = ReadWeavePicture(r);
        if (v >= 4) cell.Name = TrimRight(r.ReadAnsiString());
        // Shade bytes came with version 6: a version 5 body of the same kind has none, and the
        // cell keeps its initial values.
        if (v > 5 && p.JacquardFabricKind == KindColourShade) {
          cell.ShadeMark = r.ReadU8();
          cell.ShadeValue = r.ReadU8();
        }
        p.Cells.push_back(std::move(cell));
      }
  if (v > 7)
    for (auto& pic : p.SelvedgeWeaves)
      if (r.ReadU8() != 0) pic = ReadWeavePicture(r);
}

}  // namespace

void WriteLisagePart(TBinaryWriter& w, const TFabricDocument& doc) {
  w.WriteI32(LisagePartVersion);
  TBinaryWriter body;
  WriteLisageBody(body, doc);
  w.WriteCompressedPart(body.Bytes(), 1);
}

void ReadLisagePart(TBinaryReader& r, TLisagePart& part) {
  const std::int32_t v = r.ReadI32();
  // A newer version is refused with a text of its own, while zero or a negative number counts as a
  // damaged stream.
  if (v >= 9) throw ERefusedValue("lisage of a newer version", "IDS_1288");
  if (v < 1) r.Fail("lisage version out of range");
  // Clears what an earlier read left in part; the cells are appended, so old ones would otherwise
  // stay.
  part = TLisagePart{};
  part.Version = v;
  // Versions 1 to 4 hold 32 colours. Versions 1 and 2 are also uncompressed, so a version 2 body
  // is read directly from r, with 32 colours.
  part.ColoursRead = v < 5 ? 32 : MaxDesignColours;
  if (v > 2) {
    // The head says nothing of the size: the tables and cells of small weaves
    // that a lisage holds stay far below this.
    TBytes body = r.ReadCompressedPart(MaxLisageBodyBytes);
    TBinaryReader br(body);
    ReadLisageBody(br, part);
  } else {
    ReadLisageBody(r, part);
  }
}

// Moves the weaves and names out of p, which is spent afterwards. Colours beyond ColoursRead keep
// their tables and cells in the document.
void ApplyLisage(TFabricDocument& d, TLisagePart&& p) {
  d.JacquardFabricKind = p.JacquardFabricKind;
  d.JacquardWarpLayers = p.JacquardWarpLayers;
  d.JacquardWeftLayers = p.JacquardWeftLayers;
  for (int c = 0; c < p.ColoursRead; ++c) {
    const auto k = std::size_t(c);
    // A version 1 part brings only the legacy tables, so the document's checks and numbers stay as
    // they were.
    if (p.Version > 1) {
      d.LisageWeftChecks[k] = p.LisageWeftChecks[k];
      d.LisageWarpChecks[k] = p.LisageWarpChecks[k];
      d.LisageWeftNumbers[k] = p.LisageWeftNumbers[k];
      d.LisageWarpNumbers[k] = p.LisageWarpNumbers[k];
    }
    // Emptied first because the part lists only filled cells; without this, a cell empty in the
    // file would keep the document's old weave.
    for (auto& row : d.JacquardCellWeaves[k]) row.fill(nullptr);
    for (auto& row : d.JacquardCellWeaveNames[k]) row.fill(std::string());
    for (auto& row : d.LisageShadeMarks[k]) row.fill(0);
    for (auto& row : d.LisageShadeValues[k]) row.fill(0);
  }
  for (auto& cell : p.Cells) {
    const auto c = std::size_t(cell.Colour), l = std::size_t(cell.WarpLayer), t = std::size_t(cell.Lat);
    d.JacquardCellWeaves[c][l][t] = std::move(cell.Weave);
    d.JacquardCellWeaveNames[c][l][t] = std::move(cell.Name);
    d.LisageShadeMarks[c][l][t] = cell.ShadeMark;
    d.LisageShadeValues[c][l][t] = cell.ShadeValue;
  }
  // These two are replaced whole for every version: a part older than 7 or 8 brings the initial
  // values of TLisagePart instead.
  d.CompoundWeaveColours = p.CompoundWeaveColours;
  d.SelvedgeWeaves = std::move(p.SelvedgeWeaves);
  if (p.Version == 1) d.LegacyLisageTables = std::move(p.LegacyLisageTables);
}
