// The entry of a run. The run works on its own copy of the fabric, so the
// needle-loom doubling, the export widening and the back-side inversion
// never touch the document, and an error or a user action during the run
// cannot leave it changed. Every refusal is shown once and ends the run.
#include "simulation/SimulateFabric.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "document/DM.h"
#include "document/SharedPictures.h"
#include "document/WindowsMemoryInfo.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "simulation/PileEffects.h"
#include "simulation/SimulationCommandState.h"
#include "simulation/SimulationGeometry.h"
#include "simulation/SimulationSupport.h"
#include "simulation/TowelLoops.h"

namespace {

// Held by the one run in progress. Both SimulateFabric overloads claim it with a compare-exchange,
// so of two callers at the same moment only one gets through.
std::atomic<bool> runActive{false};

// 256 MiB in bytes, the unit it is compared in with HeldBytes.
constexpr std::int64_t KeptExportBytes = std::int64_t(256) << 20;

// Built on first use, so an output can be installed during static initialisation too. Run holds a
// reference to it while drawing, so change it only between runs.
TSimulationOutput& InstalledOutput() {
  static TSimulationOutput output;
  return output;
}

// Entries from the repeat on continue the repeat.
template <class Seq>
void RefillRepeat(Seq& seq, std::int32_t repeat) {
  // At least 1, since the loop takes the remainder by it.
  const std::int32_t r = std::clamp(repeat, 1, MaxSequenceEntries);
  for (std::int32_t i = r; i < MaxSequenceEntries; ++i) seq[std::size_t(i)] = seq[std::size_t(i % r)];
}

// Repeats each entry in place: A B C becomes A A B B C C, and the rest of the sequence continues
// that repeat. The clamp to half the entries keeps index 2k + 1 in range.
template <class Seq>
void DoubleRepeat(Seq& seq, std::int32_t& repeat) {
  const std::int32_t r = std::clamp(repeat, 1, MaxSequenceEntries / 2);
  // Runs from the last entry down, because entry k is written to 2k and 2k + 1. Going upwards,
  // entry 0 would overwrite entry 1 before it was read.
  for (std::int32_t k = r - 1; k >= 0; --k) seq[std::size_t(2 * k)] = seq[std::size_t(2 * k + 1)] = seq[std::size_t(k)];
  repeat = 2 * r;
  RefillRepeat(seq, repeat);
}

// Keeps the two copies of a row next to each other, the same order DoubleRepeat gives the
// sequences, so old pick p is at 2p and 2p + 1 in both.
TMatrix DoubledRows(const TMatrix& m) {
  TMatrix out;
  out.reserve(m.size() * 2);
  for (const auto& row : m) {
    out.push_back(row);
    out.push_back(row);
  }
  return out;
}

// Any value other than 0 counts as set, so inverting twice gives 0 and 1 rather than the old
// values: 5 becomes 0, then 1.
void InvertMatrix(TMatrix& m) {
  for (auto& row : m)
    for (auto& v : row) v = v == 0 ? 1 : 0;
}

// Mode 6 runs without messages; the refusal still reaches the caller through the result.
void Show(const TSimulationRequest& r, const std::string& text) {
  if (r.Mode != 6) UI().ShowMessage(text, TMsgKind::Warning);
}

// An index outside 0..255 leaves the letter empty instead of reading the table.
std::string MissingYarnText(const TSimulationFabric& f, int index, bool isWeft) {
  const std::string letter = index >= 0 && index < 256 ? f.ColourLetters[std::size_t(index)] : std::string();
  return ComposeLangText({"IDS_1165", "IDS_1489", isWeft ? "IDS_1488" : "IDS_1487", letter, "IDS_1490"});
}

// The run after its fabric copy is made: checks, transforms of the copy,
// geometry, output, clean-up.
TSimulationResult Run(TSimulationContext& run, const TMemoryFacts& memory, bool invertWeave,
                      const TSimulationOutput& output) {
  TSimulationResult result;
  TSimulationFabric& f = run.Fabric;
  const TSimulationRequest& r = run.Request;
  // Marks the abort in the context as well as in the result, so code that sees only one of them
  // learns of it.
  auto fail = [&](const std::string& text) {
    Show(r, text);
    run.SimulationAbort = true;
    result.SimulationAbort = true;
    return result;
  };
  // A seed other than 0 makes the run's numbers repeatable; 0 takes a fresh seed from the system.
  std::mt19937 engine(run.Settings.RandomSeed ? run.Settings.RandomSeed : std::random_device{}());
  // The engine lives inside the lambda and advances with each call. A copy of the lambda takes the
  // engine's state along and would repeat the same numbers, so pass it on by reference.
  run.Random = [engine](int n) mutable {
    // The distribution needs a range that is not empty. For n = 200 the result is 0 to 199.
    if (n < 1) return 0;
    return int(std::uniform_int_distribution<int>(0, n - 1)(engine));
  };
  // Set up before the first check, so a refused run is cleaned up like a finished one. The buffers
  // are released before the cache is measured or cleared.
  auto cleanUp = MakeScopeGuard([&] {
    run.Buffers.Release();
    // The screen simulation, the 3D textures and the small pictures are run
    // again at one size. An export is often made again at its size (another
    // format, a changed colour): up to KeptExportBytes its blocks are kept,
    // which spares the next one the kernel's clearing of fresh pages. A
    // print's, a larger export's or a full-repeat run's buffers would only
    // hold memory until the next run.
    const bool exported = r.Mode == 8 || r.Mode == 11 || r.Mode == 12;
    // Modes 0, 5 and 7 keep the cache at any size. Modes 8, 11 and 12 keep it up to the limit, so
    // 200 MiB stays and 300 MiB goes; other modes clear it.
    if (r.Mode != 0 && r.Mode != 5 && r.Mode != 7 &&
        !(exported && SimulationBufferCache::HeldBytes() <= KeptExportBytes))
      SimulationBufferCache::Clear();
    run.State.CrossingMatrix.Clear();
    KeepRunTables(run.State);
    if (run.State.TowelLoops) FreeYarnTextureBitmaps(*run.State.TowelLoops);
    run.Pool.reset();
  });

  int index = 0;
  bool isWeft = false;
  if (!CheckAllYarnImagesSet(f, index, isWeft)) return fail(MissingYarnText(f, index, isWeft));
  // The negated comparison refuses NaN along with 0 and negative numbers; the second test refuses
  // infinity.
  if (!(f.ReedNumber > 0) || !std::isfinite(double(f.ReedNumber))) return fail(LangText("IDS_1167"));

  // Widening comes before the doubling check, which has to see the widened weft repeat. Inverting
  // comes before doubling, so a weave composed there starts from the inverted peg plan.
  if (r.Mode == 12) WidenRepeatsForExport(f);
  if (invertWeave) InvertWeaveForBackSide(f);
  if (run.Settings.NeedleLoomMode) {
    // Computed in 64 bits so that doubling a large repeat cannot overflow. Passing this test also
    // means the clamp in DoubleRepeat cuts nothing off.
    if (2 * std::int64_t(std::max({f.PegPlanPicks, f.WeftRepeat, f.RegulatorRepeat, f.DensityRepeat})) >
        MaxSequenceEntries - 1)
      return fail(TSetupError{"IDS_6", {}, "Simulation"}.Text());
    DoublePicksForNeedleLoom(f, r.Mode);
  }
  // A flag already set stays set; the yarns of the copy can only add to it.
  run.Settings.AnyYarnWithPile = run.Settings.AnyYarnWithPile || AnyYarnWithPile(f);

  TBusyCursor busy;
  if (auto e = PrepareSimulationGeometry(run, memory)) return fail(e->Text());
  // An output passed by the caller goes before the installed one. With neither, the run ends after
  // the geometry and counts as completed.
  const TSimulationOutput& out = output ? output : InstalledOutput();
  result.Completed = out ? out(run) : true;
  // An output can abort by returning false or by setting the flag in the context, so a result may
  // be both completed and aborted.
  result.SimulationAbort = run.SimulationAbort || !result.Completed;
  return result;
}

}  // namespace

void SetSimulationOutput(TSimulationOutput output) { InstalledOutput() = std::move(output); }
const TSimulationOutput& SimulationOutput() { return InstalledOutput(); }
// Only a snapshot: a run may start right after it returns false, and SimulateFabric makes its own
// claim.
bool IsSimulationRunning() { return runActive.load(); }

// Covers what the document and its options hold. Zoom, the request's seed, the fibre texture and
// the finishing pictures are added by the SimulateFabric overload that takes the TDM.
TSimulationSettings SimulationSettingsOf(const TDM& dm) {
  const TDMSettings& s = dm.Settings;
  TSimulationSettings t;
  // [Simulation] "Method" 0 is the resolution method; start-up keeps it as that flag.
  t.NewSimulationMethod = s.ClassicSimulationMethod;
  t.OptimizedDpi = s.OptimizedDpi;
  t.YarnSizeVariation = s.YarnVariation;
  t.PreciseDensities = s.PreciseDensities;
  t.NeedleLoomMode = s.NeedleLoomMode;
  t.FullWidthSimulation = s.NeedleLoomSimulation;
  t.CompressYarnsInMemory = s.CompressYarnImages;
  t.SecureMemoryStack = s.SecureMemoryStack;
  t.MemoryLimitMB = s.SimulationMemoryLimit;
  t.IndependentSelvedges = s.IndependentSelvedges;
  t.DisplayWidthValue = s.DisplayWidthValue;
  t.ThreadCount = SimulationThreadCount(s.ThreadCount);
  t.Effects = dm.FabricOptions;
  t.HairAngle = s.HairAngle;
  t.PileRelief = s.PileRelief;
  t.NewRaising = s.NewRaising;
  t.Background.Colour = dm.FabricOptions.SimulationBackgroundColour;
  t.Background.ToLab = dm.PrinterColourToLab;
  return t;
}

// Takes over only the yarns of the selected warp and weft colourways, so the rest of the run needs
// no colourway index to find a yarn.
void CopySimulationFabric(const TFabricDocument& d, TSimulationFabric& f) {
  f.ShaftCount = d.ShaftCount;
  f.PegPlanPicks = d.PegPlanPicks;
  f.DraftingRepeat = d.DraftingRepeat;
  f.DentingRepeat = d.DentingRepeat;
  f.WarpRepeat = d.WarpRepeat;
  f.WeftRepeat = d.WeftRepeat;
  f.RegulatorRepeat = d.RegulatorRepeat;
  f.DensityRepeat = d.DensityRepeat;
  f.TotalEnds = d.TotalEnds;
  f.LeftSelvedgeEnds = d.LeftSelvedgeEnds;
  f.RightSelvedgeEnds = d.RightSelvedgeEnds;
  // Derived rather than read: 5000 ends with selvedges of 40 and 40 leave 4920.
  f.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  f.WarpColourCount = d.WarpColourCount;
  f.WeftColourCount = d.WeftColourCount;
  // Clamped before the yarn loop below, which uses both numbers as table indexes.
  f.WarpColourway = std::clamp(d.WarpColourway, 0, MaxColourways - 1);
  f.WeftColourway = std::clamp(d.WeftColourway, 0, MaxColourways - 1);
  f.CurrentColourway = d.CurrentColourway;
  f.WarpSequence = d.WarpSequence;
  f.Drafting = d.Drafting;
  f.Denting = d.Denting;
  f.MissDents = d.MissDents;
  f.WeftSequence = d.WeftSequence;
  f.RegulatorSequence = d.RegulatorSequence;
  f.DensitySequence = d.DensitySequence;
  f.TowelPickFlags = d.TowelPickFlags;
  f.TowelPickEnds = d.TowelPickEnds;
  f.PileHeightSequence = d.PileHeightSequence;
  f.TowelPickFlagsRepeat = d.TowelPickFlagsRepeat;
  f.TowelPickEndsRepeat = d.TowelPickEndsRepeat;
  f.PileHeightRepeat = d.PileHeightRepeat;
  f.JacquardMode = d.JacquardMode;
  f.TowelMode = d.TowelMode;
  f.PegPlan = d.PegPlan;
  f.WeaveMatrix = d.WeaveMatrix;
  f.TowelPileMarks = d.TowelPileMarks;
  f.LeftSelvedgeDenting = d.LeftSelvedgeDenting;
  f.RightSelvedgeDenting = d.RightSelvedgeDenting;
  f.LeftSelvedgeColours = d.LeftSelvedgeColours;
  f.RightSelvedgeColours = d.RightSelvedgeColours;
  f.LeftSelvedgeDrafting = d.LeftSelvedgeDrafting;
  f.RightSelvedgeDrafting = d.RightSelvedgeDrafting;
  f.ReedNumber = d.ReedNumber;
  f.ReedSpace = d.ReedSpace;
  f.FinishedWidth = d.FinishedWidth;
  f.Shrinkage = d.Shrinkage;
  f.SeparatorPercent = d.SeparatorPercent;
  f.WeftFinishedDensity = d.WeftFinishedDensity;
  f.WeftDensities = d.WeftDensities;
  f.PileHeights = d.PileHeights;
  for (int k = 0; k < MaxColourSlots; ++k) {
    f.WarpYarns[std::size_t(k)] = d.WarpYarnParams[std::size_t(f.WarpColourway)][std::size_t(k)];
    f.WeftYarns[std::size_t(k)] = d.WeftYarnParams[std::size_t(f.WeftColourway)][std::size_t(k)];
  }
  f.WarpColours = d.WarpColours;
  f.CrinkleWarpColours = d.CrinkleWarpColours;
  f.CrinkleWeftColours = d.CrinkleWeftColours;
  f.WeftColours = d.WeftColours;
  f.ColourLetters = d.ColourLetters;
}

// Turns each pick into two equal ones. The caller must first check that the doubled repeats fit,
// as Run does.
void DoublePicksForNeedleLoom(TSimulationFabric& f, std::int32_t mode) {
  if (f.JacquardMode) f.ShaftCount = 0;
  else if (mode != 4 && mode != 5) ComposeWeaveMatrix(f);
  // Jacquard doubles only the weave, and modes 4 and 5 with shafts double both matrices. In the
  // remaining case doubling the weave here as well would be lost work.
  if (f.JacquardMode || mode == 4 || mode == 5) {
    f.WeaveMatrix = DoubledRows(f.WeaveMatrix);
    if (!f.JacquardMode) f.PegPlan = DoubledRows(f.PegPlan);
  } else {
    // The geometry recomposes the weave from the doubled peg plan.
    f.PegPlan = DoubledRows(f.PegPlan);
  }
  // Has to follow the matrix rows, which were doubled in each branch above.
  f.PegPlanPicks *= 2;
  DoubleRepeat(f.WeftSequence, f.WeftRepeat);
  DoubleRepeat(f.RegulatorSequence, f.RegulatorRepeat);
  DoubleRepeat(f.DensitySequence, f.DensityRepeat);
  // Twice the picks must fill the same length of cloth, so a density of 20 becomes 40.
  for (auto& d : f.WeftDensities) d *= 2;
}

// Changes only the two counts; the sequences and the weave stay as copied.
void WidenRepeatsForExport(TSimulationFabric& f) {
  f.WarpRepeat = WidenedRepeat(f.WarpRepeat, f.DraftingRepeat);
  f.WeftRepeat = WidenedRepeat(f.WeftRepeat, f.PegPlanPicks);
}

// The peg plan is inverted along with the weave, because a weave composed again from an unchanged
// plan would show the front side.
void InvertWeaveForBackSide(TSimulationFabric& f) {
  InvertMatrix(f.WeaveMatrix);
  if (!f.JacquardMode) InvertMatrix(f.PegPlan);
}

// Works only from its arguments: it loads no yarn pictures, and the caller answers for the memory
// figures.
TSimulationResult SimulateFabric(const TFabricDocument& doc, const TSimulationSettings& settings,
                                 const TMemoryFacts& memory, const TSimulationRequest& request, bool invertWeave,
                                 const TSimulationOutput& output) {
  bool expected = false;
  if (!runActive.compare_exchange_strong(expected, true)) return {false, true};
  // Made only after the claim succeeded, so a refused call cannot clear the flag of the run in
  // progress. The context is declared later and is destroyed first, so the flag falls once its
  // memory is gone.
  auto release = MakeScopeGuard([] { runActive = false; });
  auto run = std::make_unique<TSimulationContext>();
  run->Request = request;
  run->Settings = settings;
  CopySimulationFabric(doc, run->Fabric);
  return Run(*run, memory, invertWeave, output);
}

TSimulationResult SimulateFabric(TDM& dm, const TSimulationRequest& request, bool invertWeave,
                                 const TSimulationOutput& output) {
  bool expected = false;
  if (!runActive.compare_exchange_strong(expected, true)) return {false, true};
  auto release = MakeScopeGuard([] { runActive = false; });
  TSimulationSettings settings = SimulationSettingsOf(dm);
  settings.ZoomFactor = request.ZoomFactor;
  // A seed of 0 in the request keeps the one from the settings.
  if (request.RandomSeed) settings.RandomSeed = request.RandomSeed;
  settings.FibreTexture = &dm.Pictures().FibreTexture;
  const TFinishingPictures& pictures = SimulationCommandState().Pictures;
  settings.PressurePicture = pictures.PressureImage;
  settings.PressureMeanLevel = pictures.PressureMeanLevel;
  settings.PressureWidthMm = pictures.PressureWidthMm;
  settings.PressureHeightMm = pictures.PressureHeightMm;
  settings.OverPrintPicture = pictures.OverPrintImage;
  settings.OverPrintWidthMm = pictures.OverPrintWidthMm;
  settings.OverPrintHeightMm = pictures.OverPrintHeightMm;
  settings.OverPrintWarpColours = pictures.OverPrintWarpColours;
  settings.OverPrintWeftColours = pictures.OverPrintWeftColours;
  // Also covers the early return below when a yarn picture cannot be loaded.
  auto progress = MakeScopeGuard([&] { dm.ResetProgress(); });
  auto run = std::make_unique<TSimulationContext>();
  run->Request = request;
  run->Settings = settings;
  if (settings.CompressYarnsInMemory) {
    // Swapped-out pictures come back for the run and go again after it; the
    // yarn records and file names stay as they are.
    const bool quiet = dm.QuietYarnPictureErrors;
    // Mode 6 silences the loader as well. The previous value is put back straight after loading,
    // so the silence does not outlast it.
    dm.QuietYarnPictureErrors = quiet || request.Mode == 6;
    int index = 0;
    bool isWeft = false;
    const bool loaded = dm.LoadYarnImages(index, isWeft);
    dm.QuietYarnPictureErrors = quiet;
    if (!loaded) {
      // The copy serves only the message here, which takes the colour letter from it.
      CopySimulationFabric(dm.Doc(), run->Fabric);
      Show(request, MissingYarnText(run->Fabric, index, isWeft));
      return {false, true};
    }
  }
  auto swapOut = MakeScopeGuard([&] {
    if (!settings.CompressYarnsInMemory) return;
    auto& d = dm.Doc();
    // The same clamped colourways as in CopySimulationFabric, so the tables emptied are those the
    // run used.
    for (auto* table : {&d.WarpYarnParams[std::size_t(std::clamp(d.WarpColourway, 0, MaxColourways - 1))],
                        &d.WeftYarnParams[std::size_t(std::clamp(d.WeftColourway, 0, MaxColourways - 1))]})
      table->ForEachHeld([](TParamYarnImage& y) {
        std::shared_ptr<TDibImage>* parts[3] = {&y.Picture, &y.PicturePart2, &y.PicturePart3};
        // A part without a file name stays in memory, since it could not be loaded again.
        for (int i = 0; i < 3; ++i)
          if (!y.PictureFiles[std::size_t(i)].empty()) parts[i]->reset();
      });
  });
  // Must come after LoadYarnImages, so that the copied yarn records carry the pictures just
  // loaded.
  CopySimulationFabric(dm.Doc(), run->Fabric);
  WindowsMemoryInfo().Refresh();
  // The zone buffers kept from the last run are this run's if its sizes match,
  // and freed before it allocates otherwise: the budget counts them as free.
  TMemoryFacts memory = MemoryFactsOf(WindowsMemoryInfo());
  // Whole megabytes, rounded down, so the budget is never raised by more than is held.
  const std::int64_t keptMB = SimulationBufferCache::HeldBytes() / (1024 * 1024);
  memory.AvailablePhysMB += keptMB;
  // A figure of 0 or less is left alone: with 100 MB kept, 0 stays 0 instead of turning into 100.
  if (memory.AvailableVirtualMB > 0) memory.AvailableVirtualMB += keptMB;
  return Run(*run, memory, invertWeave, output);
}
