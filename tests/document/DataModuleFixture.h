// Helpers of the data module's tests: a fresh folder per test, a home whose
// XDG folders point into it, and small colour-profile files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "colour/StandardProfile.h"
#include "platform/Files.h"

inline std::string FreshFolder(const std::string& name) {
  std::string tmpl = ::testing::TempDir() + name + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return {};
  return IncludeTrailingSlash(buf.data());
}

// Sets environment variables for the test and puts the old values back.
class TEnvironmentGuard {
public:
  ~TEnvironmentGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A home of its own: settings, data and documents below root.
inline void UseHome(TEnvironmentGuard& env, const std::string& root) {
  env.Set("HOME", root);
  env.Set("XDG_CONFIG_HOME", root + "config");
  env.Set("XDG_DATA_HOME", root + "data");
  env.Set("XDG_DOCUMENTS_DIR", root + "Documents");
}

// A small but whole profile (grids both ways).
inline void WriteSmallProfile(const std::string& path) {
  auto bytes = MakeStandardProfileBytes(true, 5);
  ASSERT_TRUE(WriteFileAtomic(path, bytes));
}

// The head of a profile without its body: refused as cut short.
inline void WriteDamagedProfile(const std::string& path) {
  auto bytes = MakeStandardProfileBytes(true, 5);
  bytes.resize(bytes.size() / 3);
  ASSERT_TRUE(WriteFileAtomic(path, bytes));
}
