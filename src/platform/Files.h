// File reading and atomic writing. Every save builds its bytes first and then
// replaces the target in one rename, so a failed save leaves the old file whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The whole file; nothing on any failure, errno saying why (ENOENT: missing).
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::uint64_t maxSize = std::uint64_t(1) << 32);
std::optional<std::string> ReadFileText(const std::string& path);

// Writes into a temporary file in the target's folder, syncs it and renames it
// over the target, keeping its mode; a symbolic link is saved through to its
// file and a read-only file is refused. False on any failure, the old file
// untouched, LastWriteError() saying why. Temporaries that crashed saves left
// in the folder are removed.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteFileAtomic(const std::string& path, std::string_view text);
// The same for a file that must stay private (a secret): the temporary is
// made with mode 0600 before a byte is written, and the file ends with that
// mode whatever it had.
bool WriteFileAtomicPrivate(const std::string& path, std::span<const std::uint8_t> bytes);
// Why the last WriteFileAtomic of this thread failed ("<file> is read-only").
std::string LastWriteError();

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
std::string ExtractFileName(std::string_view path);   // after the last separator
std::string ExtractFileDir(std::string_view path);    // before the last separator
std::string ExtractFileExt(std::string_view path);    // with the dot, "" when none
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingSlash(std::string_view path);

// A Windows path from a stored file ("C:\x\yarn.fil") in this system's form:
// backslashes become slashes.
std::string MapWindowsPath(std::string_view stored);
// Finds a stored file: first the mapped path, then its base name in each folder.
std::optional<std::string> LocateStoredFile(std::string_view stored, const std::vector<std::string>& folders);
// A name that stays inside its folder: separators, "..", NUL and control
// characters replaced by "_".
std::string SanitizeFileName(std::string_view name);
