/*
 * Turns the picks of a fabric document into the three Dornier loom formats. The build functions
 * compose a whole file in memory: they work out the card length, check it against the format's
 * limit, then code each pick through a TPickView. DoTech and DoStyle share the shaft bytes and the
 * weft field, while DoWeave has its own masks with other limits. The file forms build and save
 * inside RunLoomStep and warn about uncoded wefts only after success. The uncoded flags are set
 * but never cleared, so a caller must start them at false.
 */
#include "production/DornierFiles.h"

#include <algorithm>
#include <cstdio>

#include "document/FabricDocument.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

const char* const WeftNotCodedWarning =
    "The weft feeders of picks without weft and of weft colours 1 to 16 have no agreed code in this loom file: "
    "their weft field was written 0.";

namespace {

// Fills the digits from the right and drops what does not fit: 0x1a2 in two digits gives "a2".
std::string DornierHex(std::uint64_t v, int digits) {
  static const char* hex = "0123456789abcdef";
  std::string s(std::size_t(digits), '0');
  for (int k = digits - 1; k >= 0; --k, v >>= 4) s[std::size_t(k)] = hex[v & 15];
  return s;
}
std::string DornierH2(std::uint64_t v) { return DornierHex(v & 0xFF, 2); }
std::string DornierH4(std::uint64_t v) { return DornierHex(v & 0xFFFF, 4); }
// The bytes of a number from the lowest, two digits each.
std::string DornierLowFirst(std::uint64_t v, int bytes) {
  // 300 is 0x12c, so four bytes give "2c010000".
  std::string s;
  for (int k = 0; k < bytes; ++k, v >>= 8) s += DornierH2(v);
  return s;
}
// The lowest bits set: 5 gives 0x1f. Shifting a 64-bit value by 64 is undefined, hence the
// separate case.
std::uint64_t DornierLowMask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

}  // namespace

std::array<std::uint8_t, 4> DornierShaftBytes(const TFabricDocument& d, std::int64_t pick) {
  TPickView v(d);
  std::array<std::uint8_t, 4> b{};
  // Index s goes to byte s / 8, bit s % 8: index 9 sets 0x02 in the second byte. Stopping at 28
  // keeps the upper half of the last byte free of shafts, so bit 7 can carry the regulator.
  for (int s = 0; s < 28; ++s)
    if (v.RaisedWithin(pick, s)) b[std::size_t(s / 8)] |= std::uint8_t(1u << (s % 8));
  if (pick > 0 && v.Regulator(pick)) b[3] |= 0x80;
  return b;
}

std::uint8_t DornierWeftField(std::uint8_t w, bool& uncoded) {
  // Colour 19 gives 1 << 3, which is 8.
  if (w >= 16 && w <= 23) return std::uint8_t(1u << (w - 16));
  uncoded = true;
  return 0;
}

TDotechFiles BuildDotechFiles(const TFabricDocument& d, const std::string& fileName, bool weftRepeatFlag, bool pegPlanFlag) {
  const std::string name = ExtractFileName(fileName);
  if (name.empty()) throw ERefusedValue("Nom de fichier non valide!");
  // The job list is a blank-separated line: a name with a blank would break it.
  if (name.find_first_of(" \t\r\n") != std::string::npos)
    throw ERefusedValue("The DoTech pattern name must not hold blanks: " + name);
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  // The check comes before the reserve and the loop, whose size depends on R.
  CheckPickCount(R, MaxLoomPicks);
  TPickView v(d);
  TDotechFiles f;
  // A pick line is 25 characters: four shaft bytes with their blanks (12), the weft byte (2), the
  // three zero bytes with blanks (9) and CR LF (2).
  f.Pattern.reserve(std::size_t(R) * 25);
  for (std::int64_t i = 0; i < R; ++i) {
    const auto b = DornierShaftBytes(d, i);
    for (auto x : b) f.Pattern += DornierH2(x) + " ";
    f.Pattern += DornierH2(DornierWeftField(v.Weft(i), f.WeftNotCoded)) + " 00 00 00\r\n";
  }
  // The same three counts go into the Musdat text and the job line, so both describe the pattern
  // alike.
  const std::string counts = std::to_string(R) + " " + std::to_string(d.ShaftCount) + " " + std::to_string(d.WeftColourCount);
  f.Musdat = counts + " 0 0 0";
  for (int k = 0; k < 4; ++k) f.Musdat += "\r\n0 0 0 0 0 0 0 0";
  f.JobLine = Utf8ToAnsi(name) + " " + counts + "\r\n";
  return f;
}

TBytes WriteDoStyle(const TFabricDocument& d, const std::string& fileName, bool& weftNotCoded) {
  const std::int64_t R = LeastCommonMultiple(d.PegPlanPicks, d.WeftRepeat);
  // R itself is stored in 16 bits below, so it is checked before anything is written.
  CheckPickCount(R, MaxPicks16);
  TPickView v(d);
  TBinaryWriter w;
  for (std::uint8_t b : {0x42, 0x23, 0x00, 0x00}) w.WriteU8(b);
  std::string name = BaseNameCut(fileName, 4);
  w.WriteFixedAnsi(Utf8Left(name, 21), 21);
  w.WriteU8(0);
  w.WriteU16(std::uint16_t(R));
  // Eight bytes per pick; the four leading bytes of each record are not counted.
  w.WriteU32(std::uint32_t(8 * R));
  w.WriteU8(std::uint8_t(std::clamp(d.ShaftCount, 0, 255)));
  w.WriteU8(std::uint8_t(std::clamp(d.WeftColourCount, 0, 255)));
  for (int k = 0; k < 3; ++k) w.WriteU8(1);
  // Picks go out in records of up to six: 14 picks make records of 6, 6 and 2, starting at picks
  // 0, 6 and 12.
  for (std::int64_t first = 0; first < R; first += 6) {
    const std::int64_t count = std::min<std::int64_t>(6, R - first);
    w.WriteU8('C');
    // The length covers the 16-bit first pick and the picks, but not the 'C' or itself: 50 for a
    // full record, 18 for two picks.
    w.WriteU8(std::uint8_t(8 * count + 2));
    w.WriteU16(std::uint16_t(first));
    for (std::int64_t i = first; i < first + count; ++i) {
      const auto b = DornierShaftBytes(d, i);
      w.WriteBytes(b.data(), b.size());
      w.WriteU8(DornierWeftField(v.Weft(i), weftNotCoded));
      for (int k = 0; k < 3; ++k) w.WriteU8(0);
    }
  }
  return w.Take();
}

std::string WriteDoWeave(const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag, bool& weftNotCoded) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  // One more than in DoStyle, because the 16-bit field here holds the pick index, at most R - 1; R
  // itself gets four bytes.
  CheckPickCount(R, MaxPicks16 + 1);
  // At most 31 shafts, so that bit 31 of the pick's mask stays free for the regulator.
  const int n = std::clamp(shaftCount, 0, 31);
  const int W = std::clamp(d.WeftColourCount, 0, 255);
  const int D = DensitiesUsed(d);
  TPickView v(d);
  std::string out = "0010 02.30.00\r\n";
  // The masks mark the colours and shafts in use: 4 colours give "0f00", 16 shafts give
  // "ffff0000".
  out += "00440000001a" + DornierLowFirst(std::uint64_t(R), 4) + DornierLowFirst(std::uint64_t(R), 4) + DornierLowFirst(DornierLowMask(std::min(W, 16)), 2) +
         DornierH2(std::uint64_t(W)) + DornierH2(std::uint64_t(n)) + DornierLowFirst(DornierLowMask(n), 4) + "1005ff" + DornierH2(std::uint64_t(D)) +
         "000000000000\r\n";
  for (std::int64_t i = 0; i < R; ++i) {
    std::uint32_t e = 0;
    for (int s = 0; s < n; ++s)
      if (v.Raised(i, s)) e |= 1u << s;
    // Unlike in DornierShaftBytes, the first pick may carry the regulator flag here.
    if (v.Regulator(i)) e |= 0x80000000u;
    const std::uint8_t w = v.Weft(i);
    std::uint32_t low = 0, high = 0;
    // Colour 3 gives low "08", colour 10 gives high "0004". 255 means no weft: both masks stay 0
    // and no warning is due.
    if (w < 8) low = 1u << w;
    else if (w < 16) high = 1u << (w - 8);
    else if (w != 255) weftNotCoded = true;  // beyond the two masks
    out += "0043" + DornierH4(std::uint64_t(i)) + "008" + DornierLowFirst(e, 4) + DornierH2(low) + DornierH4(high) + DornierH2(v.Density(i)) + "00\r\n";
  }
  return out;
}

bool WriteDotechFiles(const std::string& fileName, const std::string& dotechFolder, const TFabricDocument& d,
                      bool weftRepeatFlag, bool pegPlanFlag) {
  bool uncoded = false;
  const bool ok = RunLoomStep([&] {
    const TDotechFiles f = BuildDotechFiles(d, fileName, weftRepeatFlag, pegPlanFlag);
    const std::string root = IncludeTrailingSlash(dotechFolder);
    const std::string musdatFolder = root + "Mus/Musdat/", tmpFolder = root + "TMP/";
    // Checked first, so that a missing folder leaves no pattern file behind.
    for (const auto& folder : {musdatFolder, tmpFolder})
      if (!DirectoryExists(folder)) throw EFileError("The DoTech folder " + folder + " does not exist.");
    const std::string jobList = tmpFolder + "MAKEPAT.TMP";
    std::string jobs;
    if (FileExists(jobList)) {
      auto old = ReadFileText(jobList);
      // An existing list that cannot be read stops the export; going on would replace it and lose
      // its earlier jobs.
      if (!old) throw EFileError("Unable to read the file " + jobList);
      jobs = *old;
    }
    SaveLoomFile(fileName, f.Pattern);
    SaveLoomFile(musdatFolder + ExtractFileName(fileName), f.Musdat);
    // The job list comes last, so an exception from either save above leaves it as it was.
    SaveLoomFile(jobList, jobs + f.JobLine);
    uncoded = f.WeftNotCoded;
  });
  if (ok && uncoded) UI().ShowMessage(WeftNotCodedWarning, TMsgKind::Warning);
  return ok;
}

bool WriteDoStyleFile(const std::string& fileName, const TFabricDocument& d) {
  bool uncoded = false;
  const bool ok = RunLoomStep([&] { SaveLoomFile(fileName, WriteDoStyle(d, fileName, uncoded)); });
  if (ok && uncoded) UI().ShowMessage(WeftNotCodedWarning, TMsgKind::Warning);
  return ok;
}

bool WriteDoWeaveFile(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, bool pegPlanFlag) {
  bool uncoded = false;
  const bool ok = RunLoomStep([&] { SaveLoomFile(fileName, WriteDoWeave(d, weftRepeatFlag, shaftCount, pegPlanFlag, uncoded)); });
  // This format codes colours 0 to 15, which the other two do not, so it needs its own warning
  // text.
  if (ok && uncoded) UI().ShowMessage("Weft colours above 16 have no place in this loom file: their picks were written without weft.", TMsgKind::Warning);
  return ok;
}
