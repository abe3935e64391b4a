/*
 * Turns the printer settings into the configuration of one print job. The switches are tested in
 * order of precedence, and a setting that is overruled isn't read.
 */
#include "document/ImagePrinterConfig.h"

#include <algorithm>

#include "settings/SettingsFile.h"

TImagePrinterConfig ConfigureImagePrinter(const TSettingsFile& settings, int threadCount) {
  TImagePrinterConfig c;
  c.ThreadCount = std::max(threadCount, 1);
  // Returning here leaves Reduction empty, which is distinct from false; the thread count is
  // already set.
  if (settings.TrueFalse("Printer Settings", "Desactivate optimizations")) return c;
  if (settings.TrueFalse("Printer Settings", "Windows Reduction")) {
    c.Reduction = true;
  } else {
    c.Reduction = false;
    if (settings.TrueFalse("Printer Settings", "Printer Compression")) {
      // A rate below 1 would enlarge the picture: 1 is the least reduction.
      int r = int(std::clamp<std::int64_t>(settings.Integer("Printer Settings", "Compression Rate"), 1, 64));
      c.ReductionX = c.ReductionY = r;
    }
  }
  return c;
}
