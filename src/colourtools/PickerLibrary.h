// The picker's colour library without its widgets: the edits of the
// library list, its clipboard, its file, the hue order, the colour range
// and the nearest-colour search. Questions go through Ask (true = Yes/OK);
// every change of content or order but hue sort and paste calls Refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "colour/ColorLib.h"
#include "colourtools/PickerColour.h"

class TCMProfile;
class TSpectralCurve;

enum class TLibraryOutcome { Done, Unchanged, NeedsSelection };

class TPickerLibrary {
public:
  explicit TPickerLibrary(TColorLibList& list) : list_(list) {}

  std::function<bool(const std::string& question)> Ask = [](const std::string&) { return true; };
  std::function<void()> Refresh = [] {};
  // Writes [Color Lib] "Name".
  std::function<void(const std::string& fileName)> StoreFileName = [](const std::string&) {};

  TColorLibList& List() { return list_; }
  const TColorLibList& Clipboard() const { return clipboard_; }
  // The save dialog's file name; empty for a new library.
  std::string FileName;

  // Replaces the entry named exactly name after "Remplace color", else appends.
  TLibraryOutcome Add(const TSpectralCurve* spectrum, const std::string& name, const TPickerLab& colour);
  TLibraryOutcome Rename(int selected, const std::string& newName);
  // The checked entries when any is checked, else the selected one.
  TLibraryOutcome Delete(const std::vector<bool>& checked, int selected);
  // Whole entries of the checked ones, in list order; nothing when none is checked.
  bool Copy(const std::vector<bool>& checked);
  bool Cut(const std::vector<bool>& checked);
  TLibraryOutcome Paste();
  void SortByName();
  void SortByHue(const TCMProfile* display);
  // First entry whose lower-cased name contains the lower-cased text.
  std::optional<std::size_t> Find(const std::string& text) const;
  // Asks, then empties the list and the file name.
  TLibraryOutcome New();
  // Reads into a new list; on success the library, the file name and the
  // settings key take it, else error holds the reader's message and nothing changes.
  bool Open(const std::string& fileName, std::string& error);
  // Empty name: nothing written (the caller asks for a name first).
  bool SaveAs(const std::string& fileName, std::string& error);
  // True when "Sauver" must ask for a name: empty or missing file.
  bool SaveNeedsName() const;

private:
  TColorLibList& list_;
  TColorLibList clipboard_;
};

// HSV hue in degrees of a screen colour, the channels scaled to 0..99.
double PickerHue(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Copies (name, L, a, b) of the entries within CIEDE2000 threshold of (L, a, b).
TColorLibList ColourRange(const TColorLibList& list, float L, float a, float b, float threshold);
// "L=xx.xx   a=xx.xx   b=xx.xx   "
std::string ColourRangeLabel(float L, float a, float b);

// The gradient dialog's OK: one or two varying components.
bool GradientChoiceValid(bool L, bool a, bool b);

// Library positions of the nearest colours, nearest first; the threshold
// and the gamut box apply only with useThreshold.
std::vector<std::int32_t> NearestLibraryColours(const TCMProfile& printer, const TColorLibList& list,
                                                const TPickerLab& colour, int maxCount, bool useThreshold,
                                                float threshold, bool inGamutOnly);
// Colour of a name by its printer reproduction error: purple above 2 up to 5, red above 5.
TDeltaELabelColour ReproductionErrorColour(float dE);
// Library positions to check in the picker after printing from the search.
std::vector<bool> CheckedFromResults(std::size_t librarySize, const std::vector<std::int32_t>& results,
                                     const std::vector<bool>& resultChecked);
