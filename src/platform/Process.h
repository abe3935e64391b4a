// Starting another program (a mail client, a desktop tool) from an argument
// vector: no shell ever reads the arguments, so no text in them can turn
// into a command.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (looked up in PATH) with the arguments and returns at once;
// the child is reaped in the background. False when it could not start.
bool StartProgram(const std::vector<std::string>& argv);
// Runs it to its end; its exit status, or -1 when it could not start.
int RunProgramAndWait(const std::vector<std::string>& argv);
