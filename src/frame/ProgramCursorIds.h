// The program's own screen cursors: the numbers the editing views ask for,
// each with its picture among the cursor resources.
#pragma once

#include <string>
#include <vector>

// The 125 cursor numbers, ascending, between 250 and 398.
const std::vector<int>& ProgramCursorIds();
// The resource name of a cursor number: "CUR" and the number.
std::string ProgramCursorResourceName(int id);
