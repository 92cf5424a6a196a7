/*
 * Tests the file stream against real files, the standard streams and a device that is always full.
 * File tests work in a temporary directory made for each test and removed afterwards. They check
 * the bytes on disk independently of the stream, so buffered output must be synced or closed
 * first. Expected failures are compared by message or by error kind.
 */
#include "io/StdioByteStream.h"
#include "StreamTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using streams_test::error_of;

namespace {

class StdioByteStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/orvex-stdio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const char* name) const { return dir + "/" + name; }
  // Reads through a separate ifstream, so it sees only what has left the stream's own buffer.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir;
};

} // namespace

TEST_F(StdioByteStreamTest, WritesReadsSeeksAndCloses) {
  std::string file = path("data.bin");
  {
    StdioByteStream out(file.c_str(), "wb");
    EXPECT_TRUE(out.is_seekable());
    out.writall("hello world", 11);
    EXPECT_EQ(out.tell(), 11);
    // Going back and writing one byte must replace the h and leave the other ten bytes as they
    // are.
    out.seek(0, 0);
    out.writall("J", 1);
    out.sync();
    EXPECT_EQ(contents(file), "Jello world");
    EXPECT_EQ(error_of([&] { out.read8(); }), "StdioByteStream not opened for reading");
    out.close();
    EXPECT_EQ(error_of([&] { out.write8(1); }), "StdioByteStream is closed");
    out.close(); // a second close does nothing
  }
  EXPECT_EQ(contents(file), "Jello world");

  StdioByteStream in(file.c_str(), "rb");
  char buf[32];
  EXPECT_EQ(in.read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "Jello");
  EXPECT_EQ(in.tell(), 5);
  // Five back from the end of 11 bytes is 6. The readall that follows asks for 32 bytes and
  // returns the 5 left instead of raising.
  EXPECT_EQ(in.seek(-5, 2), 6);
  EXPECT_EQ(in.readall(buf, 32), 5);
  EXPECT_EQ(in.read(buf, 32), 0);
  EXPECT_EQ(error_of([&] { in.write8(1); }), "StdioByteStream not opened for writing");
}

TEST_F(StdioByteStreamTest, AppendModeIsNotSeekable) {
  std::string file = path("log.txt");
  {
    StdioByteStream out(file.c_str(), "w");
    out.writall("ab", 2);
  }
  StdioByteStream out(file.c_str(), "ab");
  EXPECT_FALSE(out.is_seekable());
  out.writall("cd", 2);
  out.close();
  EXPECT_EQ(contents(file), "abcd");
}

TEST_F(StdioByteStreamTest, OpenFailures) {
  EXPECT_EQ(error_of([&] { StdioByteStream s(dir.c_str(), "rb"); }),
            "Expected a regular file. Got directory instead.");
  std::string missing = path("missing");
  // The second line of the message is the system's own text for a missing file.
  EXPECT_EQ(error_of([&] { StdioByteStream s(missing.c_str(), "rb"); }),
            "Failed to open file '" + missing + "':\nNo such file or directory");
}

TEST_F(StdioByteStreamTest, OpenFailuresSayWhetherTheFileIsMissing) {
  std::ofstream(path("plain")) << "x";
  struct Case {
    std::string path;
    const char* mode;
    // NotFound covers a missing file, a missing parent folder when writing, and a path that goes
    // through a plain file. Other failures to open, such as the 300-letter name, are InputOutput.
    GErrorKind kind;
  } cases[] = {
      {path("missing"), "rb", GErrorKind::NotFound},
      {path("plain") + "/below", "rb", GErrorKind::NotFound}, // a file is not a folder
      {path("no-folder") + "/new", "wb", GErrorKind::NotFound},
      {dir + "/" + std::string(300, 'n'), "rb", GErrorKind::InputOutput}, // name too long
  };
  for (const Case& c : cases) {
    try {
      StdioByteStream s(c.path.c_str(), c.mode);
      // Without this, a stream that opened would pass the case unnoticed, as the kind is checked
      // only in the handler.
      ADD_FAILURE() << c.path << " opened";
    } catch (const GException& ex) {
      EXPECT_EQ(ex.kind(), c.kind) << ex.get_message();
    }
  }
}

TEST(StdioByteStreamModes, ModeLettersAndStandardStreams) {
  // For "-" the letter r selects standard input, w and a standard output. A + must be followed by
  // another of these letters, so "+r" opens and "r+" does not. The last case names a path that
  // cannot be opened, yet reports the mode: letters are checked before the file is touched.
  struct Case {
    const char* path;
    const char* mode;
    const char* message; // "" when the stream opens
  } cases[] = {
      {"-", "rb", ""},
      {"-", "w", ""},
      {"-", "a", ""},
      {"-", "+r", ""}, // a later letter chooses the stream again
      {"-", "r+", "Illegal mode for stdin/stdout file descriptor"},
      {"-", "", "Illegal mode for stdin/stdout file descriptor"},
      {"-", "rt", "Illegal mode in StdioByteStream"},
      {"/nonexistent/x", "rx", "Illegal mode in StdioByteStream"},
  };
  for (const Case& c : cases) {
    std::string message = error_of([&] {
      StdioByteStream s(c.path, c.mode);
      EXPECT_FALSE(s.is_seekable()) << c.mode;
    });
    EXPECT_EQ(message, c.message) << c.path << " " << c.mode;
  }
}

TEST_F(StdioByteStreamTest, ReadsStandardInput) {
  std::string file = path("stdin.txt");
  { std::ofstream(file) << "piped"; }
  // Run in a child so that this process keeps its own standard input.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path, so it never returns into the test runner or
  // flushes output buffers copied from the parent. Its status tells the cause: 1 for wrong data, 2
  // for a failed redirect, 3 for an exception.
  if (child == 0) {
    if (!std::freopen(file.c_str(), "rb", stdin)) _exit(2);
    try {
      StdioByteStream in("-", "rb");
      char buf[8];
      int n = in.readall(buf, 8);
      // Standard input is a regular file here, yet the stream must still report that it is not
      // seekable.
      _exit(n == 5 && std::string(buf, 5) == "piped" && !in.is_seekable() ? 0 : 1);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  // An exit status means something only if the child ended normally and was not killed by a
  // signal.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StdioByteStreamErrors, CloseReportsAFullDevice) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
  StdioByteStream out("/dev/full", "wb");
  // One byte fits in the buffer, so this call succeeds and the device's refusal first shows when
  // close flushes it.
  out.writall("x", 1); // buffered
  EXPECT_EQ(error_of([&] { out.close(); }), "No space left on device");
  StdioByteStream unclosed("/dev/full", "wb");
  unclosed.writall("x", 1); // the destructor's failing close must not raise
}
