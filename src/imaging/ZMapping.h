// The blocks of mapped memory that hold the raster kit's pictures: anonymous
// shared memory found again by name within the program, temporary files of
// our own in the private folder, and files on disk. A block also records
// where pixels or headers kept outside it lie, so that no address is ever
// stored in the picture's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/MappedMemory.h"

class TZMapping {
public:
  TZMapping(const TZMapping&) = delete;
  TZMapping& operator=(const TZMapping&) = delete;
  ~TZMapping();

  // A zeroed memory block under name; a live block of that name and at least
  // that size is returned instead, with its contents. Throws EFileError.
  static std::shared_ptr<TZMapping> CreateMemory(std::size_t bytes, const std::string& name);
  // The live memory block of that name, or null.
  static std::shared_ptr<TZMapping> FindMemory(const std::string& name);
  // A zeroed temporary file "PIX-" + GUID + ".tmp" made exclusively in the
  // private folder; the file goes when the block is released.
  static std::shared_ptr<TZMapping> CreateTempFile(std::size_t bytes);
  // A new disk file (never an existing one), mapped for writing.
  static std::shared_ptr<TZMapping> CreateDiskFile(const std::string& path, std::size_t bytes);
  // A file this program made, mapped for writing; grows to minBytes.
  static std::shared_ptr<TZMapping> OpenOwnFile(const std::string& path, std::size_t minBytes);
  // Any file, whole, as a private copy-on-write view: writes never reach it.
  static std::shared_ptr<TZMapping> OpenPrivateView(const std::string& path);

  // Files made by this program (disk images, written bitmaps, temp files).
  static bool IsOwnFile(const std::string& path);
  static void RegisterOwnFile(const std::string& path);

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  const std::string& Name() const { return name_; }
  const std::string& FileName() const { return fileName_; }
  bool IsTempFile() const { return temp_.FileName().size() > 0; }
  // Writes reach the file (or the shared memory) rather than a private copy.
  bool Writable() const { return writable_; }

  // Pixels, or the info header, that lie outside the block (never stored in it).
  std::uint8_t* OutsideBits = nullptr;
  std::uint8_t* OutsideInfo = nullptr;

private:
  TZMapping() = default;
  TMappedMemory temp_;  // anonymous or temporary-file blocks
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool ownView_ = false;  // data_ is our own mmap of a disk file
  bool writable_ = true;
  std::string name_;
  std::string fileName_;
};
