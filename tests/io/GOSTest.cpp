/*
 * Checks the path and URL functions of GOS, mostly with tables of inputs and expected text that a
 * loop compares, naming the input on failure. Results pass through str to become std::string
 * values, and message_of turns a raised GException into comparable text. The URL tests build on
 * the path rules, since file_to_url makes a path absolute before escaping it and url_to_file
 * reverses the escaping. Only the file and directory test creates anything on disk.
 */
#include "io/GOS.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// The fallback text makes a call that raises nothing fail the comparison with the expected
// message.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no exception";
}

// Copies by length, so a zero byte inside the string shows up in a comparison instead of cutting
// it short.
std::string str(const GString& s) {
  return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

} // namespace

// Trailing slashes do not count as an empty last component: "/a/b//" is treated like "/a/b" and
// gives "/a". Without a directory part the result is ".".
TEST(GOS, DirName) {
  struct Case {
    const char *path, *expect;
  } cases[] = {
      {"/home/a/file", "/home/a"},
      {"/file", "/"},
      {"file", "."},
      {"", "."},
      {"/", "/"},
      {"//server", "/"},
      {"a/b", "a"},
      {"a/b/", "a"},
      {"/a//b", "/a"},
      {"/a/b//", "/a"},
      {"a//", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(str(GOS::dir_name(c.path)), c.expect) << c.path;
}

// The suffix matches without regard to case, with or without its own dot, but is removed only
// after a dot and a non-empty name: "pagenef" and "nef" stay whole. Unlike dir_name, a trailing
// slash here means an empty name.
TEST(GOS, BaseName) {
  struct Case {
    const char *path, *suffix, *expect;
  } cases[] = {
      {"/a/page.NEF", ".nef", "page"},
      {"/a/page.nef", "NEF", "page"},
      {"/a/page.nefo", "nef", "page.nefo"},
      {"/a/pagenef", "nef", "pagenef"},
      {"/a/nef", "nef", "nef"},
      {"/x/a.b.c", "c", "a.b"},
      {"/a/b/", nullptr, ""},
      {"plain", nullptr, "plain"},
      {"/a/b.nefo", "", "b.nefo"},
      {"/a/b.", ".", "b."},
  };
  for (const auto& c : cases) EXPECT_EQ(str(GOS::base_name(c.path, c.suffix)), c.expect) << c.path;
}

// A relative "from" is itself resolved against the current directory, and a null or empty one
// stands for that directory. Both parts are normalized: "b" from "/r/../s/." goes through "/s" to
// "/s/b". At the root ".." has no effect.
TEST(GOS, AbsolutePath) {
  std::string cwd = std::filesystem::current_path().string();
  struct Case {
    const char *path, *from;
    std::string expect;
  } cases[] = {
      {"../b", "/x/y", "/x/b"},   {"/b", "/x", "/b"},       {"./a/./b", "/r", "/r/a/b"},
      {"a//b/", "/r", "/r/a/b"},  {"../../..", "/a", "/"},  {"..", "/", "/"},
      {"", "/r", "/r"},           {"//a/../b", "/r", "/b"}, {"b", "/r/../s/.", "/s/b"},
      {"b", nullptr, cwd + "/b"}, {"b", "", cwd + "/b"},    {"b", "rel", cwd + "/rel/b"},
  };
  // The failure text replaces a null "from" by a word, because streaming a null char pointer is
  // undefined.
  for (const auto& c : cases)
    EXPECT_EQ(str(GOS::absolute_path(c.path, c.from)), c.expect)
        << c.path << " from " << (c.from ? c.from : "null");
  EXPECT_EQ(str(GOS::current_dir()), cwd);
}

TEST(GOS, AbsolutePathLengthIsLimitedBySystem) {
  // PATH_MAX counts the terminating zero, so the longest path has PATH_MAX - 1 characters: one
  // slash and PATH_MAX - 2 letters. One more letter must raise.
  std::string longest = "/" + std::string(PATH_MAX - 2, 'a');
  EXPECT_EQ(GOS::absolute_path(longest.c_str(), "/").length(), PATH_MAX - 1);
  std::string too_long = longest + "b";
  EXPECT_EQ(message_of([&] { GOS::absolute_path(too_long.c_str(), "/"); }),
            "filename length exceeds system limits");
  // Components that ".." removes again do not count.
  std::string wander = "/";
  for (int i = 0; i < 2000; ++i) wander += "abc/../";
  EXPECT_EQ(str(GOS::absolute_path(wander.c_str(), "/")), "/");
}

TEST(GOS, FileAndDirectoryTests) {
  std::string templ = (std::filesystem::temp_directory_path() / "gos-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs the writable buffer, and dir may be
  // built from templ only afterwards.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  std::filesystem::path dir = templ;
  std::string file = (dir / "a file.nefo").string();
  // The temporary stream is closed at the end of this statement, so the file exists before the
  // checks.
  std::ofstream(file) << "x";
  struct Case {
    std::string path;
    bool file, directory;
  } cases[] = {
      {file, true, false},
      {dir.string(), false, true},
      {dir.string() + "/", false, true},
      {(dir / "missing").string(), false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GOS::is_file(c.path.c_str()), c.file) << c.path;
    EXPECT_EQ(GOS::is_directory(c.path.c_str()), c.directory) << c.path;
  }
  std::filesystem::remove_all(dir);
}

TEST(GOS, FileToUrlEscapesAllButTheSafeSet) {
  struct Case {
    const char *path, *expect;
  } cases[] = {
      {"/home/a/b.nefo", "file://localhost/home/a/b.nefo"},
      {"/tmp/My Docs/a.nefo", "file://localhost/tmp/My%20Docs/a.nefo"},
      {"/a/$-_.+!*'(),:", "file://localhost/a/$-_.+!*'(),:"},
      {"/a/~#%?;\\\"", "file://localhost/a/%7E%23%25%3F%3B%5C%22"},
      {"/x/\xc3\xa9\x7f\x01", "file://localhost/x/%C3%A9%7F%01"},
      {"/a/./b/../c", "file://localhost/a/c"},
      {"/", "file://localhost/"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(GOS::file_to_url(c.path)), c.expect) << c.path;
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(str(GOS::file_to_url("rel.nefo")), str(GOS::file_to_url((cwd + "/rel.nefo").c_str())));
}

// Malformed escapes and "%00" stay as they are, while valid ones decode in either case. A URL with
// another protocol yields just its decoded last component. "file%3A///a" shows that an escaped
// colon is still recognized.
TEST(GOS, UrlToFile) {
  struct Case {
    const char *url, *expect;
  } cases[] = {
      {"file://localhost/home/a%20b.nefo", "/home/a b.nefo"},
      {"file:///home/a", "/home/a"},
      {"file:/home/a", "/home/a"},
      {"file:home/a", "/home/a"},
      {"file:////localhost//home", "/home"},
      {"file://localhost/a/%7e%7E%3f", "/a/~~?"},
      {"file:///a/100%", "/a/100%"},
      {"file:///a/%zz%4", "/a/%zz%4"},
      {"file:///a/%4g", "/a/%4g"},
      {"file:///a/b%00c", "/a/b%00c"},
      {"file:///a/../../b", "/b"},
      {"file%3A///a", "/a"},
      {"http://host/dir/a%20b.nefo", "a b.nefo"},
      {"plain.nefo", "plain.nefo"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(GOS::url_to_file(c.url)), c.expect) << c.url;
}

TEST(GOS, EveryByteSurvivesTheRoundTrip) {
  std::string path = "/dir/";
  // Zero cannot occur in a C string and a slash would split the component, so both are left out.
  for (int c = 1; c < 256; ++c)
    if (c != '/') path += static_cast<char>(c);
  // Text that looks like an escape must come back literally: "%41" in a file name must not turn
  // into "A".
  path += "/%41%zz%";
  GString url = GOS::file_to_url(path.c_str());
  EXPECT_EQ(str(GOS::url_to_file(url)), path);
  EXPECT_EQ(str(GOS::decode_reserved(GOS::encode_reserved(path.c_str()))), path);
}
