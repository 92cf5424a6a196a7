// Files dropped on the main window and several files on the command line.
#include "AppFixture.h"
#include "QtTestSupport.h"

#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "FileDrop.h"

#include <QDialog>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace {

// What a modal window was, before it was closed.
struct ModalSeen {
  // The text is filled in for message boxes only. An empty title means that no window has come up
  // yet, which the tests with deferred opening wait on.
  QString name, title, text;
};

// Must be called before the step that opens the window. The handler keeps a reference to seen,
// which therefore has to live until the window has been answered.
void close_next_modal(ModalSeen& seen) {
  when_modal([&seen](QWidget* modal) {
    seen.name = modal->objectName();
    seen.title = modal->windowTitle();
    // Asked first because a message box is a dialog as well; the other way round it would be
    // rejected and its text lost.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen.text = box->text();
      box->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
}

} // namespace

// The files are written once and shared by the tests. init() only creates the program; each test
// calls InitInstance itself, since the list of files given there is part of what is tested.
class FileDropTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  QStringList window_titles() const {
    QStringList titles;
    for (QMdiSubWindow* w : fx.main_window()->mdi_area()->subWindowList())
      titles << w->windowTitle();
    // Sorted, so the comparisons do not depend on the order in which the windows were opened.
    titles.sort();
    return titles;
  }

  // Drags `data` over the main window and drops it there; whether the
  // window took the drag.
  bool drop(const QMimeData& data) {
    // The events are sent straight to the window and handled before sendEvent returns, without a
    // real drag. They only borrow the data, which stays the caller's.
    QWidget* target = fx.main_window();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a window that refuses the enter event gets no drop.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    // Move is offered too, but the window must settle on copy: after a move the source of the drag
    // may delete the files.
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
  }

  // The caller owns the result.
  static QMimeData* files(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
  }

private slots:
  void initTestCase() {
    QVERIFY(fx.use_temporary_folders());
    QVERIFY(write_file(fx.file("one.nefo"), small_nefo_file()));
    QVERIFY(write_file(fx.file("two.nef"), small_nefo_file()));
    // The INFO chunk announces 1000 bytes but none follow, so it runs past the end of the FORM
    // around it.
    QVERIFY(write_file(fx.file("damaged.nefo"),
                       iff_chunk("FORM", "NEFO" + QByteArray("INFO") + be32(1000))));
    // A grey image of 4 x 4 pixels, one byte each, hence 16 bytes after the header.
    QVERIFY(write_file(fx.file("scan.pgm"), "P5\n4 4\n255\n" + QByteArray(16, '\x20')));
  }

  void init() {
    AppFixture::clear_settings();
    fx.create();
  }
  void cleanup() { QVERIFY(fx.finish()); }

  void command_line_opens_every_file_in_a_window_of_its_own() {
    QVERIFY(fx.app()->InitInstance({fx.file("one.nefo"), fx.file("two.nef")}));
    QCOMPARE(window_titles(), (QStringList{"one.nefo", "two.nef"}));
  }

  void a_file_that_fails_is_reported_and_the_others_open() {
    ModalSeen seen;
    close_next_modal(seen);
    // One file that opens is enough for the start to succeed.
    QVERIFY(fx.app()->InitInstance({fx.file("absent.nefo"), fx.file("two.nef")}));
    QCOMPARE(seen.title, QString("Nefo Error"));
    QVERIFY2(seen.text.contains("absent.nefo"), qPrintable(seen.text));
    QCOMPARE(window_titles(), QStringList{"two.nef"});
  }

  void start_up_ends_when_no_file_opens() {
    ModalSeen first, second;
    // Both are queued ahead because both boxes come up inside the one InitInstance call: first for
    // the absent file, then for the image, which is refused here and not converted.
    close_next_modal(first);
    close_next_modal(second);
    QVERIFY(!fx.app()->InitInstance({fx.file("absent.nefo"), fx.file("scan.pgm")}));
    QCOMPARE(second.text, QString("Open non Nefo files using Orvex menu"));
    QVERIFY(window_titles().isEmpty());
  }

  void dropped_documents_open() {
    // Starting with no files succeeds, unlike starting with files of which none opens.
    QVERIFY(fx.app()->InitInstance({}));
    std::unique_ptr<QMimeData> data(files({fx.file("one.nefo"), fx.file("two.nef")}));
    QVERIFY(drop(*data));
    // They open once the drop has ended.
    QTRY_COMPARE(window_titles(), (QStringList{"one.nefo", "two.nef"}));
  }

  void a_damaged_dropped_document_is_reported_like_open_reports_it() {
    QVERIFY(fx.app()->InitInstance({}));
    ModalSeen seen;
    close_next_modal(seen);
    std::unique_ptr<QMimeData> data(files({fx.file("damaged.nefo")}));
    QVERIFY(drop(*data));
    // The drop itself is accepted and the damage shows only when the file is opened afterwards, so
    // the box is waited for.
    QTRY_COMPARE(seen.title, QString("Nefo Error"));
    QCOMPARE(seen.text, QString("Corrupted IFF file (Mangled chunk boundaries)"));
    QVERIFY(window_titles().isEmpty());
  }

  void a_dropped_image_goes_to_conversion_as_in_open() {
    QVERIFY(fx.app()->InitInstance({}));
    ModalSeen seen;
    close_next_modal(seen);
    std::unique_ptr<QMimeData> data(files({fx.file("scan.pgm")}));
    QVERIFY(drop(*data));
    QTRY_VERIFY(!seen.title.isEmpty());
    // Not the document path's refusal of a file that is not a document.
    QVERIFY2(seen.text != "Open non Nefo files using Orvex menu", qPrintable(seen.text));
  }

  void drags_without_local_files_are_refused() {
    QVERIFY(fx.app()->InitInstance({}));
    QMimeData text;
    text.setText("not a file");
    QVERIFY(!drop(text));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/page.nefo")});
    QVERIFY(!drop(remote));
    std::unique_ptr<QMimeData> folder(files({fx.files_folder()}));
    // A folder is a local path as well, yet it must be refused like the text and the web address.
    QVERIFY(!drop(*folder));
    QVERIFY(window_titles().isEmpty());
  }
};

ORVEX_QTEST_MAIN(FileDropTest)
#include "FileDropTest.moc"
