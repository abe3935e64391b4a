// Named-colour libraries in the sectioned QTX text format, in which
// colour-measurement systems exchange standards and batches with their
// reflectance curves. Read only: the colour finder searches one beside a
// ".clr" library and turns it into a colour list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/ColorLib.h"
#include "colour/SpectralCurve.h"

struct TQTXColor {
  std::string Name;
  // Reflectance as fractions (the file's percent / 100).
  TSpectralCurveSingle Spectrum;
  // As the file gives them; -1 when the section has none.
  float X = -1.0f, Y = -1.0f, Z = -1.0f;
  // From Spectrum under the selection current when the library was loaded.
  float L = 0, A = 0, B = 0;
  // The section's raw lines, header first, for the finder to show.
  std::vector<std::string> Lines;
};

class TQTXColorLib {
public:
  using TProgress = std::function<void(TQTXColorLib& sender, int percent)>;

  // The most reflectance samples a section may declare.
  static constexpr int MaxReflectancePoints = 1000;

  std::vector<TQTXColor> Colors;
  int Count() const { return static_cast<int>(Colors.size()); }

  // False, library unchanged, when the file does not exist. A file that cannot
  // be read throws EFileError; one holding a value that does not parse or a
  // section without a complete reflectance curve throws ERefusedValue naming
  // the line, and the library keeps its colours. Progress is reported at most
  // 100 times, when a section starts, and ends with 0.
  bool LoadFromFile(const std::string& fileName, const TProgress& onProgress = {});
  // The same from the file's text (ANSI); fileName only names it in errors.
  void LoadFromText(std::string_view text, const std::string& fileName, const TProgress& onProgress = {});

  // First colour whose name equals name, ASCII letters without case; -1 when none.
  int IndexOfName(std::string_view name) const;
  // L, A, B of every colour from its spectrum under the current selection.
  void ComputeLab();
  // One entry per colour in order, each with a copy of its spectrum and the
  // current illuminant and observer.
  TColorLibList ToColorLibList() const;
};
