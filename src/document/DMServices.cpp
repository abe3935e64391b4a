/*
 * Stateless helpers that keep nothing between calls except the palette table built on first use.
 * The 32-bit picture routines refuse or ignore a source of another depth, and treat a pixel value
 * above 0xFFFFFF as visible because alpha sits in the top byte. A pile tuft is sized from random
 * draws, handed to the caller's drawer and then trimmed, so its final height is known only
 * afterwards. Resource loading resolves and checks the path before reading, and the mixer takes
 * its colours from the system palette by index. Blob texts go out and come back through one pair
 * of line routines that must stay inverse to each other.
 */
#include "document/DMServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "document/DataSet.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "settings/SettingsFolders.h"

namespace {

std::uint32_t PixelAt(const TDibImage& bitmap, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, bitmap.GetScanLine(y) + std::size_t(x) * 4, 4);
  return v;
}

bool IsBitmap32(const TDibImage& bitmap) { return bitmap.IsValid() && bitmap.GetBitCount() == 32; }

// Pixels of a 32-bit picture are packed, so a same-shaped copy is one block.
bool CopyPixels32(const TDibImage& from, TDibImage& to) {
  if (!IsBitmap32(from)) return false;
  int w = from.GetWidth(), h = from.GetHeight();
  // A negative height asks for top-down rows. Matching the source's row order is what lets the
  // single block copy below put each row in its place.
  if (!to.CreateDib(w, from.IsTopDown() ? -h : h, 32)) return false;
  std::memcpy(to.Bits(), from.Bits(), std::size_t(w) * std::size_t(h) * 4);
  to.DoChange();
  return true;
}

}  // namespace

int LabLToByte(long double L) {
  // Narrowing to double drops the tiny long double error of 2.55, so exact halves reach the
  // rounding: L 10 gives 25.5 and becomes 26, L 30 gives 76.5 and becomes 76. The clamp runs
  // before the cast to int.
  return int(std::clamp<std::int64_t>(delphi::Round(double(L * 2.55L)), 0, 255));
}

int LabABToByte(long double ab) {
  // Zero maps to 128 and -128 to 0; 127.5 would round to 256 and is held at 255.
  return int(std::clamp<std::int64_t>(delphi::Round(double(ab + 128.0L)), 0, 255));
}

std::string MakeTempFileName() {
  std::string path = CreatePrivateTempFile("ZQF-", ".tmp");
  if (path.empty()) throw EFileError("Cannot create a temporary file in " + PrivateTempFolder());
  return path;
}

std::string MakeTempFmpFileName() {
  std::string path = CreatePrivateTempFile("ZQF", ".fmp");
  if (path.empty()) throw EFileError("Cannot create a temporary file in " + PrivateTempFolder());
  return path;
}

std::string GetAppDataFolder() { return DataFolder(); }

std::string GetDocumentsFolder() { return DocumentsFolder(); }

std::string GetProgramFilesFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return "<unknown>";
  // The first parent is the executable's folder, the second the one above it: /opt/app/bin/prog
  // gives /opt/app/. The "<unknown>" result above is no path, so test for it before appending to
  // the result.
  return IncludeTrailingSlash(exe.parent_path().parent_path().string());
}

bool Bitmap32ToDib(const TDibImage& bitmap, TDibImage& dib) { return CopyPixels32(bitmap, dib); }

bool DibToBitmap32(const TDibImage& dib, TDibImage& bitmap) { return CopyPixels32(dib, bitmap); }

// Run this once per picture: a second pass finds the zeros made by the first, which are not 200,
// and turns the background opaque. Colour bytes are left alone.
void BackgroundAlphaToMask(TDibImage& bitmap) {
  if (!IsBitmap32(bitmap)) return;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::uint8_t* p = bitmap.GetScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) p[4 * x + 3] = p[4 * x + 3] == 200 ? 0 : 255;
  }
  bitmap.DoChange();
}

void TrimTransparentTopRows(TDibImage& bitmap) {
  if (!IsBitmap32(bitmap)) return;
  int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  int n = 0;
  // After the loop n is the number of leading rows with no visible pixel; n equals h when the
  // whole picture is transparent.
  for (; n < h; ++n) {
    bool opaque = false;
    for (int x = 0; x < w && !opaque; ++x) opaque = PixelAt(bitmap, x, n) > 0xFFFFFFu;
    if (opaque) break;
  }
  if (n == 0) return;
  TDibImage trimmed;
  if (h - n > 0) {
    trimmed.CreateDib(w, h - n, 32);
    for (int y = n; y < h; ++y) std::memcpy(trimmed.GetScanLine(y - n), bitmap.GetScanLine(y), std::size_t(w) * 4);
  }
  // With every row transparent nothing was created above, so the picture ends up cleared rather
  // than zero rows high.
  if (trimmed.IsValid()) {
    CopyPixels32(trimmed, bitmap);
  } else {
    bitmap.Clear();
  }
}

// Nothing is blended: a foreground of alpha 1 replaces the background whole, alpha included.
void CombineOpaquePixels(std::uint32_t foreground, std::uint32_t& background, std::uint32_t) {
  if (foreground > 0xFFFFFFu) background = foreground;
}

void BuildPileShapeBitmap(int width, int height, int lightnessDelta, int widthVariation, int heightVariation,
                          int outlineWidth, const TLabBytes& colour, TDibImage& bitmap, const TRandomFunc& random,
                          const TPileShapeDrawer& drawer) {
  // Holds the callback's answer to 0..n-1 and gives 0 without a callback. The draws are made in
  // the order width, height, lean; changing it changes the tuft a seeded generator produces.
  auto rnd = [&](int n) { return n < 1 || !random ? 0 : std::clamp(random(n), 0, n - 1); };
  const int t = std::max(outlineWidth, 0);
  int rW = widthVariation * width / 100;
  // The spread is centred on the nominal size: width 100 with variation 20 gives 90..109, and 90
  // when there is no random source.
  int w = width + rnd(rW) - rW / 2;
  int rH = heightVariation * height / 100;
  int h = height + rnd(rH) - rH / 2;
  int half = w / 2;
  int d = rnd(half) - half / 2;
  // The outline runs from bottom left over the tip at (d, 0) to bottom right, with x centred on 0.
  // Only the tip and the upper pair move by d, so the tuft leans while its foot stays put.
  std::vector<TPoint> points = {{(-w) / 4, h},
                                {(-w) / 2, h - 40 * h / 100},
                                {(-w) / 2 + d, h - 80 * h / 100},
                                {d, 0},
                                {w / 2 + d, h - 80 * h / 100},
                                {w / 2, h - 40 * h / 100},
                                {w / 4, h}};
  // The width leaves room for a lean to either side and pairs with the x offset given to the
  // drawer. For w 100, d -20 and t 2 the bitmap is 152 wide and the offset 76, so the leftmost
  // point, -70, lands at 6, which is t + 4. Change both together.
  int bw = w + 8 + 2 * t + 2 * std::abs(d), bh = h + 2 * t;
  if (bw <= 0 || bh <= 0 || !bitmap.CreateDib(bw, bh, 32)) {
    bitmap.Clear();
    return;
  }
  if (drawer) drawer(bitmap, points, 3, colour, lightnessDelta, t, std::abs(d) + w / 2 + t + 4, t / 2 + 2);
  bitmap.DoChange();
  TrimTransparentTopRows(bitmap);
}

std::unique_ptr<TZDataBitMap> TransposeToDataBitmap(const TZBitmap& source) {
  if (!source.Allocated() || source.PixelFormat() != pf8bit)
    throw ERefusedValue("Only 8-bit pictures can be transposed");
  auto result = std::make_unique<TZDataBitMap>();
  result->AllocateDataInMemory(source.Height(), source.Width(), 1, dt8bit, true, source.Palette());
  // The loops follow the result's axes, so the source's bounds are swapped: a 3 x 2 source fills a
  // 2 x 3 result.
  for (int y = 0; y < source.Width(); ++y)
    for (int x = 0; x < source.Height(); ++x) result->SetByte(x, y, source.GetByte(y, x));
  return result;
}

std::string ResourcePicturePath(const std::string& name, const std::string& extension) {
  std::string path = ResourcesFolder() + "pictures/" + SanitizeFileName(name) + extension;
  if (!FileExists(path)) throw EFileError("Resource " + name + " not found: " + path);
  return path;
}

void LoadImageResourceToZBitmap(const std::string& name, TZBitmap& raster) {
  raster.LoadFromFile(ResourcePicturePath(name, ".bmp"), mmMemory);
}

void LoadDibResource(const std::string& name, TDibImage& dib) {
  std::string path = ResourcePicturePath(name, ".bmp");
  if (!dib.LoadFromFile(path)) throw EFileError("Resource " + name + " is not a valid picture: " + path);
}

// The order of the entries matters, since callers pick colours by index. The table lists red,
// green, blue, while TPalEntry starts with blue, hence the reversed copy.
const std::vector<TPalEntry>& SystemPaletteEntries() {
  // The 16 VGA colours with the four reserved entries in the middle.
  static const std::vector<TPalEntry> entries = [] {
    static const std::uint8_t rgb[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    std::vector<TPalEntry> e;
    for (auto& c : rgb) e.push_back(TPalEntry{c[2], c[1], c[0], 0});
    return e;
  }();
  return entries;
}

// Must stay the same entry that ResetMixerImage puts at index 16.
TPalEntry MixerBackgroundColour() { return SystemPaletteEntries()[9]; }

void ResetMixerImage(TZBitmap& mixer) {
  const auto& sys = SystemPaletteEntries();
  TPalArray palette(17);
  for (int i = 0; i < 8; ++i) palette[i] = sys[i];
  // Adding 4 skips the reserved entries 8..11, so mixer colours 8..15 are system entries 12..19.
  for (int i = 8; i < 16; ++i) palette[i] = sys[i + 4];
  palette[16] = sys[9];
  mixer.Close();
  mixer.AllocateInMemory(17, 16, pf8bit, false, palette);
  for (int i = 0; i < 16; ++i) {
    int row = 15 - i;
    mixer.SetByte(0, row, std::uint8_t(i));
    mixer.SetByte(1, row, std::uint8_t(i));
    for (int x = 2; x < 17; ++x) mixer.SetByte(x, row, 16);
  }
}

std::vector<TRulerTick> HorizontalRulerTicks(int w, int h, bool fromBottom, int count) {
  std::vector<TRulerTick> ticks;
  if (count < 1) return ticks;
  double step = double(w) / count;
  for (int e = 0; e < count; ++e) {
    // Each position is rounded from the full product, so errors don't add up: width 100 with 3
    // ticks gives 0, 33, 67.
    int x = int(delphi::Round(step * e));
    int kind = e % 10 == 0 ? 0 : e % 10 == 5 ? 1 : 2;
    if (fromBottom) {
      // These ends mirror the ones used from the top, giving equal lengths: at height 30 the ticks
      // cover 28, 21 and 11 pixels from either edge.
      int ends[] = {h / 10 - 1, h - 2 * h / 3 - 1, h - h / 3 - 1};
      ticks.push_back({x, h - 1, x, ends[kind], kind});
    } else {
      int ends[] = {h - h / 10, 2 * h / 3, h / 3};
      ticks.push_back({x, 0, x, ends[kind], kind});
    }
  }
  return ticks;
}

std::vector<TRulerTick> VerticalRulerTicks(int w, int h, bool fromLeft, int count) {
  std::vector<TRulerTick> ticks;
  if (count < 1) return ticks;
  double step = double(h) / count;
  for (int e = 0; e < count; ++e) {
    // Counting starts at the bottom row and goes up: height 100 with 4 ticks gives 99, 74, 49, 24.
    int y = h - int(delphi::Round(step * e)) - 1;
    int kind = e % 10 == 0 ? 0 : e % 10 == 5 ? 1 : 2;
    if (fromLeft) {
      int ends[] = {w - w / 10, 2 * w / 3, w / 3};
      ticks.push_back({0, y, ends[kind], y, kind});
    } else {
      int ends[] = {w / 10 - 1, w - 2 * w / 3 - 1, w - w / 3 - 1};
      ticks.push_back({w - 1, y, ends[kind], y, kind});
    }
  }
  return ticks;
}

// Lines come back unchanged from LoadStringsFromBlobField unless one contains LF, which splits it.
// An empty list is stored as an empty text, a single empty line as CR LF, so the two stay
// distinct.
void SaveStringsToBlobField(const std::vector<std::string>& lines, TDataSet& table, int field) {
  const std::string text = LinesText(lines);
  table.SetValue(field, TBytes(text.begin(), text.end()));
}

std::vector<std::string> LoadStringsFromBlobField(const TDataSet& table, int field) {
  TBytes bytes = table.AsBytes(field);
  return TextLines(std::string(bytes.begin(), bytes.end()));
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text.append(l).append("\r\n");
  return text;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Stopping at the end of the text is what avoids an extra empty line after a final LF, while
  // empty lines in between are kept.
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // Needed before the step below: npos + 1 wraps to 0 and would start the text over endlessly.
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}
