/*
 * Reads whole files, replaces files in one step and handles paths as text. A save resolves links,
 * clears out old temporaries, fills a new temporary beside the target and renames it over the
 * target, so a failure before the rename leaves the old file as it was. Reads report their cause
 * through errno, saves through a per-thread text. The path helpers split on both slash kinds
 * because stored names may come from Windows, and the search for stored files is built on them.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Folders.h"

namespace fs = std::filesystem;

// Reads a regular file whole. On nullopt errno holds the cause, such as EISDIR for a folder or
// EFBIG above maxSize, which is checked before memory is set aside for the contents.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::uint64_t maxSize) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // errno tells callers why: a missing file is not a file that cannot be read.
  auto fail = [fd](int err) -> std::optional<std::vector<std::uint8_t>> {
    ::close(fd);
    // Set after the close, which may itself change errno.
    errno = err;
    return std::nullopt;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::uint64_t>(st.st_size) > maxSize) return fail(EFBIG);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A read error is no short file: half a settings file read as whole would be written back half.
    if (n < 0) return fail(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A file that shrank after fstat ends early, so the unread zero tail is cut off; one that grew
  // is read only up to the size seen at first.
  out.resize(done);
  return out;
}

std::optional<std::string> ReadFileText(const std::string& path) {
  auto b = ReadFileBytes(path);
  if (!b) return std::nullopt;
  return std::string(b->begin(), b->end());
}

namespace {

// Each thread sees the outcome of its own saves. The text is cleared when a save starts, so read
// it before the next save on the same thread.
thread_local std::string lastWriteError;
// Temporaries of a save are named ".<file>.vwsave-XXXXXX"; one left by a
// crashed run is older than this program.
constexpr std::string_view SaveTempTag = ".vwsave-";
const std::time_t filesProgramStart = std::time(nullptr);

bool FailWrite(std::string text) {
  lastWriteError = std::move(text);
  return false;
}

// A save through a symbolic link lands on the file it points to, so the link stays.
std::optional<std::string> ResolveSaveTarget(const std::string& path) {
  std::string p = path;
  // The hop limit ends link cycles. A path that does not exist is returned as it stands, so a new
  // file can be created, also through a link whose target is not there yet.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return std::nullopt;
    std::string target(buf.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: /a/b pointing to ../c becomes /a/../c.
    if (target[0] != '/') {
      std::string dir = ExtractFileDir(p);
      target = IncludeTrailingSlash(dir.empty() ? "." : dir) + target;
    }
    p = target;
  }
  return std::nullopt;
}

// Accepts names such as ".a.txt.vwsave-Ab12Cd". The tag must start at index 2 or later, so at
// least one character of a file name stands before it, and exactly six letters or digits must
// follow, as mkstemp fills them in.
bool IsSaveTempName(std::string_view name) {
  std::size_t tag = name.rfind(SaveTempTag);
  if (name.size() < 2 || name[0] != '.' || tag == std::string_view::npos || tag < 2) return false;
  std::string_view rest = name.substr(tag + SaveTempTag.size());
  if (rest.size() != 6) return false;
  for (char c : rest)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Once a run and folder: the temporaries that crashed saves left behind.
void RemoveStaleSaveTemps(const std::string& dir) {
  static std::mutex mutex;
  static std::set<std::string> cleaned;
  {
    // The lock covers only the set, not the folder scan. A folder counts as done once it is
    // entered here, even if it then cannot be opened.
    std::lock_guard lock(mutex);
    if (!cleaned.insert(dir).second) return;
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const uid_t me = ::geteuid();
  while (dirent* e = ::readdir(d)) {
    if (!IsSaveTempName(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only this user's regular files last changed before the program started are removed, which
    // spares temporaries that other threads are writing now. Links are judged as themselves, not
    // by their targets, and so are skipped.
    if (!S_ISREG(st.st_mode) || st.st_uid != me || st.st_mtime >= filesProgramStart) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace

std::string LastWriteError() { return lastWriteError; }

namespace {
bool WriteFileAtomicMode(const std::string& requested, std::span<const std::uint8_t> bytes, std::optional<mode_t> forcedMode);
}

bool WriteFileAtomic(const std::string& requested, std::span<const std::uint8_t> bytes) {
  return WriteFileAtomicMode(requested, bytes, std::nullopt);
}

bool WriteFileAtomicPrivate(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The forced mode also narrows an existing file that others could read.
  return WriteFileAtomicMode(path, bytes, mode_t(0600));
}

namespace {
bool WriteFileAtomicMode(const std::string& requested, std::span<const std::uint8_t> bytes, std::optional<mode_t> forcedMode) {
  lastWriteError.clear();
  if (requested.empty()) return FailWrite("no file name");
  auto resolved = ResolveSaveTarget(requested);
  if (!resolved) return FailWrite(requested + ": the symbolic link cannot be followed");
  const std::string& path = *resolved;
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) return FailWrite(path + " is not a file");
  // Whoever made a file read-only did not want it replaced, even by a rename the folder allows.
  if (replacing && (old.st_mode & 0222) == 0) return FailWrite(path + " is read-only");
  std::string dir = ExtractFileDir(path);
  if (dir.empty()) dir = ".";
  RemoveStaleSaveTemps(dir);
  // The temporary lies in the target's folder because rename cannot cross file systems.
  std::string tmpl = IncludeTrailingSlash(dir) + "." + ExtractFileName(path) + std::string(SaveTempTag) + "XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // mkstemp makes the temporary 0600: nothing written to it is ever readable by others.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return FailWrite(dir + ": " + std::strerror(errno));
  std::string tmp(name.data());
  int err = 0;
  std::size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from done until all are written
  // or an error is set.
  while (!err && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else if (n == 0) err = EIO;
    else done += static_cast<std::size_t>(n);
  }
  // The file being replaced keeps its mode; new files get the usual 0666 less umask.
  mode_t mode = old.st_mode & 07777;
  // A forced mode wins over the old file's mode, and that over the default. The umask can be read
  // only by setting it, hence the two calls; a mask of 022 gives new files 0644.
  if (forcedMode) {
    mode = *forcedMode;
  } else if (!replacing) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // The first error is kept and stops the later steps, except the close, which always runs. The
  // data must be synced before the rename, or a crash could leave the name on incomplete contents.
  if (!err && ::fchmod(fd, mode) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    return FailWrite(path + ": " + std::strerror(err));
  }
  // The rename itself is only durable once the folder is.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a failed folder sync does not turn the save into a
  // failure.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view text) {
  return WriteFileAtomic(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Links are followed: one that points to a regular file counts, a folder does not.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories returns false for a folder that was already there, so the result is taken
  // from the disk instead.
  return DirectoryExists(path);
}

std::string ExtractFileName(std::string_view path) {
  std::size_t p = path.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Gives an empty string when there is no folder part, which callers must turn into "." themselves;
// "/a" gives "/".
std::string ExtractFileDir(std::string_view path) {
  std::size_t p = path.find_last_of("/\\");
  if (p == std::string_view::npos) return {};
  if (p == 0) return "/";
  return std::string(path.substr(0, p));
}

// The dot belongs to the result: "a.tar.gz" gives ".gz", and ".profile" counts wholly as
// extension.
std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  std::size_t p = name.find_last_of('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "dir.d/file" with ".bak" becomes
  // "dir.d/file.bak". The caller supplies the dot in ext.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path) + std::string(ext);
  return std::string(path.substr(0, dot)) + std::string(ext);
}

std::string IncludeTrailingSlash(std::string_view path) {
  std::string s(path);
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string MapWindowsPath(std::string_view stored) {
  std::string s(stored);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Tries the stored path itself first, then its bare file name in each folder in the order given;
// the first hit wins. Within a folder an exact match goes before one that differs in case.
std::optional<std::string> LocateStoredFile(std::string_view stored, const std::vector<std::string>& folders) {
  if (stored.empty()) return std::nullopt;
  std::string mapped = MapWindowsPath(stored);
  if (FileExists(mapped)) return mapped;
  std::string base = ExtractFileName(mapped);
  if (base.empty()) return std::nullopt;
  for (const auto& f : folders) {
    if (f.empty()) continue;
    std::string candidate = IncludeTrailingSlash(f) + base;
    if (FileExists(candidate)) return candidate;
    // Stored names come from a case-insensitive file system.
    std::error_code ec;
    // A folder that cannot be opened yields an empty range through ec, and the search moves on to
    // the next.
    for (const auto& e : fs::directory_iterator(f, ec)) {
      std::string n = e.path().filename().string();
      if (n.size() == base.size()) {
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i) same = std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(base[i]));
        if (same && e.is_regular_file(ec)) return e.path().string();
      }
    }
  }
  return std::nullopt;
}

std::string SanitizeFileName(std::string_view name) {
  std::string s;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20) s += '_';
    else s += c;
  }
  // ".." anywhere could still climb when joined by other code; "." alone is the folder itself.
  std::size_t p;
  while ((p = s.find("..")) != std::string::npos) s.replace(p, 2, "__");
  if (s.empty() || s == ".") s = "_";
  return s;
}
