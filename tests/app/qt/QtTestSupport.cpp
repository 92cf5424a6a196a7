/*
 * Lets tests answer modal windows from inside the windows' own event loops, and supplies them with
 * settings folders, small files and reference renders. A command that opens a modal window blocks,
 * so a handler is registered first; a timer then polls for the window, runs the handler and closes
 * whatever is left open. The watchers share a count, a list of timers and a set of windows already
 * taken. Afterwards all_modals_handled tells whether any watcher was still waiting, and clears
 * them for the next test.
 */
#include "QtTestSupport.h"

#include "ProgressWindowSupport.h"

#include "CNefoeditApp.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <memory>
#include <set>

// Has to run before the QApplication is created, which is when Qt picks its platform plugin.
void orvex_test_environment() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv(CNefoeditApp::kNoSplashVariable, "1");
}

void use_settings_folder(const QString& folder) {
  QSettings::setDefaultFormat(QSettings::IniFormat);
  // Both formats and both scopes are redirected, so that system-wide settings do not show through
  // as fallbacks. QSettings objects that already exist keep their old paths.
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, folder);
}

namespace {
int pending_handlers = 0;
QList<QPointer<QTimer>> pending_timers;
// Windows already given to a handler, so that a second watcher waits for the next window instead
// of taking the same one.
std::set<const QWidget*>& handled_widgets() {
  static std::set<const QWidget*> widgets;
  return widgets;
}
} // namespace

namespace {
// The conversion's progress window comes and goes by itself; only
// when_progress_window handlers take it.
bool is_progress_window(const QWidget* modal) {
  return modal->objectName() == QLatin1String("conversion_progress");
}
void watch_modal(std::function<void(QWidget*)> handler, int timeout_ms, bool progress);
} // namespace

void when_modal(std::function<void(QWidget*)> handler, int timeout_ms) {
  watch_modal(std::move(handler), timeout_ms, false);
}

void when_progress_window(std::function<void(QWidget*)> handler, int timeout_ms) {
  watch_modal(std::move(handler), timeout_ms, true);
}

namespace {
void watch_modal(std::function<void(QWidget*)> handler, int timeout_ms, bool progress) {
  ++pending_handlers;
  auto* timer = new QTimer;
  pending_timers.append(timer);
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, handler, waited, timeout_ms, progress] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && !handled_widgets().count(modal) &&
        is_progress_window(modal) == progress) {
      timer->stop();
      timer->deleteLater();
      handled_widgets().insert(modal);
      // A later window may get the same address, so the entry must go when this one is destroyed.
      QObject::connect(modal, &QObject::destroyed, [modal] { handled_widgets().erase(modal); });
      // Counted as handled before the handler runs, since the handler may itself run an event loop
      // or close the window.
      --pending_handlers;
      // The handler may delete the window; the guard then turns null and the closing step is
      // skipped.
      QPointer<QWidget> guard(modal);
      handler(modal);
      // A handler that failed half way must not leave the test blocked.
      if (guard && guard->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
          dialog->reject();
        else
          guard->close();
      }
      return;
    }
    *waited += timer->interval();
    // Time is counted in ticks of 10 ms, so 30000 ms means about 3000 ticks and can last longer if
    // the event loop is busy.
    if (*waited > timeout_ms) {
      timer->stop();
      timer->deleteLater();
      --pending_handlers;
      QTest::qFail("no modal window appeared", __FILE__, __LINE__);
    }
  });
  timer->start(10);
}
} // namespace

void choose_file(QFileDialog* dialog, const QString& path) {
  const QFileInfo info(path);
  dialog->setDirectory(info.absolutePath());
  if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(info.fileName());
  // The dialog may take the directory and name in late, so this waits until it reports exactly
  // this path.
  QVERIFY(QTest::qWaitFor([&] { return dialog->selectedFiles() == QStringList{path}; }, 3000));
}

bool all_modals_handled() {
  const bool all = pending_handlers == 0;
  // Stopped at once: a watcher left over must not take the next test's
  // window before its deferred deletion runs.
  for (const QPointer<QTimer>& timer : pending_timers)
    if (timer) {
      timer->stop();
      timer->deleteLater();
    }
  pending_timers.clear();
  pending_handlers = 0;
  return all;
}

QByteArray be32(quint32 value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
  return bytes;
}

QByteArray iff_chunk(const char* id, const QByteArray& data) {
  QByteArray chunk = QByteArray(id) + be32(data.size()) + data;
  // The padding byte is added after the length has been written and is not counted in it: 5 bytes
  // of data give a length of 5 and one zero after them.
  if (data.size() % 2) chunk += '\0';
  return chunk;
}

QByteArray small_nefo_file() {
  // The explicit length is needed because the zero bytes would otherwise end the string early.
  const QByteArray info = iff_chunk("INFO", QByteArray("\x00\x64\x00\xc8\x18\x00\x2c\x01", 8));
  const QByteArray text = iff_chunk("ANTa", "(background #ffffff)");
  return "ZANT" + iff_chunk("FORM", "NEFO" + info + text);
}

QByteArray blank_page(int width, int height, const QByteArray& annotation) {
  // Width in the upper 16 bits, height in the lower: 400 by 300 gives 0x0190012C.
  const QByteArray size = be32((quint32(width) << 16) | quint32(height & 0xffff));
  const QByteArray info = size + QByteArray("\x15\x00\x2c\x01\x16\x00", 6);
  return iff_chunk("FORM", "NEFO" + iff_chunk("INFO", info) + iff_chunk("ANTa", annotation));
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString conformance(const char* name) {
  return QString(ORVEX_CONFORMANCE_DIR) + "/" + name;
}

#ifdef NEFO_TOOL_PATH
QImage nefo_render(const QStringList& arguments, const QString& out) {
  QProcess tool;
  tool.start(NEFO_TOOL_PATH, QStringList{"render"} + arguments + QStringList{"-o", out});
  // A tool that does not start, crashes, takes over 60 seconds or returns an error gives a null
  // image, which callers have to check.
  if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
      tool.exitCode() != 0)
    return {};
  return QImage(out).convertToFormat(QImage::Format_RGB32);
}
#endif
