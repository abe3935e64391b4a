// The hook sequence without its widgets: the hook-type table of the jacquard
// machine as a text of one letter per hook type, and a retyped text written
// back into the table. "A" unused, "B" selvedge, "C" selector (numbered
// 200, 201, ... in text order), "D" design, "E" regulator, "F" function,
// "G" left border, "H" right border, "I" fringe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The letter index (0 = "A" .. 8 = "I") a hook code shows as.
int HookLetterOf(std::uint8_t code);
// The table folded into runs and groups; "1A" for fewer than two hooks.
std::string CaptureHookText(const std::vector<std::uint8_t>& hookTypes);
// The text read into the first hooks of the table; the hooks it does not
// reach become unused. The table keeps its length.
void InjectHookText(std::vector<std::uint8_t>& hookTypes, std::string_view text);
