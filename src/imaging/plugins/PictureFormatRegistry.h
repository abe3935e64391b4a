// The picture formats the program adds to its picture input and output: its
// own files and a few of other programs, each a record with a read, a write
// and a probe callback. The records are kept in the order of registration;
// every picture load of the program asks them when no built-in codec knows
// the file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TBinaryReader;
class TBinaryWriter;
class TZBitmap;
class TZDataBitMap;

// What a reader tells the picture dialogs about the file, and what a writer
// may take from the caller (the resolutions).
struct TPictureIOParams {
  int Width = 0;
  int Height = 0;
  int BitsPerSample = 0;
  int SamplesPerPixel = 0;
  int DpiX = 0;
  int DpiY = 0;
  std::string Info1;
  std::string Info2;
};

// Progress in percent, and the flag a callback raises when the file is not
// its format or it refuses the picture.
struct TPictureProgress {
  bool Aborted = false;
  std::function<void(int percent)> OnProgress;
  void Step(int done, int total) const {
    if (OnProgress && total > 0) OnProgress(int(std::int64_t(done) * 100 / total));
  }
};

// Readers throw EFileError or EStreamError for a damaged or cut file.
using TPictureReadFn = void (*)(TBinaryReader& stream, TZDataBitMap& bitmap, TPictureIOParams& params,
                                bool previewOnly, TPictureProgress& progress);
using TPictureWriteFn = void (*)(TBinaryWriter& stream, const TZBitmap& bitmap, const TPictureIOParams& params,
                                 TPictureProgress& progress);
// Sees the whole stream: a probe may judge by the size too.
using TPictureProbeFn = bool (*)(std::span<const std::uint8_t> stream);

struct TPictureFileFormat {
  std::int32_t Id = 0;
  std::string Description;
  std::string Extensions;  // without dot, separated by ";"
  std::uint8_t Flag = 0;
  TPictureReadFn Read = nullptr;
  TPictureWriteFn Write = nullptr;
  TPictureProbeFn Probe = nullptr;
};

// Appends the record as it stands (no test for duplicates).
void AddPictureFileFormat(const TPictureFileFormat& format);
// Adds the record unless a format of its id is registered already.
void AddPictureFileFormatOnce(const TPictureFileFormat& format);
// The program's own formats, in start-up order; runs once, also when called again.
void RegisterPictureFileFormats();
// Every registered format, in registration order (the program's own first).
const std::vector<TPictureFileFormat>& PictureFileFormats();
const TPictureFileFormat* FindPictureFormatById(std::int32_t id);
// By the extension of a file name or an extension ("zqf", ".zqf"), any case.
const TPictureFileFormat* FindPictureFormatByExtension(const std::string& fileNameOrExtension);
// The first format, in order, whose probe takes the bytes.
const TPictureFileFormat* FindPictureFormatByProbe(std::span<const std::uint8_t> bytes);
// The format of the file's name when its probe takes the bytes (or it has
// none), else the first whose probe does: the name decides between formats
// whose probes both accept.
const TPictureFileFormat* PictureFormatOf(const std::string& fileName, std::span<const std::uint8_t> bytes);

// Reads through the format into a fresh bitmap, swapped into bitmap only
// when the whole picture was read. False when the reader aborted; throws
// EFileError for a damaged or cut file.
bool ReadPictureWithFormat(const TPictureFileFormat& format, std::span<const std::uint8_t> bytes,
                           TZDataBitMap& bitmap, TPictureIOParams& params, bool previewOnly = false,
                           const std::function<void(int)>& progress = {});
// Reads a file by its registered format; false when no registered format
// takes it or its reader aborted (why tells), throws EFileError when it is
// damaged.
bool ReadRegisteredPictureFile(const std::string& fileName, TZDataBitMap& bitmap, TPictureIOParams* params = nullptr,
                               bool previewOnly = false, std::string* why = nullptr);
// Writes through the format's write callback; false when it has none or refused the picture.
bool WritePictureWithFormat(const TPictureFileFormat& format, const TZBitmap& bitmap, const TPictureIOParams& params,
                            TBinaryWriter& stream);
