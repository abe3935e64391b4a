// Count conversion and the plain virtual yarn that new fabrics start with.
#include "document/ParamYarnImage.h"

#include <charconv>
#include <cmath>
#include <tuple>

#include "document/formats/RasterParts.h"
#include "platform/DelphiMath.h"

// The unit is converted first and the plies divide the result: 25 Tex gives 1000 / 25 = 40, and
// two plies make it 20. A ply number of zero or less leaves the count undivided.
long double CountToNm(float count, std::int32_t unit, std::int32_t plies) {
  long double c = count;
  long double nm = 0;
  switch (unit) {
    case cuNm: nm = c; break;
    // Tex, decitex and denier grow with the yarn's weight while Nm falls, so the count is a
    // divisor here and zero has to be caught.
    case cuTex: nm = c == 0 ? 0 : 1000.0L / c; break;
    case cuDecitex: nm = c == 0 ? 0 : 10000.0L / c; break;
    case cuDenier: nm = c == 0 ? 0 : 9000.0L / c; break;
    case cuNe: nm = c * 61.0L / 36.0L; break;
    default: nm = c; break;
  }
  return plies > 0 ? nm / plies : nm;
}

std::string BuildCountText(float count, std::int32_t unit, std::int32_t plies) {
  char buf[32];
  // to_chars writes the shortest text that reads back as the same float, without regard to the
  // locale: 40 stays "40" and 7.5 keeps its point.
  auto res = std::to_chars(buf, buf + sizeof buf, count);
  std::string_view c(buf, std::size_t(res.ptr - buf));
  std::string text;
  switch (unit) {
    case cuTex: text.append(c).append(" Tex"); break;
    case cuDecitex: text.append(c).append(" Decitex"); break;
    case cuDenier: text.append(c).append(" Denier"); break;
    case cuNe: text.append("Ne ").append(c); break;
    default: text.append("Nm ").append(c); break;
  }
  if (plies > 1) text.append("/").append(std::to_string(plies));
  return text;
}

// The channels are made linear, taken to XYZ relative to the D65 white, then to Lab and bytes.
// White comes out as 255, 128, 128, and neutral greys keep 128 in the last two bytes.
TLabBytes SrgbToLabBytes(TColor colour) {
  auto lin = [](std::uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  double r = lin(RedOf(colour)), g = lin(GreenOf(colour)), b = lin(BlueOf(colour));
  double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  // The cube root gives way to a straight line for very dark values; the two pieces meet at
  // 216/24389. LabBytesToSrgb uses the same limit, so both must change together.
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  double fx = f(x), fy = f(y), fz = f(z);
  double L = 116.0 * fy - 16.0, A = 500.0 * (fx - fy), B = 200.0 * (fy - fz);
  auto toByte = [](double v) { return std::uint8_t(std::clamp<std::int64_t>(delphi::Round(v), 0, 255)); };
  return {toByte(L * 2.55), toByte(A + 128.0), toByte(B + 128.0)};
}

// Only the fields assigned here change. The pictures, DisplayLab, the segment settings and the
// materials after the first keep what the record held before.
void InitVirtualYarn(TParamYarnImage& record, std::int32_t countUnit, std::int32_t plies, TColor colour,
                     const std::string& materialName, float count, const TColourToLab& toLab) {
  record.IsVirtual = true;
  record.YarnType = 0;
  record.Count = count;
  record.CountUnit = countUnit;
  record.Plies = plies;
  record.Nm = CountToNm(count, countUnit, plies);
  record.CountText = BuildCountText(count, countUnit, plies);
  // Nm must be set by now, with the plies already divided out. The factor comes to 8, so Nm 20
  // gives a twist of 160.
  record.Twist = delphi::RoundInt(double(record.Nm * 400.0L / 50.0L));
  record.TwistDirection = 0;
  record.ColourShares.fill(0);
  record.ColourShares[0] = 1;
  // Only the low 24 bits decide whether the colour is white. White gets its exact bytes without
  // asking the converter, so a display profile can't tint it. An empty converter falls back to the
  // sRGB formula.
  TLabBytes lab = (colour & 0xFFFFFF) == 0xFFFFFF ? TLabBytes{255, 128, 128} : (toLab ? toLab(colour) : SrgbToLabBytes(colour));
  // All ten entries receive the colour, with full alpha, although only the first has a share and
  // ColourCount is 1.
  for (auto& entry : record.Colours) entry = {lab[0], lab[1], lab[2], 255};
  record.Description.clear();
  record.CompressRelief = true;
  record.CompressRoundness = true;
  record.Relief = 25;
  record.Roundness = 10;
  record.OrientedFibres = true;
  record.CheckSize = 2;
  record.Spacing = 0;
  record.Fadeable = false;
  record.PreWash = 0;
  record.IrregularCount = 25;
  record.IrregularVariation = 20;
  record.MaterialCount = 1;
  record.Density = 13.0L;
  record.IsSplit = false;
  record.Price = 60000;  // 6.00
  record.ReservedValue = 0;
  record.HairLength = 0;
  record.HairDensity = 0;
  record.BandFirstRow = 0;
  record.BandLastRow = 19;
  record.ColourCount = 1;
  record.Materials[0] = {materialName, 100};
}

// Runs the steps of SrgbToLabBytes backwards: bytes 255, 128, 128 give L 100, so fx, fy and fz are
// all 1 and the result is white. Byte rounding means a colour need not survive the round trip
// exactly.
TColor LabBytesToSrgb(const TLabBytes& lab) {
  double L = lab[0] / 2.55, A = lab[1] - 128.0, B = lab[2] - 128.0;
  double fy = (L + 16.0) / 116.0, fx = fy + A / 500.0, fz = fy - B / 200.0;
  // The cube of t is what the forward formula compared with the limit, so the branch is chosen on
  // the cube and not on t.
  auto finv = [](double t) { return t * t * t > 216.0 / 24389.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0; };
  double x = finv(fx) * 0.95047, y = finv(fy), z = finv(fz) * 1.08883;
  double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  auto gamma = [](double c) {
    // Lab bytes can describe colours that the screen can't show; each linear channel is cut to
    // 0..1 on its own before the gamma curve.
    c = std::clamp(c, 0.0, 1.0);
    double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return std::uint8_t(std::clamp<std::int64_t>(delphi::Round(v * 255.0), 0, 255));
  };
  return RGBColor(gamma(r), gamma(g), gamma(b));
}

void CopyVirtualYarnDefinition(const TParamYarnImage& s, TParamYarnImage& t) {
  // The tie refers to the target's own pointers, while the tuple below holds copies that keep its
  // pictures alive through the whole-record assignment. Assigning the tuple to the tie then puts
  // them back. A new field that belongs to the target needs the same saving and restoring.
  auto pictures = std::tie(t.Picture, t.PicturePart2, t.PicturePart3, t.Picture32);
  auto keep = std::make_tuple(t.Picture, t.PicturePart2, t.PicturePart3, t.Picture32);
  auto files = t.PictureFiles;
  auto lab = t.DisplayLab;
  auto diameter = t.RelativeDiameter;
  t = s;
  pictures = keep;
  t.PictureFiles = files;
  t.DisplayLab = lab;
  t.RelativeDiameter = diameter;
}

void CopyVirtualYarnSettings(const TParamYarnImage& s, TParamYarnImage& t) {
  // Only the target is tested; the source may be of either kind.
  if (!t.IsVirtual) return;
  t.Count = s.Count;
  t.Nm = s.Nm;
  t.CountText = s.CountText;
  t.CountUnit = s.CountUnit;
  t.Density = s.Density;
}

bool IsPlainColourYarn(const TParamYarnImage& yarn) { return yarn.ColourCount == 1; }

bool CanBecomePlainColourYarn(const TParamYarnImage& yarn) {
  return PictureHoldsData(yarn.Picture.get()) && yarn.YarnType < 2;
}
