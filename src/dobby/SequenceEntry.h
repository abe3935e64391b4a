// What the warp and weft sequence entry form does to the fabric, without
// its widgets: reading and writing the two texts, live preview with the
// opening backups that Cancel puts back, the totals, the conversions between
// warp and weft through the densities, multiplying, and the text files.
// The state that outlives the form (units, last readings as typed, the
// selections the 2D design marks) lives in TSequenceEntryState.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/FabricTypes.h"
#include "document/SequenceText.h"

class TDM;

struct TRememberedReading {
  std::int32_t Length = -1;  // -1: nothing remembered
  std::vector<std::uint8_t> Entries;
  std::string Text;
};

struct TSequenceEntryState {
  TSequenceUnits Units = TSequenceUnits::Threads;
  TSequenceUnits UnitsAtCloseRequest = TSequenceUnits::Threads;
  TRememberedReading Warp, Weft;
  // The ends and picks of the memo's selection: first included, stop not; -1 none.
  std::int32_t KeyboardSelWarpFirst = -1, KeyboardSelWarpStop = -1;
  std::int32_t KeyboardSelWeftFirst = -1, KeyboardSelWeftStop = -1;
  void ClearKeyboardSelections() {
    KeyboardSelWarpFirst = KeyboardSelWarpStop = KeyboardSelWeftFirst = KeyboardSelWeftStop = -1;
  }
};
// The program's one state of the entry form.
TSequenceEntryState& SequenceEntryState();

// Message key of a refused reading or writing of the direction ("" for none).
std::string SequenceErrorKey(TSequenceTextError error, TSequenceDirection direction);

// A text produced by a conversion, or the key of the message that stopped it.
struct TSequenceConversion {
  std::string Text;
  std::string ErrorKey;
  bool Ok() const { return ErrorKey.empty(); }
};

class TSequenceEntry {
public:
  explicit TSequenceEntry(TDM& dm, TSequenceEntryState& state = SequenceEntryState());

  TSequenceEntryState& State() { return state_; }
  // Units of both texts (the radio group).
  TSequenceUnits Units = TSequenceUnits::Threads;

  // Opening: the units kept from the last time and the backups of both sequences.
  void Open();
  void RestoreOpeningBackup(TSequenceDirection direction);
  // Cancel: both directions as they were when the form opened.
  void Cancel();

  // The fabric's repeat equals the last reading, in the units of the last close.
  bool Unchanged(TSequenceDirection direction) const;
  // The memo text: the text as typed when unchanged (and no symmetry), else
  // written from the array in the current units.
  TSequenceWriting WriteText(TSequenceDirection direction, bool symmetry) const;
  // Reads text into the direction's array (the repeat at least 1, the rest
  // as it was). Outside a preview the colour count is set, and with
  // symmetry rewrite gets the mirrored text for the memo. Nothing changes
  // when the reading is refused.
  TSequenceTextError ReadText(TSequenceDirection direction, const std::string& text, bool symmetry,
                              bool livePreview, std::string* rewrite = nullptr);
  // Live preview: the array cleared and read, the windows redrawn.
  TSequenceTextError Preview(TSequenceDirection direction, const std::string& text, bool symmetry);
  // OK: both texts read (an empty text, or the text as the form opened with
  // it and no symmetry, leaves its direction as it opened),
  // repeated to the array's end, colour counts set, windows told. Refused
  // texts change nothing; error tells which direction failed.
  TSequenceTextError Commit(const std::string& warpText, bool warpSymmetry, const std::string& weftText,
                            bool weftSymmetry, TSequenceDirection* failed = nullptr);
  // The message of the last refusal for unbalanced groups, with its position.
  const std::string& SyntaxMessage() const { return syntaxMessage_; }
  std::size_t SyntaxPosition() const { return syntaxPosition_; }
  // One direction written, the other put back from its backup.
  TSequenceTextError Inject(TSequenceDirection direction, const std::string& text, bool symmetry);
  // Colour counts from the repeats: largest index + 1 (255 does not count in the weft).
  void RecountColours();
  void RedrawWindows();

  // Closing: the units at the close request, and the units kept.
  void CloseRequest() { state_.UnitsAtCloseRequest = Units; }
  void Close();

  long double Density(TSequenceDirection direction) const;
  // Sum of the raw counts; empty when the text is too long to expand.
  std::optional<std::int64_t> RawTotal(const std::string& text) const;
  // "Total  A:3 | B:2 | " in the current units, doubled with symmetry.
  std::string ColourTotals(TSequenceDirection direction, const std::string& text, bool symmetry) const;
  // Threads of a text in the current units and the direction's density.
  std::int64_t CountTextThreads(TSequenceDirection direction, const std::string& text) const;
  // The keyboard selection of a memo: threads before the selection and in it.
  void SelectInText(TSequenceDirection direction, const std::string& before, const std::string& selected);

  // Weft text from a warp text: in threads scaled by coeff and the densities.
  TSequenceConversion WarpToWeft(const std::string& warpText, double coeff, int multiple) const;
  // Warp text from a weft text, scaled by the densities when scale; "@" runs dropped.
  TSequenceConversion WeftToWarp(const std::string& weftText, bool scale, int multiple) const;
  // Every count times factor, rounded, then up to the multiple.
  static TSequenceConversion Multiply(const std::string& text, float factor, int multiple);

  // The square coefficient of "Vexa.ini" [Square] "Coeff", as written.
  static std::string ReadCoeffText(const std::string& settingsFolder);
  static bool WriteCoeffText(const std::string& settingsFolder, const std::string& text);
  // Sequence text files: ANSI, one line a memo line, CR LF.
  static std::optional<std::string> LoadTextFile(const std::string& path);
  static bool SaveTextFile(const std::string& path, const std::string& text);

private:
  TByteSequence& Sequence(TSequenceDirection direction) const;
  std::int32_t& Repeat(TSequenceDirection direction) const;
  TRememberedReading& Remembered(TSequenceDirection direction) const;
  void Store(TSequenceDirection direction, const std::vector<std::uint8_t>& entries, bool clearRest);

  TDM& dm_;
  TSequenceEntryState& state_;
  std::vector<std::uint8_t> warpBackup_, weftBackup_;
  std::int32_t warpRepeatBackup_ = 1, weftRepeatBackup_ = 1;
  std::string warpOpeningText_, weftOpeningText_;
  std::string syntaxMessage_;
  std::size_t syntaxPosition_ = 0;
  // Checks the groups of text; on a refusal the message is kept.
  bool Balanced(const std::string& text);
};
