/*
 * Checks the order, the size limit and the handling of repeats and empty paths in a list of recent
 * files.
 */
#include "model/RecentFileList.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

TEST(RecentFileList, NewestFirstWithoutRepeatsAndCapped) {
  RecentFileList list(4);
  for (const char* p : {"/a", "/b", "/c", "/d", "/e"}) list.add(p);
  EXPECT_EQ(list.entries(), (Paths{"/e", "/d", "/c", "/b"}));
  list.add("/c"); // reopening moves it to the top
  EXPECT_EQ(list.entries(), (Paths{"/c", "/e", "/d", "/b"}));
  list.add("");
  EXPECT_EQ(list.size(), 4);
  list.remove("/e");
  EXPECT_EQ(list.entries(), (Paths{"/c", "/d", "/b"}));
}

TEST(RecentFileList, AssignSkipsEmptyAndRepeatedEntries) {
  RecentFileList list(4);
  // The given order is kept, unlike a series of add() calls, and /d fills the fourth place, so /e
  // is left out.
  list.assign({"/a", "", "/b", "/a", "/c", "/d", "/e"});
  EXPECT_EQ(list.entries(), (Paths{"/a", "/b", "/c", "/d"}));
}

} // namespace
