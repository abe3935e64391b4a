// The harness-code file of a dobby fabric: writing it, naming it after the
// fabric's code, and comparing the open fabric with a stored one.
#include "document/Checksum.h"
#include "document/DM.h"
#include "document/HarnessCode.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Both limits are allowed values. The checked counts serve as loop limits over the document's
// arrays, so a bad one has to throw before the loops start.
std::int32_t CheckedCount(std::int32_t v, std::int32_t low, std::int32_t high, const char* what) {
  if (v < low || v > high) throw ERefusedValue(std::string("harness code: ") + what + " out of range: " + std::to_string(v));
  return v;
}

// Saving and comparing both build the body here, which is what makes their checksums comparable.
TBytes BuildBody(const TDM& dm) {
  TBinaryWriter w;
  dm.WriteHarnessBody(w);
  return w.Take();
}

}  // namespace

// All counts are checked before the first byte is written. The order and width of the fields enter
// the checksum, so changing either makes stored files count as different.
void TDM::WriteHarnessBody(TBinaryWriter& w) const {
  const auto& d = Doc();
  std::int32_t left = CheckedCount(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds, "left selvedge");
  std::int32_t right = CheckedCount(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds, "right selvedge");
  std::int32_t drafting = CheckedCount(d.DraftingRepeat, 1, MaxSequenceEntries, "drafting repeat");
  std::int32_t denting = CheckedCount(d.DentingRepeat, 1, MaxSequenceEntries, "denting repeat");
  w.WriteI32(d.ShaftCount);
  w.WriteI32(d.TotalEnds);
  w.WriteI32(left);
  w.WriteI32(right);
  w.WriteI32(drafting);
  w.WriteI32(denting);
  w.WriteExtended(d.ReedNumber);
  for (std::int32_t i = 0; i < drafting; ++i) w.WriteI32(d.Drafting[i]);
  for (std::int32_t i = 0; i < denting; ++i) w.WriteU8(d.Denting[i]);
  // Runs over the drafting repeat, not the denting repeat, as miss dents are kept by end.
  for (std::int32_t i = 0; i < drafting; ++i) w.WriteI32(d.MissDents[i]);
  for (std::int32_t i = 0; i < left; ++i) w.WriteI32(d.LeftSelvedgeDrafting[i]);
  for (std::int32_t i = 0; i < left; ++i) w.WriteU8(d.LeftSelvedgeDenting[i]);
  for (std::int32_t i = 0; i < right; ++i) w.WriteI32(d.RightSelvedgeDrafting[i]);
  for (std::int32_t i = 0; i < right; ++i) w.WriteU8(d.RightSelvedgeDenting[i]);
}

std::string TDM::HarnessFileName() const {
  // The code is typed by the user: it names a file in the folder, never a path.
  std::string code = SanitizeFileName(ArticleText1StarsToX());
  std::string folder = Settings.HarnessFolder.empty() ? std::string() : IncludeTrailingSlash(Settings.HarnessFolder);
  return folder + code + ".hns";
}

// An empty name gives a message and false, but a failed write throws; SaveFabricFile relies on the
// exception. Version and checksum, 4 bytes each, precede the body.
bool TDM::SaveHarnessFile(const std::string& fileName) const {
  if (fileName.empty()) {
    UI().ShowMessage("nom de fichier vide");
    return false;
  }
  TBytes body = BuildBody(*this);
  TBinaryWriter w;
  w.WriteI32(HarnessFileVersion);
  w.WriteU32(HarnessChecksum(body));
  w.WriteBytes(body);
  if (!WriteFileAtomic(fileName, w.Bytes())) throw EFileError("Cannot write " + fileName);
  return true;
}

bool TDM::HarnessFileMatches(const std::string& fileName) const {
  auto bytes = ReadFileBytes(fileName);
  if (!bytes) throw EFileError("Cannot open " + fileName);
  // Too short for version and checksum: it counts as a different file, not as an error.
  if (bytes->size() < 8) return false;
  TBinaryReader r(*bytes);
  r.ReadI32();  // version, not tested
  std::uint32_t stored = r.ReadU32();
  // Only the stored checksum is compared; the body in the file is not read.
  return HarnessChecksum(BuildBody(*this)) == stored;
}
