/*
 * Builds a slideshow that runs by itself and reads the pictures back out of one. A show is a copy
 * of the player program, then each picture as a four-byte length and its bytes, then a 30-byte
 * trailer with the picture count and the player's size. While a show is being made it lives in a
 * temporary file without the trailer, which SaveTo adds to the saved copy. AppendPicture and
 * SaveTo start a show themselves when none is open, and a successful save begins a new one.
 */
#include "simulation/Slideshow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"

// Shrinks the longer side to the limit and never enlarges. If the limit were 1000, 4000 x 3000
// would become 1000 x 750. A very thin picture keeps at least one pixel on its short side.
void SlideshowPictureSize(int width, int height, int& storedWidth, int& storedHeight) {
  storedWidth = width;
  storedHeight = height;
  if (width <= SlideshowMaxSide && height <= SlideshowMaxSide) return;
  if (width >= height) {
    storedWidth = SlideshowMaxSide;
    storedHeight = std::max(1, int(std::lround(double(height) * SlideshowMaxSide / width)));
  } else {
    storedHeight = SlideshowMaxSide;
    storedWidth = std::max(1, int(std::lround(double(width) * SlideshowMaxSide / height)));
  }
}

namespace {

// The value 42 becomes the two digits and eight zero bytes. Ten bytes just hold the largest 32-bit
// value, 2147483647.
void PutDecimalField(std::vector<std::uint8_t>& out, std::int32_t value) {
  const std::string digits = std::to_string(value);
  std::uint8_t field[10] = {};
  std::memcpy(field, digits.data(), std::min<std::size_t>(digits.size(), 10));
  out.insert(out.end(), field, field + 10);
}

// A field written by PutDecimalField: digits, then zero bytes to the end.
std::optional<std::int32_t> DecimalField(const std::uint8_t* field) {
  // Ten digits can exceed 32 bits, so the value is gathered in 64 and checked afterwards.
  std::int64_t value = 0;
  int digits = 0;
  while (digits < 10 && field[digits] >= '0' && field[digits] <= '9') {
    value = value * 10 + (field[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  for (int i = digits; i < 10; ++i)
    if (field[i] != 0) return std::nullopt;
  return std::int32_t(value);
}

}  // namespace

// Finds the records from the trailer at the end, since the player's size is only known there. The
// returned spans point into file, so its bytes must outlive them. A show without pictures gives an
// empty list, not nullopt.
std::optional<std::vector<std::span<const std::uint8_t>>> ReadSlideshowPictures(std::span<const std::uint8_t> file) {
  if (file.size() < std::size_t(SlideshowTrailerSize)) return std::nullopt;
  const std::uint8_t* trailer = file.data() + file.size() - SlideshowTrailerSize;
  if (std::any_of(trailer + 20, trailer + 30, [](std::uint8_t b) { return b != 'X'; })) return std::nullopt;
  const auto count = DecimalField(trailer), stub = DecimalField(trailer + 10);
  const std::size_t end = file.size() - SlideshowTrailerSize;
  // From here on at stays at or below end, so the unsigned end - at in the loop cannot wrap round.
  if (!count || !stub || std::size_t(*stub) > end) return std::nullopt;
  std::vector<std::span<const std::uint8_t>> pictures;
  std::size_t at = std::size_t(*stub);
  for (std::int32_t i = 0; i < *count; ++i) {
    if (end - at < 4) return std::nullopt;
    const std::uint8_t* head = file.data() + at;
    const std::uint32_t n = std::uint32_t(head[0]) | std::uint32_t(head[1]) << 8 | std::uint32_t(head[2]) << 16 |
                            std::uint32_t(head[3]) << 24;
    at += 4;
    // Compared with the bytes left instead of adding n to at, so a huge length cannot overflow the
    // test.
    if (n > end - at) return std::nullopt;
    pictures.push_back(file.subspan(at, n));
    at += n;
  }
  // Bytes left between the last record and the trailer: not a show we wrote.
  if (at != end) return std::nullopt;
  return pictures;
}

// The order and widths must match what ReadSlideshowPictures expects: count at 0, player size at
// 10, marks at 20.
std::vector<std::uint8_t> SlideshowTrailer(std::int32_t imageCount, std::int32_t stubSize) {
  std::vector<std::uint8_t> t;
  t.reserve(SlideshowTrailerSize);
  PutDecimalField(t, imageCount);
  PutDecimalField(t, stubSize);
  t.insert(t.end(), 10, std::uint8_t('X'));
  return t;
}

TSlideshow::TSlideshow(std::string stubFile, std::string tempFile)
    : stubFile_(std::move(stubFile)), tempFile_(std::move(tempFile)) {}

TSlideshow::~TSlideshow() { Release(); }

// The file is closed before it is removed, because Windows does not normally delete an open one.
// Without an open show nothing is removed.
void TSlideshow::Release() {
  if (!stream_) return;
  stream_.reset();
  std::remove(tempFile_.c_str());
}

// Drops the show in progress, pictures included, and starts one that holds only the player.
bool TSlideshow::Begin() {
  Release();
  imageCount_ = 0;
  stubSize_ = 0;
  if (!FileExists(stubFile_)) {
    UI().ShowMessage(FormText("MainForm", "IDS_400", "Fichier diaporama manquant!!"));
    return false;
  }
  // The limit keeps the player's size within the 32-bit number the trailer stores.
  const auto stub = ReadFileBytes(stubFile_, std::uint64_t(std::numeric_limits<std::int32_t>::max()));
  if (!stub) {
    UI().ShowMessage(FormText("MainForm", "IDS_400", "Fichier diaporama manquant!!"));
    return false;
  }
  std::unique_ptr<std::FILE, TFileCloser> f(std::fopen(tempFile_.c_str(), "w+b"));
  // The flush brings a full disk to light here, not at some later write.
  if (!f || std::fwrite(stub->data(), 1, stub->size(), f.get()) != stub->size() || std::fflush(f.get()) != 0) {
    f.reset();
    std::remove(tempFile_.c_str());
    UI().ShowMessage("Unable to write " + tempFile_, TMsgKind::Error);
    return false;
  }
  // Set only after the whole player is written, so an open stream means a show that pictures can
  // follow.
  stream_ = std::move(f);
  stubSize_ = std::int32_t(stub->size());
  return true;
}

bool TSlideshow::AppendPicture(std::span<const std::uint8_t> jpeg) {
  if (!stream_ && !Begin()) return false;
  if (jpeg.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return false;
  const std::uint32_t n = std::uint32_t(jpeg.size());
  const std::uint8_t head[4] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
  std::FILE* f = stream_.get();
  const long end = std::ftell(f);
  if (std::fwrite(head, 1, 4, f) == 4 && std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size() &&
      std::fflush(f) == 0) {
    // Counted only once the record is flushed, so the trailer does not announce a picture that
    // failed to be written.
    ++imageCount_;
    return true;
  }
  // A record written in part would shift every later one: cut it off.
  std::clearerr(f);
  std::fseek(f, end, SEEK_SET);
  UI().ShowMessage("Unable to write " + tempFile_, TMsgKind::Error);
  return false;
}

bool TSlideshow::SaveTo(const std::string& fileName) {
  if (!stream_ && !Begin()) return false;
  std::FILE* f = stream_.get();
  // The write position stands just behind the last complete record, so it serves as the size of
  // the show.
  const long size = std::ftell(f);
  std::vector<std::uint8_t> bytes(size > 0 ? std::size_t(size) : 0);
  std::rewind(f);
  const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Puts the position back to the end, so pictures can still be added if the save fails.
  std::fseek(f, 0, SEEK_END);
  if (!read) {
    UI().ShowMessage("Unable to read " + tempFile_, TMsgKind::Error);
    return false;
  }
  const auto trailer = SlideshowTrailer(imageCount_, stubSize_);
  // The trailer goes only into the copy in memory. In the temporary file it would end up in front
  // of the next picture.
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  if (!WriteFileAtomic(fileName, bytes)) {
    UI().ShowMessage(LastWriteError(), TMsgKind::Error);
    return false;
  }
  // The show is the player program with its pictures: it runs as it is.
  std::error_code ec;
  // An error here is ignored: the show is already saved, and some file systems have no such
  // permissions.
  std::filesystem::permissions(fileName,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  Begin();
  return true;
}

void TSlideshow::Clear() { Begin(); }
