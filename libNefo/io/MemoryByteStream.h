// A seekable byte stream over a growable byte array in memory.
#pragma once

#include "core/GCArray.h"
#include "io/ByteStream.h"

class MemoryByteStream : public ByteStream {
public:
  // An empty stream.
  MemoryByteStream();
  // A stream holding a copy of n bytes.
  MemoryByteStream(const void* bytes, int n);
  // A stream over an existing array, without copying it; a write makes the
  // stream's array private first, so other holders never see it change.
  explicit MemoryByteStream(const GP<GCArray>& array);

  int read(void* buffer, int n) override;
  int write(const void* buffer, int n) override;
  int tell() override { return where; }
  bool is_seekable() override { return true; }
  int seek(int offset, int whence = 0) override;

  int size() const { return data ? data->size() : 0; }
  // The stream's bytes (shared: the stream copies before its next write).
  GP<GCArray> get_data() const { return data; }

private:
  int where = 0;
  GP<GCArray> data;
};
