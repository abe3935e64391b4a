// Folding and conversion of sequence texts.
#include "document/SequenceText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cap applies after each digit, so an overlong number settles at MaxSequenceCount instead of
// growing on.
std::int64_t AddDigit(std::int64_t n, char c) { return std::min(n * 10 + (c - '0'), MaxSequenceCount); }

// Density serves as a factor and as a divisor, so zero, negative, infinite and NaN values are all
// turned away.
bool DensityUsable(long double density) { return std::isfinite(density) && density > 0; }

// Round half to even of a non-negative value, saturated.
std::int64_t RoundCount(long double x) {
  // Written as a negation so that NaN also ends up here.
  if (!(x > 0)) return 0;
  if (x >= static_cast<long double>(MaxSequenceCount)) return MaxSequenceCount;
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  return static_cast<std::int64_t>(std::nearbyint(x));
}

// Walks the runs of a text expanded to the end: run(colour, threads) per
// token with a count; false when a run cannot be counted.
template <class F>
TSequenceTextError ForEachRun(std::string_view text, TSequenceDirection direction, TSequenceUnits units,
                              long double density, int colourCount, F&& run) {
  // Tested before the text is looked at, so a missing density is reported ahead of any other
  // error.
  if (units == TSequenceUnits::Tenths && !DensityUsable(density)) return TSequenceTextError::NoDensity;
  auto expanded = ExpandAllSequenceGroups(text);
  if (!expanded) return TSequenceTextError::TooLong;
  int colour = 0;
  for (const auto& t : SplitSequenceTokens(*expanded)) {
    int c = SequenceLetterColour(t.End, direction, colourCount);
    if (c == -2) return TSequenceTextError::UnknownColour;
    // A sign that is no letter leaves the colour as it was, and its count goes to that colour:
    // "3A2-" yields runs of 3 and 2, both of colour 0. Before the first letter the colour is 0.
    if (c >= 0) colour = c;
    std::int64_t threads = SequenceCountToThreads(t.Count, units, density);
    // A zero count still selects the colour but makes no run, so "0B2-" gives two threads of B.
    if (threads > 0 && !run(std::uint8_t(colour), threads)) return TSequenceTextError::TooLong;
  }
  return TSequenceTextError::None;
}

}  // namespace

// Counts how often the opening block stands in a row, the first time included. For 1A 2B 1A 2B 1A
// and a block of two the answer is 2, since the incomplete block at the end doesn't count. An
// impossible block length gives 1.
std::int32_t CountBlockRepeats(std::span<const std::string> tokens, std::int32_t blockLength) {
  if (blockLength < 1 || std::size_t(blockLength) > tokens.size()) return 1;
  const std::size_t l = std::size_t(blockLength);
  std::int32_t count = 1;
  for (std::size_t start = l; start + l <= tokens.size(); start += l) {
    for (std::size_t k = 0; k < l; ++k) {
      if (tokens[start + k] != tokens[k]) return count;
    }
    ++count;
  }
  return count;
}

// Replaces neighbouring copies of a block by one token, and repeats the pass on the result so that
// folds can nest. 1A 1B 1A 1B 2C becomes 2(1A1B) 2C in the first pass; the second finds nothing
// more and ends the loop.
std::vector<std::string> FoldSequenceTokens(std::vector<std::string> tokens) {
  if (tokens.size() < 2) return tokens;
  std::vector<std::uint32_t> ids;
  std::unordered_map<std::string_view, std::uint32_t> idOf;
  for (;;) {
    // The blocks are compared as numbers of the distinct tokens: a long
    // sequence tries many block lengths at every position.
    ids.resize(tokens.size());
    // The keys are views into the tokens, which the previous pass replaced, so the map must be
    // emptied before it is searched again.
    idOf.clear();
    for (std::size_t k = 0; k < tokens.size(); ++k)
      ids[k] = idOf.emplace(std::string_view(tokens[k]), std::uint32_t(idOf.size())).first->second;
    // Counts the copies of the l tokens at position at that follow one another, the first
    // included, without going beyond end.
    auto repeatsOf = [&](std::size_t at, std::size_t l, std::size_t end) {
      std::int32_t count = 1;
      for (std::size_t start = at + l; start + l <= end; start += l) {
        if (!std::equal(ids.begin() + std::ptrdiff_t(at), ids.begin() + std::ptrdiff_t(at + l), ids.begin() + std::ptrdiff_t(start)))
          return count;
        ++count;
      }
      return count;
    };
    // The next position of the same token: a copy of a block starts there,
    // so only those lengths are tried, shortest first.
    std::vector<std::size_t> next(tokens.size(), tokens.size());
    {
      std::vector<std::size_t> seen(idOf.size(), tokens.size());
      // Walking backwards, seen holds the nearest later position of each token. The token count
      // itself stands for "no further one" and ends the search below.
      for (std::size_t k = tokens.size(); k-- > 0;) {
        next[k] = seen[ids[k]];
        seen[ids[k]] = k;
      }
    }
    std::vector<std::string> items;
    std::size_t i = 0, n = tokens.size();
    while (i < n) {
      std::size_t d = n - i;
      if (d == 1) {
        items.push_back(tokens[i]);
        break;
      }
      std::int32_t repeats = 1;
      std::size_t block = 0;
      // A block longer than half of what is left can't repeat. The bound lets slightly longer ones
      // through, and repeatsOf answers 1 for them.
      for (std::size_t at = next[i]; at < n && at - i <= d / 2 + 1; at = next[at]) {
        const std::size_t l = at - i;
        // A lone token isn't folded as a block, as 2(1A) would be longer than 1A1A.
        if (l < 2) continue;
        repeats = repeatsOf(i, l, n);
        // The first length that repeats is taken, even if a longer block would cover more of the
        // sequence.
        if (repeats > 1) {
          block = l;
          break;
        }
      }
      if (block > 0) {
        std::string item = std::to_string(repeats) + "(";
        for (std::size_t k = 0; k < block; ++k) item += tokens[i + k];
        items.push_back(item + ")");
        // All copies are stepped over, so the search goes on at the first token after the group.
        i += std::size_t(repeats) * block;
      } else {
        items.push_back(tokens[i]);
        ++i;
      }
    }
    // A fold turns at least four tokens into one, so an equal size proves that nothing was folded.
    // The list shrinks in every other case, which is why the loop ends.
    bool unchanged = items.size() == tokens.size();
    tokens = std::move(items);
    if (unchanged) return tokens;
  }
}

std::string CompressTokens(std::vector<std::string> tokens) {
  std::string text;
  for (const auto& t : FoldSequenceTokens(std::move(tokens))) text += t;
  return text;
}

// Turns counted letters into a list of shaft numbers: "2B1A" becomes "2,2,1". Only counts of 1 to
// 3 before a capital letter are converted; other text is copied as it stands.
std::string ExpandLetterCounts(const std::string& text) {
  std::string s = text;
  for (char count : {'3', '2', '1'}) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // A digit that follows another digit is the tail of a longer number, so the 2 of "12B" is
      // not taken for a count.
      bool whole = i == 0 || !IsDigit(s[i - 1]);
      if (whole && s[i] == count && i + 1 < s.size() && s[i + 1] >= 'A' && s[i + 1] <= 'Z') {
        std::string shaft = std::to_string(s[i + 1] - 'A' + 1) + ",";
        for (int k = 0; k < count - '0'; ++k) out += shaft;
        ++i;
      } else {
        out += s[i];
      }
    }
    s = std::move(out);
  }
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
      s.replace(pos, from.size(), to);
  };
  // Each number was written with a comma after it. Those at the edge of a group go, so "2(1A1B)"
  // ends as "2(1,2)" and not as "2(1,2,)".
  replaceAll(",)", ")");
  replaceAll("(,", "(");
  if (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

// Goes the other way from ExpandLetterCounts, one entry per number: with the letters A and B,
// "2(1,2)" becomes "2(1A1B)". Numbers above 26 stay as they are.
std::string NumberListToLetterText(const std::string& text, const TColourLetters& letters) {
  std::string s = text;
  // The replacement below looks for a number with its comma, so the last number needs one too; the
  // loop after this does the same before a closing parenthesis.
  if (s.size() == 1 || (s.size() > 1 && IsDigit(s.back()))) s += ",";
  std::string withCommas;
  for (std::size_t i = 0; i < s.size(); ++i) {
    withCommas += s[i];
    if (IsDigit(s[i]) && i + 1 < s.size() && s[i + 1] == ')') withCommas += ',';
  }
  s = std::move(withCommas);
  // Highest numbers first, and only whole numbers, so that 12, is never read as 2,.
  for (int n = 26; n >= 1; --n) {
    std::string from = std::to_string(n) + ",";
    std::string to = "1" + letters[std::size_t(n - 1)];
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos;) {
      if (pos > 0 && IsDigit(s[pos - 1])) {
        pos += from.size();
        continue;
      }
      s.replace(pos, from.size(), to);
      pos += to.size();
    }
  }
  return s;
}

// Reverses the order of the tokens but not their characters, so each count stays before its
// letter: "2A3B" becomes "3B2A". Parentheses get no special treatment and travel with the next
// letter, and text after the last letter is dropped.
std::string ReverseSequenceText(const std::string& text, const TColourLetters& letters) {
  std::array<bool, 256> marks{};
  for (const auto& l : letters) {
    // The text is scanned one character at a time, so only names of a single character can end a
    // token.
    if (l.size() != 1) continue;
    auto c = static_cast<unsigned char>(l[0]);
    marks[c] = marks[std::toupper(c)] = marks[std::tolower(c)] = true;
  }
  auto isLetter = [&](char c) { return marks[static_cast<unsigned char>(c)]; };
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    current += c;
    if (isLetter(c)) {
      tokens.push_back(current);
      current.clear();
    }
  }
  std::string out;
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) out += *it;
  return out;
}

// ---- The colour-sequence notation -----------------------------------------

std::optional<std::string> ExpandSequenceGroups(std::string_view text, std::size_t limit) {
  // Takes off the outermost level only: "2(1A2(1B))" becomes "1A2(1B)1A2(1B)". Inner parentheses
  // are counted to find the matching end and copied into the body unchanged.
  std::string out, body;
  bool open = false;
  std::int32_t opening = 0, closing = 0;
  std::int64_t repeat = 0, pending = 0;
  std::size_t pendingDigits = 0;  // digits typed just before, as they stand in out
  for (char c : text) {
    if (IsDigit(c)) {
      (open ? body : out) += c;
      pending = AddDigit(pending, c);
      ++pendingDigits;
      continue;
    }
    if (c == '(' && !open) {
      // The digits before the parenthesis were already copied to the output. They turn out to be
      // the repeat count, so they are taken back.
      if (pendingDigits > 0) out.resize(out.size() - pendingDigits);
      repeat = pending;
      body.clear();
      open = true;
      opening = 1;
      closing = 0;
    } else if (c == '(') {
      body += c;
      ++opening;
    } else if (c == ')' && open) {
      if (++closing == opening) {
        open = false;
        // A group without a count has repeat 0 and adds nothing. The test for an empty body also
        // protects the division below.
        if (!body.empty() && repeat > 0) {
          // Dividing the room that is left avoids a product that could overflow, and the check
          // comes before the copies are made.
          if (std::uint64_t(repeat) > (limit - std::min(limit, out.size())) / body.size()) return std::nullopt;
          for (std::int64_t k = 0; k < repeat; ++k) out += body;
        }
      } else {
        body += c;
      }
    } else {
      (open ? body : out) += c;
    }
    if (out.size() > limit || body.size() > limit) return std::nullopt;
    // Any sign other than a digit ends the number, so only digits directly before a parenthesis
    // count as its repeat.
    pending = 0;
    pendingDigits = 0;
  }
  // A group still open here contributes nothing: its body isn't copied and its count has already
  // been removed.
  return out;
}

std::optional<std::string> ExpandAllSequenceGroups(std::string_view text, std::size_t limit) {
  if (text.size() > limit) return std::nullopt;
  std::string s(text);
  // Each pass takes one level off; a closed group's body holds balanced parentheses.
  while (s.find('(') != std::string::npos) {
    // The limit holds for every pass, so nested repeats that multiply one another are stopped as
    // soon as one level grows too long.
    auto next = ExpandSequenceGroups(s, limit);
    if (!next) return std::nullopt;
    s = std::move(*next);
  }
  return s;
}

// A token is the digits read so far and whatever sign ends them, be it a letter, a comma or a
// blank. Digits at the very end have no such sign and give no token.
std::vector<TSequenceToken> SplitSequenceTokens(std::string_view expanded) {
  std::vector<TSequenceToken> tokens;
  TSequenceToken t;
  for (char c : expanded) {
    if (IsDigit(c)) {
      t.Count = AddDigit(t.Count, c);
      t.HasDigits = true;
      continue;
    }
    t.End = c;
    tokens.push_back(t);
    t = {};
  }
  return tokens;
}

// Both cases of a letter mean the same colour. A letter beyond the colours in use gives -2, which
// ForEachRun treats as an error, while -1 marks a sign that is no colour at all.
int SequenceLetterColour(char c, TSequenceDirection direction, int colourCount) {
  int index = -1;
  if (c >= 'A' && c <= 'Z') index = c - 'A';
  if (c >= 'a' && c <= 'z') index = c - 'a';
  if (index >= 0) return index < colourCount ? index : -2;
  if (c == '@' && direction == TSequenceDirection::Weft) return 255;
  return -1;
}

std::int64_t SequenceCountToThreads(std::int64_t count, TSequenceUnits units, long double density) {
  if (units == TSequenceUnits::Threads) return std::clamp<std::int64_t>(count, 0, MaxSequenceCount);
  if (!DensityUsable(density)) return 0;
  // A count of 25 at density 40 gives 25 x 40 / 100 = 10 threads.
  return RoundCount(static_cast<long double>(count) * density / 100.0L);
}

// The reverse of SequenceCountToThreads, rounded as well: 10 threads at density 30 give 33, which
// reads back as 9.9 and rounds to 10 again.
std::int64_t ThreadsToTenths(std::int64_t threads, long double density) {
  if (!DensityUsable(density)) return 0;
  return RoundCount(static_cast<long double>(threads * 100) / density);
}

TSequenceReading ReadSequenceText(std::string_view text, TSequenceDirection direction, TSequenceUnits units,
                                  long double density, bool mirror, std::size_t maxEntries, int colourCount) {
  TSequenceReading result;
  // Mirroring doubles the list, so the text itself may fill only half the space; with 7 entries
  // allowed, 3 are left for it.
  const std::size_t room = mirror ? maxEntries / 2 : maxEntries;
  auto& e = result.Entries;
  result.Error = ForEachRun(text, direction, units, density, colourCount, [&](std::uint8_t colour, std::int64_t threads) {
    // No run is added without this check, so the list never exceeds room and the subtraction can't
    // wrap. Returning false makes ForEachRun report TooLong.
    if (std::uint64_t(threads) > room - e.size()) return false;
    e.insert(e.end(), std::size_t(threads), colour);
    return true;
  });
  // The runs before the error are already in the list; they are removed so that the caller never
  // sees half a sequence.
  if (!result.Ok()) {
    e.clear();
    return result;
  }
  if (mirror) e.insert(e.end(), e.rbegin(), e.rend());
  return result;
}

// Adds up the runs without building the list, so no entry limit applies and the total is capped
// instead. An error gives 0, which only the error argument tells apart from an empty sequence.
std::int64_t CountSequenceThreads(std::string_view text, TSequenceDirection direction, TSequenceUnits units,
                                  long double density, TSequenceTextError* error, int colourCount) {
  std::int64_t total = 0;
  auto failure = ForEachRun(text, direction, units, density, colourCount, [&](std::uint8_t, std::int64_t threads) {
    total = std::min(total + threads, MaxSequenceCount);
    return true;
  });
  if (error) *error = failure;
  return failure == TSequenceTextError::None ? total : 0;
}

namespace {

// Run tokens "3A" of a list: count (converted by toCount) and letter.
template <class F>
std::vector<std::string> RunTokens(std::span<const std::uint8_t> values, const TColourLetters& letters, F&& toCount) {
  std::vector<std::string> tokens;
  // The index goes one past the last value so that the final run is written too; an empty list
  // gives no tokens.
  for (std::size_t start = 0, i = 1; i <= values.size(); ++i) {
    if (i < values.size() && values[i] == values[start]) continue;
    tokens.push_back(std::to_string(toCount(std::int64_t(i - start))) + letters[values[start]]);
    start = i;
  }
  return tokens;
}

}  // namespace

TSequenceWriting WriteSequenceText(std::span<const std::uint8_t> repeat, TSequenceUnits units, long double density,
                                   const TColourLetters& letters) {
  TSequenceWriting result;
  // One entry is one thread of its own colour, not always colour A.
  if (repeat.empty()) {
    result.Text = "1A";
    return result;
  }
  // An empty repeat has been dealt with above, so it can be written without a density.
  if (units == TSequenceUnits::Tenths && !DensityUsable(density)) {
    result.Error = TSequenceTextError::NoDensity;
    return result;
  }
  // Each run of one colour becomes a token, and the tokens are then folded. In threads, the
  // entries 0, 0, 0, 1, 1 give "3A2B" and 0, 1, 0, 1 give "2(1A1B)", with A and B as the first two
  // letters.
  result.Text = CompressTokens(RunTokens(repeat, letters, [&](std::int64_t n) {
    return units == TSequenceUnits::Tenths ? ThreadsToTenths(n, density) : n;
  }));
  return result;
}

TSequenceSyntax CheckSequenceSyntax(std::string_view text) {
  // Holds the positions, counted from 1, of the groups still open, so that each closing
  // parenthesis removes the innermost one.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      open.push_back(i + 1);
    } else if (text[i] == ')') {
      if (open.empty()) return {i + 1, "')' at position " + std::to_string(i + 1) + " closes no group"};
      open.pop_back();
    }
  }
  if (!open.empty())
    return {open.back(), "the group opened at position " + std::to_string(open.back()) + " is never closed"};
  return {};
}

// ---- Literal sequences of the assistants' dialogs ---------------------------

int SequenceSymbolOf(char c, TSequenceSymbols symbols) {
  const int last = symbols == TSequenceSymbols::AtoZ ? 25 : 15;
  int index = -1;
  if (c >= 'A' && c <= 'Z') index = c - 'A';
  if (c >= 'a' && c <= 'z') index = c - 'a';
  // Unlike SequenceLetterColour, a letter out of range is no error here: it counts as a sign
  // without a symbol.
  if (index >= 0) return index <= last ? index : -1;
  if (c == '@' && symbols == TSequenceSymbols::AtoPNoWeft) return 255;
  return -1;
}

// Values stops growing at the capacity while Total goes on counting, so a Total larger than the
// list shows that entries were cut off.
TSequenceRuns ParseSequenceRuns(std::string_view expanded, TSequenceSymbols symbols, std::size_t capacity) {
  TSequenceRuns runs;
  std::uint8_t current = 0;
  std::int64_t pending = 0;
  for (char c : expanded) {
    if (IsDigit(c)) {
      pending = AddDigit(pending, c);
      continue;
    }
    const int symbol = SequenceSymbolOf(c, symbols);
    // A sign without a symbol keeps the current one but still uses up the digits before it: "4A3,"
    // gives seven entries of A.
    if (symbol >= 0) current = std::uint8_t(symbol);
    const std::size_t room = capacity - std::min(capacity, runs.Values.size());
    runs.Values.insert(runs.Values.end(), std::size_t(std::min<std::int64_t>(pending, std::int64_t(room))), current);
    runs.Total = std::min(runs.Total + pending, MaxSequenceCount);
    pending = 0;
  }
  return runs;
}

namespace {

// Takes off at most the given number of levels. Parentheses left after that reach the reader as
// ordinary signs, and digits before one count as a run.
std::optional<std::string> ExpandPasses(std::string_view text, int passes) {
  if (text.size() > MaxExpandedSequenceText) return std::nullopt;
  std::string s(text);
  for (int k = 0; k < passes && s.find('(') != std::string::npos; ++k) {
    auto next = ExpandSequenceGroups(s);
    if (!next) return std::nullopt;
    s = std::move(*next);
  }
  return s;
}

}  // namespace

TSequenceRuns ReadSequenceRuns(std::string_view text, int passes, TSequenceSymbols symbols, std::size_t capacity) {
  auto expanded = ExpandPasses(text, passes);
  if (!expanded) {
    // TooLong marks this result, as the empty list alone would look like an empty text.
    TSequenceRuns runs;
    runs.TooLong = true;
    return runs;
  }
  return ParseSequenceRuns(*expanded, symbols, capacity);
}

std::optional<std::int64_t> SumSequenceCounts(std::string_view text, int passes) {
  auto expanded = ExpandPasses(text, passes);
  if (!expanded) return std::nullopt;
  std::int64_t total = 0;
  // Every count is added whatever sign ends it, so "3A2,4B" gives 9.
  for (const auto& t : SplitSequenceTokens(*expanded)) total = std::min(total + t.Count, MaxSequenceCount);
  return total;
}

std::string FoldSequenceRuns(std::span<const std::uint8_t> values, const TColourLetters& letters,
                             std::string_view shortText) {
  // With fewer than two values there is nothing to fold, and the caller's own text is returned
  // instead.
  if (values.size() < 2) return std::string(shortText);
  return CompressTokens(RunTokens(values, letters, [](std::int64_t n) { return n; }));
}
