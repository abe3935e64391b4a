/*
 * Turns a jacquard machine into its configuration stream and back. The writer emits the current
 * layout, while the reader follows the version byte at the front and skips what an older file
 * lacks, so both must walk the fields in the same order. The reader fills a copy of the caller's
 * machine and returns it only at the end, so an exception on the way leaves the caller's machine
 * as it was.
 */
#include "production/MachineConfigFile.h"

#include <algorithm>

#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// Caps the hook count at 16,777,216 before it is multiplied by the head count.
constexpr std::int64_t MaxConfigHooks = std::int64_t(1) << 24;

void WriteLengthString(TBinaryWriter& w, const std::string& s) { w.WriteRawString(s); }
std::string ReadLengthString(TBinaryReader& r) { return r.ReadRawString(); }

std::int32_t ReadInRange(TBinaryReader& r, std::int32_t low, std::int32_t high, const char* what) {
  // Taken before the read, so the message names the first byte of the bad value and not the byte
  // after it.
  const std::uint64_t at = r.Position();
  const std::int32_t v = r.ReadI32();
  if (v < low || v > high)
    throw ERefusedValue(std::string("The machine configuration holds an impossible ") + what + " (" + std::to_string(v) +
                        ") at byte " + std::to_string(at));
  return v;
}

// A weave stored as a whole .bmp file image: its own header gives its size.
std::shared_ptr<TDibImage> ReadWeaveImage(TBinaryReader& r) {
  const std::uint64_t start = r.Position();
  const auto head = r.ReadSpan(14);
  // Bytes 2 to 5 hold the file size, lowest byte first: 36 04 00 00 in hex gives 0x436, or 1078
  // bytes.
  const std::uint32_t size = std::uint32_t(head[2]) | std::uint32_t(head[3]) << 8 | std::uint32_t(head[4]) << 16 |
                             std::uint32_t(head[5]) << 24;
  if (head[0] != 'B' || head[1] != 'M' || size < 14 + 40) throw EStreamError("Bad selvedge weave picture", start);
  // Back to the first byte, because the decoder needs the 14 header bytes too. Reading size bytes
  // then leaves the stream just behind the picture, at the flag of the next weave.
  r.Seek(start);
  const auto image = r.ReadSpan(size);
  auto weave = std::make_shared<TDibImage>();
  // The pixel count is multiplied in 64 bits, so large sides cannot overflow and slip under the
  // limit.
  if (!weave->LoadFromBitmap(image) || weave->GetWidth() < 1 || weave->GetHeight() < 1 ||
      std::uint64_t(weave->GetWidth()) * std::uint64_t(weave->GetHeight()) > MaxFilePicturePixels)
    throw EStreamError("Bad selvedge weave picture", start);
  return weave;
}

}  // namespace

TBytes WriteMachineConfig(const TJacquardMachine& m) {
  TBinaryWriter w;
  w.WriteU8(MachineConfigVersion);
  w.WriteI32(m.HookCount);
  w.WriteI32(m.HeadCount);
  w.WriteI32(m.MachineType);
  w.WriteI32(m.HookGridDepth);
  w.WriteI32(m.LoomConfiguration);
  for (std::int32_t mode : m.LoomModes) w.WriteI32(mode);
  w.WriteBool(m.SelvedgesFromRegulator);
  // The table as many entries as the header says, whatever its length in memory.
  const std::size_t n = std::size_t(std::max(m.HookCount, 0)) * std::size_t(std::max(m.HeadCount, 0));
  // Two heads of 1000 hooks give 2000 bytes: a shorter table is filled up with HookUnused and a
  // longer one is cut. The reader computes the same product and finds no length in the stream.
  for (std::size_t i = 0; i < n; ++i) w.WriteU8(i < m.HookTypes.size() ? m.HookTypes[i] : HookUnused);
  w.WriteI32(m.TieUpMode);
  WriteLengthString(w, m.CustomTieUpText);
  for (int k = 1; k <= 8; ++k) {
    std::vector<std::uint8_t> bmp;
    // A weave that is not loaded or cannot be saved becomes a single 0 byte, so the reader still
    // finds eight slots.
    if (m.SelvedgeWeaveLoaded(k) && m.SelvedgeWeaves[std::size_t(k - 1)]->SaveToBitmap(bmp)) {
      w.WriteU8(1);
      w.WriteBytes(bmp);
    } else {
      w.WriteU8(0);
    }
  }
  w.WriteBool(m.FunctionsOnRight);
  w.WriteBool(m.VirtualFunctions);
  w.WriteBool(m.NetworkExport);
  WriteLengthString(w, m.ControllerAddress);
  for (std::uint8_t f : m.CardExportFlags) w.WriteU8(f);
  for (int r = 0; r < FunctionTableRows; ++r)
    for (int c = 0; c < FunctionTableColumns; ++c) w.WriteU8(m.MachineFunctionTable[std::size_t(FunctionTableIndex(c, r))]);
  return w.Take();
}

TJacquardMachine ParseMachineConfig(std::span<const std::uint8_t> bytes, const TJacquardMachine& current) {
  TBinaryReader r(bytes);
  TJacquardMachine m = current;
  const int v = r.ReadU8();
  if (v < 1) throw ERefusedValue("The machine configuration has no version");
  m.HookCount = ReadInRange(r, 1, std::int32_t(MaxConfigHooks), "hook count");
  m.HeadCount = ReadInRange(r, 1, MaxHeadCount, "head count");
  // Files before version 7 number the types one lower: a stored 0 becomes 1, and the highest index
  // stays on the last type.
  std::int32_t type = ReadInRange(r, 0, MachineTypeCount - 1, "machine type");
  // JC6 took index 0 in version 7.
  if (v < 7) type = std::min(type + 1, MachineTypeCount - 1);
  m.MachineType = type;
  m.HookGridDepth = ReadInRange(r, 1, MaxHookGridDepth, "grid depth");
  // Has to follow the renumbering above, since it tests the current type number and overrides the
  // depth just read.
  if (m.MachineType == mtJC6 || m.MachineType == mtJC5) m.HookGridDepth = 16;
  m.LoomConfiguration = ReadInRange(r, 0, LoomConfigurationCount - 1, "loom configuration");
  // Older files reset the loom modes and the regulator flag instead of keeping those of current.
  if (v < 9) m.LoomModes.fill(0);
  else
    for (auto& mode : m.LoomModes) mode = ReadInRange(r, 0, 1, "loom mode");
  m.SelvedgesFromRegulator = v < 10 ? false : r.ReadU8() != 0;

  const std::size_t n = std::size_t(m.HookCount) * std::size_t(m.HeadCount);
  // Checked before the table is allocated, so a damaged count cannot ask for more memory than the
  // file has bytes left.
  if (n > r.Remaining()) throw EStreamError("The hook table ends early", r.Size());
  m.HookTypes.assign(n, HookUnused);
  m.HooksInUse = m.HookCount;
  // Starting on the last distributor makes the first old code 2 wrap to HookFirstDistributor;
  // later ones count up and wrap again after the last.
  std::uint8_t distributor = HookLastDistributor;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t code = r.ReadU8();
    // The codes of files before numbered selvedge weaves and distributors.
    if (code == 1) code = 11;
    else if (code == 2) code = distributor = distributor >= HookLastDistributor ? HookFirstDistributor : std::uint8_t(distributor + 1);
    m.HookTypes[i] = code;
  }
  // This position is not in the file and comes from current, so it may lie beyond a smaller new
  // table.
  if (m.LastPaintedHook >= m.TotalHooks()) m.LastPaintedHook = 0;

  if (v > 1) {
    const std::int32_t mode = r.ReadI32();
    // An unknown mode is skipped and the mode of current stays; its four bytes are consumed either
    // way.
    if (mode >= tuStraight && mode <= tuCustom) m.TieUpMode = mode;
    m.CustomTieUpText = ReadLengthString(r);
    for (auto& weave : m.SelvedgeWeaves)
      if (r.ReadU8() == 1) weave = ReadWeaveImage(r);
    m.FunctionsOnRight = v > 2 && r.ReadU8() == 1;
    m.VirtualFunctions = v > 3 && r.ReadU8() != 0;
    if (v < 5) {
      m.NetworkExport = false;
      m.ControllerAddress = DefaultControllerAddress;
    } else {
      m.NetworkExport = r.ReadU8() != 0;
      m.ControllerAddress = ReadLengthString(r);
    }
    // The first flag is read from version 6 on and the other three from version 7; older files set
    // them to 0.
    m.CardExportFlags[0] = v < 6 ? 0 : r.ReadU8();
    for (int k = 1; k < 4; ++k) m.CardExportFlags[std::size_t(k)] = v < 7 ? 0 : r.ReadU8();
    if (v > 10)
      for (int row = 0; row < FunctionTableRows; ++row)
        for (int c = 0; c < FunctionTableColumns; ++c)
          m.MachineFunctionTable[std::size_t(FunctionTableIndex(c, row))] = r.ReadU8();
  } else {
    m.TieUpMode = tuStraight;
    m.CustomTieUpText.clear();
  }
  return m;
}

void SaveMachineConfigFile(const std::string& path, const TJacquardMachine& m) {
  if (!WriteFileAtomic(path, WriteMachineConfig(m))) throw EFileError(LastWriteError());
}

void ReadMachineConfigFile(const std::string& path, TJacquardMachine& m) {
  const auto bytes = ReadFileBytes(path, std::uint64_t(1) << 28);
  if (!bytes) throw EFileError("Unable to open " + path);
  // The assignment runs only once parsing has returned, so a damaged file leaves m unchanged.
  m = ParseMachineConfig(*bytes, m);
}
