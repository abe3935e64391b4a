/*
 * Turns a list of picture names into a flat byte block and back, and decides which of the names
 * read back may be opened. Encoding and decoding share one little-endian layout through Put32 and
 * Get32. Decoding proves only that the block is well formed; OpenPastedPicture runs
 * CheckPastedPicture on an entry before it maps the picture into the caller's object.
 */
#include "imaging/zview/ZCopyBlock.h"

#include <sys/stat.h>

#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/ZMapping.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Low byte first, as Put32 writes: 258 is 02 01 00 00. The caller must have checked that four
  // bytes lie at this position. The top byte is widened first because its shift could reach the
  // sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool Refuse(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

std::vector<std::uint8_t> EncodeZCopyBlock(const std::vector<TZCopyEntry>& entries) {
  std::vector<std::uint8_t> b;
  Put32(b, static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    Put32(b, 0);
    b.push_back(static_cast<std::uint8_t>(e.Mode));
    b.insert(b.end(), 3, 0);
    Put32(b, static_cast<std::uint32_t>(e.Name.size()));
    b.insert(b.end(), e.Name.begin(), e.Name.end());
  }
  return b;
}

std::optional<std::vector<TZCopyEntry>> DecodeZCopyBlock(const std::vector<std::uint8_t>& block) {
  if (block.size() < 4) return std::nullopt;
  auto count = static_cast<std::int32_t>(Get32(block, 0));
  if (count < 0 || count > MaxZCopyEntries) return std::nullopt;
  std::vector<TZCopyEntry> entries;
  std::size_t at = 4;
  for (int i = 0; i < count; ++i) {
    // Twelve bytes are an entry's fixed part. The position never passes the end, so the unsigned
    // difference cannot wrap; an entry named "abc" moves it on by 15.
    if (block.size() - at < 12) return std::nullopt;
    std::uint8_t mode = block[at + 4];
    auto length = static_cast<std::int32_t>(Get32(block, at + 8));
    at += 12;
    // The sign is tested before the cast, which would turn a negative length into a huge one. One
    // bad entry discards the whole list.
    if (length < 0 || static_cast<std::size_t>(length) > MaxZCopyNameLength ||
        block.size() - at < static_cast<std::size_t>(length) || mode > mmDisk)
      return std::nullopt;
    entries.push_back({static_cast<TMappingMode>(mode),
                       std::string(reinterpret_cast<const char*>(block.data() + at), static_cast<std::size_t>(length))});
    at += static_cast<std::size_t>(length);
  }
  return entries;
}

bool CheckPastedPicture(const TZCopyEntry& entry, std::string* reason) {
  // A zero byte inside the name would end it early in c_str(), and stat would look at a different
  // file.
  if (entry.Name.empty() || entry.Name.find('\0') != std::string::npos) return Refuse(reason, "No picture named");
  TZDataBitMap map;
  if (entry.Mode == mmDisk) {
    struct stat st {};
    if (::stat(entry.Name.c_str(), &st) != 0) return Refuse(reason, "The picture file does not exist");
    if (!S_ISREG(st.st_mode)) return Refuse(reason, "The picture is not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > MaxMappedBytes) return Refuse(reason, "The picture file is too large");
  } else if (!TZMapping::FindMemory(entry.Name)) {
    return Refuse(reason, "No picture of that name in this program");
  }
  try {
    map.OpenFile(entry.Mode, entry.Name, true);
  } catch (const std::exception&) {
    return Refuse(reason, "The file is not a valid picture");
  }
  if (map.DataWidth() < 1 || map.DataHeight() < 1 || map.DataWidth() > MaxPastedSide ||
      map.DataHeight() > MaxPastedSide)
    return Refuse(reason, "The picture is too large");
  return true;
}

bool OpenPastedPicture(const TZCopyEntry& entry, TZDataBitMap& map) {
  // Closed before the check, so that a refusal cannot leave an earlier picture in the map.
  map.Close();
  if (!CheckPastedPicture(entry)) return false;
  try {
    map.OpenFile(entry.Mode, entry.Name, true);
    return true;
  } catch (const std::exception&) {
    map.Close();
    return false;
  }
}
