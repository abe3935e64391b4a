// The weft mixer and the loop heights without their windows: the mixer
// picture's click rule (every sequence stays contiguous from column 1), its
// BMP file with the shape check, and the reading of a typed loop height.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TZBitmap;

// 16 weft colours, each a row of the colour and up to 16 colours fed in its place.
inline constexpr int MixerColumns = 17;
inline constexpr int MixerRows = 16;
inline constexpr std::uint8_t MixerEmpty = 16;

// A click at cell (x, y): the cell takes colour (left) or empty (right),
// then the row is emptied from its first empty cell on. Column 0 and
// cells outside the picture change nothing.
void MixerCellClick(TZBitmap& mixer, int x, int y, bool left, std::uint8_t colour);
// An 8-bit picture of 17 x 16 cells, each 0..16.
bool IsMixerPicture(const TZBitmap& picture);
// The picture of a mixer file; null when the file cannot be read or is no
// mixer picture.
std::shared_ptr<TZBitmap> LoadMixerFile(const std::string& path);
// Writes the picture as a BMP through a temporary file; false on failure.
bool SaveMixerFile(const std::string& path, const TZBitmap& mixer);

// A loop height typed: empty gives 0, a number (with the locale's decimal
// separator or a point) gives its value, anything else nothing.
std::optional<long double> ParseLoopHeight(const std::string& text, char decimalSeparator);
// The height in its shortest decimal form, with the given separator.
std::string FormatLoopHeight(long double value, char decimalSeparator);
