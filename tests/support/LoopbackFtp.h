// Starting a real FTP server on loopback for the tests of the controller link:
// finding a python3 with pyftpdlib, a free port, and waiting for the server to
// listen rather than guessing how long a loaded machine takes to start it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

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

// True once the port accepts a connection, false after about ten seconds.
inline bool WaitForFtpPort(int port) {
  for (int i = 0; i < 400; ++i) {
    if (FtpPortOpen(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return FtpPortOpen(port);
}

}  // namespace fixture
