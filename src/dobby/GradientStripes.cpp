// The ascending half returns exactly to the first width because the
// descending half went down by whole steps from it.
#include "dobby/GradientStripes.h"

#include <algorithm>

#include "document/FabricTypes.h"
#include "document/SequenceText.h"

namespace {

// Clamping keeps the letter within "A".."P"; count 9 with colour 0 gives "9A".
std::string Run(int count, int colour) {
  return std::to_string(count) + char('A' + std::clamp(colour, 0, 15));
}

}  // namespace

// Settings are clamped before the two checks, so these compare the widths really used. Widths 3
// down to 1, second width 1, step 1 and band 2 give "3A1B2A1B1A1B2C1B1A1B2A1B3A" with method 0 and
// the default colours.
TGradientStripes BuildGradientStripes(const TGradientStripeSettings& s) {
  const int w1 = std::clamp(s.Number1, 1, 200), e = std::clamp(s.End1, 1, 200), w2 = std::clamp(s.Number2, 1, 200);
  const int step = std::clamp(s.Step, 1, 200), band = std::clamp(s.Band, 0, 200);
  if (w1 < w2) return {{}, "IDS_0"};
  if (w1 < e) return {{}, "IDS_3"};
  const int x = s.Colour1, y = s.Colour2, z = s.Colour3;
  std::string text = Run(w1, x) + Run(w2, y);
  if (s.Method == 0) {
    int a = w1;
    while (a > e) {
      const int n = a - step;
      // The last width may stay above the end: from 10 with step 4 and end 1 the stripes are 10, 6
      // and 2, as -2 would pass it.
      if (n < e) break;
      text += Run(n, x) + Run(w2, y);
      a = n;
    }
    if (s.Symmetry) {
      if (band > 0) text += Run(band, z);
      text += Run(w2, y) + Run(a, x);
      while (a != w1) {
        a += step;
        text += Run(w2, y) + Run(a, x);
      }
    }
  } else {
    int c = w1, d = w2;
    while (c > e) {
      const int n = c - step;
      if (n < e) break;
      d += step;
      text += Run(n, x) + Run(d, y);
      c = n;
    }
    if (s.Symmetry) {
      if (band > 0) text += Run(band, z);
      text += Run(d, y) + Run(c, x);
      while (c != w1) {
        // Both widths move before the runs are written, each turn undoing one descending step, so
        // d is back at w2 when c reaches w1.
        c += step;
        d -= step;
        text += Run(d, y) + Run(c, x);
      }
    }
  }
  return {text, {}};
}

std::optional<std::vector<std::uint8_t>> ReadGradientStripes(const std::string& text,
                                                             const std::vector<std::uint8_t>& previous) {
  TSequenceReading r = ReadSequenceText(text, TSequenceDirection::Warp, TSequenceUnits::Threads, 1, false,
                                        MaxSequenceEntries, 16);
  // Tested before the fallback below, so a failed reading never passes for an empty text.
  if (!r.Ok()) return std::nullopt;
  if (r.Entries.empty()) r.Entries.push_back(previous.empty() ? 0 : previous[0]);
  return r.Entries;
}
