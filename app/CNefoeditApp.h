// The application object: start-up, the application-level commands, the
// open-or-convert dispatch and the common error report.
#pragma once

#include "model/AppState.h"
#include "model/RecentFileList.h"

#include <QObject>
#include <QString>
#include <QStringList>

class CMainFrame;
class CChildFrame;
class CNefoeditDoc;
class ImageConversion;
class ScanController;

class CNefoeditApp : public QObject {
  Q_OBJECT
public:
  CNefoeditApp();
  ~CNefoeditApp() override;

  // The one application object (nullptr outside its lifetime).
  static CNefoeditApp* instance();

  // Start-up: creates and shows the main window and carries out the command
  // line (`arguments` without the program name). False ends the program.
  bool InitInstance(const QStringList& arguments);

  CMainFrame* main_window() const { return main; }
  AppState& state() { return app_state; }
  const RecentFileList& recent_files() const { return recent; }

  // The document path: opens a Nefo file in a new window, or activates the
  // window that already shows it.
  bool open_document(const QString& path);
  // Images into documents (Open, Paste as New Image, the scanner).
  ImageConversion* conversion() const { return converter; }
  // A new unsaved document from converted_stream, titled after
  // converted_source_name (which it empties) or "Orvex" and a number.
  bool new_document_from_conversion();
  // The common error report: a "Nefo Error" box owned by the main window,
  // with `details` (the file, what went wrong) under the text.
  void show_error(const QString& text, const QString& details = QString());

  // Where the program's own files (the HTML manual) are looked for; the
  // program's folder unless set.
  QString program_dir() const;
  void set_program_dir(const QString& dir) { program_folder = dir; }

  // Files dropped on the main window: each goes the way of File > Open, as
  // if chosen in its dialog (documents open, images are converted).
  void open_dropped_files(const QStringList& paths);

  // Commands.
  void on_file_open();
  void on_help_topics();
  void on_app_about();
  void on_quick_load();
  void on_recent_file(int index);
  void on_preferences();
  void on_compression_preferences();
  void on_acquire();
  void on_select_source();

  // The scanner (nullptr before start-up).
  ScanController* scanner() const { return scan; }

  // The environment variable that suppresses the splash window.
  static constexpr char kNoSplashVariable[] = "ORVEX_NO_SPLASH";

private:
  AppState app_state;
  RecentFileList recent{4};
  CMainFrame* main = nullptr;
  ImageConversion* converter = nullptr;
  int untitled_documents = 0;
  ScanController* scan = nullptr;
  QString program_folder;

  void start_scanner();

  void connect_commands();
  void update_command_states();
  CChildFrame* find_document_window(const QString& path) const;
  bool open_file_dialog(QString& path, int initial_filter, int& chosen_filter);
  // True for a file the readers know; otherwise says so and gives false.
  bool check_image(const QString& path);
  bool convert_file(const QString& path, ByteStream& out, DocumentType type);
  void add_document_window(CNefoeditDoc* doc);
  // The Open command on `path`, or on the dialog's choice when it is empty.
  void run_open_command_on(const QString& path);
  void show_splash();
  void load_recent_files();
  void refresh_recent_menu();
  // Puts `path` first in the recent-file list, or takes it out.
  void remember(const QString& path);
  void forget(const QString& path);
  void save_recent_files() const;
};

// Gives a message box's details room for a file path on one line.
void widen_details(class QMessageBox& box);

// The common error report of the running application (standard error when
// there is none).
void show_error(const QString& text, const QString& details = QString());
