#pragma once

// How much memory the pictures of one run may hold together. A picture costs
// far more than its raster bytes: every pixel takes 4 bytes of bitmap and,
// while its dump arrives, 3 more in the decoder, plus the window's copy of
// the raster and the receiver's own buffer. A header that would take the
// total beyond the budget is refused before any of that is allocated.
// Plain C++: no toolkit.

#include <cstdint>
#include <optional>

// The budget is the smaller of this and a quarter of the physical memory.
inline constexpr uint64_t kPictureBudgetCeiling = uint64_t{1} << 30;  // 1 GiB

// The smaller of kPictureBudgetCeiling and a quarter of the physical memory
// (the ceiling alone when the system does not say how much there is).
uint64_t DefaultPictureBudget();

// What a picture of width x height with a raster of `byteSize` bytes holds
// while its dump arrives: bitmap and decoder (7 bytes a pixel), the window's
// copy of the raster and the receiver's buffer.
uint64_t ReceivingPictureCost(int32_t width, int32_t height, int32_t byteSize);
// What it holds once its dump is over: the bitmap alone.
uint64_t FinishedPictureCost(int32_t width, int32_t height);

// The running total against the limit. One per run (AppContext::budget);
// everything runs on the GUI thread.
class PictureBudget {
 public:
  explicit PictureBudget(uint64_t limit) : limit_(limit) {}

  // Takes `bytes` from the budget. False, and nothing taken, when the total
  // would exceed the limit.
  bool Reserve(uint64_t bytes);
  // Gives back bytes taken before.
  void Release(uint64_t bytes);

  uint64_t Held() const { return held_; }
  uint64_t Limit() const { return limit_; }
  // What is left (0 when the total is at or over the limit).
  uint64_t Left() const { return held_ >= limit_ ? 0 : limit_ - held_; }
  // Tests lower it rather than allocate gigabytes; what is held stays held.
  void SetLimit(uint64_t limit) { limit_ = limit; }

  // A share of the budget that goes back when it is destroyed: a picture
  // window holds one for as long as it exists.
  class Share {
   public:
    Share() = default;
    Share(PictureBudget* budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    Share(Share&& other) noexcept { *this = static_cast<Share&&>(other); }
    Share& operator=(Share&& other) noexcept;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { Reset(); }

    uint64_t Bytes() const { return bytes_; }
    // Keeps `bytes` of the share (no more than it has) and gives the rest back.
    void ShrinkTo(uint64_t bytes);
    // Gives everything back.
    void Reset() { ShrinkTo(0); }

   private:
    PictureBudget* budget_ = nullptr;
    uint64_t bytes_ = 0;
  };

  // Reserve as a share; none when refused.
  std::optional<Share> Take(uint64_t bytes);

 private:
  uint64_t limit_;
  uint64_t held_ = 0;
};
