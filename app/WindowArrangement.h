// Places document windows inside the main window's work area: a new window
// maximised when it is the first or the active one is, else next to the
// active one; the cascade keeps every window large enough to use.
#pragma once

class QMdiArea;
class QMdiSubWindow;

namespace arrangement {
// Shows `window` (already added to `area`) where it belongs and activates
// it; `previous` is the window that was active before (nullptr when none).
void show_new_window(QMdiArea* area, QMdiSubWindow* window, QMdiSubWindow* previous);
// Window > Cascade: the windows that are not minimised, the active one on top.
void cascade(QMdiArea* area);
// Window > Arrange Icons: the minimised windows in rows along the bottom,
// from the left; the other windows stay where they are.
void arrange_icons(QMdiArea* area);
} // namespace arrangement
