// The fabric, Colorweave and yarn files read as pictures, and the order and
// lookups of the registered formats.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "PictureFormatBytes.h"
#include "PictureFormatRead.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatPlugins.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

using picturebytes::Bmp24;
using picturebytes::Head;
using picturebytes::Hex;
using picturebytes::Le16;
using picturebytes::PicRgb;
using picturebytes::Plain;
using picturebytes::ReadPic;
using picturebytes::operator+;

// The head says 123 x 123; a grey thumbnail, then a preview whose left column is red.
TBytes FabricPictureFile(int version, int exported, int kind) {
  TBytes b = Head("ZQFFILEFORMAT", 123, 123) + Plain(32, 32, 0x808080) +
             Bmp24(123, 123, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; }) + TBytes{std::uint8_t(version)};
  if (version > 3) b.push_back(std::uint8_t(exported));
  else b = b + TBytes(6, 0);
  b.push_back(std::uint8_t(kind));
  return b;
}

TBytes YarnPictureFile(int version, int colourSpace) {
  TBytes b = Head("FILFILEFORMAT", 20, 10) + TBytes{std::uint8_t(version), std::uint8_t(colourSpace)} + Hex("FF000000");
  if (version > 10) b = b + Hex("FF8080");
  return b + Plain(32, 32, 0) + Bmp24(20, 10, [](int, int y) { return y == 9 ? 0x00FF00u : 0xFFFFFFu; });
}

std::int32_t FabricProbedId(const TBytes& bytes) {
  const TPictureFileFormat* f = FindPictureFormatByProbe(bytes);
  return f ? f->Id : -1;
}

TEST(FabricPictureFormats, RegisteredInStartUpOrderWithTheirRecords) {
  const auto& all = PictureFileFormats();
  std::vector<std::int32_t> ids;
  for (const auto& f : all) ids.push_back(f.Id);
  const std::vector<std::int32_t> startUp = {10001, 10071, 10004, 10111, 10129, 10130, 10131,
                                             10132, 10133, 10134, 10135, 10145, 10149};
  ASSERT_GE(ids.size(), startUp.size());
  EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + std::ptrdiff_t(startUp.size())), startUp);
  RegisterFabricImageFormat();  // each format once
  EXPECT_EQ(PictureFileFormats().size(), all.size());
  EXPECT_EQ(FindPictureFormatById(10001)->Description, "Vexa-Weave Fabric");
  EXPECT_EQ(FindPictureFormatByExtension("/x/Sample.ZQF")->Id, 10001);
  EXPECT_EQ(FindPictureFormatByExtension("bpt")->Id, 10111);
  EXPECT_EQ(FindPictureFormatByExtension(".stp")->Id, 10129);
  EXPECT_EQ(FindPictureFormatByExtension("png"), nullptr);
  // Saving a picture under a fabric, yarn, DFF or dress name must not write
  // a file of their signature that their readers refuse, nor may a save
  // under a stamp, colourway or design-and-densities name write nothing and succeed.
  for (std::int32_t id : {10001, 10004, 10145, 10149, 10071, 10135, 10129, 10130, 10131, 10132, 10134})
    EXPECT_EQ(FindPictureFormatById(id)->Write, nullptr) << id;
  EXPECT_NE(FindPictureFormatById(10111)->Write, nullptr);
  EXPECT_NE(FindPictureFormatById(10133)->Write, nullptr);
}

TEST(FabricPictureFormats, FabricShowsItsPreviewKindVersionAndExport) {
  const TBytes file = FabricPictureFile(32, 1, 0);
  EXPECT_EQ(FabricProbedId(file), 10001);
  auto r = ReadPic(10001, file);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Map->Width(), 123);
  EXPECT_EQ(r.Map->Height(), 123);
  EXPECT_EQ(r.Map->PixelFormat(), pf24bit);
  EXPECT_EQ(PicRgb(*r.Map, 0, 5), 0xFF0000u);
  EXPECT_EQ(PicRgb(*r.Map, 1, 5), 0x0000FFu);
  EXPECT_EQ(r.Params.Info1, "Dobby - Version 32");
  EXPECT_EQ(r.Params.Info2, "Non Exported");
  EXPECT_EQ(r.Params.BitsPerSample, 8);
  EXPECT_EQ(r.Params.SamplesPerPixel, 3);

  struct {
    int Version, Exported, Kind;
    const char* Info1;
    const char* Info2;
  } cases[] = {{32, 0, 1, "Jacquard - Version 32", "Exported"}, {3, 9, 1, "Jacquard - Version 3", "Exported"},
               {4, 1, 2, "Dobby - Version 4", "Non Exported"}};
  for (const auto& c : cases) {
    auto k = ReadPic(10001, FabricPictureFile(c.Version, c.Exported, c.Kind));
    ASSERT_TRUE(k.Ok);
    EXPECT_EQ(k.Params.Info1, c.Info1);
    EXPECT_EQ(k.Params.Info2, c.Info2);
  }
}

TEST(FabricPictureFormats, PreviewOnlyTakesTheHeadsSizeWithoutThePictures) {
  // No pictures at all after the head: only its two numbers are used.
  const TBytes file = Head("ZQFFILEFORMAT", 123, 123) + TBytes(123 * 123, 0xEE);
  auto r = ReadPic(10001, file, true);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Map->Width(), 123);
  EXPECT_EQ(r.Map->Height(), 123);
  EXPECT_EQ(r.Map->PixelFormat(), pf24bit);
  EXPECT_EQ(r.Params.Width, 123);
  // A head claiming far more than the file holds is refused before anything is allocated.
  EXPECT_THROW(ReadPic(10001, Head("ZQFFILEFORMAT", 30000, 30000) + TBytes(100, 0), true), EFileError);
}

TEST(FabricPictureFormats, ColorweaveShowsItsVignOrNothing) {
  // The tag, 6 bytes, the marker "DATA" at 10; width at 34, height at 38, rows at 42.
  TBytes vign = Hex("56 49 47 4E") + TBytes(6, 0) + Hex("44 41 54 41") + TBytes(20, 0) + Le16(2) + Hex("0000") +
                Le16(2) + Hex("0000") + Hex("010203 040506 070809 0A0B0C");
  // A false tag whose marker is missing comes first and is passed over.
  TBytes file = Hex("00 11 56 49 47 4E 00") + TBytes(20, 0x33) + vign + Hex("FFFF");
  auto r = ReadPic(10071, file);
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Map->Width(), 2);
  ASSERT_EQ(r.Map->Height(), 2);
  // File bytes in order to blue, green, red, rows from the top.
  EXPECT_EQ(PicRgb(*r.Map, 0, 0), 0x030201u);
  EXPECT_EQ(PicRgb(*r.Map, 1, 1), 0x0C0B0Au);
  EXPECT_EQ(r.Params.DpiX, 72);

  auto none = ReadPic(10071, Hex("00 11 22 33") + TBytes(100, 0x41));
  ASSERT_TRUE(none.Ok);
  EXPECT_FALSE(none.Map->Allocated() && none.Map->Width() > 0);
}

TEST(FabricPictureFormats, YarnFilesOfVersion11HaveThreeMoreBytes) {
  struct {
    int Version, ColourSpace;
    const char* Info;
  } cases[] = {{11, 1, "Lab Yarns version 11"}, {10, 0, "RGB Yarns version 10"}, {21, 0, "RGB Yarns version 21"}};
  for (const auto& c : cases) {
    auto r = ReadPic(10004, YarnPictureFile(c.Version, c.ColourSpace));
    ASSERT_TRUE(r.Ok) << c.Version;
    EXPECT_EQ(r.Map->Width(), 20);
    EXPECT_EQ(r.Map->Height(), 10);
    EXPECT_EQ(PicRgb(*r.Map, 3, 9), 0x00FF00u);
    EXPECT_EQ(r.Params.Info1, c.Info);
    EXPECT_EQ(r.Params.DpiY, 72);
  }
  // The version-11 layout read as version 10 runs into the bytes that are not a picture.
  TBytes shifted = YarnPictureFile(11, 1);
  shifted[24] = 10;
  EXPECT_THROW(ReadPic(10004, shifted), EFileError);
}

TEST(FabricPictureFormats, AnotherSignatureAbortsAndEveryCutIsRefused) {
  TBytes yarn = YarnPictureFile(12, 0);
  EXPECT_FALSE(ReadPic(10001, yarn).Ok);
  EXPECT_FALSE(ReadPic(10004, FabricPictureFile(32, 1, 0)).Ok);
  for (const auto& [id, file] : std::vector<std::pair<std::int32_t, TBytes>>{{10001, FabricPictureFile(32, 1, 0)},
                                                                             {10004, yarn}}) {
    const TPictureFileFormat& f = *FindPictureFormatById(id);
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
      const TBytes part(file.begin(), file.begin() + std::ptrdiff_t(cut));
      TZDataBitMap map;
      TPictureIOParams p;
      bool read = false;
      try {
        read = ReadPictureWithFormat(f, part, map, p);
      } catch (const EFileError&) {
      }
      EXPECT_FALSE(read) << id << " cut at " << cut;
    }
  }
}

TEST(FabricPictureFormats, EveryPictureLoadReadsTheRegisteredFormats) {
  const auto folder = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(::getpid());
  struct {
    std::string Name;
    TBytes Bytes;
    bool Read;
    int Width;
  } cases[] = {{"fabric-" + tag + ".zqf", FabricPictureFile(32, 1, 0), true, 123},
               // The name is not needed where the signature tells.
               {"fabric-" + tag + ".bin", FabricPictureFile(32, 1, 0), true, 123},
               {"yarn-" + tag + ".fil", YarnPictureFile(11, 1), true, 20},
               {"empty-" + tag + ".tis", TBytes(200, 0x41), false, 0},
               {"unknown-" + tag + ".dat", Hex("0102030405060708090A"), false, 0}};
  for (const auto& c : cases) {
    const std::string path = (folder / c.Name).string();
    ASSERT_TRUE(WriteFileAtomic(path, c.Bytes));
    TZDataBitMap map;
    std::string why;
    EXPECT_EQ(LoadPictureToDataBitmap(path, map, &why), c.Read) << c.Name << ": " << why;
    std::remove(path.c_str());
    if (c.Read) {
      EXPECT_EQ(map.Width(), c.Width) << c.Name;
    }
  }
}

}  // namespace
