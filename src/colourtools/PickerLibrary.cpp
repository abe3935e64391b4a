/*
 * Edits a list of named colours owned by the caller, keeps a clipboard of copies and loads or
 * saves the list as a file. Callbacks put the questions to the user, store the last file name and
 * tell the views to redraw. Checks come in as one flag per list position, so a set of flags fits
 * the list only until an edit moves its entries. The free functions below the class methods serve
 * the range, gradient and nearest-colour dialogs and keep no state.
 */
#include "colourtools/PickerLibrary.h"

#include <algorithm>
#include <cstdio>

#include "colour/CMProfile.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// Folds A to Z only, whatever the locale; other bytes, such as those of an accented UTF-8 letter,
// pass through unchanged.
std::string PickerLibraryLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The match is exact and case-sensitive, and the first one wins when names repeat. The pointer is
// borrowed from the list and dies with its entry.
TColorLib* PickerLibraryByName(TColorLibList& list, const std::string& name) {
  for (auto& c : list)
    if (c && c->Name == name) return c.get();
  return nullptr;
}

bool PickerLibraryAnyChecked(const std::vector<bool>& checked) {
  return std::find(checked.begin(), checked.end(), true) != checked.end();
}

}  // namespace

// A replaced entry keeps its place in the list, while a new one goes to the end. Refresh runs even
// when the question was refused.
TLibraryOutcome TPickerLibrary::Add(const TSpectralCurve* spectrum, const std::string& name, const TPickerLab& colour) {
  TLibraryOutcome outcome = TLibraryOutcome::Done;
  if (TColorLib* existing = PickerLibraryByName(list_, name)) {
    if (Ask("Remplace color " + name))
      existing->SetColor(spectrum, name, colour.L, colour.A, colour.B);
    else
      outcome = TLibraryOutcome::Unchanged;
  } else {
    auto entry = std::make_unique<TColorLib>();
    entry->SetColor(spectrum, name, colour.L, colour.A, colour.B);
    list_.push_back(std::move(entry));
  }
  Refresh();
  return outcome;
}

// After a yes two entries may carry the same name; later lookups by name then reach the first of
// them.
TLibraryOutcome TPickerLibrary::Rename(int selected, const std::string& newName) {
  if (selected < 0 || static_cast<std::size_t>(selected) >= list_.size()) return TLibraryOutcome::NeedsSelection;
  if (PickerLibraryByName(list_, newName) &&
      !Ask("A color " + newName + " already exists, do you still want to use this name ?"))
    return TLibraryOutcome::Unchanged;
  list_[static_cast<std::size_t>(selected)]->Name = newName;
  Refresh();
  return TLibraryOutcome::Done;
}

TLibraryOutcome TPickerLibrary::Delete(const std::vector<bool>& checked, int selected) {
  if (PickerLibraryAnyChecked(checked)) {
    TColorLibList kept;
    // Survivors move to a second list because erasing in place would shift positions away from
    // their flags. Entries beyond the end of checked are kept: flags {0, 1} on four entries remove
    // only position 1.
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (i >= checked.size() || !checked[i]) kept.push_back(std::move(list_[i]));
    list_ = std::move(kept);
  } else {
    if (selected < 0 || static_cast<std::size_t>(selected) >= list_.size()) return TLibraryOutcome::NeedsSelection;
    list_.erase(list_.begin() + selected);
  }
  Refresh();
  return TLibraryOutcome::Done;
}

// The clipboard holds its own copies, so deleting or renaming an entry later does not reach them.
// With nothing checked the earlier clipboard stays.
bool TPickerLibrary::Copy(const std::vector<bool>& checked) {
  if (!PickerLibraryAnyChecked(checked)) return false;
  clipboard_.clear();
  for (std::size_t i = 0; i < list_.size() && i < checked.size(); ++i)
    if (checked[i]) clipboard_.push_back(std::make_unique<TColorLib>(*list_[i]));
  return true;
}

bool TPickerLibrary::Cut(const std::vector<bool>& checked) {
  if (!Copy(checked)) return false;
  // Copy has just shown that a flag is set, so Delete takes its checked branch and the -1 is not
  // read as a selection.
  Delete(checked, -1);
  return true;
}

// Each name clash is asked separately, and a no skips just that entry. The clipboard is not
// emptied, so it can be pasted again.
TLibraryOutcome TPickerLibrary::Paste() {
  if (clipboard_.empty()) return TLibraryOutcome::Unchanged;
  for (const auto& c : clipboard_) {
    if (TColorLib* existing = PickerLibraryByName(list_, c->Name)) {
      if (Ask("Remplace color " + c->Name)) existing->Assign(*c);
    } else {
      list_.push_back(std::make_unique<TColorLib>(*c));
    }
  }
  return TLibraryOutcome::Done;
}

void TPickerLibrary::SortByName() {
  // Names compare byte by byte, so "Z" comes before "a"; equal names keep their order.
  std::stable_sort(list_.begin(), list_.end(), [](const auto& x, const auto& y) { return x->Name < y->Name; });
  Refresh();
}

// Greys return 0 early, as d would be zero in the divisions. Example: (255, 128, 0) gives 49.69 *
// 60 / 99 = 30.1; (255, 0, 128) gives -30.1, which wraps to 329.9.
double PickerHue(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const double R = r * 99.0 / 255.0, G = g * 99.0 / 255.0, B = b * 99.0 / 255.0;
  const double mx = std::max({R, G, B}), mn = std::min({R, G, B});
  if (mx == mn) return 0;
  const double d = mx - mn;
  double h;
  if (R == mx)
    h = (G - B) * 60 / d;
  else if (G == mx)
    h = (B - R) * 60 / d + 120;
  else
    h = (R - G) * 60 / d + 240;
  return h < 0 ? h + 360 : h;
}

// Moving the entries out leaves null pointers in list_ until the last loop puts them back, so
// nothing may read the list in between. Without a display profile every key is 0 and the stable
// sort changes nothing.
void TPickerLibrary::SortByHue(const TCMProfile* display) {
  std::vector<std::pair<double, std::unique_ptr<TColorLib>>> keyed;
  for (auto& c : list_) {
    std::uint8_t r = 0, g = 0, b = 0;
    if (display)
      display->LabFloatToRGB(static_cast<float>(c->L), static_cast<float>(c->A), static_cast<float>(c->B), r, g, b);
    keyed.emplace_back(PickerHue(r, g, b), std::move(c));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) list_[i] = std::move(keyed[i].second);
}

std::optional<std::size_t> TPickerLibrary::Find(const std::string& text) const {
  const std::string wanted = PickerLibraryLower(text);
  for (std::size_t i = 0; i < list_.size(); ++i)
    if (PickerLibraryLower(list_[i]->Name).find(wanted) != std::string::npos) return i;
  return std::nullopt;
}

TLibraryOutcome TPickerLibrary::New() {
  if (!Ask("Do you really want to clear the color list?")) return TLibraryOutcome::Unchanged;
  // Clearing the name makes SaveNeedsName true, so the next save cannot go to the old file
  // unasked.
  FileName.clear();
  list_.clear();
  Refresh();
  return TLibraryOutcome::Done;
}

bool TPickerLibrary::Open(const std::string& fileName, std::string& error) {
  // Loading into a separate list keeps the current library whole when the reader refuses the file
  // or throws halfway.
  TColorLibList fresh;
  try {
    if (!LoadColorLibFile(fresh, fileName)) {
      error = "The colour list " + fileName + " is missing, of a newer version or not a colour list.";
      return false;
    }
  } catch (const EWeaveError& e) {
    error = "The colour list " + fileName + " cannot be read: " + e.what();
    return false;
  }
  list_ = std::move(fresh);
  FileName = fileName;
  StoreFileName(fileName);
  Refresh();
  return true;
}

bool TPickerLibrary::SaveNeedsName() const { return FileName.empty() || !FileExists(FileName); }

bool TPickerLibrary::SaveAs(const std::string& fileName, std::string& error) {
  if (fileName.empty()) return false;
  if (!SaveColorLibFile(list_, fileName)) {
    error = "Unable to write to " + fileName;
    return false;
  }
  // The name and the setting follow only a successful write, so a failed save leaves them on the
  // previous file.
  FileName = fileName;
  StoreFileName(fileName);
  return true;
}

TColorLibList ColourRange(const TColorLibList& list, float L, float a, float b, float threshold) {
  TColorLibList range;
  for (const auto& c : list) {
    const float dE = TCMProfile::DeltaE2000(static_cast<double>(c->L), static_cast<double>(c->A),
                                            static_cast<double>(c->B), L, a, b, 1, 1, 1);
    if (dE <= threshold) {
      auto copy = std::make_unique<TColorLib>();
      copy->Name = c->Name;
      copy->L = c->L;
      copy->A = c->A;
      copy->B = c->B;
      range.push_back(std::move(copy));
    }
  }
  return range;
}

std::string ColourRangeLabel(float L, float a, float b) {
  char text[96];
  std::snprintf(text, sizeof text, "L=%2.2f   a=%2.2f   b=%2.2f   ", L, a, b);
  return text;
}

bool GradientChoiceValid(bool L, bool a, bool b) {
  const int n = int{L} + int{a} + int{b};
  return n == 1 || n == 2;
}

std::vector<std::int32_t> NearestLibraryColours(const TCMProfile& printer, const TColorLibList& list,
                                                const TPickerLab& colour, int maxCount, bool useThreshold,
                                                float threshold, bool inGamutOnly) {
  std::int32_t count = maxCount;
  TTabInteger indices;
  printer.FindNearestColors(list, useThreshold, static_cast<float>(colour.L), static_cast<float>(colour.A),
                            static_cast<float>(colour.B), threshold, count, indices, inGamutOnly);
  return indices;
}

// The limits belong to the lower class: exactly 5 is purple and exactly 2 is black.
TDeltaELabelColour ReproductionErrorColour(float dE) {
  if (dE > 5) return TDeltaELabelColour::Red;
  if (dE > 2) return TDeltaELabelColour::Purple;
  return TDeltaELabelColour::Black;
}

// The two vectors run in parallel, and positions outside the library are dropped. Results {4, 1}
// with flags {true, false} in a library of 6 check position 4 alone.
std::vector<bool> CheckedFromResults(std::size_t librarySize, const std::vector<std::int32_t>& results,
                                     const std::vector<bool>& resultChecked) {
  std::vector<bool> checked(librarySize, false);
  for (std::size_t i = 0; i < results.size() && i < resultChecked.size(); ++i)
    if (resultChecked[i] && results[i] >= 0 && static_cast<std::size_t>(results[i]) < librarySize)
      checked[static_cast<std::size_t>(results[i])] = true;
  return checked;
}
