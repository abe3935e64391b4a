// The Müload 2 loading-station files: the UPT file of 32 hooks a pick
// (big-endian) and the Bonas EP file of 64 hooks a pick in 4096-byte blocks.
#pragma once

#include <string>

#include "platform/BinaryStream.h"

struct TFabricDocument;

TBytes WriteMuloadUpt(const TFabricDocument& d, int shaftCount);
TBytes WriteBonasEp(const TFabricDocument& d, const std::string& fileName, int shaftCount);
// An EP file holds at most this many picks.
inline constexpr std::int64_t MaxEpPicks = 171856;

// File forms; false after the message.
bool WriteMuloadUptFile(const std::string& fileName, const TFabricDocument& d, int shaftCount);
bool WriteBonasEpFiles(const std::string& fileName, const TFabricDocument& d, int shaftCount);
