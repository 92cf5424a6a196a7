// Reading a document file into its data pool and listing its chunks.
#include "model/DocumentFile.h"

#include "core/GException.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the pool through repeated get_data calls, because one call may deliver fewer bytes than
// asked for. A result of zero or less ends the loop, so a pool that stops delivering cannot hang
// the test.
std::string pool_bytes(const GP<DataPool>& pool) {
  std::string bytes(pool->get_size(), '\0');
  int at = 0;
  while (at < static_cast<int>(bytes.size())) {
    const int got = pool->get_data(bytes.data() + at, at, static_cast<int>(bytes.size()) - at);
    if (got <= 0) break;
    at += got;
  }
  return bytes;
}

TEST(DocumentFile, ReadsEveryByteAndDeclaresTheEnd) {
  // Sizes around the 1024-byte block, including an exact multiple.
  for (int size : {0, 1, 1023, 1024, 1025, 4096, 5000}) {
    std::string bytes(size, '\0');
    // 7 is odd, so the values run through all 256 byte values, zero included, before they repeat.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    MemoryByteStream file(bytes.data(), size);
    GP<DataPool> pool = read_into_pool(file);
    EXPECT_TRUE(pool->is_eof()) << size;
    EXPECT_EQ(pool->get_size(), size);
    EXPECT_EQ(pool_bytes(pool), bytes) << size;
  }
}

// The stream is destroyed on return, so the pool has to hold all the bytes by then.
GP<DataPool> pool_of(const std::string& bytes) {
  MemoryByteStream file(bytes.data(), static_cast<int>(bytes.size()));
  return read_into_pool(file);
}

std::string be32(unsigned v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST(DocumentFile, ListsTheChunkTree) {
  const std::string info = "INFO" + be32(2) + "ab";
  // The NUL pads the one-byte chunk to an even length: it counts in the FORM's size but not in
  // ANTa's.
  const std::string text = "ANTa" + be32(1) + "x" + std::string(1, '\0');
  const std::string body = "NEFO" + info + text;
  // Offsets count from the start of the file, ZANT included: FORM is at 4, INFO at 4 + 8 + 4 = 16
  // and ANTa at 16 + 8 + 2 = 26. The FORM's size is 4 + 10 + 10 = 24.
  const std::string file = "ZANT" + std::string("FORM") + be32(body.size()) + body;
  const GString listing = list_document_chunks(pool_of(file));
  EXPECT_STREQ(listing.c_str(), "FORM:NEFO size=24 offset=4\n"
                                "  INFO size=2 offset=16\n"
                                "  ANTa size=1 offset=26\n");
}

TEST(DocumentFile, DamagedDataRaiseTheReadersMessage) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // The first FORM does hold its 12 bytes, but the INFO inside claims 100 and so crosses its
  // parent's end. The other inputs simply run out of data.
  const Case cases[] = {
      {"FORM" + be32(12) + "NEFO" + "INFO" + be32(100),
       "Corrupted IFF file (Mangled chunk boundaries)"},
      {"FORM" + be32(100) + "NEFO", "EOF"},
      {"", "EOF"},
      {"AB", "EOF"},
  };
  for (const Case& c : cases) {
    try {
      list_document_chunks(pool_of(c.bytes));
      ADD_FAILURE() << "no error for " << c.bytes.size() << " bytes";
    } catch (const GException& e) {
      EXPECT_STREQ(e.get_message(), c.message);
    }
  }
}

} // namespace
