// Floats of the card: runs of card points where a yarn stays on one side
// longer than its limit, along an end (warp over or under the wefts) or along
// a pick. Here are the line scan that the counting and the corrections share,
// the marks of the visible floats, the list of every float with the walk
// through it, the counts per warp and weft code, and the two corrections.
// Card rows are map rows, counted from the top; 255 is weft up, anything
// else warp up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TZBitmap;
struct TFabricDocument;

inline constexpr int MinFloatLimit = 2;
inline constexpr int MaxFloatLimit = 1000;
inline constexpr int DefaultFloatLimit = 8;

// Mark colours (ARGB): runs along an end, then along a pick.
inline constexpr std::uint32_t EndWeftFloatMark = 0xFF00FF00;
inline constexpr std::uint32_t EndWarpFloatMark = 0xFF00FFFF;
inline constexpr std::uint32_t PickWeftFloatMark = 0xFF0000FF;
inline constexpr std::uint32_t PickWarpFloatMark = 0xFFFFFF00;

// A run the scan hands over: weft-up (255) points or warp-up ones, its
// length, and the scan position just after it (0 .. 2L - 1).
struct TFloatRun {
  bool WeftUp = false;
  std::int64_t Length = 0;
  std::int64_t End = 0;
};

// Walks positions 0 .. 2L - 1 of a line of L points, reading point(n mod L),
// so that a float across the repeat boundary is seen whole; hands over each
// run longer than limit when the other value ends it. A run still open at
// the end is not handed over: a line of one value has no float. The handler
// may change the points; the walk reads them as they are then.
template <class Point, class Handle>
void ScanFloatLine(std::int64_t length, std::int64_t limit, Point&& point, Handle&& handle) {
  std::int64_t w = 0, o = 0;
  for (std::int64_t n = 0; n < 2 * length; ++n) {
    if (point(n < length ? n : n - length) == 255) {
      if (o > limit) handle(TFloatRun{false, o, n});
      ++w;
      o = 0;
    } else {
      if (w > limit) handle(TFloatRun{true, w, n});
      ++o;
      w = 0;
    }
  }
}

// The point in the middle of a run handed over by the scan of a line of length points.
inline std::int64_t FloatMiddle(const TFloatRun& run, std::int64_t length) {
  return (run.End - run.Length / 2 - 1) % length;
}

// The card with its pick strip (byte 0: weft code + 16, 253 an empty pick)
// and its end strip (row 0: the warp code), all three the same size where
// they meet. Holds nothing when a map is missing or the sizes disagree.
class TFloatCard {
 public:
  TFloatCard() = default;
  TFloatCard(TZBitmap* map, const TZBitmap* pickStrip, const TZBitmap* endStrip);
  explicit TFloatCard(TFabricDocument& doc);

  bool HoldsData() const { return map_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t At(int end, int row) const;
  void Set(int end, int row, std::uint8_t value);
  const std::uint8_t* Row(int row) const;
  std::uint8_t* MutableRow(int row);
  int WarpCode(int end) const;
  bool EmptyPick(int row) const;
  // Byte 0 of the pick strip - 16.
  int WeftCode(int row) const;
  // 1 + the largest warp code; 1 + the largest weft code of the picks that are not empty (0 without any).
  int WarpCodeCount() const;
  int WeftCodeCount() const;

 private:
  TZBitmap* map_ = nullptr;
  const TZBitmap* pickStrip_ = nullptr;
  const TZBitmap* endStrip_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Which ends and picks are searched: one flag per warp code and per weft
// code. While every flag is set everything is taken, codes beyond the lists too.
struct TFloatFilter {
  std::vector<bool> Warp;
  std::vector<bool> Weft;
  bool TakesEnd(int warpCode) const;
  bool TakesPick(int weftCode) const;
};

struct TFloatPos {
  std::int32_t End = 0;
  std::int32_t Row = 0;
  friend bool operator==(const TFloatPos&, const TFloatPos&) = default;
};

// The marks of the floats that show in a view of vw x vh cells whose first
// end is e0 and whose lowest pick is p0 (picks from the bottom): ARGB pixels,
// row 0 the view's top row, 0 where nothing is marked. Each visible column is
// walked over the visible rows and hl more on each side, clipped to the card,
// each visible row likewise with wl; ends come first, picks are drawn over them.
std::vector<std::uint32_t> BuildFloatMarks(const TFloatCard& card, const TFloatFilter& filter, int e0, int p0, int vw,
                                           int vh, int hl, int wl);

// Every float of the card: the middle of each run longer than hl along the
// ends, end by end, then longer than wl along the picks that are not empty,
// pick by pick; a point already listed (the middle of floats both ways) is
// not listed again. Each float is taken once and whole, where the walk's
// second half ends it. progress(step, steps) counts card width + card height
// steps. Runs along the ends are scanned row by row over all ends at once.
std::vector<TFloatPos> FindAllFloats(const TFloatCard& card, int hl, int wl, const TFloatFilter& filter,
                                     const std::function<void(int, int)>& progress = {});
// The same list walked end by end and point by point, duplicates looked for
// in the list itself: the reference the fast search is checked against.
std::vector<TFloatPos> FindAllFloatsByListScan(const TFloatCard& card, int hl, int wl, const TFloatFilter& filter);

// Floats per code: warp codes along the ends (face: warp up, back: weft up),
// weft codes along the picks (face: weft up, back: warp up). Each float counts once.
struct TFloatCounts {
  std::vector<int> WarpFace, WarpBack, WeftFace, WeftBack;
};
TFloatCounts CountFloats(const TFloatCard& card, int hl, int wl);

// The walk through a float list and the label "current/count".
class TFloatNavigation {
 public:
  void SetFloats(std::vector<TFloatPos> floats);
  const std::vector<TFloatPos>& Floats() const { return floats_; }
  int Count() const { return int(floats_.size()); }
  int Current() const { return current_; }
  std::optional<TFloatPos> CurrentFloat() const;
  bool FirstEnabled() const { return Count() > 0; }
  bool PreviousEnabled() const { return Count() > 0 && current_ > 0; }
  bool NextEnabled() const { return current_ < Count() - 1; }
  bool LastEnabled() const { return NextEnabled(); }
  void First();
  void Previous();
  void Next();
  void Last();
  // "1/1" before any search, "0/0" when the search found nothing.
  std::string Label() const { return label_; }

 private:
  void Relabel();
  std::vector<TFloatPos> floats_;
  int current_ = 0;
  std::string label_ = "1/1";
};

// The card view's offsets that bring the float to its middle (the view's
// OffsetY counts picks from the bottom).
struct TCardViewOffsets {
  int X = 0, Y = 0;
};
TCardViewOffsets CentreOnFloat(const TFloatPos& pos, int cardHeight, int viewColumns, int viewRows);

// The corrections. Ticked codes as in TFloatFilter (here always by their own
// flag); Protected: design colours whose points the centre method leaves.
struct TFloatCorrection {
  int Hauteur = DefaultFloatLimit;
  int Largeur = DefaultFloatLimit;
  std::vector<bool> Warp;
  std::vector<bool> Weft;
  std::vector<bool> Protected;
};

// What a correction did; Message is the key of what the user must be told
// (empty: nothing).
struct TFloatCorrectionResult {
  bool Changed = false;
  int RepeatPasses = 0;
  std::string Message;
};

struct TFloatCorrectionHooks {
  // Lines done of card width + card height, in each pass.
  std::function<void(int, int)> Progress;
  // Before a repeat pass, its number as shown (2 for the first repeat).
  std::function<void(int)> RepeatPass;
};

// The design colour of each card cell: 8-bit (an index) or 24-bit (blue,
// green, red), the card's size; nothing otherwise.
class TDesignPreview {
 public:
  TDesignPreview() = default;
  TDesignPreview(const TZBitmap* preview, int cardWidth, int cardHeight);
  bool HoldsData() const { return map_ != nullptr; }
  bool Indexed() const { return indexed_; }
  std::uint32_t Colour(int end, int row) const;

 private:
  const TZBitmap* map_ = nullptr;
  bool indexed_ = false;
};

inline constexpr int MaxFloatRepeatPasses = 20;

// "Au centre du flotté": the middle point of each float is turned, unless its
// design colour is protected; passes repeat while they change something, at
// most 20 repeats ("IDS_2" when floats are left). "IDS_6" and nothing changed
// when colours are protected and there is no design preview.
TFloatCorrectionResult CorrectFloatsAtCentre(TFloatCard& card, const TDesignPreview& preview, const TFloatCorrection& c,
                                             const TFloatCorrectionHooks& hooks = {});
// "Au Changement de couleur": each float is cut where the design changes
// colour along it; floats across the repeat boundary are left. "IDS_3" and
// nothing changed without a design preview.
TFloatCorrectionResult CorrectFloatsAtColourChange(TFloatCard& card, const TDesignPreview& preview,
                                                   const TFloatCorrection& c, const TFloatCorrectionHooks& hooks = {});
