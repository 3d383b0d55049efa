// Picture files as trvdecode and Save As write them: three 640 x 480 pictures
// of random packed 8-bit pixels (192 colours), written as PNG the way the
// writer does now (an 8-bit palette) and the way it did before (24-bit colour),
// in the same run. Prints per picture the time and file size of each, and at
// the end the speed-up and the size saving (min / median / max over the
// repetitions).
//
//   build/bench/bench_png [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "dump/raster_decoder.h"
#include "imagefile/image_file_writer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kPictures = 3;

std::vector<wxImage> Pictures() {
  std::vector<wxImage> pictures;
  std::mt19937 rng(42);
  for (int p = 0; p < kPictures; ++p) {
    std::vector<uint8_t> raster(size_t(kWidth) * kHeight);
    for (uint8_t& v : raster) v = static_cast<uint8_t>(rng());
    RasterDecoder decoder(kWidth, kHeight, 8);
    decoder.Decode(raster.data(), static_cast<uint32_t>(raster.size()));
    wxImage image(kWidth, kHeight, false);
    std::copy(decoder.Pixels(), decoder.Pixels() + size_t(kWidth) * kHeight * 3, image.GetData());
    pictures.push_back(image);
  }
  return pictures;
}

struct Sample {
  std::vector<double> msPerPicture;
  double bytesPerPicture = 0;
};
Sample g_palette, g_rgb;

long FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// What the writer does today: the whole atomic write, palette included.
void BM_PngAsWritten(benchmark::State& state) {
  static const std::vector<wxImage> pictures = Pictures();
  const std::string path = "/tmp/bench-png-" + std::to_string(getpid()) + ".png";
  long bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bytes = 0;
    for (const wxImage& image : pictures) {
      wxString error;
      if (!WriteImageFile(image, path, &error, wxBITMAP_TYPE_PNG, ExistingImageFile::kReplace))
        state.SkipWithError(error.utf8_str());
      bytes += FileSize(path);
    }
    g_palette.msPerPicture.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        kPictures);
  }
  unlink(path.c_str());
  g_palette.bytesPerPicture = double(bytes) / kPictures;
  state.counters["bytes_per_picture"] = g_palette.bytesPerPicture;
}

// The writer before: the same pictures as 24-bit colour PNG, encoded into
// memory (the file steps cost the same for both and are left out, which
// favours this one).
void BM_PngRgbBaseline(benchmark::State& state) {
  static const std::vector<wxImage> pictures = Pictures();
  size_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bytes = 0;
    for (const wxImage& image : pictures) {
      wxMemoryOutputStream out;
      if (!image.SaveFile(out, wxBITMAP_TYPE_PNG)) state.SkipWithError("encoding failed");
      bytes += out.GetSize();
    }
    g_rgb.msPerPicture.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        kPictures);
  }
  g_rgb.bytesPerPicture = double(bytes) / kPictures;
  state.counters["bytes_per_picture"] = g_rgb.bytesPerPicture;
}

BENCHMARK(BM_PngAsWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_PngRgbBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void PrintRange(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%s: min %.1f / median %.1f / max %.1f\n", what, v.front(), v[v.size() / 2], v.back());
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  wxImage::AddHandler(new wxPNGHandler);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_palette.msPerPicture.empty() || g_rgb.msPerPicture.empty()) return 0;
  PrintRange("palette PNG, ms per picture", g_palette.msPerPicture);
  PrintRange("24-bit PNG (before), ms per picture", g_rgb.msPerPicture);
  std::vector<double> speedups;
  const size_t n = std::min(g_palette.msPerPicture.size(), g_rgb.msPerPicture.size());
  for (size_t i = 0; i < n; ++i) speedups.push_back(g_rgb.msPerPicture[i] / g_palette.msPerPicture[i]);
  PrintRange("speed-up, before / now (same repetition)", speedups);
  std::printf("file size: %.0f bytes now, %.0f before: %.1f %% smaller\n", g_palette.bytesPerPicture,
              g_rgb.bytesPerPicture, 100.0 * (1.0 - g_palette.bytesPerPicture / g_rgb.bytesPerPicture));
  return 0;
}
