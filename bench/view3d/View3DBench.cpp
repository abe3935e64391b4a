// A frame of the 3D weave view at 1920 x 1080, and the first frame of a big
// jacquard fabric, drawn from the vertex buffers (buffers:1) or vertex by
// vertex (buffers:0). Beside each frame, in turns, an empty frame in the same
// context: clear, read back and hand to the panel, the floor of any frame.
// It needs an OpenGL context: run it under Xvfb with Mesa's software
// renderer, e.g. LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
// xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/view3d/view3d_bench
// Mesa's rasteriser runs LP_NUM_THREADS threads, by default one a CPU the
// process may run on: the bench sets none and reports the count (lp_threads).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>

#include "../support/BenchApp.h"
#include "../support/Beside.h"
#include "../support/Threads.h"
#include "platform/BandRunner.h"
#include "view3d/Fabric3DPanel.h"
#include "view3d/FilNormal.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"

namespace {

// A random weave of that repeat, the same in every run, with two warp and
// two weft colours alternating.
struct TBenchView {
  std::unique_ptr<TPanelRendu3D> panel;
  TFabric3DPanel view;
  bool valid = false;

  TBenchView(int repeat, int shown, int width, int height) {
    bench::BenchApp("view3d_bench");
    panel = std::make_unique<TPanelRendu3D>();
    panel->resize(width, height);
    TPanelRendu3D* p = panel.get();
    view.Init(
        [p] {
          InitGLCallTable();
          return CreateRenderingContext(true, p, nullptr);
        },
        width, height);
    auto* context = dynamic_cast<TQtGLContext*>(view.Context.get());
    valid = context && context->Valid();
    if (!valid) return;
    view.Resize(width, height);
    std::mt19937 random(1);
    TWeaveMatrix weave(std::size_t(repeat), std::vector<std::uint8_t>(std::size_t(repeat), 0));
    for (auto& row : weave)
      for (auto& cell : row) cell = std::uint8_t(random() & 1);
    view.SetWeave(weave, repeat, repeat);
    view.SetWarpYarnColor(0x0000C0E0, 0);
    view.SetWarpYarnColor(0x004080C0, 1);
    view.SetWeftYarnColor(0x00E08020, 0);
    view.SetWeftYarnColor(0x00208040, 1);
    view.SetWarpColorIndices({0, 1}, 2);
    view.SetWeftColorIndices({0, 1}, 2);
    view.SetRepeatCount(shown, shown);
    view.FitZoom(shown, shown);
    view.AngleX = -60;
    view.AngleY = 20;
  }

  bool Ready(benchmark::State& state) const {
    if (!valid) state.SkipWithError("no OpenGL context (run under Xvfb with QT_QPA_PLATFORM=xcb)");
    return valid;
  }

  // The view's transform of Render, on a cleared frame.
  void StartFrame() {
    view.Context->MakeCurrent();
    TGLCallTable* gl = GLCalls();
    gl->ClearColor(0, 0, 0, 1);
    gl->Clear(gl::ColorBufferBit | gl::DepthBufferBit);
    gl->LoadIdentity();
    gl->ShadeModel(gl::Smooth);
    gl->Translatef(float(view.PanX), float(view.PanY), float(view.Distance));
    gl->Rotatef(float(-view.AngleX), 1, 0, 0);
    gl->Rotatef(float(180 - view.AngleY), 0, 1, 0);
    gl->Rotatef(float(-view.AngleZ), 0, 0, 1);
  }

  void EmptyFrame() {
    view.Context->MakeCurrent();
    TGLCallTable* gl = GLCalls();
    gl->ClearColor(0, 0, 0, 1);
    gl->Clear(gl::ColorBufferBit | gl::DepthBufferBit);
    PresentCurrentContext();
  }
};

int RasteriserThreads() {
  const char* threads = std::getenv("LP_NUM_THREADS");
  return threads && *threads ? std::atoi(threads) : bench::AllowedThreads();
}

// A frame of the sample once built, of its tubes or of the line sketch that
// stands in for them while the user drags: what turning and zooming cost.
void BM_WeaveViewFrameBesideEmptyFrame(benchmark::State& state) {
  TBenchView b(int(state.range(0)), int(state.range(1)), 1920, 1080);
  if (!b.Ready(state)) return;
  b.view.Tissu->UseVertexBuffers = state.range(3) != 0;
  b.view.BuildFabric();
  b.view.SetMoving(state.range(2) != 0);
  bench::RunBeside(
      state, "empty_frame",
      [&] {
        b.view.AngleZ += 1;
        b.view.Render();
      },
      [&] { b.EmptyFrame(); });
  state.counters["mesh_builds"] = b.view.Tissu->MeshBuilds;
  state.counters["vertices"] = double(b.view.Tissu->Mesh.VertexCount());
  state.counters["lp_threads"] = RasteriserThreads();
}

// The floor of any frame that covers the window: the window filled that
// many times over, lit and depth-tested as the tubes are (each layer a quad
// nearer than the last, so that every pixel passes), then read back and
// handed to the panel, beside the empty frame: what any cloth that fills
// the window pays on this rasteriser.
void BM_WindowFilledBesideEmptyFrame(benchmark::State& state) {
  TBenchView b(16, 16, 1920, 1080);
  if (!b.Ready(state)) return;
  const int layers = int(state.range(0));
  TGLCallTable* gl = GLCalls();
  bench::RunBeside(
      state, "empty_frame",
      [&] {
        b.StartFrame();
        gl->MatrixMode(gl::Projection);
        gl->PushMatrix();
        gl->LoadIdentity();
        gl->MatrixMode(gl::ModelView);
        gl->LoadIdentity();
        gl->Begin(gl::Triangles);
        for (int i = 0; i < layers; ++i) {
          const double z = 0.5 - double(i) / layers;
          gl->Normal3f(0, 0, 1);
          for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}})
            gl->Vertex3f(x, y, z);
        }
        gl->End();
        gl->MatrixMode(gl::Projection);
        gl->PopMatrix();
        gl->MatrixMode(gl::ModelView);
        PresentCurrentContext();
      },
      [&] { b.EmptyFrame(); });
  state.counters["lp_threads"] = RasteriserThreads();
}

// From the fabric fed to its first frame, on a jacquard of that repeat; then
// the next frame, as when the user starts turning it. The time is both;
// first_frame_ms is the first alone, what the user waits for.
void BM_JacquardFirstFrame(benchmark::State& state) {
  const int repeat = int(state.range(0));
  TBenchView b(repeat, repeat, 1920, 1080);
  if (!b.Ready(state)) return;
  b.view.Tissu->UseVertexBuffers = state.range(1) != 0;
  std::vector<double> first, next;
  bench::RunBeside(
      state, "empty_frame",
      [&] {
        first.push_back(bench::TimeMs([&] { b.view.BuildFabric(); }));
        next.push_back(bench::TimeMs([&] {
          b.view.AngleZ += 1;
          b.view.Render();
        }));
      },
      [&] { b.EmptyFrame(); });
  state.counters["first_frame_ms"] = bench::Median(first);
  state.counters["next_frame_ms"] = bench::Median(next);
}

// Where the first frame of that jacquard goes, its buffers built apart from
// the frame: the paths of the control-point engine, each yarn's share of the
// buffers, the buffers (GL's zeroed storage, every yarn written into it,
// unmapped), then a frame drawn from them (to the rasteriser's last pixel).
// On one thread the buffers show what building the yarns costs.
void BM_JacquardFirstFramePhases(benchmark::State& state) {
  const int repeat = int(state.range(0));
  TBenchView b(repeat, repeat, 1920, 1080);
  if (!b.Ready(state)) return;
  TTissu& t = *b.view.Tissu;
  b.view.BuildFabric();
  std::vector<TFil*> yarns;
  for (int i = std::max(0, t.FirstWarp); i <= t.LastWarp; ++i) yarns.push_back(t.WarpYarns[std::size_t(i)].get());
  const std::size_t warps = yarns.size();
  for (int i = std::max(0, t.FirstWeft); i <= t.LastWeft; ++i) yarns.push_back(t.WeftYarns[std::size_t(i)].get());
  const int workers = EffectiveWorkerCount(int(state.range(1)));
  TGLCallTable* gl = GLCalls();
  TGLBitmap pixel;
  std::vector<double> paths, sizes, build, draw;
  std::size_t vertices = 0;
  for (auto _ : state) {
    t.Mesh.Clear();
    paths.push_back(bench::TimeMs([&] {
      t.ComputePaths(b.view.LayerMode, b.view.Separation, b.view.Pile, b.view.Weave, b.view.StartEnd,
                     b.view.StartPick);
    }));
    std::vector<TYarnMesh::TYarnSize> share(yarns.size());
    sizes.push_back(bench::TimeMs([&] {
      RunBands(int(yarns.size()), workers, [&](int first, int last) {
        for (int i = first; i < last; ++i)
          static_cast<TFilNormal*>(yarns[std::size_t(i)])->MeshSize(share[std::size_t(i)].Vertices,
                                                                  share[std::size_t(i)].Indices);
      });
    }));
    TYarnMesh mesh;
    build.push_back(bench::TimeMs([&] {
      mesh.AddYarns(
          share, workers,
          [&](std::size_t i, TYarnMesh& slot) {
            TFil& y = *yarns[i];
            y.AppendDraw((i < warps ? t.WarpColors : t.WeftColors)[std::size_t(std::clamp(y.StrandColors[0], 0, 15))],
                         slot);
            y.FreeMesh();
          },
          warps);
      mesh.Finish();
    }));
    vertices = mesh.VertexCount();
    b.StartFrame();
    draw.push_back(bench::TimeMs([&] {
      mesh.Draw();
      gl->ReadPixelsToBitmap(0, 0, 1, 1, gl::Rgba, gl::UnsignedByte, pixel);
    }));
    state.SetIterationTime((paths.back() + sizes.back() + build.back() + draw.back()) / 1e3);
    PresentCurrentContext();
  }
  state.counters["paths_ms"] = bench::Median(paths);
  state.counters["sizes_ms"] = bench::Median(sizes);
  state.counters["buffers_ms"] = bench::Median(build);
  state.counters["draw_ms"] = bench::Median(draw);
  state.counters["vertices"] = double(vertices);
}

double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Where a frame of tubes from the buffers goes, culled as the view culls
// it: the draw calls on the calling thread (vertex stage, triangle set-up
// and binning), then the rasteriser's threads (forced by reading one pixel
// back), then the frame read back and handed to the panel. raster_cpu_ms
// counts every thread.
void BM_WeaveViewFramePhases(benchmark::State& state) {
  TBenchView b(16, int(state.range(0)), 1920, 1080);
  if (!b.Ready(state)) return;
  b.view.Tissu->UseVertexBuffers = true;
  b.view.BuildFabric();
  TGLCallTable* gl = GLCalls();
  std::vector<double> draw, raster, rasterCpu, present;
  TGLBitmap pixel;
  auto flush = [&] { gl->ReadPixelsToBitmap(0, 0, 1, 1, gl::Rgba, gl::UnsignedByte, pixel); };
  for (auto _ : state) {
    b.view.AngleZ += 1;
    b.StartFrame();
    flush();  // the clear is the empty frame's
    const auto start = std::chrono::steady_clock::now();
    const double d0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const TEyeFrame eye = b.view.EyeFrame();
    b.view.Tissu->Draw(false, &eye);
    draw.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - d0);
    const double r0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    raster.push_back(bench::TimeMs(flush));
    rasterCpu.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - r0);
    present.push_back(bench::TimeMs([] { PresentCurrentContext(); }));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["lp_threads"] = RasteriserThreads();
  state.counters["draw_cpu_ms"] = bench::Median(draw);
  state.counters["raster_ms"] = bench::Median(raster);
  state.counters["raster_cpu_ms"] = bench::Median(rasterCpu);
  state.counters["present_ms"] = bench::Median(present);
  state.counters["vertices"] = double(b.view.Tissu->Mesh.VertexCount());
}

}  // namespace

BENCHMARK(BM_WeaveViewFrameBesideEmptyFrame)
    ->ArgsProduct({{16}, {16, 64}, {0, 1}, {0, 1}})->Args({240, 240, 1, 0})->Args({240, 240, 1, 1})
    ->ArgNames({"repeat", "yarns", "sketch", "buffers"})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_WindowFilledBesideEmptyFrame)
    ->Arg(1)->Arg(3)->ArgName("layers")->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_WeaveViewFramePhases)
    ->Arg(16)->Arg(64)->ArgName("yarns")->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_JacquardFirstFrame)
    ->ArgsProduct({{240}, {0, 1}})->ArgNames({"repeat", "buffers"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_JacquardFirstFramePhases)
    ->ArgsProduct({{240}, {0, 1}})->ArgNames({"repeat", "workers"})->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(5);
BENCHMARK_MAIN();
