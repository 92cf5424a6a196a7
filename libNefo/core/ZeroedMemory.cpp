#include "core/ZeroedMemory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define ORVEX_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEX_SANITIZED 1
#endif

// Mapped directly only outside sanitizer builds, whose checks cover what
// the allocator hands out.
#if defined(__linux__) && !defined(ORVEX_SANITIZED)
#include <sys/mman.h>
#define ORVEX_MAP_LARGE_BUFFERS 1
#endif

namespace {

#ifdef ORVEX_MAP_LARGE_BUFFERS
constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;
// Buffers from this size on are mapped.
constexpr std::size_t MAPPED_FROM = std::size_t(1) << 20;

std::size_t mapped_length(std::size_t bytes) {
  return (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
}

// A mapping of `length` bytes (a multiple of LARGE_PAGE) that starts on a
// large-page boundary: one page more is mapped, and what lies outside the
// aligned range is given back.
void* map_aligned(std::size_t length) {
  const std::size_t padded = length + LARGE_PAGE;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + padded, used_end = aligned + length;
  if (end > used_end) munmap(reinterpret_cast<void*>(used_end), end - used_end);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, length, MADV_HUGEPAGE); // a hint: small pages do as well
  return block;
}
#endif

} // namespace

void* zeroed_allocate(std::size_t bytes) {
#ifdef ORVEX_MAP_LARGE_BUFFERS
  if (bytes >= MAPPED_FROM) {
    if (void* block = map_aligned(mapped_length(bytes))) return block;
    throw std::bad_alloc();
  }
#endif
  if (void* block = std::calloc(bytes ? bytes : 1, 1)) return block;
  throw std::bad_alloc();
}

void zeroed_free(void* block, std::size_t bytes) noexcept {
  if (!block) return;
#ifdef ORVEX_MAP_LARGE_BUFFERS
  if (bytes >= MAPPED_FROM) {
    munmap(block, mapped_length(bytes));
    return;
  }
#endif
  (void)bytes;
  std::free(block);
}
