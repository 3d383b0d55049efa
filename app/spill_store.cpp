#include "app/spill_store.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

// Space is handed out in whole blocks, so that the space of one string fits
// the next of about its size.
constexpr uint64_t kBlock = 4096;

uint64_t Rounded(uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

}  // namespace

SpillStore::~SpillStore() {
#ifdef _WIN32
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
#else
  if (fd_ >= 0) close(fd_);
#endif
}

bool SpillStore::IsOpen() const {
#ifdef _WIN32
  return handle_ != nullptr;
#else
  return fd_ >= 0;
#endif
}

bool SpillStore::Open() {
  if (IsOpen()) return true;
  if (failed_) return false;
#ifdef _WIN32
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length > 0 && length <= MAX_PATH) {
    // A name nobody holds, created only if it is new; the system deletes the
    // file when its last handle closes, also when the process dies.
    const unsigned long seed = GetCurrentProcessId() ^ GetTickCount();
    for (unsigned attempt = 0; attempt < 100 && !handle_; ++attempt) {
      const std::wstring name = std::wstring(folder) + L"grabix-" + std::to_wstring(seed) + L"-" +
                                std::to_wstring(attempt) + L".tmp";
      HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        handle_ = h;
      } else if (GetLastError() != ERROR_FILE_EXISTS) {
        break;
      }
    }
  }
#else
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/grabix-XXXXXX";
  // Made exclusively, readable by this user only, and unlinked at once: the
  // space goes back when the descriptor closes, however the process ends.
  fd_ = mkostemp(&name[0], O_CLOEXEC);
  if (fd_ >= 0) unlink(name.c_str());
#endif
  failed_ = !IsOpen();
  return !failed_;
}

namespace {

// Moves `size` bytes at `offset` piece by piece: `once` moves as many as the
// system takes at a time and returns their number, 0 or less on failure.
template <typename Byte, typename Once>
bool InPieces(uint64_t offset, Byte* bytes, uint64_t size, Once once) {
  while (size > 0) {
    const int64_t moved = once(offset, bytes, size);
    if (moved <= 0) return false;
    offset += static_cast<uint64_t>(moved);
    bytes += moved;
    size -= static_cast<uint64_t>(moved);
  }
  return true;
}

#ifdef _WIN32
// Where a ReadFile or WriteFile begins.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}
// What one call moves at most: a gibibyte.
DWORD Chunk(uint64_t size) { return static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30)); }
#endif

}  // namespace

bool SpillStore::WriteAt(uint64_t offset, const uint8_t* bytes, uint64_t size) {
  return InPieces(offset, bytes, size, [this](uint64_t at, const uint8_t* from, uint64_t n) {
#ifdef _WIN32
    OVERLAPPED where = At(at);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), from, Chunk(n), &written, &where)) return int64_t{0};
    return static_cast<int64_t>(written);
#else
    ssize_t written;
    do {
      written = pwrite(fd_, from, n, static_cast<off_t>(at));
    } while (written < 0 && errno == EINTR);
    return static_cast<int64_t>(written);
#endif
  });
}

bool SpillStore::ReadAt(uint64_t offset, uint8_t* bytes, uint64_t size) const {
  return InPieces(offset, bytes, size, [this](uint64_t at, uint8_t* into, uint64_t n) {
#ifdef _WIN32
    OVERLAPPED where = At(at);
    DWORD read = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), into, Chunk(n), &read, &where)) return int64_t{0};
    return static_cast<int64_t>(read);
#else
    ssize_t read;
    do {
      read = pread(fd_, into, n, static_cast<off_t>(at));
    } while (read < 0 && errno == EINTR);
    return static_cast<int64_t>(read);
#endif
  });
}

SpillStore::Extent SpillStore::Put(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || !Open()) return Extent{};
  const uint64_t space = Rounded(bytes.size());
  // The first gap it fits, or the end of the file.
  auto gap = free_.begin();
  while (gap != free_.end() && gap->second < space) ++gap;
  const uint64_t offset = gap != free_.end() ? gap->first : end_;
  if (!WriteAt(offset, bytes.data(), bytes.size())) return Extent{};
  if (gap != free_.end()) {
    const uint64_t rest = gap->second - space;
    free_.erase(gap);
    if (rest > 0) free_[offset + space] = rest;
  } else {
    end_ += space;
  }
  inUse_ += space;
  return Extent{offset, bytes.size()};
}

std::vector<uint8_t> SpillStore::Get(const Extent& extent) const {
  std::vector<uint8_t> bytes;
  if (extent.empty() || !IsOpen()) return bytes;
  bytes.resize(extent.size);
  if (!ReadAt(extent.offset, bytes.data(), extent.size)) bytes.clear();
  return bytes;
}

void SpillStore::Free(const Extent& extent) {
  if (extent.empty()) return;
  uint64_t offset = extent.offset;
  uint64_t space = Rounded(extent.size);
  inUse_ -= space < inUse_ ? space : inUse_;
  // Merged with the gaps on either side.
  auto next = free_.lower_bound(offset);
  if (next != free_.end() && next->first == offset + space) {
    space += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto before = std::prev(next);
    if (before->first + before->second == offset) {
      offset = before->first;
      space += before->second;
      free_.erase(before);
    }
  }
  if (offset + space == end_) {
    // The end of the file is free: the file gives that space back.
    end_ = offset;
#ifdef _WIN32
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(end_);
    if (SetFilePointerEx(static_cast<HANDLE>(handle_), at, nullptr, FILE_BEGIN))
      SetEndOfFile(static_cast<HANDLE>(handle_));
#else
    while (ftruncate(fd_, static_cast<off_t>(end_)) < 0 && errno == EINTR) {
    }
#endif
    return;
  }
  free_[offset] = space;
}
