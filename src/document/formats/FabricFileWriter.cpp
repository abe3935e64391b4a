/*
 * Serialises a fabric document and its options into the bytes of a fabric file, held in memory.
 * Write puts down the signature head, the two pictures and the version byte, then has WriteBody
 * append the body to the same stream. The body carries no tags, so the order of the writes is the
 * format, and moving one shifts everything after it. The mode flag goes out near the start because
 * it decides which later fields exist. Counts are stored ahead of the arrays they size, and the
 * document itself is only read.
 */
#include "document/formats/FabricFileWriter.h"

#include <algorithm>

#include "document/DMServices.h"
#include "document/formats/CardPart.h"
#include "document/formats/FabricFileReader.h"
#include "document/formats/LisagePart.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "document/formats/VirtualYarnRecord.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"

namespace {

// The bytes go out without a count of their own: their length was stored with the repeats at the
// head of the body. The clamp turns a negative repeat into 0 and stops at MaxSequenceEntries, so
// the sequence must hold that many one-byte entries.
template <class Seq>
void WriteBytesOf(TBinaryWriter& w, const Seq& s, std::int32_t repeat) {
  w.WriteBytes(s.data(), std::size_t(std::clamp(repeat, 0, MaxSequenceEntries)));
}

// For sequences whose repeat is not among the counts at the head of the body. The same clamped n
// serves as stored count and as length, so the two agree: a repeat of -3 gives a count of 0 and no
// bytes.
void WriteRepeatBlock(TBinaryWriter& w, const TByteSequence& s, std::int32_t repeat) {
  std::int32_t n = std::clamp(repeat, 0, MaxSequenceEntries);
  w.WriteI32(n);
  w.WriteBytes(s.data(), std::size_t(n));
}

// The slots written for one direction: those in use and every slot after
// them that holds a yarn. The yarn entries are the only place the file has
// for a slot's colour, and the reader recounts the slots in use itself.
template <class Params, class Files>
std::int32_t SlotsToWrite(const Params& params, const Files& files, std::int32_t inUse, std::int32_t colourways) {
  // n only grows, and each colourway is searched from the n reached so far. With 3 slots in use
  // and a file name in slot 5 of the first colourway, n becomes 6 and the next colourway starts at
  // slot 6. Empty slots 3 and 4 are then written too, since entries are known by position alone.
  std::int32_t n = std::clamp(inUse, 0, MaxColourSlots);
  for (std::int32_t j = 0; j < colourways; ++j)
    for (std::int32_t k = n; k < MaxColourSlots; ++k)
      if (params[std::size_t(j)].Holds(std::size_t(k)) || !files[std::size_t(j)][std::size_t(k)].empty()) n = k + 1;
  return n;
}

}  // namespace

TBytes TFabricFileWriter::Write(const TDibImage& thumbnail, const TDibImage& preview) {
  TBinaryWriter w;
  w.WriteSignatureHead(FabricSignature, 123, 123);
  thumbnail.SaveToStream(w, true);
  preview.SaveToStream(w, true);
  w.WriteU8(FabricFileVersion);
  WriteBody(w);
  return w.Take();
}

void TFabricFileWriter::WriteBody(TBinaryWriter& w) {
  const TFabricDocument& d = d_;
  const bool jacquard = d.JacquardMode;
  // At least one colourway is written even for a count of 0. The loops over names, blanket cells,
  // yarns and care codes use this clamped number, so they match the count stored below.
  const std::int32_t colourways = std::clamp(d.ColourwayCount, 1, MaxColourways);
  w.WriteU8(1);  // export mark
  w.WriteU8(jacquard ? 1 : 0);
  w.WriteAnsiString(d.YarnFolder);
  w.WriteAnsiString(d.YarnSubFolder);
  w.WriteI32(colourways);
  w.WriteI32(d.DraftingRepeat);
  w.WriteI32(d.PegPlanPicks);
  if (!jacquard) w.WriteI32(d.ShaftCount);
  for (std::int32_t v : {d.DentingRepeat, d.WarpRepeat, d.RegulatorRepeat, d.DensityRepeat, d.WeftRepeat, d.TotalEnds})
    w.WriteI32(v);
  w.WriteExtended(d.ReedSpace);
  w.WriteExtended(d.ReedNumber);
  w.WriteExtended(d.RawWidth);
  w.WriteExtended(d.FinishedWidth);
  w.WriteI32(d.SelvedgeEndsPerDent);
  w.WriteI32(d.LeftSelvedgeEnds);
  w.WriteI32(d.RightSelvedgeEnds);
  // Table by table: one value for every beam before the next table starts.
  for (auto* table : {&d.BeamWarpLoss, &d.BeamWeavingIn, &d.BeamWarpWaste})
    for (long double v : *table) w.WriteExtended(v);
  w.WriteExtended(d.WeftWaste);
  w.WriteExtended(d.Shrinkage);
  w.WriteExtended(d.WarpDensity);
  w.WriteExtended(d.BeamWarpLength[0]);
  w.WriteExtended(d.BeamWarpLength[1]);
  w.WriteExtended(d.FinishedLength);
  for (const std::string* s : {&d.QualityText, &d.FinishingText, &d.CustomerText, &d.WeaveName, &d.DesignName})
    w.WriteAnsiString(*s);
  for (int i = 1; i <= ArticleTextCount; ++i) w.WriteAnsiString(d.ArticleTexts[std::size_t(i)]);
  w.WriteAnsiString(d.DraftingName);
  w.WriteAnsiString(d.CompositionText);
  w.WriteAnsiString(d.CardName);
  w.WriteDateTime(d.DeliveryDate);
  const std::pair<float, std::int64_t> costs[6] = {{d.WarpingCostCoeff, d.WarpingCost},   {d.WeavingCostCoeff, d.WeavingCost},
                                                   {d.DyingCostCoeff, d.DyingCost},       {d.DraftingCostCoeff, d.DraftingCost},
                                                   {d.VisitingCostCoeff, d.VisitingCost}, {d.FinishingCostCoeff, d.FinishingCost}};
  for (const auto& [coeff, amount] : costs) {
    w.WriteSingle(coeff);
    w.WriteCurrencyRaw(amount);
  }
  for (auto* memo : {&d.WarpingMemo, &d.DraftingMemo, &d.WeavingMemo, &d.FinishingMemo}) w.WriteAnsiString(LinesText(*memo));
  w.WriteExtended(d.SeparatorPercent);
  for (long double v : d.WeftDensities) w.WriteExtended(v);
  // Counted here because both numbers are stored ahead of the weave, long before the yarn entries.
  // writeYarns must be given these same two values, or the entries would not match the stored
  // counts.
  const std::int32_t warpSlots = SlotsToWrite(d.WarpYarnParams, d.WarpYarnFiles, d.WarpColourCount, colourways);
  const std::int32_t weftSlots = SlotsToWrite(d.WeftYarnParams, d.WeftYarnFiles, d.WeftColourCount, colourways);
  w.WriteU8(std::uint8_t(warpSlots));
  w.WriteU8(std::uint8_t(weftSlots));
  // An empty std::function throws when called, so each progress step tests it first. The
  // percentages are fixed marks between sections, not measured.
  if (Progress) Progress(10);
  if (jacquard) {
    WriteCompressedWeaveMatrix(w, d.WeaveMatrix, d.PegPlanPicks, d.DraftingRepeat);
  } else {
    // One byte per peg point, pick after pick: 8 picks on 4 shafts take 32 bytes. The max keeps a
    // negative shaft count from becoming a huge vector size.
    std::vector<std::uint8_t> row(std::size_t(std::max(d.ShaftCount, 0)));
    for (std::int32_t p = 0; p < d.PegPlanPicks; ++p) {
      for (std::int32_t s = 0; s < d.ShaftCount; ++s) row[std::size_t(s)] = d.PegPoint(p, s);
      w.WriteBytes(row.data(), row.size());
    }
  }
  if (Progress) Progress(40);
  WriteBytesOf(w, d.Denting, d.DentingRepeat);
  WriteBytesOf(w, d.WarpSequence, d.WarpRepeat);
  w.WriteBytes(d.WarpBeams.data(), d.WarpBeams.size());
  WriteBytesOf(w, d.RegulatorSequence, d.RegulatorRepeat);
  WriteBytesOf(w, d.DensitySequence, d.DensityRepeat);
  WriteBytesOf(w, d.WeftSequence, d.WeftRepeat);
  if (!jacquard)
    for (std::int32_t i = 0; i < std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries); ++i) w.WriteI32(d.Drafting[std::size_t(i)]);
  for (int k = 0; k < MaxColourSlots; ++k) {
    w.WriteBool(d.CrinkleWarpColours[std::size_t(k)]);
    w.WriteBool(d.CrinkleWeftColours[std::size_t(k)]);
  }
  // The towel block belongs to jacquard fabrics only. A dobby fabric with the mode set stores
  // false and no block.
  const bool towel = d.TowelMode && jacquard;
  w.WriteBool(towel);
  if (towel) {
    WriteRepeatBlock(w, d.TowelPickFlags, d.TowelPickFlagsRepeat);
    WriteRepeatBlock(w, d.TowelPickEnds, d.TowelPickEndsRepeat);
    const std::int32_t n = std::clamp(d.PileHeightRepeat, 0, MaxSequenceEntries);
    // The count is of entries, while four times as many bytes follow. With n = 2 and an array
    // starting 5, 6, 7, 8, 9, the bytes are 5 6 7 8 and then 6 7 8 9; places past the end of the
    // array give 0.
    w.WriteI32(n);
    // Each entry takes four bytes: its own and the three after it in the array.
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t k = 0; k < 4; ++k) w.WriteU8(i + k < MaxSequenceEntries ? d.PileHeightSequence[std::size_t(i + k)] : 0);
    for (long double v : d.PileHeights) w.WriteExtended(v);
  }
  for (std::int32_t i = 0; i < std::clamp(d.DraftingRepeat, 0, MaxSequenceEntries); ++i) w.WriteI32(d.MissDents[std::size_t(i)]);
  if (jacquard) WriteRepeatBlock(w, d.SelvedgeWeaveSequence, d.SelvedgeWeaveRepeat);
  for (std::int32_t i = 0; i < colourways; ++i) {
    w.WriteAnsiString(d.ColourwayWarpNames[std::size_t(i)]);
    w.WriteAnsiString(d.ColourwayWeftNames[std::size_t(i)]);
  }
  // A full square of names, row by row: 3 colourways give 9.
  for (std::int32_t i = 0; i < colourways; ++i)
    for (std::int32_t j = 0; j < colourways; ++j) w.WriteAnsiString(d.BlanketCellNames[std::size_t(i)][std::size_t(j)]);
  if (Progress) Progress(60);
  // An unused slot still writes its flag and an empty file name, which keeps later slots in place.
  // The virtual yarn record is there only when the flag is true.
  auto writeYarns = [&](const auto& params, const auto& files, std::int32_t count) {
    for (std::int32_t j = 0; j < colourways; ++j)
      for (std::int32_t k = 0; k < count; ++k) {
        const TParamYarnImage& y = params[std::size_t(j)][std::size_t(k)];
        w.WriteBool(y.IsVirtual);
        if (y.IsVirtual) WriteVirtualYarn(y, w);
        w.WriteAnsiString(files[std::size_t(j)][std::size_t(k)]);
      }
  };
  writeYarns(d.WarpYarnParams, d.WarpYarnFiles, warpSlots);
  writeYarns(d.WeftYarnParams, d.WeftYarnFiles, weftSlots);
  if (jacquard) {
    const bool design = RasterHoldsData(d.DesignImage.get());
    w.WriteBool(design);
    if (design) {
      WriteMecPart(w, d);
      WriteLisagePart(w, d);
      // Each colour of the design gives a warp and a weft pattern, each behind its own length. A
      // length of 0 writes the count alone.
      const int colours = std::clamp(d.DesignImage->ColorCount(), 0, MaxDesignColours);
      for (int c = 0; c < colours; ++c) {
        std::int32_t l1 = std::clamp(d.DesignColourWarpPatternLengths[std::size_t(c)], 0, MaxJacquardLayers);
        w.WriteI32(l1);
        for (std::int32_t i = 0; i < l1; ++i) w.WriteI32(d.DesignColourWarpPatterns[std::size_t(c)][std::size_t(i)]);
        std::int32_t l2 = std::clamp(d.DesignColourWeftPatternLengths[std::size_t(c)], 0, MaxJacquardLayers);
        w.WriteI32(l2);
        for (std::int32_t i = 0; i < l2; ++i) w.WriteI32(d.DesignColourWeftPatterns[std::size_t(c)][std::size_t(i)]);
      }
      w.WriteI32(d.WarpPriority);
      w.WriteI32(d.WeftPriority);
    }
  }
  if (Progress) Progress(80);
  // No flag tells whether a mixer picture follows, so one has to be written in either case, or the
  // selvedge bytes would be taken for it.
  if (RasterHoldsData(d.MixerImage.get())) {
    d.MixerImage->SaveToStream(w);
  } else {
    // Every fabric carries a mixer picture: the empty one of start-up.
    TZBitmap mixer;
    mixer.AllocateInMemory(17, 16, pf8bit, false);
    mixer.SaveToStream(w);
  }
  // A side without ends writes nothing, which the selvedge counts at the head of the body already
  // tell. Otherwise whole lists follow one another: 10 ends give 10 denting bytes, 10 colour bytes
  // and, for a dobby, 40 bytes of drafting.
  auto writeSelvedge = [&](std::int32_t ends, const auto& denting, const auto& colours, const auto& drafting) {
    const std::int32_t n = std::clamp(ends, 0, MaxSelvedgeEnds);
    if (n == 0) return;
    w.WriteBytes(denting.data(), std::size_t(n));
    w.WriteBytes(colours.data(), std::size_t(n));
    if (!jacquard)
      for (std::int32_t i = 0; i < n; ++i) w.WriteI32(drafting[std::size_t(i)]);
  };
  writeSelvedge(d.LeftSelvedgeEnds, d.LeftSelvedgeDenting, d.LeftSelvedgeColours, d.LeftSelvedgeDrafting);
  writeSelvedge(d.RightSelvedgeEnds, d.RightSelvedgeDenting, d.RightSelvedgeColours, d.RightSelvedgeDrafting);
  for (std::int32_t i = 0; i < colourways; ++i) {
    // Five bytes with no count before them, so each entry must hold at least five.
    w.WriteBytes(d.ColourwayCareCodes[std::size_t(i)].data(), 5);
    w.WriteAnsiString(d.ColourwayBarcodes[std::size_t(i)]);
  }
  WriteFabricOptions(w, options_);
  // The layout carries the crinkle flags twice; this second set is a fixed sixteen pairs.
  for (int k = 0; k < 16; ++k) {
    w.WriteBool(d.CrinkleWarpColours[std::size_t(k)]);
    w.WriteBool(d.CrinkleWeftColours[std::size_t(k)]);
  }
  if (Progress) Progress(100);
}
