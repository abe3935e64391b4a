/*
 * Hands each socket request to the user-interface thread, waits up to RequestTimeout for it to be
 * taken up, and returns either the service's reply or an error reply.
 */
#include "jacquard/MECServer.h"

TMECServer::TMECServer(TDM& dm, TOwnerThreadCaller::TPoster post) : post_(std::move(post)), service_(dm) {
  service_.Post = post_;
}

TMECServer::~TMECServer() { Stop(); }

bool TMECServer::Start(std::string* error) {
  const std::string path = LocalSocketPath(MECServerId, error);
  return !path.empty() && Start(path, {}, error);
}

bool TMECServer::Start(const std::string& path, TLocalSocketServer::TOptions options, std::string* error) {
  Stop();
  caller_ = std::make_unique<TOwnerThreadCaller>(post_);
  return server_.Start(
      path, [this](const std::vector<std::uint8_t>& request) { return Serve(request); }, std::move(options), error);
}

void TMECServer::Stop() {
  // Closing comes first so that requests still waiting for the user-interface thread are released
  // before the socket stops; caller_ is dropped last because Serve dereferences it without a null
  // check.
  if (caller_) caller_->Close();
  server_.Stop();
  caller_.reset();
}

std::vector<std::uint8_t> TMECServer::Serve(const std::vector<std::uint8_t>& request) {
  std::vector<std::uint8_t> reply;
  // The design is the user-interface thread's: the request is answered there.
  const bool served = caller_->Run([&] { reply = TMECService_Invoker::Invoke(service_, request); }, RequestTimeout);
  if (!served) return EncodeMECMessage(MECErrorReply("The program is busy: the request was not taken up in time."));
  return reply;
}
