// Request/reply channels between the programs of one user on one machine: a
// server on a Unix-domain socket under $XDG_RUNTIME_DIR, mode 0600, that talks
// only to peers of its own uid (read with SO_PEERCRED), and its client. Every
// message is one frame: an int32 length, little-endian, then that many bytes,
// within a size limit. A truncated, oversized or negative frame ends the
// connection at once; nothing past the length is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::int32_t DefaultMaxFrameBytes = 1 << 20;

struct TPeerCredentials {
  std::int64_t Pid = 0;
  std::int64_t Uid = -1;
  std::int64_t Gid = -1;
};

// The default peer check of both sides: the peer runs under our own uid.
bool PeerIsThisUser(const TPeerCredentials& peer);

// $XDG_RUNTIME_DIR/Vexa-Weave/<serverId>; the folder is made 0700. Empty with
// error set when the runtime folder is missing or not this user's own and
// private, or when the path is too long for a socket address.
std::string LocalSocketPath(const std::string& serverId, std::string* error = nullptr);

struct TLocalServerOptions {
  std::int32_t MaxFrameBytes = DefaultMaxFrameBytes;
  int MaxConnections = 8;
  // Once a frame has begun, the rest of it must come within this time; an
  // idle connection between frames may wait as long as it likes.
  int FrameTimeoutMs = 10000;
  // Empty: PeerIsThisUser.
  std::function<bool(const TPeerCredentials&)> AcceptPeer;
};

class TLocalSocketServer {
 public:
  // Gets one request frame, returns the reply frame; runs on a connection thread.
  using THandler = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& request)>;
  using TOptions = TLocalServerOptions;

  TLocalSocketServer();
  ~TLocalSocketServer();
  TLocalSocketServer(const TLocalSocketServer&) = delete;
  TLocalSocketServer& operator=(const TLocalSocketServer&) = delete;

  // Binds path (a stale socket there is replaced, a live one or any other
  // file is left and refused) and starts listening.
  bool Start(const std::string& path, THandler handler, TOptions options = {}, std::string* error = nullptr);
  // Ends every connection, waits for their threads and removes the socket.
  void Stop();
  bool Active() const;
  const std::string& Path() const;

  // What was turned away, counted for the tests and reported by OnRefusal
  // (called on the server's threads).
  std::int64_t RefusedPeers() const;
  std::int64_t RefusedFrames() const;
  std::int64_t ServedFrames() const;
  std::function<void(const std::string& reason)> OnRefusal;

 private:
  struct TState;
  std::shared_ptr<TState> state_;
};

class TLocalSocketClient {
 public:
  TLocalSocketClient() = default;
  ~TLocalSocketClient();
  TLocalSocketClient(const TLocalSocketClient&) = delete;
  TLocalSocketClient& operator=(const TLocalSocketClient&) = delete;

  // Also refuses a server that AcceptServer (default: PeerIsThisUser) turns down.
  bool Connect(const std::string& path, std::string* error = nullptr);
  void Close();
  bool Connected() const { return fd_ >= 0; }

  bool SendFrame(const std::vector<std::uint8_t>& payload);
  // Nothing when the server closed, the time ran out or the frame was out of
  // bounds; the connection is then closed.
  std::optional<std::vector<std::uint8_t>> ReceiveFrame(int timeoutMs);
  std::optional<std::vector<std::uint8_t>> Call(const std::vector<std::uint8_t>& request, int timeoutMs = 10000);
  // Bytes as they stand, without a frame (tests of the server's refusals).
  bool SendRaw(const void* data, std::size_t size);
  // Ends the sending side: the server reads the end of the stream.
  void ShutdownSending();
  // Whether the server has closed this connection (waits up to timeoutMs).
  bool ServerClosed(int timeoutMs);

  std::int32_t MaxFrameBytes = DefaultMaxFrameBytes;
  std::function<bool(const TPeerCredentials&)> AcceptServer;
  const std::string& LastError() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};
