// Drawing a typed raster into a 32-bit bitmap at any pair of scales. Unscaled
// draws convert every data type to blue-green-red pixels and apply the
// transparency settings; scaled draws run a separable two-pass filter whose
// per-axis weights (10-bit fixed point) live in a TResampleCache, which may
// also keep its own 32-bit result so that a repaint at the same scale is a
// single blit. All per-pixel arithmetic is integer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/ZTransparency.h"
#include "imaging/ZTypes.h"

class TZBitmap;
class TZDataBitMap;
struct TResamplePlan;

enum TResamplingFilter : std::uint8_t { sfBox, sfTriangle, sfHermite, sfBell, sfSpline, sfStretch };

using TFilterFunction = float (*)(float);

float BoxFilter(float x);
float TriangleFilter(float x);
float HermiteFilter(float x);
float BellFilter(float x);
float SplineFilter(float x);
// Null for sfStretch, which takes the nearest source pixel.
TFilterFunction FilterFunctionOf(TResamplingFilter filter);
float FilterSupportOf(TResamplingFilter filter);

// One destination column or row: source indexes First..First + Last and their
// weights, which sum to about 1024.
struct TContributor {
  std::int32_t Last = -1;  // -1: no contributor
  std::int32_t First = 0;
  const std::int32_t* Weights = nullptr;
  const std::int32_t* WeightsEnd = nullptr;
};
using TWeightList = std::vector<TContributor>;

// The records of one axis: count destination indexes over a source of
// sourceSize pixels at scale; buffer gets count x maxContributors weights.
void BuildWeights(TWeightList& list, std::vector<std::int32_t>& buffer, int sourceSize, int count, double scale,
                  TResamplingFilter filter, TFilterFunction function, float support, int maxContributors);

// Blend table: entry [i][j] = i * j div 255. Rows 0 and 255 exist from start,
// the others once a transparent draw needs them.
extern std::uint8_t BlendTable[256][256];
inline std::uint8_t Mul(int a, int x) { return BlendTable[a][x]; }
// init makes rows 0 and 255; enable makes rows 1 to 254 once; enable false
// frees them again.
void SetupAlphaTables(bool enable, bool init);
bool AlphaTablesEnabled();

// The OwnBitmap value with which views and raster layers make their caches.
inline bool ResampleCacheOwnsBitmap = true;
// Kept for the raster layer, which saves and restores it; the filtered
// resampler is the only one, so it changes nothing.
inline bool UseAlternativeResampler = false;
// Row bands of a scaled draw; the pixels do not depend on it. 0: one band
// for small draws, and a band a processor for draws that read so many source
// pixels that waking the kept threads repays itself.
inline int ResampleWorkers = 0;
// Whether scaled draws may use 64-byte vectors where the processor has them;
// the pixels do not depend on it.
inline bool ResampleWideVectors = true;
// Whether opaque draws that take one source pixel at the full weight for every
// target pixel copy it instead of weighing it; the pixels do not depend on it.
inline bool ResamplePickPixels = true;

class TResampleCache {
public:
  static constexpr std::int32_t EmptyEdge = 2147483647;

  explicit TResampleCache(bool ownBitmap);
  ~TResampleCache();
  TResampleCache(const TResampleCache&) = delete;
  TResampleCache& operator=(const TResampleCache&) = delete;

  void Reset();
  // dstArea and sourceArea are inclusive rectangles of the scaled image and of
  // the source; sourceRect is the raster's working rectangle.
  void Prepare(const TRect& sourceRect, int maxContributors, const TZTransparency* transparency, const TRect& dstArea,
               const TRect& sourceArea, TResamplingFilter filter, TFilterFunction function, float support,
               double scaleX, double scaleY);

  TRect SourceRect;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  std::int32_t XCount = 0;
  std::int32_t YCount = 0;
  std::int32_t MaxContributors = 0;
  float Support = 0.0f;
  TFilterFunction FilterFunction = nullptr;
  TResamplingFilter Filter = sfBox;
  std::int32_t XBufferSize = 0;
  std::int32_t YBufferSize = 0;
  std::unique_ptr<TZDataBitMap> Bitmap;
  std::int32_t AreaLeft = EmptyEdge, AreaTop = EmptyEdge, AreaWidth = -1, AreaHeight = -1;
  std::int32_t DstLeft = EmptyEdge, DstTop = EmptyEdge, DstWidth = -1, DstHeight = -1;
  bool Valid = false;
  TZTransparency Transparency;
  bool Dirty = false;
  TWeightList XWeights, YWeights;
  std::vector<std::int32_t> XBuffer, YBuffer;
  // What the last draw worked out from the weights for its area.
  std::shared_ptr<TResamplePlan> Plan;

private:
  void EmptyAreas();
};

// The settings of one draw, worked out from a transparency before it starts.
struct TDrawSettings {
  int Mode = 0;  // 4 x alpha + 2 x opacity + key, alpha meaning 4 (alpha map) or 8 (own fourth byte)
  bool Key = false;
  std::uint32_t KeyColor = 0;  // 0x00RRGGBB, as a pixel's blue-green-red
  std::uint8_t Opacity = 255;
  const TZDataBitMap* AlphaMap = nullptr;
  bool OwnAlpha = false;
  bool InvertAlpha = false;
};
TDrawSettings MakeDrawSettings(const TZDataBitMap& map, const TZTransparency* transparency);
inline int TransparencyModeNumber(const TZDataBitMap& map, const TZTransparency* transparency) {
  return MakeDrawSettings(map, transparency).Mode;
}

// The source pixels of columns x .. x + count - 1 of working row y as 32-bit
// blue-green-red-fourth-byte values.
void ConvertDataRow(const TZDataBitMap& map, int y, int x, int count, std::uint32_t* out);

// Unscaled blits of sourceRect (working-rectangle coordinates), pixel (u, v)
// landing on (u - x, v - y). variant as in the mode number within each group.
void BlitDataBitmap(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect sourceRect);
void BlitDataBitmapKeyed(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect sourceRect, int variant,
                         const TDrawSettings& settings);
void BlitDataBitmapAlphaMap(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect sourceRect, int variant,
                            const TDrawSettings& settings);
void BlitDataBitmapAlpha32(const TZDataBitMap& map, TZBitmap& bitmap, int x, int y, TRect sourceRect, int variant,
                           const TDrawSettings& settings);

// The two-pass filter over sourceRect (already grown and clipped) into the
// scaled area dstArea of bitmap, through the cache's own bitmap where it has
// one (true then).
bool ResampleFiltered(TZDataBitMap& map, const TRect& sourceRect, TZBitmap& bitmap, TResampleCache* cache,
                      const TZTransparency* transparency, int y, int x, double scaleX, double scaleY,
                      TResamplingFilter filter, const TRect& dstArea);

// The part of the scaled image that a scaled draw of sourceRect writes, every
// pixel of it (inclusive); empty when sourceRect misses the picture.
TRect ScaledDrawArea(const TZDataBitMap& map, TRect sourceRect, double scaleX, double scaleY);

// Draws sourceRect of map into the 32-bit bitmap; a pixel at (u, v) of the
// scaled image lands on (u - x, v - y). cache and transparency may be null.
void ResampleDataBitmap(TZDataBitMap* map, TZBitmap* bitmap, int x, int y, TResampleCache* cache,
                        bool alwaysResample, const TZTransparency* transparency, TResamplingFilter filter,
                        TRect sourceRect, double scaleX, double scaleY);
