// Replays the kept corpus of one fuzz target: every file of its folder, and
// every cut of each (the readers' refusals are part of what is checked).
// "fuzz_replay <target> <folder>"; "fuzz_replay --list" names the targets;
// "fuzz_replay --write-seeds <root>" writes the seeds the program can make.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzTarget.h"
#include "platform/Files.h"

int WriteFuzzSeeds(const std::string& root);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return WriteFuzzSeeds(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const auto& t : FuzzTargets()) std::printf("%s\n", t.Name);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <folder> | --list\n");
    return 2;
  }
  auto it = std::find_if(FuzzTargets().begin(), FuzzTargets().end(),
                         [&](const TFuzzTargetEntry& t) { return std::strcmp(t.Name, argv[1]) == 0; });
  if (it == FuzzTargets().end()) {
    std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
    return 2;
  }
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[2], ec))
    if (e.is_regular_file(ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "no corpus in %s\n", argv[2]);
    return 1;
  }
  std::size_t runs = 0;
  for (const auto& f : files) {
    auto bytes = ReadFileBytes(f.string());
    if (!bytes) {
      std::fprintf(stderr, "cannot read %s\n", f.c_str());
      return 1;
    }
    it->Run(bytes->data(), bytes->size());
    ++runs;
    for (std::size_t cut = 0; cut < bytes->size(); cut += 1 + bytes->size() / 7) {
      it->Run(bytes->data(), cut);
      ++runs;
    }
  }
  std::printf("%s: %zu files, %zu inputs replayed\n", argv[1], files.size(), runs);
  return 0;
}
