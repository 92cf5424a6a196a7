// Makes a forward-only stream seekable by keeping every byte read from it.
#pragma once

#include "core/GCArray.h"
#include "core/GThreads.h"
#include "io/ByteStream.h"

class BufferByteStream : public ByteStream {
public:
  // The source is not owned ("ZERO stream passed as input." when null).
  explicit BufferByteStream(ByteStream* source);

  int read(void* buffer, int n) override;
  // Overwrites bytes already read; "Can't write data beyond the buffer."
  int write(const void* buffer, int n) override;
  int tell() override;
  bool is_seekable() override { return true; }
  // whence 0 or 1 ("Can't seek from the end." for 2); a negative target
  // becomes 0; a target beyond the source's end stops at that end.
  int seek(int offset, int whence = 0) override;

private:
  GCriticalSection lock;
  ByteStream* source;
  GP<GCArray> buffer;
  int where = 0;
};
