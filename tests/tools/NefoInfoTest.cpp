// Runs the built nefo program on small files made here.
#include "io/IFFByteStream.h"
#include "io/StdioByteStream.h"

#include "NefoToolTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using NefoTool = NefoToolTest;

} // namespace

// Writes a nested document with known chunk lengths, so that each size and offset printed by info
// can be worked out by hand. The payloads are filler, and the expected output is the tree alone,
// with no page description after it.
TEST_F(NefoTool, InfoPrintsTheChunkTree) {
  std::string file = path("page.nefo");
  {
    StdioByteStream out(file.c_str(), "wb");
    IFFByteStream iff(out);
    // Four bytes stand ahead of this form, so it is reported at offset 4. Its header takes 12
    // bytes with the NEFO id, which puts INFO at 16.
    iff.put_chunk("FORM:NEFO", true);
    iff.put_chunk("INFO");
    // An odd length on purpose: the 8 byte header and 9 bytes of data end at 33, and a pad byte
    // moves the next chunk to 34. The pad is not part of the reported size.
    iff.writall("abcdefghi", 9);
    iff.close_chunk();
    iff.put_chunk("FORM:NEFI");
    iff.put_chunk("Sjbz");
    iff.writall("xy", 2);
    iff.close_chunk();
    iff.close_chunk();
    iff.close();
    // The file must be complete on disk before the separate nefo process opens it.
    out.close();
  }
  ToolRun run = nefo("info '" + file + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "FORM:NEFO size=44 offset=4\n"
                     "  INFO size=9 offset=16\n"
                     "  FORM:NEFI size=14 offset=34\n"
                     "    Sjbz size=2 offset=46\n");
}

// Status 1 stands for a file that cannot be read as a document, status 2 for a wrong command line.
TEST_F(NefoTool, InfoFailures) {
  std::string text = path("notes.txt");
  // Read as a chunk header, "hell" passes for an id and "o wo" for a length of 1864398703 bytes,
  // hence the end of file error rather than an illegal id.
  std::ofstream(text) << "hello world, this is not a document\n";
  std::string png = path("image.png");
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n and more";
  std::string missing = path("missing.nefo");
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      // A plausible header whose chunk runs far past the end of the file.
      {"info '" + text + "'", 1, "nefo: " + text + ": the file ends early (EOF)\n"},
      {"info '" + png + "'", 1, "nefo: " + png + ": Corrupted IFF file (Illegal chunk id)\n"},
      {"info '" + missing + "'", 1,
       "nefo: " + missing + ": Failed to open file '" + missing + "': No such file or directory\n"},
      {"info '" + dir + "'", 1,
       "nefo: " + dir + ": Expected a regular file. Got directory instead.\n"},
      {"info", 2, "nefo: usage: nefo info FILE\n"},
      {"frobnicate", 2, "nefo: unknown command 'frobnicate' (see 'nefo --help')\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = nefo(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
}

TEST_F(NefoTool, InfoShowsWhatWasReadBeforeDamage) {
  std::string file = path("cut.nefo");
  // The explicit length of 22 keeps the zero bytes, at which a plain C string would stop. "ab" is
  // a separate literal because \x02 would otherwise take both letters as further hex digits.
  std::string bytes = std::string("FORM\0\0\0\x20NEFOINFO\0\0\0\x02"
                                  "ab",
                                  22) +
                      "ANTa";
  // The form promises 32 bytes, but the file stops after the id of its second chunk. There is no
  // four byte prefix here, so the form is at offset 0.
  std::ofstream(file, std::ios::binary) << bytes;
  ToolRun run = nefo("info '" + file + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "FORM:NEFO size=32 offset=0\n  INFO size=2 offset=12\n");
  EXPECT_EQ(run.err, "nefo: " + file + ": the file ends early (EOF)\n");
}

TEST_F(NefoTool, InfoDescribesADamagedPageUpToTheDamage) {
  // A second mask chunk fails the page: the description still lists what
  // came before it, on every run (the page is not decoded again for it).
  const std::string page = std::string(ORVEX_CONFORMANCE_DIR) + "/err_dup_sjbz.nefo";
  if (!std::filesystem::exists(page)) GTEST_SKIP() << "conformance corpus not found";
  // The first Sjbz ends at 34 + 8 + 29 = 71 and is padded, so the second starts at 72. The
  // description below the tree has one Sjbz, the one before the damage.
  const std::string expected = "FORM:NEFO size=97 offset=4\n"
                               "  INFO size=9 offset=16\n"
                               "  Sjbz size=29 offset=34\n"
                               "  Sjbz size=29 offset=72\n"
                               "\n"
                               "Nefo Page (64x48) :\n"
                               "\n"
                               " 0.5 Kb  'INFO'  Page information.\n"
                               " 0.5 Kb  'Sjbz'  JB2 stencil, 300 dpi.\n";
  // Repeated because one run could pass by luck if the output depended on timing.
  for (int run = 0; run < 5; ++run) {
    ToolRun r = nefo("info '" + page + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected) << "run " << run;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(NefoTool, Help) {
  ToolRun run = nefo("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("info"), std::string::npos);
  run = nefo("info --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("usage: nefo info FILE"), std::string::npos);
  // With no command at all the usage text goes to the error stream with status 2, whereas --help
  // prints to standard output with status 0.
  run = nefo("");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: nefo COMMAND"), std::string::npos);
}
