// The program's arguments: the fabric file that the desktop passes when the
// user opens a ".zqf" file. Options start with "-"; "--" ends them.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
  std::optional<std::string> FabricFile;  // absolute path of the file to open
};

// args excludes the program name. A "file://" URI is turned into its path;
// a relative path is made absolute against currentFolder.
TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& currentFolder);
