// The lattage (weft pattern) of the jacquard design as literal text, without
// the widgets: each pick's lats folded into a text (lat 1 = "A" .. lat 16 =
// "P", "@" a pick without weft), the grid of such texts with the number of
// consecutive picks each covers, written back from the first pick on, and the
// custom lattage that repeats a list of texts over a range of picks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDM;
struct TFabricDocument;

// Lat slots of a pick in the pick strip.
inline constexpr int LatSlotsPerPick = 10;

// Picks of the design (the rows of its pick strip); 0 without one.
int DesignPickCount(const TFabricDocument& doc);
// The lats of a pick (0-based, pick 0 first): lat values 0..15, 255 for no weft.
std::vector<std::uint8_t> PickLats(const TFabricDocument& doc, int pick);
// The pick's lats folded; "1" + the letter of the only lat ("1A" without lats).
std::string PickLattageText(const TFabricDocument& doc, int pick);
// Writes parsed lat values into a pick's slots (the first ten) and its lat
// table; the slots after them end the pick's lats.
void WritePickLats(TFabricDocument& doc, int pick, const std::vector<std::uint8_t>& values);
// A lattage text read as the dialogs read it (two expansions, 101 entries).
std::vector<std::uint8_t> ReadLattageText(std::string_view text);

struct TLattageRow {
  std::string Text;
  std::int32_t Picks = 0;
};
// Consecutive picks of equal text make one row.
std::vector<TLattageRow> BuildLattageRows(const TFabricDocument& doc);
// Total picks of the rows.
std::int64_t LattageRowsTotal(const std::vector<TLattageRow>& rows);
// The grid's rows, pick count as typed, written from pick 1 on until the
// design has no pick left. A count that is no whole number throws
// ERefusedValue at its row, the rows before it written.
void WriteLattageRows(TDM& dm, const std::vector<std::pair<std::string, std::string>>& rows);
// Lines repeated over the picks first..last (1-based, either order, clamped
// to the design); nothing without a line.
void ApplyCustomLattage(TDM& dm, const std::vector<std::string>& lines, int first, int last);
// A whole number as the platform's conversion reads it; nothing otherwise.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text);
