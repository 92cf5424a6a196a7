/*
 * Starts the application inside a test, drives it through its commands and waits for pages to be
 * ready. Temporary folders are set up first, then start() creates the application and its main
 * window, and open() or go() act on the active document. The accessors look up the active window
 * afresh at each call, so their results follow a change of window. finish() shuts the application
 * down and reports whether all modal dialogs were dealt with.
 */
#include "AppFixture.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "QtTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

// Takes a function instead of a pointer, because the active document can change or disappear while
// events are processed.
bool wait_page_ready(const std::function<CNefoeditDoc*()>& document, int timeout_ms) {
  const auto ready = [&document] {
    CNefoeditDoc* d = document();
    return d && d->page_ready();
  };
  // qWait() keeps the event loop running, which a plain sleep would not. The limit counts waits of
  // 10 ms, not the time that really passed, and ready() is asked once more after the last wait.
  for (int waited = 0; waited < timeout_ms && !ready(); waited += 10) QTest::qWait(10);
  return ready();
}

AppFixture::AppFixture() = default;
AppFixture::~AppFixture() = default;

// Call this before start(), so that the settings folder and the environment variable are in place
// when the application is created.
bool AppFixture::use_temporary_folders() {
  if (!settings_dir.isValid() || !files.isValid()) return false;
  use_settings_folder(settings_dir.path());
  // No scanner unless a test configures one: the scanner interface reads
  // only a folder of the test's own.
  const QString scanners = settings_dir.filePath("sane");
  if (!QDir().mkpath(scanners) || !write_file(scanners + "/dll.conf", "")) return false;
  qputenv("SANE_CONFIG_DIR", QFile::encodeName(scanners));
  return true;
}

// Empties whichever stores these names lead to, so the settings folder has to be redirected first.
void AppFixture::clear_settings() {
  QSettings("ZANT Labs", "Orvex").clear();
  QSettings("ZANT Labs", "Nefo Plug-In").clear();
}

CNefoeditApp* AppFixture::create() {
  // Without this, make_unique would build the new application before the assignment destroyed the
  // old one.
  application.reset(); // one application object at a time
  application = std::make_unique<CNefoeditApp>();
  return application.get();
}

// A width or height of 0 leaves the window at its own size.
bool AppFixture::start(int width, int height) {
  if (!create()->InitInstance({})) return false;
  if (width > 0 && height > 0) main_window()->resize(width, height);
  return true;
}

void AppFixture::stop() {
  application.reset();
}

// The application goes first, so that dialogs shown during shutdown count as well.
bool AppFixture::finish() {
  stop();
  return all_modals_handled();
}

// Clears the modified flag of every open document, not just the active one.
void AppFixture::discard_changes() {
  if (!application) return;
  for (QMdiSubWindow* w : main_window()->mdi_area()->subWindowList())
    qobject_cast<CChildFrame*>(w)->document()->SetModifiedFlag(false);
}

CMainFrame* AppFixture::main_window() const {
  return application ? application->main_window() : nullptr;
}

DocumentCommands* AppFixture::commands() const {
  return main_window() ? main_window()->findChild<DocumentCommands*>() : nullptr;
}

// Document commands take precedence; the main window is asked when they have no action for the id.
QAction* AppFixture::command(int id) const {
  if (DocumentCommands* document_commands = commands())
    if (QAction* action = document_commands->action(id)) return action;
  return main_window() ? main_window()->command(id) : nullptr;
}

CChildFrame* AppFixture::frame() const {
  return main_window() ? qobject_cast<CChildFrame*>(main_window()->mdi_area()->activeSubWindow())
                       : nullptr;
}

CNefoeditDoc* AppFixture::doc() const {
  return frame() ? frame()->document() : nullptr;
}

CNefoeditView* AppFixture::view() const {
  return frame() ? qobject_cast<CNefoeditView*>(frame()->widget()) : nullptr;
}

QString AppFixture::page_pane() const {
  return main_window()->status_panes()[1]->text();
}

bool AppFixture::open(const QString& path, Placement placement, int timeout_ms) {
  if (!application || !application->open_document(path)) return false;
  if (placement == Placement::Maximised) frame()->showMaximized();
  return wait_ready(timeout_ms);
}

bool AppFixture::wait_ready(int timeout_ms) const {
  return wait_page_ready([this] { return doc(); }, timeout_ms);
}

// A timeout and a wrong page both give false.
bool AppFixture::go(int id, int expected_page) {
  command(id)->trigger();
  return wait_ready() && doc()->current_page() == expected_page;
}
