// Small fabrics and hand-written bytes for the loom file tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/Files.h"

// "01 00 f4" -> bytes; blanks and line breaks are ignored.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  // Digits are taken in pairs, so a leftover odd digit at the end is dropped: "01 f" has the
  // digits 0, 1, f and yields the single byte 0x01.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(std::uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// The end is clamped to the vector, so a count that is too large shortens the result: of 10 bytes,
// from 8 with count 5 gives bytes 8 and 9.
inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t count) {
  if (from >= b.size()) return {};
  return std::vector<std::uint8_t>(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(std::min(b.size(), from + count)));
}

// A jacquard fabric of five ends whose weave lifts end p % 5 on pick p.
inline void MakeDiagonalJacquard(TFabricDocument& d, int picks) {
  d.JacquardMode = true;
  d.PegPlanPicks = picks;
  d.DraftingRepeat = 5;
  // Whatever weave the fabric held goes: only the diagonal is lifted.
  d.WeaveMatrix.assign(std::size_t(picks), std::vector<std::uint8_t>(5, 1));
  // A 0 marks a lifted end here, against the 1 filled in above; pick index 7 clears column 7 % 5 =
  // 2.
  for (int p = 0; p < picks; ++p) d.WeaveMatrix[std::size_t(p)][std::size_t(p % 5)] = 0;
}

// A dobby fabric: rows[p][s] == '1' raises shaft s + 1 on pick p + 1.
struct TFabricRecipe {
  // Needs at least one row, and rows of equal length, because MakeFabric takes the shaft count
  // from the first one.
  std::vector<std::string> Rows = {"1000", "0100", "0010", "0001"};
  std::vector<std::uint8_t> Weft = {0};
  std::vector<std::uint8_t> Regulator = {0};
  std::vector<std::uint8_t> Density = {0};
  std::vector<long double> Densities = {20};
  int WeftColours = 1;
};

inline std::unique_ptr<TFabricDocument> MakeFabric(const TFabricRecipe& recipe) {
  auto d = std::make_unique<TFabricDocument>(1);
  d->ShaftCount = int(recipe.Rows.front().size());
  d->PegPlanPicks = int(recipe.Rows.size());
  ResizeMatrix(d->PegPlan, d->PegPlanPicks, d->ShaftCount, 1);
  // The recipe's meaning is inverted on the way in: '1' (raised) is stored as 0 and other
  // characters as 1.
  for (std::size_t p = 0; p < recipe.Rows.size(); ++p)
    for (std::size_t s = 0; s < recipe.Rows[p].size(); ++s) d->PegPlan[p][s] = recipe.Rows[p][s] == '1' ? 0 : 1;
  // Repeats v over the whole fixed sequence, so {1, 2} becomes 1, 2, 1, 2 and so on with a repeat
  // of 2. An empty v would divide by zero in the modulo.
  auto fill = [](auto& seq, std::int32_t& repeat, const std::vector<std::uint8_t>& v) {
    repeat = std::int32_t(v.size());
    for (std::size_t i = 0; i < seq.size(); ++i) seq[i] = v[i % v.size()];
  };
  fill(d->WeftSequence, d->WeftRepeat, recipe.Weft);
  fill(d->RegulatorSequence, d->RegulatorRepeat, recipe.Regulator);
  fill(d->DensitySequence, d->DensityRepeat, recipe.Density);
  d->WeftDensities.fill(0);
  // The recipe must not hold more densities than WeftDensities has places; the rest stay at the 0
  // set above.
  for (std::size_t k = 0; k < recipe.Densities.size(); ++k) d->WeftDensities[k] = recipe.Densities[k];
  d->WeftColourCount = recipe.WeftColours;
  return d;
}

inline std::string TestFolder(const std::string& name) {
  std::string tmpl = ::testing::TempDir() + name + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
  // zero. On failure the caller gets an empty string.
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return {};
  return IncludeTrailingSlash(buf.data());
}

// A file that can't be read and an empty file both come back as an empty vector, so check for
// existence separately where it matters.
inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  auto b = ReadFileBytes(path);
  return b ? *b : std::vector<std::uint8_t>{};
}

inline std::string FileText(const std::string& path) {
  auto t = ReadFileText(path);
  return t ? *t : std::string{};
}
