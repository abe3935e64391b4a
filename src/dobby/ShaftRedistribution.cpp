// The permutation is applied as a chain of exchanges of the data module,
// each putting one destination right: pairs of exchanges alone do not move
// the shafts of a cycle longer than three.
#include "dobby/ShaftRedistribution.h"

#include <numeric>

#include "document/DM.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

std::string RedistributionText(const char* key, const char* french) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("ExchangeShaftForm", key)) return french;
  std::string t = store.Text("ExchangeShaftForm", key);
  return t.empty() ? std::string(french) : t;
}

}  // namespace

int FirstMisplacedShaft(const std::vector<std::string>& destinations) {
  const int s = int(destinations.size());
  for (int n = 1; n <= s; ++n) {
    const std::string source = std::to_string(n);
    int count = 0;
    for (const auto& d : destinations) count += d == source;
    if (count != 1) return n;
  }
  return 0;
}

std::string MisplacedShaftMessage(int shaft) {
  return RedistributionText("IDS_2", "le cadre ") + std::to_string(shaft) +
         RedistributionText("IDS_3", " doit être échangé une et une seule fois !");
}

bool RedistributeShafts(TDM& dm, const std::vector<std::string>& destinations) {
  const int s = int(destinations.size());
  if (int bad = FirstMisplacedShaft(destinations)) {
    UI().ShowMessage(MisplacedShaftMessage(bad));
    return false;
  }
  dm.TakeUndoSnapshot();
  if (s != dm.Doc().ShaftCount) return true;
  // at[p]: the original shaft whose contents are now on shaft p; where[r]: its inverse.
  std::vector<int> at(std::size_t(s) + 1), where(std::size_t(s) + 1), source(std::size_t(s) + 1);
  std::iota(at.begin(), at.end(), 0);
  std::iota(where.begin(), where.end(), 0);
  for (int r = 1; r <= s; ++r) source[std::size_t(std::stoi(destinations[std::size_t(r - 1)]))] = r;
  for (int p = 1; p <= s; ++p) {
    const int want = source[std::size_t(p)];
    const int from = where[std::size_t(want)];
    if (from == p) continue;
    dm.ExchangeShafts(p, from);
    const int displaced = at[std::size_t(p)];
    std::swap(at[std::size_t(p)], at[std::size_t(from)]);
    where[std::size_t(want)] = p;
    where[std::size_t(displaced)] = from;
  }
  return true;
}
