/*
 * Exchanges length-prefixed requests and replies over a Unix stream socket between programs of, by
 * default, the same user. A frame is a four-byte little-endian length and then the payload, and
 * both sides use the same helpers to build and read it. The server has one thread that accepts and
 * checks peers and one thread per connection that reads a frame, runs the handler and writes the
 * reply. Each wait on a connected socket goes through poll with an optional deadline, and in the
 * server a wake pipe ends all waits when Stop is called. The client sends one request and waits
 * for its reply.
 */
#include "platform/LocalSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "platform/Folders.h"

namespace {

using TClock = std::chrono::steady_clock;

// How a wait or transfer ended. Closed means the peer has gone, Stopped that the wake descriptor
// became readable; Failed is any other error, or a frame length out of bounds.
enum class TIo { Ok, Closed, TimedOut, Stopped, Failed };

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Milliseconds left until deadline for poll; -1 waits without end.
int PollTimeout(const std::optional<TClock::time_point>& deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - TClock::now()).count();
  // A deadline already past gives 0, so poll still reports data that is waiting.
  return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

// Waits until fd can be read (or written); wakeFd, when given, ends the wait
// as soon as it becomes readable.
TIo WaitFor(int fd, short events, int wakeFd, const std::optional<TClock::time_point>& deadline) {
  // After a signal the timeout is worked out again from the deadline, so interruptions do not
  // lengthen the wait.
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int n = ::poll(p, wakeFd >= 0 ? 2 : 1, PollTimeout(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      return TIo::Failed;
    }
    // Tested first, so a stop wins over data that is ready at the same moment.
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return TIo::Stopped;
    if (n == 0) return TIo::TimedOut;
    // A hang-up or error also counts as ready; the recv or send that follows finds out what
    // happened.
    if (p[0].revents & (events | POLLHUP | POLLERR)) return TIo::Ok;
  }
}

// Collects exactly size bytes, however the stream splits them. The deadline covers the whole read,
// not each piece, so a slow sender cannot stretch it. A size of 0 returns Ok without waiting,
// which an empty payload relies on.
TIo ReadFull(int fd, int wakeFd, std::uint8_t* data, std::size_t size, std::optional<TClock::time_point> deadline) {
  std::size_t done = 0;
  while (done < size) {
    TIo w = WaitFor(fd, POLLIN, wakeFd, deadline);
    if (w != TIo::Ok) return w;
    ssize_t n = ::recv(fd, data + done, size - done, 0);
    if (n == 0) return TIo::Closed;
    if (n < 0) {
      // Being ready is only a hint on a non-blocking socket; when nothing is there after all, the
      // wait starts again.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return errno == ECONNRESET ? TIo::Closed : TIo::Failed;
    }
    done += std::size_t(n);
  }
  return TIo::Ok;
}

// The counterpart of ReadFull: send may take only part of the data, and the loop goes on from
// there until the one deadline.
TIo WriteFull(int fd, int wakeFd, const std::uint8_t* data, std::size_t size, TClock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    TIo w = WaitFor(fd, POLLOUT, wakeFd, deadline);
    if (w != TIo::Ok) return w;
    // No SIGPIPE when the peer has gone: the write fails instead.
    ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return errno == EPIPE || errno == ECONNRESET ? TIo::Closed : TIo::Failed;
    }
    done += std::size_t(n);
  }
  return TIo::Ok;
}

// Lowest byte first on any machine: 300 is 0x12C and becomes 2C 01 00 00.
void PutLength(std::uint8_t* p, std::int32_t v) {
  auto u = std::uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(u >> (8 * i));
}

// Four FF bytes come back as -1, which is why ReadFrame tests for a negative length.
std::int32_t GetLength(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(p[i]) << (8 * i);
  return std::int32_t(u);
}

// The size must fit in 32 signed bits; callers compare it with their frame limit first.
std::vector<std::uint8_t> Framed(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out(4 + payload.size());
  PutLength(out.data(), std::int32_t(payload.size()));
  if (!payload.empty()) std::memcpy(out.data() + 4, payload.data(), payload.size());
  return out;
}

// Payload counts only when Io is Ok. Refusal stays empty when the peer simply closes between two
// frames, which is how a connection normally ends.
struct TFrameRead {
  TIo Io = TIo::Ok;
  std::vector<std::uint8_t> Payload;
  std::string Refusal;  // set for a frame out of bounds
};

// One frame: the first byte may take as long as firstWait allows, the rest
// of the frame must follow within restMs.
TFrameRead ReadFrame(int fd, int wakeFd, std::int32_t maxBytes, std::optional<TClock::time_point> firstWait,
                     int restMs) {
  TFrameRead r;
  std::uint8_t head[4];
  // One byte is read by itself so that an idle connection may wait long, while a frame that has
  // begun comes under the short deadline.
  r.Io = ReadFull(fd, wakeFd, head, 1, firstWait);
  if (r.Io != TIo::Ok) return r;
  const auto deadline = TClock::now() + std::chrono::milliseconds(restMs);
  r.Io = ReadFull(fd, wakeFd, head + 1, 3, deadline);
  if (r.Io != TIo::Ok) {
    // Part of the length has arrived, so an end here breaks off a frame. A stop by our own side is
    // not held against the peer.
    if (r.Io == TIo::Closed || r.Io == TIo::TimedOut) r.Refusal = "truncated frame length";
    return r;
  }
  const std::int32_t length = GetLength(head);
  // Checked before the buffer is sized, so an announced length beyond the limit never allocates
  // memory.
  if (length < 0 || length > maxBytes) {
    r.Io = TIo::Failed;
    r.Refusal = length < 0 ? "negative frame length" : "oversized frame of " + std::to_string(length) + " bytes";
    return r;
  }
  r.Payload.resize(std::size_t(length));
  // Uses the deadline set after the first byte, so length and payload share one time allowance.
  r.Io = ReadFull(fd, wakeFd, r.Payload.data(), r.Payload.size(), deadline);
  if (r.Io == TIo::Closed || r.Io == TIo::TimedOut)
    r.Refusal = "truncated frame: " + std::to_string(length) + " bytes announced";
  return r;
}

std::optional<TPeerCredentials> PeerOf(int fd) {
  ucred c{};
  socklen_t len = sizeof c;
  // The kernel supplies these values, not the peer, so they do not depend on anything sent over
  // the connection.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &len) != 0 || len != sizeof c) return std::nullopt;
  return TPeerCredentials{c.pid, c.uid, c.gid};
}

bool FillAddress(const std::string& path, sockaddr_un& a, std::string* error) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  // The size must stay below the array's, since the zeroed structure supplies the closing NUL.
  if (path.empty() || path.size() >= sizeof a.sun_path) {
    if (error) *error = "socket path too long or empty: " + path;
    return false;
  }
  std::memcpy(a.sun_path, path.data(), path.size());
  return true;
}

// A folder that only this user can enter and change.
bool PrivateFolder(const std::string& path, std::string* error) {
  struct stat st {};
  // lstat does not follow a link, so a symbolic link in place of the folder fails the directory
  // test.
  if (::lstat(path.c_str(), &st) != 0) {
    if (error) *error = ErrnoText(path);
    return false;
  }
  // The mask picks the group and other bits: 0700 passes, 0750 leaves 050 and is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    if (error) *error = path + " is not a private folder of this user";
    return false;
  }
  return true;
}

// The reset to -1 makes a second call harmless; otherwise it could close a number reused by
// another file.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// The test used by server and client alike when no other is set. It compares effective users, so
// even root is refused unless this process runs as root.
bool PeerIsThisUser(const TPeerCredentials& peer) { return peer.Uid == std::int64_t(::geteuid()); }

std::string LocalSocketPath(const std::string& serverId, std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    if (error) *error = "XDG_RUNTIME_DIR is not set";
    return {};
  }
  // Trailing slashes must go, because lstat on "dir/" would follow a link that PrivateFolder means
  // to refuse.
  std::string base = runtime;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!PrivateFolder(base, error)) return {};
  const std::string folder = base + "/" + ProductFolderName;
  // An existing folder is fine at this point; its owner and mode are checked next, just as for a
  // new one.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = ErrnoText(folder);
    return {};
  }
  if (!PrivateFolder(folder, error)) return {};
  std::string path = folder + "/" + serverId;
  // Filled only to test the length now, so that the caller gets no path that cannot be bound.
  sockaddr_un a;
  if (!FillAddress(path, a, error)) return {};
  return path;
}

// What the server's threads share. Handler and Options are set before the accept thread starts and
// the handler is cleared after all threads are joined, so they are read without a lock; Mutex
// guards Connections.
struct TLocalSocketServer::TState {
  // Done is the last thing the connection's thread sets. The descriptor is closed only after that
  // thread has been joined.
  struct TConnection {
    int Fd = -1;
    std::thread Thread;
    std::atomic<bool> Done{false};
  };

  TLocalSocketServer* Owner = nullptr;
  std::mutex Mutex;
  int ListenFd = -1;
  int WakeRead = -1, WakeWrite = -1;
  std::string Path;
  // Device and inode of the socket file that Start made, by which Stop recognises it.
  dev_t Dev = 0;
  ino_t Ino = 0;
  THandler Handler;
  TOptions Options;
  std::thread AcceptThread;
  std::list<std::shared_ptr<TConnection>> Connections;
  std::atomic<std::int64_t> RefusedPeers{0}, RefusedFrames{0}, Served{0};
  bool Running = false;

  // Runs on the accept thread or a connection's thread, so OnRefusal must cope with several at
  // once. It may be called with Mutex held and must not call Stop, which would wait for the
  // calling thread.
  void Refuse(std::atomic<std::int64_t>& counter, const std::string& reason) {
    ++counter;
    if (Owner->OnRefusal) Owner->OnRefusal(reason);
  }

  void AcceptLoop() {
    for (;;) {
      // Waits without a deadline; the loop ends when Stop wakes it or poll itself fails.
      if (WaitFor(ListenFd, POLLIN, WakeRead, std::nullopt) != TIo::Ok) return;
      int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        // Out of descriptors and the like: let the moment pass rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      auto peer = PeerOf(fd);
      const auto& accept = Options.AcceptPeer ? Options.AcceptPeer : PeerIsThisUser;
      // A peer whose credentials cannot be read is refused like one that fails the test, before a
      // thread is spent on it.
      if (!peer || !accept(*peer)) {
        Refuse(RefusedPeers, peer ? "peer of uid " + std::to_string(peer->Uid) + " refused" : "peer unknown");
        ::close(fd);
        continue;
      }
      std::lock_guard<std::mutex> lock(Mutex);
      // Ended connections go first, so that they do not count towards the limit.
      Reap();
      if (int(Connections.size()) >= Options.MaxConnections) {
        Refuse(RefusedPeers, "too many connections");
        ::close(fd);
        continue;
      }
      auto c = std::make_shared<TConnection>();
      c->Fd = fd;
      // The thread holds its own reference, so the connection lives as long as Serve uses it.
      c->Thread = std::thread([this, c] { Serve(*c); });
      Connections.push_back(std::move(c));
    }
  }

  // Joins the threads of connections that have ended; under Mutex.
  void Reap() {
    for (auto it = Connections.begin(); it != Connections.end();) {
      // The thread has finished its work by then, so the join hardly waits.
      if ((*it)->Done) {
        (*it)->Thread.join();
        CloseFd((*it)->Fd);
        it = Connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Handles the frames of one connection in turn: the next request is read only after the reply to
  // the last has been written. Any failure ends the connection, since the position in the stream
  // can no longer be relied on.
  void Serve(TConnection& c) {
    for (;;) {
      TFrameRead f = ReadFrame(c.Fd, WakeRead, Options.MaxFrameBytes, std::nullopt, Options.FrameTimeoutMs);
      if (f.Io != TIo::Ok) {
        // Empty for a plain close or a stop, which are not counted as refusals.
        if (!f.Refusal.empty()) Refuse(RefusedFrames, f.Refusal);
        break;
      }
      std::vector<std::uint8_t> reply;
      // An exception that left the thread would end the whole program; here it costs only this
      // connection.
      try {
        reply = Handler(f.Payload);
      } catch (...) {
        Refuse(RefusedFrames, "request failed");
        break;
      }
      ++Served;
      // Counted as served, but the peer gets a closed connection instead of a reply over the
      // limit.
      if (reply.size() > std::size_t(Options.MaxFrameBytes)) break;
      auto deadline = TClock::now() + std::chrono::milliseconds(Options.FrameTimeoutMs);
      if (WriteFull(c.Fd, WakeRead, Framed(reply).data(), reply.size() + 4, deadline) != TIo::Ok) break;
    }
    // The descriptor stays open until the thread is joined, so that its
    // number is not reused while Stop may still shut it down.
    ::shutdown(c.Fd, SHUT_RDWR);
    c.Done = true;
  }
};

// The state points back to this object for OnRefusal, so the server must stay at the same address
// while its threads run.
TLocalSocketServer::TLocalSocketServer() : state_(std::make_shared<TState>()) { state_->Owner = this; }

TLocalSocketServer::~TLocalSocketServer() { Stop(); }

bool TLocalSocketServer::Start(const std::string& path, THandler handler, TOptions options, std::string* error) {
  // A running server is stopped first, so Start also serves to restart on another path. That holds
  // even when the new start then fails.
  Stop();
  TState& s = *state_;
  sockaddr_un a;
  if (!FillAddress(path, a, error)) return false;
  if (!handler) {
    if (error) *error = "no request handler";
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      if (error) *error = path + " exists and is not a socket";
      return false;
    }
    // A socket that still answers belongs to another running program.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file left by a program that has ended refuses the connection and may be replaced.
    bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      if (error) *error = path + " is in use by another program";
      return false;
    }
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error) *error = ErrnoText("socket");
    return false;
  }
  // Nobody can connect before listen, so the mode is set before anyone can reach it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (error) *error = ErrnoText(path);
    ::close(fd);
    return false;
  }
  // This lstat overwrites st with the new socket's own data, which Stop needs later.
  if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 || ::listen(fd, 16) != 0) {
    if (error) *error = ErrnoText(path);
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = ErrnoText("pipe");
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  // The system calls that can fail are behind us, so an early return above leaves the server
  // stopped and its fields untouched.
  s.ListenFd = fd;
  s.WakeRead = wake[0];
  s.WakeWrite = wake[1];
  s.Path = path;
  s.Dev = st.st_dev;
  s.Ino = st.st_ino;
  s.Handler = std::move(handler);
  if (options.MaxFrameBytes < 0) options.MaxFrameBytes = 0;
  if (options.MaxConnections < 1) options.MaxConnections = 1;
  s.Options = std::move(options);
  s.Running = true;
  // Started last, because the loop reads the fields set above.
  s.AcceptThread = std::thread([&s] { s.AcceptLoop(); });
  return true;
}

// Returns only when every thread has ended, so it waits for a handler that is still at work.
// Calling it from a handler would make a thread wait for itself.
void TLocalSocketServer::Stop() {
  TState& s = *state_;
  if (!s.Running) return;
  // One byte on the pipe wakes every wait of every thread for good.
  const char b = 1;
  // Nobody reads the byte, so the pipe stays readable for each thread that polls it later.
  while (::write(s.WakeWrite, &b, 1) < 0 && errno == EINTR) {
  }
  // Joined before Mutex is taken, as the accept thread may need that lock to finish. After this no
  // connection can be added.
  if (s.AcceptThread.joinable()) s.AcceptThread.join();
  {
    std::lock_guard<std::mutex> lock(s.Mutex);
    for (auto& c : s.Connections) ::shutdown(c->Fd, SHUT_RDWR);
    for (auto& c : s.Connections) {
      c->Thread.join();
      CloseFd(c->Fd);
    }
    s.Connections.clear();
  }
  CloseFd(s.ListenFd);
  // Closed only now that no thread polls them any more.
  CloseFd(s.WakeRead);
  CloseFd(s.WakeWrite);
  // Only our own socket goes: another program may have taken the name since.
  struct stat st {};
  if (::lstat(s.Path.c_str(), &st) == 0 && st.st_dev == s.Dev && st.st_ino == s.Ino) ::unlink(s.Path.c_str());
  s.Handler = nullptr;
  s.Running = false;
}

bool TLocalSocketServer::Active() const { return state_->Running; }
const std::string& TLocalSocketServer::Path() const { return state_->Path; }
// Includes connections turned away at the limit. None of the three counters is reset by Start or
// Stop.
std::int64_t TLocalSocketServer::RefusedPeers() const { return state_->RefusedPeers; }
std::int64_t TLocalSocketServer::RefusedFrames() const { return state_->RefusedFrames; }
std::int64_t TLocalSocketServer::ServedFrames() const { return state_->Served; }

TLocalSocketClient::~TLocalSocketClient() { Close(); }

bool TLocalSocketClient::Connect(const std::string& path, std::string* error) {
  Close();
  sockaddr_un a;
  if (!FillAddress(path, a, &error_)) {
    if (error) *error = error_;
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // The text is made before close, which could change errno.
    error_ = ErrnoText(path);
    if (fd >= 0) ::close(fd);
    if (error) *error = error_;
    return false;
  }
  auto peer = PeerOf(fd);
  const auto& accept = AcceptServer ? AcceptServer : PeerIsThisUser;
  // Checked before anything is sent, so a server that fails the test never sees a request.
  if (!peer || !accept(*peer)) {
    ::close(fd);
    error_ = "the server at " + path + " runs under another user";
    if (error) *error = error_;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // From here on the socket does not block, so the deadlines of the read and write helpers hold.
  fd_ = fd;
  error_.clear();
  return true;
}

void TLocalSocketClient::Close() { CloseFd(fd_); }

// Sends the bytes as they are, without a length, and allows ten seconds for all of them. A failure
// closes the connection, because part of a frame may already be out.
bool TLocalSocketClient::SendRaw(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  auto deadline = TClock::now() + std::chrono::seconds(10);
  if (WriteFull(fd_, -1, static_cast<const std::uint8_t*>(data), size, deadline) != TIo::Ok) {
    error_ = "the connection was closed";
    Close();
    return false;
  }
  return true;
}

// Closes one direction only: the server sees the end of the stream, while replies can still be
// received.
void TLocalSocketClient::ShutdownSending() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

bool TLocalSocketClient::SendFrame(const std::vector<std::uint8_t>& payload) {
  // Nothing has been sent yet, so the connection stays usable.
  if (payload.size() > std::size_t(MaxFrameBytes)) {
    error_ = "request too large";
    return false;
  }
  auto framed = Framed(payload);
  return SendRaw(framed.data(), framed.size());
}

std::optional<std::vector<std::uint8_t>> TLocalSocketClient::ReceiveFrame(int timeoutMs) {
  if (fd_ < 0) return std::nullopt;
  auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  // The time allowance applies twice, to the first byte and then to the rest: with 500 ms a slow
  // reply may take close to 1000 ms.
  TFrameRead f = ReadFrame(fd_, -1, MaxFrameBytes, deadline, timeoutMs);
  if (f.Io != TIo::Ok) {
    error_ = !f.Refusal.empty() ? f.Refusal : f.Io == TIo::TimedOut ? "no reply in time" : "the connection was closed";
    // A late reply left in the stream would be taken for the answer to the next request.
    Close();
    return std::nullopt;
  }
  return std::move(f.Payload);
}

// Frames carry no number to match them, so each reply must be received before the next request
// goes out.
std::optional<std::vector<std::uint8_t>> TLocalSocketClient::Call(const std::vector<std::uint8_t>& request,
                                                                  int timeoutMs) {
  if (!SendFrame(request)) return std::nullopt;
  return ReceiveFrame(timeoutMs);
}

// Meant for a moment when no reply is due, since a byte that arrives is taken from the stream.
// False means that the server was still connected when the time ran out or that it sent something.
bool TLocalSocketClient::ServerClosed(int timeoutMs) {
  if (fd_ < 0) return true;
  auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (WaitFor(fd_, POLLIN, -1, deadline) != TIo::Ok) return false;
    std::uint8_t b;
    ssize_t n = ::recv(fd_, &b, 1, 0);
    // End of stream and lasting errors such as a reset both count as closed; the passing ones lead
    // to another wait under the same deadline.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      Close();
      return true;
    }
    // A byte from the server: it is still talking.
    if (n > 0) return false;
  }
}
