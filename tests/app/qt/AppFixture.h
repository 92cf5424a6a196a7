// The running application under a Qt test: its settings and files in
// temporary folders, the application object, and the document window that is
// active with its document and view.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CChildFrame;
class CMainFrame;
class CNefoeditApp;
class CNefoeditDoc;
class CNefoeditView;
class DocumentCommands;
class QAction;

// Waits until the document `document()` returns (asked again at each turn,
// it may come later) has its current page decoded; false when it has not
// within `timeout_ms`.
bool wait_page_ready(const std::function<CNefoeditDoc*()>& document, int timeout_ms = 10000);

class AppFixture {
public:
  AppFixture();
  ~AppFixture();

  // Points every QSettings at the temporary settings folder (call it in
  // initTestCase); false when a temporary folder could not be made.
  bool use_temporary_folders();
  QString settings_folder() const { return settings_dir.path(); }
  // The temporary folder for the test's files, and a path in it.
  QString files_folder() const { return files.path(); }
  QString file(const QString& name) const { return files.filePath(name); }
  // Empties the program's settings and the plug-in's.
  static void clear_settings();

  // Replaces the application by a new one that has not started yet.
  CNefoeditApp* create();
  // A new application started without files, its main window resized to
  // `width` x `height` when they are given.
  bool start(int width = 0, int height = 0);
  // Ends the application (as quitting does).
  void stop();
  // Ends the application after a test: true when every handler given to
  // when_modal has run.
  bool finish();
  // Marks every open document unchanged, so ending asks nothing.
  void discard_changes();

  CNefoeditApp* app() const { return application.get(); }
  CMainFrame* main_window() const;
  DocumentCommands* commands() const;
  // A document window's command, else the main window's.
  QAction* command(int id) const;
  // The active document window, its document and its view.
  CChildFrame* frame() const;
  CNefoeditDoc* doc() const;
  CNefoeditView* view() const;
  // The status bar's page pane.
  QString page_pane() const;

  enum class Placement { Maximised, AsOpened };
  // Opens `path`, shows its window maximised (or as the program placed it)
  // and waits until its page is ready.
  bool open(const QString& path, Placement placement = Placement::Maximised,
            int timeout_ms = 10000);
  // Waits until the active document's page is ready.
  bool wait_ready(int timeout_ms = 10000) const;
  // Runs a document command and waits until `expected_page` is shown.
  bool go(int id, int expected_page);

private:
  QTemporaryDir settings_dir;
  QTemporaryDir files;
  std::unique_ptr<CNefoeditApp> application;
};
