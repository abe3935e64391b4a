// ImageMagick as the outside oracle of the picture tests: it makes the files
// our readers must read, and reads the files our writers make.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "../support/CommandOutput.h"

namespace imagemagick {

inline std::string Run(const std::string& command) { return CommandOutput(command); }

// The real ImageMagick, not a stand-in of the same name.
inline bool Available() {
  static const bool found = Run("/usr/bin/convert -version 2>/dev/null").find("ImageMagick") != std::string::npos;
  return found;
}

inline bool Convert(const std::string& args) {
  return std::system(("/usr/bin/convert " + args + " 2>/dev/null").c_str()) == 0;
}

// The file's first frame as raw samples ("rgba", "rgb", "gray"), 8 or 16 bits
// (16-bit samples little-endian).
inline std::vector<std::uint8_t> Pixels(const std::string& file, const std::string& map = "rgba", int depth = 8) {
  std::string s = Run("/usr/bin/convert '" + file + "[0]' -depth " + std::to_string(depth) + " -endian LSB " + map +
                      ":- 2>/dev/null");
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

inline std::string Identify(const std::string& format, const std::string& file) {
  return Run("/usr/bin/identify -units PixelsPerInch -format '" + format + "' '" + file + "' 2>/dev/null");
}

}  // namespace imagemagick
