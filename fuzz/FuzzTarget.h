// One fuzz target per reader family. Each registers by name: the replay
// program runs the kept corpora of every target as ordinary tests, and a
// libFuzzer program is built per target around the one it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using TFuzzFunction = int (*)(const std::uint8_t* data, std::size_t size);

struct TFuzzTargetEntry {
  const char* Name;
  TFuzzFunction Run;
};

// The registered targets of the replay program.
std::vector<TFuzzTargetEntry>& FuzzTargets();
bool RegisterFuzzTarget(const char* name, TFuzzFunction run);

inline std::string_view FuzzText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Registers the function that follows under name: the replay program picks
// targets by name, a libFuzzer program (WEAVE_FUZZ_NAME) runs its one.
#define WEAVE_FUZZ_TARGET(name)                                                            \
  static int FuzzOne_##name(const std::uint8_t* data, std::size_t size);                   \
  [[maybe_unused]] static const bool fuzzRegistered_##name = RegisterFuzzTarget(#name, FuzzOne_##name); \
  static int FuzzOne_##name(const std::uint8_t* data, std::size_t size)

// For the readers that take a file name: the bytes written as name in a
// private folder of this process (replaced on each call); its path.
std::string FuzzFile(const std::uint8_t* data, std::size_t size, const char* name);

// A finding that is no crash: a round trip that did not hold.
[[noreturn]] void FuzzFind(const char* what);
