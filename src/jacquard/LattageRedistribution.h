// The lattage redistribution: for chosen design colours, every occurrence of
// a technical lat on the lines where the colour shows is replaced in turn by
// the next lat of a typed sequence ("1A1B": A, B, A, B, ...). Only the lat
// table changes; the weft pattern keeps its codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TJacquardDesign;

inline constexpr int RedistLatCount = 16;

// The lat indexes a text stands for; an empty list for an empty text, none
// for a text that names more lats than a line can hold.
std::optional<std::vector<std::int32_t>> ParseRedistText(std::string_view text);

// lists[t]: the sequence of lat t, empty when lat t is not redistributed;
// selected[j]: design colour j takes part. Redraws the weft pattern view.
void ApplyLattageRedistribution(TJacquardDesign& design, const std::array<std::vector<std::int32_t>, RedistLatCount>& lists,
                                const std::vector<bool>& selected);
