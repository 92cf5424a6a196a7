// Small streams and helpers for the byte stream and IFF tests.
#pragma once

#include "core/GException.h"
#include "io/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace streams_test {

// A forward-only stream over a string: reads at most `piece` bytes a call,
// is not seekable, and collects what is written.
class ForwardStream : public ByteStream {
public:
  explicit ForwardStream(std::string bytes = {}, int piece = 1 << 30)
      : bytes(std::move(bytes)), piece(piece) {}
  int read(void* buffer, int n) override {
    int count = std::min({n, piece, static_cast<int>(bytes.size()) - pos});
    if (count <= 0) return 0;
    std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(count));
    pos += count;
    return count;
  }
  int write(const void* buffer, int n) override {
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
    pos += n;
    return n;
  }
  int tell() override { return pos; }

  std::string bytes;
  std::string written;
  int piece;
  int pos = 0;
};

// The message of the GException that f raises, or "" when it raises none.
template <class F> std::string error_of(F&& f) {
  try {
    f();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "";
}

// A big-endian 32-bit size field.
inline std::string be32(unsigned v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}

} // namespace streams_test
