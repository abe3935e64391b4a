// Spectrum -> XYZ -> CIELAB under the current illuminant and observer. Sums
// run in extended precision with every reference value entering as a
// Single, and results are stored as Single, as the stored Lab values were.
#include "colour/Colorimetry.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Every observer value other than 10 selects the 2-degree functions.
const std::array<TSpectralCurveSingle, 3>& TColourSelection::CurrentColourMatching() const {
  const TSpectralReferences& refs = SpectralReferences();
  return ColourMatchingObserver == 10 ? refs.ColourMatching10 : refs.ColourMatching2;
}

const TSpectralCurveSingle& TColourSelection::CurrentIlluminantSpectrum() const {
  return SpectralReferences().IlluminantSpectrum(SpectrumIlluminant);
}

const TWeightingTriple& TColourSelection::CurrentWeighting() const {
  return SpectralReferences().WeightingTriples[WeightingIlluminant][WeightingObserverSlot];
}

// The result of the first call is dropped, so it counts only for its effect; keep it ahead of
// handing out the selection.
const TColourSelection& CurrentSelection() {
  SpectralReferences();
  return MutableSelection();
}

// The requested pair is recorded as given, while the reference indices move only for values that
// have data. Illuminant 2 with observer 5, for instance, switches the illuminant spectrum but
// leaves the white point, weights and colour-matching functions as they were.
void SelectIlluminantObserver(std::uint8_t illuminant, std::int32_t observer) {
  const TSpectralReferences& refs = SpectralReferences();
  TColourSelection& sel = MutableSelection();
  sel.CurrentIlluminant = illuminant;
  sel.CurrentObserver = observer;
  if (illuminant < IlluminantCount) {
    sel.SpectrumIlluminant = illuminant;
    if (observer == 2 || observer == 10) {
      const int slot = ObserverSlot(observer);
      sel.CurrentWhitePoint = refs.WhitePoints[illuminant][slot];
      sel.WeightingIlluminant = illuminant;
      sel.WeightingObserverSlot = slot;
    }
  }
  if (observer == 2 || observer == 10) sel.ColourMatchingObserver = observer;
}

bool SpectrumToXYZ(const TSpectralCurve& curve, float& X, float& Y, float& Z) {
  // Cleared before the first return, so a refused curve yields zeros and not the caller's old
  // values.
  X = Y = Z = 0.0f;
  if (!curve.IsWellFormed()) return false;
  const TColourSelection& sel = CurrentSelection();
  long double sx = 0, sy = 0, sz = 0, n = 0;
  if (sel.TristimulusMethod == 0) {
    const auto& cmf = sel.CurrentColourMatching();
    const TSpectralCurveSingle& s = sel.CurrentIlluminantSpectrum();
    for (int k = 0, points = curve.GridPoints(); k < points; ++k) {
      const int wl = curve.GridWavelength(k);
      const long double r = curve.ValueAt(wl);
      const long double p = s.ValueAt(wl);
      const long double ybar = cmf[1].ValueAt(wl);
      sx += cmf[0].ValueAt(wl) * r * p;
      sy += ybar * r * p;
      sz += cmf[2].ValueAt(wl) * r * p;
      // The same sum as sy without the reflectance, over the same wavelengths; it is what makes a
      // perfect white come out at Y = 100 even on a short range.
      n += ybar * p;
    }
  } else {
    // The weights are chosen by illuminant and observer together, so no separate illuminant factor
    // appears in these sums.
    const TWeightingTriple& w = sel.CurrentWeighting();
    for (int k = 0, points = curve.GridPoints(); k < points; ++k) {
      const int wl = curve.GridWavelength(k);
      const long double r = curve.ValueAt(wl);
      const long double wy = w.Wy.ValueAt(wl);
      sx += w.Wx.ValueAt(wl) * r;
      sy += wy * r;
      sz += w.Wz.ValueAt(wl) * r;
      n += wy;
    }
  }
  // A range that lies wholly where the weights are 0 has no defined colour.
  if (n == 0 || !std::isfinite(static_cast<double>(n))) return false;
  // All three share the divisor taken from Y, which keeps their proportions. A flat reflectance of
  // 0.5 gives sy = n / 2 and so Y = 50.
  X = static_cast<float>(100 * sx / n);
  Y = static_cast<float>(100 * sy / n);
  Z = static_cast<float>(100 * sz / n);
  return true;
}

namespace {

// Cube root above the threshold, a straight line below it, where the root would be too steep near
// black. The two meet at about 0.2069, and t = 0 gives 16 / 116, which XYZToLab turns into L = 0.
double LabF(float t) {
  constexpr float threshold = 0.008856452f;
  if (t > threshold) return std::cbrt(static_cast<double>(t));
  return (static_cast<double>(903.2963f) * t + 16.0) / 116.0;
}

float Ratio(float v, float n) { return n == 0.0f ? 0.0f : static_cast<float>(static_cast<double>(v) / n); }

}  // namespace

void XYZToLab(float& L, float& a, float& b, float X, float Y, float Z, float Xn, float Yn, float Zn) {
  // A zero white gives a zero ratio rather than a division by zero.
  const double fx = LabF(Ratio(X, Xn)), fy = LabF(Ratio(Y, Yn)), fz = LabF(Ratio(Z, Zn));
  // For the white itself all three ratios are 1, giving L = 116 - 16 = 100 and a = b = 0.
  L = static_cast<float>(116.0 * fy - 16.0);
  a = static_cast<float>(500.0 * (fx - fy));
  b = static_cast<float>(200.0 * (fy - fz));
}

// On failure XYZ is all zero and the outputs become the Lab of black, so only the returned false
// tells such a curve from a truly black one.
bool SpectrumToLab(const TSpectralCurve& curve, float& L, float& a, float& b) {
  float X, Y, Z;
  const bool ok = SpectrumToXYZ(curve, X, Y, Z);
  const TWhitePoint wp = CurrentSelection().CurrentWhitePoint;
  XYZToLab(L, a, b, X, Y, Z, wp.X, wp.Y, wp.Z);
  return ok;
}

void AverageSpectra(const TTabSpectralCurve& curves, int count, TSpectralCurveSingle& target) {
  if (count > static_cast<int>(curves.size())) count = static_cast<int>(curves.size());
  if (count <= 0 || curves[0] == nullptr) return;
  const TSpectralCurve& first = *curves[0];
  if (!first.IsWellFormed()) return;
  // Sized by the sample count of the first curve; samples beyond its grid points, if there are
  // any, stay 0.
  std::vector<long double> sums(static_cast<std::size_t>(first.Count()), 0.0L);
  for (int c = 0; c < count; ++c) {
    if (curves[c] == nullptr) continue;
    const std::size_t points = std::min(sums.size(), static_cast<std::size_t>(first.GridPoints()));
    // Each curve is asked for its value at the first curve's wavelengths, not by sample index, so
    // the grids need not be identical.
    for (std::size_t k = 0; k < points; ++k) sums[k] += curves[c]->ValueAt(first.GridWavelength(static_cast<int>(k)));
  }
  // The target is first touched here, after all sums are complete and every early return is past.
  target.SetGrid(first.Start(), first.End(), first.Step());
  target.SetCount(first.Count());
  for (std::size_t k = 0; k < sums.size(); ++k) target.SetSample(static_cast<int>(k), static_cast<float>(sums[k] / count));
}
