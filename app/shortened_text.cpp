#include "app/shortened_text.h"

namespace {

// The fewest characters kept at each end: less says nothing about the text.
constexpr size_t kLeastKeptAtEachEnd = 4;

wxString Keeping(const wxString& text, size_t kept) {
  const size_t start = (kept + 1) / 2;
  return text.Left(start) + wxString(wxUniChar(0x2026)) + text.Right(kept - start);
}

}  // namespace

wxString ShortenInMiddle(const wxString& text, const TextFits& fits) {
  if (!fits || fits(text)) return text;
  const size_t length = text.length();
  const size_t least = 2 * kLeastKeptAtEachEnd;
  // Shortening a text this short would not make it any shorter.
  if (length <= least + 1) return text;
  // More characters kept never make the text narrower: the longest that fits
  // lies where fitting stops.
  size_t fitting = least;  // kept even when it does not fit
  size_t tooMany = length;
  while (tooMany - fitting > 1) {
    const size_t middle = fitting + (tooMany - fitting) / 2;
    if (fits(Keeping(text, middle)))
      fitting = middle;
    else
      tooMany = middle;
  }
  return Keeping(text, fitting);
}
