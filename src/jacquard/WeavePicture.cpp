// The weave picture: the raster's rows go into a TDibImage of the same size
// and come back through the checked BMP reader of the raster kit.
#include "jacquard/WeavePicture.h"

#include <algorithm>
#include <cstring>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

TPalArray WeaveGreyPalette() {
  TPalArray palette(256);
  for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  return palette;
}

}  // namespace

void AllocateWeave(TZDataBitMap& weave, int width, int height, std::uint8_t fill) {
  weave.Close();
  weave.AllocateInMemory(width, height, pf8bit, false, WeaveGreyPalette());
  weave.FillBytes(fill);
}

bool WeavesEqual(const TZDataBitMap& a, const TZDataBitMap& b) {
  if (!a.Allocated() || !b.Allocated()) return false;
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const auto w = std::size_t(a.Width());
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Rows()[std::size_t(y)], b.Rows()[std::size_t(y)], w) != 0) return false;
  return true;
}

void CopyWeave(const TZDataBitMap& from, TZDataBitMap& to) {
  if (&from == &to) return;
  if (!from.Allocated()) {
    to.Close();
    return;
  }
  AllocateWeave(to, from.Width(), from.Height());
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(to.Rows()[std::size_t(y)], from.Rows()[std::size_t(y)], std::size_t(from.Width()));
}

TBytes WeavePictureBytes(const TZDataBitMap& weave) {
  if (!weave.Allocated() || weave.Width() < 1 || weave.Height() < 1) throw EWeaveError("Empty weave");
  TDibImage dib;
  if (!dib.CreateDib(weave.Width(), weave.Height(), 8, BI_RGB, 256)) throw EWeaveError("Weave picture too large");
  dib.SetGreyPalette();
  // Scan line 0 of both is the top pick; the stride padding stays zero.
  for (int y = 0; y < weave.Height(); ++y)
    std::memcpy(dib.GetScanLine(y), weave.Rows()[std::size_t(y)], std::size_t(weave.Width()));
  TBinaryWriter out;
  if (!dib.SaveToStream(out, true)) throw EWeaveError("Weave picture not written");
  return out.Take();
}

bool LoadWeavePicture(const TBytes& blob, int width, int height, TZDataBitMap& weave) {
  // Shorter than the two headers: nothing for the reader to look at.
  if (blob.size() < 14 + 40) return false;
  TZDataBitMap read;
  try {
    TBinaryReader reader(blob);
    read.LoadFromStream(reader, mmMemory);
  } catch (const EWeaveError&) {
    return false;
  }
  if (!read.Allocated() || read.PixelFormat() != pf8bit || read.Width() < 1 || read.Height() < 1) return false;
  if (width >= 0 && (read.Width() != width || read.Height() != height)) return false;
  // A copy with our own palette and row order, whatever the file held.
  CopyWeave(read, weave);
  return true;
}

std::string FlipWeaveText(std::string_view key) { return TTranslationStore::Instance().Text("FlipWeave", key); }

void ShowFlipWeaveMessage(std::string_view key, const std::string& suffix) {
  UI().ShowMessage(FlipWeaveText(key) + suffix, TMsgKind::Warning);
}
