#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

// What becomes of a file that is already at the path.
enum class ExistingImageFile {
  kUpdate,   // the user's own file: a symbolic link keeps pointing where it did
             // (the file it names is replaced), and the file keeps its permissions
  kReplace,  // a generated name: whatever is at the path gives way to a new file
             // with the usual permissions
};

// Text a PNG file carries about its picture: (keyword, text) pairs in UTF-8,
// written in this order as text chunks ("Comment", "Source", "Creation
// Time", ...). Keywords are 1 to 79 Latin-1 letters; other formats ignore it.
using ImageFileText = std::vector<std::pair<std::string, std::string>>;

// Writes `image` to `path` in the format `type` names, or with
// wxBITMAP_TYPE_ANY in the format the path's extension names (bmp, jpg, png,
// ... as far as an image handler knows it). The picture is encoded into a
// temporary file in the same directory, flushed to the disk and then renamed
// over the target, so a failed write leaves any existing file at `path`
// untouched and no temporary file behind.
// Returns false with a reason for the user in *error.
bool WriteImageFile(const wxImage& image, const wxString& path, wxString* error,
                    wxBitmapType type = wxBITMAP_TYPE_ANY,
                    ExistingImageFile existing = ExistingImageFile::kUpdate,
                    const ImageFileText& text = {});

// The same, with the path in the file system's own bytes, as a command line
// gives it: no name is lost to a conversion through the locale. On Windows,
// whose file names are UTF-16, the bytes are read as UTF-8.
bool WriteImageFile(const wxImage& image, const std::string& path, wxString* error,
                    wxBitmapType type = wxBITMAP_TYPE_ANY,
                    ExistingImageFile existing = ExistingImageFile::kUpdate,
                    const ImageFileText& text = {});

// `png` (a whole PNG file) with `text` as text chunks right behind its
// header chunk: tEXt for Latin-1 text, iTXt for other UTF-8 text. Pairs
// whose keyword is not 1 to 79 printable Latin-1 characters are left out;
// `png` is returned as it is when it does not begin like a PNG file.
std::string AddPngText(const std::string& png, const ImageFileText& text);

// Removes the temporary file of the picture being written at this moment, if
// there is one, so that a program ended by a signal leaves no hidden
// half-written file behind; the target path stays as it was. It uses only
// calls that are safe in a signal handler, which is where it belongs: the
// handler then ends the program as the signal would have. One write at a
// time is known (the one that registered its temporary last), and a name
// longer than the system's path limit is not.
void RemoveImageFileInProgress();
