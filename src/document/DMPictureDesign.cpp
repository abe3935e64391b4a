// A picture or a sibling design file opened as the point paper of the
// jacquard fabric. The file is read whole into a fresh design first; only
// then are the questions asked and the document changed, so a file that
// can't be read leaves the open design and fabric exactly as they were.
#include <algorithm>
#include <cctype>

#include "document/DM.h"
#include "document/DesignBitmaps.h"
#include "document/DesignStripInit.h"
#include "document/MainWindowHooks.h"
#include "document/formats/DesignFiles.h"
#include "document/formats/FileTexts.h"
#include "platform/Translation.h"
#include "document/formats/RasterParts.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

enum class TPictureDesignKind { None, Picture, Dad, Zqp, Zqt };

TPictureDesignKind PictureDesignKindOf(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".dad") return TPictureDesignKind::Dad;
  if (ext == ".zqp") return TPictureDesignKind::Zqp;
  if (ext == ".zqt") return TPictureDesignKind::Zqt;
  if (ext == ".bmp" || ext == ".tif" || ext == ".png" || ext == ".gif" || ext == ".jpg") return TPictureDesignKind::Picture;
  return TPictureDesignKind::None;
}

// A design file is at most this large; its body is bounded again by its head.
constexpr std::uint64_t MaxPictureDesignFileBytes = std::uint64_t(1) << 31;

// 1- and 4-bit pictures are indexed designs too: spread to one byte a pixel.
void WidenIndexedPicture(std::shared_ptr<TZDataBitMap>& p) {
  if (p->PixelFormat() != pf1bit && p->PixelFormat() != pf4bit) return;
  const bool one = p->PixelFormat() == pf1bit;
  auto wide = std::make_shared<TZDataBitMap>();
  const TPalArray& all = p->Palette();
  wide->AllocateInMemory(p->Width(), p->Height(), pf8bit, false,
                         TPalArray(all.begin(), all.begin() + std::ptrdiff_t(std::min(all.size(), std::size_t(p->ColorCount())))));
  for (int y = 0; y < p->Height(); ++y) {
    const std::uint8_t* from = p->Rows()[std::size_t(y)];
    std::uint8_t* to = wide->Rows()[std::size_t(y)];
    for (int x = 0; x < p->Width(); ++x)
      to[x] = one ? std::uint8_t(from[x >> 3] >> (7 - (x & 7)) & 1) : std::uint8_t(x & 1 ? from[x >> 1] & 15 : from[x >> 1] >> 4);
  }
  p = std::move(wide);
}

}  // namespace

TFileDialogRequest TDM::PictureDesignDialog() const {
  TFileDialogRequest r;
  r.Title = FormText("DM", "OpenPictureTitle", "Ouvrir une image");
  r.Folder = Settings.PictureFolder;
  r.PicturePreview = true;
  // JPEG is read too: it joins the last, all-designs entry.
  r.Filter =
      "Windows Bitmap|*.bmp|ZQ-Point Summit|*.zqp|Design and Densities|*.dad|ZELMORA Separated File (ZQT)|*.zqt|"
      "TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)|*.tif|GIF file|*.gif|Portable Network Graphics (PNG)|*.png|"
      "Design file|*.zqp;*.bmp;*.dad;*.zqt;*.tif;*.png;*.gif;*.jpg";
  return r;
}

bool TDM::OpenPictureAsDesign() {
  const auto fileName = UI().AskFileName(PictureDesignDialog());
  if (!fileName) return false;
  return OpenPictureFileAsDesign(*fileName);
}

bool TDM::ReadPictureDesign(const std::string& fileName, TDesignFileContent& content) {
  const TPictureDesignKind kind = PictureDesignKindOf(fileName);
  if (kind == TPictureDesignKind::None) {
    ShowFileMessage({"IDS_1289", fileName});
    return false;
  }
  if (kind == TPictureDesignKind::Picture) {
    auto picture = std::make_shared<TZDataBitMap>();
    std::string error;
    // In memory: the design is kept there, so the picture is taken as it is read.
    if (!LoadPictureToDataBitmap(fileName, *picture, &error, mmMemory)) {
      ShowFileMessage({"IDS_1289", fileName});
      return false;
    }
    content.Design = std::move(picture);
    return true;
  }
  auto bytes = ReadFileBytes(fileName, MaxPictureDesignFileBytes);
  if (!bytes) {
    ShowFileMessage(UnreadableFileParts(fileName, MaxPictureDesignFileBytes));
    return false;
  }
  try {
    TBinaryReader r(*bytes);
    TDesignFileContent c;
    if (kind == TPictureDesignKind::Dad) ReadDadFile(r, c);
    else if (kind == TPictureDesignKind::Zqt) ReadZqtFile(r, c);
    else {
      ReadZqpFile(r, c);
      ExpandDesignRepeat(*c.Design, c.Repeat);
    }
    content = std::move(c);
    return true;
  } catch (const EWeaveError& e) {
    ShowFileMessage(e.Key.empty() ? std::vector<std::string>{"IDS_1289", fileName} : std::vector<std::string>{e.Key});
  } catch (const std::bad_alloc&) {
    ShowFileMessage({"IDS_1289", fileName});
  }
  return false;
}

bool TDM::OpenPictureFileAsDesign(const std::string& fileName) {
  TDesignFileContent content;
  const TPictureDesignKind kind = PictureDesignKindOf(fileName);
  const bool zqt = kind == TPictureDesignKind::Zqt, dad = kind == TPictureDesignKind::Dad;
  // The new design is made whole aside, converted and cut to its colours.
  std::shared_ptr<TZDataBitMap> p;
  bool grey = false;
  try {
    TBusyCursor busy;
    if (!ReadPictureDesign(fileName, content)) return false;
    p = std::move(content.Design);
    if (!dad) {
      WidenIndexedPicture(p);
      grey = IsGreyPaletteBitmap(*p);
      if (p->PixelFormat() != pf8bit && p->PixelFormat() != pf24bit) ConvertDataBitmapTo24Bit(p);
      // Only the indices in use stay; a whole grey ramp keeps its 256 entries.
      const int entries = p->PixelFormat() == pf8bit ? p->ColorCount() : 0;
      if ((entries == 256 && !grey) || (entries != 0 && entries != 256)) {
        int first = 255, last = -1;
        GetUsedIndexRange(*p, first, last);
        CompactPaletteToRange(p, first, last);
      }
      // The read design belongs to no one else and may be taken as it is.
      if (p.use_count() != 1 || p->Mode() != mmMemory) {
        std::shared_ptr<TZDataBitMap> copy;
        CopyDataBitmap(*p, copy);
        p = std::move(copy);
      }
    }
  } catch (const std::bad_alloc&) {
    ShowFileMessage({"IDS_1289", fileName});
    return false;
  } catch (const EWeaveError&) {
    ShowFileMessage({"IDS_1289", fileName});
    return false;
  }
  auto& hooks = MainWindowHooks();
  auto& d = Doc();

  // Now the old design may go. The shaded, colour-shade and photo kinds are
  // shown checked but stay disabled until their commands are there.
  for (auto name : {"ActDamasse", "ActComplexe", "ActShaded", "ActColorshade"}) hooks.SetActionEnabled(name, false);
  hooks.SetActionChecked("Actphoto", false);
  if (UI().Ask(LangText("IDS_1647"), TMsgButtons::YesNo) == TAnswer::Yes) {
    if (CloseJacquardDesign) CloseJacquardDesign();
  } else if (ClearFinalWeaveMaps) {
    ClearFinalWeaveMaps();
  }
  d.SeparationPalette.clear();
  d.SeparationPixels.clear();

  if (dad) {
    if (content.HasWeftDensities) d.WeftDensities = content.WeftDensities;
  } else {
    if (zqt) {
      d.JacquardFabricKind = 4;
      hooks.SetActionChecked("ActIrregulareffect", true);
    }
    if (p->PixelFormat() == pf8bit) {
      hooks.SetActionEnabled("ActDamasse", true);
      hooks.SetActionEnabled("ActComplexe", true);
      hooks.SetActionChecked("ActIrregulareffect", false);
      if (grey) {
        d.JacquardFabricKind = 2;
        hooks.SetActionChecked("ActShaded", true);
      } else if (!zqt) {
        d.JacquardFabricKind = 0;
        hooks.SetActionChecked("ActDamasse", true);
      }
    } else {
      d.JacquardFabricKind = 3;
      hooks.SetActionChecked("Actphoto", true);
      hooks.SetActionChecked("ActIrregulareffect", true);
    }
    hooks.SetActionChecked("ActShowColorUsedInWarp", false);
    hooks.SetActionChecked("ActShowColorUsedInWeft", false);
    if (zqt) {
      d.SeparationPalette = std::move(content.SeparationPalette);
      d.SeparationPixels = std::move(content.SeparationPixels);
    }
    if (kind == TPictureDesignKind::Zqp || zqt) DesignRepeat = content.Repeat;
    d.DesignPickStrip.reset();
    d.DesignEndStrip.reset();
  }
  d.DesignImage = std::move(p);
  d.DesignColourCount = zqt ? content.ColourCount : d.DesignImage->ColorCount();
  // A stale usage map of the old design would outlive the new one (".dad" too).
  d.WeftColourUsageMap.reset();
  d.WarpColourUsageMap.reset();
  d.TowelLayerImage.reset();
  d.TowelLayerRows.clear();
  d.DesignPickPatternNumbers.clear();
  d.DesignEndPatternNumbers.clear();

  ApplyDesignColoursToYarns();
  InitDesignStripsSingleColour(*this);
  // The densities a ".dad" file keeps per line survive the new strips.
  if (dad && d.DesignPickStrip) {
    const int column = d.DesignPickStrip->Width() - 2;
    for (std::size_t r = 0; r < content.PickStripDensityCodes.size() && int(r) < d.DesignPickStrip->Height(); ++r)
      d.DesignPickStrip->SetByte(column, int(r), content.PickStripDensityCodes[r]);
  }
  SetModified(true);
  Notify([&d](IFabricObserver& o) {
    o.ShowJacquardKind(d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers);
    o.DrawWarpPatternView();
    o.DrawWeftPatternView();
    o.DrawDesignView();
    o.RepaintColourBox();
  });
  return true;
}

void TDM::ApplyDesignColoursToYarns() {
  auto& d = Doc();
  if (!RasterHoldsData(d.DesignImage.get()) || d.DesignImage->PixelFormat() != pf8bit) return;
  const TPalArray& palette = d.DesignImage->Palette();
  const std::size_t entries = std::min(palette.size(), std::size_t(d.DesignImage->ColorCount()));
  if (entries < 1 || entries > 99) return;
  if (UI().Ask(LangText("IDS_1644"), TMsgButtons::YesNo) != TAnswer::Yes) return;
  const auto cw = std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
  const TYarnContext context = YarnContext();
  auto apply = [&](TParamYarnImage& yarn, TColor& colourwayColour, TColor& colour, TColor paletteColour) {
    if (PictureHoldsData(yarn.Picture.get()) && (yarn.YarnType == 0 || yarn.YarnType == 1) && yarn.ColourCount == 1) {
      const TLabBytes lab = ColourToLab(paletteColour);
      yarn.Colours[0] = {lab[0], lab[1], lab[2], 255};
      BuildVirtualYarnImages(yarn, colourwayColour, context);
      colour = colourwayColour;
    } else {
      colour = paletteColour;
    }
  };
  for (std::size_t i = 0; i < std::min<std::size_t>(entries, 16); ++i) {
    const TColor c = RGBColor(palette[i].Red, palette[i].Green, palette[i].Blue);
    apply(d.WarpYarnParams[cw][i], d.ColourwayWarpColours[cw][i], d.WarpColours[i], c);
    apply(d.WeftYarnParams[cw][i], d.ColourwayWeftColours[cw][i], d.WeftColours[i], c);
  }
  MainWindowHooks().RepaintColourBox();
}
