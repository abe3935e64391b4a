// The yarns of the document: clearing them before a new fabric, and
// reloading the pictures that were swapped out to ".fmp" files.
#include "document/DM.h"
#include <algorithm>

#include "document/formats/FileTexts.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/UserInterface.h"

// Gathers the settings and colour conversions that building a yarn picture needs. The switches are
// copied, so a context made before a settings change keeps the old values.
TYarnContext TDM::YarnContext() const {
  TYarnContext c;
  c.UseFileMappingForYarns = Settings.UseFileMappingForYarns;
  c.CompressYarnImages = Settings.CompressYarnImages;
  c.ShinyYarns = Settings.ShinyYarns;
  c.PrinterColourToLab = PrinterColourToLab;
  c.DisplayLabToColour = LabToColour;
  return c;
}

// Drops the yarn pictures and file names of all colourways. With keepFirstColourway the pictures
// of colourway 0 stay, but its file names are cleared like the rest.
void TDM::ClearYarns(bool freePictures, bool keepFirstColourway) {
  auto& d = Doc();
  for (int c = 0; c < MaxColourways; ++c) {
    const bool keep = keepFirstColourway && c == 0;
    for (int k = 0; k < MaxColourSlots; ++k) {
      // A record never written has no pictures and no files.
      for (auto* row : {&d.WarpYarnParams[std::size_t(c)], &d.WeftYarnParams[std::size_t(c)]}) {
        if (!row->Holds(std::size_t(k))) continue;
        TParamYarnImage* y = &(*row)[std::size_t(k)];
        if (!keep) {
          y->Picture.reset();
          y->PicturePart2.reset();
          y->PicturePart3.reset();
          y->Picture32.reset();
        }
        // The swap files are deleted only when the caller asks for it, compression is on and the
        // colourway isn't kept.
        if (freePictures && Settings.CompressYarnImages && !keep) DeleteYarnPictureFiles(*y);
      }
      d.WarpYarnFiles[std::size_t(c)][std::size_t(k)].clear();
      d.WeftYarnFiles[std::size_t(c)][std::size_t(k)].clear();
    }
  }
}

// The yarns of the old palette go first, in every colourway, then the colours are made anew from
// the seed.
void TDM::StartNewPalette(std::uint32_t colourSeed) {
  ClearYarns(true, false);
  Doc().ResetPalette(colourSeed, ColourToLab);
}

// Brings back the swapped-out pictures of the current weft and warp colourways, weft first. It
// stops at the first failure and reports that slot in index and isWeft; on success both keep the
// values the caller gave them.
bool TDM::LoadYarnImages(int& index, bool& isWeft) {
  auto& d = Doc();
  const bool disk = Settings.UseFileMappingForYarns;
  auto reload = [&](TParamYarnImage& y) {
    // The order matches PictureFiles: name 0 belongs to Picture, 1 to PicturePart2 and 2 to
    // PicturePart3. Picture32 has no file here and isn't reloaded.
    std::shared_ptr<TDibImage>* parts[3] = {&y.Picture, &y.PicturePart2, &y.PicturePart3};
    for (int i = 0; i < 3; ++i) {
      const std::string& name = y.PictureFiles[std::size_t(i)];
      if (name.empty()) continue;  // never swapped out
      if (!LoadYarnPictureFromTempFile(*parts[i], name, disk)) return false;
    }
    return true;
  };
  auto fail = [&](int slot, bool weft) {
    index = slot;
    isWeft = weft;
    // The quiet flag suppresses the message only; the caller still gets false and the slot.
    if (!QuietYarnPictureErrors) ShowFileMessage({"IDS_1108"});
    return false;
  };
  // Keeps the index inside the arrays: a colourway of -1 reads the first one.
  const int weftWay = std::clamp(d.WeftColourway, 0, MaxColourways - 1);
  const int warpWay = std::clamp(d.WarpColourway, 0, MaxColourways - 1);
  for (int k = 0; k < std::clamp(d.WeftColourCount, 0, MaxColourSlots); ++k)
    if (!reload(d.WeftYarnParams[std::size_t(weftWay)][std::size_t(k)])) return fail(k, true);
  for (int k = 0; k < std::clamp(d.WarpColourCount, 0, MaxColourSlots); ++k)
    if (!reload(d.WarpYarnParams[std::size_t(warpWay)][std::size_t(k)])) return fail(k, false);
  return true;
}

// Builds the pictures that virtual yarns still lack, in every colourway, then brings the working
// colours up to date. With keepColours the colourway lists stay as they are.
void TDM::BuildMissingYarnPictures(bool allStartSlots, bool keepColours) {
  auto& d = Doc();
  const TYarnContext context = YarnContext();
  const int ways = std::clamp(d.ColourwayCount, 1, MaxColourways);
  // With allStartSlots a fabric of 3 warp colours is treated as having 16, within MaxColourSlots.
  const int least = allStartSlots ? 16 : 0;
  const int warpSlots = std::clamp(std::max(d.WarpColourCount, least), 0, MaxColourSlots);
  const int weftSlots = std::clamp(std::max(d.WeftColourCount, least), 0, MaxColourSlots);
  bool built = false;
  auto build = [&](TParamYarnImage& y, TColor& colour) {
    // A swapped-out picture is reloaded before a run, not built again.
    if (!y.IsVirtual || y.Picture || !y.PictureFiles[0].empty()) return;
    // The builder gets a copy, so that keepColours can discard a colour it changed.
    TColor shown = colour;
    // The call stands before the ||; the other way round, nothing would be built after the first
    // success.
    built = BuildVirtualYarnImages(y, shown, context) || built;
    if (!keepColours) colour = shown;
  };
  for (int c = 0; c < ways; ++c) {
    const auto w = std::size_t(c);
    for (int k = 0; k < warpSlots; ++k) build(d.WarpYarnParams[w][std::size_t(k)], d.ColourwayWarpColours[w][std::size_t(k)]);
    for (int k = 0; k < weftSlots; ++k) build(d.WeftYarnParams[w][std::size_t(k)], d.ColourwayWeftColours[w][std::size_t(k)]);
  }
  if (!built) return;
  // The working lists follow the colourways now selected, which can differ for warp and weft.
  const auto warpWay = std::size_t(std::clamp(d.WarpColourway, 0, MaxColourways - 1));
  const auto weftWay = std::size_t(std::clamp(d.WeftColourway, 0, MaxColourways - 1));
  for (int k = 0; k < warpSlots; ++k) d.WarpColours[std::size_t(k)] = d.ColourwayWarpColours[warpWay][std::size_t(k)];
  for (int k = 0; k < weftSlots; ++k) d.WeftColours[std::size_t(k)] = d.ColourwayWeftColours[weftWay][std::size_t(k)];
}

// Gives every used slot of one colourway a plain cotton yarn in the slot's own colour, with no
// yarn file.
void TDM::SetPlainVirtualYarns(int colourway) {
  auto& d = Doc();
  const auto c = std::size_t(std::clamp(colourway, 0, MaxColourways - 1));
  auto plain = [&](TParamYarnImage& y, std::string& file, TColor colour) {
    // Must come before the record is reset, because the record holds the names of the files to
    // delete.
    DeleteYarnPictureFiles(y);
    y = TParamYarnImage();
    InitVirtualYarn(y, cuNm, 1, colour, "Coton", 40.0f, ColourToLab);
    file.clear();
  };
  for (int k = 0; k < std::clamp(d.WarpColourCount, 0, MaxColourSlots); ++k)
    plain(d.WarpYarnParams[c][std::size_t(k)], d.WarpYarnFiles[c][std::size_t(k)], d.ColourwayWarpColours[c][std::size_t(k)]);
  for (int k = 0; k < std::clamp(d.WeftColourCount, 0, MaxColourSlots); ++k)
    plain(d.WeftYarnParams[c][std::size_t(k)], d.WeftYarnFiles[c][std::size_t(k)], d.ColourwayWeftColours[c][std::size_t(k)]);
  // Used slots only, and the colours stay as they are. The new records have no picture yet, so
  // they are the ones that get built, along with those missing in other colourways.
  BuildMissingYarnPictures(false, true);
}
