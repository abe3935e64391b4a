// Two statistics of the open fabric, end by end across its whole width: the
// share of picks on which each end is raised, and its crossings (1 + the
// changes between raised and lowered over the peg plan repeat). Each gives a
// bar picture (one column per end, bars rising from the bottom over 100
// rows), a verdict line and one average per warp colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ZDataBitMap.h"

class TDM;

struct TEndStatistics {
  // Per end: the lifting percentage, or the crossing count.
  std::vector<std::int32_t> Values;
  // Per warp colour below WarpColourCount: the average value of its ends (0 without ends).
  std::vector<std::int64_t> ColourAverages;
  std::string Verdict;
  // Blue when the figure is at most 50, else red.
  bool Good = true;
  // Lifts: the average percentage; crossings: the spread, smallest and largest.
  std::int64_t Average = 0;
  std::int64_t Spread = 0, Smallest = 0, Largest = 0;
  // 8-bit, one column per end, 100 rows; palette: the first 16 warp colours,
  // 255 grey, the others black.
  TZDataBitMap Picture;
};

void ComputeLiftStatistics(const TDM& dm, TEndStatistics& out);
void ComputeCrossingStatistics(const TDM& dm, TEndStatistics& out);
