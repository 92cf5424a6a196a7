// Runs the built nefo program's annotation check on texts written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct CheckRun {
  int status = -1;
  std::string out, err;
};

class NefoAnnotations : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvex-nefo-ant-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  CheckRun check(const std::string& text) const {
    std::ofstream(dir + "/in", std::ios::binary) << text;
    std::string command = std::string("'") + NEFO_TOOL_PATH + "' annotations --check <'" + dir +
                          "/in' >'" + dir + "/out' 2>'" + dir + "/err'";
    int raw = std::system(command.c_str());
    CheckRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir + "/out");
    run.err = slurp(dir + "/err");
    return run;
  }

  // Runs `nefo ARGS` and returns its exit status, with its output in `out`.
  int nefo(const std::string& args, std::string* out = nullptr) const {
    std::string command = std::string("'") + NEFO_TOOL_PATH + "' " + args + " >'" + dir +
                          "/run.out' 2>'" + dir + "/run.err'";
    int raw = std::system(command.c_str());
    if (out) *out = slurp(dir + "/run.out");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string write_text(const std::string& name, const std::string& text) const {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return "'" + dir + "/" + name + "'";
  }
  static bool have(const std::string& path) { return std::ifstream(path).good(); }

  std::string dir;
};

const std::string conformance = ORVEX_CONFORMANCE_DIR;

} // namespace

TEST_F(NefoAnnotations, CheckPrintsObjectsSettingsAndMapAreas) {
  CheckRun run = check("(custom x) (background \"dark blue\") (zoom d150) (mode bw)\n"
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

TEST_F(NefoAnnotations, CheckOfEmptyTextAndParseErrors) {
  CheckRun empty = check("");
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
    CheckRun run = check(c.text);
    EXPECT_EQ(run.status, 1) << c.text;
    EXPECT_EQ(run.out, "") << c.text;
    EXPECT_EQ(run.err, c.message) << c.text;
  }
}

TEST_F(NefoAnnotations, SetThenReadGivesBackTheNewTextOfASinglePage) {
  std::string page = conformance + "/bilevel.nefo";
  if (!have(page)) GTEST_SKIP() << "conformance corpus not found at " << conformance;
  std::string text;
  ASSERT_EQ(nefo("annotations '" + page + "'", &text), 0);
  EXPECT_EQ(text, "(background #ffffff) (zoom page) (mode bw) (maparea \"http://example.com/\" "
                  "\"link\" (rect 10 10 50 20) (xor))");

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
  EXPECT_NE(tree.find("  INFO size=9 offset=16\n  ANTa size="), std::string::npos) << tree;

  // Empty text removes the annotation chunk altogether.
  std::string cleared = dir + "/cleared.nefo";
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
  EXPECT_EQ(nefo("annotations '" + page + "' --set " + write_text("bad.txt", "(zoom") + " -o '" +
                 out + "'"),
            1);
  EXPECT_FALSE(have(out));
  EXPECT_EQ(nefo("annotations '" + page + "' --page 2"), 1);
  EXPECT_EQ(nefo("annotations '" + page + "' --set x"), 2); // --set without -o
}
