// GIF through giflib: the first image of the file, on its logical screen,
// as an 8-bit palette raster. Writing keeps the exact colours when there are
// at most 256, else maps every pixel to the 6 x 6 x 6 colour cube.
#include <gif_lib.h>

#include <cstring>
#include <unordered_map>

#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// Closes the giflib handle on whichever way ReadGif is left, a thrown error included. The
// destructor ignores the closing error, as the pixels have been read or the failure reported by
// then.
struct TGifRead {
  GifFileType* gif = nullptr;
  ~TGifRead() {
    int error;
    if (gif) DGifCloseFile(gif, &error);
  }
};

std::string GifText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "damaged data";
}

// The output callback handed to EGifOpen: UserData is the address of WriteGif's out vector, which
// therefore has to outlive the handle. Returning the full length tells giflib that every byte was
// taken.
int WriteOut(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

namespace picture {

// Walks the records up to the first image descriptor, picking up transparency on the way, then
// decodes the lines straight into map's rows. Code after each Fail relies on it not returning.
void ReadGif(const std::string& fileName, TZDataBitMap& map, TMappingMode mode) {
  int error = 0;
  TGifRead r;
  r.gif = DGifOpenFileName(fileName.c_str(), &error);
  if (!r.gif) Fail(fileName, GifText(error));
  GifFileType* gif = r.gif;
  int transparent = -1;
  GifRecordType record;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(fileName, GifText(gif->Error));
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) Fail(fileName, GifText(gif->Error));
      while (ext) {
        // The extension block starts with its own length byte, so ext[0] is tested before ext[4]
        // is read. Bit 0 of the flags says whether the index in ext[4] counts as transparent.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Fail(fileName, GifText(gif->Error));
      }
    } else if (record == TERMINATE_RECORD_TYPE) {
      Fail(fileName, "no image");
    }
  } while (record != IMAGE_DESC_RECORD_TYPE);
  if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(fileName, GifText(gif->Error));
  const GifImageDesc& d = gif->Image;
  // The image's own colour table takes precedence over the one shared by the whole screen.
  ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!colours) Fail(fileName, "no colour table");
  // The raster grows when the image sticks out of the declared screen: a screen 100 wide with Left
  // 20 and Width 90 gives 110. The line writes below depend on this to stay inside their rows.
  int screenW = std::max<int>(gif->SWidth, d.Left + d.Width), screenH = std::max<int>(gif->SHeight, d.Top + d.Height);
  if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0) Fail(fileName, "bad image size");
  TPalArray palette;
  for (int i = 0; i < colours->ColorCount && i < 256; ++i)
    palette.push_back({colours->Colors[i].Blue, colours->Colors[i].Green, colours->Colors[i].Red, 0});
  // Padding to 256 entries gives every possible pixel byte a palette entry, even one beyond the
  // file's shorter table.
  if (palette.size() < 256) palette.resize(256);
  AllocateFor(map, PixelFormat8bppIndexed, screenW, screenH, mode, palette);
  // Around the first image: the transparent entry, else the background.
  int background = transparent >= 0 ? transparent : gif->SBackGroundColor;
  map.FillBytes(static_cast<std::uint8_t>(background));
  // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2, 6,
  // then 1, 3, 5, 7, 9. Other images take one pass in steps of 1.
  static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = d.Interlace ? start[pass] : 0; y < d.Height; y += d.Interlace ? step[pass] : 1) {
      if (DGifGetLine(gif, map.Rows()[d.Top + y] + d.Left, d.Width) == GIF_ERROR) {
        // Closing before the failure is reported keeps a half-decoded picture from being left in
        // map.
        map.Close();
        Fail(fileName, GifText(gif->Error));
      }
    }
  }
}

std::vector<std::uint8_t> WriteGif(const TPixels32& p) {
  // Exact colours while they fit in one table.
  std::unordered_map<std::uint32_t, int> index;
  bool exact = true;
  for (int y = 0; y < p.Height && exact; ++y) {
    const std::uint8_t* row = p.Row(y);
    for (int x = 0; x < p.Width; ++x) {
      // The key is 0xRRGGBB; the fourth byte of the pixel is ignored, so pixels differing only
      // there share an entry.
      std::uint32_t c = row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16;
      // A new colour gets the number of colours before it, so indices run from 0 without gaps. The
      // 257th distinct colour ends the search.
      if (index.emplace(c, static_cast<int>(index.size())).second && index.size() > 256) {
        exact = false;
        break;
      }
    }
  }
  std::vector<GifColorType> table(256);
  if (exact) {
    for (auto& [c, i] : index)
      table[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
  } else {
    // Entry i is 36 * red + 6 * green + blue with levels 0 to 5, each worth 51. Entries 216 to 255
    // stay black and are not used by any pixel.
    for (int i = 0; i < 216; ++i)
      table[i] = {static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                  static_cast<GifByteType>(i % 6 * 51)};
  }
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteOut, &error);
  if (!gif) throw EFileError("GIF writing failed: " + GifText(error));
  ColorMapObject* map = GifMakeMapObject(256, table.data());
  bool ok = map && EGifPutScreenDesc(gif, p.Width, p.Height, 8, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, p.Width, p.Height, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> line(static_cast<std::size_t>(p.Width));
  for (int y = 0; ok && y < p.Height; ++y) {
    const std::uint8_t* row = p.Row(y);
    for (int x = 0; x < p.Width; ++x) {
      const std::uint8_t* px = row + 4 * x;
      // The exact case finds each colour already present, because the first scan then covered the
      // whole picture. Otherwise each channel goes to its nearest level: red 130 gives (130 + 25)
      // / 51 = 3, shown as 153.
      if (exact) line[x] = static_cast<GifPixelType>(index[px[0] | px[1] << 8 | px[2] << 16]);
      else line[x] = static_cast<GifPixelType>((px[2] + 25) / 51 * 36 + (px[1] + 25) / 51 * 6 + (px[0] + 25) / 51);
    }
    ok = EGifPutLine(gif, line.data(), p.Width) != GIF_ERROR;
  }
  // giflib made its own copy for the screen descriptor, so this one is released whether or not
  // writing succeeded.
  if (map) GifFreeMapObject(map);
  // Closing writes the trailer byte through WriteOut as well as freeing the handle, so it runs
  // after an earlier failure too and its own failure counts.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  if (!ok) throw EFileError("GIF writing failed");
  return out;
}

}  // namespace picture
