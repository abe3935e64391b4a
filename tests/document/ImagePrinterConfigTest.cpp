/*
 * Checks how printer settings become an image printer configuration, feeding each case to the
 * settings file as text, so nothing has to exist on disk. The last argument comes back unchanged
 * as the last field.
 */
#include "document/ImagePrinterConfig.h"

#include <gtest/gtest.h>

#include "settings/SettingsFile.h"

TEST(ImagePrinterConfig, ReductionAndCompressionFollowThePrinterSettings) {
  struct {
    const char* Ini;
    // Windows reduction takes precedence over compression, and a rate of 0 becomes 1. Only "True"
    // with a capital counts, and deactivated optimizations leave the reduction unset.
    TImagePrinterConfig Expected;
  } cases[] = {
      {"", {false, 1, 1, 3}},
      {"Windows Reduction=True\nPrinter Compression=True\nCompression Rate=4", {true, 1, 1, 3}},
      {"Printer Compression=True\nCompression Rate=4", {false, 4, 4, 3}},
      {"Printer Compression=True\nCompression Rate=0", {false, 1, 1, 3}},
      {"Printer Compression=true\nCompression Rate=4", {false, 1, 1, 3}},
      {"Desactivate optimizations=True\nWindows Reduction=True", {std::nullopt, 1, 1, 3}},
  };
  for (const auto& c : cases) {
    TSettingsFile file("/nonexistent/Vexa.ini", TSettingsFolders{"/c/", "/a/", "/d/"});
    file.LoadFromString(std::string("[Printer Settings]\n") + c.Ini + "\n");
    EXPECT_EQ(ConfigureImagePrinter(file, 3), c.Expected) << c.Ini;
  }
}
