// The shaft redistribution dialog without its window: the check that the
// typed destinations form a permutation of the shafts, and its application
// to the drafting and the peg plan.
#pragma once

#include <string>
#include <vector>

class TDM;

// destinations[r - 1]: the text of shaft r's destination cell.
// 0 when each shaft number 1..S appears exactly once, else the first one
// that doesn't.
int FirstMisplacedShaft(const std::vector<std::string>& destinations);
// "Shaft n should be changed one and only one time !" in the dialog's language.
std::string MisplacedShaftMessage(int shaft);
// Checks, takes the undo snapshot and moves the contents of every shaft r
// to its destination; false (after the message) when the check fails.
bool RedistributeShafts(TDM& dm, const std::vector<std::string>& destinations);
