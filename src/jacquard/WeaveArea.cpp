/*
 * Moves the start point of one colour's weave inside a connected patch of the card. A press goes
 * through SelectMovedArea, which floods the design preview from the pressed cell and stores the
 * patch as a mask in a TAreaMove. The arrows then change only its shift, and FillMovedWeaveArea
 * writes the card cells under the mask. Selecting must therefore come first, and an arrow alone
 * leaves the card as it was. Map rows count from the top, picks from the bottom.
 */
#include "jacquard/WeaveArea.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/CardViews.h"
#include "jacquard/JacquardDesign.h"

bool FloodSelectRegion(const TZDataBitMap& map, TZDataBitMap& mask, int x, int y, std::uint8_t colour, int& left,
                       int& top) {
  const int w = map.Width(), h = map.Height();
  if (x < 0 || y < 0 || x >= w || y >= h || map.GetByte(x, y) != colour) return false;
  std::vector<std::uint8_t> visited(std::size_t(w) * std::size_t(h), 0);
  auto at = [&](int cx, int cy) -> std::uint8_t& { return visited[std::size_t(cy) * std::size_t(w) + std::size_t(cx)]; };
  int minX = x, minY = y, maxX = x, maxY = y;
  // The positions waiting for their visit: it grows as the region needs and
  // drops the visited ones, so it holds about the walk's front only.
  std::vector<std::pair<int, int>> queue;
  std::size_t head = 0;
  queue.emplace_back(x, y);
  at(x, y) = 1;
  const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (head < queue.size()) {
    // The pair is copied out, because emplace_back below may move the queue's storage and leave a
    // reference into it dangling.
    const auto [cx, cy] = queue[head++];
    for (const auto& d : step) {
      const int nx = cx + d[0], ny = cy + d[1];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny) || map.GetByte(nx, ny) != colour) continue;
      // Cells are marked when queued, not when visited, so a cell with two neighbours in the
      // region enters the queue once.
      at(nx, ny) = 1;
      minX = std::min(minX, nx), maxX = std::max(maxX, nx);
      minY = std::min(minY, ny), maxY = std::max(maxY, ny);
      queue.emplace_back(nx, ny);
    }
    // Dropping the front only when more than half is visited keeps the moved remainder smaller
    // than the visited part, so the walk stays linear.
    if (head > 65536 && head * 2 > queue.size()) {
      queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(head));
      head = 0;
    }
  }
  TPalArray palette(256, TPalEntry{});
  const TPalArray& source = map.Palette();
  for (std::size_t i = 0; i < std::min<std::size_t>(source.size(), 255); ++i) palette[i] = source[i];
  palette[255] = TPalEntry{127, 0, 255, 0};
  const int mw = maxX - minX + 1, mh = maxY - minY + 1;
  mask.Close();
  mask.AllocateInMemory(mw, mh, pf8bit, false, palette);
  mask.FillBytes(255);
  for (int cy = minY; cy <= maxY; ++cy)
    for (int cx = minX; cx <= maxX; ++cx)
      if (at(cx, cy)) mask.SetByte(cx - minX, cy - minY, 0);
  left = minX;
  top = minY;
  return true;
}

bool TAreaMove::Holds() const { return Mask && Mask->Allocated() && Mask->Width() > 0 && Mask->Height() > 0; }

bool SelectMovedArea(const TFabricDocument& doc, int x, int pick, TAreaMove& area) {
  const auto& card = doc.FinalWeaveMap;
  const auto& preview = doc.FinalDesignPreview;
  if (!card || !card->Allocated() || !preview || !preview->Allocated() || preview->PixelFormat() != pf8bit) return false;
  if (x < 0 || pick < 0 || x >= preview->Width() || pick >= preview->Height()) return false;
  const int row = preview->Height() - 1 - pick;
  const std::uint8_t colour = preview->GetByte(x, row);
  auto mask = std::make_shared<TZDataBitMap>();
  int left = 0, top = 0;
  if (!FloodSelectRegion(*preview, *mask, x, row, colour, left, top)) return false;
  area.Mask = std::move(mask);
  area.OriginX = left;
  area.OriginY = top;
  area.ShiftX = area.ShiftY = 0;
  area.Colour = colour;
  return true;
}

// A cell reads weave column x + ShiftX, so lowering ShiftX moves the pattern right, and lowering
// ShiftY moves it up.
void ShiftMovedArea(TAreaMove& area, int tag) {
  switch (tag) {
    case 0: --area.ShiftX; break;
    case 1: ++area.ShiftX; break;
    case 2: --area.ShiftY; break;
    case 3: ++area.ShiftY; break;
    default: break;
  }
}

bool FillMovedWeaveArea(TFabricDocument& doc, TAreaMove& area) {
  if (!area.Holds() || area.Colour < 0 || area.Colour >= MaxDesignColours) return false;
  const auto& card = doc.FinalWeaveMap;
  if (!card || !card->Allocated()) return false;
  const auto& weave = doc.JacquardCellWeaves[std::size_t(area.Colour)][0][0];
  if (!WeaveInUse(weave)) return false;
  const int w = weave->GetWidth(), h = weave->GetHeight();
  // The % below keeps the sign of a negative value and could give a negative column. One step
  // below 0 in a weave 8 wide becomes 7, the same phase, and is stored for the next arrow.
  if (area.ShiftX < 0) area.ShiftX = w - 1;
  if (area.ShiftY < 0) area.ShiftY = h - 1;
  const TZDataBitMap& mask = *area.Mask;
  const int height = card->Height();
  for (int i = 0; i < mask.Height(); ++i) {
    const int row = area.OriginY + i;
    if (row < 0 || row >= height) continue;
    // Counts picks from the card's bottom, so the weave stays in phase with the card and not with
    // the mask. With height 100, h 8 and no shift, row 99 gives weave row 7 and row 98 gives 6.
    const int weaveRow = h - 1 - int((std::int64_t(height) + area.ShiftY - row - 1) % h);
    for (int j = 0; j < mask.Width(); ++j) {
      if (mask.GetByte(j, i) == 255) continue;
      const int x = area.OriginX + j;
      if (x < 0 || x >= card->Width()) continue;
      const int weaveColumn = int((std::int64_t(area.OriginX) + area.ShiftX + j) % w);
      card->SetByte(x, row, weave->GetByte(weaveColumn, weaveRow) != 0 ? CardWeftUp : CardWarpUp);
    }
  }
  return true;
}
