/*
 * Checks the chunk listing of IFF data in two forms: the text from describe_iff_tree, and the
 * entries list_iff_chunks has already stored when it raises. The input is built in strings with
 * be32 size fields and read through a MemoryByteStream.
 */
#include "io/IFFTree.h"
#include "StreamTestHelpers.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

using streams_test::be32;
using streams_test::error_of;

TEST(IFFTree, DescribesEveryChunkWithDepthSizeAndOffset) {
  // Size 38 is 4 for NEFO, 9 for INFO, 1 pad byte, 12 for the nested header, 4 for NEFI and 8 for
  // EMPT. The inner size 4 covers NEFI alone, so EMPT is back at the outer depth.
  std::string file = "ZANTFORM" + be32(38) + "NEFO" + "INFO" + be32(1) + "i" +
                     std::string(1, '\0') + "ZANTFORM" + be32(4) + "NEFI" + "EMPT" + be32(0);
  MemoryByteStream s(file.data(), static_cast<int>(file.size()));
  EXPECT_EQ(describe_iff_tree(s), "FORM:NEFO size=38 offset=4\n"
                                  "  INFO size=1 offset=16\n"
                                  "  FORM:NEFI size=4 offset=30\n"
                                  "  EMPT size=0 offset=42\n");
}

TEST(IFFTree, KeepsWhatWasReadBeforeDamage) {
  struct Case {
    const char* what;
    std::string file;
    // A chunk counts once its header is read, even if its data is missing: "hell" passes as an id
    // and "o wo" as a huge size, so plain text gives one entry.
    int entries;
    const char* message;
  } cases[] = {
      {"plain chunk cut short", "FORM" + be32(20) + "NEFOINFO" + be32(8) + "ab", 2, "EOF"},
      {"container cut short", "FORM" + be32(40) + "NEFOINFO" + be32(2) + "ab", 2, "EOF"},
      {"illegal id",
       "FORM" + be32(22) + "NEFOINFO" + be32(2) + "ab" +
           "\x01"
           "BCD" +
           be32(0),
       2, "Corrupted IFF file (Illegal chunk id)"},
      {"not an IFF file", "hello world, this is text", 1, "EOF"},
  };
  for (const Case& c : cases) {
    MemoryByteStream s(c.file.data(), static_cast<int>(c.file.size()));
    GList<IFFChunkInfo> chunks;
    EXPECT_EQ(error_of([&] { list_iff_chunks(s, chunks); }), c.message) << c.what;
    EXPECT_EQ(chunks.size(), c.entries) << c.what;
  }
}
