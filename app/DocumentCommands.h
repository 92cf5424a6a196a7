// The commands of document windows: Save and Save As, the display modes,
// the zooms, Refresh, the page commands and Goto Page. They act on the
// active document window, and their enabled and checked states follow it.
// Their menus are shown while a document window is active.
#pragma once

#include "model/ViewCommandIds.h"

#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QStatusBar>

#include <map>
#include <vector>

class CMainFrame;
class CChildFrame;
class CNefoeditView;
class SlideShow;
class QAction;
class QMenu;

class DocumentCommands : public QObject {
  Q_OBJECT
public:
  explicit DocumentCommands(CMainFrame* main);

  // The action of a document command id (nullptr when unknown).
  QAction* action(int id) const;
  // Brings every state up to date with the active window.
  void update_states();
  // Goto Page (32848) on the active document: the dialog, then the page.
  void goto_page();
  // The slide show of the document views.
  SlideShow* slide_show() const { return show; }

private:
  CMainFrame* main;
  QPointer<QMenuBar> menu_bar;
  QPointer<QStatusBar> status_bar;
  // Taken at construction: the main window's own members are gone while
  // its base class destroys the children and reports the last activation.
  QPointer<QMdiArea> mdi;
  QPointer<QLabel> page_pane;
  std::map<int, QAction*> actions;
  std::vector<QMenu*> menus;
  // The document entries of the Window menu, made each time it opens.
  std::vector<QAction*> window_entries;
  bool menus_shown = false;
  SlideShow* show;

  CChildFrame* active_frame() const;
  CNefoeditView* active_view() const;
  // The action of a command, made with the command table's text and key
  // unless the main window has it already.
  QAction* add(int id);
  void run(int id);
  void watch_active_window();
  void show_document_menus(bool on);
};
