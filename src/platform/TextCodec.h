// Texts are UTF-8 inside the program and ANSI in files, in the code page of
// the settings (CP1252 unless changed); conversion happens only here.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>

// The code page of ANSI texts in files, as an iconv name ("CP1252").
void SetFileCodePage(const std::string& iconvName);
const std::string& FileCodePage();

// Characters that the target cannot hold become '?'; invalid input bytes are
// replaced rather than refused, since stored texts must always load.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string ConvertText(std::string_view text, const char* from, const char* to);

// The first count characters (code points) of a UTF-8 text; a text that is
// no longer is returned whole. Never cuts inside a character.
std::string Utf8Left(std::string_view utf8, std::size_t count);

// Small letters for comparisons that ignore case: ASCII and the accented
// Latin capitals (U+00C0..U+00DE but the sign ×); every other byte as it is,
// so that the length in bytes stays.
std::string Utf8FoldCase(std::string_view utf8);

// The code point of the UTF-8 character that starts at p (length: its
// bytes), taking exactly the bytes up to end when exact is set;
// Utf8NoCodePoint for bytes that are no UTF-8 there.
inline constexpr char32_t Utf8NoCodePoint = 0xFFFFFFFF;
char32_t Utf8CodePointAt(const std::uint8_t* p, const std::uint8_t* end, bool exact, int* length = nullptr);
