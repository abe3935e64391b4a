/*
 * Feeds the fabric document into the 3D weave view. SendFabricTo3DView reads weave, yarns,
 * densities and sequences and passes them to the engine's setters. Some setters write to the view
 * at once, while yarn radii and densities are only stored. BuildFabric turns those stored values
 * into relative yarn sizes and pick rooms, so a change to them shows only after the next
 * BuildFabric.
 */
#include "view3d/Orvel3DEngine.h"

#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/DelphiMath.h"
#include "simulation/SimulationSupport.h"

void TFabric3DEngine::Init(const TFabric3DPanel::TContextMaker& makeContext, int width, int height) {
  View.Init(makeContext, width, height);
  // The colour slots are fed; the defaults are random.
  View.WarpColorIdx = {0};
  View.WeftColorIdx = {0};
}

void TFabric3DEngine::BuildFabric() {
  // Sizes relative to the finest yarn fed; unsized yarns keep 1.
  long double finest = 0;
  // Warp and weft share one finest radius, so their proportions to each other hold. Radii 0.1 and
  // 0.3 become sizes 1 and 3; 0.5 would be 5 and is capped at 4.
  for (auto r : WarpRadii)
    if (r > 0 && (finest == 0 || r < finest)) finest = r;
  for (auto r : WeftRadii)
    if (r > 0 && (finest == 0 || r < finest)) finest = r;
  for (int i = 0; i < 16; ++i) {
    const double w = finest > 0 && WarpRadii[i] > 0 ? static_cast<double>(WarpRadii[i] / finest) : 1.0;
    const double f = finest > 0 && WeftRadii[i] > 0 ? static_cast<double>(WeftRadii[i] / finest) : 1.0;
    View.WarpProps[i].HalfWidth = View.WarpProps[i].HalfThickness = std::min(w, 4.0);
    View.WeftProps[i].HalfWidth = View.WeftProps[i].HalfThickness = std::min(f, 4.0);
  }
  // Pick rooms follow the weft densities against the warp's: equal densities
  // give the view's own spacing.
  for (int i = 0; i < 16; ++i) {
    const long double d = WeftDensities[i];
    // A weft half as dense as the warp gives 1 + 4 * 0.5 = 3. The clamp keeps the result between
    // 1.4 and 41, and a missing density on either side gives 5.
    View.Layout.PickDensities[i] =
        WarpDensity > 0 && d > 0 && std::isfinite(static_cast<double>(d / WarpDensity))
            ? 1 + 4 * std::clamp(static_cast<double>(d / WarpDensity), 0.1, 10.0)
            : 5.0;
  }
  View.BuildFabric();
}

void TFabric3DEngine::SetWarpSequence(const std::vector<std::int32_t>& list) {
  std::vector<std::int32_t> l = list;
  // Masking keeps each index within the 16 yarn slots, so 20 becomes 4; an empty list becomes one
  // entry of slot 0.
  for (auto& v : l) v &= 15;
  if (l.empty()) l = {0};
  View.SetWarpColorIndices(l, static_cast<int>(l.size()));
}

void TFabric3DEngine::SetWeftSequence(const std::vector<std::int32_t>& list) {
  // 255 stays: it means no pick.
  std::vector<std::uint8_t> l;
  // The test for 255 must come before the mask, which would turn it into 15, a real yarn slot.
  for (auto v : list) l.push_back((v & 0xFF) == 255 ? 255 : static_cast<std::uint8_t>(v & 15));
  // True for an empty list as well as for one holding nothing but 255, so at least one real pick
  // remains.
  if (std::none_of(l.begin(), l.end(), [](std::uint8_t v) { return v != 255; })) l = {0};
  View.WeftColorIdx = l;
}

// The second radius is ignored: BuildFabric gives the yarn equal half width and half thickness. An
// index outside 0 to 15 changes nothing.
void TFabric3DEngine::SetWarpYarn(TColor colour, long double radiusA, long double, int index) {
  if (index < 0 || index >= 16) return;
  View.SetWarpYarnColor(colour, index);
  WarpRadii[index] = radiusA;
}

void TFabric3DEngine::SetWeftYarn(TColor colour, long double radiusA, long double, int index) {
  if (index < 0 || index >= 16) return;
  View.SetWeftYarnColor(colour, index);
  WeftRadii[index] = radiusA;
}

void TFabric3DEngine::SetWeftDensity(long double density, int index) {
  if (index >= 0 && index < 16) WeftDensities[index] = density;
}

void TFabric3DEngine::SetDensitySequence(const std::vector<std::int32_t>& list) {
  View.Layout.PickDensityIndex.clear();
  for (auto v : list) View.Layout.PickDensityIndex.push_back(static_cast<std::uint8_t>(v & 15));
  if (View.Layout.PickDensityIndex.empty()) View.Layout.PickDensityIndex = {0};
}

void TFabric3DEngine::SetMeshQuality(int vertices, int segments) {
  // The defaults 5 and 5 give the weave view's 8 sides and 10 subdivisions.
  View.Sides = std::clamp(vertices, 2, 20) + 3;
  // After clamping, sides run from 5 to 23 and subdivisions from 7 to 25.
  View.Subdivisions = std::clamp(segments, 2, 20) + 5;
}

void TFabric3DEngine::SetStartPoint(int firstEnd, int firstPick) {
  View.StartEnd = std::max(0, firstEnd);
  View.StartPick = std::max(0, firstPick);
}

bool& Orvel3DLoaded() {
  static bool loaded = true;
  return loaded;
}

bool LoadOrvel3DLibrary() { return true; }
void UnloadOrvel3DLibrary() {}

std::unique_ptr<TOrvel3DEngine> CreateOrvel3Dinstance() {
  // The flag starts true, and a caller can clear it through the reference that Orvel3DLoaded
  // returns.
  if (!Orvel3DLoaded()) return nullptr;
  return std::make_unique<TFabric3DEngine>();
}

// 12 gives (50 / 12 + 1) * 12 = 60 and 25 gives 75, while 50 and above stay as they are. Zero or
// less gives 50.
int Fabric3DRepeatSize(int v) {
  if (v <= 0) return 50;
  return v < 50 ? (50 / v + 1) * v : v;
}

int Fabric3DRepeatLimit(int repeatA, int repeatB, int limit) {
  // The limit is applied last, so it can cut a repeat short: repeats of 10 and 8 give 60, which a
  // limit of 50 reduces to 50.
  return std::min(Fabric3DRepeatSize(2 * std::max({repeatA, repeatB, 1})), limit);
}

void SendFabricTo3DView(TDM& dm, TOrvel3DEngine& engine, int meshVertices, int meshSegments, int repeatLimitX,
                        int repeatLimitY) {
  TFabricDocument& d = dm.Doc();
  if (d.JacquardMode)
    d.ShaftCount = 0;
  else
    dm.ComposeWeaveMatrix();
  // At least 1, because both values are divisors in the modulo below.
  const int picks = std::max(1, d.PegPlanPicks), drafting = std::max(1, d.DraftingRepeat);
  const int rows = Fabric3DRepeatSize(std::max(d.PegPlanPicks, d.WeftRepeat));
  const int columns = Fabric3DRepeatSize(std::max(d.DraftingRepeat, d.WarpRepeat));
  TWeaveMatrix matrix(std::size_t(rows), std::vector<std::uint8_t>(std::size_t(columns), 0));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // The indices wrap, so a small weave is tiled over the whole matrix. Cells beyond the stored
      // weave count as lowered warp.
      const auto rr = std::size_t(r % picks), cc = std::size_t(c % drafting);
      // 0 in the document is a raised warp.
      const bool raised = rr < d.WeaveMatrix.size() && cc < d.WeaveMatrix[rr].size() && d.WeaveMatrix[rr][cc] == 0;
      matrix[std::size_t(r)][std::size_t(c)] = raised ? 1 : 0;
    }
  // Sizes are read, not stored: the feed leaves the document as it was.
  const auto warpWay = std::size_t(std::clamp(d.WarpColourway, 0, MaxColourways - 1));
  const auto weftWay = std::size_t(std::clamp(d.WeftColourway, 0, MaxColourways - 1));
  for (int i = 0; i < std::clamp(d.WarpColourCount, 0, 16); ++i) {
    const double dia = YarnRelativeDiameter(d.WarpYarnParams[warpWay][std::size_t(i)]);
    engine.SetWarpYarn(d.WarpColours[std::size_t(i)], dia / 2, dia / 2, i);
  }
  for (int i = 0; i < std::clamp(d.WeftColourCount, 0, 16); ++i) {
    const double dia = YarnRelativeDiameter(d.WeftYarnParams[weftWay][std::size_t(i)]);
    engine.SetWeftYarn(d.WeftColours[std::size_t(i)], dia / 2, dia / 2, i);
  }
  for (int i = 0; i < 16; ++i) {
    // Shrinkage packs the picks closer: at 10 percent, 27 picks become 27 * 100 / 90 = 30. Full
    // shrinkage would divide by zero, so it sends 0, which BuildFabric treats as no density.
    const long double keep = 100 - d.Shrinkage;
    engine.SetWeftDensity(keep != 0 ? d.WeftDensities[std::size_t(i)] * 100 / keep : 0, i);
  }
  engine.SetWeave(matrix, columns, rows);
  engine.SetWarpDensity(d.FinishedWidth != 0 ? d.ReedNumber * d.ReedSpace / d.FinishedWidth : 0);
  auto list = [](const auto& seq, int count) {
    std::vector<std::int32_t> l;
    // The count is clamped before it is used as an index bound, so a negative repeat gives an
    // empty list.
    count = std::clamp(count, 0, MaxSequenceEntries);
    for (int i = 0; i < count; ++i) l.push_back(static_cast<std::int32_t>(seq[std::size_t(i)]));
    return l;
  };
  engine.SetWarpSequence(list(d.WarpSequence, d.WarpRepeat));
  engine.SetWeftSequence(list(d.WeftSequence, d.WeftRepeat));
  engine.SetDenting(list(d.Denting, 2 * d.DentingRepeat));
  engine.SetDensitySequence(list(d.DensitySequence, d.DensityRepeat));
  engine.SetRegulatorSequence(list(d.RegulatorSequence, d.RegulatorRepeat));
  engine.SetMissDents(list(d.MissDents, d.DraftingRepeat));
  engine.SetMeshQuality(meshVertices, meshSegments);
  engine.SetRepeatCount(repeatLimitX, repeatLimitY);
  engine.BuildFabric();
}
