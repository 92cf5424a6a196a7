// nefo thumbnail: every reference document gives a picture of its first
// page that fits the size asked for, or a clear failure for a damaged one;
// the picture is the page as `nefo render` scales it; only the file itself
// is read.
#include "NefoToolTest.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using NefoThumbnail = NefoToolTest;

// The width and height of a PNG file (0 x 0 when it is not one).
std::pair<int, int> png_size(const std::string& bytes) {
  // 24 bytes are the least that hold both numbers: the 8 byte signature, the length and type of
  // IHDR, then the width at 16 and the height at 20. The size test comes first so that the reads
  // below stay in range.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    // Going through unsigned char keeps a byte such as 0xff at 255 instead of -1, which would set
    // all the higher bits.
    return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
           int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

// A page with an INCL chunk naming `name` added at the end of its form.
std::string with_include(std::string page, const std::string& name) {
  // Builds the chunk by hand as id, big-endian length and name. The page must start with ZANT and
  // hold one top form, since the form's size is patched at a fixed place.
  std::string chunk = "INCL";
  const uint32_t n = static_cast<uint32_t>(name.size());
  chunk += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  chunk += name;
  // Chunks start at even offsets. "shared.nefi" has 11 bytes, so the length field says 11 and a
  // zero byte follows that is not counted in it.
  if (name.size() % 2) chunk += '\0';
  // The page's own last chunk may have an odd length with no pad after it. This must come before
  // the append, or the new chunk would start at an odd offset.
  if (page.size() % 2) page += '\0';
  page += chunk;
  // Computed after the append, so that it covers the new chunk and both pads. With the old size a
  // reader would stop before the INCL chunk.
  const uint32_t form = static_cast<uint32_t>(page.size() - 12); // after ZANT, FORM, size
  page[8] = char(form >> 24);
  page[9] = char(form >> 16);
  page[10] = char(form >> 8);
  page[11] = char(form);
  return page;
}

} // namespace

TEST_F(NefoThumbnail, EveryReferenceDocumentGivesAPictureOrAFailure) {
  int pictures = 0, failures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ORVEX_CONFORMANCE_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".nefo" && ext != ".iw44") continue;
    // The corpus marks its damaged files by an err_ prefix, and this alone decides which outcome
    // is expected.
    const bool damaged = name.rfind("err_", 0) == 0;
    const std::string out = path(name + ".png");
    ToolRun r = nefo("thumbnail '" + entry.path().string() + "' '" + out + "' 48");
    if (damaged) {
      EXPECT_EQ(r.status, 1) << name;
      // Only the start of the line is compared: the reason differs from file to file, but the file
      // has to be named.
      EXPECT_EQ(r.err.rfind("nefo: " + entry.path().string() + ": ", 0), 0u) << name << r.err;
      EXPECT_FALSE(std::filesystem::exists(out)) << name;
      ++failures;
    } else {
      EXPECT_EQ(r.status, 0) << name << ": " << r.err;
      // When the output is missing or not a PNG this gives 0 x 0, which the next check rejects.
      const auto [w, h] = png_size(slurp(out));
      EXPECT_TRUE(w >= 1 && h >= 1 && w <= 48 && h <= 48) << name << " " << w << "x" << h;
      EXPECT_TRUE(w == 48 || h == 48 || (w < 48 && h < 48)) << name << " " << w << "x" << h;
      ++pictures;
    }
  }
  // Minimum counts, so that an empty or renamed corpus cannot pass unnoticed.
  EXPECT_GT(pictures, 30);
  EXPECT_GT(failures, 20);
}

TEST_F(NefoThumbnail, FitsTheSizeKeepingTheProportionsAndNeverEnlarges) {
  // Hides the fixture's own dir, the temporary folder, for the rest of this test; path() still
  // leads there.
  const std::string dir = ORVEX_CONFORMANCE_DIR;
  // The longer side becomes the size asked for and the other is rounded to nearest: 66 x 45 at 64
  // gives 45 x 64 / 66 = 43.6, so 44, and 33 x 65 at 32 gives 16.2, so 16.
  struct Case {
    const char* file;
    int size, width, height;
  } cases[] = {
      {"bilevel.nefo", 64, 64, 48},     // 400 x 300
      {"bilevel.nefo", 1000, 400, 300}, // smaller than asked: its own size
      {"color_33x65.iw44", 32, 16, 32}, // tall
      {"color_5x3.iw44", 2, 2, 1},      // 5 x 3 rounds to 2 x 1
      {"color_1x1.iw44", 16, 1, 1},
      {"info_v22.nefo", 64, 64, 44}, // 66 x 45 with nothing on it: white
  };
  for (const Case& c : cases) {
    const std::string out = path("t.png");
    ToolRun r =
        nefo("thumbnail '" + dir + "/" + c.file + "' '" + out + "' " + std::to_string(c.size));
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_EQ(png_size(slurp(out)), std::make_pair(c.width, c.height)) << c.file << " " << c.size;
  }
}

TEST_F(NefoThumbnail, IsThePageAsRenderScalesIt) {
  const std::string page = std::string(ORVEX_CONFORMANCE_DIR) + "/compound.nefo";
  ASSERT_EQ(nefo("thumbnail '" + page + "' '" + path("t.png") + "' 100").status, 0);
  // The size is taken from the thumbnail itself, so this test is about the pixels and leaves the
  // proportions to the one above.
  const auto [w, h] = png_size(slurp(path("t.png")));
  ToolRun r = nefo("render '" + page + "' --size " + std::to_string(w) + "," + std::to_string(h) +
                   " -o '" + path("r.png") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // Whole files are compared, so both commands must also encode the PNG identically.
  EXPECT_EQ(slurp(path("t.png")), slurp(path("r.png")));
}

TEST_F(NefoThumbnail, ReadsNothingButTheFileItself) {
  const std::string pgm = write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x10'));
  ASSERT_EQ(nefo("convert '" + pgm + "' --type bw -o '" + path("p.nefo") + "'").status, 0);
  // The included file is beside the page, where a viewer would read it.
  write("shared.nefi", slurp(path("p.nefo")));
  // The copy beside the page makes the include resolvable, so the warning below can come only from
  // thumbnail's own rule and not from an absent file.
  const std::string page = write("incl.nefo", with_include(slurp(path("p.nefo")), "shared.nefi"));
  ToolRun thumb = nefo("thumbnail '" + page + "' '" + path("t.png") + "' 32");
  // A refused include is a warning: the picture is still made and the status stays 0.
  EXPECT_EQ(thumb.status, 0) << thumb.err;
  EXPECT_EQ(thumb.err, "nefo: " + page +
                           ": warning: Refused to include 'shared.nefi': this document reads only "
                           "its own data.\n");
  // Rendering the page does read it.
  ToolRun render = nefo("render '" + page + "' -o '" + path("r.png") + "'");
  // The control for the check above: the same page renders without a warning once neighbouring
  // files may be read.
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(render.err, "");
}

TEST_F(NefoThumbnail, RefusesWhatIsNotARegularFileAndBadArguments) {
  // Opening a FIFO for reading normally blocks until something writes to it, and nothing does
  // here. A tool that opened it that way would hang instead of reporting an error.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string doc = std::string(ORVEX_CONFORMANCE_DIR) + "/bilevel.nefo";
  // Files that cannot be used give status 1, bad arguments status 2. The sizes 0 and 4097 lie just
  // outside the accepted range of 1 to 4096.
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"'" + path("fifo") + "' '" + path("t.png") + "' 48", 1,
       "nefo: " + path("fifo") + ": not a regular file\n"},
      {"'" + dir + "' '" + path("t.png") + "' 48", 1, "nefo: " + dir + ": not a regular file\n"},
      {"'" + path("absent") + "' '" + path("t.png") + "' 48", 1,
       "nefo: " + path("absent") + ": cannot open the file: No such file or directory\n"},
      {"'" + doc + "' '" + path("t.png") + "'", 2,
       "nefo: usage: nefo thumbnail FILE OUT.png SIZE\n"},
      {"'" + doc + "' '" + path("t.png") + "' 0", 2,
       "nefo: SIZE is a number of pixels from 1 to 4096\n"},
      {"'" + doc + "' '" + path("t.png") + "' 4097", 2,
       "nefo: SIZE is a number of pixels from 1 to 4096\n"},
      {"'" + doc + "' '" + path("t.jpg") + "' 48", 2, "nefo: the output name must end in .png\n"},
      {"'" + doc + "' '" + path("t.png") + "' 48 --seconds 0", 2,
       "nefo: --seconds needs a number from 1 to 600\n"},
      {"'" + doc + "' '" + path("t.png") + "' 48 --fast", 2, "nefo: unknown option --fast\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = nefo("thumbnail " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  // Checked once after the loop, which covers every case that names t.png: none of them may leave
  // an output file.
  EXPECT_FALSE(std::filesystem::exists(path("t.png")));
}
