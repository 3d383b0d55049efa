#pragma once

// Picture files written whole or not at all, whatever encodes them: the
// temporary beside the target, the move over it, and what the picture
// writers share (the PNG text chunks, the clean-up after a signal). The
// toolkit's base library only.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// A path in the file system's own form: UTF-16 on Windows, bytes elsewhere.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif
// From a command line's bytes (UTF-8 on Windows), and from a toolkit string.
NativePath NativeFromBytes(const std::string& path);
NativePath NativeFromString(const wxString& path);
// What follows the last dot of the file name, in lower case; "" when there
// is none (a leading dot only marks a hidden file).
wxString ExtensionOf(const NativePath& path);

// Writes the whole file to the open descriptor `fd`. True when it did;
// false with *errorCode an errno value, or 0 when the picture could not be
// encoded.
using FileEncoder = std::function<bool(int fd, int* errorCode)>;

// Writes a file at `path` through `encode`: into a temporary file in the
// same directory, flushed to the disk and then renamed over the target, so a
// failed write leaves any existing file at `path` untouched and no temporary
// file behind. Returns false with a reason for the user in *error.
bool WriteWholeFile(const NativePath& path, ExistingImageFile existing, const FileEncoder& encode,
                    wxString* error);

// Writes all `size` bytes to `fd`, going on after interruptions: 0 or an
// errno value.
int WriteAllToFile(int fd, const char* data, size_t size);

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
