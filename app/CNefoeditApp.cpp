/*
 * Ties the main window, the documents, the converter and the scanner together for the run of the
 * program. InitInstance creates them, connects the menu commands to the on_ handlers and opens the
 * files given at start. File > Open and dropped files go through run_open_command_on, whose steps
 * call back into this class, either to open a document directly or to convert an image into a
 * stream that new_document_from_conversion shows. The shared app_state carries the settings and
 * the conversion result between these parts, and update_command_states derives the menu states
 * from it.
 */
#include "CNefoeditApp.h"

#include "CAboutDlg.h"
#include "CChildFrame.h"
#include "CDocTypeDlg.h"
#include "CMainFrame.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "ClipboardCommands.h"
#include "DocumentCommands.h"
#include "EditCommands.h"
#include "FileContent.h"
#include "FileDrop.h"
#include "HelpWindow.h"
#include "ImageConversion.h"
#include "PreferencesCommand.h"
#include "SettingsPreferenceStore.h"
#include "SlideShow.h"
#include "ToolbarIcons.h"
#include "WindowArrangement.h"
#include "WindowReport.h"
#include "io/MemoryByteStream.h"
#include "model/CommandIds.h"
#include "model/ConvertedName.h"
#include "model/OpenCommand.h"
#include "model/OpenDispatch.h"
#include "scan/ScanController.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
// Set by the constructor and cleared by the destructor; the free show_error uses it to reach the
// main window.
CNefoeditApp* the_app = nullptr;

constexpr int kSplashMilliseconds = 1500;

// Recent files, the main window's place and the Open dialog's folder live
// under the application key "Orvex".
QSettings program_settings() {
  // A new object is made per call, but objects with the same names share one store, so a value
  // written through one is seen by the next.
  return QSettings("ZANT Labs", "Orvex");
}

constexpr char kWindowGeometryKey[] = "Main Window/Geometry";
constexpr char kOpenFolderKey[] = "Open Dialog/Folder";
// After the file types of the Part's list: every file.
constexpr char kAllFilesFilter[] = "All Files (*.*)";

const char kHelpErrorText[] =
    "                    Can not start help. You need to install IE3 or later to use Orvex "
    "help.\nView HTML help from Programs folder. Do you want to open HTML help in your Default "
    "Browser?";

// Turns a path into the file system's own byte encoding; from_local is the way back. The
// recent-file list and the Open steps hold paths in this form, the Qt side as QString.
std::string to_local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
QString from_local(const std::string& path) {
  return QFile::decodeName(path.c_str());
}
} // namespace

CNefoeditApp::CNefoeditApp() {
  the_app = this;
  load_display_preferences();
}

CNefoeditApp::~CNefoeditApp() {
  save_display_preferences();
  // A scan in progress is cancelled, then a conversion still running
  // stops, before the windows go.
  delete scan;
  // update_command_states tests this pointer, so a busy signal sent during the rest of the
  // teardown finds no scanner instead of a deleted one.
  scan = nullptr;
  delete converter;
  delete main;
  if (the_app == this) the_app = nullptr;
}

CNefoeditApp* CNefoeditApp::instance() {
  return the_app;
}

// Returns false when the program should end at once: files were given and none opened. The recent
// list is loaded before the menu is filled from it, and the main window is made before the objects
// that take it or its actions.
bool CNefoeditApp::InitInstance(const QStringList& arguments) {
  load_recent_files();

  main = new CMainFrame;
  converter = new ImageConversion(main);
  connect(converter, &ImageConversion::busy_changed, this, &CNefoeditApp::update_command_states);
  new FileDrop(main, [this](const QStringList& paths) { open_dropped_files(paths); });
  new DocumentCommands(main);
  new EditCommands(main);
  new ClipboardCommands(main, converter, app_state);
  connect_commands();
  refresh_recent_menu();
  // Must follow connect_commands, which enables whatever it connects, Acquire and Select Source
  // included; this call sets them by the real scanner state.
  update_command_states();

  // Where the user left it, maximised or not; restoring keeps it on a screen.
  main->restoreGeometry(program_settings().value(kWindowGeometryKey).toByteArray());

  // A plain start makes no empty document; each file given is opened
  // through the document path, in a window of its own. When none of them
  // opens, the program ends (each failure was reported).
  bool any_given = false, any_opened = false;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    any_given = true;
    if (open_document(argument)) any_opened = true;
  }
  // With two files of which one fails, the program still starts. With no file given any_given
  // stays false, so a plain start passes too. The return comes before the splash and the window
  // are shown.
  if (any_given && !any_opened) return false;

  show_splash();
  main->show();
  start_scanner();
  start_window_report(main);
  // Saved on the closing signal, so a close that a document window refuses stores nothing.
  connect(main, &CMainFrame::closing, this,
          [this] { program_settings().setValue(kWindowGeometryKey, main->saveGeometry()); });
  return true;
}

void CNefoeditApp::connect_commands() {
  // Binds one command id to one member function and enables its action; the id must already have
  // an action in the main window.
  auto on = [this](int id, void (CNefoeditApp::*handler)()) {
    QAction* action = main->command(id);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, handler);
  };
  on(cmd::FileOpen, &CNefoeditApp::on_file_open);
  on(cmd::HelpTopics, &CNefoeditApp::on_help_topics);
  on(cmd::About, &CNefoeditApp::on_app_about);
  on(cmd::QuickLoad, &CNefoeditApp::on_quick_load);
  on(cmd::Preferences, &CNefoeditApp::on_preferences);
  on(cmd::CompressionPreferences, &CNefoeditApp::on_compression_preferences);
  on(cmd::Acquire, &CNefoeditApp::on_acquire);
  on(cmd::SelectSource, &CNefoeditApp::on_select_source);
  connect(main, &CMainFrame::recent_file_chosen, this, &CNefoeditApp::on_recent_file);
  connect(main, &CMainFrame::menu_about_to_show, this, &CNefoeditApp::update_command_states);
}

// Runs on scanner and converter signals, before a menu opens and once before start_scanner. That
// early call is why scan and converter are tested for null.
void CNefoeditApp::update_command_states() {
  app_state.scan_in_progress = scan && scan->busy();
  // Nothing starts another conversion while one is under way.
  const bool converting = converter && converter->busy();
  const bool scanner = app_state.scanner_commands_enabled() && !converting;
  main->command(cmd::FileOpen)->setEnabled(!converting);
  main->command(cmd::Acquire)->setEnabled(scanner);
  main->command(cmd::SelectSource)->setEnabled(scanner);
  // The check mark is the reverse of show_scanner_ui: checked means no scanner window. setChecked
  // does not emit triggered, so this does not run on_quick_load again.
  main->command(cmd::QuickLoad)->setChecked(!app_state.show_scanner_ui);
}

void CNefoeditApp::start_scanner() {
  // The scanner probe: without a scanner interface Acquire and Select
  // Source stay disabled for the whole run.
  scan = new ScanController(main);
  connect(scan, &ScanController::available_changed, this, [this](bool available) {
    app_state.scanner_available = available;
    update_command_states();
  });
  connect(scan, &ScanController::busy_changed, this, &CNefoeditApp::update_command_states);
  // Each image becomes a document, one after another (the converter keeps
  // them in order and waits while the scanning window is up).
  connect(scan, &ScanController::image_scanned, this,
          [this](const QByteArray& bitmap) { converter->queue_bitmap(bitmap); });
  // Started after the connections are made, so that a signal sent during start() is not missed.
  scan->start();
}

void CNefoeditApp::on_acquire() {
  // update_command_states does not itself look at slide_show_active, so the handler tests it here.
  if (app_state.slide_show_active || !app_state.scanner_commands_enabled() || !scan) return;
  scan->acquire(app_state.show_scanner_ui);
}

void CNefoeditApp::on_select_source() {
  if (app_state.slide_show_active || !app_state.scanner_commands_enabled() || !scan) return;
  scan->select_source();
}

// Skipped when the environment variable is set, whatever its value, and on the offscreen platform.
void CNefoeditApp::show_splash() {
  if (qEnvironmentVariableIsSet(kNoSplashVariable) ||
      QGuiApplication::platformName() == QLatin1String("offscreen"))
    return;
  QPixmap picture(360, 220);
  picture.fill(QColor(245, 247, 252));
  {
    // The painter lives in its own block because painting must have ended before the pixmap is
    // handed to the splash screen.
    QPainter p(&picture);
    p.drawPixmap(116, 46, program_picture(128));
    p.setPen(QColor(30, 90, 200));
    // A one-pixel outline is drawn one pixel past the rectangle's width and height, so the 360 by
    // 220 picture needs a 359 by 219 rectangle to show its right and bottom edges.
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  }
  auto* splash = new QSplashScreen(picture);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  // With the splash as receiver, the timer does nothing if the splash has been deleted before
  // then.
  QTimer::singleShot(kSplashMilliseconds, splash, &QWidget::close);
}

QString CNefoeditApp::program_dir() const {
  return program_folder.isEmpty() ? QCoreApplication::applicationDirPath() : program_folder;
}

void CNefoeditApp::show_error(const QString& text, const QString& details) {
  // Above the full-screen window while a slide show runs.
  QWidget* owner = SlideShow::active_window() ? SlideShow::active_window() : main;
  QMessageBox box(QMessageBox::Critical, "Nefo Error", text, QMessageBox::Ok, owner);
  box.setObjectName("nefo_error");
  box.setInformativeText(details);
  // Comes after setInformativeText, since the label it widens does not exist until there is such
  // text.
  widen_details(box);
  box.exec();
}

// Finds the label by the object name Qt gives it and makes it at least 60 average characters wide.
// If there is no such label the box keeps its usual width.
void widen_details(QMessageBox& box) {
  if (auto* details = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
    details->setMinimumWidth(details->fontMetrics().averageCharWidth() * 60);
}

// For callers without access to the application object. Before it exists or after it has gone, the
// message goes to standard error in the local encoding.
void show_error(const QString& text, const QString& details) {
  if (CNefoeditApp* app = CNefoeditApp::instance())
    app->show_error(text, details);
  else if (details.isEmpty())
    std::fprintf(stderr, "Nefo Error: %s\n", text.toLocal8Bit().constData());
  else
    std::fprintf(stderr, "Nefo Error: %s\n%s\n", text.toLocal8Bit().constData(),
                 details.toLocal8Bit().constData());
}

// Compares canonical paths, so a link and its target count as the same document. A file that does
// not exist has an empty canonical path; absolute paths are compared then, as otherwise two
// different missing files would both be empty and match.
CChildFrame* CNefoeditApp::find_document_window(const QString& path) const {
  const QFileInfo wanted(path);
  const QString canonical = wanted.canonicalFilePath();
  for (QMdiSubWindow* window : main->mdi_area()->subWindowList()) {
    auto* frame = qobject_cast<CChildFrame*>(window);
    if (!frame) continue;
    const QFileInfo open(frame->document()->GetPathName());
    if (!canonical.isEmpty() ? open.canonicalFilePath() == canonical
                             : open.absoluteFilePath() == wanted.absoluteFilePath())
      return frame;
  }
  return nullptr;
}

// Returns true if the document now has a window, including one it had before. In that case the
// window is just brought forward, and neither the recent list nor the stored folder changes.
bool CNefoeditApp::open_document(const QString& given_path) {
  const QString path = QFileInfo(given_path).absoluteFilePath();
  if (CChildFrame* open = find_document_window(path)) {
    if (open->isMinimized()) open->showNormal();
    main->mdi_area()->setActiveSubWindow(open);
    return true;
  }

  auto* doc = new CNefoeditDoc;
  if (!doc->OnOpenDocument(path)) {
    // No window owns the document yet, so it is deleted here.
    delete doc;
    return false;
  }
  program_settings().setValue(kOpenFolderKey, QFileInfo(path).absolutePath());

  // From here the frame owns doc and deletes it with itself; the code below must not.
  add_document_window(doc);

  // The recent-file list takes the file once its first page shows, and
  // follows Save As; a file whose first page fails leaves no window.
  connect(doc, &CNefoeditDoc::path_changed, this, [this, doc] { remember(doc->GetPathName()); });
  // If the first page is already there, waiting for page_loaded could mean the file is never
  // recorded. Otherwise the first such signal records it, and the single-shot connection keeps
  // later ones from moving the file up the list again.
  if (doc->page_ready())
    remember(path);
  else
    connect(
        doc, &CNefoeditDoc::page_loaded, this, [this, doc] { remember(doc->GetPathName()); },
        Qt::SingleShotConnection);
  // The handler connected in add_document_window runs first, but it only queues the window's
  // close, so doc still exists here and can give its path.
  connect(doc, &CNefoeditDoc::open_failed, this, [this, doc] { forget(doc->GetPathName()); });
  return true;
}

void CNefoeditApp::add_document_window(CNefoeditDoc* doc) {
  auto* view = new CNefoeditView(doc);
  auto* frame = new CChildFrame(doc, view);
  // Read before the new window is added, while the earlier one is still the active window.
  QMdiSubWindow* previous = main->mdi_area()->activeSubWindow();
  main->mdi_area()->addSubWindow(frame);
  arrangement::show_new_window(main->mdi_area(), frame, previous);
  // A document whose first page fails leaves no window.
  connect(doc, &CNefoeditDoc::open_failed, frame,
          [frame] { QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection); });
}

// Shows the stream left in app_state by a conversion. Returns false when there is none or when the
// document cannot be made from it.
bool CNefoeditApp::new_document_from_conversion() {
  if (!app_state.converted_stream) return false;
  QString title, path;
  const std::string source = static_cast<const char*>(app_state.converted_source_name);
  if (!source.empty()) {
    const ConvertedName name = converted_name(source);
    title = from_local(name.title);
    path = from_local(name.path);
    // The name serves one conversion only; left in place, a later one without a source file would
    // get this title as well.
    app_state.converted_source_name = GString();
  } else {
    // The counter goes up before it is used and stays up if OnNewDocument fails, so a number may
    // be skipped but is not given twice.
    title = path = QString::fromStdString(untitled_name(++untitled_documents));
  }
  auto* doc = new CNefoeditDoc;
  if (!doc->OnNewDocument(*app_state.converted_stream, title, path)) {
    delete doc;
    return false;
  }
  add_document_window(doc);
  return true;
}

// Updates the list, then its stored copy, then the menu, which is filled from the list. forget
// follows the same order.
void CNefoeditApp::remember(const QString& path) {
  recent.add(to_local(path));
  save_recent_files();
  refresh_recent_menu();
}

void CNefoeditApp::forget(const QString& path) {
  recent.remove(to_local(path));
  save_recent_files();
  refresh_recent_menu();
}

// On Cancel it returns false and leaves path and chosen_filter untouched. Filter numbers count
// from 0 in the order of open_filters(), with the all-files filter one past its last entry.
bool CNefoeditApp::open_file_dialog(QString& path, int initial_filter, int& chosen_filter) {
  QStringList filters;
  for (const FileFilter& filter : open_filters())
    filters << QString::fromUtf8(to_toolkit_filter(filter));

  QFileDialog dialog(main, "Open");
  dialog.setObjectName("open_dialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(kOpenDefaultExtension);
  filters << kAllFilesFilter;
  dialog.setNameFilters(filters);
  if (initial_filter >= 0 && initial_filter < filters.size())
    dialog.selectNameFilter(filters[initial_filter]);
  // The folder of the last file opened.
  const QString folder = program_settings().value(kOpenFolderKey).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;

  path = dialog.selectedFiles().first();
  // Stored as soon as a file is chosen, so the next dialog starts there even if the file is then
  // converted or fails to open.
  program_settings().setValue(kOpenFolderKey, QFileInfo(path).absolutePath());
  const int index = filters.indexOf(dialog.selectedNameFilter());
  // A filter text not found in the list gives -1, and the initial filter is reported instead.
  chosen_filter = index >= 0 ? index : initial_filter;
  return true;
}

// Refuses only content classed as Other and reports that itself, so a false result has already
// been shown to the user.
bool CNefoeditApp::check_image(const QString& path) {
  if (file_content(path) != failure_text::Content::Other) return true;
  show_error(failure_text::kNotADocumentOrImage,
             QString::fromStdString(
                 failure_text::file_line(QDir::toNativeSeparators(path).toStdString())));
  return false;
}

// The image is named by path, so the bitmap argument stays empty; scanned images go through
// queue_bitmap instead. Any outcome other than Converted counts as failure.
bool CNefoeditApp::convert_file(const QString& path, ByteStream& out, DocumentType type) {
  // The Open sequence has checked that the file is an image (check_image).
  return converter->compress(path, QByteArray(), type, out) == ImageConversion::Outcome::Converted;
}

void CNefoeditApp::on_file_open() {
  run_open_command_on({});
}

// Runs the whole open sequence per file, in the order of the list; an exception handled for one
// does not stop the next.
void CNefoeditApp::open_dropped_files(const QStringList& paths) {
  for (const QString& path : paths) run_open_command_on(path);
}

// Supplies the steps that run_open_command calls as it needs them; nothing but the repaint happens
// here before that. An empty path means the user is asked with the dialog, and a cancelled dialog
// answers nullopt.
void CNefoeditApp::run_open_command_on(const QString& given) {
  OpenCommandSteps steps;
  steps.ask_path = [this, given](int initial, int& chosen) -> std::optional<std::string> {
    // A dropped file takes the place of the dialog's answer.
    if (!given.isEmpty()) return to_local(given);
    QString path;
    if (!open_file_dialog(path, initial, chosen)) return std::nullopt;
    return to_local(path);
  };
  steps.open_document = [this](const std::string& path) { return open_document(from_local(path)); };
  steps.new_stream = []() -> std::unique_ptr<ByteStream> {
    return std::make_unique<MemoryByteStream>();
  };
  steps.check_image = [this](const std::string& path) { return check_image(from_local(path)); };
  // The type parameter is left unnamed because the dialog writes the choice to app_state.doc_type
  // itself when OK is pressed.
  steps.ask_document_type = [this](DocumentType&) {
    CDocTypeDlg dialog(app_state, main);
    return dialog.exec() == QDialog::Accepted;
  };
  steps.convert_file = [this](const std::string& path, ByteStream& out, DocumentType type) {
    return convert_file(from_local(path), out, type);
  };
  steps.new_document_from_conversion = [this] { new_document_from_conversion(); };
  try {
    if (main) main->repaint();
    run_open_command(app_state, steps);
  } catch (const GException& e) {
    show_error(QString::fromUtf8(e.get_message()));
  }
}

void CNefoeditApp::on_help_topics() {
  if (app_state.slide_show_active) return;
  // Beside the program in the build, under share/orvex once installed.
  QString manual = QDir(program_dir()).filePath("HTMLhelp/contents.html");
  const QString installed = QDir(program_dir()).filePath("../share/orvex/HTMLhelp/contents.html");
  // The installed place is used only when the first one has no manual. If neither has it, manual
  // keeps the first path.
  if (!QFileInfo::exists(manual) && QFileInfo::exists(installed))
    manual = QDir::cleanPath(installed);
  const QUrl url = QUrl::fromLocalFile(manual);
  if (!QFileInfo::exists(manual)) {
    QMessageBox box(QMessageBox::Question, "Help Error", kHelpErrorText,
                    QMessageBox::Yes | QMessageBox::No, main);
    box.setObjectName("help_error");
    // After Yes the browser is still given the address although the file was not found; the window
    // of our own is then ruled out by the second existence test below.
    if (box.exec() != QMessageBox::Yes) return;
  }
  // Without a browser the manual opens in a window of our own.
  if (!QDesktopServices::openUrl(url) && QFileInfo::exists(manual))
    HelpWindow::show_page(main, url);
}

void CNefoeditApp::on_app_about() {
  if (app_state.slide_show_active) return;
  CAboutDlg about(main);
  about.exec();
}

void CNefoeditApp::on_quick_load() {
  if (app_state.slide_show_active) {
    // The click has already flipped the action's check mark, so during a slide show it is set back
    // to match the unchanged setting.
    update_command_states();
    return;
  }
  app_state.show_scanner_ui = !app_state.show_scanner_ui;
  update_command_states();
}

void CNefoeditApp::on_preferences() {
  if (app_state.slide_show_active) return;
  run_preferences_command(main);
}

void CNefoeditApp::on_compression_preferences() {
  if (app_state.slide_show_active) return;
  CDocTypeDlg dialog(app_state, main);
  dialog.exec();
}

void CNefoeditApp::on_recent_file(int index) {
  if (index < 0 || index >= recent.size()) return;
  // Copied: opening reorders the list.
  const std::string path = recent.entries()[index];
  // During a slide show the first test ends the line: the file is neither opened nor dropped from
  // the list.
  if (app_state.slide_show_active || open_document(from_local(path))) return;
  // An entry that no longer opens leaves the list.
  forget(from_local(path));
}

void CNefoeditApp::refresh_recent_menu() {
  QStringList paths;
  for (const std::string& p : recent.entries()) paths << from_local(p);
  main->set_recent_files(paths);
}

void CNefoeditApp::load_recent_files() {
  QSettings settings = program_settings();
  settings.beginGroup("Recent File List");
  std::vector<std::string> paths;
  // Keys count from 1 and empty ones are passed over, so with File1 and File3 stored the list gets
  // two entries in that order.
  for (int i = 1; i <= recent.max_size(); ++i) {
    const QString path = settings.value(QString("File%1").arg(i)).toString();
    if (!path.isEmpty()) paths.push_back(to_local(path));
  }
  recent.assign(paths);
}

void CNefoeditApp::save_recent_files() const {
  QSettings settings = program_settings();
  settings.beginGroup("Recent File List");
  // Entry 0 is stored as File1. Keys past the end of the list are removed; after a list of three
  // shrinks to two, File3 would otherwise bring the old entry back at the next start.
  for (int i = 0; i < recent.max_size(); ++i) {
    const QString key = QString("File%1").arg(i + 1);
    if (i < recent.size())
      settings.setValue(key, from_local(recent.entries()[i]));
    else
      settings.remove(key);
  }
}
