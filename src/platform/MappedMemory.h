// Memory blocks backed by a mapped file in the private temporary folder, for
// large pictures kept on disk. The file is made exclusively and removed when
// the block is released.
#pragma once

#include <cstddef>
#include <string>

class TMappedMemory {
public:
  TMappedMemory() = default;
  ~TMappedMemory() { Release(); }
  TMappedMemory(const TMappedMemory&) = delete;
  TMappedMemory& operator=(const TMappedMemory&) = delete;
  TMappedMemory(TMappedMemory&& other) noexcept;
  TMappedMemory& operator=(TMappedMemory&& other) noexcept;

  // Maps bytes of a new zeroed file prefix + unique + suffix; false on failure.
  bool Create(std::size_t bytes, const std::string& prefix = "tmp", const std::string& suffix = ".tmp");
  // Anonymous memory of this process, no file.
  bool CreateAnonymous(std::size_t bytes);
  void Release();

  void* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  const std::string& FileName() const { return fileName_; }
  explicit operator bool() const { return data_ != nullptr; }

private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  std::string fileName_;
};

// Asks for huge pages on the whole 2 MB pages inside a block of this
// process (a hint: nothing changes where the kernel declines). A large
// table read at random then costs far fewer address-translation misses.
void PreferHugePages(void* data, std::size_t bytes);
// Makes the pages of [data, data + bytes) writable in one call where the
// system can, instead of one fault a page; the contents do not change.
void PrefaultForWriting(void* data, std::size_t bytes);
