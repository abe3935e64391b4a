// The fabric sequence import without its window: the labels and colour
// strips of the two sequences of a dobby file, and one of them taken as the
// pending design sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dobby/ResampleInBands.h"

class TDobbyFile;

inline constexpr int DobImportStripHeight = 30;

// "Rapport : 24 fils 3 couleurs", "Rapport : 12 duites 2 couleurs".
std::string DobImportLabel(const TDobbyFile& file, bool weft);
// One vertical line a thread in its file colour, DobImportStripHeight high;
// a pick without weft in a colour of its own.
void DobImportStrip(const TDobbyFile& file, bool weft, TDesignPixels& strip);
// The pending sequence := the file's warp or weft repeat.
void ImportDobSequence(const TDobbyFile& file, bool weft, std::vector<std::uint8_t>& pending);
