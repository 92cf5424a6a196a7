// Read-only byte streams the readers take their input from: a block of
// memory, a C library file, and a caller's read function.
#pragma once

#include "io/ByteStream.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// A seekable stream over bytes the caller keeps alive.
class MemoryInput : public ByteStream {
public:
  MemoryInput(const void* data, size_t size);
  int read(void* buffer, int n) override;
  int write(const void*, int) override { return 0; }
  int tell() override { return (int)pos; }
  bool is_seekable() override { return true; }
  int seek(int offset, int whence = 0) override;
  size_t size() const { return length; }

private:
  const uint8_t* bytes;
  size_t length;
  size_t pos = 0;
};

// A stream over an open file; seekable when the file is. Closes the file
// when it owns it.
class FileInput : public ByteStream {
public:
  FileInput(std::FILE* file, bool owns);
  ~FileInput() override;
  int read(void* buffer, int n) override;
  int write(const void*, int) override { return 0; }
  int tell() override;
  bool is_seekable() override { return seekable; }
  int seek(int offset, int whence = 0) override;

private:
  std::FILE* file;
  bool owns;
  bool seekable;
};

// Reads through a function: read(context, buffer, count) returns the number
// of bytes it stored, 0 at the end of the data (a negative count also ends
// the data).
using ReadFunction = int (*)(void* context, void* buffer, int count);
class CallbackInput : public ByteStream {
public:
  CallbackInput(ReadFunction function, void* context) : function(function), context(context) {}
  int read(void* buffer, int n) override;
  int write(const void*, int) override { return 0; }
  int tell() override { return (int)pos; }

private:
  ReadFunction function;
  void* context;
  long long pos = 0;
};

// The number of bytes between the position and the end of a seekable
// stream, or -1 when the stream cannot tell.
long long remaining_bytes(ByteStream& in);

// Reads the rest of a stream into memory; raises "Out of memory" when it
// holds more than `limit` bytes.
std::vector<uint8_t> read_to_end(ByteStream& in, long long limit);
