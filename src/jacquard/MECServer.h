// The point-paper exchange server that the main window runs: the local socket
// "MECNamedPipeServer" under the user's runtime folder, whose requests are
// handed to the user-interface thread one at a time and answered from the
// design there, or refused with the error reply when that thread does not
// take them up in time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "jacquard/MECService.h"
#include "platform/LocalSocket.h"
#include "platform/OwnerThreadCall.h"

class TDM;

class TMECServer {
 public:
  // post: hands a job to the user-interface thread (and returns at once).
  TMECServer(TDM& dm, TOwnerThreadCaller::TPoster post);
  ~TMECServer();
  TMECServer(const TMECServer&) = delete;
  TMECServer& operator=(const TMECServer&) = delete;

  // At LocalSocketPath(MECServerId).
  bool Start(std::string* error = nullptr);
  bool Start(const std::string& path, TLocalSocketServer::TOptions options, std::string* error = nullptr);
  // Releases requests waiting for the user-interface thread, then ends the
  // connections; call it from that thread.
  void Stop();
  bool Active() const { return server_.Active(); }

  TMECService& Service() { return service_; }
  TLocalSocketServer& Socket() { return server_; }
  std::chrono::milliseconds RequestTimeout{5000};

 private:
  std::vector<std::uint8_t> Serve(const std::vector<std::uint8_t>& request);

  TOwnerThreadCaller::TPoster post_;
  TMECService service_;
  std::unique_ptr<TOwnerThreadCaller> caller_;
  TLocalSocketServer server_;
};
