// The Edit menu of document windows: Undo and Redo (shared with the
// toolbar's buttons) and the Undo List and Redo List submenus, which show the
// active document's history, at most ten steps each, the most recent first.
// The menu is in the menu bar, right after File, while a document window is
// active.
#pragma once

#include <QMdiArea>
#include <QMenuBar>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <vector>

class CMainFrame;
class CNefoeditDoc;
class CNefoeditView;
class QAction;
class QMenu;

class EditCommands : public QObject {
  Q_OBJECT
public:
  explicit EditCommands(CMainFrame* main);

  // Command ids of the list items: item k is FirstUndoItem + k (undoes k + 1
  // steps) or FirstRedoItem + k.
  static constexpr int FirstUndoItem = 32900;
  static constexpr int FirstRedoItem = 32950;
  static constexpr int MaxListItems = 10;

  QMenu* edit_menu() const { return menu; }
  // Refills the Undo List and Redo List from the active document's history,
  // finding them through the menu bar.
  void rebuild_lists();
  // Brings the menu's place and the enabled states up to date.
  void update_states();

private:
  QPointer<QMenuBar> menu_bar;
  QPointer<QMdiArea> mdi;
  QMenu* menu;
  QMenu* undo_list;
  QMenu* redo_list;
  QAction* undo_action;
  QAction* redo_action;
  std::vector<QAction*> setting_actions;
  bool menu_shown = false;
  QPointer<CNefoeditDoc> watched;
  QMetaObject::Connection watch;

  CNefoeditDoc* active_document() const;
  CNefoeditView* active_view() const;
  void activated();
  void undo(int steps);
  void redo(int steps);
  void show_menu(bool on);
  void fill(QMenu* list, int count, int first_id, bool undo_side);
};
