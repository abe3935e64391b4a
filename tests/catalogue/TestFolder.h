// A private folder for a test, removed afterwards, with small file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Folders.h"

struct TTestFolder {
  std::string Path;
  explicit TTestFolder(const std::string& name) : Path(PrivateTempFolder() + name + "-" + NewGuidText() + "/") {
    std::filesystem::create_directories(Path);
  }
  ~TTestFolder() { std::filesystem::remove_all(Path); }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string p = Path + name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
};

// A 24-bit BMP of w x h pixels of one colour, written out by hand.
inline std::vector<std::uint8_t> SolidBmp(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const int stride = (w * 3 + 3) & ~3;
  const std::uint32_t size = 54 + std::uint32_t(stride * h);
  std::vector<std::uint8_t> out(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(w));
  put32(22, std::uint32_t(h));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = 54 + std::size_t(y * stride + x * 3);
      out[at] = b;
      out[at + 1] = g;
      out[at + 2] = r;
    }
  return out;
}

// The 24-byte head of the program's files: length byte, signature, padding.
inline std::vector<std::uint8_t> FileHead(const std::string& signature) {
  std::vector<std::uint8_t> head(24, 0);
  head[0] = std::uint8_t(signature.size());
  for (std::size_t i = 0; i < signature.size(); ++i) head[1 + i] = std::uint8_t(signature[i]);
  return head;
}
