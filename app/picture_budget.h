#pragma once

// How much memory the pictures of one run may hold together, counted as
// what they really hold: while a dump arrives its decoder, bitmap, the
// window's copy of the raster and the receiver's buffer; once it is over its
// compact copy (see dump/compact_pixels.h) and whatever is made of it for the
// screen; and always the window itself. A header that would take the total
// beyond the budget first makes saved pictures give their memory back (the
// oldest first) and views go; it is refused, before anything is allocated,
// only when what must stay in memory leaves no room for it.
//
// It also keeps the pictures' views in check: what is made of a picture for
// the screen stays for the few pictures shown last, and goes for the others.
// Plain C++: no toolkit.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

class SpillStore;

// The budget is the smaller of this and a quarter of the physical memory.
inline constexpr uint64_t kPictureBudgetCeiling = uint64_t{1} << 30;  // 1 GiB

// What a picture window costs however small its picture: the resident memory
// a window of a 16 x 16 picture adds on GTK (widgets, notebook page, toolkit
// and X client memory), rounded up from the 82.7 KiB that bench_receive's
// BM_ResidentPerTinyWindow measures (400 windows, Release build).
inline constexpr uint64_t kPictureWindowCost = 84 * 1024;

// The smaller of kPictureBudgetCeiling and a quarter of the physical memory
// (the ceiling alone when the system does not say how much there is).
uint64_t DefaultPictureBudget();

// What a picture of width x height with a raster of `byteSize` bytes holds
// while its dump arrives: bitmap and decoder (7 bytes a pixel), the window's
// copy of the raster, the receiver's buffer, and the window.
uint64_t ReceivingPictureCost(int32_t width, int32_t height, int32_t byteSize);

// The running total against the limit. One per run (AppContext::budget);
// everything runs on the GUI thread.
class PictureBudget {
 public:
  explicit PictureBudget(uint64_t limit);
  ~PictureBudget();
  PictureBudget(const PictureBudget&) = delete;
  PictureBudget& operator=(const PictureBudget&) = delete;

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
    // The budget it belongs to; null for an empty share made by default.
    PictureBudget* Budget() const { return budget_; }
    // Keeps `bytes` of the share (no more than it has) and gives the rest back.
    void ShrinkTo(uint64_t bytes);
    // The share is what its holder holds at this moment, `bytes`, larger or
    // smaller: memory that exists is counted, also beyond the limit (only a
    // new dump is ever refused).
    void Set(uint64_t bytes);
    // Gives everything back.
    void Reset() { ShrinkTo(0); }

   private:
    PictureBudget* budget_ = nullptr;
    uint64_t bytes_ = 0;
  };

  // Reserve as a share, after saved pictures gave back what they can, the
  // oldest first, and then views other than the one shown last went, the
  // least recently used first; only as much as it takes. None when still
  // refused.
  std::optional<Share> Take(uint64_t bytes);

  // A holder of picture memory: a picture window.
  class Holder {
   public:
    // Keeps in memory only what it cannot do without (it is saved): called
    // at most once after each SetCanGiveBack(this, true).
    virtual void GiveBack() = 0;
    // Lets go of what was made for the screen; it is made again when needed.
    virtual void DropView() = 0;

   protected:
    ~Holder() = default;
  };
  // `holder` exists; holders come in order of arrival.
  void Enter(Holder* holder);
  // `holder` is gone: it is asked nothing more.
  void Leave(Holder* holder);
  // Whether `holder` could give its memory back (it is saved and
  // finished, and has not given it back since).
  void SetCanGiveBack(Holder* holder, bool can);
  // `holder` made or used its view (it is being shown): it is the most
  // recent, and beyond the kViewsKept most recent the least recently used
  // drop theirs.
  void ViewUsed(Holder* holder);
  // `holder` has no view any more.
  void ViewDropped(Holder* holder);
  // Pictures whose views stay, besides the newest.
  static constexpr size_t kViewsKept = 4;
  size_t ViewCount() const { return views_.size(); }

  // Where pictures that give their memory back keep their pixels: one
  // temporary file for the run, made when first needed.
  SpillStore& Spill();

 private:
  // Makes room for `bytes` by asking holders to give back, oldest first.
  void GiveBackFor(uint64_t bytes);

  uint64_t limit_;
  uint64_t held_ = 0;
  uint64_t nextOrder_ = 0;
  // Order of arrival of every holder, and those that could give back, by it.
  std::unordered_map<Holder*, uint64_t> order_;
  std::map<uint64_t, Holder*> givers_;
  // Holders with a view, the most recently used first.
  std::list<Holder*> views_;
  std::unordered_map<Holder*, std::list<Holder*>::iterator> viewAt_;
  std::unique_ptr<SpillStore> spill_;
};
