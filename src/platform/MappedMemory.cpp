/*
 * Hands out writable memory blocks, either mapped from a private temporary file or anonymous, and
 * passes paging hints to the kernel. A block owns its mapping and its file's path together:
 * creating one first releases what the object held, and a move leaves the source empty, so each
 * mapping is undone once. The two free functions take plain address ranges, not block objects.
 */
#include "platform/MappedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/Folders.h"

TMappedMemory::TMappedMemory(TMappedMemory&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), fileName_(std::move(o.fileName_)) {}

TMappedMemory& TMappedMemory::operator=(TMappedMemory&& o) noexcept {
  // Moving a block onto itself must be skipped, since Release would destroy the very block being
  // moved.
  if (this != &o) {
    Release();
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
    fileName_ = std::move(o.fileName_);
  }
  return *this;
}

bool TMappedMemory::Create(std::size_t bytes, const std::string& prefix, const std::string& suffix) {
  Release();
  if (bytes == 0) return false;
  std::string path = CreatePrivateTempFile(prefix, suffix);
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    ::unlink(path.c_str());
    return false;
  }
  // The file gets its full length before it is mapped, because touching mapped pages past a file's
  // end raises SIGBUS.
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);  // the mapping keeps the file alive
  if (p == MAP_FAILED) {
    ::unlink(path.c_str());
    return false;
  }
  data_ = p;
  size_ = bytes;
  fileName_ = path;
  return true;
}

bool TMappedMemory::CreateAnonymous(std::size_t bytes) {
  Release();
  if (bytes == 0) return false;
  // Private: nothing outside the process shares it, and private pages fault in
  // far faster than shared ones; large blocks take huge pages where offered.
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  if (bytes >= (std::size_t(2) << 20)) ::madvise(p, bytes, MADV_HUGEPAGE);
  data_ = p;
  size_ = bytes;
  return true;
}

// May be called repeatedly: the cleared fields turn a second call into nothing. Anonymous blocks
// have no file name, so there is nothing to unlink for them.
void TMappedMemory::Release() {
  if (data_) ::munmap(data_, size_);
  if (!fileName_.empty()) ::unlink(fileName_.c_str());
  data_ = nullptr;
  size_ = 0;
  fileName_.clear();
}

void PrefaultForWriting(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start, so begin is rounded down: with 4096-byte pages 0x12345
  // becomes 0x12000.
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
  // Older kernels refuse the advice; the pages then fault in as they are written.
  if (data && bytes) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

void PreferHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The start rounds up and the end down, so neighbouring memory is not advised. A block from 3 MB
  // to 9 MB gives 4 MB to 8 MB; one from 3 MB to 5 MB gives first = last = 4 MB and no call.
  const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1), last = (begin + bytes) & ~(huge - 1);
  if (data && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}
