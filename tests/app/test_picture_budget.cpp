// The memory budget of the pictures with its give-back and view order, and
// the spill store the pixels of pictures that gave their memory back go to:
// plain C++.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/picture_budget.h"
#include "app/spill_store.h"
#include "tests/common/test_files.h"

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#endif

namespace {

TEST(PictureBudget, CostsAndLimits) {
  // An 8192 x 8192 header at one bit per pixel announces 8 MiB of raster but
  // holds 7 bytes a pixel while it arrives, and a window.
  EXPECT_EQ(ReceivingPictureCost(8192, 8192, 8 << 20),
            7ull * 8192 * 8192 + 2ull * (8 << 20) + kPictureWindowCost);
  EXPECT_EQ(ReceivingPictureCost(-1, 5, -3), kPictureWindowCost);

  const uint64_t limit = DefaultPictureBudget();
  EXPECT_GT(limit, 0u);
  EXPECT_LE(limit, kPictureBudgetCeiling);

  PictureBudget budget(1000);
  {
    std::optional<PictureBudget::Share> a = budget.Take(600);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Bytes(), 600u);
    EXPECT_FALSE(budget.Take(401));
    EXPECT_EQ(budget.Held(), 600u);
    std::optional<PictureBudget::Share> taken = budget.Take(400);  // exactly to the limit
    ASSERT_TRUE(taken);
    PictureBudget::Share b = std::move(*taken);
    EXPECT_EQ(budget.Left(), 0u);
    b.ShrinkTo(100);
    EXPECT_EQ(budget.Held(), 700u);
    PictureBudget::Share moved = std::move(b);
    EXPECT_EQ(budget.Held(), 700u);
    EXPECT_FALSE(budget.Reserve(UINT64_MAX));  // no wrap-around
  }
  EXPECT_EQ(budget.Held(), 0u);
}

// A holder that keeps `bytes` in a share until it gives them back; what it
// was asked is written into `log`.
class FakeHolder : public PictureBudget::Holder {
 public:
  FakeHolder(PictureBudget& budget, std::string name, uint64_t bytes, std::string* log)
      : budget_(budget), name_(std::move(name)), log_(log) {
    budget.Enter(this);
    share_ = PictureBudget::Share(&budget, 0);
    share_.Set(bytes);
  }
  ~FakeHolder() { budget_.Leave(this); }
  void GiveBack() override {
    *log_ += "give:" + name_ + " ";
    share_.Set(kept_);
  }
  void DropView() override { *log_ += "drop:" + name_ + " "; }
  uint64_t Bytes() const { return share_.Bytes(); }
  uint64_t kept_ = 10;

 private:
  PictureBudget& budget_;
  std::string name_;
  std::string* log_;
  PictureBudget::Share share_;
};

// A dump that does not fit makes saved pictures give back, the oldest
// first and no more of them than it takes; unsaved ones are never asked, and
// when they alone leave no room the dump is refused. Memory that exists is
// counted even beyond the limit.
TEST(PictureBudget, SavedPicturesGiveBackOldestFirstUntilADumpFits) {
  std::string log;
  PictureBudget budget(1000);
  FakeHolder a(budget, "a", 200, &log), b(budget, "b", 200, &log), c(budget, "c", 200, &log),
      d(budget, "d", 200, &log);
  EXPECT_EQ(budget.Held(), 800u);
  budget.SetCanGiveBack(&c, true);
  budget.SetCanGiveBack(&a, true);
  budget.SetCanGiveBack(&d, true);

  std::optional<PictureBudget::Share> fits = budget.Take(150);  // room enough: nobody asked
  ASSERT_TRUE(fits);
  EXPECT_EQ(log, "");
  std::optional<PictureBudget::Share> two = budget.Take(400);  // 950 + 400: a and c give back
  ASSERT_TRUE(two);
  EXPECT_EQ(log, "give:a give:c ");
  EXPECT_EQ(budget.Held(), 10u + 200 + 10 + 200 + 150 + 400);
  // d alone could give back; b never: 970 held, 190 more from d is not enough.
  log.clear();
  budget.SetCanGiveBack(&a, true);  // a has only its 10 left
  EXPECT_FALSE(budget.Take(300));
  EXPECT_EQ(log, "give:a give:d ");
  EXPECT_EQ(budget.Held(), 10u + 200 + 10 + 10 + 150 + 400);
  EXPECT_FALSE(budget.Take(2000)) << "beyond the limit itself";

  // A share set beyond what is left is counted all the same.
  PictureBudget::Share grown(&budget, 0);
  grown.Set(500);
  EXPECT_EQ(budget.Held(), 1280u);
  EXPECT_EQ(budget.Left(), 0u);
  grown.Set(100);
  EXPECT_EQ(budget.Held(), 880u);
}

// Views stay for the kViewsKept most recently used pictures besides the one
// used last; using one again makes it the newest.
TEST(PictureBudget, ViewsOfTheLeastRecentlyShownGoFirst) {
  std::string log;
  PictureBudget budget(1000);
  std::vector<std::unique_ptr<FakeHolder>> holders;
  for (size_t i = 0; i < PictureBudget::kViewsKept + 3; ++i) {
    holders.push_back(std::make_unique<FakeHolder>(budget, std::to_string(i), 0, &log));
  }
  const size_t kept = PictureBudget::kViewsKept + 1;
  for (size_t i = 0; i < kept; ++i) budget.ViewUsed(holders[i].get());
  EXPECT_EQ(log, "");
  budget.ViewUsed(holders[0].get());  // 0 is the newest again
  budget.ViewUsed(holders[kept].get());
  EXPECT_EQ(log, "drop:1 ");
  budget.ViewDropped(holders[2].get());
  budget.ViewUsed(holders[kept + 1].get());
  EXPECT_EQ(log, "drop:1 ") << "2 made room by dropping its own";
  holders[3].reset();  // gone: it is asked nothing
  budget.ViewUsed(holders[1].get());
  budget.ViewUsed(holders[2].get());
  EXPECT_EQ(log, "drop:1 drop:4 ");
  EXPECT_EQ(budget.ViewCount(), kept);

  // A dump that does not fit once nobody can give back makes the views go,
  // all but the one shown last, before it is refused.
  log.clear();
  PictureBudget::Share all(&budget, 0);
  all.Set(budget.Limit());
  EXPECT_FALSE(budget.Take(1));
  EXPECT_EQ(log, "drop:0 drop:5 drop:6 drop:1 ");
  EXPECT_EQ(budget.ViewCount(), 1u);
}

// The spill store gives back what was put in it, reuses the space of what was
// freed, and leaves no file in the temporary folder, not even while it is in
// use.
TEST(SpillStore, PutGetFreeAndNothingLeftBehind) {
#ifdef _WIN32
  const std::string folder = "grabix-spill-" + std::to_string(GetCurrentProcessId());
  ASSERT_EQ(_mkdir(folder.c_str()), 0);
  _putenv_s("TMP", (folder + "\\").c_str());
#else
  const testfiles::ScopedTempDir temp("grabix-spill");
  const std::string folder = temp.path();
  setenv("TMPDIR", folder.c_str(), 1);
#endif
  {
    SpillStore store;
    std::vector<std::vector<uint8_t>> strings;
    for (size_t size : {1u, 4096u, 70000u, 3u}) {
      std::vector<uint8_t> s(size);
      for (size_t i = 0; i < size; ++i) s[i] = static_cast<uint8_t>(i * 31 + size);
      strings.push_back(s);
    }
    std::vector<SpillStore::Extent> at;
    for (const auto& s : strings) at.push_back(store.Put(s));
    ASSERT_TRUE(store.IsOpen());
#ifndef _WIN32
    // Unlinked as soon as it is made (Windows lists it until it is closed).
    EXPECT_TRUE(testfiles::ListDir(folder).empty()) << "the file shows in the folder";
#endif
    for (size_t i = 0; i < strings.size(); ++i) {
      EXPECT_EQ(at[i].size, strings[i].size());
      EXPECT_EQ(store.Get(at[i]), strings[i]) << i;
    }
    const uint64_t size = store.FileSize();
    store.Free(at[1]);
    store.Free(at[2]);  // merged with the space of [1]
    const SpillStore::Extent again = store.Put(strings[2]);
    EXPECT_EQ(again.offset, at[1].offset);
    EXPECT_EQ(store.FileSize(), size);
    EXPECT_EQ(store.Get(again), strings[2]);
    EXPECT_EQ(store.Get(at[3]), strings[3]);
    store.Free(again);
    store.Free(at[3]);
    store.Free(at[0]);
    EXPECT_EQ(store.FileSize(), 0u);
    EXPECT_EQ(store.InUse(), 0u);
    EXPECT_TRUE(store.Put({}).empty());
  }
  EXPECT_TRUE(testfiles::ListDir(folder).empty()) << "the file outlived the store";
#ifdef _WIN32
  _putenv_s("TMP", "");
  EXPECT_EQ(_rmdir(folder.c_str()), 0);
#else
  unsetenv("TMPDIR");
#endif
}

}  // namespace
