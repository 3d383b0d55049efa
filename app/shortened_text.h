#pragma once

#include <functional>

#include <wx/string.h>

// Whether a text fits where it is to be shown.
using TextFits = std::function<bool(const wxString& text)>;

// `text` itself when fits(text) holds; otherwise `text` with characters cut
// out of its middle and "…" in their place, keeping as much of its start and
// its end (the start one character more when the count is odd) as fits. A
// device path keeps its folder and its last, distinguishing part that way.
// At least four characters stay at either end even when that does not fit.
wxString ShortenInMiddle(const wxString& text, const TextFits& fits);
