// The abstract sequential stream through which all document data is read
// and written. Multi-byte integers are big-endian.
#pragma once

#include "core/GException.h"

class ByteStream {
public:
  virtual ~ByteStream() = default;

  // Copies up to n bytes; 0 means end of data.
  virtual int read(void* buffer, int n) = 0;
  // Writes up to n bytes and returns the count.
  virtual int write(const void* buffer, int n) = 0;
  virtual int tell() = 0;
  virtual bool is_seekable() { return false; }
  // whence 0 = from start, 1 = from current, 2 = from end. The default
  // emulates forward seeks by reading.
  virtual int seek(int offset, int whence = 0);
  virtual void flush() {}

  // Reads until n bytes arrived or the data end; returns the count.
  int readall(void* buffer, int n);
  // Writes all n bytes ("Unknown error in ByteStream::write" when a write
  // makes no progress).
  int writall(const void* buffer, int n);

  void write8(unsigned v);
  void write16(unsigned v);
  void write24(unsigned v);
  void write32(unsigned v);
  // Raise "EOF" on a short read.
  unsigned read8();
  unsigned read16();
  unsigned read24();
  unsigned read32();

protected:
  ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
};
