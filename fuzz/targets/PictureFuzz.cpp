// Every picture codec. The libraries read files by name, so the input is put
// in an anonymous memory file and read through its /proc name: no disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "../FuzzTarget.h"
#include "imaging/DibImage.h"
#include "imaging/PictureCodecs.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"

namespace {

// The name of a memory file holding the bytes; the same file each run.
std::string PictureFuzzFile(const std::uint8_t* data, std::size_t size) {
  static int fd = ::memfd_create("weave-fuzz-picture", 0);
  if (fd < 0) return {};
  if (::ftruncate(fd, 0) != 0) return {};
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
    if (n <= 0) return {};
    done += std::size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

template <class F>
void PictureFuzzRead(const std::uint8_t* data, std::size_t size, F read) {
  const std::string name = PictureFuzzFile(data, size);
  if (name.empty()) return;
  TZDataBitMap map;
  try {
    read(name, map);
  } catch (const EWeaveError&) {
  }
}

}  // namespace

WEAVE_FUZZ_TARGET(bmp) {
  TDibImage dib;
  if (!dib.LoadFromBitmap(std::span<const std::uint8_t>(data, size))) return 0;
  // As the readers of pictures inside files do: the cap first, then the pixels.
  if (!WithinFilePictureCap(dib)) return 0;
  if (dib.IsCompressed() && !dib.Decompress()) return 0;
  std::vector<std::uint8_t> again;
  if (!dib.SaveToBitmap(again)) FuzzFind("a picture that was read does not write");
  TDibImage back;
  if (!back.LoadFromBitmap(again) || back.GetWidth() != dib.GetWidth() || back.GetHeight() != dib.GetHeight())
    FuzzFind("a written picture does not read back");
  return 0;
}

WEAVE_FUZZ_TARGET(png) {
  PictureFuzzRead(data, size, [](const std::string& f, TZDataBitMap& m) { picture::ReadPng(f, m, mmMemory); });
  return 0;
}

WEAVE_FUZZ_TARGET(jpeg) {
  PictureFuzzRead(data, size, [](const std::string& f, TZDataBitMap& m) { picture::ReadJpeg(f, m, mmMemory); });
  return 0;
}

WEAVE_FUZZ_TARGET(tiff) {
  PictureFuzzRead(data, size, [](const std::string& f, TZDataBitMap& m) { picture::ReadTiff(f, m, mmMemory); });
  return 0;
}

WEAVE_FUZZ_TARGET(gif) {
  PictureFuzzRead(data, size, [](const std::string& f, TZDataBitMap& m) { picture::ReadGif(f, m, mmMemory); });
  return 0;
}

WEAVE_FUZZ_TARGET(jpeg2000) {
  PictureFuzzRead(data, size, [](const std::string& f, TZDataBitMap& m) { picture::ReadJpeg2000(f, m, mmMemory); });
  return 0;
}
