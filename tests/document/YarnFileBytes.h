// The tests' own writer of yarn-file layouts (".fil", any version): the
// items put one by one from the layout tables; the picture is put by the
// caller, a compressed one from zlib itself.
#pragma once

#include <string>

#include "FabricFileBytes.h"

namespace fixture {

// A yarn file of version v laid out item by item; the picture is put by the caller.
struct TYarn {
  int Version = 14;
  bool SharedPicture = false;
  int Materials = 2;
  int Colours = 2;
  std::string MaterialCode = "CO", ColourCode = "RED", Description = "Red cotton";
  float Count = 28.005f;

  TOut Head() const {
    const int v = Version;
    TOut o;
    o.Head("FILFILEFORMAT", 5, 20);
    o.U8(std::uint8_t(v));
    o.U8(1);
    if (v >= 3) o.U32(0x00123456);
    if (v >= 11) {
      o.U8(150);
      o.U8(100);
      o.U8(200);
    }
    if (v >= 3) {
      o.Raw(fixture::PlainBmp(32, 32, v >= 13 ? 32 : 24));
      o.Raw(fixture::PlainBmp(123, 123, 24));
    }
    if (v >= 19) o.U8(SharedPicture ? 1 : 0);
    if (v >= 8) {
      o.Str(MaterialCode);
      o.Str(ColourCode);
      o.Str(Description);
    }
    o.U8(1);  // yarn type
    o.U8(1);  // twist Z
    o.Single(Count);
    o.I32(0);  // Nm
    if (v >= 20) o.I32(2);
    o.Single(12.5f);
    o.I32(300);
    o.I32(15);
    o.I32(9);
    if (v >= 4) {
      o.I32(-1);
      o.I32(-2);
    }
    o.I32(30);  // relief
    o.I32(Materials);
    for (int i = 0; i < Materials; ++i) {
      o.I32(10 + i);
      o.Str(i == 1 ? "" : "Lin" + std::to_string(i));
    }
    o.I64(45000);
    if (v >= 7)
      for (int x : {11, 12, 13, 14}) o.I32(x);
    if (v >= 10) {
      o.I32(1);
      o.I32(3);
    }
    o.U8(4);
    o.U8(5);
    o.U8(6);
    if (v >= 9) o.U8(1);
    o.U8(std::uint8_t(Colours));
    for (int i = 0; i < Colours; ++i) {
      o.U8(std::uint8_t(100 + i));  // b
      o.U8(std::uint8_t(120 + i));  // a
      o.U8(std::uint8_t(140 + i));  // L
      o.U8(std::uint8_t(1 + i));
      if (v >= 18) o.Str("name");
    }
    o.I32(3);
    if (v >= 2) o.I32(7);
    if (v >= 6) o.U8(0);
    for (int i = 0; i < 4; ++i) o.I32(0);
    if (v >= 15) {
      for (int i = 0; i < 16; ++i) o.Str("s");
      o.U8(0);
    }
    return o;
  }
};

// The compressed picture: int32 n, then zlib of 1, width, height and the rows.
inline void PutCompressedPicture(TOut& o, int w, int h, std::uint8_t seed) {
  TOut body;
  body.I32(1);
  body.I32(w);
  body.I32(h);
  for (int i = 0; i < w * h * 4; ++i) body.U8(std::uint8_t(seed + i));
  TBytes packed = fixture::Deflate(body.b);
  o.I32(std::int32_t(packed.size()));
  o.Raw(packed);
}

}  // namespace fixture
