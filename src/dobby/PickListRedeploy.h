// The peg plan rebuilt from a typed list of its picks ("3-1-2-", groups
// "2(1-2-)"): the core of the redeployment dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDM;

inline constexpr std::size_t MaxPickListEntries = 15000;

// One level of groups as the dialog expands them; nothing when the result
// would pass limit characters (checked before the group is copied).
std::optional<std::string> ExpandPickGroups(std::string_view text, std::size_t limit);
// The 1-based picks the text lists, groups expanded two levels deep;
// nothing when they would pass MaxPickListEntries.
std::optional<std::vector<int>> ReadPickList(std::string_view text);
// Snapshot, then the new peg plan; a pick past the plan has every shaft
// raised. False when the list was refused (after the message); an empty
// list changes nothing.
bool ApplyPickList(TDM& dm, std::string_view text);
