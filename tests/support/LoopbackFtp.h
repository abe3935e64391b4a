// Starting a real FTP server on loopback for the tests of the controller link:
// finding a python3 with pyftpdlib, a free port, and waiting for the server to
// listen rather than guessing how long a loaded machine takes to start it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

inline std::string FtpPython() {
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import pyftpdlib' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

inline int FtpFreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool FtpPortOpen(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(std::uint16_t(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Whether the server process ended (it is left for its owner to reap).
inline bool FtpServerEnded(pid_t server) {
  siginfo_t info{};
  return server > 0 && ::waitid(P_PID, id_t(server), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == server;
}

// True once the port accepts a connection; false once the server process
// ended, or after a minute: Python takes seconds to start on a loaded machine.
inline bool WaitForFtpPort(int port, pid_t server = 0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (FtpPortOpen(port)) return true;
    if (FtpServerEnded(server)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return FtpPortOpen(port);
}

// pyftpdlib's server on loopback, "python -m pyftpdlib -i 127.0.0.1 -p port"
// and the given options; ended and waited for whatever way the test ends.
class TFtpServerProcess {
public:
  TFtpServerProcess(const std::string& python, int port, std::vector<std::string> options) : port_(port) {
    std::vector<std::string> args{python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port)};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~TFtpServerProcess() { Stop(); }
  TFtpServerProcess(const TFtpServerProcess&) = delete;
  TFtpServerProcess& operator=(const TFtpServerProcess&) = delete;

  // True once it listens.
  bool Started() const { return pid_ > 0 && WaitForFtpPort(port_, pid_); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

private:
  int port_;
  pid_t pid_ = -1;
};

}  // namespace fixture
