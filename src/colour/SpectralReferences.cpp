// Builds the reference set from the compiled CIE and ASTM tables. Weights
// missing from ASTM E308 are computed the same way the published 10 nm
// tables are made: the 1 nm spectrum times the observer, folded onto the
// 10 nm grid with triangular (linear interpolation) kernels.
#include "colour/SpectralReferences.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

#include "colour/Colorimetry.h"
#include "colour/SpectralData.h"

// Turns the compiled tables into curves, weights and white points owned by a single TState.
// TTableColumn reads a table column as a function of wavelength; FillCurve samples it into stored
// curves, and ComputeWeights folds it into 10 nm weights. BuildSpectralReferences must come before
// the white points are filled, since FillWhitePointTable sums the finished weights where no
// tabulated white is used. InitialiseColourScience runs these steps in order and then makes the
// start-up selection; SpectralReferences() calls it whenever the set is absent.
int TSpectralDataTable::ColumnOf(std::string_view head) const {
  for (int c = 0; c < Columns; ++c)
    if (head == Heads[c]) return c;
  return -1;
}

const TSpectralDataTable& SpectralDataTable(std::string_view name) {
  for (int i = 0; i < SpectralDataTableCount; ++i)
    if (name == SpectralDataTables[i].Name) return SpectralDataTables[i];
  throw std::logic_error("reference table not compiled in: " + std::string(name));
}

namespace {

// Indexed by the illuminant constants, so the order must follow them. The strings also serve as
// column heads, head prefixes and row labels in the tables, so a changed spelling makes those
// lookups fail.
constexpr const char* IlluminantNames[IlluminantCount] = {"D50", "D55", "D65", "D75", "A",  "B",  "C",
                                                          "F1",  "F2",  "F3",  "F4",  "F5", "F6", "F7",
                                                          "F8",  "F9",  "F10", "F11", "F12"};

// Illuminants with a published ASTM E308 table 6 (10 nm, bandpass corrected).
bool HasAstmTable(int illuminant) {
  switch (illuminant) {
    case IlluminantD50: case IlluminantD55: case IlluminantD65: case IlluminantD75:
    case IlluminantA: case IlluminantC: case IlluminantF2: case IlluminantF7:
      return true;
    default:
      return false;
  }
}

// White points that stored lists and profiles were computed against and
// that are not the CIE white points of these lamps.
constexpr TWhitePoint LampWhite[2][2] = {
    {{100.728f, 100.0f, 71.299f}, {103.102f, 100.0f, 72.111f}},   // F11
    {{107.647f, 100.0f, 35.370f}, {111.261f, 100.0f, 36.305f}}};  // F12

// Processors stays 0 until the system has been asked; ProcessorCount relies on that to know when
// to ask.
struct TState {
  std::unique_ptr<TSpectralReferences> References;
  TColourSelection Selection;
  int Processors = 0;
};

// A local static is constructed at the first call, so the state is ready even when another static
// initialiser needs it.
TState& State() {
  static TState state;
  return state;
}

// A CIE table column as a function of whole wavelengths, linear between its
// rows and 0 outside them.
struct TTableColumn {
  const TSpectralDataTable* Table;
  int Column;
  // Taken from the first two rows: column 0 must hold the wavelengths, evenly spaced, and the
  // table needs at least two rows.
  int Step() const { return static_cast<int>(Table->At(1, 0)) - static_cast<int>(Table->At(0, 0)); }
  double At(int wavelength) const {
    const int first = static_cast<int>(Table->At(0, 0));
    const int step = Step();
    const int last = first + step * (Table->Rows - 1);
    if (wavelength < first || wavelength > last) return 0.0;
    // In a 5 nm table starting at 300, wavelength 562 gives k = 52 and r = 2, so the result lies
    // two fifths of the way from row 52 to row 53.
    const int k = (wavelength - first) / step;
    const int r = (wavelength - first) % step;
    const double v0 = Table->At(k, Column);
    // Besides saving work, this keeps the last wavelength from reading the row after the table's
    // end.
    if (r == 0) return v0;
    return v0 + (Table->At(k + 1, Column) - v0) * r / step;
  }
};

// A missing table or column throws std::logic_error, so a wrong name stops the build of the
// references instead of yielding zeros.
TTableColumn Column(std::string_view table, std::string_view head) {
  const TSpectralDataTable& t = SpectralDataTable(table);
  const int c = t.ColumnOf(head);
  if (c < 0) throw std::logic_error("reference column missing: " + std::string(head));
  return {&t, c};
}

// The sample count follows from the grid: 360 to 830 by 1 gives 471 samples, 380 to 730 by 10
// gives 36. Wavelengths the table does not cover are stored as 0.
void FillCurve(TSpectralCurveSingle& curve, int start, int end, int step, const TTableColumn& column, double scale) {
  curve.SetGrid(start, end, step);
  curve.SetCount((end - start) / step + 1);
  for (int i = 0; i < curve.Count(); ++i)
    curve.SetSample(i, static_cast<float>(column.At(start + i * step) * scale));
}

// Spectrum (1 nm, as a table column) of each illuminant; A, D50 and D65 are
// published at 1 nm, the others at 5 nm.
TTableColumn SpectrumColumn(int illuminant) {
  switch (illuminant) {
    case IlluminantD50: return Column("cie_illuminant_d50_1nm", "S_D50");
    case IlluminantD55: return Column("cie_illuminant_d55_5nm", "S_D55");
    case IlluminantD65: return Column("cie_illuminant_d65_1nm", "S_D65");
    case IlluminantD75: return Column("cie_illuminant_d75_5nm", "S_D75");
    case IlluminantA: return Column("cie_illuminant_a_1nm", "S_A");
    case IlluminantB: return Column("cie_illuminant_b_5nm", "S_B");
    case IlluminantC: return Column("cie_illuminant_c_5nm", "S_C");
    // The shared fluorescent table names its columns F1 to F12, exactly as IlluminantNames does,
    // so the name is the column head.
    default: return Column("cie_illuminant_f1_f12_5nm", IlluminantNames[illuminant]);
  }
}

const char* const Cmf2 = "cie1931_2deg_cmf_1nm";
const char* const Cmf10 = "cie1964_10deg_cmf_1nm";

// The count belongs to the other three: (780 - 360) / 10 + 1 = 43. It also sizes the weight
// arrays, so all four must change together.
constexpr int WeightStart = 360, WeightEnd = 780, WeightStep = 10, WeightCount = 43;

// 10 nm weights of spectrum x tilt(λ) for one observer, Wy summing to 100.
// The sum runs on the spectrum's own grid (1 or 5 nm), as the CIE white
// points are computed; the tilt exp(c1 u + c2 u²), u = (λ - 560) / 100,
// moves a lamp's white point.
void ComputeWeights(const TTableColumn& spectrum, int observer, double c1, double c2, double out[3][WeightCount]) {
  const char* table = observer == 10 ? Cmf10 : Cmf2;
  const TSpectralDataTable& cmf = SpectralDataTable(table);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < WeightCount; ++i) out[k][i] = 0.0;
  double norm = 0.0;
  for (int wl = WeightStart; wl <= WeightEnd; wl += spectrum.Step()) {
    const double u = (wl - 560) / 100.0;
    const double s = spectrum.At(wl) * std::exp(c1 * u + c2 * u * u);
    // Used directly as a row number, which holds only while the observer table has one row per
    // nanometre and covers 360 to 780.
    const int row = wl - static_cast<int>(cmf.At(0, 0));
    const double cx = cmf.At(row, 1), cy = cmf.At(row, 2), cz = cmf.At(row, 3);
    norm += s * cy;
    // Each wavelength is shared between the two nodes around it. 563 nm gives i = 20 and f = 0.3,
    // so 0.7 of it goes to the 560 node and 0.3 to the 570 node.
    const int i = (wl - WeightStart) / WeightStep;
    const double f = static_cast<double>((wl - WeightStart) % WeightStep) / WeightStep;
    const double part[2] = {1.0 - f, f};
    for (int j = 0; j < 2; ++j) {
      // At 780 nm i is 42 and f is 0; skipping the empty share keeps i + 1 = 43 from being written
      // past the array.
      if (part[j] == 0.0) continue;
      out[0][i + j] += s * cx * part[j];
      out[1][i + j] += s * cy * part[j];
      out[2][i + j] += s * cz * part[j];
    }
  }
  // The two shares of a wavelength add up to 1, so the Y row sums to norm before scaling and to
  // 100 after it. X and Z take the same factor, which keeps the white point's ratios.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < WeightCount; ++i) out[k][i] *= 100.0 / norm;
}

// Y is left out because ComputeWeights has already fixed its sum at 100; two sums therefore
// suffice for the two unknowns of the tilt.
void Sums(double w[3][WeightCount], double& x, double& z) {
  x = z = 0.0;
  for (int i = 0; i < WeightCount; ++i) {
    x += w[0][i];
    z += w[2][i];
  }
}

// Solves the tilt that gives the lamp the white point target (Newton, two
// unknowns); the spectrum keeps its lines, only its slope changes.
void ComputeLampWeights(const TTableColumn& spectrum, int observer, TWhitePoint target, double out[3][WeightCount]) {
  double c1 = 0.0, c2 = 0.0;
  for (int iteration = 0; iteration < 50; ++iteration) {
    double x, z;
    ComputeWeights(spectrum, observer, c1, c2, out);
    Sums(out, x, z);
    const double ex = x - target.X, ez = z - target.Z;
    // Must stay ahead of the two trial calls below: here out still holds the weights of the tilt
    // just tested, and the trials overwrite it.
    if (std::abs(ex) < 1e-7 && std::abs(ez) < 1e-7) return;
    const double h = 1e-6;
    double x1, z1, x2, z2;
    ComputeWeights(spectrum, observer, c1 + h, c2, out);
    Sums(out, x1, z1);
    ComputeWeights(spectrum, observer, c1, c2 + h, out);
    Sums(out, x2, z2);
    // Forward differences: each column of the 2 x 2 Jacobian is the change of the X and Z sums
    // when one coefficient moves by h.
    const double j11 = (x1 - x) / h, j12 = (x2 - x) / h, j21 = (z1 - z) / h, j22 = (z2 - z) / h;
    const double det = j11 * j22 - j12 * j21;
    // A singular Jacobian gives no direction to move in, so the last tilt is kept.
    if (det == 0.0) break;
    // The Newton step, the inverse Jacobian times the error. Both lines use ex and ez from the
    // start of the pass, so their order does not matter.
    c1 -= (j22 * ex - j12 * ez) / det;
    c2 -= (-j21 * ex + j11 * ez) / det;
  }
  // After a break or the last pass, out holds a trial's weights or those of an earlier tilt, so it
  // is worked out again for the final coefficients.
  ComputeWeights(spectrum, observer, c1, c2, out);
}

void StoreWeights(TWeightingTriple& triple, double w[3][WeightCount]) {
  TSpectralCurveSingle* curves[3] = {&triple.Wx, &triple.Wy, &triple.Wz};
  for (int k = 0; k < 3; ++k) {
    curves[k]->SetGrid(WeightStart, WeightEnd, WeightStep);
    curves[k]->SetCount(WeightCount);
    for (int i = 0; i < WeightCount; ++i) curves[k]->SetSample(i, static_cast<float>(w[k][i]));
  }
}

void BuildWeights(TSpectralReferences& refs) {
  const TSpectralDataTable& astm = SpectralDataTable("astm_e308_table6_10nm_weights");
  for (int ill = 0; ill < IlluminantCount; ++ill) {
    for (int slot = 0; slot < 2; ++slot) {
      const int observer = slot == 0 ? 2 : 10;
      TWeightingTriple& triple = refs.WeightingTriples[ill][slot];
      if (HasAstmTable(ill)) {
        // Builds heads such as D65_10deg_WX; the last letter is added per curve.
        const std::string prefix = std::string(IlluminantNames[ill]) + "_" + std::to_string(observer) + "deg_W";
        FillCurve(triple.Wx, WeightStart, WeightEnd, WeightStep, Column(astm.Name, prefix + "X"), 1.0);
        FillCurve(triple.Wy, WeightStart, WeightEnd, WeightStep, Column(astm.Name, prefix + "Y"), 1.0);
        FillCurve(triple.Wz, WeightStart, WeightEnd, WeightStep, Column(astm.Name, prefix + "Z"), 1.0);
        continue;
      }
      double w[3][WeightCount];
      // Subtracting IlluminantF11 picks the row of LampWhite, which needs F12 to follow F11
      // directly.
      if (ill == IlluminantF11 || ill == IlluminantF12)
        ComputeLampWeights(SpectrumColumn(ill), observer, LampWhite[ill - IlluminantF11][slot], w);
      else
        ComputeWeights(SpectrumColumn(ill), observer, 0.0, 0.0, w);
      StoreWeights(triple, w);
    }
  }
}

double SumOf(const TSpectralCurveSingle& curve) {
  double s = 0.0;
  for (float v : curve.Samples()) s += v;
  return s;
}

}  // namespace

// Applies no tilt, so for F11 and F12 the result is not the triple kept in the reference set,
// which is fitted to LampWhite. It also works for illuminants whose stored weights come from the
// ASTM table.
TWeightingTriple ComputedWeightingTriple(int illuminant, int observer) {
  double w[3][WeightCount];
  ComputeWeights(SpectrumColumn(illuminant), observer, 0.0, 0.0, w);
  TWeightingTriple triple;
  StoreWeights(triple, w);
  return triple;
}

// Must agree with the order array in BuildSpectralReferences: A, B, C in slots 0 to 2, D55 in 3,
// D75 in 4, then F1 onwards from 5, so F7 is found in slot 11. An index outside the known range
// gets the D65 spectrum.
const TSpectralCurveSingle& TSpectralReferences::IlluminantSpectrum(int illuminant) const {
  if (illuminant == IlluminantD50) return IlluminantD50Fine;
  if (illuminant == IlluminantD65) return IlluminantD65Fine;
  if (illuminant == IlluminantD55) return IlluminantSpectra[3];
  if (illuminant == IlluminantD75) return IlluminantSpectra[4];
  if (illuminant >= IlluminantA && illuminant <= IlluminantC) return IlluminantSpectra[illuminant - IlluminantA];
  if (illuminant >= IlluminantF1 && illuminant <= IlluminantF12) return IlluminantSpectra[5 + illuminant - IlluminantF1];
  return IlluminantD65Fine;
}

bool HasReferenceWeights(int illuminant) {
  return HasAstmTable(illuminant) || illuminant == IlluminantF8 || illuminant == IlluminantF11 ||
         illuminant == IlluminantF12;
}

void BuildSpectralReferences() {
  auto refs = std::make_unique<TSpectralReferences>();
  const char* heads[3] = {"xbar", "ybar", "zbar"};
  const char* heads10[3] = {"xbar10", "ybar10", "zbar10"};
  for (int k = 0; k < 3; ++k) {
    FillCurve(refs->ColourMatching2[k], 360, 830, 1, Column(Cmf2, heads[k]), 1.0);
    FillCurve(refs->ColourMatching10[k], 360, 830, 1, Column(Cmf10, heads10[k]), 1.0);
  }
  // The factor 0.01 brings the tables' 100 at 560 nm to 1.0; the 10 nm spectra below keep the
  // tables' scale.
  FillCurve(refs->IlluminantD50Fine, 360, 829, 1, SpectrumColumn(IlluminantD50), 0.01);
  FillCurve(refs->IlluminantD65Fine, 360, 829, 1, SpectrumColumn(IlluminantD65), 0.01);
  // Slot order expected by IlluminantSpectrum. The plain numbers 7 to 18 are F1 to F12, by their
  // places in IlluminantNames.
  const int order[17] = {IlluminantA, IlluminantB, IlluminantC, IlluminantD55, IlluminantD75,
                         7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  for (int i = 0; i < 17; ++i) FillCurve(refs->IlluminantSpectra[i], 380, 730, 10, SpectrumColumn(order[i]), 1.0);
  BuildWeights(*refs);
  TState& state = State();
  // The new set replaces the old one only when complete, so an exception above leaves the old one
  // in use. References into the old set end here, and the new white points are 0 until
  // FillWhitePointTable runs.
  state.References = std::move(refs);
}

void FillWhitePointTable() {
  TState& state = State();
  if (!state.References) BuildSpectralReferences();
  TSpectralReferences& refs = *state.References;
  const TSpectralDataTable& white = SpectralDataTable("astm_e308_white_points");
  for (int ill = 0; ill < IlluminantCount; ++ill) {
    for (int slot = 0; slot < 2; ++slot) {
      const int observer = slot == 0 ? 2 : 10;
      TWhitePoint& wp = refs.WhitePoints[ill][slot];
      if (ill == IlluminantF11 || ill == IlluminantF12) {
        wp = LampWhite[ill - IlluminantF11][slot];
        continue;
      }
      bool found = false;
      if (HasAstmTable(ill)) {
        for (int r = 0; r < white.Rows && !found; ++r) {
          // The row label names the illuminant, column 1 holds the observer's angle and columns 2
          // to 4 hold X, Y and Z.
          if (std::string_view(white.Labels[r]) == IlluminantNames[ill] && white.At(r, 1) == observer) {
            wp = {white.At(r, 2), white.At(r, 3), white.At(r, 4)};
            found = true;
          }
        }
      }
      if (!found) {
        // Computed lamps: the white of their own weights, so that a perfect
        // white has a* = b* = 0.
        const TWeightingTriple& t = refs.WeightingTriples[ill][slot];
        wp = {static_cast<float>(SumOf(t.Wx)), 100.0f, static_cast<float>(SumOf(t.Wz))};
      }
    }
  }
}

void UseWeightingTables() {
  MutableSelection().TristimulusMethod = 1;
  FillWhitePointTable();
}

// References obtained earlier become invalid. The next SpectralReferences() call rebuilds the set
// and, through InitialiseColourScience, also returns the selection to D65 with the 2° observer.
void FreeSpectralReferences() { State().References.reset(); }

const TSpectralReferences& SpectralReferences() {
  TState& state = State();
  if (!state.References) InitialiseColourScience();
  return *state.References;
}

void InitialiseColourScience() {
  TState& state = State();
  const unsigned n = std::thread::hardware_concurrency();
  // The standard library reports 0 when it cannot tell the number, which is counted as one
  // processor.
  state.Processors = n == 0 ? 1 : static_cast<int>(n);
  BuildSpectralReferences();
  UseWeightingTables();
  // Comes last, so that a call to SpectralReferences() made during the selection finds the set and
  // does not start initialising again.
  SelectIlluminantObserver(IlluminantD65, 2);
}

std::string IlluminantName(std::uint8_t index) {
  // The top bit is dropped: 130 names the same illuminant as 2, D65.
  const int i = index % 128;
  return i < IlluminantCount ? IlluminantNames[i] : std::string();
}

int ProcessorCount() {
  TState& state = State();
  if (state.Processors == 0) {
    const unsigned n = std::thread::hardware_concurrency();
    state.Processors = n == 0 ? 1 : static_cast<int>(n);
  }
  return state.Processors;
}

TColourSelection& MutableSelection() { return State().Selection; }
