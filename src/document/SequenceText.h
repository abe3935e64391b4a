// The short texts of drafting, denting and colour sequences: runs of ends
// as count + letter tokens ("3A"), repeated groups folded into "2(...)",
// and the conversions between letter notation and number lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using TColourLetters = std::array<std::string, 256>;

// 1 + the number of times the first blockLength tokens recur right after
// themselves; a copy that differs or would pass the end stops the count.
std::int32_t CountBlockRepeats(std::span<const std::string> tokens, std::int32_t blockLength);
// Folds repeated blocks of two or more tokens, pass after pass, until a
// pass changes nothing: X Y X Y gives 2(XY), one token. The smallest
// repeating block wins; a pass may fold the groups of the one before.
std::vector<std::string> FoldSequenceTokens(std::vector<std::string> tokens);
// The folded tokens concatenated.
std::string CompressTokens(std::vector<std::string> tokens);
// Tokens of count 1 to 3 with a letter A..Z become shaft numbers each
// followed by ","; tokens of 4 and more keep their letter form.
std::string ExpandLetterCounts(const std::string& text);
// "1,2,3" gives 1A1B1C; numbers above 26 are left as they are.
std::string NumberListToLetterText(const std::string& text, const TColourLetters& letters);
// 3A2B gives 2B3A: tokens end at a colour letter, read in reverse order.
std::string ReverseSequenceText(const std::string& text, const TColourLetters& letters);

// ---- The colour-sequence notation: "10A4B", "3(2A1B)" ----------------------
// Letters A..Z (either case) name colours 0..25 of either direction, as far
// as the colour count a reader is given; a letter past it refuses the text.
// "@" is a pick without weft (255) in weft texts and only ends a run in warp
// texts. Any other character ends a run with the colour in use.

enum class TSequenceDirection { Warp, Weft };
// Counts of a text: threads, or lengths in tenths of a millimetre converted
// through the direction's finished density.
enum class TSequenceUnits { Threads = 0, Tenths = 1 };
enum class TSequenceTextError { None, TooLong, NoDensity, Unbalanced, UnknownColour };
// Colours that have a letter: A..Z.
inline constexpr int SequenceLetterCount = 26;

// Where a sequence text's groups do not pair: a "(" never closed or a ")"
// that closes none. Position is 1-based, 0 for a sound text.
struct TSequenceSyntax {
  std::size_t Position = 0;
  std::string Message;
  bool Ok() const { return Position == 0; }
};
TSequenceSyntax CheckSequenceSyntax(std::string_view text);

// Expanded texts stop growing here: far beyond any text of 50000 entries,
// and it keeps '9999(9999(1A))' from eating the memory.
inline constexpr std::size_t MaxExpandedSequenceText = 16 * 50000;
// Counts saturate here instead of overflowing.
inline constexpr std::int64_t MaxSequenceCount = 1'000'000'000;

// One level of groups: "2(1A3(1B))" gives "1A3(1B)1A3(1B)". A group without
// count or with count 0, and a group still open at the end, are dropped.
// Empty when the result would pass limit characters.
std::optional<std::string> ExpandSequenceGroups(std::string_view text,
                                                std::size_t limit = MaxExpandedSequenceText);
// Every level, until no group is left, so that any folded text reads back.
std::optional<std::string> ExpandAllSequenceGroups(std::string_view text,
                                                   std::size_t limit = MaxExpandedSequenceText);

// One piece of an expanded text: the count typed before a character (0 and
// no digits for a bare separator) and the character that ended it. Digits at
// the very end, with nothing after them, make no token.
struct TSequenceToken {
  std::int64_t Count = 0;
  bool HasDigits = false;
  char End = 0;
};
std::vector<TSequenceToken> SplitSequenceTokens(std::string_view expanded);
// Colour of a letter: 0..25 for A..Z below colourCount, 255 for "@" in weft
// texts, -2 for a letter at or past colourCount, -1 for any other character.
int SequenceLetterColour(char c, TSequenceDirection direction, int colourCount = SequenceLetterCount);

// Threads of a count in the text's units; density <= 0 gives 0.
std::int64_t SequenceCountToThreads(std::int64_t count, TSequenceUnits units, long double density);
// Tenths of a millimetre of a thread count: Round(threads * 100 / density).
std::int64_t ThreadsToTenths(std::int64_t threads, long double density);

struct TSequenceReading {
  std::vector<std::uint8_t> Entries;  // the repeat; empty: the repeat becomes 1
  TSequenceTextError Error = TSequenceTextError::None;
  bool Ok() const { return Error == TSequenceTextError::None; }
};
// Reads a text into the entries of a repeat. mirror appends the entries
// reversed. Refused, with no entry, when the result passes maxEntries or
// when tenths are asked for with no density.
TSequenceReading ReadSequenceText(std::string_view text, TSequenceDirection direction, TSequenceUnits units,
                                  long double density, bool mirror, std::size_t maxEntries = 50000,
                                  int colourCount = SequenceLetterCount);
// Total threads of a text as the reading counts them (saturated); the same
// refusals as the reading, with total 0.
std::int64_t CountSequenceThreads(std::string_view text, TSequenceDirection direction, TSequenceUnits units,
                                  long double density, TSequenceTextError* error = nullptr,
                                  int colourCount = SequenceLetterCount);

struct TSequenceWriting {
  std::string Text;
  TSequenceTextError Error = TSequenceTextError::None;
};
// The repeat as text with the repeated passages folded; an empty repeat is
// "1A". Tenths with no density are refused with an empty text.
TSequenceWriting WriteSequenceText(std::span<const std::uint8_t> repeat, TSequenceUnits units, long double density,
                                   const TColourLetters& letters);

// ---- Literal sequences of the assistants' dialogs --------------------------
// The same notation read into plain symbol lists: each dialog picks its
// symbol set, its number of expansion passes and the capacity of its list.
// Nothing is refused: a character outside the set only closes a count.

enum class TSequenceSymbols {
  AtoP,        // "a".."p" either case: 0..15
  AtoPNoWeft,  // the same and "@" = 255, a pick without weft
  AtoZ,        // "a".."z" either case: 0..25 (shafts, regulator flags)
};
// Symbol of a character in a set, -1 when it names none.
int SequenceSymbolOf(char c, TSequenceSymbols symbols);

struct TSequenceRuns {
  std::vector<std::uint8_t> Values;  // at most the capacity asked for
  std::int64_t Total = 0;            // entries the text asks for, saturated
  bool TooLong = false;              // its expansion passed the text limit: nothing read
  // More entries asked for than the list holds; the list keeps the first ones.
  bool Cut() const { return TooLong || Total > std::int64_t(Values.size()); }
};
// Reads an expanded text as runs: a count closed by any non-digit, the
// symbol of that character when it names one, else the symbol in use
// (first "A" = 0). Digits with nothing after them add nothing.
TSequenceRuns ParseSequenceRuns(std::string_view expanded, TSequenceSymbols symbols, std::size_t capacity);
// passes expansions of the text, then the parse.
TSequenceRuns ReadSequenceRuns(std::string_view text, int passes, TSequenceSymbols symbols, std::size_t capacity);
// Sum of every count closed by a following character after passes
// expansions, saturated; empty when the expansion passes the text limit.
std::optional<std::int64_t> SumSequenceCounts(std::string_view text, int passes);
// Equal neighbours become runs "3A" (letters[value]) and repeated runs
// groups "2(3A2B)"; fewer than two values give shortText.
std::string FoldSequenceRuns(std::span<const std::uint8_t> values, const TColourLetters& letters,
                             std::string_view shortText);
