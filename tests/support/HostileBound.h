// Runs a reader over hostile input in a child process and reports what it
// cost: the processor time and the peak memory of the child above what it
// held from the parent when it started (the parent's own memory, which a
// sanitizer's quarantine can make large, is no cost of the reader), and whether it
// refused (with its message) or accepted. The child's processor time is held
// to a hard limit, so a reader that never ends fails the test instead of
// hanging it. Processor time, not wall time: it holds on a loaded machine.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

namespace fixture {

struct THostileOutcome {
  bool Finished = false;  // the child ended by itself
  bool Refused = false;   // it threw
  std::string Message;    // what it threw
  double CpuSeconds = 0;
  std::uint64_t PeakBytes = 0;
};

// f runs in the child; a throw is a refusal.
template <class F>
THostileOutcome RunHostile(F&& f, int cpuLimitSeconds = 30) {
  THostileOutcome out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const rlimit cpu{rlim_t(cpuLimitSeconds), rlim_t(cpuLimitSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    rusage start{};
    getrusage(RUSAGE_SELF, &start);
    std::string report = std::to_string(start.ru_maxrss) + "\n";
    try {
      f();
      report += "A";
    } catch (const std::exception& e) {
      report += std::string("R") + e.what();
    } catch (...) {
      report += "R";
    }
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += std::size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    report.append(buf, std::size_t(n));
  }
  close(fds[0]);
  int status = 0;
  rusage use{};
  while (wait4(pid, &status, 0, &use) < 0 && errno == EINTR) {
  }
  // The first line is the child's resident memory (KB) when it started.
  const std::size_t line = report.find('\n');
  long startKb = 0;
  if (line != std::string::npos) {
    startKb = std::stol(report.substr(0, line));
    report.erase(0, line + 1);
  } else {
    report.clear();
  }
  out.Finished = WIFEXITED(status) && !report.empty();
  out.Refused = !report.empty() && report[0] == 'R';
  out.Message = report.empty() ? std::string() : report.substr(1);
  out.CpuSeconds = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  out.PeakBytes = std::uint64_t(std::max(0L, use.ru_maxrss - startKb)) * 1024;
  return out;
}

}  // namespace fixture
