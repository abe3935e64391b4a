/*
 * Spawns a child from an argument vector and collects its exit status, either on a detached thread
 * or while the caller waits.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace {

bool Spawn(const std::vector<std::string>& argv, pid_t& pid) {
  if (argv.empty() || argv[0].empty()) return false;
  // The spawn call wants mutable char pointers ended by a null; copy owns their text until it
  // returns.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0;
}

int Wait(pid_t pid) {
  int status = 0;
  // A signal can interrupt waitpid with EINTR, which only means waiting again.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool StartProgram(const std::vector<std::string>& argv) {
  pid_t pid = 0;
  if (!Spawn(argv, pid)) return false;
  std::thread([pid] { Wait(pid); }).detach();
  return true;
}

int RunProgramAndWait(const std::vector<std::string>& argv) {
  pid_t pid = 0;
  if (!Spawn(argv, pid)) return -1;
  return Wait(pid);
}
