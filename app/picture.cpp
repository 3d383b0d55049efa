#include "app/picture.h"

#include <algorithm>
#include <cstring>

#include <wx/dcmemory.h>

#include "dump/printable_colours.h"
#include "dump/raster_decoder.h"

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

Picture::~Picture() = default;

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
  if (!HoldsDecodedPixels() || data_.empty()) return {};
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
  std::vector<uint8_t>().swap(data_);
  filled_ = 0;
  receiving_ = false;
  // A bitmap made while the dump arrived is the picture's from now on.
  if (keepDecodedPixels && HoldsDecodedPixels() && !bitmap_.IsOk()) return;
  UpdateBitmap();
  decoder_.reset();
}

bool Picture::HoldsDecodedPixels() const {
  return decoder_ && width_ > 0 && decoder_->Width() == width_ && decoder_->Height() == height_;
}

const unsigned char* Picture::DecodedPixels() const {
  return HoldsDecodedPixels() ? decoder_->Pixels() : nullptr;
}

void Picture::UpdateBitmap() const {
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
  // A finished picture is kept once: once its bitmap is made, in the bitmap.
  if (!receiving_ && bitmap_.IsOk()) decoder_.reset();
}

const wxBitmap& Picture::GetBitmap() const {
  UpdateBitmap();
  return bitmap_;
}

void Picture::UpdateShownImage() const {
  if (shownImageKey_ == Current() && shownImage_.IsOk()) return;
  UpdateBitmap();
  if (!bitmap_.IsOk()) return;
  shownImage_ = bitmap_.ConvertToImage();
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
  return shownBitmap_;
}

wxImage Picture::GetShownImage() const {
  UpdateShownImage();
  return shownImage_.Copy();
}
