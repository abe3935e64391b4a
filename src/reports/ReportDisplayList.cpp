// The prepared-report file: the 24-byte signature head with the version,
// the report name, then per page its size and items; pictures are stored
// once per item as a compressed part. Every count is checked against what
// is left of the file before anything is allocated.
#include "reports/ReportDisplayList.h"

#include <algorithm>
#include <cctype>

#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

constexpr std::string_view PreparedSignature = "VRPFILEFORMAT";
constexpr std::int32_t MaxPreparedSide = 100000;  // 10 m: far beyond any paper
// 67,108,864 pixels, or 256 MiB at four bytes each. FromBytes holds both a single picture and the
// sum of a file's pictures to it.
constexpr std::int32_t MaxPreparedPixels = 1 << 26;

// Folds byte by byte. The cast matters because tolower takes values of unsigned char, and a plain
// char above 127 may be negative.
std::string PreparedLower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The three styles share one byte: bold 1, italic 2, underline 4, so bold with underline is stored
// as 5. ReadFont takes the fields back in this same order, so a change here needs its twin there.
void WriteFont(TBinaryWriter& w, const TDisplayFont& f) {
  w.WriteRawString(f.Name);
  w.WriteI32(f.Size);
  w.WriteU8(std::uint8_t((f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0)));
  w.WriteU32(f.Color);
}

TDisplayFont ReadFont(TBinaryReader& r) {
  TDisplayFont f;
  f.Name = r.ReadRawString();
  f.Size = r.ReadI32();
  const std::uint8_t style = r.ReadU8();
  f.Bold = style & 1, f.Italic = style & 2, f.Underline = style & 4;
  // Colours are 0xRRGGBB, so whatever a file holds in the top byte is dropped.
  f.Color = r.ReadU32() & 0xFFFFFF;
  return f;
}

// Serves page sizes, boxes and pen widths alike. Negative values pass because a line running left
// or up has a negative W or H. With both parts in range, X + W stays within 200000 either way and
// cannot overflow.
std::int32_t ReadSide(TBinaryReader& r) {
  const std::int32_t v = r.ReadI32();
  if (v < -MaxPreparedSide || v > MaxPreparedSide) r.Fail("coordinate out of range");
  return v;
}

}  // namespace

// Lists the fields by hand, so a new field must be added here to count. Pictures compare by their
// pixels when the pointers differ, which lets a report read back from a file equal the one that
// was saved; a picture against none is unequal. PrintFile is left out.
bool operator==(const TDisplayItem& a, const TDisplayItem& b) {
  const bool sameImage = a.Image == b.Image || (a.Image && b.Image && *a.Image == *b.Image);
  return a.Kind == b.Kind && a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H && a.PenWidth == b.PenWidth &&
         a.Pen == b.Pen && a.Filled == b.Filled && a.Fill == b.Fill && a.Text == b.Text && a.Font == b.Font &&
         a.Align == b.Align && a.Link == b.Link && sameImage;
}

TDisplayItem DisplayLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t width,
                         TReportColor color) {
  TDisplayItem i;
  i.Kind = TDisplayKind::Line;
  // The end point is kept as a distance from the start: a line from (100, 50) to (40, 50) gets W =
  // -60 and H = 0.
  i.X = x1, i.Y = y1, i.W = x2 - x1, i.H = y2 - y1;
  // A width of 0 would mean no outline, and a line has nothing else to show, so it gets at least
  // 1.
  i.PenWidth = std::max(width, 1);
  i.Pen = color;
  return i;
}

// Unlike DisplayLine it keeps a penWidth of 0, which gives a fill without an outline. Without a
// fill colour, Filled stays false and Fill keeps its default.
TDisplayItem DisplayRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t penWidth,
                         std::optional<TReportColor> fill, TReportColor pen) {
  TDisplayItem i;
  i.Kind = TDisplayKind::Rect;
  i.X = x, i.Y = y, i.W = w, i.H = h;
  i.PenWidth = penWidth;
  i.Pen = pen;
  i.Filled = fill.has_value();
  if (fill) i.Fill = *fill;
  return i;
}

TDisplayItem DisplayText(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::string text,
                         const TDisplayFont& font, TTextAlign align) {
  TDisplayItem i;
  i.Kind = TDisplayKind::Text;
  i.X = x, i.Y = y, i.W = w, i.H = h;
  i.Text = std::move(text);
  i.Font = font;
  i.Align = align;
  return i;
}

TDisplayItem DisplayImage(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::shared_ptr<const TDisplayPixels> pixels) {
  TDisplayItem i;
  i.Kind = TDisplayKind::Image;
  i.X = x, i.Y = y, i.W = w, i.H = h;
  i.Image = std::move(pixels);
  return i;
}

// Packs the fills into a picture one pixel high, one pixel per cell, and sets the box around the
// whole row: three fills with cellW 50 give W = 150.
TDisplayItem DisplayCells(std::int32_t x, std::int32_t y, std::int32_t cellW, std::int32_t cellH,
                          const std::vector<TReportColor>& fills, std::int32_t penWidth, TReportColor pen) {
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = std::int32_t(fills.size());
  px->Height = 1;
  px->Rgba.resize(fills.size() * 4);
  for (std::size_t k = 0; k < fills.size(); ++k) {
    // Takes the colour apart by bytes: 0xFF8000 becomes 255, 128, 0. Alpha is 255 throughout, so
    // each cell made here is a filled one.
    px->Rgba[k * 4] = std::uint8_t(fills[k] >> 16), px->Rgba[k * 4 + 1] = std::uint8_t(fills[k] >> 8);
    px->Rgba[k * 4 + 2] = std::uint8_t(fills[k]), px->Rgba[k * 4 + 3] = 255;
  }
  TDisplayItem i;
  i.Kind = TDisplayKind::Cells;
  i.X = x, i.Y = y, i.W = cellW * std::int32_t(fills.size()), i.H = cellH;
  i.PenWidth = penWidth;
  i.Pen = pen;
  i.Image = std::move(px);
  return i;
}

// Writes the fields in exactly the order in which FromBytes reads them; the two must change
// together, with a new version when the layout does. PrintFile, Author and Subject are not
// written.
std::vector<std::uint8_t> TPreparedReport::Bytes() const {
  TBinaryWriter w;
  // Readers of version 1 know every kind but the cells.
  bool cells = false;
  for (const auto& p : Pages)
    cells = cells || std::any_of(p.Items.begin(), p.Items.end(), [](auto& i) { return i.Kind == TDisplayKind::Cells; });
  w.WriteSignatureHead(PreparedSignature, cells ? PreparedReportVersion : 1, 0);
  w.WriteRawString(Name);
  w.WriteI32(std::int32_t(Pages.size()));
  for (const auto& p : Pages) {
    w.WriteI32(p.Width);
    w.WriteI32(p.Height);
    w.WriteI32(std::int32_t(p.Items.size()));
    for (const auto& i : p.Items) {
      w.WriteU8(std::uint8_t(i.Kind));
      for (std::int32_t v : {i.X, i.Y, i.W, i.H, i.PenWidth}) w.WriteI32(v);
      w.WriteU32(i.Pen);
      w.WriteBool(i.Filled);
      w.WriteU32(i.Fill);
      if (i.Kind == TDisplayKind::Text) {
        w.WriteRawString(i.Text);
        WriteFont(w, i.Font);
        w.WriteU8(std::uint8_t(i.Align));
        w.WriteRawString(i.Link);
      } else if (i.Kind == TDisplayKind::Image || i.Kind == TDisplayKind::Cells) {
        // The reader expects a size and a compressed part for both of these kinds, so an item
        // without a picture is written as 0 x 0 pixels with no bytes instead of being left out.
        const TDisplayPixels empty;
        const TDisplayPixels& px = i.Image ? *i.Image : empty;
        w.WriteI32(px.Width);
        w.WriteI32(px.Height);
        w.WriteCompressedPart(px.Rgba);
      }
    }
  }
  return w.Take();
}

// Refusals leave here as ERefusedValue: those of the head directly, those met while reading by way
// of the catch below, so Load has one type to handle.
TPreparedReport TPreparedReport::FromBytes(const std::vector<std::uint8_t>& bytes) {
  TBinaryReader r(bytes);
  std::int32_t version = 0;
  if (!r.ReadSignatureHead(PreparedSignature, &version)) throw ERefusedValue("not a prepared report");
  if (version > PreparedReportVersion || version < 1)
    throw ERefusedValue("prepared report of a newer version (" + std::to_string(version) + ")");
  TPreparedReport report;
  std::int64_t totalPixels = 0;
  try {
    report.Name = r.ReadRawString();
    // The 12 bytes are a page's width, height and item count. The product is taken in 64 bits, so
    // a huge count cannot wrap round to a small one.
    const std::int32_t pages = r.ReadI32();
    // A page takes 12 bytes at least, an item 30.
    if (pages < 0 || std::uint64_t(pages) * 12 > r.Size() - r.Position()) r.Fail("page count past the end");
    for (std::int32_t n = 0; n < pages; ++n) {
      TDisplayPage p;
      p.Width = ReadSide(r);
      p.Height = ReadSide(r);
      const std::int32_t items = r.ReadI32();
      // The 30 bytes are the kind (1), five coordinates (20), the pen (4), the filled flag (1) and
      // the fill (4). This test keeps the reserve below in proportion to the file's length.
      if (items < 0 || std::uint64_t(items) * 30 > r.Size() - r.Position()) r.Fail("item count past the end");
      p.Items.reserve(std::size_t(items));
      for (std::int32_t k = 0; k < items; ++k) {
        TDisplayItem i;
        const std::uint8_t kind = r.ReadU8();
        // Tested before the cast, so the enum holds known kinds only. Cells, kind 6, is refused in
        // a version 1 file.
        if (kind < 1 || kind > (version >= 2 ? 6 : 5)) r.Fail("unknown item kind");
        i.Kind = TDisplayKind(kind);
        // The comma operator runs left to right, so the five values are read in the order they
        // were written.
        i.X = ReadSide(r), i.Y = ReadSide(r), i.W = ReadSide(r), i.H = ReadSide(r), i.PenWidth = ReadSide(r);
        i.Pen = r.ReadU32() & 0xFFFFFF;
        i.Filled = r.ReadU8() != 0;
        i.Fill = r.ReadU32() & 0xFFFFFF;
        if (i.Kind == TDisplayKind::Text) {
          i.Text = r.ReadRawString();
          i.Font = ReadFont(r);
          const std::uint8_t align = r.ReadU8();
          if (align > 2) r.Fail("unknown alignment");
          i.Align = TTextAlign(align);
          i.Link = r.ReadRawString();
        } else if (i.Kind == TDisplayKind::Image || i.Kind == TDisplayKind::Cells) {
          auto px = std::make_shared<TDisplayPixels>();
          px->Width = r.ReadI32();
          px->Height = r.ReadI32();
          // Multiplied in 64 bits, because two sides that each fit 32 bits can have a product that
          // does not.
          if (px->Width < 0 || px->Height < 0 || std::int64_t(px->Width) * px->Height > MaxPreparedPixels)
            r.Fail("picture size out of range");
          // The whole file's pictures share one bound, checked before each is unpacked.
          totalPixels += std::int64_t(px->Width) * px->Height;
          // Two pictures of 6000 x 6000 pass one by one with 36,000,000 pixels each, but the
          // second brings the sum to 72,000,000 and is refused before its memory is reserved.
          if (totalPixels > MaxPreparedPixels) r.Fail("the pictures together are larger than a report holds");
          const std::size_t expected = std::size_t(px->Width) * std::size_t(px->Height) * 4;
          // Unpacked into its final place: no growing buffer doubles the peak.
          px->Rgba.reserve(expected);
          r.ReadCompressedPart(expected, [&](std::span<const std::uint8_t> piece) {
            px->Rgba.insert(px->Rgba.end(), piece.begin(), piece.end());
          });
          // Catches a part that unpacked to fewer bytes than the size asks for, so that Rgba holds
          // Width x Height x 4 bytes for whoever draws it.
          if (px->Rgba.size() != expected) r.Fail("picture bytes do not match its size");
          i.Image = std::move(px);
        }
        p.Items.push_back(std::move(i));
      }
      report.Pages.push_back(std::move(p));
    }
  } catch (const EStreamError& e) {
    throw ERefusedValue(std::string("damaged prepared report: ") + e.what());
  }
  return report;
}

bool TPreparedReport::Save(const std::string& fileName) const { return WriteFileAtomic(fileName, Bytes()); }

std::optional<TPreparedReport> TPreparedReport::Load(const std::string& fileName) {
  auto bytes = ReadFileBytes(fileName, std::uint64_t(1) << 31);
  if (!bytes) {
    UI().ShowMessage("Unable to open the prepared report " + fileName, TMsgKind::Error);
    return std::nullopt;
  }
  // Only a refusal becomes a message and an empty result; other exceptions, such as running out of
  // memory, go on to the caller.
  try {
    return FromBytes(*bytes);
  } catch (const ERefusedValue& e) {
    UI().ShowMessage("Unable to open the prepared report " + fileName + ": " + e.what(), TMsgKind::Error);
    return std::nullopt;
  }
}

// Returns the page's index, not the item, so a search goes on from the result plus one. A match
// must lie within one text item; words split over two items are not found. A negative from starts
// at the first page.
int TPreparedReport::FindText(const std::string& what, int from) const {
  // An empty string is found in every text, so it would stop at the first page with one.
  if (what.empty()) return -1;
  const std::string needle = PreparedLower(what);
  for (int p = std::max(from, 0); p < int(Pages.size()); ++p)
    for (const auto& i : Pages[std::size_t(p)].Items)
      if (i.Kind == TDisplayKind::Text && PreparedLower(i.Text).find(needle) != std::string::npos) return p;
  return -1;
}

// The pages behind the deleted one move down by one, so indexes a caller keeps must follow. The
// last remaining page can go too, which leaves an empty report.
bool TPreparedReport::DeletePage(int index) {
  if (index < 0 || index >= int(Pages.size())) return false;
  Pages.erase(Pages.begin() + index);
  return true;
}
