// Reads or writes the chunk tree of an IFF file over another byte stream.
//
// A chunk is a 4-character id, a 32-bit big-endian size and that many bytes.
// Composite chunks (FORM, LIST, PROP, "CAT ") start their data with a
// secondary id and hold further chunks. A header never starts at an odd
// position (a zero pad byte comes first), and the optional magic "ZANT" may
// precede any header.
#pragma once

#include "core/GString.h"
#include "io/ByteStream.h"

#include <vector>

class IFFByteStream : public ByteStream {
public:
  // Chunks nested deeper than this are taken as damaged data.
  static constexpr int max_depth = 32;

  // The stream is not owned; positions are those of the underlying stream.
  explicit IFFByteStream(ByteStream& stream);
  // Closes the chunks left open (a writer patches their sizes), never raises.
  ~IFFByteStream() override;

  // 1 for a composite id, 0 for a plain one, -1 for an illegal or reserved
  // one. Looks at exactly four bytes.
  static int check_id(const char* id);

  // Enters the next chunk: stores its full id ("FORM:NEFO", "INFO") and
  // returns its size. Returns 0 at the end of the current chunk or of the
  // file, and also for a chunk whose size is 0 (depth() tells the two apart:
  // it grows only when a chunk was entered). raw_offset receives where the
  // header starts (a magic included) and raw_size the bytes the chunk takes
  // with header and pad.
  int get_chunk(GString& chunk_id, int* raw_offset = nullptr, int* raw_size = nullptr);
  // Starts a chunk with the full id given, writing the magic first if asked.
  void put_chunk(const char* chunk_id, bool insert_magic = false);
  // Leaves the current chunk; a writer patches its size.
  void close_chunk();

  // The data of the current chunk, up to its end.
  int read(void* buffer, int n) override;
  int write(const void* buffer, int n) override;
  int tell() override;
  void flush() override;
  // Closes every open chunk and flushes a writer's underlying stream; raises
  // what those raise.
  void close();

  // The number of open chunks (0 at top level).
  int depth() const { return static_cast<int>(frames.size()); }
  // About the current chunk (all raise "IFFByteStream: no chunk is open" at
  // top level): its full id, whether it is composite, the position just after
  // its size field and the position of its end (data_start + size).
  GString chunk_id() const;
  bool is_composite() const;
  int chunk_data_start() const;
  int chunk_data_end() const;
  ByteStream& underlying() { return stream; }

private:
  struct Frame {
    long long data_start;
    long long data_end;
    char primary_id[4];
    char secondary_id[4];
    bool composite;
  };

  ByteStream& stream;
  long long position;
  long long resume_at;
  int direction = 0;
  std::vector<Frame> frames;

  const Frame& current() const;
  void skip_to_resume();
};
