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

  std::string dir;
};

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
