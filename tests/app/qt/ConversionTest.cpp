// Images into documents through Open: dialog 157, the progress window and its
// Cancel, the new unsaved document, failures, and Compression Preferences.
#include "AppFixture.h"
#include "ProgressWindowSupport.h"
#include "QtTestSupport.h"

#include "CDocTypeDlg.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "ConversionProgressDlg.h"
#include "ImageConversion.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>

namespace {

// Converts image files into documents through the Open command (57601) and checks the document, or
// that none is left after Cancel or a failure. The dialogs follow one another inside a single
// trigger: the file dialog, dialog 157 unless it is switched off, then the progress window or an
// error box. Handlers are therefore nested, the one for a dialog registering the next before it
// accepts its own. The slots share one fixture, which init starts on cleared settings and cleanup
// ends after taking away the worker hook.
QString input(const char* name) {
  return QFileInfo(QStringLiteral(ORVEX_CONFORMANCE_DIR "/../inputs/") + name).canonicalFilePath();
}

// Finds a button by its object name, "1" for OK and "2" for Cancel in dialog 157. The result is
// null when there is none, and callers here click it unchecked, so the name must exist.
QPushButton* button(QWidget* dialog, const char* name) {
  return dialog->findChild<QPushButton*>(name);
}

// Picks a document type in dialog 157 and presses OK.
void answer_type_dialog(int type_button) {
  // The number is captured by value, because the handler runs after this function has returned.
  when_modal([type_button](QWidget* modal) {
    auto* dialog = qobject_cast<CDocTypeDlg*>(modal);
    // On an unexpected dialog the message names its class, which shows where the chain of dialogs
    // went another way.
    QVERIFY2(dialog, qPrintable(modal->metaObject()->className()));
    dialog->findChild<QRadioButton*>(QString::number(type_button))->setChecked(true);
    button(dialog, "1")->click();
  });
}

} // namespace

// The private slots are the tests, and they share `fx`. Q_OBJECT in a .cpp needs the .moc included
// at the end.
class ConversionTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  QList<QMdiSubWindow*> windows() const { return fx.main_window()->mdi_area()->subWindowList(); }

  // Open with `path` chosen in the file dialog; `then` registers the
  // handlers of what follows the file dialog.
  void open_image(const QString& path, const std::function<void()>& then) {
    when_modal([path, then](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY2(dialog, qPrintable(modal->metaObject()->className()));
      choose_file(dialog, path);
      // Must come before accept(): accepting lets Open go on to the next dialog, whose handler has
      // to be registered by then.
      then();
      // The cast reaches QDialog's public accept(), as the one of QFileDialog is protected.
      static_cast<QDialog*>(dialog)->accept();
    });
    // Tests look at the windows straight after this, so they rely on the command returning when
    // the conversion has ended.
    fx.main_window()->command(57601)->trigger();
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }
  void init() {
    // Before the start, so that the application begins with its default type and with dialog 157
    // switched on.
    AppFixture::clear_settings();
    QVERIFY(fx.start(900, 700));
  }
  void cleanup() {
    // Comes first, because a check that fails in the Cancel test leaves it early, with a hook
    // still set that refers to that test's local semaphore.
    ImageConversion::set_worker_start_hook(nullptr);
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  void open_converts_each_format_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type_button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("absent");
    // A small image's colour page is coded at twice its resolution (the same
    // size on paper), so that small print keeps its shapes in the mask.
    const QStringList colour = {"Sjbz", "FG44", "BG44"};
    // The picture is 512 x 480, so as a colour document the page is 1024 x 960; the photo row
    // below keeps 512 x 480.
    QTest::newRow("BMP, colour document")
        << "formats/derived_bmp__fruits-v5-24.bmp" << CDocTypeDlg::kColor
        << "derived_bmp__fruits-v5-24" << 1024 << 960 << colour << QStringList{};
    QTest::newRow("PNM, photo") << "formats/derived_pnm__fruits-maxval15.pgm" << CDocTypeDlg::kPhoto
                                << "derived_pnm__fruits-maxval15" << 512 << 480
                                << QStringList{"BG44"} << QStringList{"Sjbz"};
    // Black and white keeps the picture's own size and gives a page of the mask alone, without
    // background or foreground colour chunks.
    QTest::newRow("GIF, black and white")
        << "formats/derived_gif__ccitt1-bilevel.gif" << CDocTypeDlg::kBlackAndWhite
        << "derived_gif__ccitt1-bilevel" << 1728 << 2376 << QStringList{"Sjbz"}
        << QStringList{"BG44", "FG44"};
    QTest::newRow("JPEG, colour document")
        << "formats/derived_jpeg__fruits-444.jpg" << CDocTypeDlg::kColor
        << "derived_jpeg__fruits-444" << 1024 << 960 << colour << QStringList{};
    QTest::newRow("TIFF, black and white")
        << "formats/derived_tiff__ccitt1-g4-lsb2msb.tif" << CDocTypeDlg::kBlackAndWhite
        << "derived_tiff__ccitt1-g4-lsb2msb" << 1728 << 2376 << QStringList{"Sjbz"}
        << QStringList{"BG44"};
  }

  void open_converts_each_format() {
    QFETCH(QString, file);
    QFETCH(int, type_button);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, absent);
    // Dialog 157 is answered from a handler registered while the file dialog is still open, just
    // before that one is accepted.
    open_image(input(qPrintable(file)), [type_button] { answer_type_dialog(type_button); });
    QCOMPARE(windows().size(), 1);
    QVERIFY(fx.wait_ready());
    CNefoeditDoc* doc = fx.doc();
    // The title is the file's name without folder and extension.
    QCOMPARE(doc->GetTitle(), title);
    QVERIFY(doc->IsModified()); // never saved
    QCOMPARE(doc->page()->get_width(), width);
    QCOMPARE(doc->page()->get_height(), height);
    for (const QString& chunk : chunks)
      QVERIFY2(doc->chunk_tree().contains(chunk), qPrintable(chunk));
    for (const QString& chunk : absent)
      QVERIFY2(!doc->chunk_tree().contains(chunk), qPrintable(chunk));
    QVERIFY(fx.main_window()->windowTitle().contains(title));
    // The image is no document file: the recent-file list keeps nothing.
    QVERIFY(!fx.main_window()->command(57616)->isEnabled());
  }

  void cancel_in_type_dialog_leaves_no_document() {
    open_image(input("formats/derived_jpeg__fruits-444.jpg"), [] {
      when_modal([](QWidget* modal) {
        auto* dialog = qobject_cast<CDocTypeDlg*>(modal);
        QVERIFY(dialog);
        dialog->grab().save(QDir::temp().filePath("orvex-dialog-157.png"));
        // Button "2" is Cancel; the checks below expect neither a document nor a change to the
        // setting that shows this dialog.
        button(dialog, "2")->click();
      });
    });
    QVERIFY(windows().isEmpty());
    QVERIFY(fx.app()->state().show_type_dialog);
  }

  void cancel_in_progress_window_leaves_no_document() {
    // The worker waits until Cancel was pressed, so the window is surely up.
    QSemaphore cancelled;
    // The wait is limited to 10 seconds, so the worker goes on even if the progress window does
    // not appear and nothing releases the semaphore.
    ImageConversion::set_worker_start_hook([&cancelled] { cancelled.tryAcquire(1, 10000); });
    bool seen = false;
    open_image(input("formats/derived_bmp__fruits-v5-24.bmp"), [&] {
      when_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CDocTypeDlg*>(modal);
        QVERIFY(dialog);
        // Registered before OK is pressed in dialog 157, since OK starts the conversion and with
        // it the progress window.
        when_progress_window([&](QWidget* next) {
          auto* progress = qobject_cast<ConversionProgressDlg*>(next);
          QVERIFY2(progress, qPrintable(next->metaObject()->className()));
          seen = true;
          QCOMPARE(progress->windowTitle(), QString("Conversion to Nefo(tm) in Progress"));
          // The worker is still held in the hook, so the window must show its first text.
          QCOMPARE(progress->text()->text(), QString("Reading file..."));
          QCOMPARE(progress->bar()->maximum(), 100);
          QVERIFY(progress->isModal());
          // Open is disabled during a conversion, so a second one cannot be started from the menu
          // meanwhile.
          QVERIFY(!fx.main_window()->command(57601)->isEnabled());
          progress->grab().save(QDir::temp().filePath("orvex-progress-153.png"));
          progress->cancel_button()->click();
          // Released after the click, so that the worker goes on when the cancellation has already
          // been asked for.
          cancelled.release();
        });
        button(dialog, "1")->click();
      });
    });
    // Without this the test could pass with no progress window at all, as its checks stand inside
    // the handler.
    QVERIFY(seen);
    QVERIFY(windows().isEmpty());
    QVERIFY(fx.main_window()->command(57601)->isEnabled());
    // The next conversion waits for the cancelled one to stop, then works.
    ImageConversion::set_worker_start_hook(nullptr);
    open_image(input("formats/derived_pnm__fruits-maxval15.pgm"),
               [] { answer_type_dialog(CDocTypeDlg::kPhoto); });
    QCOMPARE(windows().size(), 1);
  }

  void failed_conversion_reports_why_and_leaves_no_document_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated JPEG") << "corrupt/hands-10bytes.jpg"
                                    << "";
    QTest::newRow("absurd BMP header") << "corrupt/bmp-huge-dims.bmp"
                                       << "";
  }

  void failed_conversion_reports_why_and_leaves_no_document() {
    QFETCH(QString, file);
    // Filled in by the message box's handler. Without a box they stay empty and the title check
    // fails.
    QString title, text, details;
    open_image(input(qPrintable(file)), [&] {
      when_modal([&](QWidget* modal) {
        QVERIFY(qobject_cast<CDocTypeDlg*>(modal));
        // Third in the chain: the file dialog, dialog 157, then the error box that the failed
        // conversion brings up.
        when_modal([&](QWidget* box) {
          auto* message = qobject_cast<QMessageBox*>(box);
          QVERIFY2(message, qPrintable(box->metaObject()->className()));
          title = message->windowTitle();
          text = message->text();
          details = message->informativeText();
          message->accept();
        });
        button(modal, "1")->click();
      });
    });
    QCOMPARE(title, QString("Nefo Error"));
    QVERIFY(!text.isEmpty());
    // The row holds a folder and a name, and the details need to contain just the name, as in
    // "hands-10bytes.jpg".
    QVERIFY2(details.contains(QFileInfo(file).fileName()), qPrintable(details));
    QVERIFY(windows().isEmpty());
    // Position 0 shows that the failed conversion did not leave the shared stream part of the way
    // through its output.
    QCOMPARE(fx.app()->state().converted_stream->tell(), 0);
  }

  void compression_preferences_sets_the_type_and_the_dialog_box() {
    // Dialog 157 alone: Photo and the box cleared.
    when_modal([](QWidget* modal) {
      auto* dialog = qobject_cast<CDocTypeDlg*>(modal);
      QVERIFY(dialog);
      QVERIFY(dialog->findChild<QRadioButton*>("1070")->isChecked()); // colour at start
      dialog->findChild<QRadioButton*>("1071")->setChecked(true);
      dialog->findChild<QCheckBox*>("1075")->setChecked(false);
      button(dialog, "1")->click();
    });
    // Command 32838 shows dialog 157 without an image, so OK stores the type and the box and
    // nothing else follows.
    fx.main_window()->command(32838)->trigger();
    QVERIFY(windows().isEmpty()); // no conversion follows
    QCOMPARE(fx.app()->state().doc_type, DocumentType::Photo);
    QVERIFY(!fx.app()->state().show_type_dialog);
    // Now Open converts at once, as a photo.
    open_image(input("formats/derived_jpeg__fruits-444.jpg"), [] {});
    QCOMPARE(windows().size(), 1);
    QVERIFY(fx.wait_ready());
    // A photo has the background layer without a mask, which proves that the stored type was used
    // and not the colour default.
    QVERIFY(!fx.doc()->chunk_tree().contains("Sjbz"));
    QVERIFY(fx.doc()->chunk_tree().contains("BG44"));
  }

  void two_conversions_keep_their_own_documents() {
    fx.app()->state().show_type_dialog = false;
    fx.app()->state().doc_type = DocumentType::BlackAndWhite;
    open_image(input("formats/derived_gif__ccitt1-bilevel.gif"), [] {});
    QVERIFY(fx.wait_ready());
    CNefoeditDoc* first = fx.doc();
    // Changed between the two conversions; the first document must not be affected by it.
    fx.app()->state().doc_type = DocumentType::Photo;
    open_image(input("formats/derived_jpeg__fruits-444.jpg"), [] {});
    QCOMPARE(windows().size(), 2);
    QVERIFY(fx.wait_ready());
    QVERIFY(fx.doc() != first);
    // The widths differ, 1728 against 512, so a document that took over the other's page would
    // show. The first is read while the second is active.
    QCOMPARE(first->page()->get_width(), 1728);
    QCOMPARE(fx.doc()->page()->get_width(), 512);
  }
};

ORVEX_QTEST_MAIN(ConversionTest)
#include "ConversionTest.moc"
