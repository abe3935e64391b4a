// Spectral curves: grid, sample storage, clamped linear lookup and the
// stream form shared by colour lists and named-colour libraries.
#include "colour/SpectralCurve.h"

#include <algorithm>
#include <cmath>

#include "platform/BinaryStream.h"

// Keeps the grid (start, end, step, count) in the base class and the samples in each variant's own
// vector, whose size SetCount and LoadFromStream hold equal to count_. Lookups by wavelength run
// through the shared Interpolate. Lookups by index go through Sample, which gives fractions for
// both variants and so lets Assign convert one into the other. Loading fills a temporary curve and
// moves it into place after the last sample is read, so a failed load leaves the curve as it was.
bool TSpectralCurve::IsSaneGrid(std::int64_t start, std::int64_t end, std::int64_t step) {
  return start >= MinGridWavelength && end <= MaxGridWavelength && start <= end && step >= MinGridStep &&
         step <= MaxGridStep;
}

// More samples than grid points are accepted, fewer are not. 380 to 730 by 10 needs (730 - 380) /
// 10 + 1 = 36 samples.
bool TSpectralCurve::IsWellFormed() const {
  if (count_ < 1 || !IsSaneGrid(start_, end_, step_)) return false;
  return (static_cast<std::int64_t>(end_) - start_) / step_ + 1 <= count_;
}

// Gives 0 for a grid outside the limits, including the initial -1 values, so a loop over the
// points does not run at all. The division drops a partial last step: 400 to 425 by 10 has 3
// points, ending at 420.
int TSpectralCurve::GridPoints() const {
  if (!IsSaneGrid(start_, end_, step_)) return 0;
  return (end_ - start_) / step_ + 1;
}

// The count is checked only for being negative. Whether it covers the grid is left to
// IsWellFormed, and whether the stream can hold it to the callers.
void TSpectralCurve::ReadGrid(TBinaryReader& stream) {
  const std::int32_t start = stream.ReadI32();
  const std::int32_t end = stream.ReadI32();
  const std::int32_t step = stream.ReadI32();
  const std::int32_t count = stream.ReadI32();
  if (count < 0) stream.Fail("negative sample count of a spectral curve");
  // A grid near the integer limit would make every summing loop run for ever.
  if (!IsSaneGrid(start, end, step)) stream.Fail("spectral grid outside 300 to 1000 nm or step 1 to 50");
  SetGrid(start, end, step);
  count_ = count;
}

void TSpectralCurve::WriteGrid(TBinaryWriter& stream) const {
  stream.WriteI32(start_);
  stream.WriteI32(end_);
  stream.WriteI32(step_);
  stream.WriteI32(count_);
}

template <class T>
float TSpectralCurve::Interpolate(const std::vector<T>& s, int wavelength) const {
  if (s.empty()) return 0.0f;
  const int last = static_cast<int>(s.size()) - 1;
  if (wavelength < start_) return static_cast<float>(s[0]);
  if (wavelength > end_) return static_cast<float>(s[last]);
  // Grid points return their stored sample without rounding through the position below. The index
  // is held at the last sample because a curve may have fewer samples than its grid has points.
  if (step_ > 0 && (wavelength - start_) % step_ == 0)
    return static_cast<float>(s[std::min((wavelength - start_) / step_, last)]);
  // Reached only with start equal to end and no positive step; it keeps the quotient below from
  // dividing by zero.
  if (end_ <= start_) return static_cast<float>(s[0]);
  // The position is formed in Single, as the stored results were.
  const float quotient = static_cast<float>(wavelength - start_) / static_cast<float>(end_ - start_);
  // The samples are spread evenly over start to end, whatever the step says. With 36 samples from
  // 380 to 730, 385 nm gives 35 x 5 / 350 = 0.5, halfway between samples 0 and 1.
  const float pos = static_cast<float>(last) * quotient;
  const int k = std::clamp(static_cast<int>(pos), 0, last);
  const int k1 = std::min(k + 1, last);
  const double sk = static_cast<double>(s[k]);
  return static_cast<float>(sk + (static_cast<double>(s[k1]) - sk) * (static_cast<double>(pos) - k));
}

// --- Single variant -------------------------------------------------------

void TSpectralCurveSingle::SetCount(int n) {
  n = std::max(n, 0);
  samples_.resize(static_cast<std::size_t>(n), 0.0f);
  count_ = n;
}

void TSpectralCurveSingle::SetSample(int index, float value) {
  if (index >= 0 && index < count_) samples_[static_cast<std::size_t>(index)] = value;
}

float TSpectralCurveSingle::ValueAt(int wavelength) const { return Interpolate(samples_, wavelength); }

float TSpectralCurveSingle::Sample(int index) const {
  return index >= 0 && index < count_ ? samples_[static_cast<std::size_t>(index)] : 0.0f;
}

void TSpectralCurveSingle::Assign(const TSpectralCurve& source) {
  // Assigning a curve to itself has nothing to copy.
  if (&source == this) return;
  SetGrid(source.Start(), source.End(), source.Step());
  SetCount(source.Count());
  for (int i = 0; i < count_; ++i) samples_[static_cast<std::size_t>(i)] = source.Sample(i);
}

void TSpectralCurveSingle::SetDefault() {
  SetGrid(380, 730, 10);
  SetCount(36);
  std::fill(samples_.begin(), samples_.end(), 1.0f);
}

std::unique_ptr<TSpectralCurve> TSpectralCurveSingle::Clone() const {
  return std::make_unique<TSpectralCurveSingle>(*this);
}

void TSpectralCurveSingle::SaveToStream(TBinaryWriter& stream) const {
  WriteGrid(stream);
  for (float v : samples_) stream.WriteSingle(v);
}

void TSpectralCurveSingle::LoadFromStream(TBinaryReader& stream) {
  TSpectralCurveSingle read;
  read.ReadGrid(stream);
  // Checked before the resize, so a damaged count cannot ask for a huge allocation. The product is
  // formed in 64 bits because a large count times 4 would not fit in 32.
  if (static_cast<std::uint64_t>(read.count_) * 4 > stream.Remaining())
    stream.Fail("spectral curve longer than the stream");
  read.samples_.resize(static_cast<std::size_t>(read.count_));
  for (float& v : read.samples_) v = stream.ReadSingle();
  *this = std::move(read);
}

// --- Byte variant ---------------------------------------------------------

std::uint8_t TSpectralCurveByte::ToByte(float value) {
  // Values outside 0..1 have no byte form: they are held at the ends.
  const double scaled = static_cast<double>(value) * 255.0;
  // Written as a negated comparison so that NaN also gives 0.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::nearbyint(scaled));
}

void TSpectralCurveByte::SetCount(int n) {
  n = std::max(n, 0);
  samples_.resize(static_cast<std::size_t>(n), 0);
  count_ = n;
}

void TSpectralCurveByte::SetSample(int index, float value) {
  if (index >= 0 && index < count_) samples_[static_cast<std::size_t>(index)] = ToByte(value);
}

float TSpectralCurveByte::ValueAt(int wavelength) const {
  // The raw bytes are interpolated first and scaled once, so values between grid points are not
  // rounded to whole bytes.
  return Interpolate(samples_, wavelength) / 255.0f;
}

float TSpectralCurveByte::Sample(int index) const {
  return index >= 0 && index < count_ ? samples_[static_cast<std::size_t>(index)] / 255.0f : 0.0f;
}

void TSpectralCurveByte::Assign(const TSpectralCurve& source) {
  if (&source == this) return;
  SetGrid(source.Start(), source.End(), source.Step());
  SetCount(source.Count());
  if (source.IsByteCurve()) {
    // Bytes are copied as they are, without a detour through fractions and rounding.
    samples_ = static_cast<const TSpectralCurveByte&>(source).samples_;
  } else {
    for (int i = 0; i < count_; ++i) samples_[static_cast<std::size_t>(i)] = ToByte(source.Sample(i));
  }
}

void TSpectralCurveByte::SetDefault() {
  SetGrid(380, 730, 10);
  SetCount(36);
  std::fill(samples_.begin(), samples_.end(), std::uint8_t{255});
}

std::unique_ptr<TSpectralCurve> TSpectralCurveByte::Clone() const {
  return std::make_unique<TSpectralCurveByte>(*this);
}

void TSpectralCurveByte::SaveToStream(TBinaryWriter& stream) const {
  WriteGrid(stream);
  stream.WriteBytes(samples_.data(), samples_.size());
}

void TSpectralCurveByte::LoadFromStream(TBinaryReader& stream) {
  TSpectralCurveByte read;
  read.ReadGrid(stream);
  if (static_cast<std::uint64_t>(read.count_) > stream.Remaining())
    stream.Fail("spectral curve longer than the stream");
  read.samples_.resize(static_cast<std::size_t>(read.count_));
  stream.ReadBytes(read.samples_.data(), read.samples_.size());
  *this = std::move(read);
}
