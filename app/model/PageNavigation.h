// The page commands' targets and enabling rules (pages counted from 1).
#pragma once

namespace nav {
enum class Command { Next, Previous, Forward10, Back10, First, Last };

// True when the command can act on page `current` of `count`; Next is also
// enabled during a slide show, where on the last page it ends the show.
bool enabled(Command command, int current, int count, bool slide_show = false);
// The page the command leads to; `current` when it cannot act.
int target(Command command, int current, int count);
} // namespace nav
