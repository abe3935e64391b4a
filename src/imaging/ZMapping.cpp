/*
 * Hands out mapped blocks by shared_ptr and unmaps each when its last holder lets go. For memory
 * and temporary-file blocks temp_ owns the storage; disk files are mapped here directly, and
 * ownView_ tells the destructor to unmap them. Two registries share one mutex: named memory
 * blocks, held weakly so that the registry keeps none alive, and the normalised paths registered
 * as the program's own files.
 */
#include "imaging/ZMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/Errors.h"
#include "platform/ScopeGuard.h"

namespace {

// The registries are never destroyed: a block held by any static, whenever
// it was made, still finds them when it goes at exit.
std::mutex registryMutex;
std::map<std::string, std::weak_ptr<TZMapping>>& NamedBlocks() {
  static auto* const blocks = new std::map<std::string, std::weak_ptr<TZMapping>>;
  return *blocks;
}
std::set<std::string>& OwnFiles() {
  static auto* const files = new std::set<std::string>;
  return *files;
}

// Resolves symbolic links and dot segments, so that different spellings of a path give one
// registry key; parts that do not exist are accepted. If that fails, the path as given is the key.
std::string NormalPath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

}  // namespace

TZMapping::~TZMapping() {
  if (ownView_ && data_) ::munmap(data_, size_);
  if (!name_.empty()) {
    std::lock_guard lock(registryMutex);
    auto it = NamedBlocks().find(name_);
    // This block's own entry has expired by now, but another thread may already have put a new
    // block under the name; erasing only an expired entry keeps that one findable.
    if (it != NamedBlocks().end() && it->second.expired()) NamedBlocks().erase(it);
  }
  if (!temp_.FileName().empty()) {
    std::lock_guard lock(registryMutex);
    // temp_ is destroyed after this body, so its file name can still be read. Paths of disk files
    // stay registered after their blocks are gone.
    OwnFiles().erase(NormalPath(temp_.FileName()));
  }
}

std::shared_ptr<TZMapping> TZMapping::CreateMemory(std::size_t bytes, const std::string& name) {
  // Held from lookup to insertion, so two threads asking for one name cannot each create a block.
  std::lock_guard lock(registryMutex);
  auto& blocks = NamedBlocks();
  if (!name.empty()) {
    auto it = blocks.find(name);
    if (it != blocks.end()) {
      if (auto live = it->second.lock()) {
        // A live block is never resized, since its holders may keep pointers into it: with 4096
        // bytes live, a request for 1000 gets that block and one for 5000 throws.
        if (live->size_ >= bytes) return live;
        throw EFileError("Failed to map file");
      }
    }
  }
  std::shared_ptr<TZMapping> m(new TZMapping());
  if (bytes == 0 || !m->temp_.CreateAnonymous(bytes)) throw EFileError("Failed to map file");
  m->data_ = static_cast<std::uint8_t*>(m->temp_.Data());
  m->size_ = bytes;
  m->name_ = name;
  if (!name.empty()) blocks[name] = m;
  return m;
}

std::shared_ptr<TZMapping> TZMapping::FindMemory(const std::string& name) {
  std::lock_guard lock(registryMutex);
  auto it = NamedBlocks().find(name);
  return it == NamedBlocks().end() ? nullptr : it->second.lock();
}

std::shared_ptr<TZMapping> TZMapping::CreateTempFile(std::size_t bytes) {
  std::shared_ptr<TZMapping> m(new TZMapping());
  if (bytes == 0 || !m->temp_.Create(bytes, "PIX-", ".tmp")) throw EFileError("Failed to create temporary picture file");
  m->data_ = static_cast<std::uint8_t*>(m->temp_.Data());
  m->size_ = bytes;
  m->fileName_ = m->temp_.FileName();
  RegisterOwnFile(m->fileName_);
  return m;
}

std::shared_ptr<TZMapping> TZMapping::CreateDiskFile(const std::string& path, std::size_t bytes) {
  // O_EXCL fails if the path exists, so the unlink below can only remove a file that this call
  // created.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw EFileError("Failed to create " + path);
  auto closeFd = MakeScopeGuard([&] { ::close(fd); });
  bool ok = bytes > 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  void* p = ok ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (p == MAP_FAILED) {
    ::unlink(path.c_str());
    throw EFileError("Failed to map file" + path);
  }
  std::shared_ptr<TZMapping> m(new TZMapping());
  m->data_ = static_cast<std::uint8_t*>(p);
  m->size_ = bytes;
  m->ownView_ = true;
  m->fileName_ = path;
  RegisterOwnFile(path);
  return m;
}

std::shared_ptr<TZMapping> TZMapping::OpenOwnFile(const std::string& path, std::size_t minBytes) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw EFileError("Failed to open " + path);
  auto closeFd = MakeScopeGuard([&] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EFileError("Failed to open " + path);
  std::size_t size = static_cast<std::size_t>(st.st_size);
  // Touching mapped pages past a file's end raises SIGBUS, so a short file is lengthened first:
  // 100 bytes with minBytes 4096 become 4096, the rest zeros. A longer file is mapped whole.
  if (size < minBytes) {
    if (::ftruncate(fd, static_cast<off_t>(minBytes)) != 0) throw EFileError("Failed to map file" + path);
    size = minBytes;
  }
  void* p = size ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (p == MAP_FAILED) throw EFileError("Failed to map file" + path);
  std::shared_ptr<TZMapping> m(new TZMapping());
  m->data_ = static_cast<std::uint8_t*>(p);
  m->size_ = size;
  m->ownView_ = true;
  m->fileName_ = path;
  return m;
}

std::shared_ptr<TZMapping> TZMapping::OpenPrivateView(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError("Failed to open " + path);
  auto closeFd = MakeScopeGuard([&] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EFileError("Failed to open " + path);
  std::size_t size = static_cast<std::size_t>(st.st_size);
  if (size == 0) throw EFileError("Bitmap image is not valid");
  // MAP_PRIVATE permits PROT_WRITE on a descriptor opened read-only; a shared writable mapping
  // would be refused.
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) throw EFileError("Failed to map file");
  std::shared_ptr<TZMapping> m(new TZMapping());
  m->data_ = static_cast<std::uint8_t*>(p);
  m->size_ = size;
  m->ownView_ = true;
  m->writable_ = false;
  m->fileName_ = path;
  return m;
}

bool TZMapping::IsOwnFile(const std::string& path) {
  std::string key = NormalPath(path);
  std::lock_guard lock(registryMutex);
  return OwnFiles().count(key) > 0;
}

void TZMapping::RegisterOwnFile(const std::string& path) {
  std::string key = NormalPath(path);
  std::lock_guard lock(registryMutex);
  OwnFiles().insert(key);
}
