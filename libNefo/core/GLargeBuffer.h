// Working memory for large arrays (wavelet planes, coefficient pools).
// Fresh memory is zero-filled. Large buffers are mapped on their own, aligned
// so that the system may back them with large pages: touching a few
// megabytes for the first time then costs a handful of page faults instead
// of one per 4 KB, which dominates decoding time on some machines.
#pragma once

#include <cstddef>

class GLargeBuffer {
public:
  GLargeBuffer() = default;
  // `bytes` zero-filled bytes; throws GOutOfMemory when they cannot be had.
  explicit GLargeBuffer(size_t bytes);
  ~GLargeBuffer();
  GLargeBuffer(GLargeBuffer&& other) noexcept;
  GLargeBuffer& operator=(GLargeBuffer&& other) noexcept;
  GLargeBuffer(const GLargeBuffer&) = delete;
  GLargeBuffer& operator=(const GLargeBuffer&) = delete;

  void* data() const { return memory; }
  size_t size() const { return bytes; }

private:
  void release();

  void* memory = nullptr;
  size_t bytes = 0;
  size_t mapped = 0; // bytes mapped on their own, 0 for the heap
};
