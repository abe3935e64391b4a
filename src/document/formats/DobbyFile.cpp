/*
 * Lays an open fabric down as dobby-file bytes and parses such bytes back, with TDM methods around
 * both that handle the disk and the messages. Saving builds the preview, has the two pictures made
 * and hands everything to TDobbyFile::Write. Opening checks the file size, then the head and
 * version, then each count before it sizes or indexes anything. The items carry no tags or
 * offsets, so Write and Read must keep exactly the same order. Reading replaces Dob and leaves the
 * open document alone.
 */
#include "document/formats/DobbyFile.h"

#include <algorithm>

#include "document/DM.h"
#include "document/formats/FileTexts.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"

namespace {

// Colour counts are slot counts; anything far above the 32 slots is damage.
constexpr std::int32_t MaxDobbyColourCount = 255;
// Passed both to the read and to the message about an unreadable file, so the two speak of the
// same limit.
constexpr std::uint64_t MaxDobbyFileBytes = std::uint64_t(1) << 30;

// The clamped count is written and also drives the loop, so the two agree even when the repeat is
// out of bounds. A repeat of 3 takes 4 + 3 * 4 = 16 bytes.
void WriteRecords(TBinaryWriter& w, const TByteSequence& s, std::int32_t repeat) {
  const std::int32_t n = std::clamp(repeat, 0, MaxSequenceEntries);
  w.WriteI32(n);
  for (std::int32_t i = 0; i < n; ++i) {
    w.WriteU8(s[std::size_t(i)]);
    w.WriteZeros(3);
  }
}

// Each entry names one of the file's colour slots (255, no weft, in the
// weft): the import strips look the entries up in those slots.
std::int32_t ReadRecords(TBinaryReader& r, TByteSequence& s, bool weft) {
  const std::int32_t n = r.ReadI32();
  // The entries go into a fixed array, so the count is checked before the first one is stored;
  // zero is accepted and stores nothing.
  if (n < 0 || n > MaxSequenceEntries) r.Fail("sequence count out of range");
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t v = r.ReadU8();
    if (v >= MaxColourSlots && !(weft && v == 255)) r.Fail("sequence entry names no colour");
    s[std::size_t(i)] = v;
    r.Skip(3);
  }
  return n;
}

// The loop runs up to and including count, which gives the extra entry. With all 32 slots in use
// the 33rd lies past the array and is written as 0.
void WriteColours(TBinaryWriter& w, const std::array<TColor, MaxColourSlots>& colours, std::int32_t count) {
  for (std::int32_t i = 0; i <= count; ++i) w.WriteU32(i < MaxColourSlots ? colours[std::size_t(i)] : 0);
}

// Entries beyond the slots are still read, or the next list would start at the wrong place. A
// count of 40 consumes 41 colours and keeps the first 32.
void ReadColours(TBinaryReader& r, std::array<TColor, MaxColourSlots>& colours, std::int32_t count) {
  for (std::int32_t i = 0; i <= count; ++i) {
    const TColor c = r.ReadU32();
    if (i < MaxColourSlots) colours[std::size_t(i)] = c;
  }
}

void SkipBitmap(TBinaryReader& r) {
  const std::uint64_t start = r.Position();
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') r.Fail("picture is not a bitmap");
  const std::uint32_t size = r.ReadU32();
  if (size < 14) r.Fail("picture size");
  // The stored size counts from the 'B', so the position goes back to the start before the skip.
  r.Seek(start);
  r.Skip(size);
}

// Point of end e at pick p of the drawdown, 0 = raised.
std::uint8_t DrawdownPoint(const TFabricDocument& d, std::int32_t end, std::int32_t pick) {
  if (d.JacquardMode) return d.WeavePoint(end, pick);
  // An end without a shaft can't be raised and gives 1 without a look at the peg plan.
  const std::int32_t shaft = d.Drafting[std::size_t(end)];
  return shaft < 0 ? 1 : d.PegPoint(pick, shaft);
}

}  // namespace

TBytes TDobbyFile::Write(const TFabricDocument& d, const TDibImage& thumbnail, const TDibImage& preview) {
  TBinaryWriter w;
  w.WriteSignatureHead(DobbySignature, 123, 123);
  w.WriteI32(DobbyFileVersion);
  thumbnail.SaveToStream(w, true);
  preview.SaveToStream(w, true);
  WriteRecords(w, d.WarpSequence, d.WarpRepeat);
  WriteRecords(w, d.WeftSequence, d.WeftRepeat);
  // Both limits are fixed before they are written, because Read takes ends * picks bytes on the
  // strength of these two numbers.
  const std::int32_t ends = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  const std::int32_t picks = std::max(d.PegPlanPicks, 0);
  w.WriteI32(ends);
  w.WriteI32(picks);
  for (std::int32_t e = 0; e < ends; ++e)
    for (std::int32_t p = 0; p < picks; ++p) w.WriteU8(DrawdownPoint(d, e, p));
  const std::int32_t cw = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  const std::int32_t cf = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  w.WriteI32(cw);
  w.WriteI32(cf);
  WriteColours(w, d.WarpColours, cw);
  WriteColours(w, d.WeftColours, cf);
  return w.Take();
}

TDobbyFile TDobbyFile::Read(std::span<const std::uint8_t> bytes) {
  TBinaryReader r(bytes);
  if (bytes.size() < 24 || !r.ReadSignatureHead(DobbySignature)) throw ERefusedValue(NotADobbyFileText);
  r.Seek(24);
  if (r.ReadI32() >= 2) throw ERefusedValue(NewerDobbyFileText);
  SkipBitmap(r);
  SkipBitmap(r);
  TDobbyFile f;
  f.DobWarpRepeat = ReadRecords(r, f.DobWarpSequence, false);
  f.DobWeftRepeat = ReadRecords(r, f.DobWeftSequence, true);
  f.DobDraftingRepeat = r.ReadI32();
  f.DobPegPlanPicks = r.ReadI32();
  // Each point is one byte, so the product can't exceed what is left. It is formed in 64 bits,
  // where two large counts can't wrap to a small number, and tested before the matrix is
  // allocated.
  if (f.DobDraftingRepeat < 0 || f.DobDraftingRepeat > MaxSequenceEntries || f.DobPegPlanPicks < 0 ||
      std::uint64_t(f.DobDraftingRepeat) * std::uint64_t(f.DobPegPlanPicks) > r.Remaining())
    r.Fail("drawdown size out of range");
  ResizeMatrix(f.DobPegPlan, f.DobDraftingRepeat, f.DobPegPlanPicks);
  for (auto& row : f.DobPegPlan) r.ReadBytes(row.data(), row.size());
  f.DobWarpColourCount = r.ReadI32();
  f.DobWeftColourCount = r.ReadI32();
  if (f.DobWarpColourCount < 0 || f.DobWarpColourCount > MaxDobbyColourCount || f.DobWeftColourCount < 0 ||
      f.DobWeftColourCount > MaxDobbyColourCount)
    r.Fail("colour count out of range");
  ReadColours(r, f.DobWarpColours, f.DobWarpColourCount);
  ReadColours(r, f.DobWeftColours, f.DobWeftColourCount);
  return f;
}

TBytes TDM::WriteDobbyFile() {
  FabricPreviewPicture.reset();
  try {
    BuildDrawdownPreview();
  } catch (const std::exception&) {
    FabricPreviewPicture.reset();
  }
  std::shared_ptr<TDibImage> thumbnail, preview;
  // Both pointers are dereferenced right after, so this call must set them even when the preview
  // could not be built.
  MakeFilePictures(thumbnail, preview);
  return TDobbyFile::Write(Doc(), *thumbnail, *preview);
}

bool TDM::SaveDobbyFile(const std::string& fileName) {
  if (!WriteFileAtomic(fileName, WriteDobbyFile())) {
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  return true;
}

bool TDM::ReadDobbyFile(std::span<const std::uint8_t> bytes) {
  try {
    // A throw comes before the assignment, so Dob keeps its former content when the file is
    // refused.
    Dob = TDobbyFile::Read(bytes);
    return true;
  } catch (const ERefusedValue& e) {
    ShowFileMessage({e.what()});
  } catch (const EStreamError&) {
    ShowFileMessage({"IDS_1137"});
  }
  return false;
}

bool TDM::OpenDobbyFile(const std::string& fileName) {
  auto bytes = ReadFileBytes(fileName, MaxDobbyFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxDobbyFileBytes));
    return false;
  }
  return ReadDobbyFile(*bytes);
}
