// Small types and capacities shared by the fabric document and its users:
// the fixed array sizes, colours, the byte matrix of peg plans and weaves,
// and a heap-held fixed array with value semantics for the big tables.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// Capacities of the document's fixed arrays.
inline constexpr int MaxSequenceEntries = 50000;
inline constexpr int MaxColourSlots = 32;       // colour slots per colourway and direction
inline constexpr int MaxYarnSlots = 256;        // yarn records per colourway and direction
inline constexpr int MaxColourways = 100;
inline constexpr int MaxSelvedgeEnds = 1001;
inline constexpr int DensityIndexCount = 16;    // weft-density and pile-height indices
inline constexpr int BeamCount = 16;
inline constexpr int MaxDesignColours = 256;
inline constexpr int MaxJacquardLayers = 10;    // warp layers and lats of a design colour
inline constexpr int LisageLayers = 16;
inline constexpr int ArticleTextCount = 10;     // ArticleTexts[1..10]

// $00BBGGRR, red in the low byte.
using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GreenOf(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

// Rows of bytes: peg plan (one row per pick, one point per shaft) and weave
// (one row per pick, one point per end). Point 0 = raised.
using TMatrix = std::vector<std::vector<std::uint8_t>>;

// Re-sizes to rows x columns; points that existed keep their value, new ones get fill.
inline void ResizeMatrix(TMatrix& m, int rows, int columns, std::uint8_t fill = 0) {
  m.resize(std::size_t(std::max(rows, 0)));
  for (auto& row : m) row.resize(std::size_t(std::max(columns, 0)), fill);
}

// Palette entry in the order of a device-independent bitmap's colour table.
struct TRGBQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// A fixed-size array held on the heap, copied deeply: the document's tables
// are far too big for the stack but must keep value semantics. A moved-from
// array is empty and may only be assigned or destroyed.
template <class T, std::size_t N>
class THeapArray {
public:
  using value_type = T;
  THeapArray() : data_(std::make_unique<std::array<T, N>>()) {}
  explicit THeapArray(const T& fill) : THeapArray() { data_->fill(fill); }
  THeapArray(const THeapArray& other) : data_(std::make_unique<std::array<T, N>>(*other.data_)) {}
  THeapArray(THeapArray&&) noexcept = default;
  THeapArray& operator=(const THeapArray& other) {
    if (this != &other) {
      if (!data_) data_ = std::make_unique<std::array<T, N>>();
      *data_ = *other.data_;
    }
    return *this;
  }
  THeapArray& operator=(THeapArray&&) noexcept = default;

  static constexpr std::size_t size() { return N; }
  T& operator[](std::size_t i) {
    assert(i < N);
    return (*data_)[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < N);
    return (*data_)[i];
  }
  T& at(std::size_t i) { return data_->at(i); }
  const T& at(std::size_t i) const { return data_->at(i); }
  T* data() { return data_->data(); }
  const T* data() const { return data_->data(); }
  auto begin() { return data_->begin(); }
  auto end() { return data_->end(); }
  auto begin() const { return data_->cbegin(); }
  auto end() const { return data_->cend(); }
  void fill(const T& v) { data_->fill(v); }
  friend bool operator==(const THeapArray& a, const THeapArray& b) { return *a.data_ == *b.data_; }

private:
  std::unique_ptr<std::array<T, N>> data_;
};

using TByteSequence = THeapArray<std::uint8_t, MaxSequenceEntries>;
using TIntSequence = THeapArray<std::int32_t, MaxSequenceEntries>;
