// An allocator for byte buffers that must start out zero: memory comes from
// zeroed_allocate (core/ZeroedMemory.h), and elements made without a value
// are left as allocated (zero). A page sized bitmap then costs no pass over
// its memory before it is filled.
// Size such a buffer once, at construction: resizing one within its
// capacity would leave the old bytes in place.
#pragma once

#include "core/ZeroedMemory.h"

#include <utility>

template <class T> struct ZeroedAllocator {
  using value_type = T;

  ZeroedAllocator() = default;
  template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(zeroed_allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { zeroed_free(p, n * sizeof(T)); }

  // Value-less construction keeps the zeros; anything else as usual.
  template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
  template <class U, class... Args> void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U> bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};
