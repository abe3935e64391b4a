#include "document/formats/CardPart.h"

#include <cstring>

#include "platform/BinaryStream.h"

namespace {

void PutRows(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends, const TRowProgress& progress) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(ends, 0)), 1);
  for (std::int32_t p = 0; p < picks; ++p) {
    std::fill(row.begin(), row.end(), 1);
    if (std::size_t(p) < card.size()) {
      const auto& src = card[std::size_t(p)];
      std::memcpy(row.data(), src.data(), std::min(src.size(), row.size()));
    }
    w.WriteBytes(row.data(), row.size());
    if (progress) progress(p, picks);
  }
}

TMatrix TakeRows(std::span<const std::uint8_t> bytes, std::int32_t picks, std::int32_t ends, const TRowProgress& progress) {
  TMatrix card(static_cast<std::size_t>(picks));
  for (std::int32_t p = 0; p < picks; ++p) {
    const std::uint8_t* src = bytes.data() + std::size_t(p) * std::size_t(ends);
    card[std::size_t(p)].assign(src, src + ends);
    if (progress) progress(p, picks);
  }
  return card;
}

}  // namespace

void WriteCompressedWeaveMatrix(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends,
                                const TRowProgress& progress) {
  TBinaryWriter body;
  body.Bytes().reserve(std::size_t(std::max(picks, 0)) * std::size_t(std::max(ends, 0)));
  PutRows(body, card, picks, ends, progress);
  w.WriteCompressedPart(body.Bytes(), 1);
}

void WriteWeaveMatrixBytes(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends,
                           const TRowProgress& progress) {
  PutRows(w, card, picks, ends, progress);
}

TMatrix ReadCompressedWeaveMatrix(TBinaryReader& r, std::int32_t picks, std::int32_t ends, const TRowProgress& progress) {
  const std::uint64_t start = r.Position();
  const std::size_t expected = std::size_t(picks) * std::size_t(ends);
  // One byte past the card tells a part that inflates to more than it should.
  TBytes body = r.ReadCompressedPart(expected + 1);
  if (body.size() != expected) throw EStreamError("card part of the wrong size", start);
  return TakeRows(body, picks, ends, progress);
}

TMatrix ReadWeaveMatrixBytes(TBinaryReader& r, std::int32_t picks, std::int32_t ends, const TRowProgress& progress) {
  const std::size_t n = std::size_t(picks) * std::size_t(ends);
  return TakeRows(r.ReadSpan(n), picks, ends, progress);
}
