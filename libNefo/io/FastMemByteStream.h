// A seekable in-memory byte stream that grows by whole blocks, so written
// data never moves.
#pragma once

#include "core/GCArray.h"
#include "io/ByteStream.h"

#include <memory>
#include <vector>

class FastMemByteStream : public ByteStream {
public:
  static constexpr int blocksize = 32768;

  FastMemByteStream() = default;

  int read(void* buffer, int n) override;
  int write(const void* buffer, int n) override;
  int tell() override { return where; }
  bool is_seekable() override { return true; }
  // whence 2 counts a positive offset back from the end; an unknown whence
  // leaves the position where it is.
  int seek(int offset, int whence = 0) override;

  int get_size() const { return size; }
  // A new array holding the bytes written, in order.
  GP<GCArray> get_data() const;

private:
  std::vector<std::unique_ptr<char[]>> blocks;
  int size = 0;
  int where = 0;
};
