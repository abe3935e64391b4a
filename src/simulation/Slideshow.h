// The self-running slideshow under construction: the player stub copied byte
// for byte into a temporary file, then one record per picture (its byte
// count as int32, then one JPEG). Saving writes the stub, the records and a
// trailer that tells the player how many pictures follow the stub and where
// they start: the count and the stub size as ten-byte decimal fields, zero
// filled, then ten "X".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr int SlideshowMaxSide = 1024;
inline constexpr int SlideshowTrailerSize = 30;

// The size a picture is stored at: the longer side cut to 1024, the other in
// proportion (rounded, at least 1); smaller pictures keep their size.
void SlideshowPictureSize(int width, int height, int& storedWidth, int& storedHeight);
// The 30 bytes behind the last record.
std::vector<std::uint8_t> SlideshowTrailer(std::int32_t imageCount, std::int32_t stubSize);

// The JPEG records of a saved show (the whole file, stub included), in the
// order added; empty when the trailer is missing or damaged or a record
// runs past the pictures.
std::optional<std::vector<std::span<const std::uint8_t>>> ReadSlideshowPictures(std::span<const std::uint8_t> file);

class TSlideshow {
public:
  // stubFile is the player ("ss.dat"), tempFile where the show is built.
  TSlideshow(std::string stubFile, std::string tempFile);
  ~TSlideshow();
  TSlideshow(const TSlideshow&) = delete;
  TSlideshow& operator=(const TSlideshow&) = delete;

  // A new empty show on a fresh copy of the stub; IDS_400 and false when the
  // stub is missing or can't be copied (no show is under way then).
  bool Begin();
  bool Active() const { return stream_ != nullptr; }
  // Appends one JPEG, beginning a show when none is under way; false when
  // none could be begun or the record could not be written whole.
  bool AppendPicture(std::span<const std::uint8_t> jpeg);
  // Writes the show with its trailer to fileName (replaced in one rename),
  // then begins a new one. A show that could not be written stays as it is,
  // so that it can be saved elsewhere.
  bool SaveTo(const std::string& fileName);
  // Drops the show and begins a new one.
  void Clear();
  // Closes and removes the temporary file.
  void Release();

  std::int32_t ImageCount() const { return imageCount_; }
  std::int32_t StubSize() const { return stubSize_; }
  const std::string& TempFile() const { return tempFile_; }

private:
  struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string stubFile_, tempFile_;
  std::unique_ptr<std::FILE, TFileCloser> stream_;
  std::int32_t imageCount_ = 0;
  std::int32_t stubSize_ = 0;
};
