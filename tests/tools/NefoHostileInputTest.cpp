// Small hostile files through the nefo program: sizes beyond the pixel budget
// are refused before anything is decoded, damaged annotation text is refused
// with its own message, refused includes reach the user as warnings, and
// every error line names the file in words a user understands.
#include "io/FastMemByteStream.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include "NefoToolTest.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using NefoHostileInput = NefoToolTest;

// A GIF whose logical screen is `width` x `height` holding one black pixel
// at the top left: a few dozen bytes that ask for a large canvas.
std::string tiny_gif(int width, int height) {
  std::string g = "GIF89a";
  auto le16 = [&](int v) {
    g += static_cast<char>(v & 255);
    g += static_cast<char>(v >> 8);
  };
  le16(width);
  le16(height);
  g += "\x80\x00\x00"s;                             // a global table of two colours
  g += "\x00\x00\x00\xff\xff\xff"s;                 // black, white
  g += "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"s; // a 1 x 1 image at 0, 0
  g += "\x02\x02\x44\x01\x00"s;                     // clear, index 0, end of information
  g += ";";
  return g;
}

// The chunks of a document's top form, rewritten with `extra` added at the
// end.
std::string with_chunks(const std::string& document,
                        const std::vector<std::pair<std::string, std::string>>& extra) {
  MemoryByteStream in(document.data(), static_cast<int>(document.size()));
  IFFByteStream src(in);
  GString form;
  src.get_chunk(form);
  FastMemByteStream out;
  {
    IFFByteStream dst(out);
    dst.put_chunk(form.c_str(), true);
    GString id;
    while (int size = src.get_chunk(id)) {
      std::string bytes(static_cast<size_t>(size), '\0');
      src.readall(bytes.data(), size);
      dst.put_chunk(id.c_str());
      dst.writall(bytes.data(), size);
      dst.close_chunk();
      src.close_chunk();
    }
    for (const auto& [name, bytes] : extra) {
      dst.put_chunk(name.c_str());
      dst.writall(bytes.data(), static_cast<int>(bytes.size()));
      dst.close_chunk();
    }
    dst.close_chunk();
    dst.close();
  }
  GP<GCArray> a = out.get_data();
  return std::string(a->data(), static_cast<size_t>(a->size()));
}

// A page that declares its size and nothing else.
std::string info_only_page(const char* info, int length) {
  FastMemByteStream m;
  {
    IFFByteStream iff(m);
    iff.put_chunk("FORM:NEFO", true);
    iff.put_chunk("INFO");
    iff.writall(info, length);
    iff.close_chunk();
    iff.close_chunk();
    iff.close();
  }
  GP<GCArray> a = m.get_data();
  return std::string(a->data(), static_cast<size_t>(a->size()));
}

} // namespace

TEST_F(NefoHostileInput, ImagesBeyondThePixelBudgetAreRefusedBeforeDecoding) {
  const std::string huge = write("huge.gif", tiny_gif(16384, 16384));
  const std::string small = write("small.gif", tiny_gif(100, 100));
  struct Case {
    std::string args;
    int status;
    std::string message; // "" for none
  } cases[] = {
      {"'" + huge + "' --type bw", 1,
       "nefo: " + huge +
           ": Image too large (16384 x 16384 pixels, more than the budget of "
           "134217728 pixels) (--max-pixels N allows more)\n"},
      {"'" + small + "' --type bw", 0, ""},
      {"'" + small + "' --type bw --max-pixels 5000", 1,
       "nefo: " + small +
           ": Image too large (100 x 100 pixels, more than the budget of "
           "5000 pixels) (--max-pixels N allows more)\n"},
      {"'" + small + "' --type bw --max-pixels 0", 2,
       "nefo: --max-pixels needs a positive number\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path("out.nefo"));
    ToolRun r = nefo("convert " + c.args + " -o '" + path("out.nefo") + "'");
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
    EXPECT_EQ(std::filesystem::exists(path("out.nefo")), c.status == 0) << c.args;
  }
}

TEST_F(NefoHostileInput, PagesBeyondThePixelBudgetAreRefused) {
  // 65535 x 65535 pixels declared by a page of a few bytes.
  const std::string page =
      write("big.nefo", info_only_page("\xff\xff\xff\xff\x15\x00\x2c\x01\x16", 9));
  ToolRun r = nefo("render '" + page + "' -o '" + path("out.pgm") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "nefo: " + page +
                       ": Page too large (65535 x 65535 pixels, more than the budget of "
                       "134217728 pixels)\n");
}

TEST_F(NefoHostileInput, AnnotationTextWithANulByteIsRefused) {
  const std::string pgm = write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x10'));
  ASSERT_EQ(nefo("convert '" + pgm + "' --type bw -o '" + path("p.nefo") + "'").status, 0);
  const std::string page = path("p.nefo");

  // --check and --set: the text is damaged, whatever follows the NUL.
  const std::string nul_text = write("nul.txt", "(zoom 100)\0garbage"s);
  ToolRun check = nefo("annotations --check", "check", nul_text);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "Damaged annotation text: a NUL byte at offset 10.\n");

  const std::string junk = write("junk.txt", "\0\x01\x02 binary"s);
  ToolRun set = nefo("annotations '" + page + "' --set '" + junk + "' -o '" + path("o.nefo") + "'");
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err, "nefo: " + junk + ": Damaged annotation text: a NUL byte at offset 0.\n");
  EXPECT_FALSE(std::filesystem::exists(path("o.nefo")));

  // A page that already stores such text shows what comes before the NUL
  // with a warning, and --set replaces it with good text.
  const std::string stored =
      write("stored.nefo", with_chunks(slurp(page), {{"ANTa", "(mode bw)\0(zoom 1)"s}}));
  ToolRun read = nefo("annotations '" + stored + "'");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "(mode bw)");
  EXPECT_EQ(read.err, "nefo: " + stored +
                          ": warning: Damaged annotation text: a NUL byte at offset 9; the page's "
                          "annotations are read-only.\n");
  const std::string good = write("good.txt", "(zoom 150)");
  ToolRun fix =
      nefo("annotations '" + stored + "' --set '" + good + "' -o '" + path("f.nefo") + "'");
  EXPECT_EQ(fix.status, 0) << fix.err;
  EXPECT_EQ(nefo("annotations '" + path("f.nefo") + "'").out, "(zoom 150)");
}

TEST_F(NefoHostileInput, RefusedIncludesAreWarningsThatKeepTheExitStatus) {
  const std::string pgm = write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x10'));
  ASSERT_EQ(nefo("convert '" + pgm + "' --type bw -o '" + path("p.nefo") + "'").status, 0);
  const std::string page =
      write("incl.nefo",
            with_chunks(slurp(path("p.nefo")), {{"INCL", "../secret.nefi"}, {"INCL", "/etc/x"}}));
  const std::string warnings =
      "nefo: " + page +
      ": warning: Refused to include '../secret.nefi': an included file must be in the same "
      "folder or bundle.\n"
      "nefo: " +
      page +
      ": warning: Refused to include '/etc/x': an included file must be in the same folder or "
      "bundle.\n";
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"render '" + page + "' -o '" + path("out.pgm") + "'", 0},
      {"annotations '" + page + "'", 0},
      {"info '" + page + "'", 0},
  };
  for (const Case& c : cases) {
    ToolRun r = nefo(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, warnings) << c.args;
  }
}

TEST_F(NefoHostileInput, AMissingIncludeGivesItsReasonToEveryCommand) {
  // The page fails with its include; every command names the missing file
  // (render once said only "decoding was stopped (STOP)", having asked for
  // the page a second time after the page count).
  const std::string pgm = write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x10'));
  ASSERT_EQ(nefo("convert '" + pgm + "' --type bw -o '" + path("p.nefo") + "'").status, 0);
  const std::string page =
      write("incl.nefo", with_chunks(slurp(path("p.nefo")), {{"INCL", "missing.nefi"}}));
  const std::string reason = "nefo: " + page + ": Failed to open file '" + path("missing.nefi") +
                             "': No such file or directory\n";
  for (const std::string& args :
       {"render '" + page + "' -o '" + path("out.pgm") + "'", "annotations '" + page + "'"}) {
    ToolRun r = nefo(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err, reason) << args;
  }
}

TEST_F(NefoHostileInput, ErrorLinesNameTheFileAndExplainTerseTexts) {
  const std::string cut = write("cut.nefo", "ZANTFORM\0\0\1\0NEFOINFO"s);
  const std::string bad_gif = write("x.gif", "GIF12345 and no more");
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"render '" + cut + "' -o '" + path("o.pgm") + "'",
       "nefo: " + cut + ": the file ends early (EOF)\n"},
      {"annotations '" + cut + "'", "nefo: " + cut + ": the file ends early (EOF)\n"},
      {"convert '" + bad_gif + "' --type bw -o '" + path("o.nefo") + "'",
       "nefo: " + bad_gif + ": the GIF file is damaged (giflib: Wrong record type detected)\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = nefo(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
  }
}
