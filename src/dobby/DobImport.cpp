/*
 * Reads one direction of a dobby file, weft or warp as the flag says, into a label, a colour strip
 * or a pending sequence. All three take their length from the same clamped repeat, so they agree
 * and stay within MaxSequenceEntries whatever count the file gives.
 */
#include "dobby/DobImport.h"

#include <algorithm>

#include "dobby/DesignView.h"
#include "document/formats/DobbyFile.h"

namespace {

int Length(const TDobbyFile& f, bool weft) {
  return std::clamp(weft ? f.DobWeftRepeat : f.DobWarpRepeat, 0, MaxSequenceEntries);
}

}  // namespace

std::string DobImportLabel(const TDobbyFile& f, bool weft) {
  return "Rapport : " + std::to_string(Length(f, weft)) + (weft ? " duites " : " fils ") +
         std::to_string(weft ? f.DobWeftColourCount : f.DobWarpColourCount) + " couleurs";
}

void DobImportStrip(const TDobbyFile& f, bool weft, TDesignPixels& strip) {
  const int n = Length(f, weft);
  strip.Resize(n, n > 0 ? DobImportStripHeight : 0, 0xFFFFFFFF);
  const TByteSequence& s = weft ? f.DobWeftSequence : f.DobWarpSequence;
  const auto& colours = weft ? f.DobWeftColours : f.DobWarpColours;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t v = s[std::size_t(i)];
    // A value of MaxColourSlots or more is no index into the colours; its line is opaque white.
    const std::uint32_t c = v < MaxColourSlots ? ArgbOfColour(colours[v]) : design::NoWeftStrip;
    for (int y = 0; y < DobImportStripHeight; ++y) strip.At(i, y) = c;
  }
}

void ImportDobSequence(const TDobbyFile& f, bool weft, std::vector<std::uint8_t>& pending) {
  const TByteSequence& s = weft ? f.DobWeftSequence : f.DobWarpSequence;
  pending.assign(s.data(), s.data() + Length(f, weft));
}
