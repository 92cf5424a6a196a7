// The shapes already coded on a page, indexed for the two questions of the
// page encoder: has this exact bitmap been seen, and which shape is closest.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GBitmap.h"
#include "jb2/InkProfile.h"
#include "jb2/ShapeMatcher.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class ShapeLibrary {
public:
  struct Match {
    int entry = -1; // closest shape, or -1
    ShapeComparison cmp;
    bool refinable = false; // close enough to be worth a refinement
  };

  // Adds a shape (kept by reference) with its black pixel count; owner is
  // the caller's number for it. Only candidates are searched by find_close;
  // every shape is found by find_exact. Returns the entry.
  int add(const GP<GBitmap>& bits, int black, int owner, bool candidate = true);
  int owner(int entry) const { return entries[static_cast<size_t>(entry)].owner; }
  const GBitmap& bits(int entry) const { return *entries[static_cast<size_t>(entry)].bits; }
  int size() const { return static_cast<int>(entries.size()); }

  // The entry holding exactly these pixels, or -1.
  int find_exact(const GBitmap& bits, int black) const;
  // The entry of similar size with the fewest differing pixels; with search,
  // the best shift around the centred alignment is looked for too.
  Match find_close(const GBitmap& bits, int black, bool search) const;

private:
  struct Entry {
    GP<GBitmap> bits;
    int black;
    int owner;
    uint64_t hash;
    InkProfile profile; // candidates only: passes over hopeless comparisons
  };
  std::vector<Entry> entries;
  std::unordered_map<uint64_t, std::vector<int>> by_hash;
  std::unordered_map<uint64_t, std::vector<int>> by_size;

  static uint64_t hash_of(const GBitmap& bits);
  static uint64_t size_key(int w, int h) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(h);
  }
  static bool same_pixels(const GBitmap& a, const GBitmap& b);
};
