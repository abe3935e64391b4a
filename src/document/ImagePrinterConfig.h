// What the bitmap printing kit is told before a print job: its reduction
// and compression, unless the optimisations are switched off, and always
// the worker count.
#pragma once

#include <optional>

class TSettingsFile;

struct TImagePrinterConfig {
  // Empty when "Desactivate optimizations" is on: the kit keeps its own.
  std::optional<bool> Reduction;
  int ReductionX = 1;
  int ReductionY = 1;
  int ThreadCount = 1;
  friend bool operator==(const TImagePrinterConfig&, const TImagePrinterConfig&) = default;
};

// From [Printer Settings] of the settings file as it is now.
TImagePrinterConfig ConfigureImagePrinter(const TSettingsFile& settings, int threadCount);
