// Counts round half to even, as the conversion always has; samples past the
// picture's edge (a rounded count can reach half a cell beyond it) read the
// last column or row.
#include "assistants/PictureToData.h"

#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

// The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and no
// result leaves the byte. Pure red gives (76245 + 500) / 1000 = 76, which counts as dark.
std::uint8_t Luminance(int r, int g, int b) { return std::uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000); }

// The picture must have at least one pixel each way, or the clamp has no valid range; both
// conversions make sure of that before they sample.
std::uint8_t Sample(const TZDataBitMap& grey, int x, int y) {
  x = std::clamp(x, 0, grey.Width() - 1);
  y = std::clamp(y, 0, grey.Height() - 1);
  return grey.Rows()[std::size_t(y)][x];
}

// A width of 25 with cells of 10 gives 2 and a width of 35 gives 4, under the default rounding
// mode.
int RoundCount(int length, int cell) { return int(std::nearbyint(double(length) / double(cell))); }

}  // namespace

// The refusals come before grey is closed, so a refused picture leaves the old grey copy as it
// was. The two arguments must be different objects, since grey is emptied while picture is still
// to be read.
bool PictureToGrey(const TZDataBitMap& picture, TZDataBitMap& grey) {
  if (!picture.Allocated() || picture.Width() < 1 || picture.Height() < 1) return false;
  const auto pf = picture.PixelFormat();
  if (pf != pf1bit && pf != pf4bit && pf != pf8bit && pf != pf24bit && pf != pf32bit) return false;
  const TPalArray& palette = picture.Palette();
  auto fromPalette = [&](int index) -> std::uint8_t {
    if (index < int(palette.size())) {
      const TPalEntry& e = palette[std::size_t(index)];
      return Luminance(e.Red, e.Green, e.Blue);
    }
    // A two-colour picture without a table reads black on white.
    return pf == pf1bit ? std::uint8_t(index ? 255 : 0) : std::uint8_t(index);
  };
  // Entry i is the grey i, so a stored index is itself the brightness that Sample returns.
  TPalArray ramp(256);
  for (int i = 0; i < 256; ++i) ramp[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  grey.Close();
  grey.AllocateInMemory(picture.Width(), picture.Height(), pf8bit, false, ramp);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.Rows()[std::size_t(y)];
    std::uint8_t* out = grey.Rows()[std::size_t(y)];
    for (int x = 0; x < picture.Width(); ++x) {
      switch (pf) {
        // The leftmost pixel sits in the highest bit: x = 10 reads bit 5 of byte 1.
        case pf1bit: out[x] = fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        // Even columns lie in the high half of the byte, odd ones in the low half.
        case pf4bit: out[x] = fromPalette((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4); break;
        case pf8bit: out[x] = fromPalette(row[x]); break;
        // Pixels are stored blue, green, red, hence the offsets counting down.
        case pf24bit: out[x] = Luminance(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
        default: out[x] = Luminance(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]); break;
      }
    }
  }
  return true;
}

bool ConvertPictureToDrafting(TDM& dm, const TZDataBitMap& grey, int shafts) {
  if (!grey.Allocated() || shafts < 1) return false;
  // The cell side comes from the height alone: 83 rows for 8 shafts give cells of 10, and the 3
  // rows left over at the bottom are not read.
  const int a = grey.Height() / shafts;
  if (a < 1) return false;
  // The cap keeps the index i below within the drafting.
  const int ends = std::min(RoundCount(grey.Width(), a), MaxSequenceEntries);
  if (ends < 1) return false;
  auto& d = dm.Doc();
  d.ShaftCount = shafts;
  d.DraftingRepeat = ends;
  // The peg plan has one column per shaft, so it must follow the new shaft count.
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  const int h = a / 2;
  const bool top = dm.Settings.FirstShaftAtTop;
  // Rows run downwards and a later mark overwrites an earlier one, so an end with several dark
  // cells takes the lowest. With 8 shafts, row 2 gives index 2 when the first shaft is at the top,
  // else 5.
  for (int r = 0; r < shafts; ++r)
    for (int i = 0; i < ends; ++i)
      if (Sample(grey, h + a * i, h + a * r) < 128) d.Drafting[i] = top ? r : shafts - 1 - r;
  // Kept entries may name shafts beyond the new count; the drafting past the repeat follows.
  dm.ClampDraftingToShafts();
  return true;
}

bool ConvertPictureToPegPlan(TDM& dm, const TZDataBitMap& grey, int shafts) {
  if (!grey.Allocated() || shafts < 1) return false;
  // Here the width sets the cell side and the height gives the picks, the reverse of the drafting.
  const int a = grey.Width() / shafts;
  if (a < 1) return false;
  const int picks = std::min(RoundCount(grey.Height(), a), MaxSequenceEntries);
  if (picks < 1) return false;
  auto& d = dm.Doc();
  d.ShaftCount = shafts;
  d.PegPlanPicks = picks;
  d.PegPlan.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(shafts), 1));
  const int h = a / 2;
  const bool right = dm.Settings.FirstShaftAtRight;
  // With 20 picks, picture row 0 fills peg plan row 19. A dark cell stores 0, a light one 1.
  for (int i = 0; i < picks; ++i)
    for (int j = 0; j < shafts; ++j)
      d.PegPlan[std::size_t(picks - 1 - i)][std::size_t(right ? shafts - 1 - j : j)] =
          Sample(grey, h + a * j, h + a * i) < 128 ? 0 : 1;
  // Ends drafted beyond the new shaft count would lift nothing.
  dm.ClampDraftingToShafts();
  return true;
}
