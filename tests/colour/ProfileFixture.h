// Small colour-profile files written field by field from the layout of the
// ".cmp" format, for the profile tests:
//   header    length byte 19, "cmprofileFILEFORMAT", int32 version, double date
//   v3+       int32 N + N creator bytes
//   v2+       256-byte name (length byte + characters), int32 N + measurement text
//   v4+       int32 mode, byte flag, int32 number, byte generation
//   v2+       int32 N + parameter text
//   v7+       byte illuminant, int32 observer, int32 entry version, 3 x (byte present + entry)
//   v5+       byte RGB-to-Lab-is-table, 2 x (byte present + control-point set)
//   all       byte Lab-to-RGB-is-table, Lab-to-RGB direction, RGB-to-Lab direction
// A grid is three size bytes and the nodes, first input slowest; a node is
// 3 bytes up to version 5 and 3 Singles from version 6.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"

struct TGridLayout {
  int X = 2, Y = 2, Z = 2;
  // Node value from its indexes; the default is the identity of the cube
  // (node i stands for input i x 255 / (N - 1)).
  std::function<std::array<float, 3>(int, int, int)> Value;
};

inline std::array<float, 3> IdentityNode(const TGridLayout& g, int i, int j, int k) {
  auto at = [](int n, int size) { return size > 1 ? n * 255.0f / (size - 1) : 0.0f; };
  return {at(i, g.X), at(j, g.Y), at(k, g.Z)};
}

inline void WriteGrid(TBinaryWriter& w, const TGridLayout& g, bool singleNodes) {
  w.WriteU8(static_cast<std::uint8_t>(g.X));
  w.WriteU8(static_cast<std::uint8_t>(g.Y));
  w.WriteU8(static_cast<std::uint8_t>(g.Z));
  for (int i = 0; i < g.X; ++i)
    for (int j = 0; j < g.Y; ++j)
      for (int k = 0; k < g.Z; ++k) {
        const auto v = g.Value ? g.Value(i, j, k) : IdentityNode(g, i, j, k);
        for (float c : v) {
          if (singleNodes)
            w.WriteSingle(c);
          else
            w.WriteU8(static_cast<std::uint8_t>(c));
        }
      }
}

// Full table: entry (p, q, r) holds (r, q, p).
inline void WriteSwapTable(TBinaryWriter& w) {
  TBytes t(16777216u * 3);
  for (std::uint32_t e = 0; e < 16777216u; ++e) {
    t[3 * e] = static_cast<std::uint8_t>(e);
    t[3 * e + 1] = static_cast<std::uint8_t>(e >> 8);
    t[3 * e + 2] = static_cast<std::uint8_t>(e >> 16);
  }
  w.WriteBytes(t);
}

struct TProfileLayout {
  bool Header = true;
  std::int32_t Version = 7;
  double Date = 41000.0;
  std::string Creator = "c2VjcmV0";  // enciphered bytes, skipped by the reader
  std::string Name = "Test profile";
  std::string Measurement;           // raw sized text
  std::int32_t Mode = 1;
  std::uint8_t Flag = 1;
  std::int32_t Number = 7;
  std::uint8_t Generation = 2;
  std::string Parameters = "p1\r\np2\r\n";
  std::uint8_t Illuminant = 2;
  std::int32_t Observer = 2;
  std::int32_t EntryVersion = 4;
  std::array<std::optional<TBytes>, 3> Entries;  // entry bytes of the colour-list layout
  bool RGBToLabTable = false;
  std::array<std::optional<TBytes>, 2> CtrlPoints;  // set bytes
  bool LabToRGBTable = false;
  TGridLayout LabToRGB;
  TGridLayout RGBToLab;
};

inline void WriteSizedText(TBinaryWriter& w, const std::string& text) {
  w.WriteI32(static_cast<std::int32_t>(text.size()));
  w.WriteBytes(text.data(), text.size());
}

inline TBytes ProfileBytes(const TProfileLayout& s) {
  TBinaryWriter w;
  const int v = s.Header ? s.Version : 0;
  if (s.Header) {
    w.WriteU8(19);
    w.WriteBytes("cmprofileFILEFORMAT", 19);
    w.WriteI32(s.Version);
    w.WriteDouble(s.Date);
  }
  if (v >= 2) {
    if (v >= 3) WriteSizedText(w, s.Creator);
    w.WriteU8(static_cast<std::uint8_t>(s.Name.size()));
    w.WriteBytes(s.Name.data(), s.Name.size());
    w.WriteZeros(255 - s.Name.size());
    WriteSizedText(w, s.Measurement);
    if (v >= 4) {
      w.WriteI32(s.Mode);
      w.WriteU8(s.Flag);
      w.WriteI32(s.Number);
      w.WriteU8(s.Generation);
    }
    WriteSizedText(w, s.Parameters);
  }
  if (v >= 7) {
    w.WriteU8(s.Illuminant);
    w.WriteI32(s.Observer);
    w.WriteI32(s.EntryVersion);
    for (const auto& e : s.Entries) {
      w.WriteU8(e ? 1 : 0);
      if (e) w.WriteBytes(*e);
    }
  }
  if (v >= 5) {
    w.WriteU8(s.RGBToLabTable ? 1 : 0);
    for (const auto& c : s.CtrlPoints) {
      w.WriteU8(c ? 1 : 0);
      if (c) w.WriteBytes(*c);
    }
  }
  w.WriteU8(s.LabToRGBTable ? 1 : 0);
  const bool singles = v >= 6;
  if (s.LabToRGBTable)
    WriteSwapTable(w);
  else
    WriteGrid(w, s.LabToRGB, singles);
  if (s.RGBToLabTable && v >= 5)
    WriteSwapTable(w);
  else
    WriteGrid(w, s.RGBToLab, singles);
  return w.Take();
}

// A colour-list entry (version 4): name, three empty texts, L a b as 10-byte
// extended values, no spectrum, illuminant, observer.
inline TBytes ColourEntryBytes(const std::string& name, long double L, long double a, long double b) {
  TBinaryWriter w;
  w.WriteI32(static_cast<std::int32_t>(name.size()));
  w.WriteBytes(name.data(), name.size());
  for (int i = 0; i < 3; ++i) w.WriteI32(0);
  w.WriteExtended(L);
  w.WriteExtended(a);
  w.WriteExtended(b);
  w.WriteU8(0);
  w.WriteU8(2);
  w.WriteI32(2);
  return w.Take();
}

// A control-point set: int32 unused, Flag1, Flag2, int32 N, N x (3 + 3 Singles).
inline TBytes CtrlPointBytes(int n) {
  TBinaryWriter w;
  w.WriteI32(0);
  w.WriteU8(1);
  w.WriteU8(0);
  w.WriteI32(n);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 6; ++c) w.WriteSingle(static_cast<float>(i * 10 + c));
  return w.Take();
}
