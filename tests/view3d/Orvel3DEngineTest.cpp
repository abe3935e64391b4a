/*
 * Checks how a fabric document is turned into input for a 3D engine, first with an engine that
 * only notes what it is told and then with the real one drawing into a GL recorder. TwillDocument
 * builds the small source document; SendFabricTo3DView reads it, calls the engine's setters and
 * ends with BuildFabric. The tests compare the stored weave, sequences and call order, or the yarn
 * counts and mesh settings that result. The repeat helpers and the library's loaded flag are
 * tested on their own.
 */
#include "view3d/Orvel3DEngine.h"

#include <gtest/gtest.h>

#include <string>

#include "GLRecorder.h"
#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

// An engine that keeps the calls of a feed, in order.
class TRecordingEngine : public TOrvel3DEngine {
public:
  std::vector<std::string> Calls;
  TWeaveMatrix Weave;
  int Columns = 0, Rows = 0;
  std::vector<std::int32_t> WeftSequence;
  std::vector<std::pair<int, long double>> WarpYarns;
  long double WarpDensity = 0;
  int RepeatX = 0, RepeatY = 0;

  void Note(const char* c) { Calls.push_back(c); }
  void Render() override { Note("Render"); }
  void Resize(int, int) override { Note("Resize"); }
  void BuildFabric() override { Note("BuildFabric"); }
  void Init(const TFabric3DPanel::TContextMaker&, int, int) override { Note("Init"); }
  void MouseDown(TMouseButton, TShiftState, int, int) override {}
  void MouseMove(TShiftState, int, int) override {}
  void MouseUp(TMouseButton, TShiftState, int, int) override {}
  void SetWeave(const TWeaveMatrix& w, int c, int r) override {
    Note("SetWeave");
    Weave = w, Columns = c, Rows = r;
  }
  void SetWarpYarnColor(TColor, int) override {}
  void SetWeftYarnColor(TColor, int) override {}
  void SetSeparation(float) override {}
  void SetLayerMode(int) override {}
  void SetMoving(bool) override {}
  void SetMissDents(const std::vector<std::int32_t>&) override { Note("SetMissDents"); }
  void SetWarpSequence(const std::vector<std::int32_t>&) override { Note("SetWarpSequence"); }
  void SetWeftSequence(const std::vector<std::int32_t>& l) override {
    Note("SetWeftSequence");
    WeftSequence = l;
  }
  void SetRepeatCount(int x, int y) override {
    Note("SetRepeatCount");
    RepeatX = x, RepeatY = y;
  }
  void ShowFrontSide() override {}
  void ShowBackSide() override {}
  void RotateFabric(bool) override {}
  void FitZoom(int, int) override {}
  void ZoomIn() override {}
  void ZoomOut() override {}
  void SetWarpYarn(TColor, long double a, long double, int i) override {
    Note("SetWarpYarn");
    // Keeps the yarn index first, then the first of the two sizes, which is the reverse of the
    // argument order.
    WarpYarns.push_back({i, a});
  }
  void SetWeftYarn(TColor, long double, long double, int) override { Note("SetWeftYarn"); }
  void SetWarpDensity(long double d) override {
    Note("SetWarpDensity");
    WarpDensity = d;
  }
  void SetWeftDensity(long double, int) override { Note("SetWeftDensity"); }
  void SetDenting(const std::vector<std::int32_t>&) override { Note("SetDenting"); }
  void SetDensitySequence(const std::vector<std::int32_t>&) override { Note("SetDensitySequence"); }
  void SetRegulatorSequence(const std::vector<std::int32_t>&) override { Note("SetRegulatorSequence"); }
  void SetMeshQuality(int, int) override { Note("SetMeshQuality"); }
  void SetStartPoint(int, int) override { Note("SetStartPoint"); }
  void SetParameters(std::int32_t, std::int32_t, float, float, float, float, float) override {}
};

// A 4 x 4 twill (0 = raised) with a 6-pick weft repeat whose third pick is empty.
std::unique_ptr<TDM> TwillDocument() {
  auto dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  TFabricDocument& d = dm->Doc();
  d.JacquardMode = true;
  d.PegPlanPicks = d.DraftingRepeat = 4;
  d.WeaveMatrix.assign(4, std::vector<std::uint8_t>(4, 1));
  // Each row shifts the raised pair one column to the left, wrapping round: row 0 raises columns 0
  // and 1, row 1 raises columns 0 and 3.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if ((r + c) % 4 < 2) d.WeaveMatrix[std::size_t(r)][std::size_t(c)] = 0;
  d.WeftRepeat = 6;
  // 255 marks the empty pick. It keeps its place in the repeat, so the sequence still has six
  // entries.
  for (int i = 0; i < 6; ++i) d.WeftSequence[std::size_t(i)] = i == 2 ? 255 : 0;
  d.ReedNumber = 10;
  d.ReedSpace = 200;
  d.FinishedWidth = 100;
  return dm;
}

}  // namespace

TEST(Fabric3DRepeats, SmallRepeatsGrowPastFiftyAndLimitsCapThem) {
  // The result is the smallest multiple above 50, not equal to it: 10 * 5 = 50 is not enough, so
  // 10 gives 60. A size already above 50, such as 120, stays.
  EXPECT_EQ(Fabric3DRepeatSize(10), 60);
  EXPECT_EQ(Fabric3DRepeatSize(49), 98);
  EXPECT_EQ(Fabric3DRepeatSize(6), 54);
  EXPECT_EQ(Fabric3DRepeatSize(120), 120);
  EXPECT_EQ(Fabric3DRepeatLimit(12, 8, 300), 72);  // 24 grows to 72
  // The cap wins over whole repeats: 60 is not a multiple of 24.
  EXPECT_EQ(Fabric3DRepeatLimit(12, 8, 60), 60);
  // The common repeat of 100 and 3 is 300, which the limit passed in would allow, yet the result
  // is 200; that argument is not the only bound.
  EXPECT_EQ(Fabric3DRepeatLimit(100, 3, 300), 200);
}

TEST(SendFabricTo3DView, FeedsTheWeaveRepeatedToFiftyAndTheSequencesInOrder) {
  auto dm = TwillDocument();
  TRecordingEngine engine;
  SendFabricTo3DView(*dm, engine, 5, 5, 72, 54);
  // Rows: the 6-pick weft repeat grown to 54, each row weave row r mod 4.
  ASSERT_EQ(engine.Rows, 54);
  // The weave's width is 4 grown past 50, so 4 * 13 = 52. It is separate from the repeat count of
  // 72, which is passed on as given.
  EXPECT_EQ(engine.Columns, 52);
  ASSERT_EQ(engine.Weave.size(), 54u);
  // The meaning is inverted on the way: 0 is raised in the document, 1 in the engine. Row 53 reads
  // weave row 53 % 4 = 1, because 54 rows do not hold a whole number of weave repeats.
  for (int r : {0, 1, 5, 53})
    for (int c : {0, 3, 51})
      EXPECT_EQ(engine.Weave[std::size_t(r)][std::size_t(c)], (r % 4 + c % 4) % 4 < 2 ? 1 : 0) << r << " " << c;
  EXPECT_EQ(engine.WeftSequence, (std::vector<std::int32_t>{0, 0, 255, 0, 0, 0}));
  EXPECT_EQ(engine.WarpDensity, 20);
  EXPECT_EQ(engine.RepeatX, 72);
  EXPECT_EQ(engine.RepeatY, 54);
  // The ten calls before the last one. The yarn setters that come earlier are left out, so their
  // number is not fixed here.
  const std::vector<std::string> tail(engine.Calls.end() - 11, engine.Calls.end() - 1);
  EXPECT_EQ(tail, (std::vector<std::string>{"SetWeave", "SetWarpDensity", "SetWarpSequence", "SetWeftSequence",
                                            "SetDenting", "SetDensitySequence", "SetRegulatorSequence",
                                            "SetMissDents", "SetMeshQuality", "SetRepeatCount"}) );
  EXPECT_EQ(engine.Calls.back(), "BuildFabric");
  EXPECT_EQ(engine.Calls.front(), "SetWarpYarn");
  // The document is left as it was: the feed reads yarn sizes, stores none.
  EXPECT_EQ(dm->Doc().WeaveMatrix.size(), 4u);
}

TEST(Fabric3DEngine, BuildsTheFedFabricWithTheMeshQualityAndStartPoint) {
  // Declared first so that it is destroyed last: the engine and its context go while the call
  // table is still installed. The same order keeps the present counter alive for the context.
  TGLRecorder gl;
  int presents = 0;
  auto dm = TwillDocument();
  auto engine = CreateOrvel3Dinstance();
  ASSERT_NE(engine, nullptr);
  engine->Init([&] { return std::make_unique<TCountingContext>(&presents); }, 400, 300);
  // Set before the feed, and expected to survive it: StartEnd is still 2 afterwards.
  engine->SetStartPoint(2, 1);
  SendFabricTo3DView(*dm, *engine, 5, 7, 12, 10);
  // The cast is unchecked and relies on CreateOrvel3Dinstance making a TFabric3DEngine; the view's
  // state is not reachable through the base type.
  auto& view = static_cast<TFabric3DEngine&>(*engine).View;
  // The quality settings 5 and 7 arrive as 8 sides and 12 subdivisions, so they are not the counts
  // themselves.
  EXPECT_EQ(view.Sides, 8);
  EXPECT_EQ(view.Subdivisions, 12);
  EXPECT_EQ(view.StartEnd, 2);
  // The repeat counts 12 and 10 are numbers of yarns to build, even though the weave fed in is
  // larger.
  EXPECT_EQ(static_cast<int>(view.Tissu->WarpYarns.size()), 12);
  EXPECT_EQ(static_cast<int>(view.Tissu->WeftYarns.size()), 10);
  EXPECT_EQ(view.WeftColorIdx, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 0}));
  EXPECT_GT(gl.Count(gl::TriangleStrip), 0);
  EXPECT_GE(presents, 1);
}

TEST(Orvel3DLibrary, AnUnloadedLibraryMakesNoEngine) {
  Orvel3DLoaded() = false;
  EXPECT_EQ(CreateOrvel3Dinstance(), nullptr);
  // The flag is shared by the whole process, so it is set again here; otherwise later tests would
  // get no engine.
  Orvel3DLoaded() = LoadOrvel3DLibrary();
  EXPECT_TRUE(Orvel3DLoaded());
}
