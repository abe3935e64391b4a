// The 40-bit card record of the 1858 and 1859 dobbies (shafts, weft
// selectors and the loom-type bits), built from the fabric and loaded back
// into it, and the ".db1" card file: the records, eight zero bytes and the
// pick count, big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"

class TDM;
struct TFabricDocument;

// 0 "Standard", 1 "Tsudakoma Zax", 2 "Tsudakoma Zax Terry", 3 "Nuovo pignone Fast".
enum TStaubliLoomType { StaubliStandard = 0, StaubliZax = 1, StaubliZaxTerry = 2, StaubliFast = 3 };

using TStaubliCardRecord = std::array<std::uint8_t, 5>;
using TStaubliCard = std::vector<TStaubliCardRecord>;

// Per weft colour, the selectors of the weft mixer, cycled pick by pick.
class TMixerState {
public:
  explicit TMixerState(const TFabricDocument& d);
  // The next selector of colour c, or -1 when the colour has none.
  int NextSelector(int colour);
  int Length(int colour) const { return colour >= 0 && colour < 16 ? int(seq_[std::size_t(colour)].size()) : 0; }

private:
  std::array<std::vector<std::uint8_t>, 16> seq_;
  std::array<std::size_t, 16> pos_{};
};

TStaubliCard BuildStaubliCard(const TFabricDocument& d, std::int64_t picks, int loomType, int shaftCount);
// Replaces the peg plan, weft, regulator and density sequences by the card's.
void ApplyStaubliCard(TDM& dm, const TStaubliCard& card, int loomType);

// Refuses (ERefusedValue) a card where shafts past 24, a weft selector the
// fabric uses and the loom type's signals would share a bit.
void CheckStaubliShafts(const TFabricDocument& d, std::int64_t picks, int loomType, int shaftCount);
TBytes WriteStaubliDB1(const TFabricDocument& d, bool weftRepeatFlag, int shaftCount, int loomType, bool pegPlanFlag);
// The card of a whole ".db1" file; ERefusedValue when its size is not 5 R + 10.
TStaubliCard ParseStaubliDB1(std::span<const std::uint8_t> bytes);
// A card may hold at most this many picks: its regulator repeat is doubled.
inline constexpr std::int64_t MaxStaubliCardPicks = 25000;

// File forms; false after the message.
bool WriteStaubliDB1File(const std::string& fileName, const TFabricDocument& d, bool weftRepeatFlag, int shaftCount,
                         int loomType, bool pegPlanFlag);
bool ReadStaubliDB1File(const std::string& fileName, TDM& dm, int loomType);
