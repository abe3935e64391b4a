// A small HTTP/1.1 server on loopback for the tests that download: it serves
// fixed bodies by path, one request per connection, and logs each request.
// Unknown paths get 404. It runs on a thread of its own until destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

class TLoopbackHttp {
public:
  struct TReply {
    int Status = 200;
    std::string Body;
    // Sends the body two bytes a second, until the client hangs up.
    bool Trickle = false;
  };

  TLoopbackHttp() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TLoopbackHttp() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  TLoopbackHttp(const TLoopbackHttp&) = delete;
  TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Set(const std::string& path, TReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = std::move(reply);
  }
  // "GET /path", "HEAD /path", in arrival order.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      Answer(c);
      ::close(c);
    }
  }
  void Answer(int c) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, std::size_t(n));
    }
    const auto sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string method = head.substr(0, sp1), path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    TReply reply{404, "not found"};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(method + " " + path);
      if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " X\r\nContent-Length: " +
                      std::to_string(reply.Body.size()) + "\r\nConnection: close\r\n\r\n";
    if (method != "HEAD" && !reply.Trickle) out += reply.Body;
    for (std::size_t at = 0; at < out.size();) {
      const ssize_t n = ::send(c, out.data() + at, out.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += std::size_t(n);
    }
    if (method == "HEAD" || !reply.Trickle) return;
    for (std::size_t at = 0; at < reply.Body.size() && !stop_; at += 2) {
      if (::send(c, reply.Body.data() + at, std::min<std::size_t>(2, reply.Body.size() - at), MSG_NOSIGNAL) <= 0) return;
      // A second between pieces, cut short when the client hangs up.
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 1000) > 0) return;
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, TReply> replies_;
  std::vector<std::string> requests_;
};

// A port nothing listens on (taken and given back at once).
inline int ClosedLoopbackPort() {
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

}  // namespace fixture
