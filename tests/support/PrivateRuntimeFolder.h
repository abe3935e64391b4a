// A private $XDG_RUNTIME_DIR for the life of a test, so that the local
// sockets of the peers a test starts are its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fixture {

class TPrivateRuntimeFolder {
public:
  TPrivateRuntimeFolder() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
      had_ = true;
      saved_ = v;
    }
    std::string t = ::testing::TempDir() + "rt" + std::to_string(::getpid()) + "XXXXXX";
    if (::mkdtemp(t.data())) folder_ = t;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~TPrivateRuntimeFolder() {
    if (had_)
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TPrivateRuntimeFolder(const TPrivateRuntimeFolder&) = delete;
  TPrivateRuntimeFolder& operator=(const TPrivateRuntimeFolder&) = delete;
  const std::string& Folder() const { return folder_; }

private:
  bool had_ = false;
  std::string saved_, folder_;
};

}  // namespace fixture
