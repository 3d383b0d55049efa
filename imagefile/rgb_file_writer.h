#pragma once

// Picture files from plain RGB pixels, encoded with libpng and libjpeg
// directly and written whole or not at all: for programs that have no use
// for the toolkit's image classes (and so need none of its GUI library).

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "imagefile/whole_file.h"

enum class RgbFileFormat { kPng, kBmp, kJpeg };

// Writes the picture of `width` x `height` pixels in `rgb` (3 bytes a pixel,
// rows from the top) to `path` (the file system's bytes; UTF-8 on Windows)
// as `format` says, the same files as the toolkit's writer makes of the same
// pixels: PNG with an 8-bit palette when there are at most 256 colours (else
// 24-bit colour), `text` as its text chunks; 24-bit BMP; JPEG of quality 95.
// Returns false with a reason for the user in *error.
bool WriteRgbFile(const uint8_t* rgb, int width, int height, const std::string& path,
                  RgbFileFormat format, wxString* error,
                  ExistingImageFile existing = ExistingImageFile::kUpdate,
                  const ImageFileText& text = {});
