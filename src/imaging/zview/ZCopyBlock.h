// The picture exchange block "CF_ZCOPY" between zoom windows: a count and,
// per picture, its mapping mode and the name of its file or memory block.
// A pasted or dropped name is only a claim: it is checked here before any
// window maps it, and it is always opened read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/ZTypes.h"

class TZBitmap;
class TZDataBitMap;

// The clipboard name and our MIME type for it.
inline constexpr const char* ZCopyFormatName = "CF_ZCOPY";
inline constexpr const char* ZCopyMimeType = "application/x-vexa-zcopy";

struct TZCopyEntry {
  TMappingMode Mode = mmMemory;
  std::string Name;
};

// Limits of what a paste or drop may bring in.
inline constexpr int MaxZCopyEntries = 256;
inline constexpr std::size_t MaxZCopyNameLength = 4096;
inline constexpr int MaxPastedSide = 65536;

// Count, then per entry: 4 reserved, mode, 3 reserved, name length, name.
std::vector<std::uint8_t> EncodeZCopyBlock(const std::vector<TZCopyEntry>& entries);
// Null for a block that is cut short, has a negative or excessive count or
// a name running past its end.
std::optional<std::vector<TZCopyEntry>> DecodeZCopyBlock(const std::vector<std::uint8_t>& block);

// Whether an entry names a picture we may open: a memory block that lives in
// this program, or a regular disk file holding a valid bitmap within the
// size limits. reason gets an English text for the refusal.
bool CheckPastedPicture(const TZCopyEntry& entry, std::string* reason = nullptr);
// Opens a checked entry read-only into map; false (and map closed) when refused.
bool OpenPastedPicture(const TZCopyEntry& entry, TZDataBitMap& map);
