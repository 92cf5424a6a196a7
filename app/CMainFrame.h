// The main window: the MDI area holding the document windows, menu 128,
// the toolbar and the status bar. Every command is a QAction whose data is
// the command id.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <map>
#include <vector>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT
public:
  explicit CMainFrame(QWidget* parent = nullptr);

  // The action of a command id (nullptr for an unknown id).
  QAction* command(int id) const;
  QMdiArea* mdi_area() const { return mdi; }
  QToolBar* main_tool_bar() const { return tool_bar; }
  // The status bar panes in order: message, page, CAP, NUM, SCRL.
  const std::vector<QLabel*>& status_panes() const { return panes; }
  // Shows the recent files under the File menu (full paths, newest first).
  void set_recent_files(const QStringList& paths);

signals:
  // A menu is about to open: its items' states should be brought up to date.
  void menu_about_to_show();
  // A recent-file entry was chosen; `index` counts from 0 (newest).
  void recent_file_chosen(int index);
  // The window is closing (every document window has closed).
  void closing();

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QMdiArea* mdi = nullptr;
  QToolBar* tool_bar = nullptr;
  QMenu* file_menu = nullptr;
  QAction* recent_separator = nullptr;
  std::map<int, QAction*> actions;
  std::vector<QLabel*> panes;
  bool correcting_title = false;

  QAction* make_action(int id);
  void create_actions();
  void create_menu_128();
  void create_tool_bar();
  void create_status_bar();
  QString title_for_active_window() const;
  void update_title();
};
