// The four byte fields of the controller address edit, without widgets: the
// lenient reading of a stored address, the checks made before an address is
// used, and the address as one 32-bit number (first field in the high byte).
// A field outside 0..255 is refused instead of being wrapped: "300" would
// otherwise silently become another controller's address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using TIPFields = std::array<std::string, 4>;

// A field's value: a decimal number 0..255 (blanks around allowed); nothing otherwise.
std::optional<int> IPFieldValue(std::string_view text);
// The fields joined with ".", as they stand.
std::string IPAddressText(const TIPFields& fields);
// Writes a dotted text into the fields: each part read leniently (blanks,
// one sign, decimal or "$"/"x"/"0x" hexadecimal digits up to the first other
// character, an empty part 0); fields without a part keep their text, parts
// after the fourth are ignored. A part outside 0..255 refuses the whole text:
// false, and the fields stay as they were.
bool SetIPAddressText(TIPFields& fields, std::string_view text);
// Nothing when a field is no number of 0..255.
std::optional<std::uint32_t> IPAddressValue(const TIPFields& fields);
void SetIPAddressValue(TIPFields& fields, std::uint32_t value);
// A port of 1..65535 written in decimal digits only; nothing otherwise.
std::optional<int> ControllerPortValue(std::string_view text);
// A controller address fit for a transfer: four decimal fields of 0..255,
// optionally followed by ":" and a port of 1..65535.
bool IsValidControllerAddress(std::string_view text);
