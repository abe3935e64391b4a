/*
 * Turns the bytes of a yarn file into a TParamYarnImage and a display colour, and offers shorter
 * readers for the search fields and the preview. LoadYarnImage either builds a virtual yarn or
 * goes through LoadYarnFile to ParseYarnFile, which walks the fields in file order, brings the
 * picture to 32 bits, splits it and may swap it out to disk. The version byte at offset 24 decides
 * which fields exist, so ParseYarnFile, YarnSearchInfoOffset and ReadYarnFilePreview have to agree
 * on the layout. An EStreamError raised while reading ends inside the public readers as a result
 * code or false.
 */
#include "document/formats/YarnFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "document/formats/FileTexts.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/BinaryStream.h"
#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

namespace {

constexpr std::string_view YarnSignature = "FILFILEFORMAT";

void Report(const TYarnContext& c, const std::string& text) {
  if (c.Report) c.Report(text);
  else UI().ShowMessage(text);
}

// A .bmp file at the reader's position, skipped by its file header's size.
void SkipBmp(TBinaryReader& r) {
  const std::uint64_t start = r.Position();
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') throw EStreamError("preview is not a bitmap", start);
  const std::uint32_t size = r.ReadU32();
  // Magic and size have already taken six bytes, so size - 6 are left: a size of 1000 skips 994.
  // The test against 14 comes first because the unsigned subtraction would wrap for a size below
  // 6.
  if (size < 14 || size - 6 > r.Remaining()) throw EStreamError("preview runs past the end", start);
  r.Skip(size - 6);
}

// The picture of versions 1 to 4: a BMP with or without its file header.
// A run-length BMP of a few bytes can claim millions of rows: its size is
// checked before the 32-bit copy is made.
std::shared_ptr<TDibImage> ReadBmpPicture(std::span<const std::uint8_t> rest, bool useDiskMemory) {
  TDibImage bmp;
  if (!bmp.LoadFromMemory(rest) || !bmp.IsValid()) return nullptr;
  // The product is formed in 64 bits; in 32 bits 65536 by 65536 would wrap to 0 and pass the
  // limit.
  if (bmp.GetWidth() <= 0 || bmp.GetHeight() <= 0 ||
      std::uint64_t(bmp.GetWidth()) * std::uint64_t(bmp.GetHeight()) > MaxYarnPicturePixels)
    return nullptr;
  return CopyPicture32(bmp, useDiskMemory);
}

// The empty picture of a yarn that shares another's: one band of Lab white.
std::shared_ptr<TDibImage> SharedPicturePlaceholder(bool useDiskMemory) {
  auto dib = std::make_shared<TDibImage>(useDiskMemory);
  // Twenty rows go with the default band 0..19, for which SplitYarnPicture leaves a picture whole.
  if (!CreateDib32(*dib, 20, 20)) return nullptr;
  FillDib(*dib, 0xFF8080FFu);  // bytes 255, 128, 128, 255
  return dib;
}

}  // namespace

// The reads have no offsets of their own after the version byte: each one starts where the last
// ended. A field that is unused must still be read or skipped under the right version test, or all
// later fields shift.
TYarnFileResult ParseYarnFile(std::span<const std::uint8_t> bytes, const std::string& fileName, TParamYarnImage& record,
                              TColor& colour, const TYarnContext& ctx) {
  TBinaryReader r(bytes);
  if (!r.ReadSignatureHead(YarnSignature)) {
    Report(ctx, FileText("IDS_1096"));
    return TYarnFileResult::NotYarnFile;
  }
  try {
    r.Seek(24);
    const int v = r.ReadU8();
    if (v > YarnFileLastVersion) {
      Report(ctx, FileText("IDS_1470"));
      return TYarnFileResult::NewerVersion;
    }
    r.ReadU8();  // colour space: the pixels say it themselves
    // All work is done on copies that are moved out only at the very end, so a read that throws
    // halfway leaves the caller's record and colour as they were.
    TParamYarnImage y = record;
    TColor display = colour;
    y.IsVirtual = false;
    if (v >= 3) {
      // The top byte is masked off. From version 11 on the four bytes are read only to get past
      // them, as the Lab bytes behind them give the colour; below version 3 neither is present and
      // the caller's colour stays.
      TColor stored = r.ReadU32() & 0xFFFFFF;
      if (v < 11) {
        y.DisplayLab = ctx.PrinterColourToLab ? ctx.PrinterColourToLab(stored) : SrgbToLabBytes(stored);
        display = stored;
      }
    }
    if (v >= 11) {
      std::uint8_t l = r.ReadU8(), a = r.ReadU8(), b = r.ReadU8();
      y.DisplayLab = {l, a, b};
      display = ctx.DisplayLabToColour ? ctx.DisplayLabToColour(y.DisplayLab) : LabBytesToSrgb(y.DisplayLab);
    }
    if (v >= 3) {
      SkipBmp(r);
      SkipBmp(r);
    }
    // The flag byte exists from version 19 on. The && keeps it from being read in older files,
    // where it would swallow the first byte of the next field.
    const bool sharedPicture = v >= 19 && r.ReadU8() != 0;
    if (v >= 8) {
      r.ReadAnsiString();  // material code
      r.ReadAnsiString();  // colour code
      y.Description = r.ReadAnsiString();
    }
    y.YarnType = r.ReadU8();
    y.TwistDirection = r.ReadU8();
    y.Count = r.ReadSingle();
    y.CountUnit = r.ReadI32();
    y.Plies = v >= 20 ? r.ReadI32() : 1;
    // Needs count, unit and plies together, so it has to follow all three reads; before version 20
    // the plies are taken as 1.
    y.Nm = CountToNm(y.Count, y.CountUnit, y.Plies);
    // Only the text uses the count rounded to two decimals, y.Count keeps the stored value: 12.346
    // becomes 1234.6, then 1235, then 12.35. A count that is infinite or not a number can't be
    // rounded to an integer and is shown as 0.
    const double shown = std::isfinite(y.Count) ? double(delphi::Round(double(y.Count) * 100.0)) / 100.0 : 0.0;
    y.CountText = BuildCountText(float(shown), y.CountUnit, y.Plies);
    y.Density = r.ReadSingle();
    y.Twist = r.ReadI32();
    y.IrregularVariation = r.ReadI32();
    y.IrregularCount = r.ReadI32();
    if (v >= 4) r.Skip(8);
    y.Relief = r.ReadI32();
    const std::int32_t materials = r.ReadI32();
    for (auto& m : y.Materials) m = {};
    if (materials < 1) {
      y.MaterialCount = 1;
      y.Materials[0] = {"Coton", 100};
    } else {
      // Every entry takes at least eight bytes: a count past that is damage.
      if (std::uint64_t(materials) * 8 > r.Remaining()) r.Fail("material list runs past the end");
      y.MaterialCount = std::min(materials, 10);
      // The loop runs over the stored number and not over the ten kept: with 12 materials the last
      // two are read and dropped, which leaves the reader at the price.
      for (std::int32_t i = 0; i < materials; ++i) {
        std::int32_t pct = r.ReadI32();
        std::string name = r.ReadAnsiString();
        if (i < 10) y.Materials[std::size_t(i)] = {name.empty() ? std::string("Coton") : name, pct};
      }
    }
    y.Price = r.ReadCurrencyRaw();
    if (v >= 7) {
      y.Roundness = r.ReadI32();
      y.ReservedValue = r.ReadI32();
      y.HairLength = r.ReadI32();
      y.HairDensity = r.ReadI32();
    } else {
      y.Roundness = y.ReservedValue = y.HairLength = y.HairDensity = 0;
    }
    if (v >= 10) {
      y.BandFirstRow = r.ReadI32();
      y.BandLastRow = r.ReadI32();
    } else {
      y.BandFirstRow = 0;
      y.BandLastRow = 19;
    }
    y.SegmentLength = r.ReadU8();
    y.SegmentsPerColour = r.ReadU8();
    y.SegmentLengthRange = r.ReadU8();
    y.Fadeable = v >= 9 ? r.ReadBool() : false;
    const int colours = r.ReadU8();
    // Up to ten entries are kept; the rest is read past.
    y.ColourCount = std::min(colours, 10);
    y.ColourShares.fill(0);
    for (int i = 0; i < colours; ++i) {
      // The file holds b, a, L and share in this order, the reverse of the Lab order used for the
      // display colour. Separate declarators are evaluated from left to right; the same reads as
      // function arguments would have no fixed order.
      std::uint8_t b = r.ReadU8(), a = r.ReadU8(), l = r.ReadU8(), share = r.ReadU8();
      if (v >= 18) r.ReadRawString();
      if (i < 10) {
        y.Colours[std::size_t(i)] = {l, a, b, 255};
        y.ColourShares[std::size_t(i)] = share;
      }
    }
    y.CheckSize = r.ReadI32();
    y.Spacing = v >= 2 ? r.ReadI32() : 1;
    if (v >= 6) y.OrientedFibres = r.ReadBool();
    r.Skip(16);
    if (v >= 15) {
      for (int i = 0; i < 16; ++i) r.ReadRawString();
      r.ReadU8();
    }
    const bool disk = ctx.UseFileMappingForYarns;
    y.Picture.reset();
    y.PicturePart2.reset();
    y.PicturePart3.reset();
    y.PictureFiles = {};
    // A BMP or PNG that can't be decoded is reported, but the yarn still loads with result Ok and
    // no picture. The compressed form differs: ReadCompressedYarnPicture throws, and the whole
    // file counts as damaged.
    if (v <= 4) {
      y.Picture = ReadBmpPicture(r.Data().subspan(r.Position()), disk);
      if (!y.Picture) Report(ctx, ComposeFileText({"IDS_1105", fileName, "IDS_1106"}));
    } else if (v <= 13) {
      if (!LoadPngStreamToDib32(y.Picture, r.Data().subspan(r.Position()), disk)) Report(ctx, FileText("IDS_1089"));
    } else if (!sharedPicture) {
      y.Picture = ReadCompressedYarnPicture(r, disk);
    } else {
      y.Picture = SharedPicturePlaceholder(disk);
    }
    // Copied before the split, so Picture32 holds all rows while Picture is cut down to the band.
    // The copy is not among the parts that SwapOutYarnPictures writes to disk.
    y.Picture32 = y.Picture ? CopyPicture32(*y.Picture) : nullptr;
    y.VerticalAmplitude = y.VerticalVariation = y.HorizontalAmplitude = 0;
    SplitYarnPicture(y);
    // The result can be ignored: a part that could not be written simply stays in memory.
    if (ctx.CompressYarnImages) SwapOutYarnPictures(y);
    record = std::move(y);
    colour = display;
    return TYarnFileResult::Ok;
  } catch (const EStreamError&) {
    Report(ctx, FileText("IDS_1089"));
    return TYarnFileResult::Damaged;
  }
}

bool LoadYarnFile(const std::string& fileName, TParamYarnImage& record, TColor& colour, const TYarnContext& context) {
  if (!FileExists(fileName)) return false;
  auto bytes = ReadFileBytes(fileName, MaxYarnFileBytes);
  if (!bytes) return false;
  return ParseYarnFile(*bytes, fileName, record, colour, context) == TYarnFileResult::Ok;
}

bool LoadYarnImage(const std::string& fileName, TParamYarnImage& record, TColor& colour, const TYarnContext& context) {
  if (record.IsVirtual) return BuildVirtualYarnImages(record, colour, context);
  return LoadYarnFile(fileName, record, colour, context);
}

// The offsets add up from the layout: 24 bytes of head, version and colour space make 26. Version
// 3 adds 4 colour bytes and 48936 bytes of previews, giving 48966; version 11 adds 3 Lab bytes,
// version 13 another 1024 bytes, and version 19 the shared-picture flag, giving 49994.
// ParseYarnFile follows the sizes stored in the previews instead, so a new field before the texts
// must be entered in both places.
std::uint64_t YarnSearchInfoOffset(int version) {
  if (version < 3) return 26;  // no colour and no previews yet
  if (version <= 10) return 48966;
  if (version <= 12) return 48969;
  if (version <= 18) return 49993;
  return 49994;
}

namespace {

// The first count bytes of a file (fewer when it is shorter); nothing when
// it is no regular file of a sane size or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadYarnFileStart(const std::string& fileName, std::uint64_t count,
                                                           bool* whole) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return std::nullopt;
  const std::uint64_t size = std::filesystem::file_size(fileName, ec);
  if (ec || size > MaxYarnFileBytes) return std::nullopt;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(std::size_t(std::min(size, count)));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // The file may have shrunk since its size was taken; a short read gives nothing rather than a
  // block with a zero-filled tail.
  if (std::uint64_t(in.gcount()) != bytes.size()) return std::nullopt;
  if (whole) *whole = bytes.size() == size;
  return bytes;
}

// The search fields from their offset on: two texts and the count.
void ParseYarnSearchFields(std::span<const std::uint8_t> bytes, int version, TYarnSearchInfo& info) {
  TBinaryReader r(bytes);
  TYarnSearchInfo got;
  if (version >= 8) {
    got.MaterialCode = r.ReadAnsiString();
    got.ColourCode = r.ReadAnsiString();
    got.Description = r.ReadAnsiString();
  }
  // These two bytes are the yarn type and the twist direction, which stand before the count.
  r.Skip(2);
  got.Count = r.ReadSingle();
  // Assigned only after the last read, so a block that ends too early leaves info untouched for
  // the second pass.
  info = std::move(got);
}

}  // namespace

bool ReadYarnFileSearchInfo(const std::string& fileName, TYarnSearchInfo& info, bool quiet) {
  auto fail = [&] {
    if (!quiet) ShowFileMessage({"IDS_1094", fileName, "IDS_1095"});
    return false;
  };
  // Only the head and the fields behind the previews are read, the fields
  // in one block unless a text runs past it.
  std::error_code ec;
  const std::filesystem::directory_entry entry(fileName, ec);
  if (ec || !entry.is_regular_file(ec)) return fail();
  const std::uint64_t size = entry.file_size(ec);
  if (ec || size > MaxYarnFileBytes) return fail();
  std::ifstream in(fileName, std::ios::binary);
  std::uint8_t head[25];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return fail();
  try {
    TBinaryReader r(std::span<const std::uint8_t>(head, sizeof head));
    if (!r.ReadSignatureHead(YarnSignature)) return fail();
    const int v = r.ReadU8();
    if (v > YarnFileLastVersion) return fail();
    const std::uint64_t offset = YarnSearchInfoOffset(v);
    if (offset >= size) return fail();
    // The subtraction can't wrap, as offset < size was just checked. With version 19 and 60000
    // bytes, 10006 follow the offset: the first pass reads 1024 of them, and only if a text runs
    // past that block does the second read all 10006. A block that already reached the end of the
    // file is not tried again.
    std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(size - offset, 1024)));
    for (int pass = 0; pass < 2; ++pass) {
      in.clear();
      in.seekg(std::streamoff(offset));
      if (!in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()))) return fail();
      try {
        ParseYarnSearchFields(block, v, info);
        return true;
      } catch (const EStreamError&) {
        if (block.size() == size - offset) return fail();
        block.resize(std::size_t(size - offset));
      }
    }
    return fail();
  } catch (const EStreamError&) {
    return fail();
  }
}

bool ReadYarnFilePreview(const std::string& fileName, TDibImage& preview) {
  std::string ext = ExtractFileExt(fileName);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".fil") return false;
  // Head, version, colour space, colour, Lab colour and the preview's file header.
  bool whole = false;
  // These 47 bytes are enough to find the BMP's own size, and the second read then fetches just
  // start + size bytes. The preview starts at 30 in versions 3 to 10 and at 33 from version 11 on,
  // where the three Lab bytes come before it.
  auto head = ReadYarnFileStart(fileName, 24 + 2 + 4 + 3 + 14, &whole);
  if (!head) return false;
  try {
    TBinaryReader r(*head);
    if (!r.ReadSignatureHead(YarnSignature)) return false;
    r.Seek(24);
    const int v = r.ReadU8();
    if (v <= 2) return false;
    r.ReadU8();
    r.Skip(4);
    if (v > 10) r.Skip(3);
    const std::uint64_t start = r.Position();
    if (r.ReadU8() != 'B' || r.ReadU8() != 'M') return false;
    const std::uint32_t size = r.ReadU32();
    if (size < 14) return false;
    auto bytes = ReadYarnFileStart(fileName, start + size, &whole);
    if (!bytes || bytes->size() < start + size) return false;
    return preview.LoadFromMemory(std::span<const std::uint8_t>(*bytes).subspan(std::size_t(start), size)) &&
           preview.IsValid();
  } catch (const EStreamError&) {
    return false;
  }
}

bool YarnNameMatchesFilter(const std::string& yarnName, const std::string& filter) {
  if (filter.empty()) return true;
  return Utf8FoldCase(yarnName).find(Utf8FoldCase(filter)) != std::string::npos;
}
