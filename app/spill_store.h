#pragma once

// Space for byte strings outside memory: one private temporary file of the
// run, made in the system's temporary folder by exclusive creation and gone
// from the folder at once (unlinked on POSIX, deleted on close on Windows),
// so nothing is left behind, not even after a crash. Space given back is
// used again by later strings.
// Plain C++: no toolkit.

#include <cstdint>
#include <map>
#include <vector>

class SpillStore {
 public:
  SpillStore() = default;
  ~SpillStore();
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;

  // Where a string lies in the file; empty (size 0) for none.
  struct Extent {
    uint64_t offset = 0;
    uint64_t size = 0;
    bool empty() const { return size == 0; }
  };

  // Writes `bytes` into free space (the file is made on the first call).
  // An empty extent when the file cannot be made or written; nothing is
  // taken then.
  Extent Put(const std::vector<uint8_t>& bytes);
  // The string at `extent`; empty when it cannot be read.
  std::vector<uint8_t> Get(const Extent& extent) const;
  // The space at `extent` is free again.
  void Free(const Extent& extent);

  // The file's length (space in use or free within it) and the space in use.
  uint64_t FileSize() const { return end_; }
  uint64_t InUse() const { return inUse_; }
  // The store has a file (a string was put into it).
  bool IsOpen() const;

 private:
  bool Open();
  bool WriteAt(uint64_t offset, const uint8_t* bytes, uint64_t size);
  bool ReadAt(uint64_t offset, uint8_t* bytes, uint64_t size) const;

#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  bool failed_ = false;
  uint64_t end_ = 0;
  uint64_t inUse_ = 0;
  // Free space by offset: size of each gap, merged with its neighbours.
  std::map<uint64_t, uint64_t> free_;
};
