// The random stripe designer without its window: bands of random colours
// and widths within the user's limits, the proposal's mirror, the step back
// to the replaced sequences, and the sequence proposal file (".seq").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TDM;

// Proposals hold at most this many entries, mirror included.
inline constexpr int StripeProposalCapacity = 5000;

// b when a == b; otherwise Random(b) drawn until it is at
// least a, so the result lies in a..b-1. Limits the wrong way round (or
// b below 1) give a, since no draw could meet them.
int StripeRandomBetween(int a, int b, const std::function<int(int)>& random);

struct TStripeSettings {
  int Colours = 6;  // N, 2..16
  bool Percent = false, Fixed = false, Custom = false, Symmetry = true;
  int BandMin = 1, BandMax = 30;        // band width range
  int RepeatMin = 300, RepeatMax = 400; // repeat length range
  // Grid columns 1 to 3 of the 16 colours, as typed.
  std::array<std::string, 16> MinText, MaxText, AmountText;
};

enum class TStripeError { None, PercentTotal, BelowMin, NotAnInteger, TooLong, NoFit };
struct TStripeResult {
  std::vector<std::uint8_t> Bands;
  TStripeError Error = TStripeError::None;
  int Colour = 0;       // BelowMin: the colour number (1-based)
  std::string Text;     // NotAnInteger: the cell's text
  bool Aborted = false; // stopped by the user: the partial proposal stands
};

// The percentages of rows 1..count each read as an integer (10 when not one) add up to 100.
bool StripePercentagesComplete(const TStripeSettings& s, int count);
// One generation. random(n) gives 0..n-1; aborted is asked between bands.
TStripeResult GenerateStripes(const TStripeSettings& s, const std::function<int(int)>& random,
                              const std::function<bool()>& aborted = {});

// What a proposal replaced, for the step back.
struct TStripeBackup {
  bool Held = false;
  std::int32_t Repeat = 0;
  std::vector<std::uint8_t> Entries;
};
struct TStripeHistory {
  TStripeBackup Warp, Weft;
  int LastProposal = -1;  // 0 warp and weft, 1 warp, 2 weft
};
// Writes a proposal: kind 0 both (weft given), 1 warp, 2 weft; the replaced
// sequences go to the history. Both sequences are repeated afterwards.
void ApplyStripeProposal(TDM& dm, TStripeHistory& history, int kind, const std::vector<std::uint8_t>& warp,
                         const std::vector<std::uint8_t>& weft);
// Puts back what the last proposal replaced; false when there is none.
bool RestoreStripeProposal(TDM& dm, TStripeHistory& history);

// The ".seq" file of the current warp and weft sequences, written through a
// temporary file; false when it could not be written.
std::vector<std::uint8_t> StripeSequenceFileBytes(const TDM& dm);
bool SaveStripeSequenceFile(const TDM& dm, const std::string& path);
enum class TSeqFileResult { Ok, Unreadable, NotSequence, Newer };
// Reads a ".seq" file into the sequences, whole or not at all.
TSeqFileResult LoadStripeSequenceFile(TDM& dm, const std::string& path);
