/*
 * Converts between a fabric document and Stäubli card records of five bytes per pick, and between
 * those records and the bytes of a DB1 file. On the way out the pick count and the shared bits are
 * checked before the records are built and the file's tail is added; on the way in the bytes are
 * parsed completely before the document is touched. Bytes 0 to 2 hold shafts 1 to 24, byte 4 the
 * selectors 0 to 7, and byte 3 is shared by signals that depend on the loom type. Weft colours
 * become selectors through a mixer state that moves on with each use, so picks must be visited
 * once and in order.
 */
#include "production/StaubliCard.h"

#include <algorithm>

#include "document/DM.h"
#include "imaging/ZBitmap.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"

// Reads the selector sequence of colour c from row 15 - c, columns 1 to 16, up to the first value
// above 15. Column 0 is not used, hence the width of at least 17. Without a usable mixer image
// each colour is its own selector.
TMixerState::TMixerState(const TFabricDocument& d) {
  const TZBitmap* mixer = d.MixerImage.get();
  const bool usable = mixer && mixer->Allocated() && mixer->Width() >= 17 && mixer->Height() >= 16 && mixer->BytesPerPixel() == 1;
  for (int c = 0; c < 16; ++c) {
    auto& s = seq_[std::size_t(c)];
    if (!usable) {
      s.push_back(std::uint8_t(c));
      continue;
    }
    for (int x = 1; x <= 16; ++x) {
      const std::uint8_t v = mixer->GetByte(x, 15 - c);
      if (v > 15) break;
      s.push_back(v);
    }
  }
}

// Gives the colour's current selector and steps on, starting again at the end: the sequence 2, 5
// yields 2, 5, 2. A result of -1 moves nothing.
int TMixerState::NextSelector(int colour) {
  // Colours above 15 have no mixer row; an empty sequence gives no selector.
  if (colour < 0 || colour >= 16) return -1;
  const auto& s = seq_[std::size_t(colour)];
  if (s.empty()) return -1;
  auto& p = pos_[std::size_t(colour)];
  const int k = s[p];
  p = (p + 1) % s.size();
  return k;
}

TStaubliCard BuildStaubliCard(const TFabricDocument& d, std::int64_t picks, int loomType, int shaftCount) {
  TPickView v(d);
  TMixerState mixer(d);
  // 28 shafts are the most a record holds: shaft index 27 falls on byte 3, bit 3, and the next
  // bits have other uses.
  const int n = std::clamp(shaftCount, 0, 28);
  TStaubliCard card(std::size_t(std::max<std::int64_t>(picks, 0)));
  for (std::int64_t i = 0; i < picks; ++i) {
    auto& r = card[std::size_t(i)];
    r.fill(0);
    for (int s = 0; s < n; ++s)
      if (v.Raised(i, s)) r[std::size_t(s / 8)] |= std::uint8_t(1u << (s % 8));
    if (v.Regulator(i)) r[3] |= loomType == StaubliZax ? 0x02 : 0x80;
    const std::uint8_t w = v.Weft(i);
    // 255 is a pick without weft. The mixer isn't asked, so the colour sequences don't move on;
    // only the Zax record marks such a pick.
    if (w == 255) {
      if (loomType == StaubliZax) r[3] |= 0x01;
    } else if (int k = mixer.NextSelector(w); k >= 0) {
      // Selector 3 sets bit 3 of byte 4, selector 10 sets bit 2 of byte 3.
      if (k < 8) r[4] |= std::uint8_t(1u << k);
      else r[3] |= std::uint8_t(1u << (k - 8));
    }
    const std::uint8_t density = v.Density(i);
    if (loomType == StaubliZax && density < 8) {
      // The three density bits are spread over two bytes: density 6 sets 0x80 in byte 4 and 0x80
      // in byte 3.
      if (density & 1) r[4] |= 0x40;
      if (density & 2) r[4] |= 0x80;
      if (density & 4) r[3] |= 0x80;
    } else if (loomType == StaubliFast) {
      if (density == 1 || density == 3) r[3] |= 0x20;
      if (density == 2 || density == 3) r[3] |= 0x10;
    }
  }
  return card;
}

// Writes the card into the document as a 24-shaft peg plan. The pick count is checked before
// anything changes, so a refused card leaves the document as it was.
void ApplyStaubliCard(TDM& dm, const TStaubliCard& card, int loomType) {
  const std::int64_t picks = std::int64_t(card.size());
  if (picks < 1 || picks > MaxStaubliCardPicks)
    throw ERefusedValue("A card holds 1 to " + std::to_string(MaxStaubliCardPicks) + " picks.");
  const auto R = std::int32_t(picks);
  auto& d = dm.Doc();
  d.ShaftCount = 24;
  d.PegPlanPicks = R;
  d.WeftRepeat = R;
  d.DensityRepeat = R;
  d.RegulatorRepeat = 2 * R;
  ResizeMatrix(d.PegPlan, R, 24, 1);
  for (std::int32_t i = 0; i < R; ++i) {
    const auto& r = card[std::size_t(i)];
    // The peg plan gets the inverse of the card bit: a raised shaft is stored as 0.
    for (int s = 0; s < 24; ++s) d.PegPlan[std::size_t(i)][std::size_t(s)] = (r[std::size_t(s / 8)] >> (s % 8)) & 1 ? 0 : 1;
    // A pick without a selector keeps the weft it had.
    for (int k = 0; k < 8; ++k)
      if (r[4] & (1u << k)) {
        // The lowest selector bit that is set wins.
        d.WeftSequence[std::size_t(i)] = std::uint8_t(k);
        break;
      }
    if (loomType == StaubliZax) {
      d.RegulatorSequence[std::size_t(i)] = (r[3] >> 1) & 1;
      // Comes after the selector loop, so the mark for no weft overrides a selector in the same
      // record.
      if (r[3] & 0x01) d.WeftSequence[std::size_t(i)] = 255;
      // Collects the bits that BuildStaubliCard spread out: both 0x80 bits set and 0x40 clear give
      // 4 + 2 = 6.
      d.DensitySequence[std::size_t(i)] = std::uint8_t(4 * ((r[3] >> 7) & 1) + 2 * ((r[4] >> 7) & 1) + ((r[4] >> 6) & 1));
    } else {
      d.RegulatorSequence[std::size_t(i)] = (r[3] >> 7) & 1;
      if (loomType == StaubliFast) d.DensitySequence[std::size_t(i)] = std::uint8_t(2 * ((r[3] >> 4) & 1) + ((r[3] >> 5) & 1));
    }
  }
  // The regulator repeat is twice the card, and its second half is the inverse of the first: 1, 0,
  // 0 continues with 0, 1, 1.
  for (std::int32_t i = 0; i < R; ++i)
    d.RegulatorSequence[std::size_t(R + i)] = std::uint8_t(1 - d.RegulatorSequence[std::size_t(i)]);
  dm.RepeatWeftSequence();
  dm.RepeatRegulator();
  dm.RepeatDensityPattern();
  // The colour count can grow to cover the colours in use but is never lowered.
  dm.SetWeftColourCount(std::max(d.WeftColourCount, dm.CountWeftColoursUsed()));
  dm.ComposeWeaveMatrix();
  dm.SetModified(true);
}

void CheckStaubliShafts(const TFabricDocument& d, std::int64_t picks, int loomType, int shaftCount) {
  // Byte 3 is shared by selectors 8 to 15, shafts 25 to 28 and the loom
  // type's signals: a record where two of them meet would weave another fabric.
  const int extra = std::clamp(shaftCount, 0, 28) - 24;
  if (extra > 0 && loomType == StaubliZax) throw ERefusedValue(LangText("DB1ZaxShaftLimit"));
  // The bits of byte 3 that extra shafts occupy: 26 shafts give extra = 2 and 0x03. The next line
  // adds the signal bits that BuildStaubliCard sets for the loom type, so the two must be changed
  // together.
  std::uint8_t taken = extra > 0 ? std::uint8_t((1u << extra) - 1) : 0;
  taken |= loomType == StaubliZax ? 0x83 : loomType == StaubliFast ? 0xB0 : 0x80;
  TPickView v(d);
  // A fresh mixer stepped through the same picks meets the same selectors as the one in
  // BuildStaubliCard.
  TMixerState mixer(d);
  for (std::int64_t i = 0; i < picks; ++i)
    if (const std::uint8_t w = v.Weft(i); w != 255)
      if (const int k = mixer.NextSelector(w); k >= 8 && (taken >> (k - 8) & 1))
        throw ERefusedValue(LangText("DB1SelectorBitTaken") + std::to_string(k));
}

// Produces 5 bytes per pick, eight zero bytes and the pick count. Both checks run before the card
// is built, so a refusal yields no bytes at all.
TBytes WriteStaubliDB1(const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, int loomType, bool pegPlanFlag) {
  const std::int64_t R = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  CheckPickCount(R, MaxPicks16);
  CheckStaubliShafts(d, R, loomType, shaftCount);
  const TStaubliCard card = BuildStaubliCard(d, R, loomType, shaftCount);
  TBytes out;
  out.reserve(card.size() * 5 + 10);
  for (const auto& r : card) out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), 8, 0);
  // High byte first, unlike the serial blocks of the handheld terminal: 300 picks end in 01 2C.
  out.push_back(std::uint8_t(R >> 8));
  out.push_back(std::uint8_t(R & 0xFF));
  return out;
}

TStaubliCard ParseStaubliDB1(std::span<const std::uint8_t> bytes) {
  // The pick count sits in the last two bytes; the size must agree with it.
  const std::size_t size = bytes.size();
  // One pick needs 5 + 10 = 15 bytes. The test also guards the reads from the end; 300 picks must
  // then give exactly 1510 bytes.
  if (size < 15) throw ERefusedValue("This is not a DB1 card: the file is too short.");
  const std::size_t R = std::size_t(bytes[size - 2]) << 8 | bytes[size - 1];
  if (R == 0 || size != 5 * R + 10)
    throw ERefusedValue("This is not a DB1 card: its size does not match its " + std::to_string(R) + " picks.");
  if (std::int64_t(R) > MaxStaubliCardPicks)
    throw ERefusedValue("A card holds 1 to " + std::to_string(MaxStaubliCardPicks) + " picks.");
  TStaubliCard card(R);
  for (std::size_t i = 0; i < R; ++i) std::copy_n(bytes.begin() + std::ptrdiff_t(5 * i), 5, card[i].begin());
  return card;
}

bool WriteStaubliDB1File(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, int shaftCount,
                         int loomType, bool pegPlanFlag) {
  // The bytes are complete before SaveLoomFile is called, so a refused document doesn't get as far
  // as the file.
  return RunLoomStep([&] { SaveLoomFile(fileName, WriteStaubliDB1(d, weftRepeatFlag, shaftCount, loomType, pegPlanFlag)); });
}

bool ReadStaubliDB1File(const std::string& fileName, TDM& dm, int loomType) {
  return RunLoomStep([&] {
    // The limit of 1048576 bytes leaves room for any count two bytes can express: 65535 picks take
    // 327685.
    auto bytes = ReadFileBytes(fileName, 1u << 20);
    if (!bytes) throw EFileError("Unable to read the file " + fileName);
    ApplyStaubliCard(dm, ParseStaubliDB1(*bytes), loomType);
  });
}
