#include "document/WaveDistortion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "document/BitmapStripFile.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

std::uint32_t& WavePx(TDibImage& d, int x, int y) { return reinterpret_cast<std::uint32_t*>(d.GetScanLine(y))[x]; }

void WaveGradient(TDibImage& d, int w, int h) {
  CreateDib32(d, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) WavePx(d, x, y) = 0xFF000000u | std::uint32_t(x * 7 + y * 3) << 8 | std::uint32_t(y);
}

bool WaveSame(TDibImage& a, TDibImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (WavePx(a, x, y) != WavePx(b, x, y)) return false;
  return true;
}

TEST(WaveDistortion, AmplitudeZeroAndOnePixelPicturesAreCopiedUnchanged) {
  struct {
    int w, h, a;
  } cases[] = {{9, 7, 0}, {1, 7, 5}, {9, 1, 5}, {1, 1, 3}};
  for (const auto& c : cases) {
    TDibImage s, byColumn, byRow;
    WaveGradient(s, c.w, c.h);
    WaveDistortByColumn(byColumn, s, c.w == 1 ? c.a : 0);
    EXPECT_TRUE(WaveSame(byColumn, s)) << c.w << "x" << c.h;
    WaveDistortByRow(byRow, s, c.h == 1 ? c.a : 0);
    EXPECT_TRUE(WaveSame(byRow, s)) << c.w << "x" << c.h;
  }
}

TEST(WaveDistortion, ColumnWaveShiftsRowsByTheSineAndShowsWhiteOutside) {
  TDibImage s, t;
  WaveGradient(s, 5, 20);
  // A = 2: offset 2 sin(2 pi d / 4): 0, 2, 0, -2, 0 for d = 0..4.
  WaveDistortByColumn(t, s, 2);
  EXPECT_EQ(WavePx(t, 0, 5), WavePx(s, 0, 5));
  EXPECT_EQ(WavePx(t, 1, 5), WavePx(s, 1, 7));
  EXPECT_EQ(WavePx(t, 3, 5), WavePx(s, 3, 3));
  EXPECT_EQ(WavePx(t, 1, 19), 0xFFFFFFFFu);  // past the bottom: the white outside
  TDibImage empty, target;
  WaveGradient(target, 2, 2);
  WaveDistortByColumn(target, empty, 3);
  EXPECT_FALSE(target.IsValid());
}

TEST(WaveDistortion, FileWithZeroAmplitudesHoldsTheSamePictureRightWayUp) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wave-" + std::to_string(::getpid()) + ".bmp")).string();
  TDibImage s;
  WaveGradient(s, 6, 4);
  {
    TBitmapStripFile f;
    f.Create(path, 6, 4, 32);
    for (int y = 3; y >= 0; --y) f.Append({s.GetScanLine(y), 24});
    f.Close();
  }
  const auto before = ReadFileBytes(path);
  ASSERT_TRUE(WaveDistortToBmpFile(path, 0, 0));
  EXPECT_EQ(*ReadFileBytes(path), *before);
  // With a wave the file is rewritten, same size, still a strip file.
  ASSERT_TRUE(WaveDistortToBmpFile(path, 2, 1));
  TBitmapStripInfo info;
  ASSERT_TRUE(ReadBitmapStripInfo(path, info));
  EXPECT_EQ(info.Width, 6);
  EXPECT_EQ(info.Height, 4);
  std::remove(path.c_str());
}

TEST(WaveDistortion, UnreadablePictureShowsTheMessageAndStaysUntouched) {
  TScopedScriptedUI ui;
  const int lang = TTranslationStore::Instance().Language();
  TTranslationStore::Instance().SetLanguage(2);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("wave-bad-" + std::to_string(::getpid()) + ".bmp")).string();
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("BM not a picture")));
  EXPECT_FALSE(WaveDistortToBmpFile(path, 5, 5));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Not enought memory to launch the irrégukar effect");
  EXPECT_EQ(*ReadFileText(path), "BM not a picture");
  std::remove(path.c_str());
  TTranslationStore::Instance().SetLanguage(lang);
}

TEST(WaveDistortion, OverPrintFixesSetAlphaAndMoveTheLabChannels) {
  TDibImage d;
  CreateDib32(d, 4, 1);
  WavePx(d, 0, 0) = 0x00FFFFFF, WavePx(d, 1, 0) = 0xFFFFFFFF, WavePx(d, 2, 0) = 0x008080FF, WavePx(d, 3, 0) = 0x00123456;
  TDibImage lab;
  CreateDib32(lab, 4, 1);
  for (int x = 0; x < 4; ++x) WavePx(lab, x, 0) = WavePx(d, x, 0);
  MakeWhiteTransparent32(d);
  EXPECT_EQ(WavePx(d, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(WavePx(d, 1, 0), 0xFFFFFFFFu);  // white that is already opaque stays opaque
  EXPECT_EQ(WavePx(d, 2, 0), 0xFF8080FFu);
  MakeLabWhiteTransparent32(lab);
  EXPECT_EQ(WavePx(lab, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(WavePx(lab, 2, 0), 0x008080FFu);
  TDibImage tiff;
  CreateDib32(tiff, 1, 1);
  WavePx(tiff, 0, 0) = 0x7F10F0C8;  // bytes L 0xC8, a -16, b 0x10, alpha 0x7F
  ShiftLabChannelsToUnsigned32(tiff);
  EXPECT_EQ(WavePx(tiff, 0, 0), 0x7F487010u);
}

}  // namespace
