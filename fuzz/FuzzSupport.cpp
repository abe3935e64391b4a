/*
 * Holds the list of targets, which registrations fill while static objects are set up, before main
 * reads it. Readers that need a path get their input through one scratch folder per process, and
 * findings end in an abort. With WEAVE_FUZZ_NAME defined, the libFuzzer entry looks its target up
 * once and passes it each input.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <string_view>

#include "FuzzTarget.h"

std::vector<TFuzzTargetEntry>& FuzzTargets() {
  // Made on first use, so registrations from other source files may run in whatever order.
  static std::vector<TFuzzTargetEntry> targets;
  return targets;
}

bool RegisterFuzzTarget(const char* name, TFuzzFunction run) {
  FuzzTargets().push_back({name, run});
  return true;
}

std::string FuzzFile(const std::uint8_t* data, std::size_t size, const char* name) {
  // Removed when the process ends.
  struct TFolder {
    std::string Path;
    TFolder() {
      Path = (std::filesystem::temp_directory_path() / "weave-fuzz-XXXXXX").string();
      if (!::mkdtemp(Path.data())) std::abort();
      Path += "/";
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  };
  // An abort skips the destructor, so after a finding the folder stays with its last input.
  static const TFolder folder;
  const std::string path = folder.Path + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  // With size 0 data may be null; the file is then just created empty.
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

void FuzzFind(const char* what) {
  std::fprintf(stderr, "fuzz find: %s\n", what);
  std::abort();
}

#ifdef WEAVE_FUZZ_NAME
// The libFuzzer entry of a program built for the one target WEAVE_FUZZ_NAME.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TFuzzFunction run = [] {
    for (const auto& t : FuzzTargets())
      if (std::string_view(t.Name) == WEAVE_FUZZ_NAME) return t.Run;
    std::fprintf(stderr, "no fuzz target %s\n", WEAVE_FUZZ_NAME);
    std::abort();
    return TFuzzFunction{};
  }();
  return run(data, size);
}
#endif
