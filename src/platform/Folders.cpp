/*
 * Resolves the folders the program works in and hands out private temporary files. The settings
 * and data folders are worked out from the environment and created on each call, while the
 * temporary folder is made once and remembered. The remembered folder, its base and the resources
 * override are shared by all threads under one mutex. An exit handler, registered when the first
 * temporary folder is made, removes that folder.
 */
#include "platform/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

std::mutex folderMutex;
std::string tempBase;
std::string privateTemp;
std::string resourcesOverride;

std::string HomeFolder() {
  const char* h = std::getenv("HOME");
  return h && *h ? std::string(h) : std::string("/tmp");
}

std::string XdgFolder(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  // A relative value counts as unset. With HOME=/home/u and no variable, the settings folder
  // becomes /home/u/.config/Vexa-Weave/.
  std::string base = v && *v == '/' ? std::string(v) : HomeFolder() + fallback;
  std::string f = IncludeTrailingSlash(base) + ProductFolderName + "/";
  ForceDirectories(f);
  return f;
}

void RemoveAtExit() { RemovePrivateTempFolder(); }

}  // namespace

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }
std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

void SetResourcesFolder(const std::string& folder) {
  std::lock_guard lock(folderMutex);
  resourcesOverride = folder;
}

std::string ResourcesFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!resourcesOverride.empty()) return IncludeTrailingSlash(resourcesOverride);
  }
  if (const char* env = std::getenv("WEAVE_RESOURCES_DIR"); env && *env) return IncludeTrailingSlash(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two levels up from the executable: /opt/w/bin/app leads to
    // /opt/w/share/vexa-weave/resources.
    fs::path installed = exe.parent_path().parent_path() / "share" / "vexa-weave" / "resources";
    if (fs::is_directory(installed, ec)) return IncludeTrailingSlash(installed.string());
  }
#ifdef WEAVE_SOURCE_RESOURCES_DIR
  return IncludeTrailingSlash(WEAVE_SOURCE_RESOURCES_DIR);
#else
  return "resources/";
#endif
}

// Read only when a folder is next created; an existing private folder stays where it is.
void SetTempBase(const std::string& base) {
  std::lock_guard lock(folderMutex);
  tempBase = base;
}

std::string PrivateTempFolder() {
  std::lock_guard lock(folderMutex);
  // Looks on disk too, so a folder deleted meanwhile is replaced by a new one.
  if (!privateTemp.empty() && DirectoryExists(privateTemp)) return privateTemp;
  std::string base = tempBase;
  if (base.empty() || !DirectoryExists(base)) {
    const char* t = std::getenv("TMPDIR");
    base = t && *t ? t : "/tmp";
  }
  std::string tmpl = IncludeTrailingSlash(base) + "Vexa-Weave-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return {};
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(RemoveAtExit); });
  privateTemp = IncludeTrailingSlash(name.data());
  return privateTemp;
}

void RemovePrivateTempFolder() {
  std::lock_guard lock(folderMutex);
  if (privateTemp.empty()) return;
  std::error_code ec;
  fs::remove_all(privateTemp, ec);
  privateTemp.clear();
}

std::string NewGuidText() {
  static std::mutex m;
  static std::random_device rd;
  static std::mt19937_64 gen(rd());
  std::lock_guard lock(m);
  // The first number fills the 8-4-4 digits, the second the 4-12; with braces and NUL that is 39
  // of the 40 bytes.
  std::uint64_t a = gen(), b = gen();
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                static_cast<unsigned>(a & 0xFFFF), static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return buf;
}

std::string CreatePrivateTempFile(const std::string& prefix, const std::string& suffix) {
  std::string folder = PrivateTempFolder();
  if (folder.empty()) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + prefix + NewGuidText() + suffix;
    // O_EXCL makes an existing name fail with EEXIST, which alone leads to another try with a new
    // GUID.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}
