#include "WindowArrangement.h"

#include "model/WindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace {
// One step of a cascade: a title bar with its frame.
int title_step(QMdiSubWindow* window) {
  QStyle* style = window->style();
  return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) +
         style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
}

QRect to_qrect(const WindowRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}
} // namespace

void arrangement::show_new_window(QMdiArea* area, QMdiSubWindow* window, QMdiSubWindow* previous) {
  // Before the main window is shown its work area is not laid out yet:
  // the main window's size stands in (a new window takes three quarters).
  const QSize room = area->isVisible() ? area->viewport()->size() : area->window()->size();
  const QRect g = previous ? previous->normalGeometry() : QRect();
  const WindowRect active{g.x(), g.y(), g.width(), g.height()};
  const bool beside = previous && !previous->isMinimized() && g.isValid();
  // Also a maximised window gets its place for when it is restored (and
  // when another window is maximised over it).
  window->setGeometry(to_qrect(placement::next_to(beside ? &active : nullptr, room.width(),
                                                  room.height(), title_step(window))));
  if (!previous || previous->isMaximized())
    window->showMaximized();
  else
    window->show();
  area->setActiveSubWindow(window);
}

void arrangement::cascade(QMdiArea* area) {
  QMdiSubWindow* active = area->activeSubWindow();
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized() && w != active) windows.append(w);
  if (active && !active->isMinimized()) windows.append(active);
  if (windows.isEmpty()) return;
  for (QMdiSubWindow* w : windows)
    if (w->isMaximized() || w->isShaded()) w->showNormal();
  // The room left once no window is maximised (scroll bars may have gone).
  const QSize room = area->viewport()->size();
  const auto places = placement::cascade(static_cast<int>(windows.size()), room.width(),
                                         room.height(), title_step(windows.first()));
  for (int i = 0; i < windows.size(); ++i) {
    windows[i]->setGeometry(to_qrect(places[static_cast<size_t>(i)]));
    windows[i]->raise();
  }
  if (active) area->setActiveSubWindow(active);
}

void arrangement::arrange_icons(QMdiArea* area) {
  const QSize room = area->viewport()->size();
  int x = 0, bottom = room.height(), row_height = 0;
  for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isVisible() || !w->isMinimized()) continue;
    const QSize icon = w->size();
    if (x > 0 && x + icon.width() > room.width()) {
      x = 0;
      bottom -= row_height;
      row_height = 0;
    }
    w->move(x, bottom - icon.height());
    x += icon.width();
    row_height = std::max(row_height, icon.height());
  }
}
