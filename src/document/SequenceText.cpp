// Folding and conversion of sequence texts.
#include "document/SequenceText.h"

#include <cctype>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t CountBlockRepeats(std::span<const std::string> tokens, std::int32_t blockLength) {
  if (blockLength < 1 || std::size_t(blockLength) > tokens.size()) return 1;
  const std::size_t l = std::size_t(blockLength);
  std::int32_t count = 1;
  for (std::size_t start = l; start + l <= tokens.size(); start += l) {
    for (std::size_t k = 0; k < l; ++k) {
      if (tokens[start + k] != tokens[k]) return count;
    }
    ++count;
  }
  return count;
}

std::string CompressTokens(std::vector<std::string> tokens) {
  if (tokens.empty()) return {};
  if (tokens.size() > 1) {
    for (;;) {
      std::vector<std::string> items;
      std::size_t i = 0, n = tokens.size();
      while (i < n) {
        std::size_t d = n - i;
        if (d == 1) {
          items.push_back(tokens[i]);
          break;
        }
        std::span<const std::string> rest(tokens.data() + i, d);
        std::int32_t repeats = 1;
        std::size_t block = 0;
        for (std::size_t l = 2; l <= d / 2 + 1; ++l) {
          repeats = CountBlockRepeats(rest, std::int32_t(l));
          if (repeats > 1) {
            block = l;
            break;
          }
        }
        if (block > 0) {
          std::string item = std::to_string(repeats) + "(";
          for (std::size_t k = 0; k < block; ++k) item += rest[k];
          items.push_back(item + ")");
          i += std::size_t(repeats) * block;
        } else {
          items.push_back(tokens[i]);
          ++i;
        }
      }
      bool unchanged = items.size() == tokens.size();
      tokens = std::move(items);
      if (unchanged) break;
    }
  }
  std::string text;
  for (const auto& t : tokens) text += t;
  return text;
}

std::string ExpandLetterCounts(const std::string& text) {
  std::string s = text;
  for (char count : {'3', '2', '1'}) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      bool whole = i == 0 || !IsDigit(s[i - 1]);
      if (whole && s[i] == count && i + 1 < s.size() && s[i + 1] >= 'A' && s[i + 1] <= 'Z') {
        std::string shaft = std::to_string(s[i + 1] - 'A' + 1) + ",";
        for (int k = 0; k < count - '0'; ++k) out += shaft;
        ++i;
      } else {
        out += s[i];
      }
    }
    s = std::move(out);
  }
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
      s.replace(pos, from.size(), to);
  };
  replaceAll(",)", ")");
  replaceAll("(,", "(");
  if (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

std::string NumberListToLetterText(const std::string& text, const TColourLetters& letters) {
  std::string s = text;
  if (s.size() == 1 || (s.size() > 1 && IsDigit(s.back()))) s += ",";
  std::string withCommas;
  for (std::size_t i = 0; i < s.size(); ++i) {
    withCommas += s[i];
    if (IsDigit(s[i]) && i + 1 < s.size() && s[i + 1] == ')') withCommas += ',';
  }
  s = std::move(withCommas);
  // Highest numbers first, and only whole numbers, so that 12, is never read as 2,.
  for (int n = 26; n >= 1; --n) {
    std::string from = std::to_string(n) + ",";
    std::string to = "1" + letters[std::size_t(n - 1)];
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos;) {
      if (pos > 0 && IsDigit(s[pos - 1])) {
        pos += from.size();
        continue;
      }
      s.replace(pos, from.size(), to);
      pos += to.size();
    }
  }
  return s;
}

std::string ReverseSequenceText(const std::string& text, const TColourLetters& letters) {
  std::array<bool, 256> marks{};
  for (const auto& l : letters) {
    if (l.size() != 1) continue;
    auto c = static_cast<unsigned char>(l[0]);
    marks[c] = marks[std::toupper(c)] = marks[std::tolower(c)] = true;
  }
  auto isLetter = [&](char c) { return marks[static_cast<unsigned char>(c)]; };
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    current += c;
    if (isLetter(c)) {
      tokens.push_back(current);
      current.clear();
    }
  }
  std::string out;
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) out += *it;
  return out;
}
