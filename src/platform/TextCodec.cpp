/*
 * Converts text between UTF-8 and a process-wide code page through iconv, and offers small UTF-8
 * helpers for cutting, case folding and decoding. Both conversion directions return pure ASCII
 * unchanged; otherwise they copy the code page name under the mutex and leave the work to
 * ConvertText. The helpers look at bytes alone and use neither iconv nor the code page.
 */
#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {
std::string& CodePage() {
  static std::string cp = "CP1252";
  return cp;
}
std::mutex codePageMutex;
}  // namespace

void SetFileCodePage(const std::string& iconvName) {
  std::lock_guard lock(codePageMutex);
  CodePage() = iconvName.empty() ? "CP1252" : iconvName;
}

const std::string& FileCodePage() { return CodePage(); }

std::string ConvertText(std::string_view text, const char* from, const char* to) {
  if (text.empty()) return {};
  iconv_t cd = iconv_open(to, from);
  // An encoding pair iconv does not know hands the text back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // Growing may move the buffer, so the write position is kept as an offset and dst is rebuilt
      // from it. iconv has already advanced in and inLeft, so the loop resumes where it stopped.
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // A byte the source can't decode or a character the target lacks: '?'
    // and go on, so a stored text always loads.
    if (outLeft == 0) {
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = out.size() - used;
    }
    *dst++ = '?';
    --outLeft;
    // Skip one whole UTF-8 sequence, or one byte of a single-byte code page.
    size_t skip = 1;
    if (std::string_view(from) == "UTF-8") {
      // The lead byte tells the length: 0xE2 opens three bytes, so a euro sign the target lacks
      // gives one '?' and not three. The clamp keeps a sequence cut off at the end from wrapping
      // inLeft.
      unsigned char c = static_cast<unsigned char>(*in);
      if (c >= 0xF0) skip = 4;
      else if (c >= 0xE0) skip = 3;
      else if (c >= 0xC0) skip = 2;
      if (skip > inLeft) skip = inLeft;
    }
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

static bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string cp;
  {
    // Only the copy needs the lock; the conversion then runs without it on a name that cannot
    // change.
    std::lock_guard lock(codePageMutex);
    cp = CodePage();
  }
  return ConvertText(ansi, cp.c_str(), "UTF-8");
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string cp;
  {
    std::lock_guard lock(codePageMutex);
    cp = CodePage();
  }
  return ConvertText(utf8, "UTF-8", cp.c_str());
}

std::string Utf8Left(std::string_view utf8, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // The next character's first byte marks the cut, so the last kept one is whole: for "éa" and
      // count 1, the loop stops at index 2 and returns two bytes.
      if (chars == count) return std::string(utf8.substr(0, i));
      ++chars;
    }
  }
  return std::string(utf8);
}

std::string Utf8FoldCase(std::string_view utf8) {
  std::string s(utf8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      s[i] = char(c + 0x20);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      // After 0xC3, the small letter lies 0x20 above its capital: É is C3 89 and é is C3 A9. 0x97
      // is the sign ×, which has no small form.
      if (next >= 0x80 && next <= 0x9E && next != 0x97) s[i + 1] = char(next + 0x20);
      ++i;
    }
  }
  return s;
}

char32_t Utf8CodePointAt(const std::uint8_t* p, const std::uint8_t* end, bool exact, int* length) {
  const std::uint8_t c = *p;
  // The high bits of the first byte give the length; 0 marks a byte that cannot start a character.
  // That byte is read before end is looked at, so p must point at a readable one.
  const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || end - p < len || (exact && end - p != len)) return Utf8NoCodePoint;
  // The mask keeps the lead byte's payload bits. For E2 82 AC it is 0x7F >> 3 = 0x0F, leaving 2;
  // the two following bytes then make 0x82 and 0x20AC.
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return Utf8NoCodePoint;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (length) *length = len;
  return cp;
}
