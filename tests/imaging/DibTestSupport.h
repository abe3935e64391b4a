// Small helpers of the DIB tests: bytes written out by hand, pixels read
// back as colours, and the ImageMagick tool used as an outside oracle.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "imaging/DibImage.h"
#include "platform/Folders.h"

namespace dibtest {

using TBytes = std::vector<std::uint8_t>;

inline void Put16(TBytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(TBytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Append(TBytes& b, std::initializer_list<int> bytes) {
  for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
}

// A 40-byte info header, field by field.
inline void PutInfoHeader(TBytes& b, std::int32_t width, std::int32_t height, int bits, std::uint32_t compression,
                          std::uint32_t sizeImage, std::uint32_t clrUsed) {
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bits));
  Put32(b, compression);
  Put32(b, sizeImage);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, clrUsed);
  Put32(b, 0);
}

inline void PutFileHeader(TBytes& b, std::uint32_t size, std::uint32_t offBits) {
  Append(b, {'B', 'M'});
  Put32(b, size);
  Put32(b, 0);
  Put32(b, offBits);
}

// Colour of pixel (x, y) as 0xRRGGBB through the image's own RowToRgb24.
inline std::uint32_t Rgb(const TDibImage& im, int x, int y) {
  std::vector<std::uint8_t> row(im.GetRgb24RowSize());
  im.RowToRgb24(y, row.data());
  const std::uint8_t* t = row.data() + 3 * x;
  return (std::uint32_t(t[2]) << 16) | (t[1] << 8) | t[0];
}

inline std::uint32_t Pixel32(const TDibImage& im, int x, int y) {
  const std::uint8_t* p = im.GetScanLine(y) + 4 * x;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
inline void SetPixel32(TDibImage& im, int x, int y, std::uint32_t v) {
  std::uint8_t* p = im.GetScanLine(y) + 4 * x;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::string TempDir(const std::string& name) {
  std::string dir = PrivateTempFolder() + name + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

inline TBytes ReadAll(const std::string& path) {
  TBytes b;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

inline void WriteAll(const std::string& path, const TBytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The real ImageMagick, not a stand-in that may sit earlier on the path.
inline constexpr const char* Convert = "/usr/bin/convert";
inline bool HaveConvert() { return std::filesystem::exists(Convert); }

inline bool RunConvert(const std::string& args) {
  std::string cmd(Convert);
  cmd.append(" ").append(args).append(" 2>/dev/null");
  return std::system(cmd.c_str()) == 0;
}

// A binary PPM: width, height and the RGB bytes, top row first.
struct TPpm {
  int Width = 0, Height = 0;
  TBytes Rgb;
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = Rgb.data() + 3 * (static_cast<std::size_t>(y) * Width + x);
    return (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
  }
};

inline TBytes PpmBytes(const TPpm& p) {
  std::string head = "P6\n" + std::to_string(p.Width) + " " + std::to_string(p.Height) + "\n255\n";
  TBytes b(head.begin(), head.end());
  b.insert(b.end(), p.Rgb.begin(), p.Rgb.end());
  return b;
}

inline std::optional<TPpm> ParsePpm(const TBytes& b) {
  // "P6" whitespace width whitespace height whitespace 255 one whitespace, then the bytes.
  std::size_t i = 0;
  auto token = [&]() -> std::string {
    while (i < b.size() && std::isspace(b[i])) ++i;
    std::string t;
    while (i < b.size() && !std::isspace(b[i])) t += static_cast<char>(b[i++]);
    return t;
  };
  if (token() != "P6") return std::nullopt;
  TPpm p;
  p.Width = std::stoi(token());
  p.Height = std::stoi(token());
  if (token() != "255") return std::nullopt;
  ++i;
  std::size_t n = static_cast<std::size_t>(p.Width) * p.Height * 3;
  if (b.size() < i + n) return std::nullopt;
  p.Rgb.assign(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(i + n));
  return p;
}

// ImageMagick's own reading of a picture file, as 8-bit RGB.
inline std::optional<TPpm> ConvertToPpm(const std::string& path, const std::string& dir) {
  std::string out = dir + "oracle.ppm";
  if (!RunConvert("'" + path + "' -depth 8 ppm:'" + out + "'")) return std::nullopt;
  return ParsePpm(ReadAll(out));
}

}  // namespace dibtest
