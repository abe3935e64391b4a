/*
 * Saves the technical data of a fabric as one compressed body and loads such a body into the open
 * document. WriteBody and ReadBody mirror each other field by field, so a change to one needs the
 * same change in the other. The body does not say whether it is for a dobby or a jacquard fabric,
 * so the reader is told the mode and checks that it ends exactly at the last byte. Loading parses
 * into a copy of the document and commits it only when the whole body was read. The densities and
 * repeats are then worked out again on the committed document, and an undo snapshot closes the
 * load.
 */
#include "document/formats/FabricInfoFile.h"

#include <algorithm>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/FileTexts.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// 1 GiB for the file as it lies on disk; the inflated body has its own, smaller limit.
constexpr std::uint64_t MaxFabricInfoFileBytes = std::uint64_t(1) << 30;
// The largest body: a peg plan of 50000 picks on 256 shafts, the drafting and
// dent lists, and room for the texts.
constexpr std::size_t MaxFabricInfoBodyBytes = std::size_t(64) << 20;
// At one byte a point, 50000 picks on 256 shafts make 12,800,000 bytes, well under the 67,108,864
// of the body limit.
constexpr std::int32_t MaxInfoShafts = 256;

// Both bounds are allowed values. The callers size and index arrays with the result without
// testing it again, so they rely on Fail leaving by an exception.
std::int32_t ReadCount(TBinaryReader& r, std::int32_t low, std::int32_t high, const char* what) {
  const std::int32_t n = r.ReadI32();
  if (n < low || n > high) r.Fail(std::string(what) + " out of range");
  return n;
}

// The limit is the size of the sequence itself, so this also serves the short beam table.
template <class Seq>
void WriteBytesOf(TBinaryWriter& w, const Seq& s, std::int32_t count) {
  w.WriteBytes(s.data(), std::size_t(std::clamp(count, 0, std::int32_t(s.size()))));
}

}  // namespace

TBytes TFabricInfoFile::WriteBody(const TFabricDocument& d) {
  const bool dobby = !d.JacquardMode;
  // Clamped once and used for both the stored count and the loops below, so a stored length
  // matches its data. The two selvedge counts are treated the same way.
  const std::int32_t ends = std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries);
  const std::int32_t left = std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds);
  const std::int32_t right = std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  TBinaryWriter w;
  w.WriteI32(FabricInfoFileVersion);
  w.WriteI32(ends);
  w.WriteI32(d.PegPlanPicks);
  if (dobby) w.WriteI32(d.ShaftCount);
  w.WriteI32(d.DentingRepeat);
  w.WriteI32(d.RegulatorRepeat);
  w.WriteI32(d.DensityRepeat);
  for (long double v : d.WeftDensities) w.WriteExtended(v);
  // The reed space fills two places in the layout, the first and the third. ReadBody reads both
  // and keeps the later one.
  for (long double v : {d.ReedSpace, d.ReedNumber, d.ReedSpace, d.SeparatorPercent, d.RawWidth, d.FinishedWidth})
    w.WriteExtended(v);
  for (std::int32_t v : {d.TotalEnds, d.SelvedgeEndsPerDent, left, right}) w.WriteI32(v);
  // Beam by beam, four values each, unlike the fabric file, which goes table by table.
  for (int b = 0; b < BeamCount; ++b)
    for (long double v : {d.BeamWeavingIn[b], d.BeamWarpLoss[b], d.BeamWarpWaste[b], d.BeamWarpLength[b]}) w.WriteExtended(v);
  for (long double v : {d.WeftWaste, d.FinishedLength, d.WarpFinishedDensity, d.WarpDensity, d.WeftFinishedDensity, d.Shrinkage})
    w.WriteExtended(v);
  for (const std::string* t : {&d.QualityText, &d.FinishingText, &d.CustomerText, &d.WeaveName, &d.DesignName})
    w.WriteAnsiString(*t);
  for (int i = 1; i <= ArticleTextCount; ++i) w.WriteAnsiString(d.ArticleTexts[std::size_t(i)]);
  for (const std::string* t : {&d.DraftingName, &d.CompositionText, &d.CardName}) w.WriteAnsiString(*t);
  w.WriteDateTime(d.DeliveryDate);
  const std::pair<float, std::int64_t> costs[] = {{d.WarpingCostCoeff, d.WarpingCost},   {d.WeavingCostCoeff, d.WeavingCost},
                                                  {d.DyingCostCoeff, d.DyingCost},       {d.DraftingCostCoeff, d.DraftingCost},
                                                  {d.VisitingCostCoeff, d.VisitingCost}, {d.FinishingCostCoeff, d.FinishingCost}};
  for (const auto& [coeff, cost] : costs) {
    w.WriteSingle(coeff);
    w.WriteCurrencyRaw(cost);
  }
  for (const auto* memo : {&d.WarpingMemo, &d.DraftingMemo, &d.WeavingMemo, &d.FinishingMemo}) w.WriteAnsiString(LinesText(*memo));
  // The peg plan carries no size of its own; the pick and shaft counts above give it. A jacquard
  // body holds no weave at all.
  if (dobby)
    for (std::int32_t p = 0; p < d.PegPlanPicks; ++p)
      for (std::int32_t s = 0; s < d.ShaftCount; ++s) w.WriteU8(d.PegPoint(p, s));
  WriteBytesOf(w, d.Denting, d.DentingRepeat);
  WriteBytesOf(w, d.WarpBeams, MaxColourSlots);
  WriteBytesOf(w, d.RegulatorSequence, d.RegulatorRepeat);
  WriteBytesOf(w, d.DensitySequence, d.DensityRepeat);
  if (dobby)
    for (std::int32_t i = 0; i < ends; ++i) w.WriteI32(d.Drafting[std::size_t(i)]);
  for (std::int32_t i = 0; i < ends; ++i) w.WriteI32(d.MissDents[std::size_t(i)]);
  if (left > 0) {
    WriteBytesOf(w, d.LeftSelvedgeDenting, left);
    if (dobby)
      for (std::int32_t i = 0; i < left; ++i) w.WriteI32(d.LeftSelvedgeDrafting[std::size_t(i)]);
  }
  if (right > 0) {
    WriteBytesOf(w, d.RightSelvedgeDenting, right);
    if (dobby)
      for (std::int32_t i = 0; i < right; ++i) w.WriteI32(d.RightSelvedgeDrafting[std::size_t(i)]);
  }
  for (int i = 0; i < MaxColourSlots; ++i) {
    w.WriteBool(d.CrinkleWarpColours[std::size_t(i)]);
    w.WriteBool(d.CrinkleWeftColours[std::size_t(i)]);
  }
  // Only the towel flag travels; the towel sequences and pile heights are not part of this body.
  w.WriteBool(d.TowelMode);
  return w.Take();
}

TBytes TFabricInfoFile::Write(const TFabricDocument& d) {
  TBytes body = WriteBody(d);
  TBinaryWriter w;
  w.WriteCompressedPart(body, 1);
  return w.Take();
}

// Fills d from an inflated body and returns the version found. Fields are overwritten as they are
// read, so a failure halfway leaves d partly changed: pass a copy that can be dropped. oldDentList
// is filled for version 1 only.
std::int32_t TFabricInfoFile::ReadBody(std::span<const std::uint8_t> body, bool jacquard, TFabricDocument& d,
                                       std::vector<std::uint8_t>& oldDentList) {
  TBinaryReader r(body);
  const std::int32_t v = r.ReadI32();
  // A newer version gets its own exception type, so that ReadFifFile can show this text instead of
  // treating the body as damaged or written for the other mode.
  if (v > FabricInfoFileVersion) throw ERefusedValue(NewerFabricInfoText);
  if (v < 1) r.Fail("version");
  const bool dobby = !jacquard;
  // These counts later say how many entries are read into the document's sequences, with no
  // further test there, so they are bounded here.
  d.DraftingRepeat = ReadCount(r, 1, MaxSequenceEntries, "drafting repeat");
  d.PegPlanPicks = ReadCount(r, 1, MaxSequenceEntries, "pick count");
  if (dobby) d.ShaftCount = ReadCount(r, 1, MaxInfoShafts, "shaft count");
  d.DentingRepeat = ReadCount(r, 1, MaxSequenceEntries, "denting repeat");
  d.RegulatorRepeat = ReadCount(r, 1, MaxSequenceEntries, "regulator repeat");
  d.DensityRepeat = ReadCount(r, 1, MaxSequenceEntries, "density repeat");
  for (auto& x : d.WeftDensities) x = r.ReadExtended();
  d.ReedSpace = r.ReadExtended();
  d.ReedNumber = r.ReadExtended();
  d.ReedSpace = r.ReadExtended();
  d.SeparatorPercent = r.ReadExtended();
  d.RawWidth = r.ReadExtended();
  d.FinishedWidth = r.ReadExtended();
  d.TotalEnds = r.ReadI32();
  d.SelvedgeEndsPerDent = r.ReadI32();
  d.LeftSelvedgeEnds = ReadCount(r, 0, MaxSelvedgeEnds, "left selvedge");
  d.RightSelvedgeEnds = ReadCount(r, 0, MaxSelvedgeEnds, "right selvedge");
  std::int32_t oldCount = 0;
  // Version 1 stores the length of its dent list here, but the list itself only comes after the
  // drafting.
  if (v == 1) oldCount = ReadCount(r, 0, MaxSequenceEntries, "dent list");
  for (int b = 0; b < BeamCount; ++b) {
    d.BeamWeavingIn[b] = r.ReadExtended();
    d.BeamWarpLoss[b] = r.ReadExtended();
    d.BeamWarpWaste[b] = r.ReadExtended();
    d.BeamWarpLength[b] = r.ReadExtended();
  }
  for (long double* x : {&d.WeftWaste, &d.FinishedLength, &d.WarpFinishedDensity, &d.WarpDensity, &d.WeftFinishedDensity, &d.Shrinkage})
    *x = r.ReadExtended();
  for (std::string* t : {&d.QualityText, &d.FinishingText, &d.CustomerText, &d.WeaveName, &d.DesignName}) *t = r.ReadAnsiString();
  for (int i = 1; i <= ArticleTextCount; ++i) d.ArticleTexts[std::size_t(i)] = r.ReadAnsiString();
  for (std::string* t : {&d.DraftingName, &d.CompositionText, &d.CardName}) *t = r.ReadAnsiString();
  d.DeliveryDate = r.ReadDateTime();
  const std::pair<float*, std::int64_t*> costs[] = {{&d.WarpingCostCoeff, &d.WarpingCost},   {&d.WeavingCostCoeff, &d.WeavingCost},
                                                    {&d.DyingCostCoeff, &d.DyingCost},       {&d.DraftingCostCoeff, &d.DraftingCost},
                                                    {&d.VisitingCostCoeff, &d.VisitingCost}, {&d.FinishingCostCoeff, &d.FinishingCost}};
  for (const auto& [coeff, cost] : costs) {
    *coeff = r.ReadSingle();
    *cost = r.ReadCurrencyRaw();
  }
  for (auto* memo : {&d.WarpingMemo, &d.DraftingMemo, &d.WeavingMemo, &d.FinishingMemo}) *memo = TextLines(r.ReadAnsiString());
  if (dobby) {
    // Tested before the matrix is sized, so a damaged count does not claim memory for data that is
    // not there. 1000 picks on 16 shafts need 16000 bytes; with 9000 left the body is refused.
    if (std::uint64_t(d.PegPlanPicks) * std::uint64_t(d.ShaftCount) > r.Remaining()) r.Fail("peg plan past the end");
    ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
    for (auto& row : d.PegPlan) r.ReadBytes(row.data(), row.size());
  }
  r.ReadBytes(d.Denting.data(), std::size_t(d.DentingRepeat));
  r.ReadBytes(d.WarpBeams.data(), d.WarpBeams.size());
  r.ReadBytes(d.RegulatorSequence.data(), std::size_t(d.RegulatorRepeat));
  r.ReadBytes(d.DensitySequence.data(), std::size_t(d.DensityRepeat));
  // Indices the fabric file refuses would make a fabric that saves but never opens again.
  for (std::uint8_t b : d.WarpBeams)
    if (b >= BeamCount) r.Fail("beam out of range");
  // Only the entries inside the repeat came from the file, so only those are tested.
  for (std::int32_t i = 0; i < d.DensityRepeat; ++i)
    if (d.DensitySequence[std::size_t(i)] >= DensityIndexCount) r.Fail("density index out of range");
  if (dobby)
    for (std::int32_t i = 0; i < d.DraftingRepeat; ++i) d.Drafting[std::size_t(i)] = r.ReadI32();
  // From version 2 the miss dents are stored per end. The version 1 list is handed back as it is,
  // because its conversion needs the repeats aligned on the committed document.
  if (v >= 2) {
    for (std::int32_t i = 0; i < d.DraftingRepeat; ++i) d.MissDents[std::size_t(i)] = r.ReadI32();
  } else {
    oldDentList = r.ReadBytes(std::size_t(oldCount));
  }
  if (d.LeftSelvedgeEnds > 0) {
    r.ReadBytes(d.LeftSelvedgeDenting.data(), std::size_t(d.LeftSelvedgeEnds));
    if (dobby)
      for (std::int32_t i = 0; i < d.LeftSelvedgeEnds; ++i) d.LeftSelvedgeDrafting[std::size_t(i)] = r.ReadI32();
  }
  if (d.RightSelvedgeEnds > 0) {
    r.ReadBytes(d.RightSelvedgeDenting.data(), std::size_t(d.RightSelvedgeEnds));
    if (dobby)
      for (std::int32_t i = 0; i < d.RightSelvedgeEnds; ++i) d.RightSelvedgeDrafting[std::size_t(i)] = r.ReadI32();
  }
  for (int i = 0; i < MaxColourSlots; ++i) {
    d.CrinkleWarpColours[std::size_t(i)] = r.ReadBool();
    d.CrinkleWeftColours[std::size_t(i)] = r.ReadBool();
  }
  d.TowelMode = r.ReadBool();
  // The body carries no mark of its layout: one that does not end here was
  // written for the other mode.
  if (!r.AtEnd()) r.Fail("bytes after the body");
  return v;
}

TBytes TDM::WriteFifFile() const { return TFabricInfoFile::Write(Doc()); }

// The whole file is built in memory before the disk is touched, so a failure while building leaves
// a file of that name as it was. Both kinds of failure show the same message.
bool TDM::SaveFifFile(const std::string& fileName) {
  TBytes file;
  try {
    file = WriteFifFile();
  } catch (const std::exception&) {
    ResetProgress();
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  ResetProgress();
  if (!WriteFileAtomic(fileName, file)) {
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  return true;
}

bool TDM::ReadFifFile(TBinaryReader& stream) {
  TBytes body;
  try {
    body = stream.ReadCompressedPart(MaxFabricInfoBodyBytes);
  } catch (const EStreamError&) {
    ShowFileMessage({"IDS_1137"});
    return false;
  }
  // The open document decides the layout to read, as the body does not name its mode.
  const bool jacquard = Doc().JacquardMode;
  // Starting from a copy keeps what the body does not carry, such as the yarns and the colour
  // sequences.
  auto fresh = CopyOfDocument();
  std::vector<std::uint8_t> oldList;
  std::int32_t version = 0;
  try {
    version = TFabricInfoFile::ReadBody(body, jacquard, *fresh, oldList);
  } catch (const ERefusedValue& e) {
    spareDocument_ = std::move(fresh);
    ShowFileMessage({e.what()});
    return false;
  } catch (const EStreamError&) {
    // Read whole by the other layout: the file is sound but for the other mode.
    bool other = false;
    try {
      // A second copy, since the first is already partly overwritten. Its contents are dropped;
      // only whether the body reads to its end matters. If this fails too, other stays false and
      // the message is the one for a body that cannot be inflated.
      auto probe = CopyOfDocument();
      std::vector<std::uint8_t> ignored;
      TFabricInfoFile::ReadBody(body, !jacquard, *probe, ignored);
      other = true;
    } catch (const EWeaveError&) {
    }
    spareDocument_ = std::move(fresh);
    ShowFileMessage({other ? (jacquard ? FabricInfoForDobbyText : FabricInfoForJacquardText) : "IDS_1137"});
    return false;
  }
  // Nothing was changed in the open document up to here. The windows are told to close before the
  // document they show is replaced.
  Notify([](IFabricObserver& o) { o.CloseFabricWindows(); });
  CommitDocument(std::move(fresh));
  UpdateWarpDensity();
  UpdateWeftDensities();
  // Needs the committed document, and goes ahead of the repeat calls because it can change the
  // drafting and denting repeats.
  if (version == 1) ConvertOldDentList(oldList);
  RepeatDenting();
  RepeatRegulator();
  RepeatDensityPattern();
  if (!Doc().JacquardMode) RepeatDrafting();
  // Taken last, so that the snapshot holds the finished state and not one with repeats still to be
  // worked out.
  TakeUndoSnapshot();
  return true;
}

// The size limit is passed to the message as well, so that the text can take it into account.
bool TDM::OpenFifFile(const std::string& fileName) {
  auto bytes = ReadFileBytes(fileName, MaxFabricInfoFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxFabricInfoFileBytes));
    return false;
  }
  TBinaryReader r(*bytes);
  return ReadFifFile(r);
}

// Brings drafting and denting to one shared repeat, and for a jacquard fits the weave rows to it.
// It works on the open document, so it must run after the commit.
void TDM::AlignImportedRepeats() {
  auto& d = Doc();
  // Kept before anything changes the repeat, as the weave rows below are still laid out for this
  // width.
  const std::int32_t before = d.DraftingRepeat;
  RepeatDenting();
  RepeatDrafting();
  RepeatWarpSequence();
  d.DraftingRepeat = CommonRepeat(d.DraftingRepeat, d.DentingRepeat);
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // The repeat may not be longer than the body between the selvedges. With 100 ends in all and 20
  // in each selvedge the body has 60, so a common repeat of 96 is cut to 60. The max keeps it at 1
  // when the selvedges take up every end.
  if (d.BodyEnds < d.DraftingRepeat) d.DraftingRepeat = std::max(d.BodyEnds, 1);
  if (d.JacquardMode && d.DraftingRepeat != before && before > 0) {
    for (auto& row : d.WeaveMatrix) {
      std::vector<std::uint8_t> wide(std::size_t(d.DraftingRepeat));
      for (std::int32_t e = 0; e < d.DraftingRepeat; ++e) {
        // The old columns are repeated across the new width: going from 4 to 12, column 9 takes
        // column 1. A shorter new repeat simply cuts the row, and a column the old row lacks
        // becomes 1. The test for before > 0 keeps this from dividing by zero.
        const std::size_t from = std::size_t(e % before);
        wide[std::size_t(e)] = from < row.size() ? row[from] : 1;
      }
      row = std::move(wide);
    }
  }
  // Both lists now share one repeat, and the repeat calls run again because the lengths they were
  // first run with may have changed.
  d.DentingRepeat = d.DraftingRepeat;
  RepeatDenting();
  RepeatDrafting();
}

void TDM::ConvertOldDentList(const std::vector<std::uint8_t>& oldList) {
  AlignImportedRepeats();
  // With the repeats aligned the miss-dent conversion of old fabric files
  // is the same walk over the dents.
  ConvertOldMissDents(oldList);
}
