// Runs the fuzz target over its seeds: the fixtures of the tests, built here,
// and every file of the folders named on the command line (the finds kept
// under tests/data). With --write-seeds <folder> it writes the fixtures out
// as the fuzzer's seed corpus instead.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../FabricFileBytes.h"
#include "document/DM.h"
#include "platform/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using fixture::TBytes;

std::vector<std::pair<std::string, TBytes>> Seeds() {
  std::vector<std::pair<std::string, TBytes>> seeds;
  for (int v : {1, 4, 6, 9, 13, 14, 16, 18, 19, 23, 24, 25, 27, 29, 31, 32}) {
    fixture::TFabric f;
    seeds.push_back({"dobby-v" + std::to_string(v), fixture::Build(f, v)});
    f.Jacquard = true;
    f.Towel = v >= 16;
    if (v >= 6) {
      f.Design = true;
      fixture::TMecPart mec;
      mec.PickStrip = {{201, 255, 255, 255, 255, 255, 255, 255, 255, 255, 230, 230}, {202, 255, 255, 255, 255, 255, 255, 255, 255, 255, 230, 230}, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 230, 230}};
      mec.EndStrip = {{100, 100, 100, 100}};
      mec.LatTable = {{}, {2}, {1}};
      f.MecPart = mec.Part();
      f.LisagePart = fixture::TLisagePart{}.Part();
    }
    seeds.push_back({"jacquard-v" + std::to_string(v), fixture::Build(f, v)});
  }
  for (int v : {1, 4, 5, 6, 8, 9, 10, 11}) {
    fixture::TMecPart mec;
    mec.Version = v;
    mec.PickStrip = {{7, 201, 202, 9, 9}, {8, 203, 255, 9, 9}, {9, 255, 255, 9, 9}};
    mec.EndStrip = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    if (v >= 9) mec.LatTable = {{1}, {2}, {3}};
    seeds.push_back({"mec-v" + std::to_string(v), mec.Part()});
  }
  for (int v : {1, 2, 4, 6, 8}) {
    fixture::TLisagePart lisage;
    lisage.Version = v;
    seeds.push_back({"lisage-v" + std::to_string(v), lisage.Part()});
  }
  // The exchange files of a small dobby fabric.
  TDM dm(std::make_unique<TFabricDocument>(1));
  dm.Doc().MissDents[1] = 1;
  seeds.push_back({"drafting-v3", dm.WriteDraftingFile()});
  seeds.push_back({"dobby-file", dm.WriteDobbyFile()});
  seeds.push_back({"information-v2", dm.WriteFifFile()});
  const std::string wif = "[WIF]\nVersion=1.1\n[CONTENTS]\nWEAVING=yes\nTHREADING=yes\nTIEUP=yes\nTREADLING=yes\n"
                          "COLOR TABLE=yes\nWARP COLORS=yes\n[WEAVING]\nShafts=2\nTreadles=2\n[THREADING]\n1=1\n2=2\n"
                          "[TIEUP]\n1=1\n2=2\n[TREADLING]\n1=1\n2=2\n[COLOR TABLE]\n1=0,0,0\n2=255,255,255\n"
                          "[WARP COLORS]\n1=2\n2=1\n";
  seeds.push_back({"wif", TBytes(wif.begin(), wif.end())});
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--write-seeds" && i + 1 < argc) {
      std::string out = argv[++i];
      std::filesystem::create_directories(out);
      for (const auto& [name, bytes] : Seeds())
        if (!WriteFileAtomic(out + "/" + name, bytes)) return 1;
      return 0;
    }
    folders.push_back(arg);
  }
  int runs = 0;
  for (const auto& [name, bytes] : Seeds()) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    // Every cut of a seed is a seed too: the readers' refusals are part of the corpus.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 13) LLVMFuzzerTestOneInput(bytes.data(), cut);
    ++runs;
  }
  for (const auto& folder : folders) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      auto bytes = ReadFileBytes(entry.path().string());
      if (!bytes) continue;
      LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
      ++runs;
    }
  }
  std::printf("%d inputs replayed\n", runs);
  return 0;
}
