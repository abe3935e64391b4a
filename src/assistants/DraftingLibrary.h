// The drafting library's work without its window: the search conditions it
// gives the table, how a record is tested against them, and a stored
// drafting taken into the open fabric.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TDM;

// The search fields and their operators ("=", "<", "=<", ">", ">=").
struct TDraftingSearch {
  std::string Name, NameOp = "=";
  std::string Shafts, ShaftsOp = "=";
  std::string Repeat, RepeatOp = "=";
};

// One line per non-empty field: field name, tab, operator, tab, value; the
// name is put in single quotes (a quote in it doubled), the numbers are not.
std::vector<std::string> DraftingFilterLines(const TDraftingSearch& search);

// Whether a record passes every line: the name compared without case, the
// shaft count ("NBShaft") and repeat ("DraftingRepeat") as integers. A line
// that is no condition on these fields, or a number that is none, lets no
// record pass.
bool DraftingFilterAccepts(const std::vector<std::string>& lines, const std::string& name, std::int64_t shafts,
                           std::int64_t repeat);

enum class TLibraryDraftingResult { Used, NotADraftingFile, Refused };

// The record's "Data" as the fabric's drafting and denting (shaft count and
// both repeats with them); the empty dents stay the fabric's, the peg plan
// keeps its cells and gets lowered columns for new shafts. Nothing changes
// unless the result is Used.
TLibraryDraftingResult UseLibraryDrafting(TDM& dm, std::span<const std::uint8_t> data);
