/*
 * Checks typed and measured values for the simulation and print commands, and loads a chosen
 * profile. Refused input comes back as an empty optional or an outcome value. None of these
 * helpers touches the state object, which is built on the first call and shared by every caller.
 */
#include "simulation/SimulationCommandState.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>

#include "platform/Files.h"

TSimulationCommandState& SimulationCommandState() {
  static TSimulationCommandState state;
  return state;
}

std::optional<std::int32_t> ParsePrintScalePercent(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data() + a, text.data() + b, v);
  // Parsing stops at the first foreign character, so "12x" fails on end, while "+50" and an
  // overflow fail on ec.
  if (a == b || ec != std::errc() || end != text.data() + b || v < 1 || v > 1000) return std::nullopt;
  return v;
}

std::optional<std::int32_t> PictureSideMm(int pixels, double dpi) {
  if (!(dpi > 0) || !std::isfinite(dpi) || pixels <= 0) return std::nullopt;
  // 600 pixels at 300 dpi give 50.8, returned as 51; a tiny side may round to 0, which is
  // accepted.
  const double mm = std::nearbyint(pixels * 25.4 / dpi);
  if (!(mm >= 0 && mm < 2e9)) return std::nullopt;
  return std::int32_t(mm);
}

TProfileChoiceResult ChoosePrinterProfile(const std::array<std::string, 6>& files, int index,
                                          std::shared_ptr<TCMProfile>& current, const TProfileLoader& load) {
  TProfileChoiceResult r;
  if (index < 0 || index >= int(files.size()) || files[std::size_t(index)].empty()) return r;
  r.FileName = files[std::size_t(index)];
  if (!FileExists(r.FileName)) {
    r.Outcome = TProfileChoice::Missing;
    return r;
  }
  std::shared_ptr<TCMProfile> loaded;
  try {
    loaded = load(r.FileName);
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  // A loader that returns null without throwing also counts as a failure and gets a default
  // message.
  if (!loaded) {
    r.Outcome = TProfileChoice::Failed;
    if (r.Error.empty()) r.Error = "Cannot load the profile " + r.FileName;
    return r;
  }
  current = std::move(loaded);
  r.Outcome = TProfileChoice::Loaded;
  return r;
}
