// The 24-bit pictures of the thumbnail views: the picture a host fills for
// one file, the shrunk thumbnail, and their JPEG form as stored in the
// entries and the cache file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Rows from the top, three bytes a pixel: blue, green, red.
struct TThumbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bits;

  // Sizes the picture; the pixels are black. Negative sizes give 0.
  void SetSize(int width, int height);
  std::uint8_t* Row(int y) { return Bits.data() + std::size_t(y) * std::size_t(Width) * 3; }
  const std::uint8_t* Row(int y) const { return Bits.data() + std::size_t(y) * std::size_t(Width) * 3; }
  void Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// The size of a w x h picture fitted into maxW x maxH, keeping its shape;
// a picture smaller on both axes keeps its size, an empty one gives 0 x 0.
std::pair<int, int> FitSize(int w, int h, int maxW, int maxH);

// Which copy of the shrink: the view's (hand-made thumbnails) copies a source
// that fits the box and scales its sums by 2^24 - 1; the builder's copies a
// source no larger than the target and scales by 2^24.
enum class TShrinkKind { View, Builder };

// Shrinks source into target, which the caller has sized, by averaging the
// source block of every target pixel; sharpen applies the 3 x 3 diagonal
// sharpening of new thumbnails. boxW x boxH is the view's thumbnail box.
void MakeThumbnail(const TThumbPicture& source, TThumbPicture& target, bool sharpen, TShrinkKind kind, int boxW = 0,
                   int boxH = 0);

// Baseline JPEG of the picture at the given quality (1 to 100).
std::vector<std::uint8_t> EncodeThumbJpeg(const TThumbPicture& picture, int quality);
// False, with the picture empty, when the bytes hold no readable JPEG.
bool DecodeThumbJpeg(std::span<const std::uint8_t> jpeg, TThumbPicture& picture);

// Any picture file the program reads (BMP, JPEG, PNG, TIFF, GIF and the
// program's own files) as 24 bits; false when it can't be read.
bool LoadThumbPictureFile(const std::string& fileName, TThumbPicture& picture);
