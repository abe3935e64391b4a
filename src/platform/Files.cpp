#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Folders.h"

namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::uint64_t maxSize) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxSize) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return out;
}

std::optional<std::string> ReadFileText(const std::string& path) {
  auto b = ReadFileBytes(path);
  if (!b) return std::nullopt;
  return std::string(b->begin(), b->end());
}

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty()) return false;
  std::string dir = ExtractFileDir(path);
  if (dir.empty()) dir = ".";
  std::string tmpl = IncludeTrailingSlash(dir) + "." + ExtractFileName(path) + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  std::string tmp(name.data());
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // Keep the permissions of the file being replaced; new files get the usual 0644 less umask.
  struct stat st {};
  if (ok) {
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);
    }
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool WriteFileAtomic(const std::string& path, std::string_view text) {
  return WriteFileAtomic(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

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
  return DirectoryExists(path);
}

std::string ExtractFileName(std::string_view path) {
  std::size_t p = path.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::size_t p = path.find_last_of("/\\");
  if (p == std::string_view::npos) return {};
  if (p == 0) return "/";
  return std::string(path.substr(0, p));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  std::size_t p = name.find_last_of('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.find_last_of('.');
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
