/*
 * Decides whether a page command can act and which page it leads to. enabled and target repeat the
 * same limits, so a change to one must be made in the other.
 */
#include "PageNavigation.h"

namespace nav {
bool enabled(Command command, int current, int count, bool slide_show) {
  switch (command) {
  case Command::Next:
    return current < count || slide_show;
  case Command::Previous:
    return current > 1;
  case Command::Forward10:
    // A jump needs its full ten pages: from page 5 it works with 15 pages but not with 14.
    return current + 10 <= count;
  case Command::Back10:
    return current >= 11;
  case Command::First:
    return current != 1;
  case Command::Last:
    return current != count;
  }
  return false;
}

int target(Command command, int current, int count) {
  switch (command) {
  case Command::Next:
    // On the last page this stays put even when a slide show keeps Next enabled.
    return current < count ? current + 1 : current;
  case Command::Previous:
    return current > 1 ? current - 1 : current;
  case Command::Forward10:
    return current + 10 <= count ? current + 10 : current;
  case Command::Back10:
    return current >= 11 ? current - 10 : current;
  case Command::First:
    return 1;
  case Command::Last:
    return count;
  }
  return current;
}
} // namespace nav
