// The most-recently-used file list of the File menu.
#pragma once

#include <string>
#include <vector>

class RecentFileList {
public:
  explicit RecentFileList(int capacity = 4) : capacity(capacity) {}

  // Puts `path` first, removing an older entry for it and the oldest entry
  // beyond the capacity. Empty paths are ignored.
  void add(const std::string& path);
  void remove(const std::string& path);
  // Replaces the list (as read from the settings), keeping the order, skipping
  // empty and repeated entries and stopping at the capacity.
  void assign(const std::vector<std::string>& paths);

  const std::vector<std::string>& entries() const { return items; }
  int size() const { return static_cast<int>(items.size()); }
  int max_size() const { return capacity; }

private:
  int capacity;
  std::vector<std::string> items;
};
