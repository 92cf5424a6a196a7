// Reference-counted objects and the smart pointer that holds them.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

// Base of every object shared through GP. Objects start with count 0 and must
// be put into a GP at once.
class GPEnabled {
public:
  GPEnabled() = default;
  GPEnabled(const GPEnabled&) : count(0) {}
  GPEnabled& operator=(const GPEnabled&) { return *this; }
  // Raises "Suspicious destruction of referenced GPEnabled object" when
  // references are left.
  virtual ~GPEnabled() noexcept(false);
  // Called when the last reference goes away; deletes the object.
  virtual void destroy();

  int get_count() const { return count.load(std::memory_order_relaxed); }
  void ref() { count.fetch_add(1, std::memory_order_relaxed); }
  // Drops a reference and destroys the object when it was the last one.
  void unref() {
    if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
  }

private:
  std::atomic<int> count{0};
};

template <class T> class GP {
public:
  GP() = default;
  GP(T* object) : ptr(object) {
    if (ptr) ptr->ref();
  }
  GP(const GP& other) : ptr(other.ptr) {
    if (ptr) ptr->ref();
  }
  GP(GP&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
  template <class U> GP(const GP<U>& other) : ptr(static_cast<U*>(other)) {
    if (ptr) ptr->ref();
  }
  ~GP() {
    if (ptr) ptr->unref();
  }

  // Adds a reference to the new object, stores it, then drops the old one.
  GP& operator=(T* object) {
    if (object) object->ref();
    T* old = ptr;
    ptr = object;
    if (old) old->unref();
    return *this;
  }
  GP& operator=(const GP& other) { return *this = other.ptr; }
  GP& operator=(GP&& other) noexcept {
    if (this != &other) {
      T* old = ptr;
      ptr = other.ptr;
      other.ptr = nullptr;
      if (old) old->unref();
    }
    return *this;
  }

  operator T*() const { return ptr; }
  T* get() const { return ptr; }
  T* operator->() const { return ptr; }
  T& operator*() const { return *ptr; }
  bool operator!() const { return ptr == nullptr; }
  bool operator==(const T* other) const { return ptr == other; }
  bool operator!=(const T* other) const { return ptr != other; }
  bool operator==(const GP& other) const { return ptr == other.ptr; }
  bool operator!=(const GP& other) const { return ptr != other.ptr; }

private:
  T* ptr = nullptr;
};
