/*
 * Computes where spindles go on a two-sided creel and turns a filled table into bytes and back.
 * The file holds a four-byte mark, rows, columns, then colour, text length and text for each cell.
 * The reader checks each size against the bytes left before using it.
 */
#include "production/CreelTable.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Rows within a side of 8 for the k-th spindle of a column.
constexpr std::array<int, 8> SpindleOrder{7, 3, 6, 2, 5, 1, 4, 0};
constexpr char Magic[4] = {'C', 'R', 'L', '1'};
constexpr int MaxSheetColumns = 4096;

// Low byte first, whatever the machine's own order; TReader::U32 mirrors it.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

struct TReader {
  const std::vector<std::uint8_t>& bytes;
  // Never passes the end of bytes, which keeps the unsigned subtractions from wrapping.
  std::size_t pos = 0;
  bool U32(std::uint32_t& v) {
    if (bytes.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[pos + i]) << (8 * i);
    pos += 4;
    return true;
  }
};

}  // namespace

// Rounds down where CreelColumnsFor rounds up: 40 spindles give 2 here and 3 there.
int CreelColumns(int spindles) { return std::max(0, spindles) / 16; }

int CreelColumnsFor(int spindles) { return (std::max(0, spindles) + 15) / 16; }

int CreelSuggestedCount(int capacity, int warpRepeat) {
  if (warpRepeat <= 0 || capacity <= 0) return 0;
  return capacity / warpRepeat * warpRepeat;
}

std::vector<TCreelSpindle> PlaceCreelSpindles(int columns, int count) {
  std::vector<TCreelSpindle> out;
  if (columns <= 0) return out;
  // With 2 columns and 20 spindles, half is 10: end 9 sits at row 20, column 1, and end 10 at row
  // 0, column 1.
  const int half = std::clamp(count, 0, columns * 16) / 2;
  out.reserve(std::size_t(half) * 2);
  for (int i = 0; i < half; ++i)
    out.push_back({13 + SpindleOrder[std::size_t(i % 8)], i / 8 + 1, half - 1 - i});
  for (int j = 0; j < half; ++j)
    out.push_back({7 - SpindleOrder[std::size_t(j % 8)], columns - 1 - j / 8, half + j});
  return out;
}

std::vector<std::uint8_t> WriteCreelSheet(const TCreelSheet& sheet) {
  std::vector<std::uint8_t> out(std::begin(Magic), std::end(Magic));
  PutU32(out, std::uint32_t(sheet.Rows));
  PutU32(out, std::uint32_t(sheet.Columns));
  // The cell count is not stored, so Cells must hold exactly Rows x Columns or the reader refuses
  // the file.
  for (const TCreelCell& cell : sheet.Cells) {
    PutU32(out, cell.Colour);
    PutU32(out, std::uint32_t(cell.Text.size()));
    out.insert(out.end(), cell.Text.begin(), cell.Text.end());
  }
  return out;
}

std::optional<TCreelSheet> ReadCreelSheet(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), Magic, 4) != 0) return std::nullopt;
  TReader r{bytes, 4};
  std::uint32_t rows = 0, columns = 0;
  if (!r.U32(rows) || !r.U32(columns)) return std::nullopt;
  // Bounds the allocation below to 22 x 4096 cells, whatever a damaged header claims.
  if (rows != CreelRows || columns == 0 || columns > MaxSheetColumns) return std::nullopt;
  TCreelSheet sheet{int(rows), int(columns), {}};
  sheet.Cells.resize(std::size_t(rows) * columns);
  for (TCreelCell& cell : sheet.Cells) {
    std::uint32_t length = 0;
    if (!r.U32(cell.Colour) || !r.U32(length) || bytes.size() - r.pos < length) return std::nullopt;
    cell.Text.assign(reinterpret_cast<const char*>(bytes.data() + r.pos), length);
    r.pos += length;
  }
  if (r.pos != bytes.size()) return std::nullopt;
  return sheet;
}
