/*
 * Checks that the 8-bit CIELab samples and the resolution of a TIFF come back exactly as stored,
 * and that files which are no complete CIELab TIFF are refused. The Lab input is encoded by
 * libtiff, so the reader is tested against an independent writer. The fixture gives each test a
 * new folder and removes it afterwards, which lets the tests reuse file names such as lab.tif.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/PictureCodecs.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

// A CIELab TIFF made by libtiff itself, 8 bits a sample, with a resolution.
std::string WriteLabTiffWithLibtiff(const std::string& path, int w, int h, const std::vector<std::uint8_t>& lab,
                                    float dpiX, float dpiY) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(h));
  // A dpiX of 0 leaves the three resolution tags out, which is how the second test gets a file
  // without a resolution; dpiY alone has no effect.
  if (dpiX > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpiX);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpiY);
  }
  // TIFFWriteScanline takes a non-const buffer, so the rows go through this copy of w * 3 bytes.
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    std::copy(lab.begin() + y * w * 3, lab.begin() + (y + 1) * w * 3, row.begin());
    TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
  }
  TIFFClose(tif);
  return path;
}

struct TiffLabSamples : ::testing::Test {
  std::string dir = PrivateTempFolder() + "tifflab-" + NewGuidText() + "/";
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(TiffLabSamples, ReadsTheStoredSamplesUnconvertedWithTheResolution) {
  std::vector<std::uint8_t> lab(4 * 4 * 3);
  // The cast wraps modulo 256 (i = 20 gives 261, stored as 5). As 13 is odd, 48 consecutive values
  // stay distinct, so shifted or swapped samples would show.
  for (std::size_t i = 0; i < lab.size(); ++i) lab[i] = std::uint8_t(i * 13 + 1);
  lab[0] = 255, lab[1] = 0, lab[2] = 0;        // white
  lab[3] = 100, lab[4] = 0x81, lab[5] = 0x7F;  // a* -127, b* +127
  const std::string file = WriteLabTiffWithLibtiff(dir + "lab.tif", 4, 4, lab, 300, 150);
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(picture::IsCieLabTiff(file));
  const picture::TTiffLabSamples s = picture::ReadTiffLabSamples(file);
  EXPECT_EQ(s.Width, 4);
  EXPECT_EQ(s.Height, 4);
  EXPECT_EQ(s.Lab, lab);
  EXPECT_DOUBLE_EQ(s.DpiX, 300);
  EXPECT_DOUBLE_EQ(s.DpiY, 150);
}

TEST_F(TiffLabSamples, OtherFilesAreNoLabAndADamagedOneIsRefused) {
  std::vector<std::uint8_t> lab(4 * 4 * 3, 50);
  const std::string file = WriteLabTiffWithLibtiff(dir + "lab.tif", 4, 4, lab, 0, 0);
  const picture::TTiffLabSamples s = picture::ReadTiffLabSamples(file);
  EXPECT_EQ(s.DpiX, 0);  // no resolution in the file

  // An RGB TIFF and a text file are no CIELab pictures.
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
  const TPixels32 rgb{4, 4, pixels.data(), 16, false};
  ASSERT_TRUE(WriteFileAtomic(dir + "rgb.tif", picture::WriteTiff(rgb, 0, 0)));
  ASSERT_TRUE(WriteFileAtomic(dir + "text.tif", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  // The last name is not created anywhere, so an absent file must answer false and throw like a
  // wrong one.
  for (auto name : {"rgb.tif", "text.tif", "missing.tif"}) {
    EXPECT_FALSE(picture::IsCieLabTiff(dir + name)) << name;
    EXPECT_THROW(picture::ReadTiffLabSamples(dir + name), EFileError) << name;
  }
  // Cut inside its samples.
  auto bytes = ReadFileBytes(file);
  ASSERT_TRUE(bytes);
  // Twenty bytes hold the 8-byte TIFF header and 12 more, too few for the 48 sample bytes.
  std::vector<std::uint8_t> cut(bytes->begin(), bytes->begin() + 20);
  ASSERT_TRUE(WriteFileAtomic(dir + "cut.tif", cut));
  EXPECT_THROW(picture::ReadTiffLabSamples(dir + "cut.tif"), EFileError);
}

}  // namespace
