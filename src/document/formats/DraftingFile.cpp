/*
 * Stores the threading of a fabric as drafting-file bytes, takes it back, and answers a few
 * questions about the draft in the document. Opening runs from OpenDraftingFile through
 * ReadDraftingFile to TDraftingFile::Read, which checks everything into a separate object. Only
 * then is the undo snapshot taken, the document filled, the repeats spread and the observers told.
 * Files before version 3 hold the empty dents in another form, which is converted once the new
 * draft and denting are in place.
 */
#include "document/formats/DraftingFile.h"

#include <algorithm>

#include "document/DM.h"
#include "document/formats/FileTexts.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

constexpr std::uint64_t MaxDraftingFileBytes = std::uint64_t(1) << 24;

// Bounds a repeat to the fixed arrays; a negative one becomes 0 and its loops do nothing.
std::int32_t RepeatOf(std::int32_t r) { return std::clamp(r, 0, MaxSequenceEntries); }

}  // namespace

TBytes TDraftingFile::Write(const TFabricDocument& d) {
  const std::int32_t ends = RepeatOf(d.DraftingRepeat), dents = RepeatOf(d.DentingRepeat);
  TBinaryWriter w;
  w.WriteSignatureHead(DraftingSignature, d.DraftingRepeat * 6, d.ShaftCount * 6);
  w.WriteI32(DraftingFileVersion);
  w.WriteI32(d.ShaftCount);
  w.WriteI32(ends);
  w.WriteI32(dents);
  for (std::int32_t i = 0; i < ends; ++i) w.WriteI32(d.Drafting[std::size_t(i)]);
  // Four bytes per dent entry: the entry and the three after it, zeros past the array.
  for (std::int32_t i = 0; i < dents; ++i)
    for (std::int32_t k = 0; k < 4; ++k)
      w.WriteU8(i + k < MaxSequenceEntries ? d.Denting[std::size_t(i + k)] : 0);
  for (std::int32_t i = 0; i < ends; ++i) w.WriteI32(d.MissDents[std::size_t(i)]);
  return w.Take();
}

TDraftingFile TDraftingFile::Read(std::span<const std::uint8_t> bytes) {
  TBinaryReader r(bytes);
  if (bytes.size() < 24 || !r.ReadSignatureHead(DraftingSignature)) throw ERefusedValue("not a drafting file", "IDS_1454");
  r.Seek(24);
  TDraftingFile f;
  f.Version = r.ReadI32();
  if (f.Version > DraftingFileVersion) throw ERefusedValue(NewerDraftingFileText);
  if (f.Version < 1) r.Fail("drafting file version");
  f.ShaftCount = r.ReadI32();
  const std::int32_t ends = r.ReadI32(), dents = r.ReadI32();
  if (f.ShaftCount < 1 || f.ShaftCount > MaxDraftingShafts) r.Fail("shaft count out of range");
  if (ends < 1 || ends > MaxSequenceEntries || dents < 1 || dents > MaxSequenceEntries) r.Fail("repeat out of range");
  f.Drafting.resize(std::size_t(ends));
  for (auto& s : f.Drafting) {
    s = r.ReadI32();
    if (s < -1 || s >= MaxDraftingShafts) r.Fail("shaft out of range");
  }
  f.Denting.resize(std::size_t(dents));
  // Only the first of the four bytes belongs to this entry; the other three repeat its successors
  // and are skipped.
  for (auto& v : f.Denting) {
    v = r.ReadU8();
    r.Skip(3);
  }
  // Version 3 stores no count of its own here, as there is one value per end. Version 2 brings its
  // own count, and version 1 has no list and gets a single zero.
  if (f.Version >= 3) {
    f.MissDents.resize(std::size_t(ends));
    for (auto& m : f.MissDents) {
      m = r.ReadI32();
      if (m < 0) r.Fail("empty dents out of range");
    }
  } else if (f.Version == 2) {
    const std::int32_t n = r.ReadI32();
    if (n < 0 || n > MaxSequenceEntries) r.Fail("dent list out of range");
    f.OldMissDents = r.ReadBytes(std::size_t(n));
  } else {
    f.OldMissDents = {0};
  }
  return f;
}

TBytes TDM::WriteDraftingFile() const { return TDraftingFile::Write(Doc()); }

bool TDM::SaveDraftingFile(const std::string& fileName) const {
  if (!WriteFileAtomic(fileName, WriteDraftingFile())) {
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  return true;
}

bool TDM::ReadDraftingFile(std::span<const std::uint8_t> bytes) {
  TDraftingFile f;
  try {
    f = TDraftingFile::Read(bytes);
  } catch (const ERefusedValue& e) {
    ShowFileMessage({e.Key.empty() ? std::string(e.what()) : e.Key});
    return false;
  } catch (const EStreamError&) {
    ShowFileMessage({"IDS_1137"});
    return false;
  }
  // Must come before the first change to the document, and after the parse, so that a refused file
  // leaves no undo step.
  TakeUndoSnapshot();
  auto& d = Doc();
  d.ShaftCount = f.ShaftCount;
  d.DraftingRepeat = std::int32_t(f.Drafting.size());
  d.DentingRepeat = std::int32_t(f.Denting.size());
  // The vectors hold at most MaxSequenceEntries entries, as Read has checked, so the copies stay
  // inside the arrays.
  std::copy(f.Drafting.begin(), f.Drafting.end(), d.Drafting.begin());
  std::copy(f.Denting.begin(), f.Denting.end(), d.Denting.begin());
  if (f.Version >= 3) std::copy(f.MissDents.begin(), f.MissDents.end(), d.MissDents.begin());
  // Uses the shaft count just taken over, so it can't move above that assignment.
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  if (f.Version < 3) ConvertOldMissDents(f.OldMissDents);
  RepeatDenting();
  RepeatDrafting();
  RepeatMissDents();
  Notify([](IFabricObserver& o) {
    o.TechnicalSectionResize();
    o.TechnicalSectionLayoutViews();
  });
  return true;
}

bool TDM::OpenDraftingFile(const std::string& fileName) {
  auto bytes = ReadFileBytes(fileName, MaxDraftingFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxDraftingFileBytes));
    return false;
  }
  return ReadDraftingFile(*bytes);
}

// True when end i sits on shaft i and the repeat uses each shaft once: 0 1 2 3 on 4 shafts passes,
// 0 1 3 2 or an 8-end repeat does not.
bool TDM::IsStraightDraft() const {
  const auto& d = Doc();
  if (d.DraftingRepeat != d.ShaftCount || d.DraftingRepeat < 1 || d.DraftingRepeat > MaxSequenceEntries) return false;
  for (std::int32_t i = 0; i < d.DraftingRepeat; ++i)
    if (d.Drafting[std::size_t(i)] != i) return false;
  return true;
}

bool TDM::HasMissDents() const {
  const auto& m = Doc().MissDents;
  return std::any_of(m.begin(), m.end(), [](std::int32_t v) { return v > 0; });
}

// Where empty dents lie between two ends that share a denting value, the two must fall into
// different dents. Inverting 0 and 1 from the second end to the end of the repeat does that and
// keeps every later change of dent: 0 0 0 1 1 1 with a gap after index 1 becomes 0 0 1 0 0 0.
// Values above 1 stay as they are.
void TDM::NormaliseDentingAtMissDents() {
  auto& d = Doc();
  const std::int32_t ends = RepeatOf(d.DraftingRepeat);
  for (std::int32_t a = 1; a <= ends - 2; ++a) {
    if (d.MissDents[std::size_t(a)] <= 0 || d.Denting[std::size_t(a)] != d.Denting[std::size_t(a + 1)]) continue;
    for (std::int32_t i = a + 1; i < ends; ++i) {
      auto& v = d.Denting[std::size_t(i)];
      if (v <= 1) v = std::uint8_t(1 - v);
    }
  }
}
