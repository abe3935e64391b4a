/*
 * Decides whether a yarn passes the filter by testing its count and three texts against the
 * criteria that are on, stopping at the first that fails. Counts compare as numbers, except under
 * "Like", which works on their shortest text; the texts compare exactly or by folded prefix.
 */
#include "document/YarnSearch.h"

#include <cctype>
#include <charconv>

#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"

namespace {

bool TextHolds(const TYarnCriterion& c, const std::string& value) {
  if (c.Operator == "Like") return TextPrefixMatch(value, c.Text);
  return value == c.Text;
}

bool CountHolds(const TYarnCriterion& c, float count) {
  // Count 40.1 becomes "40.1", so a typed "40" matches it, and so does "40.15".
  if (c.Operator == "Like") return TextPrefixMatch(YarnCountText(count), c.Text);
  auto typed = StrictRealText(c.Text);
  if (!typed) return false;
  // The count is a Single; compare it with the typed value as a Single too.
  float v = float(*typed);
  if (c.Operator == "=") return count == v;
  if (c.Operator == "<") return count < v;
  if (c.Operator == "=<") return count <= v;
  if (c.Operator == ">") return count > v;
  if (c.Operator == ">=") return count >= v;
  // An operator not listed above holds for no count.
  return false;
}

}  // namespace

bool TextPrefixMatch(std::string_view text, std::string_view pattern) {
  if (text.empty()) return false;
  std::string a = Utf8FoldCase(text), b = Utf8FoldCase(pattern);
  // Lengths are taken after folding, which can change the byte count; an empty pattern gives 0 and
  // matches any non-empty text.
  std::size_t n = std::min(a.size(), b.size());
  return a.compare(0, n, b, 0, n) == 0;
}

std::string YarnCountText(float count) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, count);
  return std::string(buf, r.ptr);
}

bool YarnMatchesSearchCriteria(const TYarnSearchCriteria& c, const std::string& materialCode,
                               const std::string& colourCode, const std::string& description, float count) {
  if (c.Count.Active && !CountHolds(c.Count, count)) return false;
  if (c.MaterialCode.Active && !TextHolds(c.MaterialCode, materialCode)) return false;
  if (c.ColourCode.Active && !TextHolds(c.ColourCode, colourCode)) return false;
  if (c.Description.Active && !TextHolds(c.Description, description)) return false;
  return true;
}
