// Shaded and photo-realistic cards of 2400 hooks by 4000 picks beside a
// memcpy of the card's bytes, the floor of any generator that writes every
// cell once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

namespace {

constexpr int ShadedCardEnds = 2400, ShadedCardPicks = 4000;

struct TShadedBench {
  std::unique_ptr<TDM> Dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  std::unique_ptr<TJacquardDesign> Design = std::make_unique<TJacquardDesign>(*Dm);
};

std::unique_ptr<TShadedBench> MakeShadedBench(int kind, int w, int h) {
  auto b = std::make_unique<TShadedBench>();
  auto& d = b->Dm->Doc();
  d.JacquardMode = true;
  d.JacquardFabricKind = kind;
  d.DesignColourCount = 1;
  auto design = std::make_shared<TZDataBitMap>();
  const TPixelFormat pf = kind == 3 ? pf24bit : pf8bit;
  TPalArray grey(256);
  for (int i = 0; i < 256; ++i) grey[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  design->AllocateInMemory(w, h, pf, false, pf == pf8bit ? grey : TPalArray{});
  const int bpp = pf == pf8bit ? 1 : 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * bpp; ++x) design->Rows()[std::size_t(y)][x] = std::uint8_t((x * 3 + y * 5) & 255);
  d.DesignImage = design;
  auto strip = std::make_shared<TZDataBitMap>();
  strip->AllocateInMemory(12, h, pf8bit, false, grey);
  strip->FillBytes(255);
  for (int r = 0; r < h; ++r) {
    strip->SetByte(0, r, 200);
    strip->SetByte(10, r, 230);
    strip->SetByte(11, r, 230);
  }
  d.DesignPickStrip = strip;
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  auto weave = std::make_shared<TDibImage>();
  weave->CreateDib(8, 8, 8, BI_RGB, 256);
  weave->SetGreyPalette();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) weave->SetByte(x, y, (x * 3) % 8 == y ? 0 : 255);
  d.JacquardCellWeaves[0][0][0] = weave;
  b->Design->CardOptions.Irregular = false;
  return b;
}

void BM_ShadedCard(benchmark::State& state) {
  auto b = MakeShadedBench(2, ShadedCardEnds, ShadedCardPicks);
  for (auto _ : state) b->Design->GenerateCarton(false, true);
  state.SetItemsProcessed(state.iterations() * std::int64_t(ShadedCardEnds) * ShadedCardPicks);
}

void BM_PhotoCard(benchmark::State& state) {
  auto b = MakeShadedBench(3, ShadedCardEnds / 2, ShadedCardPicks / 3);
  for (auto _ : state) b->Design->GenerateCarton(false, true);
  state.SetItemsProcessed(state.iterations() * std::int64_t(ShadedCardEnds) * (ShadedCardPicks / 3 * 3));
}

void BM_CardMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t(ShadedCardEnds) * ShadedCardPicks, 255), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(from.size()));
}

}  // namespace

BENCHMARK(BM_ShadedCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
