// The close-colour finder's rules: the colours of a reference range closest
// to a wanted colour measured with another instrument, searched on the
// range's spectra (a QTX library) and shown from the same range as a colour
// list matched by name; the list of chosen colours and its file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "colour/ColorLib.h"

class TCMProfile;
class TQTXColorLib;

struct TCloseColourSearch {
  int MaxCount = 10;
  bool UseThreshold = false;
  float Threshold = 2.0f;
  // Only together with the threshold, as the ranking applies it.
  bool InsideGamut = false;
};

// Base-list indices of the closest QTX colours in rank order (CIEDE2000 to
// the wanted L, a, b); a QTX colour without a namesake in the base list
// (ASCII letters without case) is dropped.
std::vector<int> FindCloseBaseColours(float L, float a, float b, const TQTXColorLib& qtx, const TColorLibList& base,
                                      const TCMProfile& printer, const TCloseColourSearch& search);
// The first base entry named name, ASCII letters without case; -1 when none.
int FindBaseNamesake(const TColorLibList& base, std::string_view name);
// Appends a copy unless an entry of exactly that name is there; false then.
bool AddChosenColour(TColorLibList& chosen, const TColorLib& colour);
// ".clr" appended unless the name ends in ".clr" in any case.
std::string ChosenListFileName(const std::string& name);

// A number with two decimals and a decimal comma, as the finder writes them.
std::string FinderNumber(double value);
// instrument + " Lab (" + L + " ; " + a + " ; " + b + " )".
std::string FinderLabCaption(const std::string& instrument, double L, double a, double b);

// The two library paths of the finder's own settings file.
struct TCloseFinderPaths {
  std::string BaseLibrary, QTXLibrary;
};
// configFolder + "ZELMORA/zelmora.ini"; the folder is created when missing.
std::string CloseFinderSettingsFile(const std::string& configFolder);
TCloseFinderPaths ReadCloseFinderPaths(const std::string& settingsFile);
