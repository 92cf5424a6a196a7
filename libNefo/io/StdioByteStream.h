// A byte stream over a C library file, or over standard input or output.
#pragma once

#include "io/ByteStream.h"

#include <cstdio>

class StdioByteStream : public ByteStream {
public:
  // `path` "-" wraps standard input ('r') or standard output ('w', 'a');
  // `mode` takes the fopen letters r, w, a, +, b.
  StdioByteStream(const char* path, const char* mode);
  // Closes the file without raising; call close() to learn about failures.
  ~StdioByteStream() override;

  int read(void* buffer, int n) override;
  int write(const void* buffer, int n) override;
  int tell() override;
  bool is_seekable() override { return can_seek; }
  int seek(int offset, int whence = 0) override;
  void flush() override;
  // Flushes and asks the system to put the file's data on disk (saving does
  // this before renaming a temporary file over the target).
  void sync();
  // Flushes and closes the file (a standard stream is only flushed and
  // released); raises the system's error text on failure. Further reads and
  // writes raise "StdioByteStream is closed".
  void close();

private:
  bool can_read = false;
  bool can_write = false;
  bool can_seek = true;
  bool must_close = true;
  std::FILE* file = nullptr;
  long long pos = 0;

  std::FILE* open_file();
};
