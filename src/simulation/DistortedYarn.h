// A yarn picture given a wavy, irregular path: every row of a rendered yarn
// (the yarn runs down the picture) shifted sideways along sine waves of
// random lengths. 32-bit pictures.
#pragma once

#include <functional>
#include <memory>
#include <random>

class TDibImage;

// Where a processed yarn is shown; empty: nowhere.
using TYarnView = std::function<void(const TDibImage&)>;

class TDistordedYarn {
public:
  explicit TDistordedYarn(const TDibImage& bitmap);
  ~TDistordedYarn();
  TDistordedYarn(const TDistordedYarn&) = delete;
  TDistordedYarn& operator=(const TDistordedYarn&) = delete;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  const TDibImage& GetBitmap() const { return *bitmap_; }
  // A copy of bitmap's pixels, and its size.
  void SetBitmap(const TDibImage& bitmap);
  void ShowIn(const TYarnView& view) const;

private:
  int width_ = 0, height_ = 0;
  std::unique_ptr<TDibImage> bitmap_;
};

class TProcessedYarn {
public:
  // Source and target belong to the caller and outlive this.
  TProcessedYarn(TDistordedYarn* source, TYarnView view, TDistordedYarn* target);

  // Wave segments along the yarn.
  void SetWaves(double value) { waves_ = value; }
  // 0: all segments equal; 1: fully random lengths.
  void SetVariation(double value) { variation_ = value; }
  // Sideways shift in pixels.
  void SetAmplitude(double value) { amplitude_ = value; }
  double Waves() const { return waves_; }
  double Variation() const { return variation_; }
  double Amplitude() const { return amplitude_; }

  // Draws the source into the target and shows the target. The background
  // left round the rows is white with alpha 0, in Lab bytes when labBackground.
  void Process(bool labBackground);

  // Uniform in 0..n-1 (0 when n < 1); a seeded generator unless replaced.
  std::function<int(int)> Random;

private:
  TDistordedYarn* source_;
  TDistordedYarn* target_;
  TYarnView view_;
  double waves_ = 0, variation_ = 0, amplitude_ = 0;
  std::shared_ptr<std::mt19937> generator_;
};
