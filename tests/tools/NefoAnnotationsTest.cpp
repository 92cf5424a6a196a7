// Runs the built nefo program's annotation check on texts written here.
#include "NefoToolTest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Narrows the base fixture to the two shapes these tests need: a check of given text, and a run
// reduced to an exit status and optional output. The nefo declared here hides the base methods of
// that name, so calls to those must be qualified with NefoToolTest.
class NefoAnnotations : public NefoToolTest {
protected:
  ToolRun check(const std::string& text) const {
    return NefoToolTest::nefo("annotations --check", "check", write("in", text));
  }
  // Runs `nefo ARGS` and returns its exit status, with its output in `out`.
  int nefo(const std::string& args, std::string* out = nullptr) const {
    // An unqualified call would name this int-returning method instead of the base one. The error
    // text in run.err is dropped here, so tests that compare messages go through check.
    const ToolRun run = NefoToolTest::nefo(args);
    if (out) *out = run.out;
    return run.status;
  }
  // Returns the path ready to paste into a command line, in single quotes so that spaces in it
  // don't split the argument.
  std::string write_text(const std::string& name, const std::string& text) const {
    return "'" + write(name, text) + "'";
  }
  // Tests by opening for reading, so a file that exists but can't be read counts as absent too.
  static bool have(const std::string& path) { return std::ifstream(path).good(); }
};

// Fixed at compile time by a macro. Tests that read from this folder skip when their file isn't
// there, while the check tests need nothing from it.
const std::string conformance = ORVEX_CONFORMANCE_DIR;

} // namespace

// The expected output has two halves around the "--" line: the parsed objects printed back with a
// space before each closing bracket, then the values drawn from them. The halves differ on
// purpose: the area with a link object is in the first half alone, and shadow_in 99 comes out as
// 32 in the second.
TEST_F(NefoAnnotations, CheckPrintsObjectsSettingsAndMapAreas) {
  ToolRun run = check("(custom x) (background \"dark blue\") (zoom d150) (mode bw)\n"
                      "(align right top)\n"
                      "(maparea (url \"a.html\" \"_blank\") \"hello\" (rect 10 20 30 40) "
                      "(border \"blue\"))\n"
                      "(maparea (link \"x\" \"y\") \"dropped\" (rect 0 0 1 1) (xor))\n"
                      "(maparea \"b\" \"\" (poly 0 0 10 0 5 8) (shadow_in 99))");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "(custom x ) \n(background \"dark blue\" ) \n(zoom d150 ) \n(mode bw ) \n"
                     "(align right top ) \n"
                     "(maparea (url \"a.html\" \"_blank\" ) \"hello\" (rect 10 20 30 40 ) (border "
                     "\"blue\" ) ) \n"
                     "(maparea (link \"x\" \"y\" ) \"dropped\" (rect 0 0 1 1 ) (xor ) ) \n"
                     "(maparea \"b\" \"\" (poly 0 0 10 0 5 8 ) (shadow_in 99 ) ) \n"
                     "--\n"
                     "background #00008B\nzoom 4\nmode 1\nalign 2 3\n"
                     "maparea (maparea (url \"a.html\" \"_blank\") \"hello\" (rect 10 20 30 40) "
                     "(border \"blue\"))\n"
                     "maparea (maparea \"b\" \"\" (poly 0 0 10 0 5 8) (shadow_in 32))\n");
}

// With no objects the first half is empty, so the output starts at the separator and then shows
// the default of each setting.
TEST_F(NefoAnnotations, CheckOfEmptyTextAndParseErrors) {
  ToolRun empty = check("");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "--\nbackground #FFFFFF\nzoom 8\nmode 4\nalign 1 1\n");

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"(maparea (rect 1 2", "Unexpectedly got EOF when parsing contents of object 'rect'.\n"},
      {"(zoom d25) ( mode bw)", "Error occurred when parsing contents of object 'toplevel':\n"
                                "'(' must be IMMEDIATELY followed by an object name.\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = check(c.text);
    EXPECT_EQ(run.status, 1) << c.text;
    // The second case opens with a well-formed (zoom d25), so this also proves that objects parsed
    // before the error aren't printed.
    EXPECT_EQ(run.out, "") << c.text;
    EXPECT_EQ(run.err, c.message) << c.text;
  }
}

TEST_F(NefoAnnotations, SetThenReadGivesBackTheNewTextOfASinglePage) {
  std::string page = conformance + "/bilevel.nefo";
  if (!have(page)) GTEST_SKIP() << "conformance corpus not found at " << conformance;
  std::string text;
  ASSERT_EQ(nefo("annotations '" + page + "'", &text), 0);
  // Reading gives the text with its own spacing, without the extra spaces that --check puts before
  // closing brackets.
  EXPECT_EQ(text, "(background #ffffff) (zoom page) (mode bw) (maparea \"http://example.com/\" "
                  "\"link\" (rect 10 10 50 20) (xor))");

  // The line break and the empty string are there to show that the text comes back unchanged
  // rather than printed anew from parsed objects.
  const std::string fresh = "(zoom 75)\n(maparea \"http://a/\" \"\" (oval 1 2 30 40) (none))";
  std::string out = dir + "/out.nefo";
  ASSERT_EQ(nefo("annotations '" + page + "' --set " + write_text("new.txt", fresh) + " -o '" +
                 out + "'"),
            0);
  ASSERT_EQ(nefo("annotations '" + out + "'", &text), 0);
  EXPECT_EQ(text, fresh);
  // The new chunk sits right after INFO.
  std::string tree;
  ASSERT_EQ(nefo("info '" + out + "'", &tree), 0);
  // The searched text spans a line break, so it matches only when the ANTa line directly follows
  // the INFO line. The size of ANTa is left open.
  EXPECT_NE(tree.find("  INFO size=9 offset=16\n  ANTa size="), std::string::npos) << tree;

  // Empty text removes the annotation chunk altogether.
  std::string cleared = dir + "/cleared.nefo";
  // Starts from the file just written, which is known to have an ANTa chunk, so its absence
  // afterwards shows a real removal.
  ASSERT_EQ(nefo("annotations '" + out + "' --set " + write_text("empty.txt", "") + " -o '" +
                 cleared + "'"),
            0);
  ASSERT_EQ(nefo("info '" + cleared + "'", &tree), 0);
  EXPECT_EQ(tree.find("ANTa"), std::string::npos) << tree;
  ASSERT_EQ(nefo("annotations '" + cleared + "'", &text), 0);
  EXPECT_EQ(text, "");
}

TEST_F(NefoAnnotations, SetOnABundlePageLeavesTheOtherPagesAlone) {
  std::string bundle = conformance + "/bench/bundle50.nefo";
  if (!have(bundle)) GTEST_SKIP() << "conformance corpus not found at " << conformance;
  std::string out = dir + "/bundle.nefo";
  ASSERT_EQ(nefo("annotations '" + bundle + "' --page 3 --set " +
                 write_text("t.txt", "(mode fore)") + " -o '" + out + "'"),
            0);
  std::string text, before, after;
  ASSERT_EQ(nefo("annotations '" + out + "' --page 3", &text), 0);
  EXPECT_EQ(text, "(mode fore)");
  // Takes both neighbours of the changed page, the first page and a distant one. Pictures are
  // compared, not file bytes. The two output files are reused for each page, so a failed render
  // must stop the test before an old picture is compared.
  for (int page : {1, 2, 4, 50}) {
    std::string p = " --page " + std::to_string(page);
    ASSERT_EQ(nefo("render '" + bundle + "'" + p + " -o '" + dir + "/a.pgm'"), 0);
    ASSERT_EQ(nefo("render '" + out + "'" + p + " -o '" + dir + "/b.pgm'"), 0);
    EXPECT_EQ(slurp(dir + "/a.pgm"), slurp(dir + "/b.pgm")) << "page " << page;
  }
}

TEST_F(NefoAnnotations, TextThatDoesNotParseIsRefusedAndNothingIsWritten) {
  std::string page = conformance + "/bilevel.nefo";
  if (!have(page)) GTEST_SKIP() << "conformance corpus not found at " << conformance;
  std::string out = dir + "/out.nefo";
  // The bracket is never closed. Refused text and a missing page exit with 1, while a wrong
  // command line, as in the last check, exits with 2.
  EXPECT_EQ(nefo("annotations '" + page + "' --set " + write_text("bad.txt", "(zoom") + " -o '" +
                 out + "'"),
            1);
  EXPECT_FALSE(have(out));
  EXPECT_EQ(nefo("annotations '" + page + "' --page 2"), 1);
  EXPECT_EQ(nefo("annotations '" + page + "' --set x"), 2); // --set without -o
}
