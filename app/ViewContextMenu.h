// The page view's context menu (menu 132): display modes, zooms, page
// commands, hyperlinks, Refresh, Print and Page information, checked and
// grayed for the view it opens on. A chosen item runs as the document
// command of the same id on that view.
#pragma once

#include <QPoint>

class CNefoeditView;
class QMenu;
class QWidget;

class ViewContextMenu {
public:
  // The menu for `view`, ready to show: each action's data is its command
  // id, submenus in order "Display", "Zoom", "Navigate", "Hyperlinks". The
  // caller owns it (or `parent` does).
  static QMenu* build(CNefoeditView* view, QWidget* parent = nullptr);
  // Right button in the view: shows the pointer (during a slide show), then
  // the menu at `global` with the arrow pointer, and runs the chosen item.
  static void popup(CNefoeditView* view, const QPoint& global);
  // Runs command `id` on `view` as the main menu would.
  static void run(CNefoeditView* view, int id);
};
