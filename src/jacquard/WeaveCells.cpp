/*
 * Makes and changes small 8-bit weave pictures, and fetches or clears those that a table or
 * document holds. Library bytes become a map and then a TDibImage; WeaveToMap goes the other way
 * for editing. The functions that make a TDibImage draw on WcNew and return null when it cannot
 * create the picture, while the invert and shift functions rewrite the caller's weave in place.
 */
#include "jacquard/WeaveCells.h"

#include <algorithm>
#include <vector>

#include "document/DataSet.h"
#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeavePicture.h"

namespace {

// The points are not set here, so each caller writes its own.
std::shared_ptr<TDibImage> WcNew(int w, int h) {
  auto weave = std::make_shared<TDibImage>();
  if (!weave->CreateDib(w, h, 8, BI_RGB, 256)) return nullptr;
  weave->SetGreyPalette();
  return weave;
}

}  // namespace

std::shared_ptr<TDibImage> WeaveFromMap(const TZDataBitMap& map) {
  if (map.Width() <= 0 || map.Height() <= 0) return nullptr;
  auto weave = WcNew(map.Width(), map.Height());
  if (!weave) return nullptr;
  for (int r = 0; r < map.Height(); ++r)
    for (int c = 0; c < map.Width(); ++c) weave->SetByte(c, r, map.GetByte(c, r));
  return weave;
}

std::shared_ptr<TDibImage> WeaveFromPicture(const TBytes& picture) {
  TZDataBitMap loaded;
  if (!LoadWeavePicture(picture, -1, -1, loaded)) return nullptr;
  return WeaveFromMap(loaded);
}

// Never returns null: a missing, empty or non-8-bit weave gives a map left unallocated.
std::unique_ptr<TZDataBitMap> WeaveToMap(const TDibImage* weave) {
  auto map = std::make_unique<TZDataBitMap>();
  if (!weave || weave->GetWidth() <= 0 || weave->GetHeight() <= 0 || weave->GetBitCount() != 8) return map;
  AllocateWeave(*map, weave->GetWidth(), weave->GetHeight());
  for (int r = 0; r < map->Height(); ++r)
    for (int c = 0; c < map->Width(); ++c) map->SetByte(c, r, weave->GetByte(c, r));
  return map;
}

// Copies the points alone; the copy gets the grey palette of WcNew, not the palette of weave.
std::shared_ptr<TDibImage> CopyOfWeave(const TDibImage& weave) {
  auto copy = WcNew(weave.GetWidth(), weave.GetHeight());
  if (!copy) return nullptr;
  for (int r = 0; r < weave.GetHeight(); ++r)
    for (int c = 0; c < weave.GetWidth(); ++c) copy->SetByte(c, r, weave.GetByte(c, r));
  return copy;
}

std::shared_ptr<TDibImage> SolidCellWeave(std::uint8_t value) {
  auto weave = WcNew(1, 1);
  if (weave) weave->SetByte(0, 0, value);
  return weave;
}

void InvertCellWeave(TDibImage& weave) {
  for (int r = 0; r < weave.GetHeight(); ++r)
    for (int c = 0; c < weave.GetWidth(); ++c) weave.SetByte(c, r, std::uint8_t(~weave.GetByte(c, r)));
}

void ShiftWeaveHorizontal(TDibImage& weave, int d) {
  const int w = weave.GetWidth();
  if (w <= 0) return;
  // Brings a shift of either sign into 0 to w - 1: with w 8, d -1 gives 7, so column 0 goes to
  // column 7 and the others move one to the left.
  const int shift = ((d % w) + w) % w;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
  for (int r = 0; r < weave.GetHeight(); ++r) {
    for (int c = 0; c < w; ++c) row[std::size_t((c + shift) % w)] = weave.GetByte(c, r);
    for (int c = 0; c < w; ++c) weave.SetByte(c, r, row[std::size_t(c)]);
  }
}

void ShiftWeaveVertical(TDibImage& weave, int d) {
  const int h = weave.GetHeight(), w = weave.GetWidth();
  if (h <= 0) return;
  const int shift = ((d % h) + h) % h;
  // Rows are moved through a full copy, since writing in place would overwrite rows not yet read.
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) cells[std::size_t((r + shift) % h) * std::size_t(w) + std::size_t(c)] = weave.GetByte(c, r);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) weave.SetByte(c, r, cells[std::size_t(r) * std::size_t(w) + std::size_t(c)]);
}

std::optional<TBytes> WeavePictureNamed(TDataSet& table, std::string_view name) {
  if (name.empty() || !table.Active() || table.IsEmpty()) return std::nullopt;
  const std::int64_t recNo = table.RecNo();
  std::optional<TBytes> picture;
  for (table.First(); !table.Eof(); table.Next())
    if (table.AsString("Name") == name) {
      picture = table.AsBytes("Data");
      break;
    }
  // Walks back to the former record by number. The picture was read before this, because the
  // table's values follow its current record.
  table.First();
  while (!table.Eof() && table.RecNo() < recNo) table.Next();
  return picture;
}

bool DeleteAllSelvedgeWeaves(TFabricDocument& doc) {
  bool any = false;
  for (auto& weave : doc.SelvedgeWeaves)
    if (WeaveInUse(weave)) {
      // The image is cleared in place and its pointer stays in the slot, so a slot that is not
      // null may still hold no weave.
      weave->Clear();
      any = true;
    }
  if (doc.FinalSelvedgeMap && doc.FinalSelvedgeMap->Allocated()) {
    doc.FinalSelvedgeMap->Close();
    any = true;
  }
  return any;
}

std::string MissingWeaveMessage(const std::string& name) {
  return "L'armure " + name + " n'existe plus dans la bibliothèque !";
}
