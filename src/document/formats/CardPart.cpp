/*
 * Stores and restores a weave card as rows of one byte per end, either raw or as one zlib part.
 * Writers fill cells the card lacks with 1, so the output has the size asked for whatever the
 * card's shape. Reading a compressed card has two steps: TakeCompressedWeaveMatrix takes the
 * packed bytes off the reader, and InflateWeaveMatrix expands them without needing the reader;
 * ReadCompressedWeaveMatrix runs both. Neither form writes its dimensions here, so the reader must
 * be given the picks and ends used in writing.
 */
#include "document/formats/CardPart.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/BinaryStream.h"

namespace {

void PutRows(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends, const TRowProgress& progress) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(ends, 0)), 1);
  for (std::int32_t p = 0; p < picks; ++p) {
    // The buffer is shared by all rows: without the refill, a short row would end in points of the
    // row before.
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
    // Rows lie back to back: with 100 ends, pick 3 starts at byte 300. The span must hold picks
    // times ends bytes.
    const std::uint8_t* src = bytes.data() + std::size_t(p) * std::size_t(ends);
    card[std::size_t(p)].assign(src, src + ends);
    if (progress) progress(p, picks);
  }
  return card;
}

}  // namespace

void WriteCompressedWeaveMatrix(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends,
                                const TRowProgress& progress) {
  // Rows go to zlib as they stand: the card is never copied whole.
  TCompressedPartWriter part(w, 1);
  const std::size_t n = static_cast<std::size_t>(std::max(ends, 0));
  std::vector<std::uint8_t> padded;
  for (std::int32_t p = 0; p < picks; ++p) {
    const std::vector<std::uint8_t>* src = std::size_t(p) < card.size() ? &card[std::size_t(p)] : nullptr;
    // A row wider than the card is cut to n bytes here, without a copy.
    if (src && src->size() >= n) {
      part.Add({src->data(), n});
    } else {
      // A short or missing row is filled out with unraised points.
      padded.assign(n, 1);
      if (src) std::memcpy(padded.data(), src->data(), src->size());
      part.Add(padded);
    }
    if (progress) progress(p, picks);
  }
  part.Finish();
}

void WriteWeaveMatrixBytes(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends,
                           const TRowProgress& progress) {
  PutRows(w, card, picks, ends, progress);
}

TPackedCard TakeCompressedWeaveMatrix(TBinaryReader& r, std::int32_t picks, std::int32_t ends) {
  TPackedCard card;
  // Taken before the part is read, so that a later inflate error can name where the part begins.
  card.Start = r.Position();
  card.Picks = picks;
  card.Ends = ends;
  // One byte past the card tells a part that inflates to more than it should.
  card.Packed = r.CompressedPartBytes(std::size_t(picks) * std::size_t(ends) + 1);
  return card;
}

TMatrix InflateWeaveMatrix(const TPackedCard& packed, const TRowProgress& progress, TMatrix storage) {
  const std::int32_t picks = packed.Picks;
  const std::size_t expected = std::size_t(picks) * std::size_t(packed.Ends);
  // Inflated straight into the rows, a small buffer at a time.
  TMatrix card = std::move(storage);
  card.resize(static_cast<std::size_t>(std::max(picks, 0)));
  // Clearing keeps each row's capacity, so passed-in storage is reused; emptiness also tells the
  // sink that a row has not been started.
  for (auto& row : card) row.clear();
  const std::size_t n = static_cast<std::size_t>(std::max(packed.Ends, 0));
  std::size_t row = 0;
  auto sink = [&](std::span<const std::uint8_t> piece) {
    // Bytes beyond the last row are dropped here; the size check after inflating rejects such a
    // part.
    while (!piece.empty() && row < card.size()) {
      std::vector<std::uint8_t>& dst = card[row];
      if (dst.empty()) {
        // An old row far wider than this card's would hold memory the card does not use.
        if (dst.capacity() > 2 * n) std::vector<std::uint8_t>().swap(dst);
        dst.reserve(n);
      }
      // Pieces need not end at row ends. With n = 100, a row holding 60 and a piece of 70, 40
      // bytes finish this row and 30 start the next.
      const std::size_t take = std::min(piece.size(), n - dst.size());
      dst.insert(dst.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
      piece = piece.subspan(take);
      if (dst.size() == n) {
        if (progress) progress(std::int32_t(row), picks);
        ++row;
      }
    }
  };
  std::size_t inflated = 0;
  try {
    // A card without ends has no bytes to put in rows, so only the inflated size is checked and
    // progress is reported separately below.
    inflated = n == 0 ? ZlibInflate(packed.Packed, expected + 1).size() : ZlibInflateTo(packed.Packed, expected + 1, sink);
  } catch (const EStreamError&) {
    // Thrown anew so that the position is that of the part in the file's stream.
    throw EStreamError("broken compressed part", packed.Start);
  }
  if (inflated != expected) throw EStreamError("card part of the wrong size", packed.Start);
  if (n == 0)
    for (std::int32_t p = 0; p < picks; ++p)
      if (progress) progress(p, picks);
  return card;
}

TMatrix ReadCompressedWeaveMatrix(TBinaryReader& r, std::int32_t picks, std::int32_t ends, const TRowProgress& progress,
                                  TMatrix storage) {
  return InflateWeaveMatrix(TakeCompressedWeaveMatrix(r, picks, ends), progress, std::move(storage));
}

TMatrix ReadWeaveMatrixBytes(TBinaryReader& r, std::int32_t picks, std::int32_t ends, const TRowProgress& progress) {
  const std::size_t n = std::size_t(picks) * std::size_t(ends);
  return TakeRows(r.ReadSpan(n), picks, ends, progress);
}
