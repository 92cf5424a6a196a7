// Reference-counted growable byte array, shared copy-on-write through GP.
#pragma once

#include "core/GSmartPointer.h"

class GCArray : public GPEnabled {
public:
  GCArray() = default;
  GCArray(const void* bytes, int n);
  explicit GCArray(int n);
  ~GCArray() override;
  GCArray(const GCArray&) = delete;
  GCArray& operator=(const GCArray&) = delete;

  // Size becomes hi + 1, keeping the bytes already there. The allocation
  // grows geometrically, so appending byte by byte stays linear.
  void resize(int hi);
  // Ensures index i is inside the array ("Index may not be negative.").
  void touch(int i);

  char* data() { return bytes; }
  const char* data() const { return bytes; }
  int size() const { return nbytes; }
  int capacity() const { return nalloc; }

  // Copy-on-write: when `array` is shared (or null), replaces it by a private
  // copy holding the same bytes.
  static void make_unique(GP<GCArray>& array);

private:
  char* bytes = nullptr;
  int nbytes = 0;
  int nalloc = 0;
};
