// The harness plan of the Stäubli kind: blocks of 128 hooks, each block 8
// columns of 16 hooks, odd and even columns staggered by half a row. Every
// hook of the table has a cell: a last, partial block is drawn whole.
#pragma once

#include <cstdint>
#include <vector>

struct TJacquardMachine;

inline constexpr std::uint8_t TieUpGridLine = 254;
inline constexpr std::uint8_t TieUpBackground = 255;
inline constexpr int TieUpHeight = 49;

struct TStaubliTieUp {
  int Width = 0, Height = TieUpHeight;
  std::vector<std::uint8_t> Pixels;  // Width x Height, rows top-down
};

int StaubliTieUpBlocks(int hooks);
int StaubliTieUpWidth(int hooks);
// The hook (from 0) at picture cell (x, y), or -1 for a line or an empty cell.
int StaubliTieUpHookAt(int x, int y);
// The cell of a hook (its column and row in the picture).
void StaubliTieUpCellOf(int hook, int& x, int& y);
// Grid lines 254, hook cells their kind class (0..8), empty cells 0.
TStaubliTieUp BuildStaubliTieUp(const TJacquardMachine& m);
