/*
 * Inserts author and subject entries into a finished PDF by editing its bytes. The entries go
 * directly in front of the /Producer key, so everything behind that point moves by their length.
 * The classic cross-reference table is therefore walked and its offsets raised, and the startxref
 * number is rewritten to match. When a step can't read what it expects, the input comes back
 * unchanged.
 */
#include "reports/PdfInfo.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// A PDF text string: UTF-16BE with its mark, in hex.
std::string PdfInfoHexText(const std::string& utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    int n = 1;
    if (c >= 0xF0) { cp = c & 0x07; n = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
    // A sequence cut short by the end of the text ends the conversion, so nothing is read past the
    // end.
    if (i + std::size_t(n) > utf8.size()) break;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
    i += std::size_t(n);
    // Code points above U+FFFF need two units: U+1F600 less 0x10000 is 0xF600, which gives D83D
    // and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(char16_t(0xD800 + (cp >> 10)));
      units.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(char16_t(cp));
    }
  }
  std::string out = "<FEFF";
  char hex[8];
  for (char16_t u : units) {
    std::snprintf(hex, sizeof hex, "%04X", unsigned(u));
    out += hex;
  }
  return out + ">";
}

}  // namespace

std::vector<std::uint8_t> AddPdfDocumentInfo(const std::vector<std::uint8_t>& pdf, const std::string& author,
                                             const std::string& subject) {
  if (author.empty() && subject.empty()) return pdf;
  const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  const std::size_t producer = text.find("/Producer");
  const std::size_t start = text.rfind("startxref");
  if (producer == std::string_view::npos || start == std::string_view::npos || start < producer) return pdf;
  std::size_t p = start + 9;
  while (p < text.size() && (text[p] == '\r' || text[p] == '\n' || text[p] == ' ')) ++p;
  std::size_t xref = 0, digits = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') xref = xref * 10 + std::size_t(text[p++] - '0');
  // The number must lead to a table behind /Producer, since the pieces below are copied in the
  // order dictionary, table, trailer.
  if (p == digits || xref <= producer || text.substr(xref, 4) != "xref") return pdf;

  std::string entries;
  if (!author.empty()) entries += "/Author " + PdfInfoHexText(author) + "\n";
  if (!subject.empty()) entries += "/Subject " + PdfInfoHexText(subject) + "\n";
  const std::size_t delta = entries.size();

  std::string out(text.substr(0, producer));
  out += entries;
  out += text.substr(producer, xref - producer);
  // The table: subsections "first count", then 20-byte entries.
  std::size_t q = xref + 4;
  std::string table = "xref";
  while (q < start) {
    const std::size_t lineEnd = text.find_first_of("\r\n", q);
    if (lineEnd == std::string_view::npos) return pdf;
    std::size_t eol = lineEnd;
    while (eol < text.size() && (text[eol] == '\r' || text[eol] == '\n')) ++eol;
    const std::string_view line = text.substr(q, lineEnd - q);
    // The line break after the word xref arrives here as an empty line and is copied.
    if (line.empty()) {
      table += text.substr(q, eol - q);
      q = eol;
      continue;
    }
    // q stays at the trailer, which is then copied verbatim after the loop.
    if (line.rfind("trailer", 0) == 0) break;
    unsigned first = 0, count = 0;
    if (std::sscanf(std::string(line).c_str(), "%u %u", &first, &count) != 2) return pdf;
    table += text.substr(q, eol - q);
    q = eol;
    for (unsigned k = 0; k < count; ++k) {
      if (q + 20 > text.size()) return pdf;
      std::string entry(text.substr(q, 20));
      if (entry[10] != ' ' || entry[16] != ' ') return pdf;
      if (entry[17] == 'n') {
        const unsigned long long offset = std::strtoull(entry.substr(0, 10).c_str(), nullptr, 10);
        // Only objects that start behind the insertion point move. With /Producer at 900 and 40
        // bytes added, 0000001200 becomes 0000001240 and 0000000300 stays. Ten digits keep the
        // entry at 20 bytes.
        if (offset > producer) {
          char num[16];
          std::snprintf(num, sizeof num, "%010llu", offset + delta);
          std::memcpy(entry.data(), num, 10);
        }
      }
      table += entry;
      q += 20;
    }
  }
  out += table;
  out += text.substr(q, start - q);
  out += "startxref\n" + std::to_string(xref + delta) + "\n";
  // The rest after the old number (the end mark).
  out += text.substr(p);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}
