#include "simulation/Slideshow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"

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

void PutDecimalField(std::vector<std::uint8_t>& out, std::int32_t value) {
  const std::string digits = std::to_string(value);
  std::uint8_t field[10] = {};
  std::memcpy(field, digits.data(), std::min<std::size_t>(digits.size(), 10));
  out.insert(out.end(), field, field + 10);
}

}  // namespace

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

void TSlideshow::Release() {
  if (!stream_) return;
  stream_.reset();
  std::remove(tempFile_.c_str());
}

bool TSlideshow::Begin() {
  Release();
  imageCount_ = 0;
  stubSize_ = 0;
  if (!FileExists(stubFile_)) {
    UI().ShowMessage(FormText("MainForm", "IDS_400", "Fichier diaporama manquant!!"));
    return false;
  }
  const auto stub = ReadFileBytes(stubFile_, std::uint64_t(std::numeric_limits<std::int32_t>::max()));
  if (!stub) {
    UI().ShowMessage(FormText("MainForm", "IDS_400", "Fichier diaporama manquant!!"));
    return false;
  }
  std::unique_ptr<std::FILE, TFileCloser> f(std::fopen(tempFile_.c_str(), "w+b"));
  if (!f || std::fwrite(stub->data(), 1, stub->size(), f.get()) != stub->size() || std::fflush(f.get()) != 0) {
    f.reset();
    std::remove(tempFile_.c_str());
    UI().ShowMessage("Unable to write " + tempFile_, TMsgKind::Error);
    return false;
  }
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
  const long size = std::ftell(f);
  std::vector<std::uint8_t> bytes(size > 0 ? std::size_t(size) : 0);
  std::rewind(f);
  const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fseek(f, 0, SEEK_END);
  if (!read) {
    UI().ShowMessage("Unable to read " + tempFile_, TMsgKind::Error);
    return false;
  }
  const auto trailer = SlideshowTrailer(imageCount_, stubSize_);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  if (!WriteFileAtomic(fileName, bytes)) {
    UI().ShowMessage(LastWriteError(), TMsgKind::Error);
    return false;
  }
  Begin();
  return true;
}

void TSlideshow::Clear() { Begin(); }
