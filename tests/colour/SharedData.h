// Reads the published reference tables of the shared data folder for the
// tests; a test skips itself when the folder is not there.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct TCsv {
  std::vector<std::string> Heads;
  std::vector<std::vector<std::string>> Rows;

  int Column(const std::string& head) const {
    for (std::size_t i = 0; i < Heads.size(); ++i)
      if (Heads[i] == head) return static_cast<int>(i);
    return -1;
  }
  double Number(std::size_t row, const std::string& head) const { return std::stod(Rows[row][Column(head)]); }
};

inline std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, ',')) cells.push_back(cell);
  return cells;
}

// Empty when the file is absent. A git worktree finds the data beside its
// main checkout (COLOUR_SHARED_DATA_FALLBACK).
inline TCsv ReadSharedCsv(const std::string& name) {
  TCsv csv;
  auto pathIn = [&name](const char* folder) {
    std::string path(folder);
    path.append("/colour/").append(name);
    return path;
  };
  std::ifstream in(pathIn(WEAVE_SHARED_DATA_DIR));
#ifdef COLOUR_SHARED_DATA_FALLBACK
  if (!in) in.open(pathIn(COLOUR_SHARED_DATA_FALLBACK));
#endif
  std::string line;
  if (!in || !std::getline(in, line)) return csv;
  csv.Heads = SplitCsvLine(line);
  while (std::getline(in, line))
    if (!line.empty()) csv.Rows.push_back(SplitCsvLine(line));
  return csv;
}

// On the build machines (CI set) missing data fails the test instead.
#define SKIP_WITHOUT(csv)                                                                              \
  if ((csv).Rows.empty()) {                                                                            \
    if (std::getenv("CI")) FAIL() << "shared colour data not found under " WEAVE_SHARED_DATA_DIR;     \
    GTEST_SKIP() << "shared colour data not found under " WEAVE_SHARED_DATA_DIR;                      \
  }
