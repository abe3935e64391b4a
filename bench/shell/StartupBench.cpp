// Start-up to the first painted main window: the program as built, started
// offscreen with fresh settings, beside an empty Qt main window started the
// same way, in turns. A generic plugin loaded into both reports the moment
// of the first paint and the resident memory then; the programs are not
// changed for it. One start of each comes first, untimed: the program's
// first run makes its data folders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Beside.h"

// A parent and child share two things here: the monotonic clock, read by both, and a pipe that
// carries one line of text back. StartOnce takes the time, spawns a program with a rebuilt
// environment, waits for the line and turns it into a TStart. The benchmark calls it for both
// programs in each iteration and keeps the figures in lists, from which the medians are taken at
// the end.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The figures mean something only when Ok is true; a start that failed leaves them at zero.
struct TStart {
  double Ms = 0, ResidentMB = 0, PeakMB = 0;
  bool Ok = false;
};

// CLOCK_MONOTONIC counts alike in every process of the machine, so a reading taken here can be
// subtracted from the one the plugin reports.
std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The programs' home, made once and removed when the benchmark ends.
struct THome {
  std::string Path;
  THome() {
    std::string tmpl = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) Path = tmpl;
    for (const char* sub : {"config", "data", "cache", "runtime"}) fs::create_directories(Path + "/" + sub);
    // The XDG rules ask for a runtime folder that only its owner can enter.
    fs::permissions(Path + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  ~THome() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!Path.empty()) fs::remove_all(Path, ec);
  }
};

// Made at the first call and kept until exit, so later starts find the folders and settings that
// the untimed ones left.
const std::string& Home() {
  static const THome home;
  return home.Path;
}

TStart StartOnce(const std::string& program) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::vector<std::string> env;
  const char* overridden[] = {"QT_QPA_PLATFORM=", "QT_PLUGIN_PATH=", "QT_QPA_GENERIC_PLUGINS=", "HOME=",
                              "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_RUNTIME_DIR=",
                              "WEAVE_FIRST_PAINT_FD="};
  // Inherited values are dropped before the new ones are added, so no name appears twice. The "="
  // belongs to the match: "HOME=" leaves a variable such as HOMEPAGE alone.
  for (char** e = environ; *e; ++e) {
    bool skip = false;
    for (const char* o : overridden) skip = skip || std::strncmp(*e, o, std::strlen(o)) == 0;
    if (!skip) env.emplace_back(*e);
  }
  const std::string& h = Home();
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("QT_PLUGIN_PATH=" WEAVE_BENCH_PLUGIN_DIR);
  env.push_back("QT_QPA_GENERIC_PLUGINS=firstpaint");
  env.push_back("HOME=" + h);
  env.push_back("XDG_CONFIG_HOME=" + h + "/config");
  env.push_back("XDG_DATA_HOME=" + h + "/data");
  env.push_back("XDG_CACHE_HOME=" + h + "/cache");
  env.push_back("XDG_RUNTIME_DIR=" + h + "/runtime");
  // pipe() sets no close-on-exec flag, so the write end keeps this number in the child.
  env.push_back("WEAVE_FIRST_PAINT_FD=" + std::to_string(fds[1]));
  std::vector<char*> envp;
  // The pointers lead into the strings of env, which must not grow or change from here on.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Read before the spawn, so that creating the process counts as part of the start.
  const std::int64_t start = Now();
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  TStart s;
  if (rc == 0) {
    std::string text;
    char buf[256];
    pollfd p{fds[0], POLLIN, 0};
    // The parent has closed its own write end, so a child that dies silently makes read() return 0
    // instead of blocking. A silent child that lives on is given up after 60 seconds.
    while (::poll(&p, 1, 60000) > 0) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, std::size_t(n));
      if (text.find('\n') != std::string::npos) break;
    }
    std::istringstream in(text);
    long long at = 0;
    long rss = 0, hwm = 0;
    if (in >> at >> rss >> hwm) {
      s.Ok = true;
      // Nanoseconds to milliseconds: a difference of 250000000 gives 250. The memory figures come
      // in KiB, so 153600 becomes 150.
      s.Ms = double(at - start) / 1e6;
      s.ResidentMB = rss / 1024.0;
      s.PeakMB = hwm / 1024.0;
    } else {
      ::kill(pid, SIGKILL);
    }
    // Reaps the child on both paths; after a missing report the kill above keeps this wait from
    // hanging.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  return s;
}

void BM_StartupBesideEmptyWindow(benchmark::State& state) {
  const std::string program = WEAVE_BENCH_PROGRAM, empty = WEAVE_BENCH_EMPTY_WINDOW;
  if (!StartOnce(program).Ok || !StartOnce(empty).Ok) {
    state.SkipWithError("a program did not report its first paint");
    return;
  }
  std::vector<double> ours, theirs, ratio, rss, hwm, emptyRss;
  for (auto _ : state) {
    const TStart a = StartOnce(program), b = StartOnce(empty);
    if (!a.Ok || !b.Ok) {
      state.SkipWithError("a program did not report its first paint");
      break;
    }
    state.SetIterationTime(a.Ms / 1000);
    ours.push_back(a.Ms);
    theirs.push_back(b.Ms);
    // The ratio is taken within each pair of neighbouring starts, so a slow drift of the machine
    // touches both sides of it.
    ratio.push_back(a.Ms / b.Ms);
    rss.push_back(a.ResidentMB);
    hwm.push_back(a.PeakMB);
    emptyRss.push_back(b.ResidentMB);
  }
  state.counters["ours_ms"] = bench::Median(ours);
  state.counters["empty_window_ms"] = bench::Median(theirs);
  state.counters["ratio"] = bench::Median(ratio);
  state.counters["ours_rss_MB"] = bench::Median(rss);
  state.counters["ours_peak_MB"] = bench::Median(hwm);
  state.counters["empty_window_rss_MB"] = bench::Median(emptyRss);
}

}  // namespace

// Manual time counts only the value given to SetIterationTime; wall time would include the empty
// window's start as well.
BENCHMARK(BM_StartupBesideEmptyWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_MAIN();
