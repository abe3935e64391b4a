// A function of wavelength sampled on a grid of whole nanometres: measured
// reflectances, illuminant powers, colour-matching functions, weights. Two
// storage variants: one Single per sample, or one byte (value = byte / 255)
// for compact reflectances in colour lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TBinaryReader;
class TBinaryWriter;

class TSpectralCurve {
public:
  virtual ~TSpectralCurve() = default;

  int Start() const { return start_; }
  int End() const { return end_; }
  int Step() const { return step_; }
  int Count() const { return count_; }
  void SetGrid(int start, int end, int step) {
    start_ = start;
    end_ = end;
    step_ = step;
  }

  // Count := n, samples kept up to the smaller size, new ones 0.
  virtual void SetCount(int n) = 0;
  // Index must lie in 0 .. Count - 1; others are ignored.
  virtual void SetSample(int index, float value) = 0;
  // Clamped to the end samples outside the range, linear between grid points.
  virtual float ValueAt(int wavelength) const = 0;
  virtual void Assign(const TSpectralCurve& source) = 0;
  // 380 to 730 nm at 10 nm, every sample 1.0.
  virtual void SetDefault() = 0;

  // Sample index as a fraction (byte / 255 for the byte variant).
  virtual float Sample(int index) const = 0;
  virtual bool IsByteCurve() const = 0;
  virtual std::unique_ptr<TSpectralCurve> Clone() const = 0;

  // Grid usable by the summing loops: Start <= End inside the sane range,
  // a sane step and enough samples for every grid point. Curves from files
  // may break this.
  bool IsWellFormed() const;
  // The range a grid read from a file must keep (nm).
  static constexpr int MinGridWavelength = 300, MaxGridWavelength = 1000, MinGridStep = 1, MaxGridStep = 50;
  static bool IsSaneGrid(std::int64_t start, std::int64_t end, std::int64_t step);
  // Grid points from Start to End: the summing loops run over these indexes
  // so that no wavelength counter can pass the integer limit.
  int GridPoints() const;
  int GridWavelength(int index) const { return start_ + index * step_; }

protected:
  void ReadGrid(TBinaryReader& stream);
  void WriteGrid(TBinaryWriter& stream) const;
  // Interpolation of ValueAt on raw samples (Single values or byte values).
  template <class T>
  float Interpolate(const std::vector<T>& s, int wavelength) const;

  int start_ = -1, end_ = -1, step_ = -1, count_ = 0;
};

class TSpectralCurveSingle : public TSpectralCurve {
public:
  void SetCount(int n) override;
  void SetSample(int index, float value) override;
  float ValueAt(int wavelength) const override;
  void Assign(const TSpectralCurve& source) override;
  void SetDefault() override;
  float Sample(int index) const override;
  bool IsByteCurve() const override { return false; }
  std::unique_ptr<TSpectralCurve> Clone() const override;

  const std::vector<float>& Samples() const { return samples_; }
  // Start, End, Step, Count as int32, then Count Singles.
  void SaveToStream(TBinaryWriter& stream) const;
  // Refuses a count that the stream cannot hold (EStreamError).
  void LoadFromStream(TBinaryReader& stream);

private:
  std::vector<float> samples_;
};

class TSpectralCurveByte : public TSpectralCurve {
public:
  void SetCount(int n) override;
  // Stores Round(value x 255), ties to even, clamped to 0..255.
  void SetSample(int index, float value) override;
  float ValueAt(int wavelength) const override;
  void Assign(const TSpectralCurve& source) override;
  void SetDefault() override;
  float Sample(int index) const override;
  bool IsByteCurve() const override { return true; }
  std::unique_ptr<TSpectralCurve> Clone() const override;

  const std::vector<std::uint8_t>& Samples() const { return samples_; }
  void SaveToStream(TBinaryWriter& stream) const;
  void LoadFromStream(TBinaryReader& stream);

  static std::uint8_t ToByte(float value);

private:
  std::vector<std::uint8_t> samples_;
};
