#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzTarget.h"

std::vector<TFuzzTargetEntry>& FuzzTargets() {
  static std::vector<TFuzzTargetEntry> targets;
  return targets;
}

bool RegisterFuzzTarget(const char* name, TFuzzFunction run) {
  FuzzTargets().push_back({name, run});
  return true;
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
