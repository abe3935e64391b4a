// A peer that speaks spotread's dialogue as ArgyllCMS documents it, for the
// tests: a calibration on the white tile first, then one reading per key
// (or per press of the instrument's switch), each with its spectrum line.
//   --flat P,Q,...   reflectance of each reading in percent, used in turn
//   --refuse N       refuse the first N calibrations
//   --stall          say nothing after the first trigger
//   --unplug N       vanish at reading N + 1
//   --none           no instrument: an error and the end
//   --button N       the switch is pressed N times on its own
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A key, or 0 when none came within milliseconds (-1: wait for ever); -1 at the end of input.
int Key(int milliseconds) {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, milliseconds) <= 0) return 0;
  char c;
  return read(0, &c, 1) == 1 ? c : -1;
}

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void Reading(double percent) {
  std::printf("\nSpectrum from 380.000 to 730.000 nm in 36 steps\n");
  for (int i = 0; i < 36; ++i) std::printf("%s%g", i ? ", " : "", percent);
  // A flat reflectance r is a neutral grey: Y = 100 r, L* by the CIE formula.
  const double r = percent / 100.0;
  const double f = r > 216.0 / 24389.0 ? std::cbrt(r) : (24389.0 / 27.0 * r + 16.0) / 116.0;
  std::printf("\n\n Result is XYZ: %f %f %f, D50 Lab: %f %f %f\n", 96.42 * r, 100.0 * r, 82.49 * r, 116.0 * f - 16.0,
              0.0, 0.0);
  std::fflush(stdout);
}

const char* const CalibrationPrompt =
    "\nSpot read needs a calibration before continuing\n"
    "Place the instrument on its reflective white reference XXXX,\n"
    " and then hit any key to continue,\n"
    " or hit Esc or Q to abort: ";
const char* const ReadingPrompt =
    "\nPlace instrument on spot to be measured,\n"
    "and hit [A-Z] to read white and setup FWA compensation (keyed to letter)\n"
    "[a-z] to read and make FWA compensated reading from keyed reference\n"
    "'r' to set reference, 's' to save spectrum,\n"
    "'h' to toggle high res., 'k' to do a calibration\n"
    "Hit ESC or Q to exit, instrument switch or any other key to take a reading: ";

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> flat{50};
  int refuse = 0, unplug = -1, button = 0;
  bool stall = false, none = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : "0";
    if (a == "--flat") {
      flat.clear();
      for (const char* p = next; *p;) {
        char* end;
        flat.push_back(std::strtod(p, &end));
        p = *end ? end + 1 : end;
      }
      ++i;
    } else if (a == "--refuse") refuse = std::atoi(next), ++i;
    else if (a == "--unplug") unplug = std::atoi(next), ++i;
    else if (a == "--button") button = std::atoi(next), ++i;
    else if (a == "--stall") stall = true;
    else if (a == "--none") none = true;
  }
  if (none) {
    Say("No instrument at port 1\nError - Opening the instrument failed\n");
    return 1;
  }
  for (;;) {
    Say(CalibrationPrompt);
    const int k = Key(-1);
    if (k <= 0 || k == 'q' || k == 27) return 0;
    if (refuse > 0) {
      --refuse;
      Say("\nCalibration failed with 'Not on white reference' (Instrument error)\n"
          "Hit any key to retry, or Esc or Q to abort: to retry:");
      const int r = Key(-1);
      if (r <= 0 || r == 'q' || r == 27) return 0;
      continue;
    }
    break;
  }
  Say("\nCalibration complete\n");
  for (std::size_t n = 0;; ++n) {
    Say(ReadingPrompt);
    int k = Key(button > 0 ? 100 : -1);
    if (k == 0) {
      // The instrument's switch.
      --button;
    } else if (k < 0 || k == 'q' || k == 27) {
      return 0;
    }
    if (k == 'k') {
      Say("\nDoing a calibration\n");
      Say(CalibrationPrompt);
      if (Key(-1) <= 0) return 0;
      Say("\nCalibration complete\n");
      --n;
      continue;
    }
    if (stall) {
      while (Key(-1) > 0) {
      }
      return 0;
    }
    if (unplug >= 0 && int(n) >= unplug) {
      Say("\n\nSpot read failed due to communication problem.\n");
      return 1;
    }
    Reading(flat[n % flat.size()]);
  }
}
