// The data module's side of the two foreign imports: the reset copy of the
// open fabric they read into, the refusal of a bad file, and the steps that
// make the read fabric the open one (repetition, weave, undo, redraws).
#include <set>

#include "document/DM.h"
#include "document/formats/ColoradoFile.h"
#include "document/formats/ColorweaveFile.h"
#include "document/formats/FileTexts.h"
#include "platform/Translation.h"
#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// The file's refusal, naming it: a cut file is damaged, a count out of
// range says which.
template <class Read>
bool ForeignRead(const std::string& fileName, Read read) {
  try {
    read();
    return true;
  } catch (const ERefusedValue& e) {
    ShowFileMessage(NamingFile({"IDS_1137", " ", e.what()}, fileName));
  } catch (const EStreamError&) {
    ShowFileMessage(NamingFile({"IDS_1137"}, fileName));
  }
  return false;
}

std::optional<TBytes> ForeignBytes(const std::string& fileName, std::uint64_t maxBytes) {
  auto bytes = ReadFileBytes(fileName, maxBytes);
  if (!bytes) ShowFileMessage(UnreadableFileParts(fileName, maxBytes));
  return bytes;
}

}  // namespace

std::unique_ptr<TFabricDocument> TDM::StartForeignImport(bool clearColourways) {
  auto fresh = CopyOfDocument();
  auto& d = *fresh;
  // The yarns of the first colourway stay with their pictures; the others'
  // pictures and every yarn name go. Their files are deleted only once the
  // import is taken.
  for (int c = 0; c < MaxColourways; ++c)
    for (int k = 0; k < MaxColourSlots; ++k) {
      for (auto* y : {&d.WarpYarnParams[std::size_t(c)][std::size_t(k)], &d.WeftYarnParams[std::size_t(c)][std::size_t(k)]})
        if (c != 0) {
          y->Picture.reset();
          y->PicturePart2.reset();
          y->PicturePart3.reset();
          y->Picture32.reset();
          for (auto& name : y->PictureFiles) name.clear();
        }
      d.WarpYarnFiles[std::size_t(c)][std::size_t(k)].clear();
      d.WeftYarnFiles[std::size_t(c)][std::size_t(k)].clear();
    }
  d.WeaveMatrix.clear();
  d.PegPlan.clear();
  if (clearColourways) d.ColourwayCount = 0;
  d.MissDents.fill(0);
  for (auto& row : d.BlanketCellNames) row.fill(std::string());
  return fresh;
}

void TDM::TakeForeignImport(std::unique_ptr<TFabricDocument> fresh) {
  Notify([](IFabricObserver& o) { o.CloseFabricWindows(); });
  fresh->JacquardMode = false;
  fresh->FabricFilePath.clear();
  fresh->CurrentColourway = fresh->WarpColourway = fresh->WeftColourway = 0;
  CommitDocument(std::move(fresh));
  if (Settings.CompressYarnImages && spareDocument_) {
    // The swapped-out pictures of the colourways the import dropped; the
    // first colourway's are still in use.
    std::set<std::string> kept;
    for (int k = 0; k < MaxColourSlots; ++k)
      for (const auto* y : {&Doc().WarpYarnParams[0][std::size_t(k)], &Doc().WeftYarnParams[0][std::size_t(k)]})
        kept.insert(y->PictureFiles.begin(), y->PictureFiles.end());
    auto& old = *spareDocument_;
    for (int c = 1; c < MaxColourways; ++c)
      for (int k = 0; k < MaxColourSlots; ++k)
        for (auto* y : {&old.WarpYarnParams[std::size_t(c)][std::size_t(k)], &old.WeftYarnParams[std::size_t(c)][std::size_t(k)]}) {
          for (auto& name : y->PictureFiles)
            if (kept.count(name)) name.clear();
          DeleteYarnPictureFiles(*y);
        }
  }
  RepeatImportedSequences();
  ComposeWeaveMatrix();
  TakeUndoSnapshot();
  SetModified(true);
  Notify([](IFabricObserver& o) {
    o.RepaintColourBox();
    o.DrawTissu();
    o.FillLayers();
  });
}

bool TDM::ImportColorweaveFile(const std::string& fileName) {
  auto bytes = ForeignBytes(fileName, MaxColorweaveFileBytes);
  if (!bytes) return false;
  auto fresh = StartForeignImport(true);
  TColorweaveOptions options;
  options.InvertedShafts = Settings.ColorweaveInvertedShafts;
  options.BrevelleVariant = Settings.BrevelleVariant;
  if (!ForeignRead(fileName, [&] { ReadColorweaveFile(*bytes, *fresh, options); })) {
    spareDocument_ = std::move(fresh);
    return false;
  }
  TakeForeignImport(std::move(fresh));
  return true;
}

TFileDialogRequest TDM::ColoradoDialog() {
  TFileDialogRequest request;
  request.Title = FormText("DM", "odColorado.Title", "Importer un fichier Colorado");
  return request;
}

bool TDM::ImportColoradoFile() {
  auto path = UI().AskFileName(ColoradoDialog());
  return path && ImportColoradoFile(*path);
}

bool TDM::ImportColoradoFile(const std::string& fileName) {
  auto bytes = ForeignBytes(fileName, MaxColoradoFileBytes);
  if (!bytes) return false;
  auto fresh = StartForeignImport(false);
  std::vector<TColoradoYarn> yarns;
  if (!ForeignRead(fileName, [&] { yarns = ReadColoradoFile(*bytes, *fresh); })) {
    spareDocument_ = std::move(fresh);
    return false;
  }
  auto& d = *fresh;
  std::string folder = d.YarnFolder.empty() ? Settings.DefaultYarnFolder : MapWindowsPath(d.YarnFolder);
  if (!d.YarnSubFolder.empty()) folder = IncludeTrailingSlash(folder) + MapWindowsPath(d.YarnSubFolder);
  const TYarnContext context = YarnContext();
  for (const auto& y : yarns) {
    const std::string path = IncludeTrailingSlash(folder) + y.FileName;
    // A yarn that is not there is left out without a word.
    if (!FileExists(path)) continue;
    const auto c = std::size_t(y.Colourway), s = std::size_t(y.Slot);
    auto& record = y.Weft ? d.WeftYarnParams[c][s] : d.WarpYarnParams[c][s];
    auto& colour = y.Weft ? d.ColourwayWeftColours[c][s] : d.ColourwayWarpColours[c][s];
    if (LoadYarnFile(path, record, colour, context)) (y.Weft ? d.WeftYarnFiles : d.WarpYarnFiles)[c][s] = path;
  }
  TakeForeignImport(std::move(fresh));
  return true;
}
