/*
 * Turns pictures into 32-bit pixels whose top byte is 0 for transparent and FF for opaque.
 * TZGlyphList masks and keeps its own copy of a picture. ReadXpm takes the quoted strings out of a
 * text, reads the first as the header, builds a colour table through ParseColour and looks up the
 * pixel codes in it. A short line or an unknown code gives null rather than a partial picture.
 */
#include "imaging/zview/ZGlyphList.h"

#include <charconv>
#include <map>
#include <sstream>

int TZGlyphList::Add(const TZGraphic& picture, std::uint32_t maskColor) {
  auto g = std::make_shared<TZGraphic>(picture);
  // The top byte is left out of the comparison and forced to FF on the pixels kept: with mask
  // FF00FF, 00FF00FF becomes 0 and 00123456 becomes FF123456.
  for (std::uint32_t& p : g->Pixels) p = (p & 0xFFFFFF) == (maskColor & 0xFFFFFF) ? 0 : p | 0xFF000000u;
  images_.push_back(std::move(g));
  return Count() - 1;
}

namespace {

// The quoted strings of the XPM text, in order.
std::vector<std::string_view> QuotedStrings(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while ((i = text.find('"', i)) != std::string_view::npos) {
    std::size_t j = text.find('"', i + 1);
    if (j == std::string_view::npos) break;
    out.push_back(text.substr(i + 1, j - i - 1));
    i = j + 1;
  }
  return out;
}

bool ParseColour(std::string_view entry, std::uint32_t& argb) {
  // The caller has cut off the pixel code, so a code containing the letter c is not taken for the
  // colour key. From " c #FF0000" the value is "#FF0000", which gives FFFF0000.
  std::size_t c = entry.find(" c ");
  if (c == std::string_view::npos) c = entry.find("\tc ");
  if (c == std::string_view::npos) return false;
  std::string_view v = entry.substr(c + 3);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  if (v == "None" || v == "none") {
    argb = 0;
    return true;
  }
  if (v.size() == 7 && v[0] == '#') {
    std::uint32_t rgb = 0;
    auto r = std::from_chars(v.data() + 1, v.data() + 7, rgb, 16);
    // from_chars stops at the first character that is no hex digit without reporting an error, so
    // "#12G456" is caught only by the end pointer.
    if (r.ec != std::errc() || r.ptr != v.data() + 7) return false;
    argb = 0xFF000000u | rgb;
    return true;
  }
  static const std::map<std::string_view, std::uint32_t> named = {
      {"black", 0xFF000000u}, {"white", 0xFFFFFFFFu}, {"red", 0xFFFF0000u}, {"gray", 0xFFBEBEBEu}};
  auto it = named.find(v);
  if (it == named.end()) return false;
  argb = it->second;
  return true;
}

}  // namespace

std::shared_ptr<TZGraphic> ReadXpm(std::string_view text, int* hotX, int* hotY) {
  if (hotX) *hotX = -1;
  if (hotY) *hotY = -1;
  std::vector<std::string_view> s = QuotedStrings(text);
  if (s.empty()) return nullptr;
  std::istringstream head{std::string(s[0])};
  long w = 0, h = 0, colours = 0, cpp = 0, hx = -1, hy = -1;
  if (!(head >> w >> h >> colours >> cpp)) return nullptr;
  // Both are reset when either is missing, so a single extra number does not give half a hot spot.
  if (!(head >> hx >> hy)) hx = hy = -1;
  if (w <= 0 || h <= 0 || w > 1024 || h > 1024 || colours <= 0 || cpp <= 0 || cpp > 4) return nullptr;
  if (s.size() < static_cast<std::size_t>(1 + colours + h)) return nullptr;
  // The keys are views into the text, which therefore has to last for this call only. A code
  // defined twice takes its last colour.
  std::map<std::string_view, std::uint32_t> table;
  for (long i = 0; i < colours; ++i) {
    std::string_view line = s[static_cast<std::size_t>(1 + i)];
    if (line.size() < static_cast<std::size_t>(cpp)) return nullptr;
    std::uint32_t argb;
    if (!ParseColour(line.substr(static_cast<std::size_t>(cpp)), argb)) return nullptr;
    table[line.substr(0, static_cast<std::size_t>(cpp))] = argb;
  }
  auto g = std::make_shared<TZGraphic>();
  g->Width = static_cast<int>(w);
  g->Height = static_cast<int>(h);
  g->Pixels.resize(static_cast<std::size_t>(w * h));
  for (long y = 0; y < h; ++y) {
    std::string_view row = s[static_cast<std::size_t>(1 + colours + y)];
    if (row.size() < static_cast<std::size_t>(w * cpp)) return nullptr;
    for (long x = 0; x < w; ++x) {
      // Codes are cpp characters wide: with cpp 2, the pixel at x = 3 is read from characters 6
      // and 7.
      auto it = table.find(row.substr(static_cast<std::size_t>(x * cpp), static_cast<std::size_t>(cpp)));
      if (it == table.end()) return nullptr;
      g->Pixels[static_cast<std::size_t>(y * w + x)] = it->second;
    }
  }
  if (hotX) *hotX = static_cast<int>(hx);
  if (hotY) *hotY = static_cast<int>(hy);
  return g;
}
