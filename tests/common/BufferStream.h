// A ByteStream over a byte vector for tests: reads from the front, appends on
// write. `limit_writes` makes write refuse bytes after that many.
#pragma once

#include "io/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Reads and writes share the bytes but not a position: writes go to the end and leave pos alone,
// so what was written can be read back from the front.
class BufferStream : public ByteStream {
public:
  BufferStream() = default;
  explicit BufferStream(std::vector<unsigned char> bytes) : data(std::move(bytes)) {}
  BufferStream(const void* bytes, size_t n)
      : data(static_cast<const unsigned char*>(bytes),
             static_cast<const unsigned char*>(bytes) + n) {}

  int read(void* buffer, int n) override {
    int left = static_cast<int>(data.size() - pos);
    // Near the end a read is cut short, so asking for 8 bytes with 3 left returns 3, and 0 after
    // that.
    int k = std::max(0, std::min(n, left));
    if (k > 0) std::memcpy(buffer, data.data() + pos, k);
    pos += k;
    return k;
  }
  int write(const void* buffer, int n) override {
    // A negative limit switches the check off. With a limit of 0 even the first write is refused.
    if (limit_writes >= 0 && static_cast<long>(data.size()) >= limit_writes) return 0;
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    data.insert(data.end(), b, b + n);
    return n;
  }
  int tell() override { return static_cast<int>(pos); }

  std::vector<unsigned char> data;
  size_t pos = 0;
  long limit_writes = -1;
};

inline std::string to_hex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

inline std::vector<unsigned char> from_hex(const std::string& hex) {
  std::vector<unsigned char> out;
  // Relies on ASCII, where digits come before letters; setting bit 0x20 folds upper case into
  // lower, so both 'A' and 'a' give 10.
  auto val = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(val(hex[i]) * 16 + val(hex[i + 1])));
  return out;
}
