// A cache is only a time saver: whatever does not read cleanly is dropped
// and the folder is scanned again, so every count, index and length of the
// file is checked before it is used.
#include "catalogue/ThumbCacheFile.h"

#include <cmath>

#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"

namespace {

// Turns a thumbnail list into one block of bytes and reads such a block back. Both directions go
// through the same fields in the same order, so a change to one needs the matching change in the
// other. The writer puts down zeros for the sizes and the entry count and fills them in once they
// are known, while the reader passes over the sizes and goes by the count and the lengths. Entries
// refer to folders and comments by index, so the lists come before the entries.
constexpr int MaxCacheEntries = 1 << 20;

// Every line followed by CR LF, in the 8-bit code page; false when a line
// does not survive the code page.
bool ListText(const std::vector<std::string>& lines, std::string& text) {
  text.clear();
  for (const auto& line : lines) {
    const std::string ansi = Utf8ToAnsi(line);
    // The round trip shows characters the code page lost. A line break inside a line would read
    // back as two lines and shift the index of those after it.
    if (AnsiToUtf8(ansi) != line || ansi.find_first_of("\r\n") != std::string::npos) return false;
    text += ansi;
    text += "\r\n";
  }
  // The length is stored in 16 bits, so one list can take 65535 bytes at most, line ends included.
  return text.size() <= 0xFFFF;
}

std::vector<std::string> TextLines(const std::string& ansi) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty lines are kept, since entries refer to lines by number: "a", CR LF, CR LF, "b" gives
  // "a", "" and "b". A line end at the very end adds no further line.
  while (start < ansi.size()) {
    std::size_t end = ansi.find_first_of("\r\n", start);
    if (end == std::string::npos) end = ansi.size();
    lines.push_back(AnsiToUtf8(ansi.substr(start, end - start)));
    if (end < ansi.size() && ansi[end] == '\r' && end + 1 < ansi.size() && ansi[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::string Tag(TBinaryReader& r) {
  const auto t = r.ReadSpan(4);
  return std::string(t.begin(), t.end());
}

// Callers pass the index counted from 0, so four entries report 0, 25, 50 and 75.
int Percent(int index, int count) { return count > 0 ? int(std::nearbyint(100.0 / count * index)) : 0; }

// Stores the value low byte first over four bytes that must already have been written.
void Patch32(TBytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

}  // namespace

std::string ThumbCachePath(const std::string& directory, const std::string& cacheName, bool localDir,
                           const std::string& cacheDirectory) {
  if (!localDir) return IncludeTrailingSlash(directory) + cacheName;
  // Trailing slashes are taken off first, or the last name would be empty: "/a/b/" with
  // "Cache.tmb" gives "b_Cache.tmb".
  std::string folder = directory;
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const auto slash = folder.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  // cacheDirectory is put in front as it stands, so it has to bring its own trailing slash.
  return cacheDirectory + last + "_" + cacheName;
}

std::vector<std::uint8_t> BuildThumbCache(const TThumbList& list, const TThumbCacheProgress& progress) {
  std::string folders, comments;
  if (!ListText(list.Folders, folders) || !ListText(list.Comments, comments)) return {};
  TBinaryWriter w;
  w.WriteBytes("XTHB", 4);
  w.WriteU32(0);
  w.WriteBytes("LIST", 4);
  // A chunk size counts from its own size field on: two empty lists give 4 + 1 + 3 + 3 = 11.
  const std::size_t listSize = w.Position();
  w.WriteU32(0);
  w.WriteU8(2);
  w.WriteU8(1);
  w.WriteU16(std::uint16_t(folders.size()));
  w.WriteBytes(folders.data(), folders.size());
  w.WriteU8(2);
  w.WriteU16(std::uint16_t(comments.size()));
  w.WriteBytes(comments.data(), comments.size());
  Patch32(w.Bytes(), listSize, std::uint32_t(w.Position() - listSize));
  w.WriteBytes("THMB", 4);
  const std::size_t thmbSize = w.Position();
  w.WriteU32(0);
  const std::size_t countAt = w.Position();
  // The count stays open until the loop has run, because entries with unfit names are skipped.
  w.WriteI32(0);
  std::int32_t written = 0;
  const int count = list.Count();
  for (int i = 0; i < count; ++i) {
    const TFileEntry& e = *list.Entries[std::size_t(i)];
    const std::string name = Utf8ToAnsi(e.Name);
    if (name.size() > 255 || AnsiToUtf8(name) != e.Name) continue;
    w.WriteI16(e.FolderIndex);
    w.WriteI16(e.CommentIndex);
    w.WriteI16(e.PictureIndex);
    // Two bytes hold the order number; read back unsigned, they keep it to 65535.
    w.WriteU16(std::uint16_t(e.ListIndex));
    w.WriteU8(e.IsFolder() ? 0 : 1);
    w.WriteU16(e.ImageWidth);
    w.WriteU16(e.ImageHeight);
    w.WriteI16(e.ThumbWidth);
    w.WriteI16(e.ThumbHeight);
    w.WriteI32(e.FileSize);
    w.WriteU8(std::uint8_t(name.size()));
    w.WriteBytes(name.data(), name.size());
    w.WriteDouble(e.Date);
    const bool thumb = e.HasThumb && !e.Thumb.empty();
    // A length of 0 stands for "no thumbnail"; the reader sets HasThumb from it.
    w.WriteI32(thumb ? std::int32_t(e.Thumb.size()) : 0);
    if (thumb) w.WriteBytes(e.Thumb);
    ++written;
    if (progress) progress(Percent(i, count));
  }
  Patch32(w.Bytes(), countAt, std::uint32_t(written));
  Patch32(w.Bytes(), thmbSize, std::uint32_t(w.Position() - thmbSize));
  // The outer size leaves out the tag and must be patched last, when the block has its full
  // length.
  Patch32(w.Bytes(), 4, std::uint32_t(w.Position() - 4));
  return w.Take();
}

TThumbCacheResult ReadThumbCache(std::span<const std::uint8_t> bytes, TThumbList& list, int* unsupportedLists,
                                 const TThumbCacheProgress& progress) {
  if (unsupportedLists) *unsupportedLists = 0;
  TBinaryReader r(bytes);
  try {
    if (bytes.size() < 8 || Tag(r) != "XTHB") return TThumbCacheResult::NotCacheFile;
    r.ReadU32();
    std::string tag = Tag(r);
    r.ReadU32();
    // The list chunk may be absent; the indexes below are then checked against the lists the
    // caller passed in.
    if (tag == "LIST") {
      const int lists = r.ReadU8();
      for (int i = 0; i < lists; ++i) {
        const int kind = r.ReadU8();
        const std::uint16_t length = r.ReadU16();
        const auto text = r.ReadSpan(length);
        const std::string ansi(text.begin(), text.end());
        if (kind == 1) list.Folders = TextLines(ansi);
        else if (kind == 2) list.Comments = TextLines(ansi);
        else if (unsupportedLists) ++*unsupportedLists;
      }
      tag = Tag(r);
      r.ReadU32();
    }
    // Anything but the entries' chunk here is not a layout this reader knows.
    if (tag != "THMB") return TThumbCacheResult::Corrupted;
    // The smallest entry is 34 bytes of fixed fields and a name of one byte, so 100 entries need
    // 3500 bytes. Checking this first keeps a damaged count from reserving a huge array.
    const std::int32_t count = r.ReadI32();
    // An entry takes at least 35 bytes: a count the file can't hold is damage.
    if (count < 0 || count > MaxCacheEntries || std::uint64_t(count) * 35 > r.Remaining())
      return TThumbCacheResult::Corrupted;
    list.Entries.reserve(list.Entries.size() + std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
      auto e = std::make_unique<TFileEntry>();
      e->FolderIndex = r.ReadI16();
      e->CommentIndex = r.ReadI16();
      e->PictureIndex = r.ReadI16();
      e->ListIndex = r.ReadU16();
      e->Kind = r.ReadU8() == 0 ? 2 : 1;
      e->ImageWidth = r.ReadU16();
      e->ImageHeight = r.ReadU16();
      e->ThumbWidth = r.ReadI16();
      e->ThumbHeight = r.ReadI16();
      e->FileSize = r.ReadI32();
      const int nameLength = r.ReadU8();
      const auto name = r.ReadSpan(std::size_t(nameLength));
      e->Name = AnsiToUtf8(std::string(name.begin(), name.end()));
      e->Date = r.ReadDouble();
      const std::int32_t thumbLength = r.ReadI32();
      if (thumbLength < 0 || std::uint64_t(thumbLength) > r.Remaining()) return TThumbCacheResult::Corrupted;
      // A name that would leave its folder, or an index past the lists, is damage too.
      if (e->Name.empty() || e->Name.find('/') != std::string::npos || e->Name == "." || e->Name == "..")
        return TThumbCacheResult::Corrupted;
      if (e->FolderIndex < -1 || e->FolderIndex >= int(list.Folders.size())) return TThumbCacheResult::Corrupted;
      // Index 0 passes even when there are no comments, as fresh file entries carry it;
      // TThumbList::Comment then gives an empty text.
      if (e->CommentIndex < 0 || (e->CommentIndex > 0 && e->CommentIndex >= int(list.Comments.size())))
        return TThumbCacheResult::Corrupted;
      if (thumbLength > 0) {
        const auto thumb = r.ReadSpan(std::size_t(thumbLength));
        e->Thumb.assign(thumb.begin(), thumb.end());
      }
      e->ThumbDone = e->HasThumb = thumbLength != 0;
      // The folder pictures are not stored: a folder keeps its cached
      // thumbnail but has no picture to build one from.
      e->PictureIndex = -1;
      if (e->IsFolder() && !e->HasThumb) e->ThumbDone = true;
      if (e->ThumbWidth < 0 || e->ThumbHeight < 0) e->ThumbWidth = e->ThumbHeight = 0;
      // The entry joins the list only after its checks, so a damaged one is not added.
      list.Entries.push_back(std::move(e));
      if (progress) progress(Percent(i, count));
    }
  } catch (const EStreamError&) {
    return TThumbCacheResult::Corrupted;
  }
  return TThumbCacheResult::Ok;
}
