#include "app/picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <wx/dcmemory.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "dump/dump_receiver.h"
#include "dump/printable_colours.h"
#include "dump/raster_decoder.h"

namespace {

#ifdef __GLIBC__
// A picture's large buffers (raster copy, decoder pixels, view, compact
// copy) come and go with every dump. Taken from the system directly, what a
// finished picture lets go of goes back to it; from the heap (where glibc
// puts them once its threshold has grown past their size) it stays resident
// between the copies that stay, and the process holds far more than its
// pictures do.
const bool kLargeBuffersFromTheSystem = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
#endif

uint64_t PixelCount(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height)
                                 : 0;
}

}  // namespace

Picture::Picture(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t byteSize)
    : width_(width),
      height_(height),
      bitsPerPixel_(bitsPerPixel),
      capacity_(std::max<int32_t>(byteSize, 0)),
      data_(static_cast<size_t>(capacity_), 0),
      decoder_(std::make_unique<RasterDecoder>(width, height, bitsPerPixel)) {
  // The decoder's pixels start white, and the bitmap is made from all of
  // them when someone needs one.
  if (HoldsDecodedPixels()) {
    staleFirst_ = 0;
    staleLast_ = height_;
  }
}

Picture::Picture(CompactPixels pixels, int32_t bitsPerPixel)
    : width_(pixels.Width()),
      height_(pixels.Height()),
      bitsPerPixel_(bitsPerPixel),
      receiving_(false),
      compact_(std::move(pixels)) {
  arrivedRows_ = height_;
}

Picture::~Picture() {
  if (spill_) spill_->Free(spilled_);
}

bool Picture::SetData(const uint8_t* bytes, uint32_t length) {
  if (data_.empty()) return false;  // nothing to hold, or the dump is over
  const uint32_t n = std::min(length, static_cast<uint32_t>(capacity_));
  // A dump's bytes only ever grow at the end, and the decoder never looks
  // back at those it has seen: only the new ones are copied, so a dump costs
  // its size once rather than once per block (which made large pictures
  // quadratic).
  if (n > filled_ && bytes) std::memcpy(data_.data() + filled_, bytes + filled_, n - filled_);
  // Bytes beyond the new copy read as 0; only a shorter copy than the last
  // one leaves any behind.
  if (n < filled_) std::memset(data_.data() + n, 0, filled_ - n);
  const bool changed = n != filled_;
  filled_ = n;
  return changed;
}

Picture::Rows Picture::Decode() {
  if (!decoder_ || !HoldsDecodedPixels() || data_.empty()) return {};
  const RasterDecoder::Rows rows = decoder_->Decode(data_.data(), filled_);
  const int32_t first = std::max(rows.first, 0);
  const int32_t last = std::min(rows.last, height_);
  if (first >= last) return {};
  staleFirst_ = staleFirst_ < staleLast_ ? std::min(staleFirst_, first) : first;
  staleLast_ = std::max(staleLast_, last);
  arrivedRows_ = std::max(arrivedRows_, last);
  ++version_;
  return {first, last};
}

void Picture::EndOfData(bool keepDecodedPixels) {
  if (!receiving_) return;
  std::vector<uint8_t>().swap(data_);
  filled_ = 0;
  if (HoldsDecodedPixels()) {
    compact_ = CompactPixels::FromRgb(decoder_->Pixels(), width_, height_);
  } else if (width_ <= kMaxDumpDimension && height_ <= kMaxDumpDimension) {
    // Nothing this decoder can draw: the picture stays white.
    compact_ = CompactPixels::Filled(width_, height_, 255, 255, 255);
  }
  if (keepDecodedPixels && HoldsDecodedPixels() && !bitmap_.IsOk()) {
    rgb_ = decoder_->TakePixels();
  } else if (bitmap_.IsOk()) {
    // A bitmap made while the dump arrived takes its last rows and is the
    // view.
    UpdateBitmap();
  }
  decoder_.reset();
  staleFirst_ = staleLast_ = 0;
  receiving_ = false;
  if (!keepDecodedPixels && !bitmap_.IsOk()) UpdateBitmap();
}

bool Picture::HoldsDecodedPixels() const {
  if (decoder_) return width_ > 0 && decoder_->Width() == width_ && decoder_->Height() == height_;
  return !rgb_.empty();
}

const unsigned char* Picture::DecodedPixels() const {
  if (!HoldsDecodedPixels()) return nullptr;
  return decoder_ ? decoder_->Pixels() : rgb_.data();
}

CompactPixels Picture::Compact() const {
  if (!compact_.empty() || !spill_ || spilled_.empty()) return compact_;
  return CompactPixels::FromBytes(spill_->Get(spilled_));
}

bool Picture::CopyRgb(unsigned char* into) const {
  const size_t size = PixelCount(width_, height_) * 3;
  if (size == 0 || !into) return false;
  if (const unsigned char* pixels = DecodedPixels()) {
    std::memcpy(into, pixels, size);
    return true;
  }
  if (receiving_) return false;
  const CompactPixels compact = Compact();
  if (compact.empty() || compact.Width() != width_ || compact.Height() != height_) return false;
  return compact.ToRgb(into);
}

wxImage Picture::MakeImage() const {
  if (PixelCount(width_, height_) == 0 || (receiving_ && !HoldsDecodedPixels())) return wxImage();
  wxImage image(width_, height_, false);
  if (!image.IsOk() || !CopyRgb(image.GetData())) return wxImage();
  return image;
}

bool Picture::RestorePixels() const {
  if (!receiving_ && rgb_.empty() && !bitmap_.IsOk()) {
    std::vector<uint8_t> rgb(PixelCount(width_, height_) * 3);
    if (CopyRgb(rgb.data())) rgb_ = std::move(rgb);
  }
  if (HoldsDecodedPixels()) ViewUsed();
  return HoldsDecodedPixels();
}

uint64_t Picture::HeldBytes() const {
  const uint64_t pixels = PixelCount(width_, height_);
  uint64_t bytes = data_.capacity() + rgb_.capacity() + compact_.Size();
  if (decoder_) bytes += PixelCount(decoder_->Width(), decoder_->Height()) * 3;
  if (bitmap_.IsOk()) bytes += pixels * 4;
  if (shownImage_.IsOk()) bytes += pixels * 3;
  if (shownBitmap_.IsOk()) bytes += pixels * 4;
  return bytes;
}

bool Picture::HasView() const {
  return !receiving_ && (!rgb_.empty() || bitmap_.IsOk() || shownImage_.IsOk() || shownBitmap_.IsOk());
}

void Picture::DropView() {
  if (receiving_ || (compact_.empty() && spilled_.empty())) return;
  std::vector<uint8_t>().swap(rgb_);
  bitmap_ = wxBitmap();
  shownImage_ = wxImage();
  shownImageKey_ = Key();
  shownBitmap_ = wxBitmap();
  shownBitmapKey_ = Key();
}

bool Picture::GiveBack(SpillStore& store) {
  if (receiving_ || compact_.empty() || !spilled_.empty()) return false;
  const SpillStore::Extent extent = store.Put(compact_.Bytes());
  if (extent.empty()) return false;
  spill_ = &store;
  spilled_ = extent;
  CompactPixels().swap(compact_);
  return true;
}

void Picture::TakeBack() {
  if (spilled_.empty() || !spill_) return;
  CompactPixels back = CompactPixels::FromBytes(spill_->Get(spilled_));
  if (back.empty()) return;  // unreadable: it stays where it is
  compact_.swap(back);
  spill_->Free(spilled_);
  spilled_ = SpillStore::Extent();
}

void Picture::UpdateBitmap() const {
  if (!receiving_) {
    if (bitmap_.IsOk()) return;
    const wxImage image =
        rgb_.empty() ? MakeImage() : wxImage(width_, height_, rgb_.data(), true);
    if (image.IsOk()) {
      bitmap_ = wxBitmap(image);
      // A finished picture's view is kept once: once its bitmap is made, in
      // the bitmap.
      if (bitmap_.IsOk()) std::vector<uint8_t>().swap(rgb_);
      return;
    }
  }
  if (!HoldsDecodedPixels()) {
    // Nothing this decoder can draw: the picture stays white.
    if (!bitmap_.IsOk() && width_ > 0 && height_ > 0 && bitmap_.Create(width_, height_)) {
      wxMemoryDC dc(bitmap_);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
    }
    return;
  }
  if (staleFirst_ < staleLast_) {
    const size_t rowBytes = static_cast<size_t>(width_) * 3;
    auto* pixels = const_cast<unsigned char*>(decoder_->Pixels());
    if (!bitmap_.IsOk() || 3 * int64_t{staleLast_ - staleFirst_} >= height_) {
      // Much of the picture is new (at the end of a dump drawn straight to
      // the screen, all of it): the bitmap is made anew in one copy, rather
      // than a strip converted and drawn into it.
      bitmap_ = wxBitmap(wxImage(width_, height_, pixels, true));
    } else {
      const wxBitmap strip(
          wxImage(width_, staleLast_ - staleFirst_, pixels + rowBytes * staleFirst_, true));
      wxMemoryDC dc(bitmap_);
      dc.DrawBitmap(strip, 0, staleFirst_, false);
      dc.SelectObject(wxNullBitmap);
    }
    staleFirst_ = staleLast_ = 0;
  }
}

const wxBitmap& Picture::GetBitmap() const {
  UpdateBitmap();
  ViewUsed();
  return bitmap_;
}

void Picture::UpdateShownImage() const {
  if (shownImageKey_ == Current() && shownImage_.IsOk()) return;
  // Straight from the pixels where there are any (a finished picture that
  // gave its memory back needs no bitmap for a file); from the bitmap
  // otherwise.
  wxImage image = MakeImage();
  if (image.IsOk()) {
    shownImage_ = image;
  } else {
    UpdateBitmap();
    if (!bitmap_.IsOk()) return;
    shownImage_ = bitmap_.ConvertToImage();
  }
  if (printable_ && shownImage_.IsOk()) {
    MakePrintable(shownImage_.GetData(),
                  static_cast<size_t>(shownImage_.GetWidth()) * shownImage_.GetHeight());
  }
  shownImageKey_ = Current();
}

const wxBitmap& Picture::GetShownBitmap() const {
  if (!printable_) return GetBitmap();
  UpdateShownImage();
  if (shownBitmapKey_ != Current() && shownImage_.IsOk()) {
    shownBitmap_ = wxBitmap(shownImage_);
    shownBitmapKey_ = Current();
  }
  ViewUsed();
  return shownBitmap_;
}

wxImage Picture::GetShownImage() const {
  if (!receiving_ && !printable_) {
    // A finished picture in its own colours is its pixels: made for the
    // caller alone, nothing kept.
    wxImage image = MakeImage();
    if (image.IsOk()) return image;
  }
  UpdateShownImage();
  ViewUsed();
  return shownImage_.Copy();
}
