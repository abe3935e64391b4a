// A loopback SMTP server of the tests' own: it answers one session and keeps
// what the client sent.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

// Answers one session: EHLO (offering AUTH PLAIN, never STARTTLS), MAIL,
// RCPT, DATA, QUIT; keeps every byte the client sent.
class TLoopbackSmtp {
public:
  TLoopbackSmtp() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back, so tests running
    // side by side do not collide.
    a.sin_port = 0;
    EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listen_, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    // Started last, when the socket is listening and all members are built. A client may connect
    // before the thread reaches accept, since the system queues it.
    thread_ = std::thread([this] { Serve(); });
  }
  ~TLoopbackSmtp() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Server() const { return "127.0.0.1:" + std::to_string(Port); }
  // Waits for the session to end; what the client sent.
  std::string Received() {
    // The thread fills received_ and data_ without a lock, so they may be read only after the
    // join. With no client the join waits for good, as accept has no time limit.
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  std::string Data() {
    Received();
    return data_;
  }
  int Port = 0;

private:
  void Send(int s, const std::string& text) { (void)!::write(s, text.data(), text.size()); }
  void Serve() {
    const int s = ::accept(listen_, nullptr, nullptr);
    if (s < 0) return;
    // A client silent for five seconds makes read fail and ends the session, so a stalled test
    // still finishes.
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Send(s, "220 loopback ESMTP\r\n");
    // Reads need not match lines: bytes wait here until a whole line or message has arrived.
    std::string pending;
    bool inData = false;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(s, buffer, sizeof buffer);
      if (n <= 0) break;
      received_.append(buffer, std::size_t(n));
      pending.append(buffer, std::size_t(n));
      bool quit = false;
      for (;;) {
        if (inData) {
          const std::size_t end = pending.find("\r\n.\r\n");
          if (end == std::string::npos) break;
          // Keeps the line end before the dot and removes all five marker bytes: "Hi\r\n.\r\n"
          // gives end = 2 and stores "Hi\r\n". Doubled leading dots stay as sent.
          data_ = pending.substr(0, end + 2);
          pending.erase(0, end + 5);
          inData = false;
          Send(s, "250 queued\r\n");
          continue;
        }
        const std::size_t eol = pending.find("\r\n");
        if (eol == std::string::npos) break;
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        const std::string verb = line.substr(0, 4);
        if (verb == "EHLO") Send(s, "250-loopback\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n");
        else if (verb == "AUTH") Send(s, "235 ok\r\n");
        else if (verb == "DATA") {
          Send(s, "354 go on\r\n");
          inData = true;
        } else if (verb == "QUIT") {
          Send(s, "221 bye\r\n");
          quit = true;
          break;
        } else Send(s, "250 ok\r\n");
      }
      // The break after QUIT leaves only the inner loop, so the flag is needed to end the session.
      if (quit) break;
    }
    ::close(s);
  }
  int listen_ = -1;
  std::thread thread_;
  std::string received_, data_;
};

