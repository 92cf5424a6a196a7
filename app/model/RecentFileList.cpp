/*
 * Keeps a newest-first list of paths without repeats by erasing a path before putting it back in
 * front.
 */
#include "RecentFileList.h"

#include <algorithm>

void RecentFileList::add(const std::string& path) {
  if (path.empty() || capacity <= 0) return;
  remove(path);
  items.insert(items.begin(), path);
  // With a capacity of 4, a fifth path makes resize cut off the last entry, the oldest.
  if (static_cast<int>(items.size()) > capacity) items.resize(capacity);
}

void RecentFileList::remove(const std::string& path) {
  items.erase(std::remove(items.begin(), items.end(), path), items.end());
}

void RecentFileList::assign(const std::vector<std::string>& paths) {
  items.clear();
  for (const std::string& path : paths) {
    if (static_cast<int>(items.size()) >= capacity) break;
    if (path.empty() || std::find(items.begin(), items.end(), path) != items.end()) continue;
    items.push_back(path);
  }
}
