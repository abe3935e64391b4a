// Small types and capacities shared by the fabric document and its users:
// the fixed array sizes, colours, the byte matrix of peg plans and weaves,
// a heap-held fixed array with value semantics for the big tables, and a
// sparse one for tables whose slots are mostly unused.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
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

// A fixed-size table on the heap that holds no storage until it is first
// written: one never written reads as default Ts. Reading through a
// non-const reference counts as writing, as for TSparseArray. The storage is
// made once even when several threads write first at the same time.
template <class T, std::size_t N>
class TLazyHeapArray {
  using TArray = std::array<T, N>;

public:
  using value_type = T;
  TLazyHeapArray() = default;
  TLazyHeapArray(const TLazyHeapArray& other) {
    if (const TArray* a = other.data_.load(std::memory_order_acquire)) data_.store(new TArray(*a), std::memory_order_release);
  }
  TLazyHeapArray(TLazyHeapArray&& other) noexcept : data_(other.data_.exchange(nullptr)) {}
  ~TLazyHeapArray() { delete data_.load(std::memory_order_acquire); }
  TLazyHeapArray& operator=(const TLazyHeapArray& other) {
    if (this == &other) return *this;
    if (const TArray* a = other.data_.load(std::memory_order_acquire)) Held() = *a;
    else delete data_.exchange(nullptr);
    return *this;
  }
  TLazyHeapArray& operator=(TLazyHeapArray&& other) noexcept {
    if (this != &other) delete data_.exchange(other.data_.exchange(nullptr));
    return *this;
  }

  static constexpr std::size_t size() { return N; }
  T& operator[](std::size_t i) {
    assert(i < N);
    return Held()[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < N);
    return View()[i];
  }
  T& at(std::size_t i) { return Held().at(i); }
  const T& at(std::size_t i) const { return View().at(i); }
  T* data() { return Held().data(); }
  const T* data() const { return View().data(); }
  auto begin() { return Held().begin(); }
  auto end() { return Held().end(); }
  auto begin() const { return View().cbegin(); }
  auto end() const { return View().cend(); }
  void fill(const T& v) { Held().fill(v); }
  bool Holds() const { return data_.load(std::memory_order_acquire) != nullptr; }
  friend bool operator==(const TLazyHeapArray& a, const TLazyHeapArray& b) { return a.View() == b.View(); }

private:
  TArray& Held() {
    TArray* a = data_.load(std::memory_order_acquire);
    if (a) return *a;
    auto fresh = std::make_unique<TArray>();
    if (data_.compare_exchange_strong(a, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *a;
  }
  const TArray& View() const {
    const TArray* a = data_.load(std::memory_order_acquire);
    return a ? *a : Empty();
  }
  static const TArray& Empty() {
    static const TArray* empty = new TArray();
    return *empty;
  }

  std::atomic<TArray*> data_{nullptr};
};

// N slots of which only the ones written hold storage: a slot never written
// reads as a default T. Reading through a non-const reference counts as
// writing, so loops over every slot use ForEachHeld.
template <class T, std::size_t N>
class TSparseArray {
public:
  using value_type = T;
  TSparseArray() = default;
  TSparseArray(const TSparseArray& other) { *this = other; }
  TSparseArray(TSparseArray&&) noexcept = default;
  TSparseArray& operator=(const TSparseArray& other) {
    if (this == &other) return *this;
    for (std::size_t i = 0; i < N; ++i) {
      if (!other.slots_[i]) {
        slots_[i].reset();
      } else if (slots_[i]) {
        *slots_[i] = *other.slots_[i];
      } else {
        slots_[i] = std::make_unique<T>(*other.slots_[i]);
      }
    }
    return *this;
  }
  TSparseArray& operator=(TSparseArray&&) noexcept = default;

  static constexpr std::size_t size() { return N; }
  T& operator[](std::size_t i) {
    assert(i < N);
    if (!slots_[i]) slots_[i] = std::make_unique<T>();
    return *slots_[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < N);
    return slots_[i] ? *slots_[i] : Empty();
  }
  T& at(std::size_t i) {
    if (i >= N) throw std::out_of_range("TSparseArray::at");
    return (*this)[i];
  }
  const T& at(std::size_t i) const {
    if (i >= N) throw std::out_of_range("TSparseArray::at");
    return (*this)[i];
  }
  bool Holds(std::size_t i) const { return i < N && slots_[i] != nullptr; }
  std::size_t HeldCount() const {
    std::size_t n = 0;
    for (const auto& s : slots_) n += s != nullptr;
    return n;
  }
  // Every slot back to a default T, and its storage freed.
  void Clear() {
    for (auto& s : slots_) s.reset();
  }
  void fill(const T& v) {
    for (std::size_t i = 0; i < N; ++i) (*this)[i] = v;
  }
  // The slots that hold storage, in order; the others are default Ts.
  template <class F>
  void ForEachHeld(F f) {
    for (auto& s : slots_)
      if (s) f(*s);
  }
  template <class F>
  void ForEachHeld(F f) const {
    for (const auto& s : slots_)
      if (s) f(static_cast<const T&>(*s));
  }

  template <class Owner, class Ref>
  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<Ref>*;
    using reference = Ref;
    Iterator() = default;
    Iterator(Owner* owner, std::size_t i) : owner_(owner), i_(i) {}
    Ref operator*() const { return (*owner_)[i_]; }
    pointer operator->() const { return &(*owner_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++i_;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

  private:
    Owner* owner_ = nullptr;
    std::size_t i_ = 0;
  };
  auto begin() { return Iterator<TSparseArray, T&>(this, 0); }
  auto end() { return Iterator<TSparseArray, T&>(this, N); }
  auto begin() const { return Iterator<const TSparseArray, const T&>(this, 0); }
  auto end() const { return Iterator<const TSparseArray, const T&>(this, N); }

private:
  static const T& Empty() {
    static const T empty{};
    return empty;
  }
  std::array<std::unique_ptr<T>, N> slots_;
};

using TByteSequence = THeapArray<std::uint8_t, MaxSequenceEntries>;
using TIntSequence = THeapArray<std::int32_t, MaxSequenceEntries>;
