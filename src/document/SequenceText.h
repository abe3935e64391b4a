// The short texts of drafting, denting and colour sequences: runs of ends
// as count + letter tokens ("3A"), repeated groups folded into "2(...)",
// and the conversions between letter notation and number lists.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using TColourLetters = std::array<std::string, 256>;

// 1 + the number of times the first blockLength tokens recur right after
// themselves; a copy that differs or would pass the end stops the count.
std::int32_t CountBlockRepeats(std::span<const std::string> tokens, std::int32_t blockLength);
// Folds repeated groups of two or more tokens, pass after pass, until a
// pass changes nothing: X Y X Y gives 2(XY).
std::string CompressTokens(std::vector<std::string> tokens);
// Tokens of count 1 to 3 with a letter A..Z become shaft numbers each
// followed by ","; tokens of 4 and more keep their letter form.
std::string ExpandLetterCounts(const std::string& text);
// "1,2,3" gives 1A1B1C; numbers above 26 are left as they are.
std::string NumberListToLetterText(const std::string& text, const TColourLetters& letters);
// 3A2B gives 2B3A: tokens end at a colour letter, read in reverse order.
std::string ReverseSequenceText(const std::string& text, const TColourLetters& letters);
