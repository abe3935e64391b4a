// Weave transforms and fills, on the raster's row table (row 0 on top).
#include "jacquard/WeaveTransforms.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/GridTransforms.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/UserInterface.h"

namespace {

// Clipped selection, or false when it lies right of or below the weave.
bool WeaveClipSelection(const TZDataBitMap& weave, const TWeaveSelection& in, TWeaveSelection& out) {
  const int w = weave.Width(), h = weave.Height();
  // A selection that starts right of or below the weave is refused before clipping. One that ends
  // left of or above it comes out of the clipping reversed and fails the last test.
  if (!weave.Allocated() || in.Left > w - 1 || in.Top > h - 1) return false;
  out = in;
  out.Left = std::max(0, out.Left);
  out.Top = std::max(0, out.Top);
  out.Right = std::min(out.Right, w - 1);
  out.Bottom = std::min(out.Bottom, h - 1);
  return out.Right >= out.Left && out.Bottom >= out.Top;
}

// Rows above the model row repeat it shifted `step` more ends right each.
void WeaveShiftFill(TZDataBitMap& weave, const TWeaveSelection& s, int rowsUp, int step) {
  const int w = s.Right - s.Left + 1;
  // The loop starts at k = 1, so the model row is never overwritten while it is still being read.
  const std::uint8_t* model = weave.Rows()[std::size_t(s.Bottom)];
  for (int k = 1; k <= rowsUp; ++k) {
    const int y = s.Bottom - k;
    if (y < 0 || y > weave.Height() - 1) continue;
    // C++ % keeps the dividend's sign, as the fills are written.
    const int shift = int((-std::int64_t(k) * step) % w) + w;
    std::uint8_t* row = weave.Rows()[std::size_t(y)];
    // The shift lies in 1..w, which keeps the index from going negative. With w = 5, step = 2 and
    // k = 1 it is -2 + 5 = 3, so cell 2 takes model cell (2 + 3) % 5 = 0: the model has moved two
    // ends right.
    for (int c = 0; c < w; ++c) row[s.Left + c] = model[s.Left + (c + shift) % w];
  }
}

}  // namespace

void InvertWeave(TZDataBitMap& weave) {
  if (!weave.Allocated()) return;
  for (int y = 0; y < weave.Height(); ++y) {
    std::uint8_t* row = weave.Rows()[std::size_t(y)];
    // Swaps 0 and 255, so a second call restores the weave.
    for (int x = 0; x < weave.Width(); ++x) row[x] = std::uint8_t(255 - row[x]);
  }
}

// The second flag is the negation of the first, so exactly one axis is requested per call.
void MirrorWeave(TZDataBitMap& weave, bool horizontal) { MirrorDataBitmap(weave, horizontal, !horizontal); }

void RotateWeave90(TZDataBitMap& weave, bool clockwise) {
  if (!weave.Allocated()) return;
  TZDataBitMap copy;
  // The turned result goes into weave itself, so the cells are read from a copy.
  CopyWeave(weave, copy);
  RotateDataBitmap90(clockwise, copy, weave);
}

void MoveWeave(TZDataBitMap& weave, TWeaveMove direction, int amount) {
  if (!weave.Allocated() || amount < 1) return;
  const int w = weave.Width(), h = weave.Height();
  const bool vertical = direction == TWeaveMove::Up || direction == TWeaveMove::Down;
  const int size = vertical ? h : w;
  // Whole turns change nothing; the rest moves as the two copies would.
  const int n = amount % size;
  if (n == 0) return;
  // Left or up by n equals right or down by size - n, so one formula serves all directions. Up by
  // 3 in 8 rows gives d = 5, and row 0 takes row (0 - 5 + 8) % 8 = 3.
  const int d = direction == TWeaveMove::Down || direction == TWeaveMove::Right ? n : size - n;
  std::vector<std::uint8_t> copy(std::size_t(w) * std::size_t(h));
  // The copy is packed at w bytes a row without stride padding, so its rows are found at y * w.
  for (int y = 0; y < h; ++y) std::memcpy(copy.data() + std::size_t(y) * std::size_t(w), weave.Rows()[std::size_t(y)], std::size_t(w));
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = weave.Rows()[std::size_t(y)];
    if (vertical) {
      std::memcpy(row, copy.data() + std::size_t((y - d + h) % h) * std::size_t(w), std::size_t(w));
    } else {
      const std::uint8_t* src = copy.data() + std::size_t(y) * std::size_t(w);
      for (int x = 0; x < w; ++x) row[x] = src[(x - d + w) % w];
    }
  }
}

void ClearWeave(TZDataBitMap& weave) {
  if (weave.Allocated()) weave.FillBytes(WeaveWeftUp);
}

void FillToile(TZDataBitMap& weave, const TWeaveSelection& selection) {
  TWeaveSelection s;
  if (!WeaveClipSelection(weave, selection, s)) return;
  // The parity comes from the weave's own coordinates, not the selection's, so separately filled
  // areas join without a break in the pattern.
  for (int y = s.Top; y <= s.Bottom; ++y)
    for (int x = s.Left; x <= s.Right; ++x) weave.Rows()[std::size_t(y)][x] = (x + y) % 2 == 0 ? WeaveWarpUp : WeaveWeftUp;
}

void FillSerge(TZDataBitMap& weave, const TWeaveSelection& selection) {
  if (selection.Bottom - selection.Top < 1) return;
  TWeaveSelection s;
  if (!WeaveClipSelection(weave, selection, s)) return;
  // The bottom selected row is the model; each row above moves it one more end right, which draws
  // the diagonal.
  WeaveShiftFill(weave, s, s.Bottom - s.Top, 1);
}

bool FillSatin(TZDataBitMap& weave, const TWeaveSelection& selection) {
  if (selection.Bottom - selection.Top < 1) return true;
  TWeaveSelection s;
  if (!WeaveClipSelection(weave, selection, s)) return true;
  if (s.Bottom < 1) return true;
  // The step must be read before the fill, which overwrites this row when it lies in the
  // selection.
  const std::uint8_t* stepRow = weave.Rows()[std::size_t(s.Bottom - 1)];
  int step = -1;
  for (int x = s.Left; x <= s.Right && step < 0; ++x)
    if (stepRow[x] == WeaveWarpUp) step = x;
  // Without a raised cell there is no step to take, so the weave stays as it was.
  if (step < 0) {
    ShowFlipWeaveMessage("IDS_19");
    return false;
  }
  WeaveShiftFill(weave, s, s.Bottom - s.Top, step);
  return true;
}

void ResizeWeave(TZDataBitMap& weave, int width, int height, bool keepCells) {
  TZDataBitMap old;
  // AllocateWeave closes the raster first, so the cells to keep are copied out beforehand.
  if (keepCells && weave.Allocated()) CopyWeave(weave, old);
  AllocateWeave(weave, width, height, WeaveWeftUp);
  if (!old.Allocated()) return;
  // Rows are matched from the bottom, where pick 1 lies. Growing from 4 to 6 rows puts old row 3
  // at row 5 and old row 0 at row 2; rows 0 and 1 stay weft up.
  const int rows = std::min(old.Height(), height), cols = std::min(old.Width(), width);
  for (int k = 0; k < rows; ++k)
    std::memcpy(weave.Rows()[std::size_t(height - 1 - k)], old.Rows()[std::size_t(old.Height() - 1 - k)], std::size_t(cols));
}

bool NewWeave(TZDataBitMap& weave, int width, int height) {
  if (width < 1 || height < 1 || width > MaxWeaveSide || height > MaxWeaveSide) return false;
  // Any answer other than Yes keeps the cells.
  const bool clear = UI().Ask(FlipWeaveText("IDS_22"), TMsgButtons::YesNo) == TAnswer::Yes;
  ResizeWeave(weave, width, height, !clear);
  return true;
}

void SolidWeave(TZDataBitMap& weave, std::uint8_t value) { AllocateWeave(weave, 1, 1, value); }

bool SpreadWeave(TZDataBitMap& weave, int spreadX, int spreadY) {
  if (!weave.Allocated() || spreadX < 1 || spreadY < 1) return false;
  const int w = weave.Width(), h = weave.Height();
  // The products are formed in 64 bits so that the size test sees the true result before it is
  // narrowed to int.
  const std::int64_t nw = std::int64_t(w) * spreadX, nh = std::int64_t(h) * spreadY;
  if (nw > MaxWeaveSide || nh > MaxWeaveSide) {
    ShowFlipWeaveMessage("WeaveTooLarge", " " + std::to_string(MaxWeaveSide));
    return false;
  }
  TZDataBitMap old;
  CopyWeave(weave, old);
  AllocateWeave(weave, int(nw), int(nh), WeaveWeftUp);
  for (int k = 0; k < h; ++k) {
    const std::uint8_t* src = old.Rows()[std::size_t(h - 1 - k)];
    // Counted from the bottom as well: with h = 2 and spreadY = 3 the new height is 6, and old
    // rows 1 and 0 land on rows 5 and 2.
    std::uint8_t* dst = weave.Rows()[std::size_t(nh - 1 - std::int64_t(k) * spreadY)];
    for (int c = 0; c < w; ++c) dst[std::int64_t(c) * spreadX] = src[c];
  }
  return true;
}
