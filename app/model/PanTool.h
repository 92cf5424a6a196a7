// Dragging the page with the left button: the page follows the pointer.
#pragma once

class PanTool {
public:
  struct Scroll {
    int dx = 0, dy = 0;
  };

  // Left button down at (x, y), in window pixels.
  void press(int x, int y) {
    panning = true;
    last_x = x;
    last_y = y;
  }
  // The pointer moved to (x, y). With the left button held the page scrolls
  // by the way the pointer came (positive values show more of the right and
  // lower parts, as for scroll_by); a move without it ends the drag (the
  // button was let go outside the window).
  Scroll move(int x, int y, bool left_button_held) {
    if (!panning) return {};
    if (!left_button_held) {
      panning = false;
      return {};
    }
    const Scroll scroll{last_x - x, last_y - y};
    last_x = x;
    last_y = y;
    return scroll;
  }
  void release() { panning = false; }
  // Also cleared when the view resets its per-page state.
  void reset() { panning = false; }
  bool active() const { return panning; }

private:
  bool panning = false;
  int last_x = 0, last_y = 0;
};
