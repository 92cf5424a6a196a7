// nefo convert: the documents it writes open through the document model and
// render (nefo render) as the input: exactly for lossless black and white,
// within a few levels for photos at the highest quality; bundles of several
// images; clear messages and exit 1 for bad input.
#include "NefoToolTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using NefoConvert = NefoToolTest;

// Holds w * h * channels bytes with no row padding. The channel count is 1 for grey or 3 for RGB;
// pnm writes a P5 header for 1 and P6 for anything else.
struct Image {
  int w = 0, h = 0, channels = 1;
  std::string pixels; // top row first
  std::string pnm() const {
    return std::string(channels == 1 ? "P5\n" : "P6\n") + std::to_string(w) + " " +
           std::to_string(h) + "\n255\n" + pixels;
  }
};

// Reads the binary PGM or PPM that nefo render writes.
Image read_pnm(const std::string& bytes) {
  Image im;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> im.w >> im.h >> maxval;
  // Takes exactly the one whitespace byte that ends the header. Skipping whitespace in general
  // could swallow pixels whose value happens to be 10 or 32.
  in.get();
  im.channels = magic == "P6" ? 3 : 1;
  // Stream buffer iterators read raw bytes, where >> would drop whitespace values. The byte count
  // isn't checked against the header, so tests compare sizes or whole pixel strings themselves.
  im.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return im;
}

// A grey text-like page whose levels straddle the threshold.
Image grey_page(int w, int h, int seed) {
  Image im{w, h, 1, std::string(size_t(w) * h, char(235))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The pattern repeats in cells of 17 by 23 pixels, and the seed shifts it by 5 columns and 1
      // row a step, so pages with different seeds can be told apart.
      const int cx = (x + seed * 5) % 17, cy = (y + seed) % 23;
      // A letter is a block 9 wide and 13 tall with a hole 3 wide and 6 tall. Its levels stay
      // within 0 to 109, the specks on the paper are 150 and the paper is 235, so a cut at 128
      // separates ink from the rest.
      if (cy >= 5 && cy < 18 && cx >= 3 && cx < 12 && !(cx > 5 && cx < 9 && cy > 8 && cy < 15))
        im.pixels[size_t(y) * w + x] = char((x * 5 + y * 11) % 110);
      else if ((x * 3 + y) % 7 == 0)
        im.pixels[size_t(y) * w + x] = char(150);
    }
  return im;
}

// 0 for ink, 255 for paper: what a bilevel render of the page must show.
std::string thresholded(const Image& im) {
  std::string s = im.pixels;
  // The cast matters where char is signed: paper at 235 would read as -21 and turn into ink. With
  // it, 109 becomes 0 and 150 becomes 255.
  for (char& c : s) c = static_cast<unsigned char>(c) < 128 ? char(0) : char(255);
  return s;
}

Image photo(int w, int h) {
  Image im{w, h, 3, std::string(size_t(w) * h * 3, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = &im.pixels[(size_t(y) * w + x) * 3];
      p[0] = char(30 + 190 * x / w);
      // A disc of radius h / 3 around the centre gives the smooth ramps in red and blue a sharp
      // edge to go with them. At height 90 the squared distance must stay below 900, a radius of
      // 30.
      p[1] = char((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 9 ? 200 : 70);
      p[2] = char(40 + 170 * y / h);
    }
  return im;
}

} // namespace

TEST_F(NefoConvert, LosslessBlackAndWhiteRendersExactly) {
  // Neither 233 nor 157 is a multiple of 8, so rows that end inside a byte are covered as well.
  Image page = grey_page(233, 157, 0);
  const std::string in = write("page.pgm", page.pnm());
  ToolRun r = nefo("convert '" + in + "' --type bw --lossless --dpi 600 -o '" + dir + "/out.nefo'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, ""); // no progress when stderr is not a terminal
  ToolRun info = nefo("info '" + dir + "/out.nefo'");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Nefo Page (233x157)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("JB2 stencil, 600 dpi"), std::string::npos) << info.out;
  r = nefo("render '" + dir + "/out.nefo' --mode bw -o '" + dir + "/r.pgm'");
  ASSERT_EQ(r.status, 0) << r.err;
  Image rendered = read_pnm(slurp(dir + "/r.pgm"));
  ASSERT_EQ(rendered.w, 233);
  ASSERT_EQ(rendered.h, 157);
  // Lossless coding leaves no tolerance: each pixel must equal the input cut at 128.
  EXPECT_TRUE(rendered.pixels == thresholded(page));
}

// A 24-bit BMP of a grey image, with its resolution in pixels per metre.
std::string bmp_with_resolution(const Image& grey, int pixels_per_metre) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 97 needs 291 bytes and gets 292. The
  // padding keeps the zeros the buffer was filled with.
  const int stride = (grey.w * 3 + 3) / 4 * 4;
  std::string f(54 + size_t(stride) * grey.h, '\0');
  // Writes the low byte first, as BMP requires, whatever the byte order of the machine.
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + i] = char(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, uint32_t(f.size()), 4);
  // Pixels start at 54, after a 14-byte file header and a 40-byte info header. Fields not written
  // stay 0, which for the compression field means plain, uncompressed pixels.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(grey.w), 4);
  // A positive height declares the rows bottom-up, so the loop below has to store them in that
  // order.
  put(22, uint32_t(grey.h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(38, uint32_t(pixels_per_metre), 4);
  put(42, uint32_t(pixels_per_metre), 4);
  for (int y = 0; y < grey.h; ++y) // bottom row first
    for (int x = 0; x < grey.w; ++x)
      for (int c = 0; c < 3; ++c)
        f[54 + size_t(grey.h - 1 - y) * stride + size_t(x) * 3 + c] =
            grey.pixels[size_t(y) * grey.w + x];
  return f;
}

// Checks which resolution wins: --dpi over the one in the image, and the image's own over the
// default of 300.
TEST_F(NefoConvert, BlackAndWhitePagesKeepTheImageResolution) {
  Image page = grey_page(97, 61, 1);
  // 7874 pixels per metre times 0.0254 is 199.9996 per inch, so the expected 200 also needs
  // rounding rather than truncation.
  const std::string fax = write("fax.bmp", bmp_with_resolution(page, 7874)); // 200 dpi
  const std::string bare = write("bare.pgm", page.pnm());                    // no resolution
  struct Case {
    std::string input, options, resolution;
  } cases[] = {
      {fax, "", "200 dpi"},  {fax, "--lossless", "200 dpi"}, {fax, "--dpi 150", "150 dpi"},
      {bare, "", "300 dpi"}, {bare, "--dpi 600", "600 dpi"},
  };
  for (const Case& c : cases) {
    ToolRun r =
        nefo("convert '" + c.input + "' --type bw " + c.options + " -o '" + dir + "/r.nefo'");
    // The cases write to the same file, so a failed conversion has to end the test here, or info
    // would describe the result of the case before.
    ASSERT_EQ(r.status, 0) << c.input << " " << c.options << "\n" << r.err;
    ToolRun info = nefo("info '" + dir + "/r.nefo'");
    EXPECT_NE(info.out.find("JB2 stencil, " + c.resolution), std::string::npos)
        << c.input << " " << c.options << "\n"
        << info.out;
  }
  // The page still renders as the thresholded image.
  ASSERT_EQ(nefo("convert '" + fax + "' --type bw --lossless -o '" + dir + "/f.nefo'").status, 0);
  ASSERT_EQ(nefo("render '" + dir + "/f.nefo' --mode bw -o '" + dir + "/f.pgm'").status, 0);
  EXPECT_TRUE(read_pnm(slurp(dir + "/f.pgm")).pixels == thresholded(page));
}

TEST_F(NefoConvert, PhotoAtHighestQualityRendersWithinAFewLevels) {
  Image input = photo(120, 90);
  const std::string in = write("photo.ppm", input.pnm());
  ToolRun r = nefo("convert '" + in + "' --type photo --quality 100 -o '" + dir + "/p.nefo'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = nefo("render '" + dir + "/p.nefo' -o '" + dir + "/p.ppm'");
  ASSERT_EQ(r.status, 0) << r.err;
  Image out = read_pnm(slurp(dir + "/p.ppm"));
  ASSERT_EQ(out.w, 120);
  ASSERT_EQ(out.h, 90);
  // Equal lengths are needed before the loop below, which indexes both strings with one counter.
  ASSERT_EQ(out.pixels.size(), input.pixels.size());
  long long sum = 0;
  for (size_t i = 0; i < out.pixels.size(); ++i)
    sum += std::abs(int(static_cast<unsigned char>(out.pixels[i])) -
                    int(static_cast<unsigned char>(input.pixels[i])));
  // The limit is on the mean over all samples, so single pixels may be further off. For 120 by 90
  // pixels there are 32400 samples, and their differences must add up to less than 97200.
  EXPECT_LT(double(sum) / out.pixels.size(), 3.0);
}

// A photo with detail at every scale, so every budget buys more fidelity.
Image textured_photo(int w, int h) {
  Image im{w, h, 3, std::string(size_t(w) * h * 3, 0)};
  // A fixed start makes the noise, and with it the picture and the file sizes, the same in each
  // run. Unsigned arithmetic wraps by definition, so the generator has no undefined overflow.
  unsigned noise = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      char* p = &im.pixels[(size_t(y) * w + x) * 3];
      // Keeps the top 5 of 32 bits, a value from 0 to 31. The low bits of such a generator repeat
      // after short periods and would draw visible patterns.
      const int n = int(noise >> 27);
      p[0] = char(std::clamp(120 + int(90 * std::sin(x * 0.05) * std::cos(y * 0.07)) + n, 0, 255));
      p[1] = char(std::clamp(((x / 9 + y / 7) % 2) * 80 + 60 + n, 0, 255));
      p[2] = char(std::clamp(200 - (x * x + y * y) % 150 + n, 0, 255));
    }
  return im;
}

// Compares brightness alone, using the usual 0.299, 0.587 and 0.114 weights, and returns decibels,
// where higher means closer. Both images must be RGB, of the same size and not empty.
double luminance_psnr(const Image& a, const Image& b) {
  double mse = 0;
  // Written as i + 2 < size because size - 2 would wrap to a huge number for an empty string.
  for (size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
    auto luma = [&](const Image& im) {
      const auto* p = reinterpret_cast<const unsigned char*>(&im.pixels[i]);
      return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    mse += (luma(a) - luma(b)) * (luma(a) - luma(b));
  }
  mse /= double(a.pixels.size() / 3);
  // The floor under the error avoids dividing by zero: identical images give about 138 dB instead
  // of infinity.
  return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

// A budget gives the best file not larger than it, and within 1% under it;
// a larger budget buys a closer picture.
TEST_F(NefoConvert, PhotoAtAByteBudget) {
  const Image input = textured_photo(384, 256);
  const std::string in = write("photo.ppm", input.pnm());
  // The --bpp budget is bits per pixel turned into bytes: 1.5 / 8 is 3 / 16, so 384 * 256 pixels
  // give 18432 bytes.
  struct Case {
    std::string option;
    long long budget;
  } cases[] = {{"--size 6000", 6000},
               {"--size 15000", 15000},
               {"--size 40000", 40000},
               {"--bpp 1.5", 384 * 256 * 3 / 16}};
  double previous_psnr = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ToolRun r = nefo("convert '" + in + "' --type photo " + c.option + " -o '" + dir + "/p.nefo'");
    ASSERT_EQ(r.status, 0) << r.err;
    const long long size = static_cast<long long>(std::filesystem::file_size(dir + "/p.nefo"));
    EXPECT_LE(size, c.budget);
    // For a budget of 6000 bytes the file must have at least 5940, so a coder that stops far too
    // early fails here.
    EXPECT_GE(size, c.budget * 99 / 100);
    r = nefo("render '" + dir + "/p.nefo' -o '" + dir + "/p.ppm'");
    ASSERT_EQ(r.status, 0) << r.err;
    const Image out = read_pnm(slurp(dir + "/p.ppm"));
    ASSERT_EQ(out.pixels.size(), input.pixels.size());
    const double psnr = luminance_psnr(input, out);
    // The --size cases go up, so each must beat the one before. The --bpp case is left out, since
    // its 18432 bytes follow a budget of 40000 and its quality may well be lower. A new --size
    // case has to keep the rising order.
    if (c.option.rfind("--size", 0) == 0) {
      EXPECT_GT(psnr, previous_psnr);
    }
    previous_psnr = psnr;
  }
  // A budget below what the smallest file needs is refused, and nothing is
  // written.
  ToolRun r = nefo("convert '" + in + "' --type photo --size 40 -o '" + dir + "/small.nefo'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The size budget is too small for this image"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/small.nefo"));
}

TEST_F(NefoConvert, SeveralImagesGiveABundleRenderingEachPage) {
  // The pages differ in size and seed, so a swapped or repeated page can't pass for the right one.
  std::vector<Image> pages = {grey_page(90, 60, 1), grey_page(70, 80, 2), grey_page(50, 40, 3)};
  std::string args = "convert";
  for (size_t i = 0; i < pages.size(); ++i)
    args += " '" + write("p" + std::to_string(i) + ".pgm", pages[i].pnm()) + "'";
  ToolRun r = nefo(args + " --type bw --lossless -o '" + dir + "/book.nefo'");
  ASSERT_EQ(r.status, 0) << r.err;
  ToolRun info = nefo("info '" + dir + "/book.nefo'");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("FORM:NEFM"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("DIR0"), std::string::npos);
  EXPECT_NE(info.out.find("NDIR"), std::string::npos);
  EXPECT_NE(info.out.find("Page 3"), std::string::npos) << info.out;
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string out = dir + "/r" + std::to_string(i) + ".pgm";
    // Page numbers on the command line start at 1 while the vector starts at 0.
    r = nefo("render '" + dir + "/book.nefo' --page " + std::to_string(i + 1) + " --mode bw -o '" +
             out + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    Image rendered = read_pnm(slurp(out));
    EXPECT_EQ(rendered.w, pages[i].w) << "page " << i + 1;
    EXPECT_TRUE(rendered.pixels == thresholded(pages[i])) << "page " << i + 1;
  }
}

TEST_F(NefoConvert, BadInputGivesAMessageAndNoFile) {
  const std::string good = write("g.pgm", grey_page(20, 20, 0).pnm());
  // The header promises 1600 bytes of pixels and five follow, so the file is recognised as an
  // image but can't be read to its end.
  const std::string truncated = write("t.pgm", "P5\n40 40\n255\nshort");
  const std::string text = write("t.txt", "hello, this is no image\n");
  // Status 1 stands for input or filter settings that can't be processed, 2 for options that are
  // wrong or don't go together. The case with a good image before a truncated one shows that a
  // page already read leaves no partial bundle.
  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"'" + truncated + "' --type bw", 1, "t.pgm: "},
      {"'" + text + "' --type photo", 1, "Unable to decode this file"},
      {"'" + dir + "/missing.png' --type bw", 1, "Unable to decode this file"},
      {"'" + good + "' '" + truncated + "' --type bw", 1, "t.pgm: "},
      {"'" + good +
           "' --type color --no-color-filter --no-size-filter --no-inversion-filter "
           "--split-level 1",
       1, "Atleast one filter need to be specified"},
      {"'" + good + "' --type bw --filter-level 10", 2, "for --type color"},
      {"'" + good + "' --type color --gamma 2.25", 2, "--gamma"},
      {"'" + good + "' --type bw --quality 5", 2, "--quality"},
      {"'" + good + "' --type bw --lossless --aggressive", 2, "exclude"},
      {"'" + good + "' --type colour", 2, "--type"},
      {"'" + good + "' --type photo --size 0", 2, "--size"},
      {"'" + good + "' --type photo --bpp -1", 2, "--bpp"},
      {"'" + good + "' --type photo --size 900 --bpp 1", 2, "exclude"},
      {"'" + good + "' --type bw --size 900", 2, "for --type photo"},
  };
  for (const Case& c : cases) {
    // An output is given in each case, so none of them can fail merely for lack of -o.
    ToolRun r = nefo("convert " + c.args + " -o '" + dir + "/x.nefo'");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("nefo: ", 0), 0u) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.nefo")) << c.args;
  }
}

TEST_F(NefoConvert, MultiPageTiffGivesOnePagePerDirectory) {
  const std::string tiff = std::string(ORVEX_CONFORMANCE_DIR) +
                           "/../inputs/formats/derived_tiff__ccitt1-8-multipage-g4.tif";
  // The image lies outside the test's own folder, so its absence skips the test instead of failing
  // it.
  if (!std::filesystem::exists(tiff)) GTEST_SKIP() << "shared inputs absent: " << tiff;
  ToolRun r = nefo("convert '" + tiff + "' --type bw -o '" + dir + "/mp.nefo'");
  ASSERT_EQ(r.status, 0) << r.err;
  ToolRun info = nefo("info '" + dir + "/mp.nefo'");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Page 8 (p0008.nefo)"), std::string::npos) << info.out;
  // Together with the check for page 8, this fixes the count at exactly eight pages.
  EXPECT_EQ(info.out.find("Page 9"), std::string::npos);
  r = nefo("render '" + dir + "/mp.nefo' --page 8 --mode bw -o '" + dir + "/r.pgm'");
  EXPECT_EQ(r.status, 0) << r.err;
}

// Pages coded side by side: the bundle is the same byte for byte whatever
// the number of threads, and a page that fails is the one named, with no
// message from the pages after it.
TEST_F(NefoConvert, PagesCodedSideBySideGiveTheSameFile) {
  std::string args = "convert";
  for (int i = 0; i < 5; ++i) {
    const std::string name = "p" + std::to_string(i);
    // Odd pages are textured colour and even ones plain grey, all of different sizes, so they are
    // unlikely to take equally long to code.
    args += " '" +
            (i % 2 ? write(name + ".ppm", textured_photo(120 + 8 * i, 90).pnm())
                   : write(name + ".pgm", grey_page(90, 60 + 10 * i, i).pnm())) +
            "'";
  }
  std::string first;
  for (const char* jobs : {"1", "2", "5"}) {
    const std::string out = dir + "/book" + jobs + ".nefo";
    ToolRun r = nefo(args + " --jobs " + jobs + " -o '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = slurp(out);
    // The run with one job comes first and becomes the reference for the runs with 2 and 5.
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "--jobs " << jobs << " gave another file";
  }
  ToolRun info = nefo("info '" + dir + "/book1.nefo'");
  EXPECT_NE(info.out.find("Page 5"), std::string::npos) << info.out;

  const std::string truncated = write("t.pgm", "P5\n40 40\n255\nshort");
  const std::string later = write("later.pgm", "P5\n40 40\n255\nshort too");
  const std::string good = write("g.pgm", grey_page(90, 60, 7).pnm());
  // The third and fifth inputs are both truncated. Whichever thread fails first, the message must
  // name the third, as a run with one job would.
  for (const char* jobs : {"1", "3"}) {
    ToolRun r = nefo("convert '" + good + "' '" + good + "' '" + truncated + "' '" + good + "' '" +
                     later + "' --jobs " + jobs + " -o '" + dir + "/bad.nefo'");
    EXPECT_EQ(r.status, 1) << r.err;
    // A match at position 0 means the message starts with this text, so nothing about another page
    // may come before it.
    EXPECT_EQ(r.err.rfind("nefo: " + truncated + ": ", 0), 0u)
        << "--jobs " << jobs << ": " << r.err;
    EXPECT_EQ(r.err.find("later.pgm"), std::string::npos) << "--jobs " << jobs << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.nefo"));
  }
  EXPECT_EQ(nefo(args + " --jobs 0 -o '" + dir + "/x.nefo'").status, 2);
}

// A colour page at a budget: the page never exceeds it, its background
// taking what the text leaves.
TEST_F(NefoConvert, ColourPageAtAByteBudget) {
  const std::string in = write("page.ppm", textured_photo(384, 256).pnm());
  ToolRun r =
      nefo("convert '" + in + "' --type color --background-quality 100 -o '" + dir + "/full.nefo'");
  ASSERT_EQ(r.status, 0) << r.err;
  const long long full = static_cast<long long>(std::filesystem::file_size(dir + "/full.nefo"));
  // Budgets are shares of the file made at background quality 100, so they stay within reach if
  // the coder's sizes change. Multiplying before dividing keeps integer precision: 20000 bytes
  // would give 14000 and 18000.
  for (const long long budget : {full * 7 / 10, full * 9 / 10}) {
    const std::string out = dir + "/c" + std::to_string(budget) + ".nefo";
    r = nefo("convert '" + in + "' --type color --size " + std::to_string(budget) + " -o '" + out +
             "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const long long size = static_cast<long long>(std::filesystem::file_size(out));
    EXPECT_LE(size, budget);
    // The lower bound is looser than the 99% asked of photos: a budget of 14000 accepts files from
    // 13580 bytes up.
    EXPECT_GE(size, budget * 97 / 100);
  }
}
