/*
 * Gets the preview and kind line of a fabric file, and finds the preview inside the bytes of a
 * Colorweave design. A fabric file is opened twice: TCatalogFabricHead first steps over both
 * pictures to the bytes behind them, then ReadZqfLargePreviewBitmap reads the picture itself.
 * Results go into the caller's variables only after the reading has succeeded.
 */
#include "catalogue/CatalogFiles.h"

#include <cstring>
#include <fstream>

#include "catalogue/FabricPreviewReaders.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

constexpr char CatalogZqfSignature[] = "ZQFFILEFORMAT";
// As large as the converter's import takes.
constexpr std::uint64_t MaxColorweaveBytes = std::uint64_t(64) << 20;

class TCatalogFabricHead {
 public:
  explicit TCatalogFabricHead(const std::string& fileName) : name_(fileName), in_(fileName, std::ios::binary) {
    if (!in_) throw EFileError("cannot open " + fileName);
  }
  void Read(std::uint8_t* to, std::size_t n) {
    in_.read(reinterpret_cast<char*>(to), std::streamsize(n));
    if (std::size_t(in_.gcount()) != n) throw EFileError(name_ + " is truncated");
  }
  std::uint8_t Byte() {
    std::uint8_t b = 0;
    Read(&b, 1);
    return b;
  }
  // Seeking beyond the end of a file need not fail, so a cut may go unnoticed here. Each skip
  // below is followed by a read, which then throws.
  void Skip(std::uint64_t n) {
    in_.seekg(std::streamoff(n), std::ios::cur);
    if (!in_) throw EFileError(name_ + " is truncated");
  }
  // Past one BMP by the length in its file header.
  void SkipBitmap() {
    std::uint8_t h[6];
    Read(h, 6);
    if (h[0] != 'B' || h[1] != 'M') throw EFileError(name_ + ": the preview is not a bitmap");
    // Low byte first: the bytes 0x36, 0x10, 0, 0 give 54 + 4096 = 4150.
    const std::uint32_t size = std::uint32_t(h[2]) | std::uint32_t(h[3]) << 8 | std::uint32_t(h[4]) << 16 |
                               std::uint32_t(h[5]) << 24;
    // A BMP has at least a 14-byte file header and a 40-byte info header. The test also keeps size
    // - 6 from wrapping below zero.
    if (size < 54) throw EFileError(name_ + ": bad preview size");
    Skip(size - 6);
  }

 private:
  std::string name_;
  std::ifstream in_;
};

}  // namespace

std::string FabricKindText(const TFabricFileKind& kind) {
  return std::string(kind.Jacquard ? "Jacquard - " : "Dobby - ") + "Version " + std::to_string(kind.Version) +
         " | " + (kind.Exported ? "Exported" : "Non Exported");
}

bool ReadCatalogFabricFile(const std::string& fileName, TThumbPicture& image, std::string& comment) {
  TFabricFileKind kind;
  {
    // The inner block closes this stream before the file is opened again for the picture. A
    // failure to open is thrown here, outside the try, and so reaches the caller.
    TCatalogFabricHead f(fileName);
    std::uint8_t head[24];
    try {
      f.Read(head, 24);
    } catch (const EFileError&) {
      return false;  // too short for a head: another kind of file
    }
    if (head[0] != 13 || std::memcmp(head + 1, CatalogZqfSignature, 13) != 0) return false;
    f.SkipBitmap();
    f.SkipBitmap();
    kind.Version = f.Byte();
    std::uint8_t flag = 0;
    // Version 12 is followed by the flag and the kind byte; version 3 by six other bytes and the
    // kind byte. Without a flag the value stays 0, so older files count as exported.
    if (kind.Version > 3) flag = f.Byte();
    if (kind.Version < 4) f.Skip(6);
    kind.Exported = flag == 0;
    kind.Jacquard = f.Byte() == 1;
  }
  // A local picture, because the reader blanks its argument when it refuses a file.
  TThumbPicture picture;
  if (!ReadZqfLargePreviewBitmap(fileName, picture)) return false;
  image = std::move(picture);
  comment = FabricKindText(kind);
  return true;
}

bool FindColorweavePreview(std::span<const std::uint8_t> b, TThumbPicture& image, int& width, int& height) {
  const std::size_t size = b.size();
  auto tag = [&](std::size_t at, const char* code) { return at + 4 <= size && std::memcmp(&b[at], code, 4) == 0; };
  for (std::size_t p = 0; p + 4 < size; ++p) {
    if (!tag(p, "VIGN") || !tag(p + 10, "DATA")) continue;
    // Keeps the size fields read next inside the data. A match this near the end finishes the
    // search.
    if (p + 42 > size) return false;
    // Each side can reach 65535, and the byte count of such a picture exceeds 32 bits, hence the
    // 64-bit product in the next test.
    const int w = b[p + 34] | b[p + 35] << 8, h = b[p + 38] | b[p + 39] << 8;
    // Pixels that the file does not hold make no picture.
    if (std::uint64_t(w) * std::uint64_t(h) * 3 > size - (p + 42)) return false;
    TThumbPicture picture;
    picture.SetSize(w, h);
    // When the data ends right at p + 42, only a picture with a zero side gets here, and b[p + 42]
    // would lie past the end.
    if (!picture.Bits.empty()) std::memcpy(picture.Bits.data(), &b[p + 42], picture.Bits.size());
    image = std::move(picture);
    width = w;
    height = h;
    return true;
  }
  return false;
}

bool ReadColorweavePreview(const std::string& fileName, TThumbPicture& image, int& width, int& height) {
  const auto bytes = ReadFileBytes(fileName, MaxColorweaveBytes);
  if (!bytes) return false;
  return FindColorweavePreview(*bytes, image, width, height);
}

std::string ColorweaveTargetName(const std::string& fileName) {
  // The size test keeps the unsigned subtraction from wrapping; a name under four characters
  // becomes just ".zqf".
  return fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0) + ".zqf";
}
