// Sending a 50 MB card to an FTP server on 127.0.0.1 (pyftpdlib) through the
// controller link against "curl -T" of the same file to the same server.
// The counter "ratio" is ours over curl's; it should stay at or below 1.2.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "production/ControllerLink.h"

// Spawns a local FTP server as a child process, then times the link and a curl command one after
// the other in every iteration, so that both meet the same state of the machine. The card, the
// server's root and the uploads live in a folder named after the process. Once the loop ends, the
// server is stopped and reaped before the folder goes.
extern char** environ;

namespace {

void BM_StorAgainstCurl(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("stor-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "root" / "users");
  const fs::path card = dir / "card.zc5";
  {
    std::vector<char> bytes(50u << 20);
    // The product is taken in 64 bits, and the char keeps bits 17 to 24 of it: k = 0 gives 0, k =
    // 1 gives 20251, of which 27 remains.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k * 2654435761u >> 17);
    std::ofstream(card, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  const std::string python = std::system("python3 -c 'import pyftpdlib' 2>/dev/null") == 0 ? "python3" : "/usr/bin/python3";
  // Stays within 20000 to 39999: process 41234 gets 21234.
  const int port = 20000 + ::getpid() % 20000;
  std::vector<std::string> args{python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-w",
                                "-d", (dir / "root").string(), "-u", "bench", "-P", "bench-pass"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
  // null ends the list.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  posix_spawnp(&pid, python.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The spawn returns before the server listens, so the first upload needs this pause.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  TControllerAccount a;
  a.Host = "127.0.0.1";
  a.Port = port;
  a.User = "bench";
  a.Password = "bench-pass";
  TControllerLink link(a);
  const std::string curl = "curl -s -T " + card.string() + " --user bench:bench-pass ftp://127.0.0.1:" +
                           std::to_string(port) + "/users/curl.zc5";
  using clock = std::chrono::steady_clock;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    // SkipWithError does not leave the body: curl still runs, and the cleanup after the loop is
    // reached.
    if (link.UploadFile(card.string(), "ours.zc5") != 0) state.SkipWithError("the upload failed");
    auto t1 = clock::now();
    if (std::system(curl.c_str()) != 0) state.SkipWithError("curl failed");
    auto t2 = clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = ours / reference;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  fs::remove_all(dir);
}
BENCHMARK(BM_StorAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
