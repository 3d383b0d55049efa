/*
 * Keeps one running byte total against a limit and chooses who gives memory up when a request does
 * not fit. Take tries to reserve, asks holders for room and tries once more; the total falls only
 * as holders shrink or release their shares during those callbacks. Holders are kept as raw
 * pointers, so each must call Leave before it is destroyed.
 */
#include "app/picture_budget.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/spill_store.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

uint64_t PhysicalMemory() {
#ifdef _WIN32
  MEMORYSTATUSEX status;
  // The call fails unless the structure's size is filled in first.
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

// For example, 640 x 480 with 38400 raster bytes costs 2150400 + 76800 + 86016 = 2313216 bytes.
uint64_t ReceivingPictureCost(int32_t width, int32_t height, int32_t byteSize) {
  return Pixels(width, height) * 7 + 2 * static_cast<uint64_t>(std::max(byteSize, 0)) +
         kPictureWindowCost;
}

PictureBudget::PictureBudget(uint64_t limit) : limit_(limit) {}

// Defined here because the header only declares SpillStore, and unique_ptr needs the whole type to
// delete it.
PictureBudget::~PictureBudget() = default;

bool PictureBudget::Reserve(uint64_t bytes) {
  // Subtracting instead of adding keeps the sum from wrapping; the first test keeps the
  // subtraction from doing so. With limit 100 and 70 held, 30 fits and 31 does not.
  if (bytes > limit_ || held_ > limit_ - bytes) return false;
  held_ += bytes;
  return true;
}

void PictureBudget::Release(uint64_t bytes) { held_ -= std::min(bytes, held_); }

std::optional<PictureBudget::Share> PictureBudget::Take(uint64_t bytes) {
  if (!Reserve(bytes)) {
    GiveBackFor(bytes);
    if (!Reserve(bytes)) return std::nullopt;
  }
  return Share(this, bytes);
}

void PictureBudget::GiveBackFor(uint64_t bytes) {
  if (bytes > limit_) return;  // nothing given back would make it fit
  while (held_ > limit_ - bytes && !givers_.empty()) {
    Holder* holder = givers_.begin()->second;
    // Off the list before the call, so the loop ends even if the holder frees nothing.
    givers_.erase(givers_.begin());
    holder->GiveBack();
  }
  // Then the views, which are made again when needed; the one shown last
  // stays.
  while (held_ > limit_ - bytes && views_.size() > 1) {
    Holder* oldest = views_.back();
    views_.pop_back();
    viewAt_.erase(oldest);
    oldest->DropView();
  }
}

void PictureBudget::Enter(Holder* holder) {
  if (order_.count(holder) == 0) order_[holder] = nextOrder_++;
}

void PictureBudget::Leave(Holder* holder) {
  // Must precede the erase from order_, whose number finds the entry in givers_; otherwise a
  // dangling pointer would stay there.
  SetCanGiveBack(holder, false);
  ViewDropped(holder);
  order_.erase(holder);
}

void PictureBudget::SetCanGiveBack(Holder* holder, bool can) {
  const auto found = order_.find(holder);
  if (found == order_.end()) return;
  if (can)
    givers_[found->second] = holder;
  else
    givers_.erase(found->second);
}

void PictureBudget::ViewUsed(Holder* holder) {
  const auto found = viewAt_.find(holder);
  if (found != viewAt_.end()) {
    if (found->second == views_.begin()) return;  // most recent already
    // Splicing keeps list iterators valid, so viewAt_ needs no update.
    views_.splice(views_.begin(), views_, found->second);
  } else {
    views_.push_front(holder);
    viewAt_[holder] = views_.begin();
  }
  // The least recently shown go first. A holder that drops its view says so
  // (ViewDropped), which takes it off the list.
  while (views_.size() > kViewsKept + 1) {
    Holder* oldest = views_.back();
    views_.pop_back();
    viewAt_.erase(oldest);
    oldest->DropView();
  }
}

void PictureBudget::ViewDropped(Holder* holder) {
  const auto found = viewAt_.find(holder);
  if (found == viewAt_.end()) return;
  views_.erase(found->second);
  viewAt_.erase(found);
}

SpillStore& PictureBudget::Spill() {
  if (!spill_) spill_ = std::make_unique<SpillStore>();
  return *spill_;
}

PictureBudget::Share& PictureBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    // Returns this share's own bytes first, or they would stay counted for good.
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

void PictureBudget::Share::Set(uint64_t bytes) {
  if (bytes <= bytes_) {
    ShrinkTo(bytes);
    return;
  }
  if (!budget_) return;
  // Bypasses Reserve, so the total may pass the limit; Reserve then refuses until enough is
  // released.
  budget_->held_ += bytes - bytes_;
  bytes_ = bytes;
}
