// Version rules item by item: what each version added, and what an older
// file gets in its place. A version-1 file has no technical data beyond the
// reed; 2 brings the texts and yarns, 6 the yarn folders and the design
// parts, 8 the mixer picture, 9 the compressed card, 13 the selvedges, 14
// the densities per pick, 16 the towel block, 19 full lengths, care codes
// and card names, 23 the option block, 24 miss-dents per end and full yarn
// paths, 25 blanket names, 27 virtual yarns, 30 jacquard selvedge weaves.
#include "document/formats/FabricFileReader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "document/DMServices.h"
#include "document/formats/CardPart.h"
#include "document/formats/FileTexts.h"
#include "platform/Translation.h"
#include "document/formats/LisagePart.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/VirtualYarnRecord.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BackgroundJob.h"
#include "platform/DelphiMath.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Each inner list holds the parts of one message: a text key, or a key followed by values and
// further keys.
[[noreturn]] void Refuse(std::vector<std::vector<std::string>> messages) { throw EFabricFileRefused(std::move(messages)); }
[[noreturn]] void RefuseBadFile() { Refuse({{"IDS_1137"}}); }

// The weft entry for a pick without a colour. CheckIndices lets it pass for the weft sequence
// although it lies above the slots.
constexpr int NoWeft = 255;

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Joins two stored path parts into a path of this platform. Both parts are mapped in the joined
// case only; with an empty folder or a full path the second part comes back as it was given.
std::string JoinPath(const std::string& folder, const std::string& rest) {
  if (folder.empty()) return rest;
  // A full path stands for itself.
  if (!rest.empty() && rest.front() == '/') return rest;
  return IncludeTrailingSlash(MapWindowsPath(folder)) + MapWindowsPath(rest);
}

// An empty name counts as missing, which sends the folder choice to the defaults.
bool FolderExists(const std::string& folder) { return !folder.empty() && DirectoryExists(MapWindowsPath(folder)); }

// A complete BMP at the reader's position, taken by its file header's size.
// A picture that can't be decoded is dropped; the reading goes on after it.
std::shared_ptr<TDibImage> ReadPicture(TBinaryReader& r) {
  const std::uint64_t start = r.Position();
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') r.Fail("picture is not a bitmap");
  const std::uint32_t size = r.ReadU32();
  // Six bytes, the two letters and the size itself, are already consumed, hence size - 6. The test
  // against 14 stands first because a smaller unsigned size could wrap in the subtraction.
  if (size < 14 || size - 6 > r.Remaining()) r.Fail("picture runs past the end");
  auto bytes = r.Data().subspan(start, size);
  // Moves on before the decoding, so a dropped picture still leaves the reader at the next item.
  r.Seek(start + size);
  auto picture = std::make_shared<TDibImage>();
  if (!picture->LoadFromMemory(bytes)) return nullptr;
  // The pictures are 32 and 123 pixels square; a run-length one of a few
  // bytes claiming millions of pixels is dropped like a damaged one.
  if (!WithinFilePictureCap(*picture)) return nullptr;
  return picture;
}

}  // namespace

TFabricFileReader::TFabricFileReader(std::span<const std::uint8_t> bytes, const TFabricFileEnvironment& env)
    : r_(bytes), env_(env) {}

void TFabricFileReader::Progress(int percent) const {
  if (env_.Progress) env_.Progress(percent);
}

// Refuses values that would later index past an array of limit entries. The single value in
// allowed passes even when it is above the limit.
void TFabricFileReader::CheckIndices(const std::uint8_t* values, std::int32_t count, int limit, const char* what,
                                     int allowed) const {
  for (std::int32_t i = 0; i < count; ++i)
    if (values[i] >= limit && values[i] != allowed) r_.Fail(std::string(what) + " out of range");
}

// Reads a count that later sizes a read into a fixed array. Zero is refused too, so each repeat
// has at least one entry, and callers need no bounds check of their own.
std::int32_t TFabricFileReader::ReadRepeat(const char* what) {
  const std::int32_t n = r_.ReadI32();
  if (n < 1 || n > MaxSequenceEntries) r_.Fail(std::string(what) + " out of range");
  return n;
}

// With a null content the pictures are read all the same and dropped, because what follows them
// can only be reached by passing over them.
void TFabricFileReader::ReadHeadAndPictures(TFabricFileContent* content) {
  if (!r_.ReadSignatureHead(FabricSignature)) Refuse({{"IDS_1138"}});
  r_.Seek(24);
  auto thumbnail = ReadPicture(r_);
  auto preview = ReadPicture(r_);
  if (content) {
    content->Thumbnail = std::move(thumbnail);
    content->Preview = std::move(preview);
  }
}

// A version above the known one gets a message of its own; 0 counts as a damaged file.
int TFabricFileReader::ReadVersion() {
  const int v = r_.ReadU8();
  if (v > FabricFileVersion) Refuse({{"IDS_1141"}});
  if (v < 1) RefuseBadFile();
  return v;
}

// Walks only as far as the colourway count, following the same layout as the start of
// ReadCountsAndTechnicalData. A change to the items before the count has to be made in both
// places.
std::int32_t TFabricFileReader::ReadColourwayCount() {
  try {
    ReadHeadAndPictures(nullptr);
    v_ = ReadVersion();
    r_.Skip(v_ >= 4 ? 1 : 6);
    r_.ReadU8();
    if (v_ >= 6) {
      r_.ReadAnsiString();
      r_.ReadAnsiString();
    }
    const std::int32_t count = r_.ReadI32();
    if (count < 1) RefuseBadFile();
    // Capped here, whereas the full read refuses such a count: nothing behind it is read, so a
    // count of 150 can be answered with 100.
    return std::min(count, MaxColourways);
  } catch (const EStreamError&) {
    RefuseBadFile();
  }
}

// Runs the parts in file order, since each starts where the one before stopped and uses the counts
// read first. The inner try deals with work still pending at a fault; the outer one turns stream
// errors and too new virtual yarns into refusals with a message. A refusal already raised passes
// through unchanged.
void TFabricFileReader::Read(TFabricFileContent& c) {
  try {
    try {
      ReadHeadAndPictures(&c);
      v_ = c.Version = ReadVersion();
      // A document handed in by the caller is filled again, which is why the parts below clear the
      // fields that an older version doesn't store.
      if (!c.Doc) c.Doc = std::make_unique<TFabricDocument>(env_.ColourSeed, env_.ColourToLab);
      TFabricDocument& d = *c.Doc;
      d.FabricFileName.clear();
      d.FabricFilePath.clear();
      ReadCountsAndTechnicalData(d, c);
      Progress(10);
      ReadWeaveAndSequences(d, c);
      Progress(40);
      ReadColourwaysAndYarns(d, c);
      // The design parts take the first colourway's colours, which the
      // virtual yarns give.
      MakeCardAndYarns(d);
      Progress(80);
      ReadDesignParts(d);
      ReadClosingItems(d, c);
      Progress(100);
    } catch (...) {
      // A card or yarn read before the fault and broken too is the one
      // reported, as when each was made where it stands in the file.
      const std::exception_ptr fault = std::current_exception();
      // MakeCardAndYarns empties both lists before it starts, so a fault of its own finds nothing
      // pending here and is simply passed on. If it throws now, that fault replaces the first one.
      if (packedCard_ || !yarnsToBuild_.empty()) MakeCardAndYarns(*c.Doc);
      std::rethrow_exception(fault);
    }
  } catch (const EStreamError&) {
    RefuseBadFile();
  } catch (const ENewerVirtualYarn& e) {
    Refuse({{e.what()}});
  }
}

void TFabricFileReader::ReadCountsAndTechnicalData(TFabricDocument& d, TFabricFileContent& c) {
  const int v = v_;
  r_.Skip(v >= 4 ? 1 : 6);  // export mark, or six bytes of the first versions
  d.JacquardMode = r_.ReadU8() == 1;
  d.YarnFolder = env_.DefaultYarnFolder;
  d.YarnSubFolder = env_.DefaultYarnSubFolder;
  if (v >= 6) {
    // Kept apart from the folder finally chosen, as ResolveYarnPath looks for the stored names
    // inside full yarn paths.
    storedFolder_ = r_.ReadAnsiString();
    storedSubFolder_ = r_.ReadAnsiString();
    c.StoredYarnFolder = storedFolder_;
    d.YarnFolder = storedFolder_;
    d.YarnSubFolder = storedSubFolder_;
    // The stored folder is used only if it exists here and is not the ignored one; otherwise
    // folder and subfolder fall back together.
    if (storedFolder_ == env_.IgnoredFolder || !FolderExists(storedFolder_)) {
      d.YarnFolder = env_.DefaultYarnFolder;
      d.YarnSubFolder = env_.DefaultYarnSubFolder;
    }
    // Tested on the joined path, after the folder is settled: a good folder with a missing
    // subfolder keeps the folder and takes only the default subfolder.
    if (!FolderExists(JoinPath(d.YarnFolder, d.YarnSubFolder))) d.YarnSubFolder = env_.DefaultYarnSubFolder;
  }
  // Resets of what the file replaces.
  for (auto& codes : d.ColourwayCareCodes) codes.fill(0);
  for (auto& code : d.ColourwayBarcodes) code = "0";
  d.CompoundWeaveColours.fill(false);
  d.WeaveMatrix.clear();
  d.PegPlan.clear();
  d.MissDents.fill(0);

  const std::int32_t colourways = r_.ReadI32();
  // Items 56 to 64 repeat per colourway: a count past 100 can't be capped without losing the rest.
  if (colourways < 1 || colourways > MaxColourways) r_.Fail("colourway count out of range");
  d.ColourwayCount = colourways;
  d.DraftingRepeat = ReadRepeat("drafting repeat");
  d.PegPlanPicks = ReadRepeat("peg-plan picks");
  // A jacquard file has no shaft count at this place, so reading one would shift everything after
  // it.
  if (!d.JacquardMode) {
    d.ShaftCount = r_.ReadI32();
    if (d.ShaftCount < 1 || d.ShaftCount > MaxSequenceEntries) r_.Fail("shaft count out of range");
  } else {
    d.ShaftCount = 0;
  }
  d.DentingRepeat = ReadRepeat("denting repeat");
  d.WarpRepeat = ReadRepeat("warp repeat");
  d.RegulatorRepeat = ReadRepeat("regulator repeat");
  // Older files have a single density. A repeat of 1, index 0 in the density sequence and one
  // value in all of WeftDensities together express that.
  d.DensityRepeat = v >= 14 ? ReadRepeat("density repeat") : 1;
  d.WeftRepeat = ReadRepeat("weft repeat");
  d.TotalEnds = r_.ReadI32();
  d.ReedSpace = r_.ReadExtended();
  // One of the two reed values is stored and the other derived. From version 2 the dents follow
  // from number times space; in version 1 the number is the dents divided by the space, rounded,
  // so 1000 dents over 160 give 6.25 and thus 6. A space of 0 gives 0 instead of a division.
  if (v >= 2) {
    d.ReedNumber = r_.ReadExtended();
    d.ReedDents = delphi::RoundInt(double(d.ReedNumber * d.ReedSpace));
  } else {
    d.ReedDents = r_.ReadI32();
    d.ReedNumber = d.ReedSpace != 0 ? (long double)delphi::Round(double(d.ReedDents / d.ReedSpace)) : 0;
  }
  // A reed number of 0 only leaves a note; the reading goes on.
  if (d.ReedNumber == 0) c.Notes.push_back({"IDS_1144"});
  if (v >= 2) {
    d.RawWidth = r_.ReadExtended();
    d.FinishedWidth = r_.ReadExtended();
    d.SelvedgeEndsPerDent = r_.ReadI32();
    d.LeftSelvedgeEnds = r_.ReadI32();
    d.RightSelvedgeEnds = r_.ReadI32();
    // These counts size the reads into the selvedge arrays in ReadClosingItems, so they are
    // bounded here.
    if (d.LeftSelvedgeEnds < 0 || d.LeftSelvedgeEnds > MaxSelvedgeEnds || d.RightSelvedgeEnds < 0 ||
        d.RightSelvedgeEnds > MaxSelvedgeEnds)
      r_.Fail("selvedge ends out of range");
  } else {
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  }
  // In 64 bits: a total near the int32 minimum must not wrap into a valid body.
  const std::int64_t bodyEnds = std::int64_t(d.TotalEnds) - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  // At least one end must remain between the selvedges. With 40 and 40 selvedge ends a total of 80
  // is refused, and the message names 81 as the least.
  if (bodyEnds < 1) {
    // Refused whole: the open fabric keeps its own total.
    const std::int64_t least = std::int64_t(d.LeftSelvedgeEnds) + d.RightSelvedgeEnds + 1;
    Refuse({{"IDS_1145"}, {"IDS_1146", std::to_string(least), "IDS_320"}});
  }
  d.BodyEnds = std::int32_t(bodyEnds);
  // Cleared for every version, since an old file fills only some of the beams and texts and the
  // rest would keep the values of a document used before.
  d.BeamWarpLoss.fill(0);
  d.BeamWeavingIn.fill(0);
  d.BeamWarpWaste.fill(0);
  for (auto& text : d.ArticleTexts) text.clear();
  d.QualityText.clear();
  d.FinishingText.clear();
  d.CustomerText.clear();
  d.WeaveName.clear();
  d.DesignName.clear();
  d.DraftingName.clear();
  d.CompositionText.clear();
  d.CardName.clear();
  if (v >= 2) {
    // One beam is stored up to version 4, two up to version 11 and BeamCount from version 12.
    // Beams not stored keep the zero set above.
    const int beams = v <= 4 ? 1 : (v <= 11 ? 2 : BeamCount);
    // Before version 19 the loss is stored a hundred times smaller, so 0.05 becomes 5. All losses
    // come first and all weaving-in values after them, hence two loops.
    for (int i = 0; i < beams; ++i) d.BeamWarpLoss[std::size_t(i)] = r_.ReadExtended() * (v < 19 ? 100 : 1);
    for (int i = 0; i < beams; ++i) d.BeamWeavingIn[std::size_t(i)] = r_.ReadExtended();
    if (v >= 15)
      for (auto& x : d.BeamWarpWaste) x = r_.ReadExtended();
    d.WeftWaste = r_.ReadExtended();
    d.Shrinkage = v >= 7 ? r_.ReadExtended() : 0;
    d.WarpDensity = r_.ReadExtended();
    if (v >= 19) {
      d.BeamWarpLength[0] = r_.ReadExtended();
      d.BeamWarpLength[1] = r_.ReadExtended();
      d.FinishedLength = r_.ReadExtended();
    } else {
      // The older lengths are single floats a hundred times smaller than the newer ones: 1.5
      // becomes 150. The second beam has a length only from version 5.
      d.BeamWarpLength[0] = r_.ReadSingle() * 100.0L;
      d.BeamWarpLength[1] = v >= 5 ? r_.ReadSingle() * 100.0L : 0;
      d.FinishedLength = r_.ReadSingle() * 100.0L;
      // Before version 19 one number serves the whole fabric and is copied to each colourway.
      // Later files bring a code per colourway, read in ReadClosingItems.
      const std::string code = std::to_string(r_.ReadI32());
      for (auto& barcode : d.ColourwayBarcodes) barcode = code;
    }
    d.QualityText = r_.ReadAnsiString();
    d.FinishingText = r_.ReadAnsiString();
    d.CustomerText = r_.ReadAnsiString();
    d.WeaveName = r_.ReadAnsiString();
    d.DesignName = r_.ReadAnsiString();
    if (v >= 3)
      for (int i = 1; i <= ArticleTextCount; ++i) d.ArticleTexts[std::size_t(i)] = r_.ReadAnsiString();
    if (v >= 12) {
      d.DraftingName = r_.ReadAnsiString();
      d.CompositionText = r_.ReadAnsiString();
    }
    if (v >= 19) d.CardName = r_.ReadAnsiString();
    d.DeliveryDate = r_.ReadDateTime();
    // The table is in file order, a coefficient followed by its amount for each cost. Rearranging
    // it would assign the values to the wrong costs without any error.
    std::pair<float*, std::int64_t*> costs[6] = {{&d.WarpingCostCoeff, &d.WarpingCost},   {&d.WeavingCostCoeff, &d.WeavingCost},
                                                 {&d.DyingCostCoeff, &d.DyingCost},       {&d.DraftingCostCoeff, &d.DraftingCost},
                                                 {&d.VisitingCostCoeff, &d.VisitingCost}, {&d.FinishingCostCoeff, &d.FinishingCost}};
    for (auto& [coeff, amount] : costs) {
      *coeff = r_.ReadSingle();
      *amount = r_.ReadCurrencyRaw();
    }
    // The memos have their own order, drafting before weaving, unlike the cost table.
    for (auto* memo : {&d.WarpingMemo, &d.DraftingMemo, &d.WeavingMemo, &d.FinishingMemo}) *memo = TextLines(r_.ReadAnsiString());
  } else {
    d.WarpingMemo.clear();
    d.DraftingMemo.clear();
    d.WeavingMemo.clear();
    d.FinishingMemo.clear();
  }
  d.SeparatorPercent = r_.ReadExtended();
  if (v >= 14) {
    for (auto& x : d.WeftDensities) x = r_.ReadExtended();
  } else {
    // The argument is read once, and that one density then stands at each index.
    d.WeftDensities.fill(r_.ReadExtended());
  }
  d.WarpColourCount = r_.ReadU8();
  d.WeftColourCount = r_.ReadU8();
  // The counts limit the colour loops of ReadColourwaysAndYarns, which index arrays by slot.
  if (d.WarpColourCount > MaxColourSlots || d.WeftColourCount > MaxColourSlots) r_.Fail("colour count out of range");
}

void TFabricFileReader::ReadWeaveAndSequences(TFabricDocument& d, TFabricFileContent& c) {
  const int v = v_;
  if (d.JacquardMode) {
    const std::uint64_t points = std::uint64_t(d.PegPlanPicks) * std::uint64_t(d.DraftingRepeat);
    if (v >= 9) {
      // zlib packs at most about 1032 to 1: a card bigger than that can't be in the part.
      const std::uint64_t start = r_.Position();
      // Peeks at the packed length and goes back, because TakeCompressedWeaveMatrix reads the part
      // from its beginning.
      const std::int64_t packed = r_.ReadI64();
      r_.Seek(start);
      // A part of 100 packed bytes may claim at most 100 * 1100 + 4096 = 114096 points; the last
      // test caps a card of any packed size at 2^31 points. Both come before any row is made.
      if (packed < 0 || points > std::uint64_t(packed) * 1100 + 4096 || points > (std::uint64_t(1) << 31))
        r_.Fail("card larger than its part");
      // Only takes the packed bytes; MakeCardAndYarns inflates them later, and until then
      // WeaveMatrix is empty. The caller's old rows are handed along with the card.
      packedCard_ = TakeCompressedWeaveMatrix(r_, d.PegPlanPicks, d.DraftingRepeat);
      cardRows_ = std::move(c.CardRows);
    } else {
      if (points > r_.Remaining()) r_.Fail("card runs past the end");
      d.WeaveMatrix = ReadWeaveMatrixBytes(r_, d.PegPlanPicks, d.DraftingRepeat);
    }
  } else {
    const std::uint64_t points = std::uint64_t(d.PegPlanPicks) * std::uint64_t(d.ShaftCount);
    // One byte per point, so a peg plan larger than the rest of the file is refused before it is
    // allocated.
    if (points > r_.Remaining()) r_.Fail("peg plan runs past the end");
    d.PegPlan = ReadWeaveMatrixBytes(r_, d.PegPlanPicks, d.ShaftCount);
  }
  r_.ReadBytes(d.Denting.data(), std::size_t(d.DentingRepeat));
  r_.ReadBytes(d.WarpSequence.data(), std::size_t(d.WarpRepeat));
  CheckIndices(d.WarpSequence.data(), d.WarpRepeat, MaxColourSlots, "warp colour");
  // The beam list always covers all slots, whatever the colour count, so the whole array is read
  // and checked.
  if (v >= 5) r_.ReadBytes(d.WarpBeams.data(), d.WarpBeams.size());
  else d.WarpBeams.fill(0);
  CheckIndices(d.WarpBeams.data(), MaxColourSlots, BeamCount, "beam");
  // The number of bytes is the same in both branches; files before version 10 only fill a
  // different array.
  if (v >= 10) {
    r_.ReadBytes(d.RegulatorSequence.data(), std::size_t(d.RegulatorRepeat));
  } else {
    r_.ReadBytes(d.PickRegulatorValues.data(), std::size_t(d.RegulatorRepeat));
  }
  if (v >= 14) r_.ReadBytes(d.DensitySequence.data(), std::size_t(d.DensityRepeat));
  else d.DensitySequence[0] = 0;
  CheckIndices(d.DensitySequence.data(), d.DensityRepeat, DensityIndexCount, "density index");
  r_.ReadBytes(d.WeftSequence.data(), std::size_t(d.WeftRepeat));
  CheckIndices(d.WeftSequence.data(), d.WeftRepeat, MaxColourSlots, "weft colour", NoWeft);
  if (!d.JacquardMode)
    for (std::int32_t i = 0; i < d.DraftingRepeat; ++i) d.Drafting[std::size_t(i)] = r_.ReadI32();
  d.CrinkleWarpColours.fill(false);
  d.CrinkleWeftColours.fill(false);
  if (v >= 18)
    for (int k = 0; k < MaxColourSlots; ++k) {
      d.CrinkleWarpColours[std::size_t(k)] = r_.ReadBool();
      d.CrinkleWeftColours[std::size_t(k)] = r_.ReadBool();
    }
  // The order of the tests matters: the byte is read in every file from version 16, also in a
  // dobby one, where it is then overruled. With JacquardMode tested first, a dobby file would
  // leave the byte unread and shift all later items.
  d.TowelMode = v >= 16 && r_.ReadU8() != 0 && d.JacquardMode;
  if (d.TowelMode) {
    d.TowelPickFlagsRepeat = ReadRepeat("towel pick repeat");
    r_.ReadBytes(d.TowelPickFlags.data(), std::size_t(d.TowelPickFlagsRepeat));
    d.TowelPickEndsRepeat = ReadRepeat("towel beat-up repeat");
    r_.ReadBytes(d.TowelPickEnds.data(), std::size_t(d.TowelPickEndsRepeat));
    d.PileHeightRepeat = ReadRepeat("pile height repeat");
    // An entry takes four bytes, of which the first is its value, so a repeat of 3 uses 12 bytes.
    for (std::int32_t i = 0; i < d.PileHeightRepeat; ++i) {
      d.PileHeightSequence[std::size_t(i)] = r_.ReadU8();
      r_.Skip(3);  // the next entries as they stood in memory
    }
    CheckIndices(d.PileHeightSequence.data(), d.PileHeightRepeat, DensityIndexCount, "pile height index");
    for (auto& h : d.PileHeights) {
      h = r_.ReadExtended();
      // A height stored as 0 is replaced by 4.
      if (h == 0) h = 4.0L;
    }
  } else {
    // Without towel data each sequence gets one entry, so that no repeat is left at 0 or at the
    // value of an earlier fabric.
    d.TowelPickFlagsRepeat = d.TowelPickEndsRepeat = d.PileHeightRepeat = 1;
    d.TowelPickFlags[0] = d.TowelPickEnds[0] = 0;
    d.PileHeightSequence[0] = 4;
  }
  if (v >= 24) {
    // Needs no count of its own: there is one value for each end of the drafting repeat.
    for (std::int32_t i = 0; i < d.DraftingRepeat; ++i) d.MissDents[std::size_t(i)] = r_.ReadI32();
  } else if (v >= 11) {
    // The list of versions 11 to 23 has its own count and goes into the content as it stands, not
    // into MissDents. An empty list becomes one zero, the same as in files that have none.
    const std::int32_t n = r_.ReadI32();
    if (n > MaxSequenceEntries) r_.Fail("miss-dent list too long");
    if (n < 1) {
      c.OldMissDents.assign(1, 0);
    } else {
      auto list = r_.ReadSpan(std::size_t(n));
      c.OldMissDents.assign(list.begin(), list.end());
    }
  } else {
    c.OldMissDents.assign(1, 0);
  }
  if (d.JacquardMode) {
    if (v >= 30) {
      d.SelvedgeWeaveRepeat = ReadRepeat("selvedge weave repeat");
      r_.ReadBytes(d.SelvedgeWeaveSequence.data(), std::size_t(d.SelvedgeWeaveRepeat));
      CheckIndices(d.SelvedgeWeaveSequence.data(), d.SelvedgeWeaveRepeat, int(d.SelvedgeWeaves.size()), "selvedge weave");
    } else if (v >= 11) {
      d.SelvedgeWeaveRepeat = 1;
      d.SelvedgeWeaveSequence[0] = 0;
    }
  }
}

// Looks for a yarn file in steps and returns the first path that exists. Newer files give full
// paths, tried as they stand and then with the stored folders exchanged for the defaults; older
// ones give names relative to the fabric's folder. LocateStoredFile then gets the four folders,
// the defaults first. If nothing is found the path comes back unchanged, and the caller's own test
// notices that.
std::string TFabricFileReader::ResolveYarnPath(const TFabricDocument& d, const std::string& path) const {
  const std::string defaults = JoinPath(env_.DefaultYarnFolder, env_.DefaultYarnSubFolder);
  std::vector<std::string> folders = {defaults, MapWindowsPath(env_.DefaultYarnFolder), JoinPath(d.YarnFolder, d.YarnSubFolder),
                                      MapWindowsPath(d.YarnFolder)};
  if (v_ >= 24) {
    // Full paths: the path itself, then with the stored yarn folders replaced by the default ones.
    if (FileExists(MapWindowsPath(path))) return MapWindowsPath(path);
    const std::string stored = storedFolder_ + "\\" + storedSubFolder_;
    if (!storedFolder_.empty() && path.find(stored) != std::string::npos) {
      std::string replaced = path;
      const std::string by = env_.DefaultYarnFolder + "\\" + env_.DefaultYarnSubFolder;
      // The search goes on behind the inserted text. If the default folders contain the stored
      // ones, as X\Y\A contains Y\A, a search from the same place would find them again without
      // end.
      for (std::size_t at = replaced.find(stored); at != std::string::npos; at = replaced.find(stored, at + by.size()))
        replaced.replace(at, stored.size(), by);
      if (FileExists(MapWindowsPath(replaced))) return MapWindowsPath(replaced);
    }
  } else {
    // Names relative to the fabric's yarn folder.
    const std::string inFolder = JoinPath(d.YarnFolder, path);
    if (!d.YarnFolder.empty() && FileExists(inFolder)) return inFolder;
  }
  if (auto found = LocateStoredFile(path, folders)) return *found;
  return path;
}

// Reads one yarn, either a virtual one described in the file or the name of a yarn file. A virtual
// yarn is only queued here, a yarn file is loaded at once. A yarn file that is missing or can't be
// loaded adds a warning and doesn't refuse the fabric.
void TFabricFileReader::ReadYarnEntry(TFabricDocument& d, TFabricFileContent& c, TParamYarnImage& record,
                                      std::string& name, TColor& colour, TColor* firstColourway) {
  bool isVirtual = false;
  if (v_ >= 27) {
    isVirtual = r_.ReadU8() != 0;
    if (isVirtual) ReadVirtualYarn(record, r_);
  }
  const std::string path = TrimRight(r_.ReadAnsiString());
  if (isVirtual) {
    name = path;
    // The queue keeps pointers into the document's own tables, so these must stay where they are
    // until MakeCardAndYarns has run.
    yarnsToBuild_.push_back({&record, &colour, firstColourway});
    return;
  }
  record.IsVirtual = false;
  name = path;
  // Each way out for a file yarn goes through here, so the first colourway's colour is passed on
  // even when no yarn was loaded.
  const auto done = [&] {
    if (firstColourway) *firstColourway = colour;
  };
  // An empty name means that no yarn was chosen and gives no warning.
  if (path.empty()) return done();
  name = ResolveYarnPath(d, path);
  if (!FileExists(name)) {
    c.Warnings.push_back(FillPlaceholders(FileText("YarnFileNotFound"), {name}));
    return done();
  }
  bool reported = false;
  // A copy, so that the Report hook can be replaced for this yarn alone. The hook refers to local
  // variables and is good only during this call.
  TYarnContext yarns = env_.Yarns;
  yarns.Report = [&](const std::string& text) {
    c.Warnings.push_back(text + " (" + name + ")");
    reported = true;
  };
  // Only a regular yarn file of a sane size is opened; the parser checks its signature.
  if (!LoadYarnFile(name, record, colour, yarns) && !reported)
    c.Warnings.push_back(ComposeFileText({"IDS_1096"}) + " (" + name + ")");
  done();
}

void TFabricFileReader::MakeCardAndYarns(TFabricDocument& d) {
  // Both are taken out of the members first, so a second call, as from the fault handling in Read,
  // finds nothing to do twice.
  const std::optional<TPackedCard> card = std::exchange(packedCard_, std::nullopt);
  const std::vector<TYarnToBuild> yarns = std::exchange(yarnsToBuild_, {});
  // Each yarn's picture is its own record's and the same on any thread: the
  // card, meanwhile, goes to rows that nothing else touches.
  const auto build = [&] {
    for (const auto& y : yarns) {
      BuildVirtualYarnImages(*y.Record, *y.Colour, env_.Yarns);
      // Copied after the build, since a virtual yarn's colour comes from building it; the design
      // parts later take it from there.
      if (y.FirstColourway) *y.FirstColourway = *y.Colour;
    }
  };
  if (!card) return build();
  // What the yarns have to say (a picture that could not be made) is said
  // here, on the caller's thread, once they are built.
  TKeptMessages said;
  // The job works on local objects of this function, the yarn list and the kept messages, so it
  // has to be waited for before any way out.
  TBackgroundJob beside;
  if (!yarns.empty())
    beside.Start(
        [&] {
          TThreadUserInterface here(said);
          build();
        },
        env_.Workers > 1);
  std::exception_ptr cardFault;
  try {
    // Inflated on the caller's thread while the yarns may be in work on the other one.
    d.WeaveMatrix = InflateWeaveMatrix(*card, {}, std::move(cardRows_));
  } catch (...) {
    // Held back instead of thrown at once, because the job may still be writing to the document's
    // yarn records.
    cardFault = std::current_exception();
  }
  const std::exception_ptr yarnFault = beside.WaitQuietly();
  said.ShowKept();
  // The kept messages are shown before either fault goes out. If both card and yarns failed, the
  // card's fault is the one reported, as the card stands first in the file.
  if (cardFault) std::rethrow_exception(cardFault);
  if (yarnFault) std::rethrow_exception(yarnFault);
}

void TFabricFileReader::ReadColourwaysAndYarns(TFabricDocument& d, TFabricFileContent& c) {
  const int v = v_;
  for (auto& row : d.BlanketCellNames) row.fill(std::string());
  for (auto& ways : d.WarpYarnFiles) ways.fill(std::string());
  for (auto& ways : d.WeftYarnFiles) ways.fill(std::string());
  // Version 1 has neither names nor yarns, so the cleared tables are its result.
  if (v < 2) return;
  const std::int32_t n = d.ColourwayCount;
  for (std::int32_t i = 0; i < n; ++i) {
    d.ColourwayWarpNames[std::size_t(i)] = r_.ReadAnsiString();
    if (v >= 25) {
      d.ColourwayWeftNames[std::size_t(i)] = r_.ReadAnsiString();
    } else {
      // Before version 25 a colourway has one name, which serves warp, weft and the blanket cell
      // where the two meet. With three colourways cells 0-0, 1-1 and 2-2 are named and the other
      // six stay empty.
      d.ColourwayWeftNames[std::size_t(i)] = d.ColourwayWarpNames[std::size_t(i)];
      d.BlanketCellNames[std::size_t(i)][std::size_t(i)] = d.ColourwayWarpNames[std::size_t(i)];
    }
  }
  if (v >= 25)
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < n; ++j) d.BlanketCellNames[std::size_t(i)][std::size_t(j)] = r_.ReadAnsiString();
  // All warp yarns of all colourways come before the first weft yarn. Only colourway 0 hands on a
  // pointer to the document's main colours, the others pass null.
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t k = 0; k < d.WarpColourCount; ++k) {
      TColor& colour = d.ColourwayWarpColours[std::size_t(j)][std::size_t(k)];
      ReadYarnEntry(d, c, d.WarpYarnParams[std::size_t(j)][std::size_t(k)], d.WarpYarnFiles[std::size_t(j)][std::size_t(k)], colour,
                    j == 0 ? &d.WarpColours[std::size_t(k)] : nullptr);
    }
    // The warp takes progress from 40 to 60 and the weft from 60 to 80: with four colourways the
    // warp reports 45, 50, 55 and 60.
    Progress(40 + 20 * (j + 1) / n);
  }
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t k = 0; k < d.WeftColourCount; ++k) {
      TColor& colour = d.ColourwayWeftColours[std::size_t(j)][std::size_t(k)];
      ReadYarnEntry(d, c, d.WeftYarnParams[std::size_t(j)][std::size_t(k)], d.WeftYarnFiles[std::size_t(j)][std::size_t(k)], colour,
                    j == 0 ? &d.WeftColours[std::size_t(k)] : nullptr);
    }
    Progress(60 + 20 * (j + 1) / n);
  }
}

void TFabricFileReader::ReadDesignParts(TFabricDocument& d) {
  // These files don't have the flag byte read next, so the return must come before it.
  if (!d.JacquardMode || v_ < 6) return;
  if (r_.ReadU8() == 0) return;
  // The parts can't be skipped: any fault inside them refuses the file.
  try {
    // Both parts are parsed into objects of their own and applied only when both are complete, so
    // a fault in the second doesn't leave the first in the document.
    auto mec = std::make_unique<TPointPaperPart>();
    if (!ReadMecPart(r_, *mec, d)) r_.Fail("point-paper part without its head");
    auto lisage = std::make_unique<TLisagePart>();
    ReadLisagePart(r_, *lisage);
    ApplyPointPaper(d, std::move(*mec));
    ApplyLisage(d, std::move(*lisage));
    d.FinalWeaveMap.reset();
    // The number of pattern pairs isn't stored but follows from the design's colours, so the parts
    // must be applied first. Without a design it is 0 and no pattern is read.
    const int colours = RasterHoldsData(d.DesignImage.get()) ? d.DesignImage->ColorCount() : 0;
    if (colours > MaxDesignColours) r_.Fail("design colour count out of range");
    if (v_ >= 17) {
      auto pattern = [&](std::array<std::int32_t, MaxJacquardLayers>& row, std::int32_t& length) {
        length = r_.ReadI32();
        if (length < 0 || length > MaxJacquardLayers) r_.Fail("colour pattern of a bad length");
        for (std::int32_t i = 0; i < length; ++i) row[std::size_t(i)] = r_.ReadI32();
      };
      // Each colour has its warp pattern and then its weft pattern, both with their own length,
      // which may be 0.
      for (int k = 0; k < colours; ++k) {
        pattern(d.DesignColourWarpPatterns[std::size_t(k)], d.DesignColourWarpPatternLengths[std::size_t(k)]);
        pattern(d.DesignColourWeftPatterns[std::size_t(k)], d.DesignColourWeftPatternLengths[std::size_t(k)]);
      }
    } else {
      // Older files get patterns of one entry, 0, for all colours.
      d.DesignColourWarpPatternLengths.fill(1);
      d.DesignColourWeftPatternLengths.fill(1);
      for (auto& row : d.DesignColourWarpPatterns) row[0] = 0;
      for (auto& row : d.DesignColourWeftPatterns) row[0] = 0;
    }
    if (v_ >= 22) {
      d.WarpPriority = r_.ReadI32();
      d.WeftPriority = r_.ReadI32();
    } else {
      d.WarpPriority = d.WeftPriority = 0;
    }
  } catch (const ERefusedValue& e) {
    Refuse({{e.Key.empty() ? std::string("IDS_1156") : e.Key}, {"IDS_1156"}});
  } catch (const EWeaveError&) {
    Refuse({{"IDS_1156"}});
  }
}

void TFabricFileReader::ReadClosingItems(TFabricDocument& d, TFabricFileContent& c) {
  const int v = v_;
  if (v >= 8) {
    auto mixer = std::make_shared<TZBitmap>();
    try {
      mixer->LoadFromStream(r_, mmMemory);
    } catch (const EStreamError&) {
      // Passed on untouched and caught first, so that only other faults of the picture are turned
      // into a failure of the reader below.
      throw;
    } catch (const EWeaveError& e) {
      r_.Fail(std::string("bad mixer picture: ") + e.what());
    }
    d.MixerImage = std::move(mixer);
    // Only versions 8 to 19 store this value, directly behind the mixer picture.
    if (v <= 19) c.NoWeftColour = r_.ReadI32();
  }
  if (v >= 13) {
    // Reads one selvedge: denting, colours and, for a dobby fabric only, the shafts. A side
    // without ends has no bytes in the file. The ends were bounded when the counts were read.
    auto selvedge = [&](std::int32_t ends, auto& denting, auto& colours, auto& drafting) {
      if (ends <= 0) return;
      r_.ReadBytes(denting.data(), std::size_t(ends));
      r_.ReadBytes(colours.data(), std::size_t(ends));
      CheckIndices(colours.data(), ends, MaxColourSlots, "selvedge colour");
      if (!d.JacquardMode)
        for (std::int32_t i = 0; i < ends; ++i) drafting[std::size_t(i)] = r_.ReadI32();
    };
    selvedge(d.LeftSelvedgeEnds, d.LeftSelvedgeDenting, d.LeftSelvedgeColours, d.LeftSelvedgeDrafting);
    selvedge(d.RightSelvedgeEnds, d.RightSelvedgeDenting, d.RightSelvedgeColours, d.RightSelvedgeDrafting);
  } else {
    // Without selvedge data the counts read earlier are dropped and the body takes all ends: a
    // total of 1000 with 40 on each side goes from 920 body ends to 1000.
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    d.BodyEnds = d.TotalEnds;
  }
  if (v >= 19)
    for (std::int32_t i = 0; i < d.ColourwayCount; ++i) {
      r_.ReadBytes(d.ColourwayCareCodes[std::size_t(i)].data(), 5);
      // Stored as text from version 21 and as a 32-bit number in versions 19 and 20.
      d.ColourwayBarcodes[std::size_t(i)] = v >= 21 ? r_.ReadAnsiString() : std::to_string(r_.ReadI32());
    }
  if (v >= 23) {
    ReadFabricOptions(r_, v, c.Options);
  } else {
    // Set back to the defaults, so options already in the content don't survive an older file.
    c.Options = TFabricOptions{};
  }
  if (v >= 27) {
    // Covers 16 slots, a warp and a weft flag in turn; the slots above keep what
    // ReadWeaveAndSequences gave them.
    for (int k = 0; k < 16; ++k) {
      d.CrinkleWarpColours[std::size_t(k)] = r_.ReadBool();
      d.CrinkleWeftColours[std::size_t(k)] = r_.ReadBool();
    }
  } else {
    for (int k = 0; k < 16; ++k) d.CrinkleWarpColours[std::size_t(k)] = d.CrinkleWeftColours[std::size_t(k)] = true;
  }
}
