// Small parsers for numbers and words read from text formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text without leading and trailing white space (as std::isspace sees it).
std::string TrimSpace(std::string_view s);
// A whole decimal integer, white space around it allowed; nothing when the
// text is empty, holds anything else or is out of range.
std::optional<long long> ParseInteger(std::string_view s);
