// nefo render over the whole conformance corpus: every expected output file
// reproduced byte for byte, every expected null and error; plus the options
// and the PNG writer.
#include "../common/MiniJson.h"
#include "../common/Sha256.h"

#include "NefoToolTest.h"
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// The corpus folder is set at build time. Each test here checks for its manifest first and skips
// when it is absent.
const std::string conformance = ORVEX_CONFORMANCE_DIR;

using NefoRender = NefoToolTest;

// Joins a JSON array into the comma form that --rect and --all take: [0, 0, 40, 30] becomes
// "0,0,40,30".
std::string numbers(const minijson::Value& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i].as_int());
  return s;
}

// The one-line form nefo gives a library message.
// The error line of nefo for the library's message about `file`: one line,
// naming the file, the terse "EOF" explained.
std::string error_line(const std::string& file, std::string m) {
  while (!m.empty() && m.back() == '\n') m.pop_back();
  // Trailing newlines are already gone, so just the inner ones become spaces: "a\nb\n" ends up as
  // "a b".
  for (char& c : m)
    if (c == '\n') c = ' ';
  // Compared after the trimming, so "EOF\n" is explained too, while a longer message that contains
  // EOF stays as it is.
  if (m == "EOF") m = "the file ends early (EOF)";
  return "nefo: " + conformance + "/" + file + ": " + m + "\n";
}

} // namespace

// Works in three steps: turn the manifest into a list of command lines, run them on four threads,
// then check the results on the main thread in manifest order.
TEST_F(NefoRender, ReproducesTheConformanceCorpus) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  minijson::Value manifest = minijson::parse_file(conformance + "/manifest.json");
  // One run of the tool. The pointers refer into the manifest, which has to outlive the jobs and
  // stay unchanged. A null call marks a file that is expected to fail as a whole.
  struct Job {
    std::string name, args, out;
    const minijson::Value* call = nullptr;
    const minijson::Value* file = nullptr;
    ToolRun run{};
  };
  std::vector<Job> jobs;
  for (const minijson::Value& file : manifest["files"].array) {
    const std::string input = "'" + conformance + "/" + file["file"].string + "'";
    std::string tag = std::to_string(jobs.size());
    // A file that fails as a whole gets a single plain render, and its calls are not looked at.
    if (file.has("expect_error")) {
      jobs.push_back({file["file"].string, "render " + input + " -o '" + dir + "/x" + tag + ".ppm'",
                      "", nullptr, &file});
      continue;
    }
    for (const minijson::Value& call : file["calls"].array) {
      // Taken again for each call, since every job added changes the count. This gives each job
      // its own output file, which matters because the jobs run side by side.
      tag = std::to_string(jobs.size());
      const std::string fn = call["function"].string;
      // A prefix test, so every function whose name starts with get_bitmap is written as PGM from
      // the bitmap layer.
      bool bitmap = fn.rfind("get_bitmap", 0) == 0;
      std::string layer = bitmap                  ? "bitmap"
                          : fn == "get_bg_pixmap" ? "bg"
                          : fn == "get_fg_pixmap" ? "fg"
                                                  : "pixmap";
      std::string out = dir + "/out" + tag + (bitmap ? ".pgm" : ".ppm");
      std::string args = "render " + input + " -o '" + out + "' --layer " + layer + " --rect " +
                         numbers(call["rect"]);
      // Optional arguments are passed on when the manifest has them; otherwise the tool's own
      // defaults are what gets tested.
      if (call.has("all")) args += " --all " + numbers(call["all"]);
      if (call.has("subsample"))
        args += " --subsample " + std::to_string(call["subsample"].as_int());
      if (call.has("align")) args += " --align " + std::to_string(call["align"].as_int());
      if (call.has("gamma")) {
        char g[40];
        // 17 significant digits bring a double back exactly when parsed, whereas std::to_string
        // would keep six decimals and could change the rendered bytes.
        std::snprintf(g, sizeof(g), "%.17g", call["gamma"].number);
        args += std::string(" --gamma ") + g;
      }
      if (bitmap) args += " --raw-gray";
      jobs.push_back({file["file"].string, args, out, &call, &file});
    }
  }
  // A few processes at a time.
  std::atomic<size_t> next{0};
  // From here until the threads are joined the job list must not grow: the workers write into its
  // elements, and a reallocation would move them.
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      // The atomic increment hands each index to exactly one worker, so no two threads write the
      // same run field and no lock is needed. Each worker also passes its own name, job0 to job3,
      // to keep simultaneous runs apart.
      for (size_t i; (i = next++) < jobs.size();)
        jobs[i].run = nefo(jobs[i].args, "job" + std::to_string(w));
    });
  // Joining makes all the results visible to this thread before they are read.
  for (std::thread& t : workers) t.join();

  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name + ": " + job.args);
    // The order matters: a job without a call has to be handled before the branches that follow
    // the call pointer.
    if (!job.call) {
      EXPECT_EQ(job.run.status, 1);
      EXPECT_EQ(job.run.err, error_line(job.name, (*job.file)["expect_error"].string));
    } else if (job.call->has("expect_null")) {
      // Status 3 means that the request was valid but there is nothing to draw, as opposed to 1
      // for an error.
      EXPECT_EQ(job.run.status, 3);
      EXPECT_EQ(job.run.err, "nothing to render\n");
    } else if (job.call->has("expect_error")) {
      EXPECT_EQ(job.run.status, 1);
      EXPECT_EQ(job.run.err, error_line(job.name, (*job.call)["expect_error"].string));
    } else {
      // Fatal, because without a successful run there is no output file to hash.
      ASSERT_EQ(job.run.status, 0) << job.run.err;
      std::string bytes = slurp(job.out);
      EXPECT_EQ(Sha256::of(bytes.data(), bytes.size()), (*job.call)["sha256"].string);
    }
  }
  // Keeps the test from passing on a manifest that yields few or no jobs.
  EXPECT_GT(jobs.size(), 300u);
}

TEST_F(NefoRender, ModesOptionsAndPng) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  const std::string bilevel = "'" + conformance + "/bilevel.nefo'";
  const std::string compound = "'" + conformance + "/compound.nefo'";
  // Colour falls back to the bitmap on a mask-only page; written white to
  // black as an 8-bit gray image.
  ASSERT_EQ(nefo("render " + bilevel + " -o '" + dir + "/a.pgm'").status, 0);
  ASSERT_EQ(nefo("render " + bilevel + " --mode bw -o '" + dir + "/b.pgm'").status, 0);
  std::string a = slurp(dir + "/a.pgm");
  EXPECT_EQ(a, slurp(dir + "/b.pgm"));
  // The header is 3 + 8 + 4 = 15 bytes long.
  EXPECT_EQ(a.substr(0, 15), "P5\n400 300\n255\n");
  // The exact layer call does not fall back.
  ToolRun null_run = nefo("render " + bilevel + " --layer pixmap -o '" + dir + "/n.ppm'");
  EXPECT_EQ(null_run.status, 3);
  // A run with nothing to render must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/n.ppm"));

  // PNG holds the same pixels as the PPM.
  ASSERT_EQ(nefo("render " + compound + " --size 100,72 -o '" + dir + "/c.ppm'").status, 0);
  ASSERT_EQ(nefo("render " + compound + " --size 100,72 -o '" + dir + "/c.png'").status, 0);
  std::string ppm = slurp(dir + "/c.ppm"), png = slurp(dir + "/c.png");
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The IDAT of our writer is one chunk right after IHDR (8 + 25 bytes).
  ASSERT_EQ(png.substr(37, 4), "IDAT");
  // The chunk length is big-endian in bytes 33 to 36, followed by the type at 37 and the data at
  // 41. The casts stop bytes of 128 and above from being sign extended.
  size_t n = (static_cast<unsigned char>(png[33]) << 24) |
             (static_cast<unsigned char>(png[34]) << 16) |
             (static_cast<unsigned char>(png[35]) << 8) | static_cast<unsigned char>(png[36]);
  // Each of the 72 rows is one filter byte and 100 x 3 colour bytes, 301 in all, so the buffer
  // holds 21672 bytes.
  std::string raw(72 * (100 * 3 + 1), '\0');
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                       reinterpret_cast<const Bytef*>(png.data() + 41), n),
            Z_OK);
  std::string rows;
  // Drops the filter byte of each row. The rows are compared without undoing a filter, so a match
  // relies on the writer storing them with filter type 0.
  for (int y = 0; y < 72; ++y) rows += raw.substr(y * 301 + 1, 300);
  // Taking the last 21600 bytes of the PPM skips its header without parsing it.
  EXPECT_EQ(ppm.substr(ppm.size() - rows.size()), rows);

  // Usage errors and a page that does not exist.
  EXPECT_EQ(nefo("render " + compound + " -o '" + dir + "/x.gif'").status, 2);
  EXPECT_EQ(nefo("render " + compound + " --rect 1,2 -o '" + dir + "/x.ppm'").status, 2);
  EXPECT_EQ(nefo("render " + compound + " --page 2 -o '" + dir + "/x.ppm'").status, 2);
  ToolRun missing = nefo("render '" + dir + "/none.nefo' -o '" + dir + "/x.ppm'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Failed to open file"), std::string::npos);
}

TEST_F(NefoRender, InfoPrintsThePageDescription) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  minijson::Value manifest = minijson::parse_file(conformance + "/manifest.json");
  int checked = 0;
  for (const minijson::Value& file : manifest["files"].array) {
    if (!file.has("description")) continue;
    std::string expected = slurp(conformance + "/" + file["description"]["output"].string);
    // Runs the tool through the shell directly, with standard output sent to a file and the error
    // stream thrown away, so warnings do not matter here.
    std::string command = std::string("'") + NEFO_TOOL_PATH + "' info '" + conformance + "/" +
                          file["file"].string + "' >'" + dir + "/info' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << file["file"].string;
    std::string out = slurp(dir + "/info");
    // With an empty reference the exit status is all that is checked, and the file does not count
    // towards the total below.
    if (expected.empty()) continue;
    // Must come before the substr below: with shorter output the unsigned subtraction would wrap
    // to a huge position and substr would throw.
    ASSERT_GE(out.size(), expected.size() + 1);
    // The description has to be the very end of the output, and the newline in front proves that
    // it starts on a line of its own.
    EXPECT_EQ(out.substr(out.size() - expected.size() - 1), "\n" + expected) << file["file"].string;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

TEST_F(NefoRender, PbmHoldsOneBitPerPixelBlackWhereTheGrayIsDark) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  const std::string bilevel = "'" + conformance + "/bilevel.nefo'";
  ASSERT_EQ(nefo("render " + bilevel + " --mode bw -o '" + dir + "/g.pgm'").status, 0);
  ASSERT_EQ(nefo("render " + bilevel + " --mode bw -o '" + dir + "/g.pbm'").status, 0);
  std::string pgm = slurp(dir + "/g.pgm"), pbm = slurp(dir + "/g.pbm");
  const std::string pbm_head = "P4\n400 300\n", pgm_head = "P5\n400 300\n255\n";
  ASSERT_EQ(pbm.substr(0, pbm_head.size()), pbm_head);
  // 400 pixels at eight to a byte make 50 bytes a row, so the pixel data is 15000 bytes.
  ASSERT_EQ(pbm.size(), pbm_head.size() + 50 * 300);
  int black = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      unsigned char gray = static_cast<unsigned char>(pgm[pgm_head.size() + y * 400 + x]);
      unsigned char byte = static_cast<unsigned char>(pbm[pbm_head.size() + y * 50 + x / 8]);
      // The leftmost pixel is the highest bit: x = 10 is in byte 1 at shift 7 - 2 = 5. A set bit
      // means black in PBM, the reverse of the gray scale, where 0 is black.
      bool bit = (byte >> (7 - x % 8)) & 1;
      ASSERT_EQ(bit, gray < 128) << x << "," << y;
      black += bit;
    }
  // An entirely white page would satisfy the comparison without testing a single black pixel.
  EXPECT_GT(black, 0);
}

// Banded rendering is what the viewer paints: each band is the library's
// render of exactly that band, so the output is the bands' renders stacked.
TEST_F(NefoRender, BandsAreTheRendersOfTheirOwnRectangles) {
  if (!std::filesystem::exists(conformance + "/manifest.json"))
    GTEST_SKIP() << "conformance folder absent: " << conformance;
  const std::string compound = "'" + conformance + "/compound.nefo'";
  // The integer division drops the remainder of 17.5. Sixteen bands of 17 rows cover 272, and a
  // last one of 16 rows completes the 288.
  const int W = 400, H = 288, rows = 7000 / W; // 17 rows a band
  for (const char* mode : {"color", "bg", "fg", "bw"}) {
    SCOPED_TRACE(mode);
    const std::string common = "render " + compound + " --size 400,288 --mode " + mode;
    ASSERT_EQ(nefo(common + " --band-pixels 7000 -o '" + dir + "/banded.ppm'").status, 0);
    const std::string banded = slurp(dir + "/banded.ppm");
    const std::string head = "P6\n400 288\n255\n";
    ASSERT_EQ(banded.substr(0, head.size()), head);
    std::string stacked;
    for (int top = 0; top < H; top += rows) {
      const int bottom = std::min(H, top + rows);
      // Rows are counted from the top here, but the rectangle counts y from the bottom. The first
      // band, rows 0 to 17, is therefore "0,271,400,288".
      const std::string rect = "0," + std::to_string(H - bottom) + "," + std::to_string(W) + "," +
                               std::to_string(H - top);
      ASSERT_EQ(nefo(common + " --rect " + rect + " -o '" + dir + "/band.ppm'").status, 0);
      const std::string band = slurp(dir + "/band.ppm");
      // Keeps just the pixels, 400 x 3 x 17 = 20400 bytes for a full band, because each band file
      // has a header of its own.
      stacked += band.substr(band.size() - static_cast<size_t>(W) * 3 * (bottom - top));
    }
    // Compared as a truth value so that a failure does not print two strings of 345600 bytes.
    EXPECT_TRUE(banded.substr(head.size()) == stacked);
  }
  EXPECT_EQ(nefo("render " + compound + " --band-pixels 0 -o '" + dir + "/x.ppm'").status, 2);
}
