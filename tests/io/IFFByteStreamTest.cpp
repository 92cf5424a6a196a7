/*
 * Checks IFFByteStream as writer and reader of nested chunks, including padding, the optional
 * "ZANT" magic, reported positions and the errors for damaged input or misuse. Expected files are
 * built byte by byte with be32, so the reader and the writer are tested independently of each
 * other. In both directions a chunk is entered with get_chunk or put_chunk, its data is
 * transferred, and close_chunk returns to the parent. error_of gives the message raised, or an
 * empty string if there is none, and ForwardStream stands in for input and output that cannot seek
 * backwards.
 */
#include "io/IFFByteStream.h"
#include "StreamTestHelpers.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using streams_test::be32;
using streams_test::error_of;
using streams_test::ForwardStream;

namespace {

// The data holds zero bytes in sizes and pads, so the string is built from the array's length.
std::string bytes_of(MemoryByteStream& s) {
  GP<GCArray> data = s.get_data();
  return std::string(data->data(), static_cast<size_t>(data->size()));
}

// Walks every chunk, reading all data; returns "id(size)" entries, nested in
// braces, or raises what the reader raises.
std::string walk(IFFByteStream& iff) {
  std::string out;
  for (;;) {
    GString id;
    // The depth tells the end of the parent from an empty chunk: get_chunk returns 0 for both, but
    // only a chunk raises the depth.
    int depth = iff.depth();
    int size = iff.get_chunk(id);
    if (iff.depth() == depth) return out;
    out += std::string(id.c_str()) + "(" + std::to_string(size) + ")";
    if (iff.is_composite()) {
      out += "{" + walk(iff) + "}";
    } else {
      char buf[64];
      // Reading stops at the end of the chunk, where read returns 0, so this cannot run into the
      // next header.
      while (iff.read(buf, sizeof(buf)) > 0) {
      }
    }
    iff.close_chunk();
  }
}

std::string walk_bytes(const std::string& bytes) {
  MemoryByteStream s(bytes.data(), static_cast<int>(bytes.size()));
  IFFByteStream iff(s);
  return walk(iff);
}

// FORM:NEFO holding a chunk AAAA of 3 bytes and BBBB of 1: the pad after
// AAAA is written, none after BBBB is counted in the parent.
const std::string odd_form = std::string("FORM") + be32(25) + "NEFO" + "AAAA" + be32(3) + "xyz" +
                             std::string(1, '\0') + "BBBB" + be32(1) + "q";

} // namespace

// The result is 1 for a composite id, 0 for a plain one and -1 for an illegal one. Bytes outside
// the printable ASCII range are illegal, and so are "FOR", "LIS" and "CAT" followed by a digit
// such as 1, 5 or 9, though "FOR0" passes. Two literals are split because the letters that follow
// would otherwise be read as part of the hex escape.
TEST(IFFByteStream, CheckId) {
  struct Case {
    const char* id;
    int expected;
  } cases[] = {
      {"FORM", 1},
      {"LIST", 1},
      {"PROP", 1},
      {"CAT ", 1},
      {"FOR1", -1},
      {"LIS9", -1},
      {"CAT5", -1},
      {"FOR0", 0},
      {"CATS", 0},
      {"INFO", 0},
      {"AB~ ", 0},
      {"IN\x1fO", -1},
      {"\x80"
       "BCD",
       -1},
      {"\x7f"
       "ABC",
       -1},
      {"ABC\xff", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(IFFByteStream::check_id(c.id), c.expected) << c.id;
}

// A composite id needs a colon and a secondary id of four characters that is not composite itself;
// a plain id must have neither.
TEST(IFFByteStream, PutChunkAcceptsOnlyFullIds) {
  struct Case {
    const char* id;
    bool legal;
  } cases[] = {
      {"FORM:NEFO", true},   {"INFO", true},       {"CAT :NEFO", true}, {"FORM", false},
      {"FORM:LIST", false},  {"INFO:X", false},    {"FOR3", false},     {"INF", false},
      {"FORM:NEFOX", false}, {"FORM-NEFO", false}, {"FORM:NE", false},  {"", false},
  };
  for (const Case& c : cases) {
    MemoryByteStream s;
    IFFByteStream iff(s);
    // Legal chunks stay open here, and the destructor of iff closes them while s still exists.
    std::string message = error_of([&] { iff.put_chunk(c.id); });
    EXPECT_EQ(message, c.legal ? "" : "Illegal chunk id (IFFByteStream::put_chunk)") << c.id;
  }
}

TEST(IFFByteStream, WriterPadsOddChunksAndPatchesSizes) {
  MemoryByteStream s;
  {
    // The size of a chunk is known only when it closes, so the writer goes back to fill it in.
    IFFByteStream iff(s);
    iff.put_chunk("FORM:NEFO");
    iff.put_chunk("AAAA");
    iff.writall("xyz", 3);
    iff.close_chunk();
    iff.put_chunk("BBBB");
    iff.writall("q", 1);
    iff.close_chunk();
    iff.close_chunk();
    // With every chunk closed already, this must add nothing to the output.
    iff.close();
  }
  EXPECT_EQ(bytes_of(s), odd_form);

  MemoryByteStream with_magic;
  IFFByteStream iff(with_magic);
  iff.put_chunk("FORM:NEFO", true);
  iff.put_chunk("AAAA");
  iff.writall("xyz", 3);
  // Both open chunks are closed here. The size 15 is 4 for "NEFO", 8 for the inner header and 3
  // for the data; no pad follows, because no further chunk does.
  iff.close();
  EXPECT_EQ(bytes_of(with_magic),
            std::string("ZANTFORM") + be32(15) + "NEFO" + "AAAA" + be32(3) + "xyz");
}

TEST(IFFByteStream, DestructorClosesOpenChunks) {
  MemoryByteStream s;
  {
    IFFByteStream iff(s);
    iff.put_chunk("FORM:NEFO");
    iff.put_chunk("INFO");
    iff.writall("abcd", 4);
  }
  // The inner chunk has to be closed before the outer one: 16 is 4 for "NEFO", 8 for the header
  // and 4 for the data.
  EXPECT_EQ(bytes_of(s), std::string("FORM") + be32(16) + "NEFOINFO" + be32(4) + "abcd");
}

TEST(IFFByteStream, ReaderSkipsPadsAndReportsRawExtent) {
  MemoryByteStream s(odd_form.data(), static_cast<int>(odd_form.size()));
  IFFByteStream iff(s);
  GString id;
  int offset = -1, raw = -1;
  EXPECT_EQ(iff.get_chunk(id, &offset, &raw), 25);
  EXPECT_EQ(id, "FORM:NEFO");
  EXPECT_EQ(offset, 0);
  // The raw extent is the header of 8, the data of 25 and a pad of 1, even though the file ends
  // without that pad.
  EXPECT_EQ(raw, 34);
  EXPECT_EQ(iff.get_chunk(id, &offset, &raw), 3);
  EXPECT_EQ(id, "AAAA");
  // The outer header takes 8 bytes and the secondary id 4, so the first child starts at 12.
  EXPECT_EQ(offset, 12);
  EXPECT_EQ(raw, 12); // header, data and pad
  char buf[10];
  EXPECT_EQ(iff.read(buf, 10), 3); // only up to the chunk's end
  EXPECT_EQ(iff.read(buf, 10), 0);
  iff.close_chunk();
  EXPECT_EQ(iff.get_chunk(id, &offset, &raw), 1);
  EXPECT_EQ(id, "BBBB");
  EXPECT_EQ(offset, 24);
  // A pad is counted here too, although the parent ends at 33, right after the data byte.
  EXPECT_EQ(raw, 10);
  EXPECT_EQ(iff.chunk_data_start(), 32);
  EXPECT_EQ(iff.chunk_data_end(), 33);
  iff.close_chunk();
  // The parent has no bytes left, and the missing pad must not count as damage. The depth stays at
  // 1, so the caller still has to close FORM.
  EXPECT_EQ(iff.get_chunk(id), 0); // end of FORM without its pad
  EXPECT_EQ(iff.depth(), 1);
  iff.close_chunk();
  EXPECT_EQ(iff.get_chunk(id), 0); // clean end of the file
  EXPECT_EQ(iff.depth(), 0);
}

TEST(IFFByteStream, MagicIsSkippedAtAnyDepth) {
  std::string plain = std::string("FORM") + be32(14) + "NEFO" + "INFO" + be32(2) + "ab";
  std::string magic_top = "ZANT" + plain;
  // The nested magic counts in the parent's size: 4 for "NEFO", 4 for the magic, 8 for the header
  // and 2 for the data make 18.
  std::string magic_nested =
      std::string("ZANTFORM") + be32(18) + "NEFO" + "ZANTINFO" + be32(2) + "ab";
  EXPECT_EQ(walk_bytes(plain), "FORM:NEFO(14){INFO(2)}");
  EXPECT_EQ(walk_bytes(magic_top), "FORM:NEFO(14){INFO(2)}");
  EXPECT_EQ(walk_bytes(magic_nested), "FORM:NEFO(18){INFO(2)}");

  MemoryByteStream s(magic_nested.data(), static_cast<int>(magic_nested.size()));
  IFFByteStream iff(s);
  GString id;
  int offset = -1;
  iff.get_chunk(id, &offset);
  EXPECT_EQ(offset, 0); // where the magic begins
  iff.get_chunk(id, &offset);
  // The outer magic, the FORM header and the secondary id take 4, 8 and 4 bytes.
  EXPECT_EQ(offset, 16); // the nested magic's position
}

TEST(IFFByteStream, ReadsThroughForwardOnlyStreamsInSmallPieces) {
  std::string file = "ZANT" + odd_form;
  // Pieces of 3 bytes are shorter than an id or a size field, so each of those has to be put
  // together from several reads.
  ForwardStream s(file, 3);
  IFFByteStream iff(s);
  GString id;
  iff.get_chunk(id);
  iff.get_chunk(id);
  iff.close_chunk(); // skip AAAA unread: the next header is reached by reading
  EXPECT_EQ(iff.get_chunk(id), 1);
  EXPECT_EQ(id, "BBBB");
  EXPECT_EQ(iff.read8(), static_cast<unsigned>('q'));
}

// A return value of 0 does not mean that nothing was entered. The caller must still close the
// empty chunk, or the next get_chunk would be asked for a child of a plain chunk.
TEST(IFFByteStream, ZeroSizeChunkEntersAFrameAndReturnsZero) {
  std::string file =
      std::string("FORM") + be32(22) + "NEFO" + "INFO" + be32(0) + "ANTa" + be32(2) + "hi";
  MemoryByteStream s(file.data(), static_cast<int>(file.size()));
  IFFByteStream iff(s);
  GString id;
  iff.get_chunk(id);
  EXPECT_EQ(iff.get_chunk(id), 0);
  EXPECT_EQ(iff.depth(), 2) << "an empty chunk is entered";
  EXPECT_EQ(id, "INFO");
  iff.close_chunk();
  EXPECT_EQ(iff.get_chunk(id), 2);
  EXPECT_EQ(id, "ANTa");
  EXPECT_EQ(walk_bytes(file), "FORM:NEFO(22){INFO(0)ANTa(2)}");
}

// Two kinds of failure are kept apart. If the stream ends before the declared sizes are used up,
// the message is "EOF"; if a size contradicts its parent or the limits, the file is reported as
// corrupted. With a FORM of size 6, "NEFO" leaves 2 bytes, too few for an id, so that is
// corruption even though the stream ends there as well. A size of 0x7ffffff8 plus the header of 8
// reaches 2 GiB, one more than a signed 32-bit position can hold.
TEST(IFFByteStream, DamagedFiles) {
  // Computes the right outer size, so that the damage lies in the body alone.
  auto form = [](const std::string& body) {
    return "FORM" + be32(4 + static_cast<unsigned>(body.size())) + "NEFO" + body;
  };
  // Each round wraps the previous result in another FORM, adding 12 bytes, so the sizes run 4, 16,
  // 28 and so on. This one goes a single level past the limit, the next one exactly up to it.
  std::string deep;
  for (int i = 0; i < 33; ++i)
    deep = "FORM" + be32(static_cast<unsigned>(4 + deep.size())) + "NEFO" + deep;
  std::string deepest_allowed;
  for (int i = 0; i < 32; ++i)
    deepest_allowed =
        "FORM" + be32(static_cast<unsigned>(4 + deepest_allowed.size())) + "NEFO" + deepest_allowed;
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"id cut short", "FO", "EOF"},
      {"size missing", "FORM", "EOF"},
      {"size cut short", std::string("ZANTFORM\0\0", 10), "EOF"},
      {"secondary id cut short", "FORM" + be32(12) + "NE", "EOF"},
      {"child header cut short", "FORM" + be32(12) + "NEFOIN", "EOF"},
      {"child size cut short", "FORM" + be32(16) + "NEFOINFO" + std::string("\0\0", 2), "EOF"},
      {"child data missing", "FORM" + be32(20) + "NEFOINFO" + be32(8) + "ab", "EOF"},
      {"chunk larger than its parent", form("ANTa" + be32(100) + "abcd"),
       "Corrupted IFF file (Mangled chunk boundaries)"},
      {"top chunk beyond 32 bits", "FORM" + be32(0xfffffff0u) + "NEFO",
       "Corrupted IFF file (Mangled chunk boundaries)"},
      {"top chunk just past 2 GiB", "INFO" + be32(0x7ffffff8u) + "ab",
       "Corrupted IFF file (Mangled chunk boundaries)"},
      {"control character in id", form(std::string("\x01NTa", 4) + be32(2) + "ab"),
       "Corrupted IFF file (Illegal chunk id)"},
      {"reserved id", form("FOR3" + be32(4) + "abcd"), "Corrupted IFF file (Illegal chunk id)"},
      {"high byte in id", form("ANT\xe9" + be32(0)), "Corrupted IFF file (Illegal chunk id)"},
      {"composite secondary id", "FORM" + be32(4) + "LIST",
       "Corrupted IFF file (Illegal secondary chunk id)"},
      {"illegal secondary id", "FORM" + be32(4) + "NE\nO",
       "Corrupted IFF file (Illegal secondary chunk id)"},
      {"id across the parent's end", "FORM" + be32(6) + "NEFOIN",
       "Corrupted IFF file (EndOfChunk while reading chunk ID)"},
      {"size across the parent's end", "FORM" + be32(8) + "NEFOINFO",
       "Corrupted IFF file (EndOfChunk while reading chunk size)"},
      {"nested form without room", "FORM" + be32(12) + "NEFOFORM" + be32(0),
       "Corrupted IFF file (EndOfChunk while reading composite chunk header)"},
      {"composite smaller than its secondary id", "FORM" + be32(2) + "NEFO",
       "Corrupted IFF file (EndOfChunk while reading composite chunk header)"},
      {"33 nested levels", deep, "Corrupted IFF file (Chunks nested more than 32 levels deep)"},
      {"32 nested levels", deepest_allowed, ""},
      {"trailing pad at top", odd_form + std::string(1, '\0'), ""},
      {"garbage after the top chunk", odd_form + std::string("\0ab", 3), "EOF"},
      {"empty file", "", ""},
  };
  // The odd top chunk may be followed by one pad. In the garbage case the zero byte is taken as
  // that pad, and the two letters after it are an incomplete id.
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { walk_bytes(c.bytes); }), c.message) << c.what;
    // The same through a forward-only stream that delivers one byte a call.
    ForwardStream slow(c.bytes, 1);
    IFFByteStream iff(slow);
    EXPECT_EQ(error_of([&] { walk(iff); }), c.message) << c.what << " (forward-only)";
  }
}

TEST(IFFByteStream, DirectionAndStateErrors) {
  std::string file = "ZANT" + odd_form;
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer.
    void (*run)(IFFByteStream&);
    const char* message;
  } cases[] = {
      {"read then write",
       [](IFFByteStream& iff) {
         GString id;
         iff.get_chunk(id);
         iff.put_chunk("INFO");
       },
       "Attempt to read and write the same IFFByteStream"},
      {"write then read",
       [](IFFByteStream& iff) {
         iff.put_chunk("FORM:NEFO");
         GString id;
         iff.get_chunk(id);
       },
       "Attempt to write and read the same IFFByteStream"},
      {"chunk inside a plain chunk (write)",
       [](IFFByteStream& iff) {
         iff.put_chunk("INFO");
         iff.put_chunk("ANTa");
       },
       "IFFByteStream not ready for writing chunks"},
      {"chunk inside a plain chunk (read)",
       [](IFFByteStream& iff) {
         GString id;
         iff.get_chunk(id);
         // The second call enters AAAA, which is plain, so the third has no composite parent to
         // read from.
         iff.get_chunk(id);
         iff.get_chunk(id);
       },
       "IFFByteStream not ready for reading chunk"},
      {"read at top level", [](IFFByteStream& iff) { iff.read8(); },
       "IFFByteStream not ready for reading bytes"},
      {"write at top level", [](IFFByteStream& iff) { iff.write8(0); },
       "IFFByteStream not ready for writing bytes"},
      {"write while reading",
       [](IFFByteStream& iff) {
         GString id;
         iff.get_chunk(id);
         iff.write8(0);
       },
       "IFFByteStream not ready for writing bytes"},
      {"close without chunk", [](IFFByteStream& iff) { iff.close_chunk(); },
       "Cannot close chunk when no chunk is open"},
  };
  for (const Case& c : cases) {
    // Every case gets a new stream and reader, since the direction and the open chunks would carry
    // over.
    MemoryByteStream s(file.data(), static_cast<int>(file.size()));
    IFFByteStream iff(s);
    EXPECT_EQ(error_of([&] { c.run(iff); }), c.message) << c.what;
  }
}

TEST(IFFByteStream, WriterOnForwardOnlyStreamFailsInCloseNotInDestructor) {
  ForwardStream out;
  {
    IFFByteStream iff(out);
    iff.put_chunk("FORM:NEFO");
    iff.write8(1);
    // Closing has to go back to fill in the size, which this stream refuses, and an explicit close
    // reports that to the caller.
    EXPECT_EQ(error_of([&] { iff.close(); }),
              "Seeking backwards is not supported by this ByteStream");
    iff.put_chunk("INFO"); // left open: the destructor must not raise
  }
  // Reaching this point is the check: an exception leaving the destructor would end the whole
  // program.
  SUCCEED();
}

TEST(IFFByteStream, PositionsAreThoseOfTheUnderlyingStream) {
  std::string file = "prefix" + odd_form;
  MemoryByteStream s(file.data(), static_cast<int>(file.size()));
  // The reader starts at the stream's current position, not at its beginning.
  s.seek(6, 0);
  IFFByteStream iff(s);
  GString id;
  int offset = -1;
  EXPECT_EQ(iff.get_chunk(id, &offset), 25);
  EXPECT_EQ(offset, 6);
  // The prefix of 6, the header of 8 and the secondary id of 4 are behind us. The chunk's data
  // start is 14, because the secondary id counts as data.
  EXPECT_EQ(iff.tell(), 18);
  EXPECT_EQ(iff.chunk_data_start(), 14);
}
