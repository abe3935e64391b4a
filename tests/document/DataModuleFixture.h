// Helpers of the data module's tests: a data module on a fresh document,
// sequences and pixels set and read, a fresh folder per test, a home whose
// XDG folders point into it, and small colour-profile files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "colour/StandardProfile.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"

// A data module on a new document with a fixed colour seed.
inline std::unique_ptr<TDM> MakeDM() { return std::make_unique<TDM>(std::make_unique<TFabricDocument>(7)); }

// A sequence and its repeat set from a list of values.
template <class Seq>
void SetRepeat(Seq& s, std::int32_t& repeat, std::vector<int> values) {
  repeat = std::int32_t(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) s[i] = typename Seq::value_type(values[i]);
}

// One pixel of a 32-bit picture.
inline std::uint32_t Pixel(const TDibImage& dib, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, dib.GetScanLine(y) + 4 * x, 4);
  return v;
}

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
