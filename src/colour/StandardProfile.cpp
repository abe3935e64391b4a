// The standard profile: Lab (relative to the sRGB white) -> XYZ -> linear
// sRGB by the matrix of the sRGB primaries -> the sRGB tone curve, and the
// reverse. Grid nodes are stored unclamped so that interpolation stays
// smooth at the gamut's edge; the converters clamp.
#include "colour/StandardProfile.h"

#include <cmath>
#include <cstring>

#include "colour/CMProfile.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

// Builds the bytes of a standard colour profile in memory and finds the stored profile file. One
// shared TSrgb derives the matrices between linear RGB and XYZ from the primaries and the white,
// and both single-colour converters use it. MakeStandardProfileBytes writes the header fields in a
// fixed order, then Lab to RGB as a grid or as a full byte table, then RGB to Lab as a grid. The
// grids call the converters for each node, while the full table repeats their arithmetic with the
// shared parts worked out beforehand.
struct TMatrix3 {
  double m[3][3];
};

// Cofactors divided by the determinant. The matrix must be invertible, which holds for primaries
// that form a real triangle.
TMatrix3 Inverse(const TMatrix3& a) {
  const auto& m = a.m;
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  TMatrix3 r{};
  r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

void Apply(const TMatrix3& a, const double in[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a.m[i][0] * in[0] + a.m[i][1] * in[1] + a.m[i][2] * in[2];
}

// sRGB primaries and D65 white (chromaticities of IEC 61966-2-1).
constexpr double Primaries[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
constexpr double WhiteXy[2] = {0.3127, 0.3290};

struct TSrgb {
  TMatrix3 ToXYZ{}, FromXYZ{};
  double White[3]{};
  TSrgb() {
    // XYZ of the white scaled to Y = 1: X = 0.3127 / 0.3290, about 0.9505, and Z about 1.0891.
    White[0] = WhiteXy[0] / WhiteXy[1];
    White[1] = 1.0;
    White[2] = (1.0 - WhiteXy[0] - WhiteXy[1]) / WhiteXy[1];
    TMatrix3 p{};
    for (int c = 0; c < 3; ++c) {
      const double x = Primaries[c][0], y = Primaries[c][1];
      // Column c is the XYZ of one primary at Y = 1; its real brightness is still unknown here.
      p.m[0][c] = x / y;
      p.m[1][c] = 1.0;
      p.m[2][c] = (1.0 - x - y) / y;
    }
    double s[3];
    // Solves for the amounts of the three primaries that add up to the white. Scaling the columns
    // by them makes RGB 1, 1, 1 land on the white, so greys come out with a and b at 0, apart from
    // rounding.
    Apply(Inverse(p), White, s);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) ToXYZ.m[r][c] = p.m[r][c] * s[c];
    FromXYZ = Inverse(ToXYZ);
  }
};

const TSrgb& Srgb() {
  static const TSrgb srgb;
  return srgb;
}

// CIE constants of CIELAB.
constexpr double Epsilon = 216.0 / 24389.0;
constexpr double Kappa = 24389.0 / 27.0;

// Both branches meet at t = Epsilon with the value 6/29, so the curve has no jump there.
// LabFInverse can therefore choose its branch by comparing the cube with the same limit.
double LabF(double t) { return t > Epsilon ? std::cbrt(t) : (Kappa * t + 16.0) / 116.0; }
double LabFInverse(double f) {
  const double cube = f * f * f;
  return cube > Epsilon ? cube : (116.0 * f - 16.0) / Kappa;
}

// The sRGB curve, continued as an odd function below 0 so that nodes
// outside the gamut stay smooth.
double EncodePositive(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }
double Encode(double v) { return v < 0 ? -EncodePositive(-v) : EncodePositive(v); }
double Decode(double e) { return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4); }

// A length byte followed by exactly 19 characters; both numbers must change with the text.
void WriteSignature(TBinaryWriter& w) {
  w.WriteU8(19);
  w.WriteBytes("cmprofileFILEFORMAT", 19);
}

// A fixed field of 256 bytes: length, text, zero padding. The 17 letters of CMProfileStandard are
// followed by 238 zeros. The name may have at most 255 bytes, or the unsigned padding count would
// wrap.
void WriteName(TBinaryWriter& w, const std::string& name) {
  w.WriteU8(static_cast<std::uint8_t>(name.size()));
  w.WriteBytes(name.data(), name.size());
  w.WriteZeros(255 - name.size());
}

void WriteSizedText(TBinaryWriter& w, const std::string& text) {
  w.WriteI32(static_cast<std::int32_t>(text.size()));
  w.WriteBytes(text.data(), text.size());
}

}  // namespace

TSingleTriplet StandardLabToRGB(double Lbyte, double aByte, double bByte) {
  const TSrgb& s = Srgb();
  // Lab arrives on a byte scale: 255 stands for L = 100, and 128 for a or b = 0. For white, 255,
  // 128, 128 gives fy = 1, XYZ equal to the white and RGB 255 in all three channels.
  const double L = Lbyte / 2.55, a = aByte - 128.0, b = bByte - 128.0;
  const double fy = (L + 16.0) / 116.0;
  const double xyz[3] = {s.White[0] * LabFInverse(fy + a / 500.0), s.White[1] * LabFInverse(fy),
                         s.White[2] * LabFInverse(fy - b / 200.0)};
  double lin[3];
  Apply(s.FromXYZ, xyz, lin);
  return {static_cast<float>(255.0 * Encode(lin[0])), static_cast<float>(255.0 * Encode(lin[1])),
          static_cast<float>(255.0 * Encode(lin[2]))};
}

// Reverses StandardLabToRGB and returns the same byte scale, with L times 2.55 and a and b raised
// by 128.
TSingleTriplet StandardRGBToLab(double R, double G, double B) {
  const TSrgb& s = Srgb();
  const double lin[3] = {Decode(R / 255.0), Decode(G / 255.0), Decode(B / 255.0)};
  double xyz[3];
  Apply(s.ToXYZ, lin, xyz);
  const double fx = LabF(xyz[0] / s.White[0]), fy = LabF(xyz[1] / s.White[1]), fz = LabF(xyz[2] / s.White[2]);
  const double L = 116.0 * fy - 16.0, a = 500.0 * (fx - fy), b = 200.0 * (fy - fz);
  return {static_cast<float>(L * 2.55), static_cast<float>(a + 128.0), static_cast<float>(b + 128.0)};
}

namespace {

void WriteGrid(TBinaryWriter& w, int gridSize, TSingleTriplet (*node)(double, double, double)) {
  // The first node sits at 0 and the last at 255; a size of 18 gives a step of 15. The size must
  // be at least 2 for this division and at most 255 to fit the bytes written next. The third
  // coordinate runs fastest.
  const double step = 255.0 / (gridSize - 1);
  for (int k = 0; k < 3; ++k) w.WriteU8(static_cast<std::uint8_t>(gridSize));
  for (int i = 0; i < gridSize; ++i)
    for (int j = 0; j < gridSize; ++j)
      for (int k = 0; k < gridSize; ++k) {
        const TSingleTriplet n = node(i * step, j * step, k * step);
        w.WriteSingle(n.X);
        w.WriteSingle(n.Y);
        w.WriteSingle(n.Z);
      }
}

// Every Lab byte triple, entry L x 65536 + a x 256 + b. X depends on (L, a),
// Z on (L, b) and Y on L only, so those are worked out once.
void WriteLabToRGBTable(TBinaryWriter& w) {
  const TSrgb& s = Srgb();
  std::vector<double> X(65536), Z(65536), Y(256);
  for (int L = 0; L < 256; ++L) {
    const double fy = (L / 2.55 + 16.0) / 116.0;
    Y[L] = s.White[1] * LabFInverse(fy);
    for (int c = 0; c < 256; ++c) {
      // The second index stands for a in X and for b in Z, so 65536 entries of each replace the
      // 16.7 million evaluations a full loop would need.
      X[L * 256 + c] = s.White[0] * LabFInverse(fy + (c - 128.0) / 500.0);
      Z[L * 256 + c] = s.White[2] * LabFInverse(fy - (c - 128.0) / 200.0);
    }
  }
  TBytes& out = w.Bytes();
  // The table goes behind the header already written. The buffer grows once, by 50,331,648 bytes,
  // so the raw pointer stays valid through the loops.
  const std::size_t start = out.size();
  out.resize(start + 3 * 16777216u);
  std::uint8_t* e = out.data() + start;
  const auto& m = s.FromXYZ.m;
  for (int L = 0; L < 256; ++L)
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) {
        const double x = X[L * 256 + a], y = Y[L], z = Z[L * 256 + b];
        for (int c = 0; c < 3; ++c) {
          // Unlike the grid nodes, these entries are final bytes, so colours outside the gamut are
          // clamped here.
          const double lin = m[c][0] * x + m[c][1] * y + m[c][2] * z;
          *e++ = ClampToByte(static_cast<float>(255.0 * Encode(lin)));
        }
      }
}

}  // namespace

std::vector<std::uint8_t> MakeStandardProfileBytes(bool labToRGBGrid, int gridSize) {
  TBinaryWriter w;
  WriteSignature(w);
  w.WriteI32(7);
  w.WriteDouble(45658.0);  // 1 January 2025: a fixed date keeps the build reproducible
  w.WriteI32(0);           // no creator text
  WriteName(w, "CMProfileStandard");
  WriteSizedText(w, "sRGB IEC 61966-2-1, D65, CIE 1976 L*a*b* relative to the sRGB white\r\n");
  w.WriteI32(0);   // mode 0: the profile's illuminant and observer
  w.WriteU8(0);    // MeasureFlag
  w.WriteI32(0);   // MeasureNumber
  w.WriteU8(2);    // MeasureGeneration
  WriteSizedText(w, std::string(labToRGBGrid ? "Lab to RGB grid " : "Lab to RGB table, RGB to Lab grid ") +
                        std::to_string(gridSize) + ", Single nodes\r\n");
  w.WriteU8(IlluminantD65);
  w.WriteI32(2);
  w.WriteI32(4);   // colour-entry version
  for (int i = 0; i < 3; ++i) w.WriteU8(0);
  w.WriteU8(0);    // RGB to Lab is a grid
  w.WriteU8(0);    // no control points
  w.WriteU8(0);
  // Must match the branch below: 0 announces a grid, 1 the full table.
  w.WriteU8(labToRGBGrid ? 0 : 1);
  if (labToRGBGrid)
    WriteGrid(w, gridSize, &StandardLabToRGB);
  else
    WriteLabToRGBTable(w);
  WriteGrid(w, gridSize, &StandardRGBToLab);
  return w.Take();
}

// The first folder holding the file wins: the colour subfolder of the resources, the resources
// folder itself, then the build's folder when that was compiled in. Without a match the result is
// empty.
std::optional<std::string> FindStandardProfile() {
  std::vector<std::string> folders = {IncludeTrailingSlash(ResourcesFolder()) + "colour/",
                                      IncludeTrailingSlash(ResourcesFolder())};
#ifdef WEAVE_BUILD_RESOURCES_DIR
  // Joined by the compiler, so the macro has to expand to a string literal.
  static constexpr std::string_view built = WEAVE_BUILD_RESOURCES_DIR "/colour/";
  folders.emplace_back(built);
#endif
  for (const auto& f : folders)
    if (FileExists(f + StandardProfileFileName)) return f + StandardProfileFileName;
  return std::nullopt;
}

// Returns an empty string when the program was built without the macro, so callers must allow for
// that.
std::string BuildResourcesFolder() {
#ifdef WEAVE_BUILD_RESOURCES_DIR
  return WEAVE_BUILD_RESOURCES_DIR "/";
#else
  return {};
#endif
}
