// The thumbnail cache file of a folder ("Cache.tmb" and the names the
// windows choose): the view's folder and comment lists and its entries with
// their JPEG thumbnails, in "XTHB", "LIST" and "THMB" chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/ThumbList.h"

// Where a folder's cache lies: in the folder itself, or with localDir in
// cacheDirectory as <last folder name>_<cacheName>.
std::string ThumbCachePath(const std::string& directory, const std::string& cacheName, bool localDir,
                           const std::string& cacheDirectory);

// Per entry written or read: the percentage.
using TThumbCacheProgress = std::function<void(int percent)>;

// The file's bytes. Entries whose name does not fit the format (more than
// 255 bytes, or not in the 8-bit code page) are left out, so that what is
// written always reads back; empty when the lists themselves do not fit.
std::vector<std::uint8_t> BuildThumbCache(const TThumbList& list, const TThumbCacheProgress& progress = {});

enum class TThumbCacheResult {
  Ok,
  NotCacheFile,  // "Not a Thumbnail Cache file!"; nothing was read
  Corrupted,     // "Thumb cache file may be corrupted !"; the entries read so far stay
};
// Reads the lists and appends the entries to list. unsupportedLists counts
// the lists of an unknown kind, which are skipped.
TThumbCacheResult ReadThumbCache(std::span<const std::uint8_t> bytes, TThumbList& list, int* unsupportedLists = nullptr,
                                 const TThumbCacheProgress& progress = {});
