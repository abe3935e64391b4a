// The jacquard card inside the fabric file: WeaveMatrix row by row, one
// byte a point, in one zlib part (files of version 9 and later) or as plain
// bytes (older files).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "document/FabricTypes.h"

class TBinaryReader;
class TBinaryWriter;

// Called with (pick, picks) once a row.
using TRowProgress = std::function<void(std::int32_t, std::int32_t)>;

void WriteCompressedWeaveMatrix(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends,
                                const TRowProgress& progress = {});
void WriteWeaveMatrixBytes(TBinaryWriter& w, const TMatrix& card, std::int32_t picks, std::int32_t ends,
                           const TRowProgress& progress = {});
// Both refuse a part that does not hold exactly picks x ends points. The
// rows of storage (an old card) are filled again where they are: their
// memory is used as it stands.
TMatrix ReadCompressedWeaveMatrix(TBinaryReader& r, std::int32_t picks, std::int32_t ends,
                                  const TRowProgress& progress = {}, TMatrix storage = {});
// The packed card taken off the stream, to be inflated apart from it (while
// the rest of the file is read): its bytes are the stream's and must outlive
// the inflate. Taking checks the part's length, inflating its content.
struct TPackedCard {
  std::span<const std::uint8_t> Packed;
  std::uint64_t Start = 0;  // where the part begins, for the error
  std::int32_t Picks = 0, Ends = 0;
};
TPackedCard TakeCompressedWeaveMatrix(TBinaryReader& r, std::int32_t picks, std::int32_t ends);
TMatrix InflateWeaveMatrix(const TPackedCard& card, const TRowProgress& progress = {}, TMatrix storage = {});
TMatrix ReadWeaveMatrixBytes(TBinaryReader& r, std::int32_t picks, std::int32_t ends, const TRowProgress& progress = {});
