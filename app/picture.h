#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "app/spill_store.h"
#include "dump/compact_pixels.h"

class RasterDecoder;

// One received screen dump as a picture, without a window: the copy of the
// dump's raster bytes, the decoder that turns them into pixels while they
// arrive, and what is made of the pixels on demand (the bitmap, and the
// picture as shown in printable colours or its own).
//
// Everything made from the pixels is keyed by Version(), which changes with
// every change of the pixels, and by the colours: a cache whose key differs
// is made again when it is asked for. The bitmap alone follows the pixels row
// by row, since a picture that arrives changes a strip at a time.
//
// Until the bitmap is made, the decoder's pixels are the picture (white where
// nothing arrived yet). A finished picture is its compact copy (8-bit colour
// indices and a palette, see dump/compact_pixels.h), in memory or, once it
// gave its memory back, in a spill store; its view (RGB pixels, bitmap, the
// shown image) is made of that copy when asked for and can be dropped at any
// time, since it is made again exactly.
class Picture {
 public:
  // A picture of `width` x `height` pixels in the layout `bitsPerPixel`;
  // `byteSize` is the raster size the header announced (the capacity of the
  // raster copy).
  Picture(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t byteSize);
  // A finished picture of `pixels` (read from a picture file, say): nothing
  // arrives for it, and its pixels are those exactly. `bitsPerPixel` is what
  // BitsPerPixel() reports.
  Picture(CompactPixels pixels, int32_t bitsPerPixel);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Rows [first, last) of the picture; empty when first >= last.
  struct Rows {
    int32_t first = 0;
    int32_t last = 0;
    bool empty() const { return first >= last; }
  };

  // Takes a copy of the first `length` received bytes, at most the capacity.
  // `bytes` begins with the bytes of the previous call (a dump only grows):
  // only those beyond the last copy are copied. True when the copy's length
  // changed, i.e. the picture will change with it. Nothing once the dump is
  // over.
  bool SetData(const uint8_t* bytes, uint32_t length);
  // Decodes the bytes copied since the last call; returns the rows that
  // changed (empty: none).
  Rows Decode();
  // The dump is over (complete, broken or abandoned): the raster copy and the
  // decoder go, the picture is final and its compact copy is made. With
  // `keepDecodedPixels` the decoder's pixels stay as the view until someone
  // needs the bitmap (where the screen is drawn from them as cheaply as from
  // a bitmap); otherwise the bitmap is made at once.
  void EndOfData(bool keepDecodedPixels);
  bool IsReceiving() const { return receiving_; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitsPerPixel() const { return bitsPerPixel_; }
  int32_t Capacity() const { return capacity_; }
  uint32_t Filled() const { return filled_; }
  // Rows [0, ArrivedRows()) hold decoded pixels; those below are white.
  int32_t ArrivedRows() const { return arrivedRows_; }
  // Changes whenever the pixels change.
  uint64_t Version() const { return version_; }

  // The whole picture is in memory as RGB pixels at its size (the
  // decoder's, or a finished picture's view): DecodedPixels() are the
  // picture's RGB pixels, 3 bytes each, Width() a row. Null otherwise.
  bool HoldsDecodedPixels() const;
  const unsigned char* DecodedPixels() const;
  // A finished picture makes its RGB pixels again from its compact copy if
  // it has none. True when HoldsDecodedPixels() is then.
  bool RestorePixels() const;

  // What the picture holds in memory at this moment, in bytes: raster copy,
  // decoder, compact copy (unless it gave it back), view.
  uint64_t HeldBytes() const;
  // Something is made of the compact copy for the screen or a file.
  bool HasView() const;
  // A finished picture lets go of its view (RGB pixels, bitmap, shown
  // image); nothing while its dump arrives, or when it has no compact copy
  // to make them again from.
  void DropView();
  // Moves the compact copy of a finished picture out of memory into
  // `store`, which must outlive the picture. False, and the copy kept, when
  // the store cannot take it.
  bool GiveBack(SpillStore& store);
  // The compact copy is back in memory (the store's space is free again).
  void TakeBack();
  bool HasGivenBack() const { return !spilled_.empty(); }
  // The compact copy (read from the store if it gave it back; empty while
  // the dump arrives, or when the store cannot be read).
  CompactPixels Compact() const;
  // Called whenever a finished picture's view is made or used.
  void SetOnViewUsed(std::function<void()> handler) { onViewUsed_ = std::move(handler); }

  // Printable colours (see dump/printable_colours.h) for what is shown.
  void SetPrintable(bool on) { printable_ = on; }
  bool IsPrintable() const { return printable_; }

  // The picture with every pixel decoded so far, in its own colours; made
  // when asked for. Once it is made, a finished picture's RGB view goes.
  const wxBitmap& GetBitmap() const;
  // The picture as shown, at its own size: in printable colours while those
  // are on (what Save As, Copy and Print take).
  const wxBitmap& GetShownBitmap() const;
  wxImage GetShownImage() const;

 private:
  // The colours and pixels a cache was made from.
  struct Key {
    uint64_t version = ~uint64_t{0};
    bool printable = false;
    bool operator==(const Key& other) const {
      return version == other.version && printable == other.printable;
    }
    bool operator!=(const Key& other) const { return !(*this == other); }
  };
  Key Current() const { return Key{version_, printable_}; }

  // Brings the bitmap up to the decoder's pixels (made if there is none); a
  // finished picture's bitmap is made of its RGB view or compact copy, and
  // the RGB view goes then.
  void UpdateBitmap() const;
  // The picture's RGB pixels into `into` (Width() x Height() x 3 bytes):
  // the decoder's, the view's or the compact copy's. False when there are
  // none.
  bool CopyRgb(unsigned char* into) const;
  // A new image of the pixels CopyRgb gives; not IsOk() when there are none.
  wxImage MakeImage() const;
  void ViewUsed() const {
    if (!receiving_ && onViewUsed_) onViewUsed_();
  }
  // The shown image up to the picture's state.
  void UpdateShownImage() const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bitsPerPixel_ = 0;
  int32_t capacity_ = 0;
  std::vector<uint8_t> data_;
  uint32_t filled_ = 0;
  bool receiving_ = true;
  bool printable_ = false;
  int32_t arrivedRows_ = 0;
  uint64_t version_ = 0;
  // Column, row and cursor live here, and the decoded pixels, while the dump
  // arrives.
  std::unique_ptr<RasterDecoder> decoder_;
  // The finished picture: in memory, or in `spill_` at `spilled_`.
  CompactPixels compact_;
  SpillStore* spill_ = nullptr;
  SpillStore::Extent spilled_;
  // A finished picture's RGB pixels as the view, until its bitmap is made.
  mutable std::vector<uint8_t> rgb_;
  std::function<void()> onViewUsed_;
  // Rows are decoded block by block but reach the bitmap only when someone
  // needs it (a save, the clipboard, printing; a repaint where the screen is
  // not drawn from the decoder): one conversion then instead of one per
  // block. Rows [staleFirst_, staleLast_) are not in the bitmap yet.
  mutable wxBitmap bitmap_;
  mutable int32_t staleFirst_ = 0;
  mutable int32_t staleLast_ = 0;
  mutable wxImage shownImage_;
  mutable Key shownImageKey_;
  mutable wxBitmap shownBitmap_;
  mutable Key shownBitmapKey_;
};
