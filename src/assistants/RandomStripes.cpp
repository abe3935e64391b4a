/*
 * Builds random colour bands as a plain list of colour indices, and moves such lists into and out
 * of the warp and weft sequences of the document. Generating touches no document; applying a
 * proposal first saves the sequences it replaces in a history the caller owns, and restoring reads
 * them back from there once. Writes fill just the repeat at the head of a sequence, so each path
 * that writes ends by having the document repeat both sequences over their full length. The
 * sequence file takes its data straight from the document and bypasses the history.
 */
#include "assistants/RandomStripes.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "document/DM.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

constexpr std::int32_t SeqSignature = 457;
constexpr std::int32_t SeqVersion = 1;
// Loading accepts this value in the weft list but not in the warp list.
constexpr std::uint8_t StripeNoWeft = 255;  // a pick without weft
// Limits that make no band fit (a colour with many threads and too few
// others to part them) would otherwise restart for ever.
constexpr long StripeMaxRestarts = 200000;

// The whole text between the outer spaces must be a number: " +12 " gives 12, while "12a", "1.5",
// a blank cell or a value too large for an int gives nothing.
std::optional<int> StripeInteger(const std::string& text) {
  const std::size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  const char* first = text.data() + a;
  const char* last = text.data() + b + 1;
  // from_chars takes a minus sign but no plus.
  if (*first == '+') ++first;
  int v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last) return std::nullopt;
  return v;
}

// Keeps the repeat alone, since the rest of the sequence can be rebuilt from it.
void StripeBackupOf(const TByteSequence& seq, std::int32_t repeat, TStripeBackup& backup) {
  const std::int32_t n = std::clamp(repeat, 1, MaxSequenceEntries);
  backup.Held = true;
  backup.Repeat = n;
  backup.Entries.assign(seq.begin(), seq.begin() + n);
}

// An empty list leaves both the sequence and its repeat alone. Entries past the repeat are stale
// until the caller repeats the sequence.
void StripeWrite(TByteSequence& seq, std::int32_t& repeat, const std::vector<std::uint8_t>& entries) {
  if (entries.empty()) return;
  const std::size_t n = std::min(entries.size(), std::size_t(MaxSequenceEntries));
  repeat = std::int32_t(n);
  std::copy_n(entries.begin(), n, seq.begin());
}

}  // namespace

int StripeRandomBetween(int a, int b, const std::function<int(int)>& random) {
  if (a == b) return b;
  // Limits typed the wrong way round or below 1 would never be met by a draw.
  if (a > b || b < 1) return a;
  // Here a is below b, so at least the draw b - 1 ends the loop: limits 3 and 10 draw from 0..9
  // until the result is 3 or more.
  int r = 0;
  do r = random(b);
  while (r < a);
  return r;
}

// Ten rows of blank cells pass, as each counts 10.
bool StripePercentagesComplete(const TStripeSettings& s, int count) {
  long long sum = 0;
  for (int i = 0; i < std::clamp(count, 0, 16); ++i) sum += StripeInteger(s.AmountText[std::size_t(i)]).value_or(10);
  return sum == 100;
}

// Bands are laid one after another, and a choice that leads nowhere discards the whole list and
// starts again instead of backtracking. Apart from an abort, a result with an error carries no
// bands.
TStripeResult GenerateStripes(const TStripeSettings& s, const std::function<int(int)>& random,
                              const std::function<bool()>& aborted) {
  TStripeResult res;
  // At least two colours are needed, or the draw for a colour other than the last would never end.
  const int n = std::clamp(s.Colours, 2, 16);
  // Counted proposals end when each colour's threads are used up, the others when a drawn length
  // is reached. Percent wins when both flags are set.
  const bool counted = s.Percent || s.Fixed;
  const int target = counted ? 0 : StripeRandomBetween(s.RepeatMin, s.RepeatMax, random);
  std::array<int, 16> mn{}, mx{};
  for (std::size_t i = 0; i < 16; ++i) {
    if (s.Custom) {
      const auto a = StripeInteger(s.MinText[i]), b = StripeInteger(s.MaxText[i]);
      if (!a || !b) {
        res.Error = TStripeError::NotAnInteger;
        res.Text = !a ? s.MinText[i] : s.MaxText[i];
        return res;
      }
      mn[i] = *a;
      mx[i] = *b;
    } else {
      mn[i] = s.BandMin;
      mx[i] = s.BandMax;
    }
  }
  std::array<long long, 16> left{};
  // Sets how many threads each colour may still use. Each percentage is taken of its own drawn
  // length: 25 percent of 360 gives 90. The first call can report a share below the minimum band;
  // after a restart such a share is raised to the minimum instead. Without counts the 1000000
  // exceeds the capacity, so no colour runs out.
  const auto threadsLeft = [&](bool report) {
    left.fill(0);
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
      long long v = 1000000;
      // A percentage that is no number is the 10 the completeness check counted.
      if (s.Percent)
        v = (long long)StripeRandomBetween(s.RepeatMin, s.RepeatMax, random) *
            StripeInteger(s.AmountText[i]).value_or(10) / 100;
      else if (s.Fixed)
        v = StripeInteger(s.AmountText[i]).value_or(mx[i]);
      if (v < mn[i]) {
        if (s.Percent && report) {
          res.Error = TStripeError::BelowMin;
          res.Colour = int(i) + 1;
          return false;
        }
        v = mn[i];
      }
      left[i] = v;
    }
    return true;
  };
  if (!threadsLeft(true)) return res;
  // The mirror doubles the bands, so they may fill only half: 2500 entries.
  const std::size_t capacity = std::size_t(s.Symmetry ? StripeProposalCapacity / 2 : StripeProposalCapacity);
  if (counted && std::accumulate(left.begin(), left.begin() + n, 0LL) > (long long)capacity) {
    res.Error = TStripeError::TooLong;
    return res;
  }
  // Without counts the last band is not cut at the target, so the result can run past it by part
  // of a band.
  const auto goOn = [&] {
    if (!counted) return int(res.Bands.size()) < target;
    return std::accumulate(left.begin(), left.begin() + n, 0LL) > 0;
  };
  auto& buf = res.Bands;
  int last = -1;
  long restarts = 0;
  while (goOn()) {
    if (aborted && aborted()) {
      res.Aborted = true;
      break;
    }
    // Two neighbouring bands of one colour would read as a single band, perhaps wider than the
    // maximum.
    int k = 0;
    do k = random(n);
    while (k == last);
    // Drawing a colour that is used up spoils the attempt; no other colour is tried in its place.
    bool restart = left[std::size_t(k)] <= 0;
    long long w = std::max(1, StripeRandomBetween(mn[std::size_t(k)], mx[std::size_t(k)], random));
    // The last band of a colour shrinks to what is left, unless that is below the minimum: 3
    // threads left with a minimum of 5 force a restart.
    if (left[std::size_t(k)] < w) {
      w = std::max(0LL, left[std::size_t(k)]);
      if (w < mn[std::size_t(k)]) restart = true;
    }
    if (buf.size() + std::size_t(w) > capacity) {
      res.Error = TStripeError::TooLong;
      buf.clear();
      return res;
    }
    left[std::size_t(k)] -= w;
    buf.insert(buf.end(), std::size_t(w), std::uint8_t(k));
    last = k;
    // When only this colour has threads left, and more than one band can hold, nothing remains to
    // part its bands.
    if (goOn()) {
      bool othersDone = true;
      for (int j = 0; j < n; ++j)
        if (j != k && left[std::size_t(j)] > 0) othersDone = false;
      if (othersDone && left[std::size_t(k)] > mx[std::size_t(k)]) restart = true;
    }
    // The counts must be refilled along with the emptied list, since the dropped bands had used
    // them. Percentages draw new lengths here.
    if (restart) {
      if (++restarts > StripeMaxRestarts) {
        res.Error = TStripeError::NoFit;
        buf.clear();
        return res;
      }
      buf.clear();
      last = -1;
      threadsLeft(false);
    }
  }
  if (s.Symmetry) buf.insert(buf.end(), buf.rbegin(), buf.rend());
  return res;
}

// Each backup must come before its write, or it would hold the new proposal. The history is one
// step deep: a second proposal on the same side replaces the first one's backup.
void ApplyStripeProposal(TDM& dm, TStripeHistory& history, int kind, const std::vector<std::uint8_t>& warp,
                         const std::vector<std::uint8_t>& weft) {
  auto& d = dm.Doc();
  if (kind == 2) {
    StripeBackupOf(d.WeftSequence, d.WeftRepeat, history.Weft);
    StripeWrite(d.WeftSequence, d.WeftRepeat, weft);
  } else {
    StripeBackupOf(d.WarpSequence, d.WarpRepeat, history.Warp);
    StripeWrite(d.WarpSequence, d.WarpRepeat, warp);
    if (kind == 0) {
      StripeBackupOf(d.WeftSequence, d.WeftRepeat, history.Weft);
      StripeWrite(d.WeftSequence, d.WeftRepeat, weft);
    }
  }
  history.LastProposal = kind;
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  dm.SetModified(true);
}

// Kind 0 meets both conditions below and puts back both sides. Clearing LastProposal makes a
// second call return false.
bool RestoreStripeProposal(TDM& dm, TStripeHistory& history) {
  if (history.LastProposal < 0) return false;
  auto& d = dm.Doc();
  const auto put = [](TByteSequence& seq, std::int32_t& repeat, const TStripeBackup& b) {
    if (!b.Held) return;
    repeat = b.Repeat;
    std::copy(b.Entries.begin(), b.Entries.end(), seq.begin());
  };
  if (history.LastProposal != 2) put(d.WarpSequence, d.WarpRepeat, history.Warp);
  if (history.LastProposal != 1) put(d.WeftSequence, d.WeftRepeat, history.Weft);
  history.LastProposal = -1;
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  return true;
}

// Warp comes before weft, each as a count and one byte per entry of its repeat. Repeats of 4 and 2
// give 8 + 8 + 6 = 22 bytes.
std::vector<std::uint8_t> StripeSequenceFileBytes(const TDM& dm) {
  const auto& d = dm.Doc();
  TBinaryWriter w;
  w.WriteI32(SeqSignature);
  w.WriteI32(SeqVersion);
  const auto write = [&w](const TByteSequence& seq, std::int32_t repeat) {
    const std::int32_t n = std::clamp(repeat, 1, MaxSequenceEntries);
    w.WriteI32(n);
    for (std::int32_t i = 0; i < n; ++i) w.WriteU8(seq[std::size_t(i)]);
  };
  write(d.WarpSequence, d.WarpRepeat);
  write(d.WeftSequence, d.WeftRepeat);
  return w.Take();
}

bool SaveStripeSequenceFile(const TDM& dm, const std::string& path) {
  return WriteFileAtomic(path, StripeSequenceFileBytes(dm));
}

// Both lists are read into local vectors first, so a file that fails halfway leaves the document
// untouched.
TSeqFileResult LoadStripeSequenceFile(TDM& dm, const std::string& path) {
  const auto bytes = ReadFileBytes(path, 1 << 20);
  if (!bytes) return TSeqFileResult::Unreadable;
  std::vector<std::uint8_t> warp, weft;
  try {
    TBinaryReader r(*bytes);
    if (r.ReadI32() != SeqSignature) return TSeqFileResult::NotSequence;
    if (r.ReadI32() > SeqVersion) return TSeqFileResult::Newer;
    // Counts and colours are checked as the fabric reader checks them.
    const auto read = [&r](std::vector<std::uint8_t>& into, bool weftSide) {
      const std::int32_t n = r.ReadI32();
      // Checking the count against the bytes left refuses a false count before memory is taken for
      // it.
      if (n < 1 || n > MaxSequenceEntries || std::uint64_t(n) > r.Remaining()) return false;
      into.resize(std::size_t(n));
      for (auto& v : into) {
        v = r.ReadU8();
        if (v >= MaxColourSlots && !(weftSide && v == StripeNoWeft)) return false;
      }
      return true;
    };
    if (!read(warp, false) || !read(weft, true)) return TSeqFileResult::NotSequence;
  } catch (const EStreamError&) {
    return TSeqFileResult::NotSequence;
  }
  auto& d = dm.Doc();
  StripeWrite(d.WarpSequence, d.WarpRepeat, warp);
  StripeWrite(d.WeftSequence, d.WeftRepeat, weft);
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  dm.SetModified(true);
  return TSeqFileResult::Ok;
}
