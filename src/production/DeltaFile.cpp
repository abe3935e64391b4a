/*
 * Translates the drafting notation into a Delta loom file of fixed size. BuildDeltaFile reads the
 * notation text once, collecting a 16-bit entry per end and records for the repeat groups, then
 * lays both behind a header of space-padded text fields. Whatever does not fit the format throws
 * ERefusedValue while the image is being built, before WriteDeltaFile saves anything.
 */
#include "production/DeltaFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "document/DM.h"
#include "platform/Errors.h"
#include "production/LoomFileOutput.h"
#include "reports/NotationTexts.h"
#include "reports/ReportUserFunctions.h"

namespace {

// First and Last are entry numbers from 1, both inclusive; Times is how often that stretch is
// taken.
struct TDeltaGroupRecord {
  std::uint16_t First = 0, Last = 0, Times = 0;
};

// Pads with spaces and cuts text that is too long, so a field never spills into its neighbour. The
// caller must keep at + width within b.
void DeltaField(TBytes& b, std::size_t at, std::size_t width, const std::string& text) {
  for (std::size_t k = 0; k < width; ++k) b[at + k] = k < text.size() ? std::uint8_t(text[k]) : std::uint8_t(' ');
}

// Two decimals at most, without trailing zeros, with a point.
std::string DeltaDecimal(long double v) {
  if (!std::isfinite(double(v))) v = 0;
  char text[64];
  // 33.456 gives "33.46", 12.5 gives "12.5" and 34 gives "34".
  std::snprintf(text, sizeof text, "%.2f", double(std::nearbyint(v * 100) / 100));
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

void DeltaPut16(TBytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

}  // namespace

// Puts the prefix on the name and leaves the folder alone: "/out/A12.dat" becomes
// "/out/PROG0A12.dat".
std::string DeltaFileName(const std::string& chosen) {
  const std::filesystem::path p(chosen);
  const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
  return folder + "PROG0" + p.filename().string();
}

TBytes BuildDeltaFile(TDM& dm, const std::string& fileName, const TDeltaOptions& options) {
  const auto& d = dm.Doc();
  const TDraftingNotation n = BuildDraftingNotation(dm, d.TotalEnds, true, false, true, true);
  std::vector<std::uint16_t> entries;
  std::vector<TDeltaGroupRecord> groups;
  // Entries are numbered from 1 in the order of the file; every entry lies
  // in one record, the stretches around the groups taken once.
  std::int64_t buffer = 0, pendingEmpty = 0, groupRepeat = 0;
  // covered is the last entry already in a record, so the next plain stretch starts at covered +
  // 1. previousDent tells whether an end enters a new dent.
  std::int32_t groupFirst = 0, covered = 0, previousDent = -1;
  bool inGroup = false;
  const auto addRecord = [&](std::int32_t first, std::int32_t last, std::int64_t times) {
    // An empty stretch makes no record, as when a group starts at entry 1 or directly follows
    // another.
    if (last < first) return;
    if (groups.size() >= std::size_t(DeltaMaxGroups))
      throw ERefusedValue("The drafting needs more than " + std::to_string(DeltaMaxGroups) +
                          " repeat groups: it does not fit a Delta file");
    // The lower bound turns a group without a number before its bracket, read as 0, into one taken
    // once.
    groups.push_back({std::uint16_t(first), std::uint16_t(last), std::uint16_t(std::clamp<std::int64_t>(times, 1, 65535))});
    covered = last;
  };
  const std::string& t = n.Text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing; addRecord later limits the repeat to
      // 65535.
      buffer = std::min<std::int64_t>(buffer * 10 + (c - '0'), 1 << 30);
    } else if (c == '(') {
      if (inGroup)
        throw ERefusedValue("Les sous parentheses n'étant pas gérées par la machine, le fichier ne sera pas exporté !");
      inGroup = true;
      groupRepeat = buffer;
      groupFirst = std::int32_t(entries.size()) + 1;
      buffer = 0;
    } else if (c == '<') {
      const std::size_t close = t.find('>', i);
      if (close == std::string::npos) break;
      const std::int32_t k = ParseDraftingIndexToken(t.substr(i, close - i + 1));
      i = close;
      // A negative index makes no entry: the number before it is held back and added to the dent
      // step of the next end.
      if (k < 0) {
        pendingEmpty = buffer;
      } else {
        if (entries.size() >= std::size_t(DeltaMaxEntries))
          throw ERefusedValue("The drafting needs more than " + std::to_string(DeltaMaxEntries) +
                              " entries: it does not fit a Delta file");
        // The index is checked against Shafts alone, so Colours and DentValues, unless empty, must
        // be at least as long.
        const std::size_t at = std::size_t(k) < n.Shafts.size() ? std::size_t(k) : 0;
        const std::int32_t shaft = n.Shafts.empty() ? 0 : n.Shafts[at];
        const std::int32_t colour = n.Colours.empty() ? 0 : n.Colours[at];
        const std::int32_t dent = n.DentValues.empty() ? 0 : n.DentValues[at];
        const bool otherBeam = colour >= 0 && colour < std::int32_t(d.WarpBeams.size()) && d.WarpBeams[std::size_t(colour)] != 0;
        // The first end always moves on by one dent, an end in the same dent as the one before by
        // 0. A new dent after 2 empty ones gives 3.
        const std::int64_t step = (entries.empty() || dent != previousDent ? 1 : 0) + pendingEmpty;
        previousDent = dent;
        pendingEmpty = 0;
        // The shaft and the dent step have six bits each: a larger one would thread another warp.
        if (shaft + 1 > 0x3F)
          throw ERefusedValue("End " + std::to_string(entries.size() + 1) + " is drawn on shaft " + std::to_string(shaft + 1) +
                              ": a Delta file takes shafts 1 to 63");
        if (step > 0x3F)
          throw ERefusedValue("End " + std::to_string(entries.size() + 1) + " moves the reed on by " + std::to_string(step) +
                              " dents: a Delta file takes at most 63");
        // The low six bits carry the number, the top two a mark. Shaft index 4 gives 5 + 0x40 =
        // 0x45; a step of 1 gives 0x41, or 0x81 on another beam. The entry 0x4145 is stored as 45
        // 41.
        const std::uint8_t first = std::uint8_t(std::max(shaft + 1, 0) + 0x40);
        const std::uint8_t second = std::uint8_t(std::max<std::int64_t>(step, 0) + (otherBeam ? 0x80 : 0x40));
        entries.push_back(std::uint16_t(first | second << 8));
      }
      buffer = 0;
    } else if (c == ')') {
      if (!inGroup) continue;
      inGroup = false;
      // The plain stretch before the group must be recorded first, because addRecord moves covered
      // on. Entries 1 to 4 plain, 5 to 8 taken 10 times and 9 to 10 plain give (1,4,1), (5,8,10)
      // and, after the loop, (9,10,1).
      addRecord(covered + 1, groupFirst - 1, 1);
      addRecord(groupFirst, std::int32_t(entries.size()), groupRepeat);
      buffer = 0;
    }
  }
  addRecord(covered + 1, std::int32_t(entries.size()), 1);

  // Zero-filled at full size: bytes that no later line writes, such as 209 to 212 and the unused
  // table places, stay 0.
  TBytes b(std::size_t(DeltaFileBytes), 0);
  std::string program = std::filesystem::path(fileName).filename().string();
  // Takes the extension off by length: "PROG0A12.dat" gives "PROG0A12".
  program = program.size() > 4 ? program.substr(0, program.size() - 4) : std::string();
  const auto nm = GetWarpMediumNm(dm);
  const std::string meanNm = DeltaDecimal(nm ? *nm : 0);
  const long double reed = d.ReedNumber * 10;
  // A reed of 12.5 is written as 125. The range test comes before the cast, which is undefined for
  // values an integer cannot hold.
  const std::int64_t reedTenths = std::isfinite(double(reed)) && std::fabs(double(reed)) < 1e9 ? std::int64_t(std::nearbyint(reed)) : 0;
  DeltaField(b, 0, 20, program);
  DeltaField(b, 20, 1, options.DoubleHeddles ? "1" : "0");
  DeltaField(b, 21, 4, options.MaxSpeed);
  DeltaField(b, 25, 1, "0");
  // Two identical blocks of 19 bytes, 26 to 44 and 45 to 63.
  for (std::size_t at : {26u, 45u}) {
    DeltaField(b, at, 10, meanNm);
    DeltaField(b, at + 10, 1, "0");
    DeltaField(b, at + 11, 4, "12k");
    DeltaField(b, at + 15, 3, options.ShaftAdvance);
    DeltaField(b, at + 18, 1, std::to_string(std::clamp(options.LeaseControl, 0, 2)));
  }
  DeltaField(b, 64, 4, std::to_string(reedTenths));
  DeltaField(b, 68, 1, "0");
  DeltaField(b, 69, 3, "000");
  DeltaField(b, 72, 3, std::to_string(d.ShaftCount));
  DeltaField(b, 75, 3, "0");
  DeltaField(b, 78, 1, std::to_string(std::clamp(options.SelvedgePosition, 0, 1)));
  DeltaField(b, 79, 20, options.DropWire1);
  DeltaField(b, 99, 20, options.DropWire2);
  DeltaField(b, 119, 70, "Exported by " + options.UserName + " with ZA-Zavuv Summit");
  DeltaField(b, 189, 20, options.WebAddress);
  DeltaField(b, 213, 3, std::to_string(groups.size()));
  DeltaField(b, 216, 5, std::to_string(entries.size()));
  DeltaField(b, 221, 9, "");
  for (std::size_t e = 0; e < entries.size(); ++e) DeltaPut16(b, DeltaHeaderBytes + 2 * e, entries[e]);
  // The group table comes after room for the maximum number of entries, so its place does not
  // depend on how many are used. Each record takes 8 bytes, of which bytes 4 and 5 stay 0.
  const std::size_t groupsAt = DeltaHeaderBytes + 2 * DeltaMaxEntries;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    DeltaPut16(b, groupsAt + 8 * g, groups[g].First);
    DeltaPut16(b, groupsAt + 8 * g + 2, groups[g].Last);
    DeltaPut16(b, groupsAt + 8 * g + 6, groups[g].Times);
  }
  return b;
}

bool WriteDeltaFile(const std::string& chosen, TDM& dm, const TDeltaOptions& options) {
  return RunLoomStep([&] {
    const std::string file = DeltaFileName(chosen);
    // The prefixed name goes to the builder too, so the program field in the header matches the
    // file on disk.
    SaveLoomFile(file, BuildDeltaFile(dm, file, options));
  });
}
