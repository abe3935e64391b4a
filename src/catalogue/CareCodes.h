// Care-label symbols and bar codes per colourway: the five symbol indices of
// each colourway (washing, bleaching, ironing, professional care, tumble
// drying) and the names of the symbols, and the bar code texts, as the two
// dialogs of the technical data form edit them: one row of texts a colourway.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TFabricDocument;

inline constexpr int CareKinds = 5;

// The names of the symbols of one kind, by index (ISO 3758 order).
const std::vector<std::string>& CareSymbolNames(int kind);

using TCareRow = std::array<std::string, CareKinds>;
// One row per colourway: the decimal texts of its five indices.
std::vector<TCareRow> CareRowsOf(const TFabricDocument& doc);
// The first colourway's symbols into every other row.
void ApplyCareToAll(std::vector<TCareRow>& rows);
// Each cell read as a byte; a cell that is no number in 0..255 keeps the stored value.
void WriteCareRows(TFabricDocument& doc, const std::vector<TCareRow>& rows);

std::vector<std::string> BarCodesOf(const TFabricDocument& doc);
void WriteBarCodes(TFabricDocument& doc, const std::vector<std::string>& codes);
