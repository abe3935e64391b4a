// Writes the colour chart file shipped with the program from a profile:
// make-colour-chart <profile.cmp> <output.crt>.
#include <cstdio>
#include <exception>

#include "colour/CMProfile.h"
#include "colourtools/ColourChart.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <profile.cmp> <output.crt>\n", argv[0]);
    return 2;
  }
  try {
    auto profile = OpenCMProfile(argv[1]);
    if (!profile || !profile->HasLabToRGB()) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    if (!WriteFileAtomic(argv[2], MakeColourChartBytes(*profile))) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
