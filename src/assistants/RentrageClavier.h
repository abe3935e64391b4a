// The drafting keyboard entry without its widgets: the drafting repeat as a
// text of shaft letters ("A" = shaft 1 up to "Z" = shaft 26), its total of
// ends, the text applied to the fabric with an optional mirror, and the small
// text files in which users keep such texts (".txt" drafting, ".dnt" denting).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TDM;
struct TFabricDocument;

// Shafts that have a letter in the text.
inline constexpr int MaxKeyboardShafts = 26;

// The drafting repeat as text; nothing when the fabric has more shafts than letters.
std::optional<std::string> CaptureDraftingText(const TDM& dm);
// Ends the text describes: its counts summed after two expansions, doubled
// by the mirror. Shaft numbers ("1,2,3") count as the letters they become.
std::int64_t DraftingTextTotal(const TFabricDocument& doc, std::string_view text, bool symmetry);

struct TDraftingApplication {
  std::string Text;     // the text as applied: shaft numbers made letters
  bool Applied = false; // false: the text describes no end, or more than the drafting holds
  bool TooLong = false;
};
// Makes the text the drafting repeat (mirrored after itself with symmetry),
// repeated over the fabric, after the undo snapshot. A text of no end, or of
// more ends than the drafting holds, changes nothing and takes no snapshot.
TDraftingApplication ApplyDraftingText(TDM& dm, std::string_view text, bool symmetry);

// The sequence files: the memo's lines, each ended by a line break, in the
// code page of the files. Loading refuses a file that is no text (NUL bytes,
// far too long) and saving replaces the file in one rename; both throw
// EFileError with the message the user sees.
std::string LoadSequenceFile(const std::string& path);
void SaveSequenceFile(const std::string& path, std::string_view text);
