#include "production/MuloadFiles.h"

#include <algorithm>

#include "document/FabricDocument.h"
#include "platform/Errors.h"
#include "platform/TextCodec.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

namespace {
void MuloadPutBE32(TBinaryWriter& w, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) w.WriteU8(std::uint8_t(v >> s));
}
void MuloadPutBE16(TBinaryWriter& w, std::uint16_t v) {
  w.WriteU8(std::uint8_t(v >> 8));
  w.WriteU8(std::uint8_t(v));
}
// Hook bytes of shafts 1 to n, wrapping over the fabric's shafts; bit b of byte k is hook 8k + b + 1.
std::uint32_t MuloadShaftHooks(const TPickView& v, std::int64_t pick, int n) {
  std::uint32_t hooks = 0;
  for (int s = 0; s < n; ++s)
    if (v.Raised(pick, s)) hooks |= 1u << s;
  return hooks;
}
}  // namespace

TBytes WriteMuloadUpt(const TFabricDocument& d, int shaftCount) {
  const std::int64_t P = std::max(d.PegPlanPicks, 1);
  CheckPickCount(P, MaxLoomPicks);
  TPickView v(d);
  const int n = std::clamp(shaftCount, 0, 32);
  TBinaryWriter w;
  MuloadPutBE32(w, std::uint32_t(20 + 4 * P));
  for (std::uint8_t b : {0x20, 0x14, 0x01, 0x00, 0, 0, 0, 0}) w.WriteU8(b);
  MuloadPutBE32(w, 32);
  MuloadPutBE32(w, std::uint32_t(P));
  MuloadPutBE16(w, 4);
  w.WriteU8(0x01);
  w.WriteU8(0x33);
  for (int k = 0; k < 8; ++k) w.WriteU8(0);
  w.WriteU8(0x01);
  w.WriteU8(0x00);
  for (std::int64_t i = 0; i < P; ++i) w.WriteU32(MuloadShaftHooks(v, i, n));
  return w.Take();
}

TBytes WriteBonasEp(const TFabricDocument& d, const std::string& fileName, int shaftCount) {
  const std::int64_t P = std::max(d.PegPlanPicks, 1);
  // The document's peg plan never reaches the size at which a card is split over several files.
  CheckPickCount(P, MaxEpPicks);
  TPickView v(d);
  const int n = std::clamp(shaftCount, 0, 32);
  TBinaryWriter w;
  w.WriteU16(0);  // block count, set below
  w.WriteU8(0);
  w.WriteU16(std::uint16_t(P));
  w.WriteU8(0);
  const std::string name = Utf8ToAnsi(BaseNameCut(fileName, 3));
  w.WriteU8(std::uint8_t(std::min<std::size_t>(name.size(), 8)));
  w.WriteFixedAnsi(AnsiToUtf8(name.substr(0, std::min<std::size_t>(name.size(), 7))), 7);
  w.WriteU8(0);
  w.WriteU8(4);
  w.WriteU16(0);
  for (int k = 0; k < 6; ++k) w.WriteU8(0);
  for (int k = 0; k < 3; ++k) w.WriteU16(0);
  w.WriteU8(0);
  w.WriteU8(4);
  w.WriteU16(32);
  for (std::int64_t i = 0; i < P; ++i) {
    w.WriteU32(0);
    w.WriteU32(MuloadShaftHooks(v, i, n));
  }
  // Padded with $FF to the next 4096 bytes counted from offset 2 (a whole block when already there).
  TBytes out = w.Take();
  const std::size_t used = out.size() - 2;
  out.insert(out.end(), 4096 - used % 4096, 0xFF);
  const std::size_t blocks = (out.size() - 2) / 4096;
  out[0] = std::uint8_t(blocks & 0xFF);
  out[1] = std::uint8_t(blocks >> 8);
  out.insert(out.end(), 1022, 0);
  return out;
}

bool WriteMuloadUptFile(const std::string& fileName, const TFabricDocument& d, int shaftCount) {
  return RunLoomStep([&] { SaveLoomFile(fileName, WriteMuloadUpt(d, shaftCount)); });
}

bool WriteBonasEpFiles(const std::string& fileName, const TFabricDocument& d, int shaftCount) {
  return RunLoomStep([&] { SaveLoomFile(fileName, WriteBonasEp(d, fileName, shaftCount)); });
}
