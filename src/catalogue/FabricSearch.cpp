// The walk reads only what a criterion needs: names first, then the status,
// and the content only of files that passed every other test.
#include "catalogue/FabricSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "catalogue/FabricPreviewReaders.h"
#include "catalogue/ThumbList.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr int MaxFolderDepth = 64;
constexpr std::uint64_t MaxContentBytes = std::uint64_t(512) << 20;

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto semi = text.find(';', start);
    std::string part = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.erase(part.begin());
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.pop_back();
    if (!part.empty()) parts.push_back(part);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return parts;
}

char Fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool MaskAt(const std::string& m, std::size_t i, const std::string& n, std::size_t j) {
  // Iterative match with one backtrack point for the last "*".
  std::size_t star = std::string::npos, mark = 0;
  while (j < n.size()) {
    if (i < m.size() && (m[i] == '?' || Fold(m[i]) == Fold(n[j]))) {
      ++i;
      ++j;
    } else if (i < m.size() && m[i] == '*') {
      star = i++;
      mark = j;
    } else if (star != std::string::npos) {
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < m.size() && m[i] == '*') ++i;
  return i == m.size();
}

TDateTime ToDateTime(const struct timespec& t) {
  std::tm local{};
  const std::time_t s = t.tv_sec;
  localtime_r(&s, &local);
  return (double(s) + double(local.tm_gmtoff) + double(t.tv_nsec) / 1e9) / 86400.0 + 25569.0;
}

// Letters and digits of the texts a phrase is looked for in: ASCII ones, and
// the Latin letters from U+00C0 on that accented words are made of.
bool IsWordCodePoint(char32_t c) {
  if (c < 0x80) return std::isalnum(int(c)) || c == '_';
  return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The characters of the 8-bit code page, for the word test of that form;
// made once per code page and thread (the walk may run on its own thread).
const std::array<char32_t, 256>& CodePageChars() {
  thread_local std::string page;
  thread_local std::array<char32_t, 256> chars{};
  if (page != FileCodePage()) {
    page = FileCodePage();
    for (int i = 0; i < 256; ++i) {
      const std::string u = i < 0x80 ? std::string(1, char(i)) : AnsiToUtf8(std::string(1, char(i)));
      const auto* p = reinterpret_cast<const std::uint8_t*>(u.data());
      chars[std::size_t(i)] = u.empty() ? 0 : Utf8CodePointAt(p, p + u.size(), false);
    }
  }
  return chars;
}

// Fabric files hold their texts in the 8-bit code page and text files most
// often in UTF-8: the typed phrase is looked for in both forms.
struct TPhraseForm {
  std::string Bytes;
  bool Utf8 = false;
};

bool ContainsPhrase(const std::string& path, const std::string& phrase, bool ignoreCase, bool wholeWord) {
  auto bytes = ReadFileBytes(path, MaxContentBytes);
  if (!bytes) return false;
  const auto& b = *bytes;
  std::vector<TPhraseForm> forms = {{phrase, true}};
  const std::string ansi = Utf8ToAnsi(phrase);
  if (ansi != phrase && AnsiToUtf8(ansi) == phrase) forms.push_back({ansi, false});
  const auto& ansiChars = CodePageChars();
  auto eq = [ignoreCase](char x, char y) { return ignoreCase ? Fold(x) == Fold(y) : x == y; };
  for (const auto& form : forms) {
    const std::string& needle = form.Bytes;
    // A neighbour that is no UTF-8 is a character of the code page: an
    // ASCII phrase looks the same in both forms.
    auto wordBefore = [&](std::vector<std::uint8_t>::const_iterator at) {
      if (at == b.begin()) return false;
      char32_t c = Utf8NoCodePoint;
      if (form.Utf8) {
        auto start = at - 1;
        for (int k = 0; k < 3 && start != b.begin() && (*start & 0xC0) == 0x80; ++k) --start;
        c = Utf8CodePointAt(&*start, &*start + (at - start), true);
      }
      return IsWordCodePoint(c != Utf8NoCodePoint ? c : ansiChars[*(at - 1)]);
    };
    auto wordAt = [&](std::vector<std::uint8_t>::const_iterator at) {
      if (at == b.end()) return false;
      const char32_t c = form.Utf8 ? Utf8CodePointAt(&*at, b.data() + b.size(), false) : Utf8NoCodePoint;
      return IsWordCodePoint(c != Utf8NoCodePoint ? c : ansiChars[*at]);
    };
    auto it = b.begin();
    for (;;) {
      it = std::search(it, b.end(), needle.begin(), needle.end(),
                       [&](std::uint8_t x, char y) { return eq(char(x), y); });
      if (it == b.end()) break;
      if (!wholeWord) return true;
      if (!wordBefore(it) && !wordAt(it + std::ptrdiff_t(needle.size()))) return true;
      ++it;
    }
  }
  return false;
}

}  // namespace

bool MaskMatches(const std::string& mask, const std::string& name) { return MaskAt(mask, 0, name, 0); }

bool TimeWithinBounds(TDateTime fileTime, TDateTime after, TDateTime before) {
  auto value = [fileTime](TDateTime bound) {
    const double whole = std::trunc(bound);
    if (bound == whole) return std::trunc(fileTime);                        // the date alone
    if (whole == 0) return fileTime - std::floor(fileTime);                  // the time of day alone
    return fileTime;
  };
  if (after != 0 && value(after) < after) return false;
  if (before != 0 && value(before) > before) return false;
  return true;
}

TFindFile::~TFindFile() {
  abort_ = true;
  Join();
}

void TFindFile::Join() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void TFindFile::Execute() {
  if (busy_) return;
  Join();
  abort_ = aborted_ = false;
  busy_ = true;
  if (OnSearchBegin) OnSearchBegin();
  if (!Threaded) {
    Walk();
    busy_ = false;
    if (OnSearchFinish) OnSearchFinish();
    return;
  }
  worker_ = std::thread([this] {
    try {
      Walk();
    } catch (...) {
    }
    busy_ = false;
    if (OnSearchFinish) OnSearchFinish();
  });
}

void TFindFile::Abort() {
  if (!busy_) return;
  abort_ = true;
  aborted_ = true;
  if (Threaded) Join();
}

void TFindFile::Walk() {
  walked_.clear();
  for (const auto& location : SplitList(Criteria.Location)) {
    if (abort_) break;
    WalkFolder(IncludeTrailingSlash(location), 0);
  }
}

void TFindFile::WalkFolder(const std::string& folder, int depth) {
  if (abort_ || depth > MaxFolderDepth) return;
  // A folder named twice, or inside another location, is searched once: each file is one match.
  std::error_code canonicalError;
  const fs::path canonical = fs::canonical(folder, canonicalError);
  if (!walked_.insert(canonicalError ? folder : canonical.string()).second) return;
  if (OnFolderChange) OnFolderChange(folder);
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  std::vector<std::pair<std::string, bool>> items;
  for (const auto& d : it) {
    std::error_code e2;
    // Links to folders are not followed: a loop of them would never end.
    items.push_back({d.path().filename().string(), d.is_directory(e2) && !d.is_symlink(e2)});
  }
  std::sort(items.begin(), items.end());
  const auto masks = SplitList(Criteria.FileName);
  for (const auto& [name, isFolder] : items) {
    if (abort_) return;
    // A lambda takes no structured binding under clang 14.
    const std::string& fileName = name;
    const bool named = std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MaskMatches(m, fileName); });
    if (named && FilePasses(folder + name, name, isFolder) && OnFileMatch) OnFileMatch(folder, name);
  }
  if (!Criteria.Subfolders) return;
  for (const auto& [name, isFolder] : items)
    if (isFolder) WalkFolder(folder + name + "/", depth + 1);
}

bool TFindFile::FilePasses(const std::string& path, const std::string& name, bool isFolder) {
  const TFindFileCriteria& c = Criteria;
  struct statx sx{};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  // The Windows attributes as this system has them: a dot name is hidden,
  // a file without owner write is read-only, every regular file is archived.
  std::uint8_t attrs = 0;
  if (!(sx.stx_mode & S_IWUSR)) attrs |= faReadOnly;
  if (!name.empty() && name[0] == '.') attrs |= faHidden;
  if (isFolder) attrs |= faDirectory;
  else attrs |= faArchive;
  if (c.ExactMatch ? attrs != c.Attributes : (attrs & ~c.Attributes) != 0) return false;
  const std::uint64_t size = isFolder ? 0 : sx.stx_size;
  if (c.Min != 0 && size < c.Min) return false;
  if (c.Max != 0 && size > c.Max) return false;
  auto ts = [](const struct statx_timestamp& t) {
    struct timespec s{};
    s.tv_sec = t.tv_sec;
    s.tv_nsec = t.tv_nsec;
    return ToDateTime(s);
  };
  const TDateTime created = (sx.stx_mask & STATX_BTIME) ? ts(sx.stx_btime) : ts(sx.stx_ctime);
  if (!TimeWithinBounds(created, c.CreatedAfter, c.CreatedBefore)) return false;
  if (!TimeWithinBounds(ts(sx.stx_mtime), c.ModifiedAfter, c.ModifiedBefore)) return false;
  if (!TimeWithinBounds(ts(sx.stx_atime), c.AccessedAfter, c.AccessedBefore)) return false;
  if (!c.Phrase.empty() && (isFolder || !ContainsPhrase(path, c.Phrase, c.IgnoreCase, c.WholeWord))) return false;
  return true;
}

std::vector<std::string> ListFabricFiles(const std::string& folder) {
  const std::string dir = IncludeTrailingSlash(folder);
  std::vector<std::string> files;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return files;
  for (const auto& d : it) {
    std::error_code e2;
    if (d.is_directory(e2)) continue;
    const std::string name = d.path().filename().string();
    if (MaskMatches("*.zqf", name)) files.push_back(dir + name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string FabricDescription(int version, int exported, int kind) {
  return std::string(kind == 1 ? "Jacquard - " : "Dobby - ") + "Version " + std::to_string(version) + " | " +
         (exported != 0 ? "Non Exported" : "Exported");
}

void ReadFabricSearchPreview(const std::string& fileName, TThumbPicture& picture, std::string& comment,
                             TDateTime& date) {
  date = FileDateTime(fileName);
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFileError("cannot open " + fileName);
  std::uint8_t head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  if (in.gcount() != 24) throw EFileError(fileName + " is truncated");
  if (head[0] != 13 || std::string(reinterpret_cast<const char*>(head + 1), 13) != "ZQFFILEFORMAT") return;
  in.close();
  // Both previews, the second one kept; then the bytes that follow them.
  TThumbPicture large;
  if (!ReadZqfLargePreviewBitmap(fileName, large)) return;
  std::ifstream again(fileName, std::ios::binary);
  again.seekg(24);
  auto skipBitmap = [&] {
    std::uint8_t h[6] = {};
    again.read(reinterpret_cast<char*>(h), 6);
    if (again.gcount() != 6) throw EFileError(fileName + " is truncated");
    const std::uint32_t size = std::uint32_t(h[2]) | (std::uint32_t(h[3]) << 8) | (std::uint32_t(h[4]) << 16) |
                               (std::uint32_t(h[5]) << 24);
    again.seekg(std::streamoff(size) - 6, std::ios::cur);
  };
  skipBitmap();
  skipBitmap();
  auto byte = [&] {
    const int c = again.get();
    if (c == EOF) throw EFileError(fileName + " is truncated");
    return c;
  };
  const int v = byte();
  int exported = 0;
  if (v > 3) exported = byte();
  else for (int i = 0; i < 6; ++i) byte();
  const int kind = byte();
  picture = std::move(large);
  comment = FabricDescription(v, exported, kind);
}
