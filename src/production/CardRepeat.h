// What every dobby loom file shares: the pick count of the card-repeat
// choice, and the per-pick view of the fabric's sequences, each taken at
// the pick modulo its own repeat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TFabricDocument;

// The card-repeat choice of the loom export: weft repeat, peg-plan picks or both.
enum class TCardRepeatChoice { WeftPattern, Carton, PPDC };

// Smallest common multiple of two pick counts (values below 1 count as 1).
std::int64_t LeastCommonMultiple(std::int64_t a, std::int64_t b);

// Picks written under the two flags of the choice: the weft repeat, the peg
// plan's picks, or (both off) their common multiple.
std::int64_t CardRepeatPicks(const TFabricDocument& d, bool weftRepeatFlag, bool pegPlanFlag);
inline bool WeftRepeatFlag(TCardRepeatChoice c) { return c == TCardRepeatChoice::WeftPattern; }
inline bool PegPlanFlag(TCardRepeatChoice c) { return c == TCardRepeatChoice::Carton; }

// A card that is no whole number of peg-plan repeats: the loom starts it
// again in the middle of the peg plan, and the fabric woven is not the one
// designed. Kept is how many picks of the peg plan its last repeat holds.
struct TPegPlanCut {
  std::int64_t Picks = 0;
  std::int64_t PlanPicks = 0;
  std::int64_t Kept = 0;
  std::int64_t CommonMultiple = 0;  // the card that covers both repeats
};
// Nothing when a card of these picks covers the peg plan.
std::optional<TPegPlanCut> PegPlanCut(const TFabricDocument& d, std::int64_t picks);

// Pick i of a loom file, whatever the repeats; safe for empty or odd plans.
class TPickView {
public:
  explicit TPickView(const TFabricDocument& d) : d_(d) {}
  // Shaft s (from 0) raised at pick i; the column wraps over the fabric's shafts.
  bool Raised(std::int64_t pick, std::int64_t shaft) const;
  // Shaft s raised only when it lies within the fabric's shafts.
  bool RaisedWithin(std::int64_t pick, std::int64_t shaft) const;
  std::uint8_t Weft(std::int64_t pick) const;  // 255 = no weft
  bool Regulator(std::int64_t pick) const;
  std::uint8_t RegulatorEntry(std::int64_t pick) const;
  std::uint8_t Density(std::int64_t pick) const;
  // Weft density of pick i, from its density index.
  long double DensityValue(std::int64_t pick) const;
  const TFabricDocument& Doc() const { return d_; }

private:
  const TFabricDocument& d_;
};

// Refuses (ERefusedValue) a pick count that a file's field cannot hold.
void CheckPickCount(std::int64_t picks, std::int64_t limit);
// The loom files' common limit for 16-bit pick fields.
inline constexpr std::int64_t MaxPicks16 = 65535;
// A bound for the files with wider fields: the document's sequences run to
// 50000 entries, so longer cards only come from common multiples.
inline constexpr std::int64_t MaxLoomPicks = 1000000;

// Largest density index of the density repeat + 1 (the densities used).
int DensitiesUsed(const TFabricDocument& d);
// The weft density x 10, rounded, for a 16-bit field; refused when it does not fit.
std::uint16_t DensityTenths(long double density);

// The chosen file name without folder, and without its last n characters.
std::string BaseNameCut(const std::string& fileName, std::size_t cut);
