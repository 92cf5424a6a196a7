#include "core/GString.h"

#include <gtest/gtest.h>

TEST(GString, Basics) {
  GString s("abc");
  EXPECT_EQ(s.length(), 3);
  EXPECT_EQ(s, "abc");
}
