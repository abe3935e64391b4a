// The records live in one list filled at start-up; lookups walk it in order,
// as the picture library of the program's origin did.
#include "imaging/plugins/PictureFormatRegistry.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// Built on first use, so it does not matter which source file registers first. The Find functions
// hand out pointers into this vector, and a push_back may move the records: add every format
// before keeping such a pointer.
std::vector<TPictureFileFormat>& RegistryFormats() {
  static std::vector<TPictureFileFormat> formats;
  return formats;
}

std::string RegistryLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Compares whole entries between the semicolons, so "zq" does not match "zqf". The caller must
// pass ext in lower case, as only the record's list is lowered here. With "zqf;bmp" the entries
// start at 0 and 4; then at becomes 8, past the size of 7, and the loop ends.
bool RegistryHasExtension(const TPictureFileFormat& f, const std::string& ext) {
  const std::string all = RegistryLower(f.Extensions);
  std::size_t at = 0;
  while (at <= all.size()) {
    std::size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    if (all.compare(at, end - at, ext) == 0) return true;
    at = end + 1;
  }
  return false;
}

// A missing probe and one that throws both count as "not mine", so one format that stumbles over
// foreign bytes does not end the walk over the others.
bool RegistryProbe(const TPictureFileFormat& f, std::span<const std::uint8_t> bytes) {
  try {
    return f.Probe && f.Probe(bytes);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void AddPictureFileFormat(const TPictureFileFormat& format) { RegistryFormats().push_back(format); }

// Walks the raw list, not PictureFileFormats(): a Register function that adds its record through
// here runs inside the call_once below, which must not be entered again from within.
void AddPictureFileFormatOnce(const TPictureFileFormat& format) {
  for (const auto& f : RegistryFormats())
    if (f.Id == format.Id) return;
  AddPictureFileFormat(format);
}

void RegisterPictureFileFormats() {
  static std::once_flag once;
  // Threads that arrive during the first run wait until the list is filled. If a Register function
  // throws, the flag stays open and the next call starts over. The order matters to
  // FindPictureFormatByProbe, where the earlier record wins.
  std::call_once(once, [] {
    RegisterFabricImageFormat();
    RegisterColorweaveImageFormat();
    RegisterYarnImageFormat();
    RegisterPaintDesignImageFormat();
    RegisterPaintStampImageFormat();
    RegisterPaintColorwayImageFormat();
    RegisterPaintColorwaySclImageFormat();
    RegisterDesignDensitiesImageFormat();
    RegisterSeparatedImageFormat();
    RegisterColoringColorwayImageFormat();
    RegisterPatImageFormat();
    RegisterDffImageFormat();
    RegisterDressImageFormat();
  });
}

const std::vector<TPictureFileFormat>& PictureFileFormats() {
  RegisterPictureFileFormats();
  return RegistryFormats();
}

const TPictureFileFormat* FindPictureFormatById(std::int32_t id) {
  for (const auto& f : PictureFileFormats())
    if (f.Id == id) return &f;
  return nullptr;
}

// Without a dot the whole text is taken as the extension, so "ZQF", ".zqf" and "a.b.zqf" all look
// up "zqf". A name that ends in a dot leaves nothing and finds no format.
const TPictureFileFormat* FindPictureFormatByExtension(const std::string& fileNameOrExtension) {
  std::string ext = fileNameOrExtension;
  const std::size_t dot = ext.rfind('.');
  if (dot != std::string::npos) ext = ext.substr(dot + 1);
  ext = RegistryLower(ext);
  if (ext.empty()) return nullptr;
  for (const auto& f : PictureFileFormats())
    if (RegistryHasExtension(f, ext)) return &f;
  return nullptr;
}

const TPictureFileFormat* FindPictureFormatByProbe(std::span<const std::uint8_t> bytes) {
  for (const auto& f : PictureFileFormats())
    if (RegistryProbe(f, bytes)) return &f;
  return nullptr;
}

const TPictureFileFormat* PictureFormatOf(const std::string& fileName, std::span<const std::uint8_t> bytes) {
  // Only the base name counts, so a dot in a folder name is not taken for an extension. A name
  // without a dot goes straight to the probes; otherwise a file called just "zqf" would match by
  // extension.
  const std::string base = ExtractFileName(fileName);
  if (base.find('.') != std::string::npos)
    if (const TPictureFileFormat* f = FindPictureFormatByExtension(base))
      if (!f->Probe || RegistryProbe(*f, bytes)) return f;
  return FindPictureFormatByProbe(bytes);
}

bool ReadPictureWithFormat(const TPictureFileFormat& format, std::span<const std::uint8_t> bytes,
                           TZDataBitMap& bitmap, TPictureIOParams& params, bool previewOnly,
                           const std::function<void(int)>& progress) {
  if (!format.Read) return false;
  // The reader fills local objects, so a throw or an abort leaves the caller's bitmap and params
  // as they were.
  TZDataBitMap fresh;
  TPictureIOParams p;
  TPictureProgress pr;
  pr.OnProgress = progress;
  try {
    TBinaryReader r(bytes);
    format.Read(r, fresh, p, previewOnly, pr);
  } catch (const EStreamError& e) {
    throw EFileError(format.Description + " file is damaged: " + e.what());
  } catch (const std::bad_alloc&) {
    throw EFileError(format.Description + " file: not enough memory for its picture");
  }
  if (pr.Aborted) return false;
  fresh.SetModified(true);
  bitmap.Swap(fresh);
  params = p;
  return true;
}

// The file is read whole because probes may judge by its size. params is filled only on success,
// and why only when false is returned, not when an error is thrown.
bool ReadRegisteredPictureFile(const std::string& fileName, TZDataBitMap& bitmap, TPictureIOParams* params,
                               bool previewOnly, std::string* why) {
  auto bytes = ReadFileBytes(fileName);
  if (!bytes) throw EFileError("Failed to open " + fileName);
  const TPictureFileFormat* f = PictureFormatOf(fileName, *bytes);
  if (!f || !f->Read) {
    if (why) *why = "unknown picture format";
    return false;
  }
  TPictureIOParams p;
  if (!ReadPictureWithFormat(*f, *bytes, bitmap, p, previewOnly)) {
    if (why) *why = "not a picture of the " + f->Description + " format";
    return false;
  }
  if (params) *params = p;
  return true;
}

bool WritePictureWithFormat(const TPictureFileFormat& format, const TZBitmap& bitmap, const TPictureIOParams& params,
                            TBinaryWriter& stream) {
  if (!format.Write) return false;
  // Collected in a buffer of its own first, so a writer that aborts or throws halfway leaves
  // nothing in the caller's stream.
  TBinaryWriter out;
  TPictureProgress pr;
  format.Write(out, bitmap, params, pr);
  if (pr.Aborted) return false;
  stream.WriteBytes(out.Bytes());
  return true;
}
