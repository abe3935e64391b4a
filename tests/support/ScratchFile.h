// A file a test writes only to read it back at once: written plainly, never
// flushed to the disk. The program's own atomic write waits for the disk
// twice a file, which in a loop over every cut of a file is most of the
// test's time on a busy machine and checks nothing the test is about.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>

inline bool WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f.flush());
}
