// A text like "9999999(1-)" would expand to gigabytes: every copy is
// counted against a bound before it is made, so a refused list costs no
// memory. The bound leaves room for the longest listed numbers.
#include "dobby/PickListRedeploy.h"

#include <cctype>

#include "document/DM.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Characters a pass may produce: 15000 entries of up to 15 characters.
constexpr std::size_t PickListTextLimit = MaxPickListEntries * 16;

bool PickDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> ExpandPickGroups(std::string_view text, std::size_t limit) {
  std::string out, group;
  std::int64_t number = 0, count = 0;
  std::size_t digits = 0;
  int depth = 0, closes = 0;
  for (char c : text) {
    std::string& target = depth > 0 ? group : out;
    if (PickDigit(c)) {
      target += c;
      number = std::min<std::int64_t>(number * 10 + (c - '0'), 1'000'000'000'000LL);
      ++digits;
      continue;
    }
    if (c == '(' && depth == 0) {
      // The count typed before the group leaves the output; a group without
      // one takes the character before it, as the dialog always did.
      const std::size_t drop = digits > 0 ? digits : 1;
      out.erase(out.size() - std::min(drop, out.size()));
      count = number;
      depth = 1;
      closes = 0;
      group.clear();
    } else if (c == '(') {
      group += c;
      ++depth;
    } else if (c == ')' && depth > 0) {
      if (++closes == depth) {
        if (count > 0 && !group.empty() &&
            std::uint64_t(count) > (limit - std::min(limit, out.size())) / group.size())
          return std::nullopt;
        for (std::int64_t k = 0; k < count; ++k) out += group;
        depth = 0;
      } else {
        group += c;
      }
    } else {
      target += c;
    }
    if (out.size() > limit || group.size() > limit) return std::nullopt;
    number = 0;
    digits = 0;
  }
  return out;
}

std::optional<std::vector<int>> ReadPickList(std::string_view text) {
  auto once = ExpandPickGroups(text, PickListTextLimit);
  if (!once) return std::nullopt;
  auto twice = ExpandPickGroups(*once, PickListTextLimit);
  if (!twice) return std::nullopt;
  std::vector<int> picks;
  std::int64_t number = 0;
  for (char c : *twice) {
    if (PickDigit(c)) {
      number = std::min<std::int64_t>(number * 10 + (c - '0'), 1'000'000'000);
      continue;
    }
    if (c == '-' && number > 0) {
      if (picks.size() >= MaxPickListEntries) return std::nullopt;
      picks.push_back(int(number));
    }
    number = 0;
  }
  return picks;
}

bool ApplyPickList(TDM& dm, std::string_view text) {
  dm.TakeUndoSnapshot();
  auto picks = ReadPickList(text);
  if (!picks) {
    auto& store = TTranslationStore::Instance();
    std::string message = "La liste dépasse 15000 duites : le carton n'a pas été changé.";
    if (store.HasKey("CartonClavierForm", "TooManyPicks")) message = store.Text("CartonClavierForm", "TooManyPicks");
    UI().ShowMessage(message, TMsgKind::Warning);
    return false;
  }
  if (picks->empty()) return true;
  auto& d = dm.Doc();
  TMatrix plan(picks->size(), std::vector<std::uint8_t>(std::size_t(std::max(d.ShaftCount, 0)), 0));
  for (std::size_t i = 0; i < picks->size(); ++i) {
    const int p = (*picks)[i];
    if (p <= d.PegPlanPicks && std::size_t(p - 1) < d.PegPlan.size()) {
      const auto& row = d.PegPlan[std::size_t(p - 1)];
      for (std::size_t s = 0; s < plan[i].size(); ++s) plan[i][s] = s < row.size() ? row[s] : 1;
    }
  }
  d.PegPlan = std::move(plan);
  d.PegPlanPicks = std::int32_t(picks->size());
  return true;
}
