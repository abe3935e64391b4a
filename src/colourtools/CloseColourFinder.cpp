/*
 * Finds the colours of a QTX library closest to a wanted Lab colour and turns each hit into an
 * index of a base list, with the name as the link between the two. The helpers around that search
 * keep repeated names out of the chosen list, format numbers and captions, and locate and read the
 * settings file. No state is held between calls.
 */
#include "colourtools/CloseColourFinder.h"

#include <cmath>
#include <cstdio>

#include "colour/CMProfile.h"
#include "colour/QTXColorLib.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

bool FinderSameNameNoCase(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    char c = x[i], d = y[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (d >= 'A' && d <= 'Z') d = char(d - 'A' + 'a');
    if (c != d) return false;
  }
  return true;
}

}  // namespace

int FindBaseNamesake(const TColorLibList& base, std::string_view name) {
  for (std::size_t i = 0; i < base.size(); ++i)
    if (FinderSameNameNoCase(base[i]->Name, name)) return int(i);
  return -1;
}

std::vector<int> FindCloseBaseColours(float L, float a, float b, const TQTXColorLib& qtx, const TColorLibList& base,
                                      const TCMProfile& printer, const TCloseColourSearch& search) {
  const TColorLibList ranked = qtx.ToColorLibList();
  std::int32_t count = search.MaxCount;
  TTabInteger indices;
  printer.FindNearestColors(ranked, search.UseThreshold, L, a, b, search.Threshold, count, indices,
                            search.InsideGamut);
  std::vector<int> results;
  for (std::int32_t i : indices) {
    // Hits without a namesake are not replaced, so fewer results than MaxCount can come back. Two
    // ranked names that differ in case alone give the same index twice.
    const int k = FindBaseNamesake(base, ranked[std::size_t(i)]->Name);
    if (k >= 0) results.push_back(k);
  }
  return results;
}

bool AddChosenColour(TColorLibList& chosen, const TColorLib& colour) {
  // This comparison is exact, unlike the namesake search: "Red" and "RED" can both be chosen.
  for (const auto& c : chosen)
    if (c->Name == colour.Name) return false;
  chosen.push_back(std::make_unique<TColorLib>(colour));
  return true;
}

std::string ChosenListFileName(const std::string& name) {
  // The length test comes first because size() - 4 would wrap around on a shorter name.
  if (name.size() >= 4 && FinderSameNameNoCase(std::string_view(name).substr(name.size() - 4), ".clr")) return name;
  return name + ".clr";
}

std::string FinderNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  // A value such as -0.004 rounds to "-0.00"; its sign is dropped here, while the text still has
  // its point.
  if (s == "-0.00") s = "0.00";
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string FinderLabCaption(const std::string& instrument, double L, double a, double b) {
  return instrument + " Lab (" + FinderNumber(L) + " ; " + FinderNumber(a) + " ; " + FinderNumber(b) + " )";
}

std::string CloseFinderSettingsFile(const std::string& configFolder) {
  std::string folder = configFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += "ZELMORA/";
  ForceDirectories(folder);
  return folder + "zelmora.ini";
}

TCloseFinderPaths ReadCloseFinderPaths(const std::string& settingsFile) {
  const TIniFile ini(settingsFile);
  return {ini.ReadString("Base Color Lib", "Name"), ini.ReadString("QTX Color Lib", "Name")};
}
