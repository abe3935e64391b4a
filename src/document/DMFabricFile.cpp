// Opening and saving fabric files: the checks and questions before a save,
// the preview pictures, the atomic write, and on reading the swap of the
// fresh document with what follows it (old miss-dent lists, refills, colour
// counts, undo snapshot, window updates).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "document/DM.h"
#include "document/formats/FabricFileReader.h"
#include "document/formats/FabricFileWriter.h"
#include "document/formats/FileTexts.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"

namespace {

// A fabric file is a few megabytes; refuse anything absurd before reading it.
constexpr std::uint64_t MaxFabricFileBytes = std::uint64_t(1) << 31;

constexpr int PreviewSize = 123;
constexpr int ThumbnailSize = 32;

// Box-filtered resampling of a 32-bit picture into another: each target
// pixel is the area-weighted mean of the source pixels it covers.
void StretchHighQuality(const TDibImage& src, TDibImage& dst) {
  const int sw = src.GetWidth(), sh = src.GetHeight(), dw = dst.GetWidth(), dh = dst.GetHeight();
  // With an empty picture on either side, or fewer than 3 bytes a pixel, dst keeps what it held
  // and no error is raised.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int srcBytes = src.GetBitCount() / 8, dstBytes = dst.GetBitCount() / 8;
  if (srcBytes < 3 || dstBytes < 3) return;
  // fx and fy are source pixels per target pixel. For 400 columns shrunk to 123, fx is about
  // 3.252, so target pixel 1 covers 3.252 to 6.504: 0.748 of column 3, columns 4 and 5 whole, and
  // 0.504 of column 6. Below 1 the same code enlarges, and most target pixels then lie inside one
  // source pixel.
  const double fx = double(sw) / dw, fy = double(sh) / dh;
  for (int y = 0; y < dh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    std::uint8_t* out = dst.GetScanLine(y);
    for (int x = 0; x < dw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double sum[3] = {}, area = 0;
      for (int sy = int(y0); sy < sh && sy < y1; ++sy) {
        const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
        const std::uint8_t* row = src.GetScanLine(sy);
        for (int sx = int(x0); sx < sw && sx < x1; ++sx) {
          const double wgt = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
          for (int c = 0; c < 3; ++c) sum[c] += wgt * row[sx * srcBytes + c];
          area += wgt;
        }
      }
      // Dividing by the weights really summed, not by fx * fy, keeps the mean right where rounding
      // cuts a source pixel off at the border. A mean of bytes cannot pass 255, so the cast loses
      // nothing.
      for (int c = 0; c < 3; ++c) out[x * dstBytes + c] = std::uint8_t(area > 0 ? std::lround(sum[c] / area) : 0);
      if (dstBytes == 4) out[x * 4 + 3] = 255;
    }
  }
}

// The folded corner of a thumbnail: white above the diagonal of the top
// right 8 x 8 pixels, blue on and below it.
void DrawCornerMark(TDibImage& thumb) {
  const int w = thumb.GetWidth(), bytes = thumb.GetBitCount() / 8;
  for (int y = 0; y < 8 && y < thumb.GetHeight(); ++y) {
    std::uint8_t* row = thumb.GetScanLine(y);
    // A picture narrower than 8 pixels starts at a negative x; those columns are skipped below.
    for (int x = w - 8; x < w; ++x) {
      if (x < 0) continue;
      // In row 0 only the leftmost of the 8 pixels is blue, and in row 7 all of them are, because
      // the offset never exceeds 7.
      const bool white = x - (w - 8) > y;
      std::uint8_t* p = row + x * bytes;
      p[0] = white ? 0xFF : 0xE3;  // blue, green, red of 0xE39751
      p[1] = white ? 0xFF : 0x97;
      p[2] = white ? 0xFF : 0x51;
    }
  }
}

// The built-in pictures of a save without a preview: a grey plain weave.
std::shared_ptr<TDibImage> DefaultPicture(int size) {
  auto dib = std::make_shared<TDibImage>();
  CreateDib24(*dib, size, size);
  for (int y = 0; y < size; ++y) {
    std::uint8_t* row = dib->GetScanLine(y);
    // Squares of 4 x 4 pixels alternate between the two greys; the three colour bytes are equal,
    // so their order does not matter.
    for (int x = 0; x < size; ++x) std::memset(row + 3 * x, ((x / 4 + y / 4) % 2) ? 0xC0 : 0xE0, 3);
  }
  return dib;
}

std::shared_ptr<TDibImage> Copy24(const TDibImage& src) {
  auto dib = std::make_shared<TDibImage>();
  // The null result tells MakeFilePictures to fall back to the default pictures.
  if (!CreateDib24(*dib, src.GetWidth(), src.GetHeight())) return nullptr;
  std::vector<std::uint8_t> rgb(std::size_t(src.GetWidth()) * 3);
  for (int y = 0; y < src.GetHeight(); ++y) {
    src.RowToRgb24(y, rgb.data());
    std::memcpy(dib->GetScanLine(y), rgb.data(), rgb.size());
  }
  return dib;
}

// Records never written are default ones: nothing to do for them.
template <class F>
void ForEachYarn(TFabricDocument& d, F f) {
  for (int c = 0; c < MaxColourways; ++c)
    for (std::size_t k = 0; k < std::size_t(MaxColourSlots); ++k)
      for (auto* row : {&d.WarpYarnParams[std::size_t(c)], &d.WeftYarnParams[std::size_t(c)]})
        if (row->Holds(k)) f(c, (*row)[k]);
}

// The start-up document, made once: a read starts from a copy of it.
const TFabricDocument& StartupDocument() {
  // Built on the first call and const from then on, so each caller must copy it before changing
  // anything.
  static const TFabricDocument startup(0x5EED);
  return startup;
}

}  // namespace

// Hands out a document in the start-up state and gives up ownership: spareDocument_ is null
// afterwards. LoadFabricFile has to put a document back on each way out, the half-read one after a
// refusal or the replaced one after success, or the next load allocates anew.
std::unique_ptr<TFabricDocument> TDM::TakeSpareDocument() {
  if (!spareDocument_) return std::make_unique<TFabricDocument>(StartupDocument());
  // Copied into the storage it has: nothing big is allocated again.
  *spareDocument_ = StartupDocument();
  return std::move(spareDocument_);
}

// The counterpart of TakeSpareDocument for changes to the open fabric: the copy can be altered
// aside and then handed to CommitDocument, or dropped without a trace in the open document.
std::unique_ptr<TFabricDocument> TDM::CopyOfDocument() {
  if (!spareDocument_) return std::make_unique<TFabricDocument>(Doc());
  *spareDocument_ = Doc();
  return std::move(spareDocument_);
}

// The document that was open becomes the spare, so its storage serves the next copy.
void TDM::CommitDocument(std::unique_ptr<TFabricDocument> fresh) { spareDocument_ = ReplaceDocument(std::move(fresh)); }

TFabricFileEnvironment TDM::FabricFileEnvironment() const {
  TFabricFileEnvironment env;
  env.DefaultYarnFolder = Settings.DefaultYarnFolder;
  env.DefaultYarnSubFolder = Settings.DefaultYarnSubFolder;
  env.IgnoredFolder = Settings.IgnoredFolder;
  env.Yarns = YarnContext();
  env.ColourToLab = ColourToLab;
  // Each call draws a new seed, so two reads of the same file do not share one.
  env.ColourSeed = std::random_device{}();
  env.Workers = Settings.ThreadCount;
  return env;
}

// Everything is read into a content object aside. The open fabric stays as it is until TakeFabric
// swaps the documents, so a refused file costs the user nothing but a message.
bool TDM::LoadFabricFile(const std::string& fileName) {
  ClearLoadWarnings();
  auto bytes = ReadFileBytes(fileName, MaxFabricFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxFabricFileBytes));
    return false;
  }
  TBusyCursor busy;
  auto content = std::make_unique<TFabricFileContent>();
  content->Options = FabricOptions;
  // The spare is the fabric opened before the current one: its card's rows take the new card.
  if (spareDocument_) content->CardRows = std::move(spareDocument_->WeaveMatrix);
  // Has to follow the move of the card rows, since TakeSpareDocument overwrites the spare with the
  // start-up state and then gives it away.
  content->Doc = TakeSpareDocument();
  try {
    TFabricFileEnvironment env = FabricFileEnvironment();
    env.Progress = [this](int percent) { SetProgress(percent); };
    TFabricFileReader reader(*bytes, env);
    reader.Read(*content);
  } catch (const EFabricFileRefused& e) {
    // The half-read document goes back as the spare. What it holds does not matter, as
    // TakeSpareDocument and CopyOfDocument both assign over it before handing it out.
    spareDocument_ = std::move(content->Doc);
    ResetProgress();
    for (const auto& m : e.Messages) ShowFileMessage(NamingFile(m, fileName));
    return false;
  } catch (const std::exception&) {
    // A picture or raster that could not be made: the file is refused like a damaged one.
    spareDocument_ = std::move(content->Doc);
    ResetProgress();
    ShowFileMessage(NamingFile({"IDS_1137"}, fileName));
    return false;
  }
  TakeFabric(*content, fileName);
  return true;
}

// Makes a completely read fabric the open one. Nothing in here can go back to the old fabric, so
// it must be called only once the reader has finished without an exception.
void TDM::TakeFabric(TFabricFileContent& c, const std::string& fileName) {
  // Windows go first, so that none still shows the old fabric while the document changes under it.
  Notify([](IFabricObserver& o) { o.CloseFabricWindows(); });
  c.Doc->FabricFileName = ExtractFileName(fileName);
  c.Doc->FabricFilePath = fileName;
  // The old document is kept in a local until the new fabric has its yarn pictures; only then are
  // the old picture files deleted and the document handed on as the spare.
  std::unique_ptr<TFabricDocument> old = ReplaceDocument(std::move(c.Doc));
  FinishLoadedFabric(c);
  BuildMissingYarnPictures();
  // The old fabric's swapped-out yarn pictures go with it.
  ForEachYarn(*old, [](int, TParamYarnImage& y) { DeleteYarnPictureFiles(y); });
  spareDocument_ = std::move(old);
  FabricOptions = c.Options;
  ShowFabricOptions();
  LoadedThumbnail = c.Thumbnail;
  LoadedPreviewPicture = c.Preview;
  WeftBreakDisabled = false;
  // The folder note is written only if the file carried one and the default yarn folder is there;
  // the folder is not created for it.
  if (c.StoredYarnFolder && DirectoryExists(Settings.DefaultYarnFolder))
    WriteFileAtomic(IncludeTrailingSlash(Settings.DefaultYarnFolder) + "folder.txt", *c.StoredYarnFolder + "\n");
  // Notes are shown one by one right here, while warnings are collected and appear together in
  // ShowLoadWarnings at the end.
  for (const auto& note : c.Notes) ShowFileMessage(note);
  for (const auto& w : c.Warnings) AddLoadWarning(w);
  const bool jacquard = Doc().JacquardMode;
  // The steps above change the document after it was read; clearing the flag after them makes a
  // just opened fabric count as unmodified.
  SetModified(false);
  Notify([&](IFabricObserver& o) {
    o.FabricFileOpened(fileName, jacquard);
    o.RepaintColourBox();
  });
  ResetProgress();
  ShowLoadWarnings();
}

// Works on Doc(), so the fresh document must already have been swapped in. The order matters: old
// content is converted first, then the sequences are repeated, and the colour counts and densities
// are taken from the result.
void TDM::FinishLoadedFabric(const TFabricFileContent& c) {
  auto& d = Doc();
  // A negative value means the file names no such colour.
  if (c.NoWeftColour >= 0) SetColourToNoWeft(c.NoWeftColour);
  if (c.Version < 10) DeriveRegulatorFlags();
  NormalizeRegulatorSequence();
  if (c.Version < 24) ConvertOldMissDents(c.OldMissDents);
  RepeatAllSequences();
  SetWarpColourCount(CountWarpColoursUsed());
  SetWeftColourCount(CountWeftColoursUsed());
  UpdateWarpDensity();
  UpdateWeftDensities();
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = 0;
  if (d.TowelMode) BuildTowelPileMarks();
  else d.TowelPileMarks.clear();
  // Comes last, so the snapshot holds the converted fabric and an undo cannot bring back its
  // unconverted state.
  TakeUndoSnapshot();
}

// Looks into a file without touching the open document. count is set only when true is returned.
bool TDM::ReadFabricFileColourwayCount(std::int32_t& count, const std::string& fileName) {
  auto bytes = ReadFileBytes(fileName, MaxFabricFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxFabricFileBytes));
    return false;
  }
  try {
    TFabricFileEnvironment env = FabricFileEnvironment();
    TFabricFileReader reader(*bytes, env);
    count = reader.ReadColourwayCount();
    return true;
  } catch (const EFabricFileRefused& e) {
    for (const auto& m : e.Messages) ShowFileMessage(NamingFile(m, fileName));
    return false;
  }
}

void TDM::SetColourToNoWeft(std::int32_t colour) {
  auto& d = Doc();
  // The clamp keeps a negative or oversized repeat inside the array. Only the repeat itself is
  // changed here; FinishLoadedFabric repeats the sequences afterwards.
  for (std::int32_t i = 0; i < std::clamp(d.WeftRepeat, 0, MaxSequenceEntries); ++i)
    if (d.WeftSequence[std::size_t(i)] == colour) d.WeftSequence[std::size_t(i)] = 255;
}

void TDM::NormalizeRegulatorSequence() {
  auto& d = Doc();
  const std::int32_t r = std::clamp(d.RegulatorRepeat, 1, MaxSequenceEntries);
  // A single 0 inside the repeat is enough to leave the sequence alone: 1 0 1 stays. 1 1 1 has
  // none and becomes a repeat of one entry with the value 0.
  for (std::int32_t i = 0; i < r; ++i)
    if (d.RegulatorSequence[std::size_t(i)] == 0) return;
  d.RegulatorRepeat = 1;
  d.RegulatorSequence[0] = 0;
  d.PickRegulatorValues[0] = 0;
  RepeatRegulator();
}

namespace {

// New columns of a wider drafting repeat repeat the first ones of the card.
void WidenCard(TFabricDocument& d, std::int32_t oldEnds) {
  // DraftingRepeat must already hold the new repeat and oldEnds the previous one. The test for
  // oldEnds below 1 also protects the modulo.
  if (!d.JacquardMode || oldEnds < 1 || d.DraftingRepeat == oldEnds) return;
  for (auto& row : d.WeaveMatrix) {
    std::vector<std::uint8_t> wide(std::size_t(d.DraftingRepeat));
    for (std::int32_t e = 0; e < d.DraftingRepeat; ++e) {
      // Going from 4 to 6 ends, columns 4 and 5 take columns 0 and 1. A row shorter than the old
      // repeat yields 1 for what it lacks.
      std::size_t from = std::size_t(e % oldEnds);
      wide[std::size_t(e)] = from < row.size() ? row[from] : 1;
    }
    row = std::move(wide);
  }
}

}  // namespace

// Turns the dent list of files before version 24 into a number per end. In the list a zero is a
// dent that holds ends and any other value an empty one; MissDents then tells at the last end of a
// dent how many empty dents follow it.
void TDM::ConvertOldMissDents(const std::vector<std::uint8_t>& list) {
  auto& d = Doc();
  RepeatDenting();
  RepeatDrafting();
  RepeatWarpSequence();
  std::int32_t before = d.DraftingRepeat;
  // Drafting and denting are brought to one common length, because the walk below sets the miss
  // dents by end. The card is indexed by drafting end and has to be widened with it.
  d.DraftingRepeat = CommonRepeat(d.DraftingRepeat, d.DentingRepeat);
  WidenCard(d, before);
  d.DentingRepeat = d.DraftingRepeat;
  RepeatDenting();
  RepeatDrafting();
  const std::size_t n = list.size();
  const std::size_t empty = std::size_t(std::count_if(list.begin(), list.end(), [](std::uint8_t b) { return b != 0; }));
  // Without an empty dent there is nothing to spread; the joined repeats stay and MissDents is not
  // written.
  if (n <= 1 || empty == 0) return;
  // Counts the dents in the repeat as one more than the changes of value: 0 0 1 1 has one change
  // and so two dents.
  std::int32_t dents = 1;
  for (std::int32_t i = 1; i < d.DentingRepeat; ++i)
    if (d.Denting[std::size_t(i)] != d.Denting[std::size_t(i - 1)]) ++dents;
  before = d.DraftingRepeat;
  // The walk below reads one end past the repeat: keep it inside the array.
  std::int64_t spread = std::int64_t(CommonRepeat(std::int32_t(n - empty), dents)) * d.DraftingRepeat / dents;
  // Five list entries with 2 empty leave 3 filled dents. If the repeat has 4 ends in 2 dents, the
  // common repeat of 3 and 2 is 6 dents, or 6 * 4 / 2 = 12 ends. The result is held to the body's
  // ends, and the product is formed in 64 bits before that.
  spread = std::min<std::int64_t>({spread, std::max(d.BodyEnds, 1), MaxSequenceEntries - 1});
  d.DraftingRepeat = std::int32_t(std::max<std::int64_t>(spread, 1));
  WidenCard(d, before);
  d.DentingRepeat = d.DraftingRepeat;
  RepeatDenting();
  RepeatDrafting();
  // p is the place in the list, taken modulo n. With the list 0 0 1 1 and the denting 0 0 1 1 0,
  // end 1 closes a dent and moves p to 1, a filled one, so its count is 0. End 3 moves p to 2,
  // steps over two empty dents and stops at the wrapped zero: its count is 2.
  std::size_t p = 0;
  for (std::int32_t i = 0; i < d.DentingRepeat; ++i) {
    std::int32_t count = 0;
    if (d.Denting[std::size_t(i + 1)] != d.Denting[std::size_t(i)]) {
      ++p;
      // The limit on count ends the loop for a list that holds no zero at all.
      while (list[p % n] != 0 && std::size_t(count) < n) {
        ++p;
        ++count;
      }
    }
    d.MissDents[std::size_t(i)] = count;
  }
  RepeatDenting();
}

// Marks where a pile group begins, for every second end only. A group runs from a flagged pick to
// the next pick with an end mark, or to the last pick if there is none, and its mark goes on the
// first pick.
void TDM::BuildTowelPileMarks() {
  auto& d = Doc();
  const std::int32_t picks = std::max(d.PegPlanPicks, 0), ends = std::max(d.DraftingRepeat, 0);
  d.TowelPileMarks.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(ends), 0));
  // At least 1, because both are used as divisors of a modulo.
  const std::int32_t flagsRepeat = std::max(d.TowelPickFlagsRepeat, 1), endsRepeat = std::max(d.TowelPickEndsRepeat, 1);
  for (std::int32_t i = 1; i < ends; i += 2) {
    std::int32_t p = 0;
    while (p < picks) {
      if (!d.TowelPickFlags[std::size_t(p % flagsRepeat)]) {
        ++p;
        continue;
      }
      std::int32_t e = p;
      while (e < picks - 1 && !d.TowelPickEnds[std::size_t(e % endsRepeat)]) ++e;
      std::int32_t raised = 0;
      for (std::int32_t q = p; q <= e; ++q) raised += d.WeavePoint(i, q) == 0 ? 1 : 0;
      // More than half of the group's picks must have weave point 0: 2 of 3 are needed, and 3 of
      // 4, as 2 of 4 is not more than half.
      if (raised > (e - p + 1) / 2) d.TowelPileMarks[std::size_t(p)][std::size_t(i)] = 1;
      // The search resumes behind the group, so a flag inside it does not open another.
      p = e + 1;
    }
  }
}

void TDM::ResetFabricOptions() {
  FabricOptions = TFabricOptions{};
  ShowFabricOptions();
}

void TDM::ShowFabricOptions() {
  Notify([this](IFabricObserver& o) { o.ShowFabricOptions(FabricOptions); });
}

void TDM::BuildDrawdownPreview() {
  auto& d = Doc();
  // A small repeat is still drawn over 400 threads and a large one is cut at 800. With 120 warp
  // and 1000 weft threads the result is 400 and 800, and n is 800.
  const std::int32_t n1 = std::clamp(std::max(d.DraftingRepeat, d.WarpRepeat), 400, 800);
  const std::int32_t n2 = std::clamp(std::max(d.PegPlanPicks, d.WeftRepeat), 400, 800);
  const std::int32_t n = std::max(n1, n2);
  // One pixel per dent across the first n ends.
  std::int32_t size = 1;
  for (std::int32_t i = 1; i < n; ++i)
    if (DentingAt(d, i) != DentingAt(d, i - 1)) ++size;
  TDibImage drawdown;
  DrawColourDrawdown(drawdown, size, 0, size);
  auto preview = std::make_shared<TDibImage>();
  // SaveFabricFile catches this and goes on without a preview. FabricPreviewPicture is replaced
  // only at the end, so a failure leaves the earlier picture for the caller to drop.
  if (!drawdown.IsValid() || !CreateDib32(*preview, PreviewSize, PreviewSize))
    throw EWeaveError("drawdown preview could not be made");
  StretchHighQuality(drawdown, *preview);
  FabricPreviewPicture = std::move(preview);
}

// Sets both pictures, and always as a pair: if either cannot be made from the preview, both become
// default pictures, so the two never show different things.
void TDM::MakeFilePictures(std::shared_ptr<TDibImage>& thumbnail, std::shared_ptr<TDibImage>& preview) const {
  thumbnail.reset();
  preview.reset();
  if (FabricPreviewPicture && FabricPreviewPicture->IsValid()) {
    thumbnail = std::make_shared<TDibImage>();
    if (CreateDib24(*thumbnail, ThumbnailSize, ThumbnailSize)) {
      StretchHighQuality(*FabricPreviewPicture, *thumbnail);
      DrawCornerMark(*thumbnail);
      preview = Copy24(*FabricPreviewPicture);
    }
  }
  if (!thumbnail || !preview) {
    thumbnail = DefaultPicture(ThumbnailSize);
    preview = DefaultPicture(PreviewSize);
  }
}

// Questions come first, then the preview, then the file is composed in memory and written in one
// step. Each refusal returns false after a message.
bool TDM::SaveFabricFile(const std::string& fileName) {
  auto& d = Doc();
  const std::string shortName = ExtractFileName(fileName);
  if (fileName.empty()) {
    ShowFileMessage({"IDS_1124"});
    return false;
  }
  if (!CheckFabricConformity()) {
    TAnswer a = UI().Ask(ComposeFileText({"IDS_1114", shortName, "IDS_1115"}), TMsgButtons::YesNo);
    if (a != TAnswer::Yes) {
      ShowFileMessage({"IDS_1116", shortName, "IDS_1117"});
      return false;
    }
  }
  if (Settings.HarnessCodeEnabled && !d.JacquardMode) {
    const std::string harness = HarnessFileName();
    try {
      if (FileExists(harness)) {
        if (!HarnessFileMatches(harness)) {
          TAnswer a = UI().Ask(ComposeFileText({"IDS_1121", ExtractFileName(harness), "IDS_1122"}), TMsgButtons::YesNo);
          // Refusing to overwrite a differing harness file stops the whole save, whereas declining
          // to create a new one below just goes on without it.
          if (a != TAnswer::Yes) {
            ShowFileMessage({"IDS_1123"});
            return false;
          }
          SaveHarnessFile(harness);
        }
      } else if (UI().Ask(ComposeFileText({"IDS_1119", d.ArticleTexts[1], "IDS_1120"}), TMsgButtons::YesNo) == TAnswer::Yes) {
        SaveHarnessFile(harness);
      }
    } catch (const EFileError&) {
      ShowFileMessage({"IDS_1125", harness, "IDS_1126"});
      return false;
    }
  }
  if (d.JacquardMode && AskClearFinalWeave) AskClearFinalWeave();
  TBusyCursor busy;
  // Must precede the preview and the writer, which both work from the document as it stands here.
  if (d.JacquardMode) d.ShaftCount = 0;
  else ComposeWeaveMatrix();

  {
    // High-quality resampling is off only while the preview is made; the guard puts the user's
    // setting back on any way out of the block.
    const bool quality = HighQualityResampling;
    HighQualityResampling = false;
    auto restore = MakeScopeGuard([&] { HighQualityResampling = quality; });
    // A failed drawdown does not stop the save: the preview is emptied and MakeFilePictures puts
    // the default pictures in its place.
    auto drawdown = [&] {
      try {
        BuildDrawdownPreview();
      } catch (const std::exception&) {
        FabricPreviewPicture.reset();
        ShowFileMessage({"IDS_1128"});
      }
    };
    if (SaveWithoutSimulationPreview || !SimulatePreview) {
      FabricPreviewPicture.reset();
      drawdown();
    } else {
      const bool quiet = QuietYarnPictureErrors;
      QuietYarnPictureErrors = true;
      auto loud = MakeScopeGuard([&] { QuietYarnPictureErrors = quiet; });
      // No simulation picture (a yarn without picture, a refused fabric):
      // the drawdown, never a preview left from another fabric.
      try {
        if (auto picture = SimulatePreview()) FabricPreviewPicture = std::move(picture);
        else drawdown();
      } catch (const std::exception&) {
        drawdown();
      }
    }
  }

  std::shared_ptr<TDibImage> thumbnail, preview;
  MakeFilePictures(thumbnail, preview);
  TBytes file;
  try {
    TFabricFileWriter writer(d, FabricOptions);
    writer.Progress = [this](int percent) { SetProgress(percent); };
    // The complete file is built in memory, so an exception here leaves the file on disk
    // untouched.
    file = writer.Write(*thumbnail, *preview);
  } catch (const std::exception&) {
    ResetProgress();
    ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  if (!WriteFileAtomic(fileName, file)) {
    ResetProgress();
    // An existing file that was not replaced says why: a read-only one is refused on purpose.
    if (FileExists(fileName)) ShowFileMessage({"IDS_1125", fileName, "IDS_1126", "\n" + LastWriteError()});
    else ShowFileMessage({"IDS_1125", fileName, "IDS_1126"});
    return false;
  }
  // Name, path and modified flag change only after the write succeeded; a failed save leaves the
  // fabric modified and under its former name.
  d.FabricFileName = shortName;
  d.FabricFilePath = fileName;
  SetModified(false);
  Notify([&](IFabricObserver& o) { o.FabricFileSaved(fileName); });
  ResetProgress();
  return true;
}
