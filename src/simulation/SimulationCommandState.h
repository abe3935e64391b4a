// What the main window's simulation, print and picture commands keep between
// runs (the start end and pick, the economy switch, the multi-page print's
// scale, the finishing pictures) and the rules they follow that need no
// widget: the scale typed before a multi-page print and the choice of one of
// the six printer profiles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "imaging/DibImage.h"

class TCMProfile;

struct TFinishingPictures {
  static constexpr std::array<bool, 32> AllColours() {
    std::array<bool, 32> a{};
    for (bool& b : a) b = true;
    return a;
  }

  // Byte-encoded Lab with alpha, white transparent; null until one is loaded.
  std::shared_ptr<TDibImage> OverPrintImage;
  std::int32_t OverPrintWidthMm = 100, OverPrintHeightMm = 100;
  // The warp and weft colours that receive the motif (the size dialog's
  // lists); every colour until the user chooses.
  std::array<bool, 32> OverPrintWarpColours = AllColours(), OverPrintWeftColours = AllColours();
  // One byte a pixel, rows bottom-up; null until one is loaded.
  std::shared_ptr<TDibImage> PressureImage;
  std::int64_t PressureMeanLevel = 0;
  std::int32_t PressureWidthMm = 100, PressureHeightMm = 100;
};

struct TSimulationCommandState {
  std::int32_t StartEnd = 0, StartPick = 0;  // 0..20000
  bool EconomicPrint = false;
  // The multi-page print's scale; starts at 100 (a print at 0 % is empty).
  std::int32_t PrintScalePercent = 100;
  TFinishingPictures Pictures;
};
TSimulationCommandState& SimulationCommandState();

// The typed scale: an integer of 1..1000 (blanks around allowed); nothing otherwise.
std::optional<std::int32_t> ParsePrintScalePercent(const std::string& text);

// Millimetres of a picture side at a resolution; nothing without one.
std::optional<std::int32_t> PictureSideMm(int pixels, double dpi);

// The outcome of choosing printer profile entry index (0..5).
enum class TProfileChoice { NoFile, Missing, Failed, Loaded };
struct TProfileChoiceResult {
  TProfileChoice Outcome = TProfileChoice::NoFile;
  std::string FileName;
  std::string Error;  // the loader's message when Failed
};
// Loads the entry's file whole and only then puts it in place of current:
// an empty name, a missing file or a failed load keep the profile in use.
using TProfileLoader = std::function<std::shared_ptr<TCMProfile>(const std::string& fileName)>;
TProfileChoiceResult ChoosePrinterProfile(const std::array<std::string, 6>& files, int index,
                                          std::shared_ptr<TCMProfile>& current, const TProfileLoader& load);
