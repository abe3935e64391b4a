// Whole pictures through a profile, in place. Lab to RGB cuts the flat pixel
// array into small pieces that the workers take one after the other as they
// free up, so that a core slowed by other work holds up only its last piece,
// not an eighth of the picture. Each piece is written by one worker only and
// the profile is only read, so no lock is needed and the result is the same
// for any worker count.
#include <algorithm>
#include <atomic>

#include "colour/CMProfile.h"
#include "colour/SpectralReferences.h"
#include "imaging/DibImage.h"
#include "platform/BandRunner.h"
#include "platform/UserInterface.h"

std::vector<TPixelSlice> PictureSlices(std::int64_t pixelCount, int n) {
  if (n < 1) n = 1;
  if (pixelCount < 0) pixelCount = 0;
  std::vector<TPixelSlice> slices(static_cast<std::size_t>(n));
  const std::int64_t s = pixelCount / n;
  for (int i = 0; i < n; ++i) {
    slices[static_cast<std::size_t>(i)].First = i * s;
    slices[static_cast<std::size_t>(i)].Last = i < n - 1 ? i * s + s - 1 : pixelCount - 1;
  }
  return slices;
}

namespace {

// The per-pixel loop with the converter chosen once, outside the loop; the
// same converter code as TCMProfile::LabToRGBPixel, so the same bytes.
void ConvertSlice(const TCMProfile& profile, std::uint32_t* pixels, std::int64_t first, std::int64_t last) {
  if (last < first) return;
  std::uint32_t* p = pixels + first;
  std::uint32_t* const end = pixels + last + 1;
  if (profile.LabToRGBConverter == &TCMProfile::LabToRGBTableConverter && profile.HasLabToRGBTable()) {
    const std::uint8_t* table = profile.LabToRGBTableData();
    // LabIndex(L, a, b): L is byte 0 of the pixel, b byte 2.
    auto entry = [table](std::uint32_t v) {
      return table + 3 * (((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
    };
    // The table is 48 MB read at random: the entries of pixels a little
    // ahead are fetched while this one waits for its own.
    constexpr std::ptrdiff_t ahead = 16;
    for (; p != end; ++p) {
      if (end - p > ahead) __builtin_prefetch(entry(p[ahead]));
      const std::uint32_t v = *p;
      const std::uint8_t* e = entry(v);
      *p = (v & 0xFF000000u) | (std::uint32_t{e[0]} << 16) | (std::uint32_t{e[1]} << 8) | e[2];
    }
    return;
  }
  if (profile.LabToRGBConverter == &TCMProfile::LabToRGBGridConverter && profile.LabToRGBGrid) {
    const TInterpLinearTriplet& grid = *profile.LabToRGBGrid;
    // Many pixels repay laying the grid out for four lanes; a few go one by one.
    if (end - p >= 4096) {
      grid.InterpolatePixels(p, static_cast<std::size_t>(end - p));
      return;
    }
    for (; p != end; ++p) {
      const std::uint32_t v = *p;
      TSingleTriplet o;
      grid.Interpolate(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16), o);
      *p = (v & 0xFF000000u) | (std::uint32_t{ClampToByte(o.X)} << 16) | (std::uint32_t{ClampToByte(o.Y)} << 8) |
           ClampToByte(o.Z);
    }
    return;
  }
  for (; p != end; ++p) *p = profile.LabToRGBPixel(*p);
}

}  // namespace

bool TCMProfile::ConvertPixelsLabToRGB(std::span<std::uint32_t> pixels, const TCMProfile* profile, int workers) {
  if (profile == nullptr || !profile->HasLabToRGB()) return false;
  TBusyCursor busy;
  // A table not read yet is read here, on the caller, before the workers start.
  if (profile->LabToRGBConverter == &TCMProfile::LabToRGBTableConverter && profile->HasLabToRGBTable())
    profile->LabToRGBTableData();
  const std::int64_t count = static_cast<std::int64_t>(pixels.size());
  if (workers <= 1) {
    ConvertSlice(*profile, pixels.data(), 0, count - 1);
    return true;
  }
  // 64 Ki pixels a piece: a quarter of a megabyte, long enough that taking
  // the next one costs nothing, short enough to even out busy cores.
  constexpr std::int64_t piece = std::int64_t(1) << 16;
  const std::int64_t pieces = (count + piece - 1) / piece;
  std::atomic<std::int64_t> next{0};
  RunBands(workers, workers, [&](int, int) {
    for (std::int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < pieces;)
      ConvertSlice(*profile, pixels.data(), i * piece, std::min(count, (i + 1) * piece) - 1);
  });
  return true;
}

bool TCMProfile::ConvertPixelsRGBToLab(std::span<std::uint32_t> pixels, const TCMProfile* profile) {
  if (profile == nullptr || !profile->HasRGBToLab()) return false;
  TBusyCursor busy;
  if (profile->RGBToLabConverter == &TCMProfile::RGBToLabTableConverter && profile->HasRGBToLabTable()) {
    // The same entries as RGBToLabPixel: LabIndex(R, G, B) with R in byte 2
    // of the pixel and B in byte 0 is the pixel's low 24 bits.
    const std::uint8_t* table = profile->RGBToLabTableData();
    for (std::uint32_t& p : pixels) {
      const std::uint8_t* e = table + 3 * static_cast<std::size_t>(p & 0xFFFFFFu);
      p = (p & 0xFF000000u) | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
    return true;
  }
  for (std::uint32_t& p : pixels) p = profile->RGBToLabPixel(p);
  return true;
}

namespace {

// The flat pixel array of a 32-bit picture (rows of 32-bit pixels have no
// padding); empty for other formats.
std::span<std::uint32_t> Pixels32(TDibImage& bitmap) {
  if (!bitmap.IsValid() || bitmap.GetBitCount() != 32) return {};
  if (bitmap.GetCompression() != BI_RGB &&
      !(bitmap.GetCompression() == BI_BITFIELDS && bitmap.Mask(0) == 0xFF0000 && bitmap.Mask(1) == 0xFF00 &&
        bitmap.Mask(2) == 0xFF))
    return {};
  const std::size_t count = static_cast<std::size_t>(bitmap.GetWidth()) * static_cast<std::size_t>(bitmap.GetHeight());
  return {reinterpret_cast<std::uint32_t*>(bitmap.Bits()), count};
}

}  // namespace

bool TCMProfile::ConvertBitmapLabToRGB(TDibImage& bitmap, const TCMProfile* profile, int workers) {
  if (Pixels32(bitmap).empty()) return false;
  return ConvertPixelsLabToRGB(Pixels32(bitmap), profile, workers > 0 ? workers : ProcessorCount());
}

bool TCMProfile::ConvertBitmapRGBToLab(TDibImage& bitmap, const TCMProfile* profile) {
  if (Pixels32(bitmap).empty()) return false;
  return ConvertPixelsRGBToLab(Pixels32(bitmap), profile);
}
