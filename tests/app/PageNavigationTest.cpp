/*
 * Checks which page commands are available on a given page and which page each one leads to. One
 * table pairs a command, the current page and the page count with both expected answers, and each
 * row goes through enabled() and target(). Pages count from 1.
 */
#include "model/PageNavigation.h"

#include <gtest/gtest.h>

using nav::Command;

TEST(PageNavigation, EnablingAndTargetsAtTheBoundaries) {
  struct Case {
    Command command;
    int current, count;
    bool enabled;
    // A disabled command is expected to give back the current page: Forward10 on page 16 of 25
    // yields 16, not 25.
    int target;
  } cases[] = {
      {Command::Back10, 10, 25, false, 10},   {Command::Back10, 11, 25, true, 1},
      {Command::Forward10, 15, 25, true, 25}, {Command::Forward10, 16, 25, false, 16},
      {Command::Next, 25, 25, false, 25},     {Command::Next, 24, 25, true, 25},
      {Command::Previous, 1, 25, false, 1},   {Command::Previous, 2, 25, true, 1},
      {Command::First, 1, 25, false, 1},      {Command::First, 7, 25, true, 1},
      {Command::Last, 25, 25, false, 25},     {Command::Last, 7, 25, true, 25},
      {Command::Next, 1, 1, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nav::enabled(c.command, c.current, c.count), c.enabled)
        << static_cast<int>(c.command) << " on " << c.current << " of " << c.count;
    EXPECT_EQ(nav::target(c.command, c.current, c.count), c.target)
        << static_cast<int>(c.command) << " on " << c.current << " of " << c.count;
  }
  // During a slide show Next stays enabled on the last page (it ends the show).
  EXPECT_TRUE(nav::enabled(Command::Next, 25, 25, true));
}
