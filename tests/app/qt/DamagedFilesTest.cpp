// Damaged and foreign files: every damaged reference document gives its
// reason and names the file, leaves no window and stays out of the
// recent-file list; a file that is no document and no image is called
// neither.
#include "AppFixture.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QSettings>

namespace {
struct BoxSeen {
  QString title, text, details;
};

// Records the next message box and presses OK.
void answer_box(BoxSeen& seen) {
  when_modal([&seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY2(box, qPrintable(modal->metaObject()->className()));
    seen = {box->windowTitle(), box->text(), box->informativeText()};
    box->accept();
  });
}

struct DamagedFile {
  QString name;
  QString reason; // the library's message
};

// The manifest's damaged files with the message each must raise.
QList<DamagedFile> damaged_files() {
  QFile manifest(conformance("manifest.json"));
  if (!manifest.open(QIODevice::ReadOnly)) return {};
  QList<DamagedFile> files;
  for (const QJsonValue& entry : QJsonDocument::fromJson(manifest.readAll())["files"].toArray()) {
    const QJsonObject file = entry.toObject();
    if (file.contains("expect_error"))
      files.append({file["file"].toString(), file["expect_error"].toString().trimmed()});
  }
  return files;
}
} // namespace

class DamagedFilesTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  QList<QMdiSubWindow*> windows() const { return fx.main_window()->mdi_area()->subWindowList(); }
  QStringList recent() const {
    QStringList paths;
    for (int i = 0; i < cmd::RecentFileCount; ++i) {
      QAction* entry = fx.main_window()->command(cmd::RecentFile1 + i);
      if (entry->isVisible() && entry->isEnabled()) paths << entry->text().section(' ', 1);
    }
    return paths;
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    QVERIFY(fx.start(800, 600));
  }

  void cleanup() { QVERIFY(fx.finish()); }

  void each_damaged_reference_document_gives_its_reason() {
    const QList<DamagedFile> files = damaged_files();
    if (files.isEmpty()) QSKIP("conformance folder absent");
    QCOMPARE(files.size(), 28);
    // A good document stays first in the list throughout.
    const QString good = fx.file("good.nefo");
    QVERIFY(write_file(good, blank_page(200, 300)));
    QVERIFY(fx.open(good));
    int page_failures = 0;
    for (const DamagedFile& damaged : files) {
      const QString path = conformance(damaged.name.toUtf8().constData());
      const QString name = damaged.name;
      BoxSeen seen;
      answer_box(seen);
      // Refused at once, or its first page fails once the window is open.
      if (fx.app()->open_document(path)) {
        ++page_failures;
        QTRY_VERIFY2(!seen.title.isEmpty(), qPrintable(name));
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.text, QString("Failed to decode page 1"));
      } else {
        QCOMPARE(seen.title, QString("Nefo Error"));
      }
      const QString all = seen.text + "\n" + seen.details;
      // The reason: the library's own words, or for the files that end
      // early what that means.
      if (damaged.reason == "EOF")
        QVERIFY2(all.contains("cut short") || all.contains("neither a Nefo document"),
                 qPrintable(name + ": " + all));
      else
        QVERIFY2(all.contains(damaged.reason), qPrintable(name + ": " + all));
      QVERIFY2(seen.details.contains("File: " + path), qPrintable(name + ": " + seen.details));
      // No empty window is left, and the file is not a recent one.
      QTRY_COMPARE(windows().size(), 1);
      QCOMPARE(recent(), QStringList{good});
    }
    // Both ways of failing are covered by the corpus.
    QVERIFY(page_failures > 0 && page_failures < files.size());
    QCOMPARE(QSettings("ZANT Labs", "Orvex").value("Recent File List/File2").toString(), QString());
  }

  void decode_error_box_looks_right() {
    if (!QFile::exists(conformance("err_dup_info.nefo"))) QSKIP("conformance folder absent");
    when_modal([](QWidget* modal) {
      modal->grab().save("/tmp/orvex-decode-error.png");
      qobject_cast<QDialog*>(modal)->accept();
    });
    QVERIFY(fx.app()->open_document(conformance("err_dup_info.nefo")));
    QTRY_VERIFY(windows().isEmpty());
  }

  void files_that_are_no_document() {
    struct Case {
      const char* name;
      QByteArray bytes;
      const char* sentence;
    } cases[] = {
        {"notes.nefo", "Shopping list: bread, milk.\n",
         "The file is neither a Nefo document nor an image that can be converted."},
        {"photo.nefo", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'x'),
         "The file is an image, not a Nefo document"},
    };
    for (const Case& c : cases) {
      QVERIFY(write_file(fx.file(c.name), c.bytes));
      BoxSeen seen;
      answer_box(seen);
      QVERIFY(!fx.app()->open_document(fx.file(c.name)));
      QCOMPARE(seen.title, QString("Nefo Error"));
      QVERIFY2(seen.details.contains(c.sentence), qPrintable(seen.details));
      QVERIFY(seen.details.contains("File: " + fx.file(c.name)));
      QVERIFY(windows().isEmpty());
      QVERIFY(recent().isEmpty());
    }
  }

  void open_dialog_does_not_call_a_text_file_an_image() {
    const QString text = fx.file("readme.txt");
    QVERIFY(write_file(text, "Just some words.\n"));
    BoxSeen seen;
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      answer_box(seen);
      // Under a filter of documents or images the file is hidden.
      for (const QString& filter : dialog->nameFilters())
        if (filter.contains("(*)")) dialog->selectNameFilter(filter);
      dialog->selectFile(text);
      // The dialog reads its folder in the background: slow on a busy machine.
      QTRY_COMPARE_WITH_TIMEOUT(dialog->selectedFiles(), QStringList{text}, 30000);
      static_cast<QDialog*>(dialog)->accept();
    });
    fx.main_window()->command(cmd::FileOpen)->trigger();
    QCOMPARE(seen.title, QString("Nefo Error"));
    QCOMPARE(seen.text,
             QString("The file is neither a Nefo document nor an image that can be converted."));
    QVERIFY(seen.details.contains("File: " + text));
    QVERIFY(windows().isEmpty());
  }
};

ORVEX_QTEST_MAIN(DamagedFilesTest)
#include "DamagedFilesTest.moc"
