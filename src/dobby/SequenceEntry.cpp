// The entry form's work on the fabric. Readings go into a vector first and
// reach the document only when accepted, so a refused text changes nothing.
#include "dobby/SequenceEntry.h"

#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace {

using D = TSequenceDirection;

// With a multiple of 4, 7 becomes (7 / 4 + 1) * 4 = 8, while 8 and 0 stay. A multiple of 1 or less
// changes nothing, and the upper limit is applied last.
std::int64_t RoundUpToMultiple(std::int64_t v, int multiple) {
  if (multiple > 1 && v % multiple != 0) v = (v / multiple + 1) * multiple;
  return std::min(v, MaxSequenceCount);
}

// Anything not above zero, NaN included, gives 0. The limit is tested before the cast because
// converting a too large floating value to an integer is undefined. In the default rounding mode
// halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
std::int64_t RoundScaled(long double v) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<long double>(MaxSequenceCount)) return MaxSequenceCount;
  return static_cast<std::int64_t>(std::nearbyint(v));
}

// Rebuilds a text token by token: a token with a count becomes scale(count)
// before its character (dropped when scale says so); a character without a
// count (a separator, a bare letter) is copied as it stands.
template <class F>
TSequenceConversion TransformTokens(const std::string& text, F&& scale) {
  TSequenceConversion result;
  // Groups are written out before scaling, so each count inside a repeated group is scaled and
  // rounded by itself, once for each repetition.
  auto expanded = ExpandAllSequenceGroups(text);
  if (!expanded) {
    // The direction given here has no effect, as the key for a too long text is the same for both.
    result.ErrorKey = SequenceErrorKey(TSequenceTextError::TooLong, D::Warp);
    return result;
  }
  std::vector<std::string> tokens;
  for (const auto& t : SplitSequenceTokens(*expanded)) {
    if (!t.HasDigits) {
      tokens.emplace_back(1, t.End);
      continue;
    }
    std::optional<std::int64_t> v = scale(t);
    if (v) tokens.push_back(std::to_string(*v) + t.End);
  }
  if (tokens.size() >= 2) tokens = FoldSequenceTokens(std::move(tokens));
  for (const auto& t : tokens) result.Text += t;
  return result;
}

}  // namespace

// One state for the whole program, made at the first call; forms opened one after another share
// it, which is how units and remembered texts carry over.
TSequenceEntryState& SequenceEntryState() {
  static TSequenceEntryState state;
  return state;
}

std::string SequenceErrorKey(TSequenceTextError error, TSequenceDirection direction) {
  switch (error) {
    case TSequenceTextError::None: return {};
    case TSequenceTextError::TooLong: return "IDS_20";
    case TSequenceTextError::NoDensity: return direction == D::Warp ? "IDS_0" : "IDS_1";
    case TSequenceTextError::Unbalanced: return "IDS_7";
    case TSequenceTextError::UnknownColour: return "ColourLetter";
  }
  return {};
}

TSequenceEntry::TSequenceEntry(TDM& dm, TSequenceEntryState& state) : dm_(dm), state_(state) {}

// This and the next two helpers are const yet return writable references: the document and the
// state are held by reference, so a const member can still reach and change them.
TByteSequence& TSequenceEntry::Sequence(D d) const {
  return d == D::Warp ? dm_.Doc().WarpSequence : dm_.Doc().WeftSequence;
}
std::int32_t& TSequenceEntry::Repeat(D d) const { return d == D::Warp ? dm_.Doc().WarpRepeat : dm_.Doc().WeftRepeat; }
TRememberedReading& TSequenceEntry::Remembered(D d) const { return d == D::Warp ? state_.Warp : state_.Weft; }

long double TSequenceEntry::Density(D d) const {
  return d == D::Warp ? dm_.Doc().WarpFinishedDensity : dm_.Doc().WeftFinishedDensity;
}

// Must run before the other steps of the form, since Cancel, Commit and Inject rely on the
// backups. The units are set first because the opening texts written at the end depend on them.
void TSequenceEntry::Open() {
  Units = state_.Units;
  const auto& doc = dm_.Doc();
  warpBackup_.assign(doc.WarpSequence.begin(), doc.WarpSequence.end());
  weftBackup_.assign(doc.WeftSequence.begin(), doc.WeftSequence.end());
  warpRepeatBackup_ = doc.WarpRepeat;
  weftRepeatBackup_ = doc.WeftRepeat;
  // The texts the memos open with: OK on them leaves the fabric as it is.
  warpOpeningText_ = WriteText(D::Warp, false).Text;
  weftOpeningText_ = WriteText(D::Weft, false).Text;
}

// Message and position are overwritten at each check, so they describe the text checked last.
bool TSequenceEntry::Balanced(const std::string& text) {
  const TSequenceSyntax syntax = CheckSequenceSyntax(text);
  syntaxMessage_ = syntax.Message;
  syntaxPosition_ = syntax.Position;
  return syntax.Ok();
}

void TSequenceEntry::RestoreOpeningBackup(D d) {
  const auto& backup = d == D::Warp ? warpBackup_ : weftBackup_;
  // Before Open the backups are empty, and this test turns the restore into a no-op instead of
  // copying nothing and resetting the repeat.
  if (backup.size() != std::size_t(MaxSequenceEntries)) return;
  std::copy(backup.begin(), backup.end(), Sequence(d).begin());
  Repeat(d) = d == D::Warp ? warpRepeatBackup_ : weftRepeatBackup_;
}

void TSequenceEntry::Cancel() {
  RestoreOpeningBackup(D::Warp);
  RestoreOpeningBackup(D::Weft);
  RedrawWindows();
}

// Tells whether the remembered typed text still describes the fabric. Comparing the entries, and
// not just the length, catches a sequence changed by other means since the reading. The units
// count too, because the same typed number stands for another length in other units.
bool TSequenceEntry::Unchanged(D d) const {
  const auto& r = Remembered(d);
  std::int32_t repeat = Repeat(d);
  if (r.Length < 0 || repeat != r.Length || Units != state_.UnitsAtCloseRequest) return false;
  // Keeps the comparison below within both the remembered entries and the sequence array.
  if (repeat > MaxSequenceEntries || std::size_t(repeat) > r.Entries.size()) return false;
  return std::equal(r.Entries.begin(), r.Entries.begin() + repeat, Sequence(d).begin());
}

TSequenceWriting TSequenceEntry::WriteText(D d, bool symmetry) const {
  if (Unchanged(d) && !symmetry) return {Remembered(d).Text, TSequenceTextError::None};
  // The clamp keeps the span inside the array and at least one entry long, even if the document
  // holds a repeat out of range.
  std::int32_t repeat = std::clamp(Repeat(d), 1, MaxSequenceEntries);
  return WriteSequenceText(std::span<const std::uint8_t>(Sequence(d).data(), std::size_t(repeat)), Units, Density(d),
                           dm_.Doc().ColourLetters);
}

// Without clearRest the entries behind the new ones keep their old values. An empty reading still
// gives a repeat of 1, which then covers whatever the first entry holds.
void TSequenceEntry::Store(D d, const std::vector<std::uint8_t>& entries, bool clearRest) {
  auto& seq = Sequence(d);
  if (clearRest) std::fill(seq.begin(), seq.end(), std::uint8_t(0));
  std::copy(entries.begin(), entries.end(), seq.begin());
  Repeat(d) = std::max<std::int32_t>(std::int32_t(entries.size()), 1);
}

TSequenceTextError TSequenceEntry::ReadText(D d, const std::string& text, bool symmetry, bool livePreview,
                                            std::string* rewrite) {
  if (text.empty()) return TSequenceTextError::None;
  auto reading = ReadSequenceText(text, d, Units, Density(d), symmetry, std::size_t(MaxSequenceEntries));
  if (!reading.Ok()) return reading.Error;
  // From here on the document changes; a refused reading has already returned above. A preview
  // clears the rest of the array, so nothing of an earlier, longer text shows behind the new one.
  Store(d, reading.Entries, livePreview);
  if (!livePreview) {
    if (d == D::Warp) dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
    else dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
  }
  auto& r = Remembered(d);
  // The reading is remembered from the document after Store, not from the vector, so that
  // Unchanged compares like with like even when an empty reading became a repeat of 1.
  r.Length = Repeat(d);
  r.Entries.assign(Sequence(d).begin(), Sequence(d).begin() + r.Length);
  r.Text = text;
  // The mirrored text goes back into the memo only outside a preview: read
  // again with the box still checked it would mirror once more.
  if (symmetry && !livePreview) {
    // Passing true matters: the reading was remembered just above, so without symmetry WriteText
    // would find the fabric unchanged and return the text as typed, not the mirrored one.
    auto written = WriteText(d, true);
    if (written.Error == TSequenceTextError::None) {
      r.Text = written.Text;
      if (rewrite) *rewrite = written.Text;
    }
  }
  return TSequenceTextError::None;
}

TSequenceTextError TSequenceEntry::Preview(D d, const std::string& text, bool symmetry) {
  auto error = ReadText(d, text, symmetry, true);
  if (error == TSequenceTextError::None) RedrawWindows();
  return error;
}

TSequenceTextError TSequenceEntry::Commit(const std::string& warpText, bool warpSymmetry, const std::string& weftText,
                                          bool weftSymmetry, D* failed) {
  // A checked symmetry box counts as a change even when the text is the same, because mirroring
  // gives another sequence.
  const bool warpAsOpened = !warpSymmetry && warpText == warpOpeningText_;
  const bool weftAsOpened = !weftSymmetry && weftText == weftOpeningText_;
  // Both texts are checked before anything is written.
  for (auto [d, text, sym, asOpened] : {std::tuple{D::Warp, &warpText, warpSymmetry, warpAsOpened},
                                        std::tuple{D::Weft, &weftText, weftSymmetry, weftAsOpened}}) {
    // A direction skipped here cannot fail, so an empty or untouched text never blocks the other
    // one.
    if (text->empty() || asOpened) continue;
    if (!Balanced(*text)) {
      if (failed) *failed = d;
      return TSequenceTextError::Unbalanced;
    }
    // A trial reading whose entries are dropped; ReadText reads the same text again below. Doing
    // both trials first keeps a bad weft text from leaving a new warp behind.
    auto r = ReadSequenceText(*text, d, Units, Density(d), sym, std::size_t(MaxSequenceEntries));
    if (!r.Ok()) {
      if (failed) *failed = d;
      return r.Error;
    }
  }
  // The undo snapshot holds the fabric as it was before the form, not a preview.
  RestoreOpeningBackup(D::Warp);
  RestoreOpeningBackup(D::Weft);
  // Nothing was edited, so the form closes without adding an undo step.
  if (warpAsOpened && weftAsOpened) return TSequenceTextError::None;
  dm_.TakeUndoSnapshot();
  if (!warpAsOpened) {
    // An empty text comes this way too unless the form opened with one: ReadText then returns at
    // once, and the restored sequence goes on to the repeat and the colour count.
    ReadText(D::Warp, warpText, warpSymmetry, false);
    dm_.RepeatWarpSequence();
  }
  if (!weftAsOpened) {
    ReadText(D::Weft, weftText, weftSymmetry, false);
    dm_.RepeatWeftSequence();
    dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
  }
  // Counted again after the repeat, which also covers an empty text, for which ReadText sets no
  // count.
  if (!warpAsOpened) dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
  RedrawWindows();
  return TSequenceTextError::None;
}

// The checks come before the first change, so a refusal leaves even a running preview in place.
// After them both directions go back to their opening state, so that the undo snapshot and the
// untouched direction hold no preview.
TSequenceTextError TSequenceEntry::Inject(D d, const std::string& text, bool symmetry) {
  if (!text.empty()) {
    if (!Balanced(text)) return TSequenceTextError::Unbalanced;
    auto r = ReadSequenceText(text, d, Units, Density(d), symmetry, std::size_t(MaxSequenceEntries));
    if (!r.Ok()) return r.Error;
  }
  RestoreOpeningBackup(D::Warp);
  RestoreOpeningBackup(D::Weft);
  dm_.TakeUndoSnapshot();
  ReadText(d, text, symmetry, false);
  if (d == D::Warp) dm_.RepeatWarpSequence();
  else dm_.RepeatWeftSequence();
  RecountColours();
  RedrawWindows();
  return TSequenceTextError::None;
}

void TSequenceEntry::RecountColours() {
  dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
  dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
}

void TSequenceEntry::RedrawWindows() {
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
  });
}

// Keeps the units for the next Open. The units that Unchanged compares with are kept separately,
// by CloseRequest.
void TSequenceEntry::Close() {
  state_.ClearKeyboardSelections();
  state_.Units = Units;
}

std::optional<std::int64_t> TSequenceEntry::RawTotal(const std::string& text) const {
  auto expanded = ExpandAllSequenceGroups(text);
  if (!expanded) return std::nullopt;
  std::int64_t total = 0;
  // Adds the counts as typed, with no conversion through units or density. Applying the limit at
  // each step keeps the running sum from growing without bound.
  for (const auto& t : SplitSequenceTokens(*expanded)) total = std::min(total + t.Count, MaxSequenceCount);
  return total;
}

std::string TSequenceEntry::ColourTotals(D d, const std::string& text, bool symmetry) const {
  std::vector<std::int64_t> counters(256, 0);
  auto expanded = ExpandAllSequenceGroups(text);
  std::string out = "Total  ";
  if (!expanded) return out;
  int colour = 0;
  for (const auto& t : SplitSequenceTokens(*expanded)) {
    // A token whose character is no colour letter is added to the colour before it, or to colour 0
    // at the start of the text.
    int c = SequenceLetterColour(t.End, d);
    if (c >= 0) colour = c;
    auto& counter = counters[std::size_t(colour)];
    counter = std::min(counter + SequenceCountToThreads(t.Count, Units, Density(d)), MaxSequenceCount);
  }
  const auto& letters = dm_.Doc().ColourLetters;
  for (std::size_t i = 0; i < counters.size(); ++i) {
    // Symmetry doubles the finished totals instead of mirroring the text, so 3 threads of A are
    // shown as A:6. Colours without threads are left out.
    std::int64_t n = symmetry ? counters[i] * 2 : counters[i];
    if (n > 0) out += letters[i] + ":" + std::to_string(n) + " | ";
  }
  return out;
}

std::int64_t TSequenceEntry::CountTextThreads(D d, const std::string& text) const {
  return CountSequenceThreads(text, d, Units, Density(d));
}

// Three threads before the selection and two in it give first 3 and stop 5. Both are limited to
// the array's size, and an empty selection stores -1 for both, which clears the mark for this
// direction alone.
void TSequenceEntry::SelectInText(D d, const std::string& before, const std::string& selected) {
  std::int32_t first = -1, stop = -1;
  if (!selected.empty()) {
    std::int64_t a = CountTextThreads(d, before);
    std::int64_t b = a + CountTextThreads(d, selected);
    first = std::int32_t(std::min<std::int64_t>(a, MaxSequenceEntries));
    stop = std::int32_t(std::min<std::int64_t>(b, MaxSequenceEntries));
  }
  if (d == D::Warp) {
    state_.KeyboardSelWarpFirst = first;
    state_.KeyboardSelWarpStop = stop;
  } else {
    state_.KeyboardSelWeftFirst = first;
    state_.KeyboardSelWeftStop = stop;
  }
}

TSequenceConversion TSequenceEntry::WarpToWeft(const std::string& warpText, double coeff, int multiple) const {
  const long double warp = dm_.Doc().WarpFinishedDensity, weft = dm_.Doc().WeftFinishedDensity;
  const bool threads = Units == TSequenceUnits::Threads;
  if (threads && !(warp != 0)) return {{}, "IDS_0"};
  return TransformTokens(warpText, [&](const TSequenceToken& t) -> std::optional<std::int64_t> {
    // With a coefficient of 1, a warp density of 20 and a weft density of 10, a run of 40 becomes
    // 40 * 10 / 20 = 20. In other units the count is kept, which is why the zero density check
    // applies to threads only.
    std::int64_t v = threads ? RoundScaled(t.Count * static_cast<long double>(coeff) * weft / warp) : t.Count;
    // A run that rounds away keeps one thread; a typed 0 stays 0.
    if (v == 0 && t.Count > 0) v = 1;
    // Rounding up comes after the minimum of one, so with a multiple of 4 a run that rounded away
    // comes out as 4, not 0.
    return RoundUpToMultiple(v, multiple);
  });
}

TSequenceConversion TSequenceEntry::WeftToWarp(const std::string& weftText, bool scale, int multiple) const {
  const long double warp = dm_.Doc().WarpFinishedDensity, weft = dm_.Doc().WeftFinishedDensity;
  const bool threads = Units == TSequenceUnits::Threads;
  if (threads && !(weft != 0)) return {{}, "IDS_1"};
  return TransformTokens(weftText, [&](const TSequenceToken& t) -> std::optional<std::int64_t> {
    // Returning no value makes TransformTokens drop the token together with its character.
    if (t.End == '@') return std::nullopt;
    std::int64_t v = scale && threads ? RoundScaled(t.Count * warp / weft) : t.Count;
    if (v == 0 && t.Count > 0) v = 1;
    return RoundUpToMultiple(v, multiple);
  });
}

// Works on the bare counts, without units or densities. A factor of 1.5 turns 5 into 7.5, rounded
// to 8, and a multiple of 3 lifts that to 9. Unlike in the two conversions, a count that rounds to
// 0 stays 0.
TSequenceConversion TSequenceEntry::Multiply(const std::string& text, float factor, int multiple) {
  if (!std::isfinite(factor)) return {{}, "IDS_13"};
  return TransformTokens(text, [&](const TSequenceToken& t) -> std::optional<std::int64_t> {
    return RoundUpToMultiple(RoundScaled(static_cast<long double>(t.Count) * factor), multiple);
  });
}

std::string TSequenceEntry::ReadCoeffText(const std::string& settingsFolder) {
  if (settingsFolder.empty()) return "1";
  // The file name is appended directly, so the folder must end with its separator. The value comes
  // back as text and is not checked to be a number.
  TIniFile ini(settingsFolder + "Vexa.ini");
  return ini.ReadString("Square", "Coeff", "1");
}

bool TSequenceEntry::WriteCoeffText(const std::string& settingsFolder, const std::string& text) {
  // No settings folder yet: nothing to write into (never the working folder).
  if (settingsFolder.empty()) return false;
  TIniFile ini(settingsFolder + "Vexa.ini");
  ini.WriteString("Square", "Coeff", text);
  return ini.UpdateFile();
}

std::optional<std::string> TSequenceEntry::LoadTextFile(const std::string& path) {
  auto raw = ReadFileText(path);
  if (!raw) return std::nullopt;
  std::string text = AnsiToUtf8(*raw), out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The carriage return of a CR LF pair is skipped and the line feed kept; a lone carriage
    // return stays in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  // Takes off one line end, the one SaveTextFile puts after the last line, so a saved text loads
  // without an extra empty line.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TSequenceEntry::SaveTextFile(const std::string& path, const std::string& text) {
  std::string lines;
  std::size_t start = 0;
  // The test includes the end of the text so that a closing line feed yields a last empty line:
  // "a" and a line feed are written as two lines, and loading gives the same text back. An empty
  // text is written as one empty line.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines += line + "\r\n";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return WriteFileAtomic(path, Utf8ToAnsi(lines));
}
