// The fabric, Colorweave and yarn files as pictures. No write callback is
// offered for the fabric and the yarn: a file of their signature holding
// only pixel rows would not open as a fabric or a yarn again, so a picture
// saved under such a name would destroy one.
#include <cstring>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

constexpr std::string_view FabricPictureSignature = "ZQFFILEFORMAT";
constexpr std::string_view YarnPictureSignature = "FILFILEFORMAT";

bool ProbeFabricPicture(std::span<const std::uint8_t> s) { return pictureplugin::ProbeHead(s, FabricPictureSignature); }
bool ProbeYarnPicture(std::span<const std::uint8_t> s) { return pictureplugin::ProbeHead(s, YarnPictureSignature); }

void ReadFabricPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool previewOnly,
                       TPictureProgress& progress) {
  std::int32_t w = 0, h = 0;
  if (!pictureplugin::ReadHead(r, FabricPictureSignature, w, h, progress)) return;
  params.Width = w;
  params.Height = h;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  if (previewOnly) {
    // The head's size stands for the picture; at least a byte a pixel must follow it.
    pictureplugin::CheckFileSize(w, h, std::uint64_t(w) * std::uint64_t(h), r.Remaining());
    TZDataBitMap sized;
    picture::AllocateFor(sized, PixelFormat24bppRGB, w, h, mmMemory);
    bitmap.Swap(sized);
    return;
  }
  pictureplugin::ShowSecondPicture(r, bitmap);
  const int v = r.ReadU8();
  int exported = 0;
  if (v > 3) exported = r.ReadU8();
  else r.Skip(6);
  const int kind = r.ReadU8();
  params.Info1 = std::string(kind == 1 ? "Jacquard - " : "Dobby - ") + "Version " + std::to_string(v);
  params.Info2 = exported == 0 ? "Exported" : "Non Exported";
}

// The "VIGN" chunk of a Colorweave file: its marker "DATA" 10 bytes after the tag.
void ReadColorweavePicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool,
                           TPictureProgress&) {
  const auto all = r.Data();
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  params.DpiX = params.DpiY = 72;
  for (std::uint64_t at = r.Position(); at + 14 <= all.size(); ++at) {
    if (std::memcmp(all.data() + at, "VIGN", 4) != 0 || std::memcmp(all.data() + at + 10, "DATA", 4) != 0) continue;
    r.Seek(at + 34);
    const std::uint16_t w = r.ReadU16();
    r.Seek(at + 38);
    const std::uint16_t h = r.ReadU16();
    r.Seek(at + 42);
    pictureplugin::CheckFileSize(w, h, std::uint64_t(w) * h * 3, r.Remaining());
    TZDataBitMap fresh;
    picture::AllocateFor(fresh, PixelFormat24bppRGB, w, h, mmMemory);
    // The file's three bytes go to blue, green and red as they come.
    for (int y = 0; y < h; ++y) r.ReadBytes(fresh.Rows()[std::size_t(y)], std::size_t(w) * 3);
    bitmap.Swap(fresh);
    params.Width = w;
    params.Height = h;
    return;
  }
  TZDataBitMap empty;
  bitmap.Swap(empty);
}

void ReadYarnPicture(TBinaryReader& r, TZDataBitMap& bitmap, TPictureIOParams& params, bool, TPictureProgress& progress) {
  std::int32_t w = 0, h = 0;
  if (!pictureplugin::ReadHead(r, YarnPictureSignature, w, h, progress)) return;
  const int v = r.ReadU8();
  const int colourSpace = r.ReadU8();
  // The previews came with version 3; an older yarn has no picture to show.
  if (v < 3) throw EFileError("yarn file of version " + std::to_string(v) + " holds no preview");
  r.Skip(4);
  if (v > 10) r.Skip(3);
  pictureplugin::ShowSecondPicture(r, bitmap);
  params.Width = bitmap.Width();
  params.Height = bitmap.Height();
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  params.DpiX = params.DpiY = 72;
  params.Info1 = std::string(colourSpace != 0 ? "Lab Yarns version " : "RGB Yarns version ") + std::to_string(v);
}

}  // namespace

void RegisterFabricImageFormat() {
  pictureplugin::AddOnce({FabricPictureFormatId, "Vexa-Weave Fabric", "zqf", 0, ReadFabricPicture, nullptr,
                          ProbeFabricPicture});
}

void RegisterColorweaveImageFormat() {
  pictureplugin::AddOnce({ColorweavePictureFormatId, "Lectra Colorweave file", "tis", 0, ReadColorweavePicture,
                          nullptr, nullptr});
}

void RegisterYarnImageFormat() {
  pictureplugin::AddOnce({YarnPictureFormatId, "Vexa-Yarn File", "fil", 0, ReadYarnPicture, nullptr,
                          ProbeYarnPicture});
}
