// Runs the loom readers' fuzz target over every file of the seed folders
// named on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  int files = 0;
  for (int a = 1; a < argc; ++a) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[a], ec)) {
      if (!entry.is_regular_file()) continue;
      auto bytes = ReadFileBytes(entry.path().string());
      if (!bytes) continue;
      LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
      ++files;
    }
  }
  std::printf("%d seeds replayed\n", files);
  return files > 0 ? 0 : 1;
}
