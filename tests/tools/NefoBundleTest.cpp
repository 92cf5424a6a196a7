// nefo bundle: pages joined and taken apart again keep their bytes; the
// bundle lists its pages and every page of every type renders from it.
#include "NefoToolTest.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using NefoBundle = NefoToolTest;

// A colour page: a gradient with rows of dark and red letter bars.
std::string colour_ppm(int w, int h) {
  // Widening to size_t before multiplying keeps the byte count from overflowing int.
  std::string px(size_t(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = reinterpret_cast<unsigned char*>(&px[(size_t(y) * w + x) * 3]);
      // Green rises slowly down the page: at height 180 it runs from 220 to 249, since 30 * 179 /
      // 180 is 29. Red and blue stay constant.
      p[0] = 250, p[1] = static_cast<unsigned char>(220 + 30 * y / h), p[2] = 230;
      // Text lines are 30 pixels apart, with bars 14 pixels tall (rows 8 to 21) and 3 wide in each
      // 9 columns. Bars keep clear of the left and right edges.
      const bool letter = (y % 30) >= 8 && (y % 30) < 22 && (x % 9) < 3 && x > 10 && x < w - 10;
      // Even text lines are near black and odd ones red, so a page of height 180 has three of
      // each.
      if (letter && (y / 30) % 2 == 0) p[0] = p[1] = p[2] = 10;
      if (letter && (y / 30) % 2 == 1) p[0] = 200, p[1] = 20, p[2] = 30;
    }
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + px;
}

TEST_F(NefoBundle, JoinedPagesComeBackByteForByteAndRenderFromTheBundle) {
  const std::string image = write("page.ppm", colour_ppm(240, 180));
  // The order sets the page numbers that the checks below rely on: color is page 1, bw page 2 and
  // photo page 3.
  const std::vector<std::string> types = {"color", "bw", "photo"};
  std::vector<std::string> pages;
  for (const std::string& t : types) {
    // The file name matters beyond this step: the bundle keeps it as the page's name, which info
    // shows and extraction uses for the file it writes.
    const std::string page = path(t + ".nefo");
    ToolRun r = nefo("convert '" + image + "' --type " + t + " -o '" + page + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    pages.push_back(page);
  }
  std::string args;
  for (const std::string& p : pages) args += " '" + p + "'";
  ToolRun r = nefo("bundle" + args + " -o '" + path("book.nefo") + "'");
  ASSERT_EQ(r.status, 0) << r.err;

  ToolRun info = nefo("info '" + path("book.nefo") + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Page 3 (photo.nefo)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("NDIR"), std::string::npos) << info.out;
  for (int page = 1; page <= 3; ++page)
    for (const char* mode : {"color", "bw", "bg", "fg"}) {
      ToolRun render = nefo("render '" + path("book.nefo") + "' --page " + std::to_string(page) +
                            " --mode " + mode + " -o '" + path("r.ppm") + "'");
      // A photo has no mask and a black-and-white page no background: they
      // render nothing in those modes (exit 3), all else must render.
      const std::string m = mode;
      // Of the twelve pairs of page and mode, three are expected to be empty: page 2 in bg, and
      // page 3 in bw and fg.
      const bool nothing = (page == 3 && (m == "bw" || m == "fg")) || (page == 2 && m == "bg");
      EXPECT_EQ(render.status, nothing ? 3 : 0) << "page " << page << " " << mode << render.err;
    }

  // The out folder isn't created beforehand, so extraction has to make it.
  r = nefo("bundle --extract '" + path("book.nefo") + "' -o '" + path("out") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string back = path("out/" + types[i] + ".nefo");
    ASSERT_TRUE(std::filesystem::exists(back)) << back;
    // Comparing inside EXPECT_TRUE keeps a failure from dumping two binary files into the log.
    EXPECT_TRUE(slurp(back) == slurp(pages[i])) << types[i];
  }
  // The extracted pages joined again give the same bundle.
  r = nefo("bundle '" + path("out/color.nefo") + "' '" + path("out/bw.nefo") + "' '" +
           path("out/photo.nefo") + "' -o '" + path("again.nefo") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // Holds only if the pages are given in their first order and extraction restores both their
  // names and their bytes.
  EXPECT_TRUE(slurp(path("again.nefo")) == slurp(path("book.nefo")));
}

// Joins pages with equal file names in two steps. The first bundle already has two pages from
// files named a.nefo, and adding a third must not reuse a name taken inside that bundle, hence a-2
// and a-3 after extraction.
TEST_F(NefoBundle, BundlesJoinAndNamesStayApart) {
  const std::string image = write("page.ppm", colour_ppm(120, 90));
  ASSERT_EQ(nefo("convert '" + image + "' --type photo -o '" + path("a.nefo") + "'").status, 0);
  std::filesystem::create_directory(path("other"));
  // The same file name in another folder makes the clash; copy_file needs that folder to exist
  // already.
  std::filesystem::copy_file(path("a.nefo"), path("other/a.nefo"));
  ToolRun r = nefo("bundle '" + path("a.nefo") + "' '" + path("other/a.nefo") + "' -o '" +
                   path("two.nefo") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = nefo("bundle '" + path("two.nefo") + "' '" + path("a.nefo") + "' -o '" + path("three.nefo") +
           "'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = nefo("bundle --extract '" + path("three.nefo") + "' -o '" + path("x") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"a.nefo", "a-2.nefo", "a-3.nefo"})
    EXPECT_TRUE(slurp(path(std::string("x/") + name)) == slurp(path("a.nefo"))) << name;
}

TEST_F(NefoBundle, Failures) {
  const std::string text = write("t.txt", "no document\n");
  const std::string image = write("page.ppm", colour_ppm(60, 40));
  ASSERT_EQ(nefo("convert '" + image + "' --type photo -o '" + path("p.nefo") + "'").status, 0);
  // Status 2 is for a wrong command line and 1 for files that can't be used. A single page is a
  // valid document but no bundle, so --extract refuses it with 1.
  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"'" + path("p.nefo") + "'", 2, "-o"},
      {"-o '" + path("b.nefo") + "'", 2, "no page"},
      {"'" + text + "' -o '" + path("b.nefo") + "'", 1, "not a document page"},
      {"'" + path("missing.nefo") + "' -o '" + path("b.nefo") + "'", 1, "cannot open"},
      {"--extract '" + path("p.nefo") + "' -o '" + path("d") + "'", 1, "NEFM document expected."},
      {"--extract -o '" + path("d") + "'", 2, "one bundle"},
      {"--frobnicate", 2, "unknown option"},
  };
  for (const Case& c : cases) {
    ToolRun r = nefo("bundle " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    // The cases share one output name and nothing deletes it between them, so a file left by one
    // failure would show up in the later cases as well.
    EXPECT_FALSE(std::filesystem::exists(path("b.nefo"))) << c.args;
  }
}

} // namespace
