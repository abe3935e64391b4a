// The tests' own writer of fabric-file layouts: little-endian bytes put one
// by one from the layout tables, for any version, with the position after
// every item kept for cut tests. It shares no code with the program's writer;
// zlib parts come from zlib itself and Extended values from the x87 format
// of long double.
#pragma once

#include <zlib.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

static_assert(LDBL_MANT_DIG == 64, "the tests take Extended bytes from the x87 long double");

namespace fixture {

using TBytes = std::vector<std::uint8_t>;

struct TOut {
  TBytes b;
  std::vector<std::size_t> marks;  // positions after items
  void Mark() { marks.push_back(b.size()); }
  void U8(std::uint8_t v) { b.push_back(v); }
  void U16(std::uint16_t v) {
    U8(std::uint8_t(v));
    U8(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(std::uint8_t(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void I64(std::int64_t v) {
    for (int i = 0; i < 8; ++i) U8(std::uint8_t(std::uint64_t(v) >> (8 * i)));
  }
  void Single(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void Double(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    I64(std::int64_t(u));
  }
  void Ext(long double v) {
    std::uint8_t raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    b.insert(b.end(), raw, raw + 10);
  }
  void Str(const std::string& s) {
    I32(std::int32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  void Raw(const TBytes& v) { b.insert(b.end(), v.begin(), v.end()); }
  void Raw(const std::uint8_t* p, std::size_t n) { b.insert(b.end(), p, p + n); }
  void Head(const char* code, std::int32_t a, std::int32_t c) {
    U8(13);
    b.insert(b.end(), code, code + 13);
    U16(0);
    I32(a);
    I32(c);
  }
};

inline TBytes Deflate(const TBytes& body, int level = 1) {
  uLongf n = compressBound(uLong(body.size()));
  TBytes out(n);
  compress2(out.data(), &n, body.data(), uLong(body.size()), level);
  out.resize(n);
  return out;
}

// int64 length and one zlib stream.
inline void ZlibPart(TOut& o, const TBytes& body) {
  TBytes packed = Deflate(body);
  o.I64(std::int64_t(packed.size()));
  o.Raw(packed);
}

// A bottom-up 24-bit BMP of one colour; the rows start at byte 56, as the
// raster kit keeps them, so that a picture read and written again is the same.
inline TBytes Bmp24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const int row = (w * 3 + 3) / 4 * 4;
  TOut o;
  o.U8('B');
  o.U8('M');
  o.U32(std::uint32_t(56 + row * h));
  o.U32(0);
  o.U32(56);
  o.U32(40);
  o.I32(w);
  o.I32(h);
  o.U16(1);
  o.U16(24);
  o.U32(0);
  o.U32(std::uint32_t(row * h));
  o.I32(0);
  o.I32(0);
  o.U32(0);
  o.U32(0);
  o.U16(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      o.U8(b);
      o.U8(g);
      o.U8(r);
    }
    for (int p = w * 3; p < row; ++p) o.U8(0);
  }
  return o.b;
}

// A plain BMP as the yarn program writes its previews: rows right after the
// 54-byte headers, so 3126 bytes for 32 x 32 x 24 and 45810 for 123 x 123 x 24.
inline TBytes PlainBmp(int w, int h, int bits) {
  const int row = (w * bits / 8 + 3) / 4 * 4;
  TOut o;
  o.U8('B');
  o.U8('M');
  o.U32(std::uint32_t(54 + row * h));
  o.U32(0);
  o.U32(54);
  o.U32(40);
  o.I32(w);
  o.I32(h);
  o.U16(1);
  o.U16(std::uint16_t(bits));
  for (int i = 0; i < 6; ++i) o.U32(0);
  o.b.resize(o.b.size() + std::size_t(row * h), 0x80);
  return o.b;
}

// An 8-bit BMP with a palette of count entries and the given rows (row 0 on top).
inline TBytes Bmp8(int w, const std::vector<std::vector<std::uint8_t>>& rows, int count) {
  const int h = int(rows.size());
  const int row = (w + 3) / 4 * 4;
  const int off = (54 + 4 * count + 7) / 8 * 8;
  TOut o;
  o.U8('B');
  o.U8('M');
  o.U32(std::uint32_t(off + row * h));
  o.U32(0);
  o.U32(std::uint32_t(off));
  o.U32(40);
  o.I32(w);
  o.I32(h);
  o.U16(1);
  o.U16(8);
  o.U32(0);
  o.U32(std::uint32_t(row * h));
  o.I32(0);
  o.I32(0);
  o.U32(std::uint32_t(count));
  o.U32(0);
  for (int i = 0; i < count; ++i) {
    o.U8(std::uint8_t(i));
    o.U8(std::uint8_t(255 - i));
    o.U8(std::uint8_t(i * 3));
    o.U8(4);
  }
  while (int(o.b.size()) < off) o.U8(0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) o.U8(rows[std::size_t(y)][std::size_t(x)]);
    for (int p = w; p < row; ++p) o.U8(0);
  }
  return o.b;
}

// The record of a virtual yarn in its file form.
struct TVirtualYarn {
  std::int32_t Version = 23;
  std::uint8_t Type = 0;
  float Count = 20;
  std::int32_t Unit = 1;  // Tex
  std::int32_t Plies = 2;
  std::int32_t Twist = 200;
  std::uint8_t Direction = 0;
  std::uint8_t L = 140, A = 150, B = 110;
  std::int32_t Relief = 25, Roundness = 10;
  std::uint8_t CompressRelief = 1, CompressRoundness = 1, Split = 0;
  std::int32_t BandFirst = 0, BandLast = 19;
  long double Density = 13;
  std::int64_t Price = 60000;
  std::string Material = "Coton";
  std::int32_t Amplitudes[3] = {3, 4, 5};

  void Put(TOut& o) const {
    o.I32(Version);
    o.U8(1);
    o.U8(Type);
    o.Single(Count);
    o.I32(Unit);
    if (Version >= 22) o.I32(Plies);
    o.I32(Twist);
    o.U8(Direction);
    for (int i = 0; i < 10; ++i) {
      o.I32(i == 0 ? 1 : 0);
      o.U8(i == 0 ? B : 128);
      o.U8(i == 0 ? A : 128);
      o.U8(i == 0 ? L : 255);
      o.U8(255);
    }
    o.U8(CompressRelief);
    o.U8(CompressRoundness);
    o.I32(Relief);
    o.I32(Roundness);
    o.U8(1);
    o.I32(2);  // check size
    o.I32(0);  // spacing
    o.U8(0);   // fadeable
    for (std::int32_t v : {0, 0, 0, 0, 25, 0, 1}) o.I32(v);  // pre-wash .. material count
    o.Ext(Density);
    o.U8(Split);
    o.I64(Price);
    for (std::int32_t v : {0, 0, 0, BandFirst, BandLast, 1}) o.I32(v);  // reserved .. colour count
    for (int i = 0; i < 10; ++i) {
      o.Str(i == 0 ? Material : std::string());
      o.I32(i == 0 ? 100 : 0);
    }
    if (Version >= 23)
      for (std::int32_t v : Amplitudes) o.I32(v);
  }
};

// A small fabric whose every item has a value of its own.
struct TFabric {
  bool Jacquard = false;
  int Colourways = 2;
  std::int32_t Shafts = 4, Picks = 4, Drafting = 4, Denting = 4, Warp = 2, Regulator = 2, Density = 2, Weft = 3;
  std::int32_t TotalEnds = 1200, Left = 4, Right = 6;
  std::uint8_t WarpColours = 2, WeftColours = 3;
  bool Towel = false;
  bool Design = false;          // jacquard: point paper and lisage parts
  TBytes MecPart, LisagePart;   // the parts when Design is set
  int DesignColours = 2;        // colours of the design raster
  std::vector<std::uint8_t> OldMissList = {0};
  bool VirtualYarn = true;      // slot 0 of colourway 0 (versions 27 and later)
  TVirtualYarn Yarn;
  std::string YarnPath = "C:\\Yarns\\Fils\\coton.fil";  // warp slot 1 of colourway 0

  // The weave: a 4-end twill.
  std::uint8_t Point(int pick, int end) const { return ((end - pick) % 4 + 4) % 4 == 0 ? 0 : 1; }
};

inline TBytes Build(const TFabric& f, int v, std::vector<std::size_t>* marks = nullptr) {
  TOut o;
  o.Head("ZQFFILEFORMAT", 123, 123);
  o.Raw(Bmp24(2, 2, 10, 20, 30));
  o.Raw(Bmp24(3, 3, 40, 50, 60));
  o.U8(std::uint8_t(v));
  o.Mark();
  // 1, 2, 3: export mark, kind, yarn folders.
  if (v >= 4) o.U8(1);
  else for (int i = 0; i < 6; ++i) o.U8(0);
  o.U8(f.Jacquard ? 1 : 0);
  if (v >= 6) {
    o.Str("C:\\Yarns");
    o.Str("Fils");
  }
  o.Mark();
  // 4 to 13: counts and repeats.
  o.I32(f.Colourways);
  o.I32(f.Drafting);
  o.I32(f.Picks);
  if (!f.Jacquard) o.I32(f.Shafts);
  o.I32(f.Denting);
  o.I32(f.Warp);
  o.I32(f.Regulator);
  if (v >= 14) o.I32(f.Density);
  o.I32(f.Weft);
  o.I32(f.TotalEnds);
  o.Mark();
  // 14 to 20: reed and widths.
  o.Ext(100);
  if (v >= 2) o.Ext(12.5L);
  else o.I32(1250);
  if (v >= 2) {
    o.Ext(98);
    o.Ext(95);
    o.I32(2);
    o.I32(f.Left);
    o.I32(f.Right);
  }
  o.Mark();
  if (v >= 2) {
    // 21 to 27: beams, wastes, density and lengths.
    int beams = v <= 4 ? 1 : (v <= 11 ? 2 : 16);
    for (int i = 0; i < beams; ++i) o.Ext(v < 19 ? (3 + i) / 100.0L : 3 + i);
    for (int i = 0; i < beams; ++i) o.Ext(5 + i);
    if (v >= 15)
      for (int i = 0; i < 16; ++i) o.Ext(1 + i);
    o.Ext(4);
    if (v >= 7) o.Ext(2);
    o.Ext(24);
    if (v >= 19) {
      o.Ext(120);
      o.Ext(130);
      o.Ext(110);
    } else {
      o.Single(1.2f);
      if (v >= 5) o.Single(1.3f);
      o.Single(1.1f);
      o.I32(1234);  // 28: the old bar code
    }
    o.Mark();
    // 29 to 39: texts, date, costs, memos.
    for (const char* s : {"Quality", "Finishing", "Customer", "Weave", "Design"}) o.Str(s);
    if (v >= 3)
      for (int i = 1; i <= 10; ++i) o.Str("Text" + std::to_string(i));
    if (v >= 12) {
      o.Str("Drafting");
      o.Str("Composition");
    }
    if (v >= 19) o.Str("Card");
    o.Double(45000.5);
    for (int i = 0; i < 6; ++i) {
      o.Single(1.0f + i);
      o.I64(10000 * (i + 1));
    }
    for (const char* s : {"warp 1\r\nwarp 2\r\n", "drafting\r\n", "", "finish\r\n"}) o.Str(s);
    o.Mark();
  }
  // 40 to 42.
  o.Ext(7);
  if (v >= 14)
    for (int i = 0; i < 16; ++i) o.Ext(20 + i);
  else o.Ext(21);
  o.U8(f.WarpColours);
  o.U8(f.WeftColours);
  o.Mark();
  // 43: the card or the peg plan.
  if (f.Jacquard) {
    TBytes card;
    for (int p = 0; p < f.Picks; ++p)
      for (int e = 0; e < f.Drafting; ++e) card.push_back(f.Point(p, e));
    if (v >= 9) ZlibPart(o, card);
    else o.Raw(card);
  } else {
    for (int p = 0; p < f.Picks; ++p)
      for (int s = 0; s < f.Shafts; ++s) o.U8(f.Point(p, s));
  }
  o.Mark();
  // 44 to 50: the sequences.
  for (int i = 0; i < f.Denting; ++i) o.U8(std::uint8_t(i / 2 % 2));
  for (int i = 0; i < f.Warp; ++i) o.U8(std::uint8_t(i % f.WarpColours));
  if (v >= 5)
    for (int i = 0; i < 32; ++i) o.U8(i == 1 ? 1 : 0);
  for (int i = 0; i < f.Regulator; ++i) o.U8(v >= 10 ? std::uint8_t(i == 1) : std::uint8_t(7));
  if (v >= 14)
    for (int i = 0; i < f.Density; ++i) o.U8(std::uint8_t(i % 2));
  for (int i = 0; i < f.Weft; ++i) o.U8(std::uint8_t(i % f.WeftColours));
  if (!f.Jacquard)
    for (int i = 0; i < f.Drafting; ++i) o.I32(i % f.Shafts);
  o.Mark();
  // 51 to 55.
  if (v >= 18)
    for (int k = 0; k < 32; ++k) {
      o.U8(k % 2);
      o.U8(k % 3 == 0);
    }
  if (v >= 16) {
    o.U8(f.Towel ? 1 : 0);
    if (f.Towel) {
      o.I32(2);
      o.U8(1);
      o.U8(0);
      o.I32(2);
      o.U8(0);
      o.U8(1);
      o.I32(2);
      // each pile entry and the three bytes after it in memory
      for (std::uint8_t x : {2, 3, 2, 3, 3, 2, 3, 2}) o.U8(x);
      for (int i = 0; i < 16; ++i) o.Ext(i == 5 ? 0 : 1 + i);
    }
  }
  if (v >= 24) {
    for (int i = 0; i < f.Drafting; ++i) o.I32(i == 1 ? 1 : 0);
  } else if (v >= 11) {
    o.I32(std::int32_t(f.OldMissList.size()));
    o.Raw(f.OldMissList);
  }
  if (f.Jacquard && v >= 30) {
    o.I32(2);
    o.U8(1);
    o.U8(2);
  }
  o.Mark();
  if (v >= 2) {
    // 56 to 59: colourways, blanket and yarns.
    for (int i = 0; i < f.Colourways; ++i) {
      o.Str("Warp " + std::to_string(i + 1));
      if (v >= 25) o.Str("Weft " + std::to_string(i + 1));
    }
    if (v >= 25)
      for (int i = 0; i < f.Colourways; ++i)
        for (int j = 0; j < f.Colourways; ++j) o.Str("Cell " + std::to_string(i) + std::to_string(j));
    o.Mark();
    for (int dir = 0; dir < 2; ++dir)
      for (int j = 0; j < f.Colourways; ++j)
        for (int k = 0; k < (dir == 0 ? f.WarpColours : f.WeftColours); ++k) {
          const bool isVirtual = v >= 27 && f.VirtualYarn && dir == 0 && j == 0 && k == 0;
          if (v >= 27) o.U8(isVirtual ? 1 : 0);
          if (isVirtual) f.Yarn.Put(o);
          o.Str(dir == 0 && j == 0 && k == 1 ? f.YarnPath + "  " : std::string());
          o.Mark();
        }
  }
  // 60: the design parts.
  if (f.Jacquard && v >= 6) {
    o.U8(f.Design ? 1 : 0);
    if (f.Design) {
      o.Raw(f.MecPart);
      o.Raw(f.LisagePart);
      if (v >= 17)
        for (int c = 0; c < f.DesignColours; ++c) {
          o.I32(2);
          o.I32(c);
          o.I32(c + 1);
          o.I32(1);
          o.I32(c + 2);
        }
      if (v >= 22) {
        o.I32(1);
        o.I32(2);
      }
    }
    o.Mark();
  }
  // 61: the mixer picture.
  if (v >= 8) {
    o.Raw(Bmp24(1, 1, 1, 2, 3));
    if (v <= 19) o.I32(2);  // the weft colour of "no weft"
    o.Mark();
  }
  // 62 and 63: the selvedges.
  if (v >= 13)
    for (int ends : {f.Left, f.Right}) {
      for (int i = 0; i < ends; ++i) o.U8(std::uint8_t(i / 2 % 2));
      for (int i = 0; i < ends; ++i) o.U8(std::uint8_t(i % 2));
      if (!f.Jacquard)
        for (int i = 0; i < ends; ++i) o.I32(i % f.Shafts);
      o.Mark();
    }
  // 64: care codes and bar codes.
  if (v >= 19) {
    for (int i = 0; i < f.Colourways; ++i) {
      for (int k = 0; k < 5; ++k) o.U8(std::uint8_t(k + 1 + i));
      if (v >= 21) o.Str("BC" + std::to_string(i));
      else o.I32(1234 + i);
    }
    o.Mark();
  }
  // 65: the option block.
  if (v >= 23) {
    o.U32(0x00102030);
    for (int i = 0; i < 24 - 1; ++i) {
      // fields 2 to 24: bytes at 2, 5, 9, 11, 12, 13, 15, 18, 21, 23; int32 elsewhere
      const int field = i + 2;
      const bool isByte = field == 2 || field == 5 || field == 9 || field == 11 || field == 12 || field == 13 ||
                          field == 15 || field == 18 || field == 21 || field == 23;
      if (isByte) o.U8(std::uint8_t(field % 2));
      else o.I32(100 + field);
    }
    if (v >= 29) {
      o.I32(2);
      o.I32(6);
    }
    if (v >= 31) o.U8(1);
    if (v >= 32) o.I32(2);
    o.Mark();
  }
  // 66: the crinkle flags again.
  if (v >= 27) {
    for (int k = 0; k < 16; ++k) {
      o.U8(k % 2);
      o.U8(k % 3 == 0);
    }
    o.Mark();
  }
  if (marks) *marks = o.marks;
  return o.b;
}

// A point-paper part of version v: a 4 x 3 design of two colours, a pick
// strip and an end strip in the layout of the version, no towel layer.
struct TMecPart {
  int Version = 11;
  std::vector<std::vector<std::uint8_t>> Design = {{0, 1, 1, 0}, {1, 0, 0, 1}, {0, 0, 1, 1}};
  std::vector<std::vector<std::uint8_t>> PickStrip;  // row 0 on top
  std::vector<std::vector<std::uint8_t>> EndStrip;
  std::vector<std::vector<std::int32_t>> LatTable;   // versions 9 and later
  std::vector<std::int32_t> PickNumbers, EndNumbers;  // versions 7 and later
  bool Separated = false;

  TBytes Body() const {
    const int v = Version, w = int(Design[0].size()), h = int(Design.size());
    TOut o;
    o.I32(2);
    for (int i = 1; i <= 8; ++i) o.U8(std::uint8_t(i));
    if (v > 10) {
      o.I32(w);
      o.I32(h);
      o.I32(8);
      o.I32(2);
      for (int i = 0; i < 6; ++i) o.U8(std::uint8_t(10 * i));
      for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) o.U8(Design[std::size_t(y)][std::size_t(x)]);
        for (int p = w; p % 4; ++p) o.U8(0);
      }
    } else {
      o.Raw(Bmp8(w, Design, 2));
    }
    if (v >= 8) {
      o.U8(Separated ? 1 : 0);
      if (Separated) {
        for (int i = 0; i < 6; ++i) o.U8(std::uint8_t(i));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) o.U16(std::uint16_t((x * 256 + y) << 8 | (x * 256 + y) >> 8));  // high byte first
      }
    }
    if (v > 1) {
      o.I32(2);
      o.I32(3);
      o.I32(7);
      o.I32(8);
      if (v > 2) {
        o.U8(1);
        o.U8(0);
        o.U8(1);
        o.U8(1);
        o.U8(0);
      }
      if (v >= 4) {
        o.U8(0);
        o.U8(1);
        o.U8(0);
        o.U8(0);  // no automatic replication
      }
      o.U8(0);
      o.U8(0);
      o.U8(PickStrip.empty() ? 0 : 1);
      if (!PickStrip.empty()) o.Raw(Bmp8(int(PickStrip[0].size()), PickStrip, 256));
      o.U8(EndStrip.empty() ? 0 : 1);
      if (!EndStrip.empty()) o.Raw(Bmp8(int(EndStrip[0].size()), EndStrip, 256));
      auto list = [&](const std::vector<std::int32_t>& l) {
        o.U8(l.empty() ? 0 : 1);
        if (l.empty()) return;
        o.I32(std::int32_t(l.size()));
        for (auto x : l) o.I32(x);
      };
      if (v >= 9) {
        o.U8(LatTable.empty() ? 0 : 1);
        if (!LatTable.empty()) {
          o.I32(std::int32_t(LatTable.size()));
          for (const auto& row : LatTable) {
            o.I32(std::int32_t(row.size()) - 1);
            for (auto x : row) o.I32(x);
          }
        }
        list(PickNumbers);
        list(EndNumbers);
      } else if (v > 6) {
        if (!PickStrip.empty()) list(PickNumbers);
        if (!EndStrip.empty()) list(EndNumbers);
      }
      if (v > 5) o.U8(0);  // no towel layer
    }
    if (v == 1)
      for (int y = 0; y < h; ++y) o.I32(y * 2);
    return o.b;
  }

  TBytes Part() const {
    TOut o;
    o.Head("MECFILEFORMAT", int(Design[0].size()), int(Design.size()));
    o.I32(Version);
    if (Version > 4) ZlibPart(o, Body());
    else o.Raw(Body());
    return o.b;
  }
};

// A lisage part of version v: one cell weave for colour 1, warp layer 0, lat 2.
struct TLisagePart {
  int Version = 8;
  int Kind = 4;
  std::string Name = "Satin 5  ";

  TBytes Body() const {
    const int v = Version, n = v < 5 ? 32 : 256;
    TOut o;
    o.I32(Kind);
    o.I32(2);
    o.I32(3);
    if (v > 1) {
      for (int c = 0; c < n; ++c)
        for (int l = 0; l < 16; ++l) o.U8(std::uint8_t((c + l) % 2));
      for (int c = 0; c < n; ++c)
        for (int l = 0; l < 16; ++l) o.U8(std::uint8_t(c == 3 && l == 4));
      for (int c = 0; c < n; ++c)
        for (int l = 0; l < 16; ++l) o.I32(c * 100 + l);
      for (int c = 0; c < n; ++c)
        for (int l = 0; l < 16; ++l) o.I32(-c);
      if (v >= 7)
        for (int c = 0; c < n; ++c) o.U8(c == 5);
    } else {
      for (int i = 0; i < 160; ++i) o.U8(std::uint8_t(i));
      for (int i = 0; i < 10; ++i) o.I32(i < 2 ? 3 : 0);
      for (int i = 0; i < 10; ++i) o.I32(40 + i);
      for (int i = 0; i < 6; ++i) o.I32(70 + i);  // lists 0 and 1 of three entries
      o.I32(2);
      o.I32(99);
      o.I32(5);
      o.I32(6);
      for (int i = 0; i < 512; ++i) o.U8(std::uint8_t(i / 16));
    }
    for (int c = 0; c < n; ++c)
      for (int w = 0; w < 16; ++w)
        for (int l = 0; l < 16; ++l) {
          const bool cell = c == 1 && w == 0 && l == 2;
          o.U8(cell ? 1 : 0);
          if (!cell) continue;
          o.Raw(Bmp24(2, 2, 0, 0, 0));
          if (v >= 4) o.Str(Name);
          if (v > 5 && Kind == 4) {
            o.U8(7);
            o.U8(9);
          }
        }
    if (v > 7)
      for (int i = 0; i < 16; ++i) {
        o.U8(i == 3 ? 1 : 0);
        if (i == 3) o.Raw(Bmp24(4, 2, 255, 255, 255));
      }
    return o.b;
  }

  TBytes Part() const {
    TOut o;
    o.I32(Version);
    if (Version > 2) ZlibPart(o, Body());
    else o.Raw(Body());
    return o.b;
  }
};

// Where the body starts: after the head, both pictures and the version byte.
inline std::size_t BodyOffset(const TBytes& file) {
  auto size = [&](std::size_t at) {
    return std::size_t(file[at + 2]) | std::size_t(file[at + 3]) << 8 | std::size_t(file[at + 4]) << 16 |
           std::size_t(file[at + 5]) << 24;
  };
  std::size_t at = 24;
  at += size(at);
  at += size(at);
  return at + 1;
}

inline TBytes Body(const TBytes& file) { return TBytes(file.begin() + std::ptrdiff_t(BodyOffset(file)), file.end()); }

}  // namespace fixture
