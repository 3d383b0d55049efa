#include "app/picture_budget.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

uint64_t PhysicalMemory() {
#ifdef _WIN32
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
#endif
}

uint64_t Pixels(int32_t width, int32_t height) {
  return static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
}

}  // namespace

uint64_t DefaultPictureBudget() {
  const uint64_t physical = PhysicalMemory();
  return physical == 0 ? kPictureBudgetCeiling : std::min(kPictureBudgetCeiling, physical / 4);
}

uint64_t ReceivingPictureCost(int32_t width, int32_t height, int32_t byteSize) {
  return Pixels(width, height) * 7 + 2 * static_cast<uint64_t>(std::max(byteSize, 0));
}

uint64_t FinishedPictureCost(int32_t width, int32_t height) { return Pixels(width, height) * 4; }

bool PictureBudget::Reserve(uint64_t bytes) {
  if (bytes > limit_ || held_ > limit_ - bytes) return false;
  held_ += bytes;
  return true;
}

void PictureBudget::Release(uint64_t bytes) { held_ -= std::min(bytes, held_); }

std::optional<PictureBudget::Share> PictureBudget::Take(uint64_t bytes) {
  if (!Reserve(bytes)) return std::nullopt;
  return Share(this, bytes);
}

PictureBudget::Share& PictureBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    Reset();
    budget_ = other.budget_;
    bytes_ = other.bytes_;
    other.budget_ = nullptr;
    other.bytes_ = 0;
  }
  return *this;
}

void PictureBudget::Share::ShrinkTo(uint64_t bytes) {
  if (bytes >= bytes_) return;
  if (budget_) budget_->Release(bytes_ - bytes);
  bytes_ = bytes;
}
