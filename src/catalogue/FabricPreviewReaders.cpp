// Only the head and the pictures are read, never the whole file: fabric
// files run to megabytes and a folder of them is previewed file by file.
#include "catalogue/FabricPreviewReaders.h"

#include <algorithm>
#include <fstream>

#include "catalogue/ThumbList.h"
#include "imaging/DibImage.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

constexpr std::string_view ZqfSignature = "ZQFFILEFORMAT";
constexpr std::string_view FilSignature = "FILFILEFORMAT";
// Bounds the length claimed by a file header, so that a damaged one cannot ask for a buffer of up
// to 4 GB.
constexpr std::uint32_t MaxPreviewBytes = 64u << 20;

// Reads a file strictly forward once the signature is tested. Each call moves the position, so
// callers must take the fields and pictures in file order.
class TFileHead {
 public:
  explicit TFileHead(const std::string& fileName) : name_(fileName), in_(fileName, std::ios::binary) {
    if (!in_) throw EFileError("cannot open " + fileName);
  }
  // The next n bytes; a short read is an error.
  std::vector<std::uint8_t> Read(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    in_.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(n));
    if (std::size_t(in_.gcount()) != n) throw EFileError(name_ + " is truncated");
    return bytes;
  }
  // Reads the bytes instead of seeking, so that a skip past the end throws like any other short
  // read.
  void Skip(std::size_t n) { Read(n); }
  // Must come first: it rewinds and, for a file of at least 24 bytes, leaves the position just
  // behind the head, where the next field starts. A shorter file counts as another kind, not as an
  // error.
  bool SignatureIs(std::string_view code) {
    in_.seekg(0, std::ios::end);
    const auto size = in_.tellg();
    in_.seekg(0);
    if (size < 24) return false;
    auto head = Read(24);
    TBinaryReader r(head);
    return r.ReadSignatureHead(code);
  }
  // One complete BMP, taken by the size in its file header.
  void ReadBitmap(TThumbPicture& picture) {
    auto header = Read(6);
    if (header[0] != 'B' || header[1] != 'M') throw EFileError(name_ + ": the preview is not a bitmap");
    const std::uint32_t size = std::uint32_t(header[2]) | (std::uint32_t(header[3]) << 8) |
                               (std::uint32_t(header[4]) << 16) | (std::uint32_t(header[5]) << 24);
    // Tested before size - 6 is used: a size under 6 would wrap to a huge count.
    if (size < 54 || size > MaxPreviewBytes) throw EFileError(name_ + ": bad preview size");
    auto rest = Read(size - 6);
    // The size in the header counts the six bytes already read, so they are joined with the rest
    // to give the loader a complete BMP.
    header.insert(header.end(), rest.begin(), rest.end());
    TDibImage dib;
    if (!dib.LoadFromMemory(header) || !WithinFilePictureCap(dib)) throw EFileError(name_ + ": bad preview");
    // The rows are taken as plain RGB below, so a compressed picture has to be expanded first.
    if (dib.IsCompressed() && !dib.DecompressSilently()) throw EFileError(name_ + ": bad preview");
    const int w = dib.GetWidth(), h = dib.GetHeight();
    if (w <= 0 || h <= 0) throw EFileError(name_ + ": empty preview");
    // Filled locally and moved out at the end, so an error on the way leaves the caller's picture
    // as it was.
    TThumbPicture p;
    p.SetSize(w, h);
    for (int y = 0; y < h; ++y) dib.RowToRgb24(y, p.Row(y));
    picture = std::move(p);
  }

 private:
  std::string name_;
  std::ifstream in_;
};

void Blank(TThumbPicture& picture, int side) {
  picture.SetSize(side, side);
  picture.Fill(255, 255, 255);
}

// After the yarn head: version, colour space, colour, and three more bytes
// from version 11 on.
void SkipYarnFields(TFileHead& f) {
  // Version 10 takes 6 bytes in all, version 11 takes 9. A wrong count would make ReadBitmap miss
  // the "BM" that must come next.
  const int version = f.Read(1)[0];
  f.Skip(1 + 4);
  if (version > 10) f.Skip(3);
}

std::string LowerExt(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  // The cast matters for non-ASCII names: std::tolower is undefined for negative values other than
  // EOF.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

bool ReadZqfPreviewBitmap(const std::string& fileName, TThumbPicture& picture) {
  TFileHead f(fileName);
  if (!f.SignatureIs(ZqfSignature)) {
    Blank(picture, 32);
    return false;
  }
  f.ReadBitmap(picture);
  return true;
}

bool ReadZqfLargePreviewBitmap(const std::string& fileName, TThumbPicture& picture) {
  // Turns a missing file into a blank picture; without this test the TFileHead constructor would
  // throw, as it does for the small preview.
  if (!FileExists(fileName)) {
    Blank(picture, 123);
    return false;
  }
  TFileHead f(fileName);
  if (!f.SignatureIs(ZqfSignature)) {
    Blank(picture, 123);
    return false;
  }
  // The large picture can be reached only through the small one, so damage to the small one makes
  // this call fail too.
  TThumbPicture small;
  f.ReadBitmap(small);
  f.ReadBitmap(picture);
  return true;
}

bool ReadFilPreviewBitmap(const std::string& fileName, TThumbPicture& picture, std::string* message) {
  // The try also covers opening the file, so a missing yarn file ends in the message and not in an
  // exception. A file of another kind returns false without any message.
  try {
    TFileHead f(fileName);
    if (!f.SignatureIs(FilSignature)) {
      Blank(picture, 32);
      return false;
    }
    SkipYarnFields(f);
    f.ReadBitmap(picture);
    return true;
  } catch (const std::exception&) {
    const std::string text = "Cannot display " + fileName;
    if (message) *message = text;
    else UI().ShowMessage(text, TMsgKind::Error);
    return false;
  }
}

bool ReadFilLargePreviewBitmap(const std::string& fileName, TThumbPicture& picture) {
  TFileHead f(fileName);
  if (!f.SignatureIs(FilSignature)) {
    Blank(picture, 123);
    return false;
  }
  // These fields stand between the head and the first picture and must be passed before either
  // picture is read.
  SkipYarnFields(f);
  TThumbPicture small;
  f.ReadBitmap(small);
  f.ReadBitmap(picture);
  return true;
}

std::optional<TFileThumbInfo> CreateFileThumbInfo(const std::string& fileName, int maxWidth, int maxHeight) {
  TFileThumbInfo info;
  info.FileName = fileName;
  // One short side is enough: a 40 x 200 box takes the small preview, a 41 x 41 box the large one.
  const bool small = maxWidth < 41 || maxHeight < 41;
  try {
    const std::string ext = LowerExt(fileName);
    bool read = false;
    if (ext == ".fil") {
      // Passing a string keeps ReadFilPreviewBitmap from showing a dialog. Its false alone is
      // ambiguous, so a filled message is what marks an unreadable file.
      std::string message;
      read = small ? ReadFilPreviewBitmap(fileName, info.Picture, &message)
                   : ReadFilLargePreviewBitmap(fileName, info.Picture);
      if (!message.empty()) return std::nullopt;
      read = true;  // a blank picture of a foreign file still makes a record
    } else if (ext == ".zqf") {
      // The result is dropped on purpose: false means a blank picture, which still makes a record,
      // while a damaged file throws and ends in the handler below.
      small ? ReadZqfPreviewBitmap(fileName, info.Picture) : ReadZqfLargePreviewBitmap(fileName, info.Picture);
      read = true;
    } else {
      read = LoadThumbPictureFile(fileName, info.Picture);
    }
    if (!read) return std::nullopt;
  } catch (const std::exception&) {
    // One bad file yields no record instead of an exception.
    return std::nullopt;
  }
  // The size is that of the picture read, not of the box: a foreign ".zqf" in a large box reports
  // 123 x 123.
  info.Width = info.Picture.Width;
  info.Height = info.Picture.Height;
  info.Date = FileDateTime(fileName);
  return info;
}
