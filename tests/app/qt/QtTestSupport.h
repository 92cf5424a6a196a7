// Helpers for the application's Qt tests: an offscreen main, settings in a
// temporary folder, and answering modal dialogs from inside their loops.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <functional>

// Runs the test object under the offscreen platform without a splash window.
#define ORVEX_QTEST_MAIN(TestObject)                                                               \
  int main(int argc, char** argv) {                                                                \
    orvex_test_environment();                                                                      \
    QApplication app(argc, argv);                                                                  \
    TestObject test;                                                                               \
    return QTest::qExec(&test, argc, argv);                                                        \
  }

// Sets QT_QPA_PLATFORM=offscreen and the no-splash variable (before the
// QApplication exists).
void orvex_test_environment();

// Points every QSettings of the process at `folder`.
void use_settings_folder(const QString& folder);

// Calls `handler` once with the next modal widget that becomes active and was
// not handled before; the handler must close it. Fails the running test when
// none shows up within `timeout_ms` (generous: the first file dialog of a
// process can take seconds to appear on a busy machine).
void when_modal(std::function<void(QWidget*)> handler, int timeout_ms = 30000);

// Types the file name into a file dialog and waits until the dialog takes it
// (its folder listing loads in the background).
void choose_file(class QFileDialog* dialog, const QString& path);

// True when every handler given to when_modal has run; drops the ones that
// have not (call it in each test's cleanup).
bool all_modals_handled();

// Raw IFF helpers for test documents.
QByteArray be32(quint32 value);
QByteArray iff_chunk(const char* id, const QByteArray& data);
// A small FORM:NEFO with an INFO and an ANTa chunk, with the "ZANT" magic.
QByteArray small_nefo_file();
// A page of `width` x `height` pixels at 300 dpi with nothing on it but the
// annotation text `annotation`.
QByteArray blank_page(int width, int height,
                      const QByteArray& annotation = "(metadata (Author \"test\"))\n");
// Writes `bytes` to `path`; false on failure.
bool write_file(const QString& path, const QByteArray& bytes);

// The path of a reference document in the conformance folder.
QString conformance(const char* name);

// Runs `nefo render ARGUMENTS -o OUT` and returns the image it wrote as
// 32-bit RGB (null when the tool failed).
QImage nefo_render(const QStringList& arguments, const QString& out);
