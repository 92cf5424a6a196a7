#include "core/GLargeBuffer.h"

#include "core/GException.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <utility>

namespace {

// Buffers from this size on are mapped on their own, in whole large pages.
constexpr size_t MAP_FROM = size_t(1) << 20;
constexpr size_t LARGE_PAGE = size_t(2) << 20;

} // namespace

GLargeBuffer::GLargeBuffer(size_t n) : bytes(n) {
  if (n == 0) return;
  if (n < MAP_FROM) {
    memory = std::calloc(n, 1);
    if (!memory) throw GOutOfMemory(G_FILE, __LINE__);
    return;
  }
  // Map one large page more than needed and unmap what lies before the
  // first aligned address and after the end.
  const size_t length = (n + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  void* p = mmap(nullptr, length + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) throw GOutOfMemory(G_FILE, __LINE__);
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + LARGE_PAGE - 1) & ~uintptr_t(LARGE_PAGE - 1);
  if (aligned > start) munmap(p, aligned - start);
  const size_t after = LARGE_PAGE - (aligned - start);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
  memory = reinterpret_cast<void*>(aligned);
  mapped = length;
  // Only a hint: without large pages the buffer works the same.
  madvise(memory, mapped, MADV_HUGEPAGE);
}

GLargeBuffer::~GLargeBuffer() {
  release();
}

GLargeBuffer::GLargeBuffer(GLargeBuffer&& other) noexcept
    : memory(std::exchange(other.memory, nullptr)), bytes(std::exchange(other.bytes, 0)),
      mapped(std::exchange(other.mapped, 0)) {}

GLargeBuffer& GLargeBuffer::operator=(GLargeBuffer&& other) noexcept {
  if (this != &other) {
    release();
    memory = std::exchange(other.memory, nullptr);
    bytes = std::exchange(other.bytes, 0);
    mapped = std::exchange(other.mapped, 0);
  }
  return *this;
}

void GLargeBuffer::release() {
  if (!memory) return;
  if (mapped)
    munmap(memory, mapped);
  else
    std::free(memory);
  memory = nullptr;
  bytes = mapped = 0;
}
