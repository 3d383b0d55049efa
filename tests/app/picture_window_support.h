#pragma once

// The one way tests and benchmarks make a picture window: as the receive
// loop makes one for a dump's header.

#include <cstdint>

#include <wx/mdi.h>

#include "app/image_window.h"
#include "tests/app/receive_test_support.h"

namespace picturetest {

// A window for `d` on `parent`, not shown yet, nothing received.
inline ImageWindow* NewWindow(wxMDIParentFrame* parent, const testdump::Dump& d,
                              const wxString& title) {
  return new ImageWindow(parent, parent->GetId(), title, wxDefaultPosition,
                         wxSize(d.width, d.height), d.bitsPerPixel,
                         static_cast<int32_t>(d.ByteSize()));
}

// Hands `w` the whole raster of `d` and ends the dump, as the receive loop
// does with a dump that arrived complete.
inline void ReceiveWhole(ImageWindow* w, const testdump::Dump& d) {
  w->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size()));
  w->Render();
  w->EndOfData();
}

}  // namespace picturetest
