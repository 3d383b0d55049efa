// The picture file writer without a display: what happens to a file or a
// symbolic link already at the path, the format, names that are not UTF-8,
// and that no temporary file stays behind. Files are read back by ImageMagick.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "imagefile/image_file_writer.h"
#include "tests/common/test_files.h"

namespace {

using testfiles::ListDir;
using testfiles::Quote;
using testfiles::ReadFile;

// "PNG 6 4" as ImageMagick sees the file, empty when it cannot read it.
std::string Identify(const std::string& path) {
  std::string facts;
  if (FILE* p = popen(("identify -format '%m %w %h' " + Quote(path) + " 2>/dev/null").c_str(), "r")) {
    char buf[128];
    while (fgets(buf, sizeof buf, p)) facts += buf;
    pclose(p);
  }
  return facts;
}

class ImageFileWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wxInitialize();
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
  }
  static void TearDownTestSuite() { wxUninitialize(); }

  void SetUp() override {
    char tmpl[] = "/tmp/image-file-writer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    oldMask_ = umask(022);
    picture_ = wxImage(6, 4);
    picture_.SetRGB(wxRect(0, 0, 6, 4), 200, 10, 10);
  }
  void TearDown() override {
    umask(oldMask_);
    std::system(("rm -rf " + Quote(dir_)).c_str());
  }

  std::string dir_;
  mode_t oldMask_ = 0;
  wxImage picture_;
};

// Save As updates the file the user chose, through a link and with its
// permissions; generated names replace whatever stands there.
TEST_F(ImageFileWriter, ExistingFileAndLink) {
  struct Case {
    ExistingImageFile existing;
    bool linkStays;        // link.png still names real.png
    bool realReplaced;     // real.png holds the new picture
    mode_t writtenMode;    // of the file that holds the new picture
  };
  const Case cases[] = {
      {ExistingImageFile::kUpdate, true, true, 0600},
      {ExistingImageFile::kReplace, false, false, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing == ExistingImageFile::kUpdate ? "update" : "replace");
    const std::string real = dir_ + "/real.png", link = dir_ + "/link.png";
    unlink(real.c_str());
    unlink(link.c_str());
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(symlink("real.png", link.c_str()), 0);

    wxString error;
    ASSERT_TRUE(WriteImageFile(picture_, link, &error, wxBITMAP_TYPE_ANY, c.existing)) << error;

    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.linkStays);
    const std::string holder = c.realReplaced ? real : link;
    ASSERT_EQ(stat(holder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.writtenMode);
    EXPECT_EQ(Identify(holder), "PNG 6 4");
    if (!c.realReplaced) {
      EXPECT_EQ(ReadFile(real), "old");
    }
    EXPECT_EQ(ListDir(dir_), (std::vector<std::string>{"link.png", "real.png"}));
  }
}

// The format comes from the type when one is given, else from the extension;
// a file name that is not UTF-8 is written under exactly its bytes.
TEST_F(ImageFileWriter, FormatAndNames) {
  struct Case {
    std::string name;
    wxBitmapType type;
    std::string format;  // as identify names it (BMP3: a version 3 bitmap); empty: the write fails
  };
  const Case cases[] = {
      {"a.PNG", wxBITMAP_TYPE_ANY, "PNG 6 4"},
      {"b.jpg", wxBITMAP_TYPE_ANY, "JPEG 6 4"},
      {"c.png", wxBITMAP_TYPE_BMP, "BMP3 6 4"},
      {"bild-\xe4\xfc.png", wxBITMAP_TYPE_ANY, "PNG 6 4"},
      {"bild-\xe4.bmp", wxBITMAP_TYPE_BMP, "BMP3 6 4"},
      {"d.xyz", wxBITMAP_TYPE_ANY, ""},
      {".png", wxBITMAP_TYPE_ANY, ""},  // a hidden file without an extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    wxString error;
    const bool written = WriteImageFile(picture_, path, &error, c.type);
    EXPECT_EQ(written, !c.format.empty()) << error;
    if (written) {
      EXPECT_EQ(Identify(path), c.format);
      EXPECT_EQ(ListDir(dir_), std::vector<std::string>{c.name});
      unlink(path.c_str());
    } else {
      EXPECT_NE(error.Find("No picture format is known"), wxNOT_FOUND) << error;
      EXPECT_TRUE(ListDir(dir_).empty());
    }
  }
}

// PNG files hold a palette when the picture has at most 256 colours and full
// colour otherwise; either way PIL reads back exactly the pixels written.
TEST_F(ImageFileWriter, PngPaletteWhereTheColoursFit) {
  struct Case {
    const char* what;
    int colours;
    const char* mode;  // as PIL opens the file: P is a palette image
  };
  const Case cases[] = {
      {"one colour", 1, "P"},
      {"the packed layout's 192", 192, "P"},
      {"256, the most a palette holds", 256, "P"},
      {"257", 257, "RGB"},
      {"many", 5000, "RGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int w = 80, h = 70;
    wxImage image(w, h, false);
    unsigned char* px = image.GetData();
    for (int i = 0; i < w * h; ++i) {
      // Colour number k of c.colours, spread over the pixels (all occur).
      const unsigned k = static_cast<unsigned>((i * 7919) % c.colours);
      px[3 * i] = static_cast<unsigned char>(k * 37);
      px[3 * i + 1] = static_cast<unsigned char>(k / 7 * 11);
      px[3 * i + 2] = static_cast<unsigned char>(k >> 8 | (k & 3) << 6);
    }
    const std::string path = dir_ + "/p.png", raw = dir_ + "/p.rgb";
    wxString error;
    ASSERT_TRUE(WriteImageFile(image, path, &error)) << error;
    testfiles::WriteFile(raw, std::string(reinterpret_cast<const char*>(px), size_t(w) * h * 3));
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "same = im.convert('RGB').tobytes() == open(sys.argv[2], 'rb').read()\n"
        "print(im.mode, len(set(im.convert('RGB').getdata())), 'same' if same else 'differs')\n";
    testfiles::WriteFile(dir_ + "/check.py", script);
    std::string out;
    const std::string cmd =
        testfiles::Python() + " " + Quote(dir_ + "/check.py") + " " + Quote(path) + " " + Quote(raw);
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[128];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    // The distinct colours the picture really has (the recipe may repeat some).
    std::set<uint32_t> distinct;
    for (int i = 0; i < w * h; ++i) distinct.insert(px[3 * i] << 16 | px[3 * i + 1] << 8 | px[3 * i + 2]);
    EXPECT_EQ(out, std::string(distinct.size() <= 256 ? "P" : "RGB") + " " +
                       std::to_string(distinct.size()) + " same\n");
    EXPECT_EQ(std::string(c.mode), distinct.size() <= 256 ? "P" : "RGB") << "the recipe's colours";
  }
}

// Text given to the writer reaches a PNG file as text chunks that PIL reads
// (Latin-1 as tEXt, anything else as iTXt, keywords that PNG does not allow
// left out), the pixels stay as they were, and other formats ignore it.
TEST_F(ImageFileWriter, PngCarriesTextChunks) {
  const ImageFileText text = {
      {"Comment", "x=320\ny=240\nb=8"},
      {"Creation Time", "2024-03-05T14:07:09Z"},
      {"Source", "TRV instrument on /dev/ttyUSB0 \xc3\xa4"},  // Latin-1: tEXt
      {"Title", "\xe2\x82\xac 5"},                              // the euro sign: iTXt
      {"", "no keyword"},
      {std::string(80, 'k'), "keyword too long"},
  };
  const std::string path = dir_ + "/t.png";
  wxString error;
  ASSERT_TRUE(WriteImageFile(picture_, path, &error, wxBITMAP_TYPE_PNG, ExistingImageFile::kUpdate,
                             text))
      << error;
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]); im.load()\n"
      "print(repr(sorted(im.text.items())))\n"
      "print(im.size, set(im.convert('RGB').getdata()))\n";
  testfiles::WriteFile(dir_ + "/text.py", script);
  std::string out;
  const std::string cmd = testfiles::Python() + " " + Quote(dir_ + "/text.py") + " " + Quote(path);
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  EXPECT_EQ(out,
            "[('Comment', 'x=320\\ny=240\\nb=8'), ('Creation Time', '2024-03-05T14:07:09Z'), "
            "('Source', 'TRV instrument on /dev/ttyUSB0 \xc3\xa4'), ('Title', '\xe2\x82\xac 5')]\n"
            "(6, 4) {(200, 10, 10)}\n");

  const std::string bmp = dir_ + "/t.bmp";
  ASSERT_TRUE(WriteImageFile(picture_, bmp, &error, wxBITMAP_TYPE_BMP, ExistingImageFile::kUpdate,
                             text))
      << error;
  EXPECT_EQ(Identify(bmp), "BMP3 6 4");

  // Not a PNG file: left as it is.
  EXPECT_EQ(AddPngText("GIF89a", text), "GIF89a");
}

}  // namespace
