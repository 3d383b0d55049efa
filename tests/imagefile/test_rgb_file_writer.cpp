// The writer of plain RGB pixels against the toolkit's writer: for each
// format and for pictures with few colours (a palette) and with many, both
// files read back by PIL give the same pixels (the lossless ones also the
// pixels written), and a PNG carries its text. No display.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "imagefile/image_file_writer.h"
#include "imagefile/rgb_file_writer.h"
#include "tests/common/command_output.h"
#include "tests/common/test_files.h"

namespace {

using testfiles::ListDir;
using testfiles::Quote;

// What PIL reads from `path`: "FORMAT WIDTH HEIGHT <RGB hex>", or "".
std::string PilPixels(const std::string& path) {
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "print(im.format, im.size[0], im.size[1], im.convert('RGB').tobytes().hex())\n";
  return testfiles::CommandOutput(testfiles::Python() + " -c " + Quote(script) + " " +
                                  Quote(path) + " 2>&1");
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

class RgbFileWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wxInitialize();
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
  }
  static void TearDownTestSuite() { wxUninitialize(); }
  void SetUp() override {
    char tmpl[] = "/tmp/rgb-file-writer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + Quote(dir_)).c_str()); }
  std::string dir_;
};

// `colours` different colours over a picture of odd width (BMP rows are
// padded).
std::vector<uint8_t> Picture(int width, int height, int colours) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < width * height; ++i) {
    const int c = (i * 7 + i / width) % colours;
    rgb.push_back(static_cast<uint8_t>(c * 37));
    rgb.push_back(static_cast<uint8_t>(c / 7 * 11));
    rgb.push_back(static_cast<uint8_t>(255 - c));
  }
  return rgb;
}

TEST_F(RgbFileWriter, SamePixelsAsTheToolkitsWriter) {
  const struct {
    RgbFileFormat format;
    wxBitmapType type;
    const char* extension;
    const char* pilFormat;
    bool lossless;
  } formats[] = {
      {RgbFileFormat::kPng, wxBITMAP_TYPE_PNG, "png", "PNG", true},
      {RgbFileFormat::kBmp, wxBITMAP_TYPE_BMP, "bmp", "BMP", true},
      {RgbFileFormat::kJpeg, wxBITMAP_TYPE_JPEG, "jpg", "JPEG", false},
  };
  const int width = 37, height = 23;
  for (int colours : {5, 256, 600}) {
    const std::vector<uint8_t> rgb = Picture(width, height, colours);
    wxImage image(width, height, false);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    for (const auto& f : formats) {
      SCOPED_TRACE(std::string(f.extension) + ", " + std::to_string(colours) + " colours");
      const std::string ours = dir_ + "/ours." + f.extension;
      const std::string theirs = dir_ + "/theirs." + f.extension;
      wxString error;
      ASSERT_TRUE(WriteRgbFile(rgb.data(), width, height, ours, f.format, &error)) << error;
      ASSERT_TRUE(WriteImageFile(image, theirs, &error, f.type)) << error;
      const std::string got = PilPixels(ours);
      EXPECT_EQ(got, PilPixels(theirs));
      if (f.lossless) {
        EXPECT_EQ(got, std::string(f.pilFormat) + " " + std::to_string(width) + " " +
                           std::to_string(height) + " " + Hex(rgb) + "\n");
      } else {
        EXPECT_EQ(got.rfind(std::string(f.pilFormat) + " 37 23 ", 0), 0u) << got;
      }
    }
  }
  // Written whole: nothing but the files themselves is left.
  EXPECT_EQ(ListDir(dir_).size(), 6u);
}

TEST_F(RgbFileWriter, PngTextAndFailures) {
  const std::vector<uint8_t> rgb = Picture(8, 8, 3);
  const std::string path = dir_ + "/t.png";
  wxString error;
  ASSERT_TRUE(WriteRgbFile(rgb.data(), 8, 8, path, RgbFileFormat::kPng, &error,
                           ExistingImageFile::kReplace, {{"Comment", "x=8\nb=8"}}))
      << error;
  const std::string text = testfiles::CommandOutput(
      testfiles::Python() + " -c " +
      Quote("import sys\nfrom PIL import Image\nprint(repr(Image.open(sys.argv[1]).text))") + " " +
      Quote(path));
  EXPECT_EQ(text, "{'Comment': 'x=8\\nb=8'}\n");

  // A folder that does not exist, and no picture at all: false with a reason.
  error.clear();
  EXPECT_FALSE(WriteRgbFile(rgb.data(), 8, 8, dir_ + "/none/t.png", RgbFileFormat::kPng, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(WriteRgbFile(nullptr, 0, 0, dir_ + "/e.png", RgbFileFormat::kBmp, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ListDir(dir_), (std::vector<std::string>{"t.png"}));
}

}  // namespace
