/*
 * Turns top-down RGB pixels into a complete PNG, BMP or JPEG file image in a string, then writes
 * that string to a descriptor in one go. WriteRgbFile does this inside the callback it gives
 * WriteWholeFile, which owns the temporary file and its move over the target. libpng and libjpeg
 * report errors by longjmp, so each is driven from a small inner function holding the setjmp,
 * while the outer one owns the buffers and library structs and releases them after either outcome.
 * BMP needs no library and is laid out byte by byte.
 */
#include "imagefile/rgb_file_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include <wx/intl.h>

namespace {

// Equal to the quality in image_file_writer.cpp; the two must change together for both writers to
// keep making the same JPEG files.
constexpr int kJpegQuality = 95;

size_t PixelCount(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// --- PNG --------------------------------------------------------------------

void AppendToString(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}
void NoFlush(png_structp) {}

// The picture's colours as a palette, and each pixel's index in it; false
// when there are more than 256.
bool Palette(const uint8_t* rgb, size_t pixels, std::vector<png_color>* palette,
             std::vector<uint8_t>* indices) {
  // Maps a colour packed as 0xRRGGBB to its palette index: the bytes 0x12, 0x34, 0x56 give the key
  // 0x123456. Indices are handed out in order of first appearance.
  std::map<uint32_t, uint8_t> seen;
  indices->resize(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t key = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    auto it = seen.find(key);
    if (it == seen.end()) {
      // The 257th distinct colour ends the search, since an index must fit in one byte. Both
      // outputs are then partly filled, and the caller must use the RGB pixels instead.
      if (seen.size() == 256) return false;
      it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
      palette->push_back(png_color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
    (*indices)[i] = it->second;
  }
  return true;
}

// libpng's part, in a frame of its own in which nothing changes after
// setjmp: false when libpng failed.
bool WritePng(png_structp png, png_infop info, int width, int height, const png_color* palette,
              int colours, png_bytepp rows, std::string* out) {
  // png_create_write_struct got no error handler, so libpng's default one jumps here. This has to
  // come before the first call that can fail.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToString, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// The whole PNG file in *out; false when libpng failed.
bool EncodePng(const uint8_t* rgb, int width, int height, std::string* out) {
  std::vector<png_color> palette;
  std::vector<uint8_t> indices;
  const bool paletted = Palette(rgb, PixelCount(width, height), &palette, &indices);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // One byte a pixel for indices, three for RGB. The const_cast only satisfies libpng's row
    // type; writing an image does not alter the rows.
    rows[static_cast<size_t>(y)] =
        paletted ? indices.data() + static_cast<size_t>(y) * width
                 : const_cast<png_bytep>(rgb) + static_cast<size_t>(y) * width * 3;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  const bool ok = info != nullptr &&
                  WritePng(png, info, width, height, paletted ? palette.data() : nullptr,
                           static_cast<int>(palette.size()), rows.data(), out);
  png_destroy_write_struct(&png, &info);
  return ok;
}

// --- JPEG -------------------------------------------------------------------

struct JpegFailure {
  // Must stay the first member: JpegFailed casts the manager's address, which is all libjpeg hands
  // it, back to the whole JpegFailure.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  // The encoded file: set by libjpeg, so it must live outside the frame
  // that longjmp returns to.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to its caller,
// hence the jump.
void JpegFailed(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->back, 1);
}
void JpegQuiet(j_common_ptr) {}

// libjpeg's part, in a frame of its own in which nothing changes after
// setjmp: false when libjpeg failed.
bool CompressJpeg(jpeg_compress_struct* cinfo, JpegFailure* failure, const uint8_t* rgb,
                  int width, int height) {
  if (setjmp(failure->back)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &failure->buffer, &failure->size);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also set a quality, so ours
  // has to follow.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo->next_scanline) * width * 3);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

bool EncodeJpeg(const uint8_t* rgb, int width, int height, std::string* out) {
  jpeg_compress_struct cinfo;
  // jpeg_destroy_compress runs even when jpeg_create_compress failed early; with the struct zeroed
  // it finds a null memory manager and does nothing.
  std::memset(&cinfo, 0, sizeof cinfo);
  const std::unique_ptr<JpegFailure> failure(new JpegFailure);
  cinfo.err = jpeg_std_error(&failure->manager);
  failure->manager.error_exit = JpegFailed;
  failure->manager.output_message = JpegQuiet;
  const bool ok = CompressJpeg(&cinfo, failure.get(), rgb, width, height);
  jpeg_destroy_compress(&cinfo);
  // The final size is stored by jpeg_finish_compress, so it holds only on success.
  if (ok) out->assign(reinterpret_cast<char*>(failure->buffer), failure->size);
  std::free(failure->buffer);
  return ok;
}

// --- BMP --------------------------------------------------------------------

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  // Lowest byte first: 3780 is 0x0EC4, written in four bytes as C4 0E 00 00.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// 24-bit, rows from the bottom, each padded to four bytes, blue first.
bool EncodeBmp(const uint8_t* rgb, int width, int height, std::string* out) {
  // Rounds up to a multiple of four: 5 pixels take 15 bytes and become 16, while 4 pixels stay at
  // 12.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t imageBytes = rowBytes * static_cast<size_t>(height);
  // The header's size fields have 32 bits, so a larger file cannot be described and is refused.
  if (imageBytes + 54 > 0xFFFFFFFFu) return false;
  out->reserve(54 + imageBytes);
  *out = "BM";
  PutLittleEndian(*out, static_cast<uint32_t>(54 + imageBytes), 4);
  PutLittleEndian(*out, 0, 4);
  // 14 bytes of file header plus the 40 of the info header that follows.
  PutLittleEndian(*out, 54, 4);   // where the pixels begin
  PutLittleEndian(*out, 40, 4);   // BITMAPINFOHEADER
  PutLittleEndian(*out, static_cast<uint32_t>(width), 4);
  PutLittleEndian(*out, static_cast<uint32_t>(height), 4);
  PutLittleEndian(*out, 1, 2);    // planes
  PutLittleEndian(*out, 24, 2);   // bits per pixel
  PutLittleEndian(*out, 0, 4);    // no compression
  PutLittleEndian(*out, static_cast<uint32_t>(imageBytes), 4);
  PutLittleEndian(*out, 3780, 4);  // 96 dots per inch, as pixels per metre
  PutLittleEndian(*out, 3780, 4);
  PutLittleEndian(*out, 0, 4);
  PutLittleEndian(*out, 0, 4);
  // Reused for each row. The loop writes only the first 3 * width bytes, so the padding stays
  // zero.
  std::string row(rowBytes, '\0');
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* from = rgb + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      row[3 * static_cast<size_t>(x)] = static_cast<char>(from[3 * x + 2]);
      row[3 * static_cast<size_t>(x) + 1] = static_cast<char>(from[3 * x + 1]);
      row[3 * static_cast<size_t>(x) + 2] = static_cast<char>(from[3 * x]);
    }
    *out += row;
  }
  return true;
}

}  // namespace

bool WriteRgbFile(const uint8_t* rgb, int width, int height, const std::string& path,
                  RgbFileFormat format, wxString* error, ExistingImageFile existing,
                  const ImageFileText& text) {
  // Refused before WriteWholeFile is called, so no temporary is created; the encoders can count on
  // at least one pixel.
  if (rgb == nullptr || width <= 0 || height <= 0) {
    if (error) *error = _("There is no picture to save.");
    return false;
  }
  return WriteWholeFile(NativeFromBytes(path), existing, [&](int fd, int* errorCode) {
    std::string encoded;
    bool ok = false;
    switch (format) {
      case RgbFileFormat::kPng:
        ok = EncodePng(rgb, width, height, &encoded);
        // Only PNG carries the text; the other formats ignore it. AddPngText puts the chunks right
        // after IHDR, ahead of the palette.
        if (ok && !text.empty()) encoded = AddPngText(encoded, text);
        break;
      case RgbFileFormat::kBmp:
        ok = EncodeBmp(rgb, width, height, &encoded);
        break;
      case RgbFileFormat::kJpeg:
        ok = EncodeJpeg(rgb, width, height, &encoded);
        break;
    }
    // An encoder has no errno to offer; zero makes WriteWholeFile report that the picture could
    // not be encoded rather than a system error.
    if (!ok) {
      *errorCode = 0;
      return false;
    }
    *errorCode = WriteAllToFile(fd, encoded.data(), encoded.size());
    return *errorCode == 0;
  }, error);
}
