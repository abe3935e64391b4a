// A hostile FTP server on loopback, in the test's own process: it takes any
// login, then answers a listing with lines that never end, or a file with a
// trickle of two bytes a second that never ends either. Each data transfer
// runs until the client hangs up or the server is stopped.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace fixture {

// Serves one FTP client at a time from a background thread that starts with the object and is
// joined by its destructor. Serve accepts a control connection, Session answers its commands, and
// Pour floods or trickles the data connection that EPSV opened. The test's thread and the server
// share stop_, guarded by m_, and the atomic sent_.
class THostileFtp {
public:
  enum class TMode { EndlessListing, Trickle };
  explicit THostileFtp(TMode mode) : mode_(mode) {
    // The socket listens before the thread starts, so port_ is final once the constructor returns
    // and a client may connect at once.
    control_ = Listen(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~THostileFtp() {
    {
      // stop_ changes under the lock, so the trickle's wait can't miss it. The lock is released
      // before the join, or Stopped() would block on it for good.
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    ::shutdown(control_, SHUT_RDWR);
    thread_.join();
    ::close(control_);
  }
  int Port() const { return port_; }
  // Bytes the data connection carried.
  std::uint64_t Sent() const { return sent_; }

private:
  static int Listen(int& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Zeroed, so the port is 0 and the system picks a free one, which getsockname then reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
  }
  bool Stopped() {
    std::lock_guard<std::mutex> lock(m_);
    return stop_;
  }
  // Waits until the socket has something to read or the server stops.
  bool WaitReadable(int s) {
    while (!Stopped()) {
      pollfd p{s, POLLIN, 0};
      // Wakes every 100 ms to look at stop_. A hang-up counts as readable too; the recv that
      // follows then returns 0.
      const int r = ::poll(&p, 1, 100);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }
  static void Say(int s, const std::string& line) {
    const std::string l = line + "\r\n";
    (void)!::send(s, l.data(), l.size(), MSG_NOSIGNAL);
  }
  void Serve() {
    while (!Stopped()) {
      if (!WaitReadable(control_)) return;
      const int c = ::accept(control_, nullptr, nullptr);
      if (c < 0) continue;
      Session(c);
      ::close(c);
    }
  }
  void Session(int c) {
    Say(c, "220 hostile");
    std::string buffer;
    int passive = -1;
    while (WaitReadable(c)) {
      char chunk[512];
      const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer.append(chunk, std::size_t(n));
      // Commands may arrive split or several at once: from "USER x\r\nPA" the first is answered,
      // and "PA" waits for the next chunk.
      for (std::size_t eol; (eol = buffer.find("\r\n")) != std::string::npos;) {
        const std::string line = buffer.substr(0, eol);
        buffer.erase(0, eol + 2);
        // Without a space, find gives npos and the whole line is the verb, as with "PWD".
        const std::string verb = line.substr(0, line.find(' '));
        if (verb == "USER") Say(c, "331 password");
        else if (verb == "PASS") Say(c, "230 in");
        else if (verb == "PWD") Say(c, "257 \"/\"");
        else if (verb == "CWD" || verb == "TYPE") Say(c, "250 ok");
        else if (verb == "EPSV") {
          int port = 0;
          passive = Listen(port);
          Say(c, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
        } else if ((verb == "NLST" || verb == "LIST" || verb == "RETR") && passive >= 0) {
          Say(c, "150 here it comes");
          if (WaitReadable(passive)) {
            const int d = ::accept(passive, nullptr, nullptr);
            if (d >= 0) {
              Pour(d);
              ::close(d);
            }
          }
          ::close(passive);
          // Each transfer needs a new EPSV; without one, LIST or RETR gets a 500.
          passive = -1;
          Say(c, "226 done");
        } else if (verb == "QUIT") {
          Say(c, "221 bye");
          return;
        } else Say(c, "500 no");
      }
    }
    if (passive >= 0) ::close(passive);
  }
  void Pour(int d) {
    std::string lines;
    // One block of 4096 names, "CARD0.zc5" to "CARD4095.zc5", 56234 bytes, sent over and over.
    for (int k = 0; k < 4096; ++k) lines += "CARD" + std::to_string(k) + ".zc5\r\n";
    while (!Stopped()) {
      if (mode_ == TMode::EndlessListing) {
        const ssize_t n = ::send(d, lines.data(), lines.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent_ += std::uint64_t(n);
      } else {
        if (::send(d, "ab", 2, MSG_NOSIGNAL) != 2) return;
        sent_ += 2;
        std::unique_lock<std::mutex> lock(m_);
        // Sleeps one second between pairs of bytes, but returns at once when the server stops.
        if (cv_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) return;
        pollfd p{d, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) return;  // the client hung up
      }
    }
  }

  TMode mode_;
  int port_ = 0, control_ = -1;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<std::uint64_t> sent_{0};
};

}  // namespace fixture
