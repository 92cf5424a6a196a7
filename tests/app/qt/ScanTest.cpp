// Scanning in the running application against the scanner interface's test
// device, configured through a folder of the test's own: the device list
// and Select Source, the options dialog and Quick Load, one page, a
// feeder's pages, Cancel, quitting during a scan, and the frame forms the
// device can send.
#include "AppFixture.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "ImageConversion.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "scan/ScanController.h"
#include "scan/ScanDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <cmath>

namespace {

// The test device's settings; `extra` lines override them.
QByteArray test_device_config(const QByteArray& extra) {
  // The tests count on these values: two devices give test:0 and test:1, and the options dialog
  // must open with Gray, 50 dpi and a right edge of 80.0. `extra` has to come last, because a
  // later line for the same key replaces the earlier one: "depth 1" after "depth 8" scans line
  // art.
  return "number_of_devices 2\n"
         "mode Gray\n"
         "depth 8\n"
         "resolution 50.0\n"
         "test-picture \"Grid\"\n"
         "br_x 80.0\n"
         "br_y 100.0\n" +
         extra;
}

// Reads this much slower than a real page: the scan lasts long enough to
// be cancelled while it runs.
const QByteArray kSlowReads = "read-limit true\n"
                              "read-limit-size 1024\n"
                              "read-delay true\n"
                              "read-delay-duration 20000\n";

// Stays all zero when the header could not be read, which matches none of the sizes and depths the
// tests expect.
struct Bitmap {
  int width = 0, height = 0, bits = 0;
};
// Reads width, height and bits per pixel from the BITMAPINFOHEADER at the start of a packed
// bitmap, at byte offsets 4, 8 and 14. Only the low byte of the bit count is read, which is enough
// for the depths 1, 8 and 24 compared here.
Bitmap header_of(const QByteArray& dib) {
  auto u32 = [&](int at) {
    // Little-endian, lowest byte first. The casts keep bytes of 128 and more from being
    // sign-extended: a width of 157 is stored as 9D 00 00 00, and where char is signed the 9D
    // would otherwise count as -99.
    return static_cast<int>(static_cast<unsigned char>(dib[at]) |
                            static_cast<unsigned char>(dib[at + 1]) << 8 |
                            static_cast<unsigned char>(dib[at + 2]) << 16 |
                            static_cast<unsigned char>(dib[at + 3]) << 24);
  };
  // Has to come before the first call of u32, which indexes the array without a check of its own.
  if (dib.size() < 40) return {};
  return {u32(4), u32(8), static_cast<unsigned char>(dib[14])};
}

} // namespace

// There is no init() slot that starts the application: the device configuration differs from test
// to test, so each test starts it itself, mostly through start(). Scans then run from the event
// loop, and the tests follow them with wait_idle() and wait_documents().
class ScanTest : public QObject {
  Q_OBJECT
  AppFixture fx;
  QString sane_folder;
  // The bitmaps in order of arrival since the last start(). They add up over several scans of one
  // run, so a second scan in the same test is images[1].
  QList<QByteArray> images;

  // Starts the application with the test device configured by `extra`;
  // every scanned image is recorded as well as converted.
  bool start(const QByteArray& extra = {}) {
    // A test may call start() more than once, so a running application is stopped first. The files
    // and the environment variable must be in place before fx.start(), since the new run looks for
    // its devices there.
    fx.stop();
    if (!write_file(sane_folder + "/dll.conf", "test\n") ||
        !write_file(sane_folder + "/test.conf", test_device_config(extra)))
      return false;
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane_folder));
    images.clear();
    if (!fx.start()) return false;
    fx.app()->state().show_type_dialog = false;
    // Connected before anything a test connects itself. Qt calls slots in the order of connection,
    // so a test's own slot already finds the new image in `images`.
    connect(fx.app()->scanner(), &ScanController::image_scanned, this,
            [this](const QByteArray& dib) { images << dib; });
    return true;
  }

  ScanController* scanner() const { return fx.app()->scanner(); }
  QAction* acquire() const { return fx.command(cmd::Acquire); }
  // Keeps the event loop turning until neither a scan nor a conversion runs; false on timeout. The
  // state is checked before the first wait, so with nothing running it returns true at once.
  bool wait_idle(int timeout_ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    // Both are needed: a scanned image still has to be converted after the scanner has finished
    // with it.
    while (scanner()->busy() || fx.app()->conversion()->busy()) {
      if (clock.elapsed() > timeout_ms) return false;
      QTest::qWait(10);
    }
    return true;
  }
  int documents() const { return fx.main_window()->mdi_area()->subWindowList().size(); }
  // Waits until `count` documents were made from the scanned images.
  bool wait_documents(int count, int timeout_ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (documents() < count && clock.elapsed() < timeout_ms) QTest::qWait(20);
    // Reaching `count` is not enough. The pause gives a surplus document time to appear, and the
    // exact comparison below then fails on it.
    QTest::qWait(50);
    return wait_idle() && documents() == count;
  }

  // Answers the options dialog with `source` and `mode` (kept when empty).
  void answer_options(const QString& source, const QString& mode, int dpi, bool grab = false) {
    // Captures by value, because the handler runs after answer_options() has returned and its
    // parameters are gone.
    when_modal([=](QWidget* modal) {
      auto* dialog = qobject_cast<ScanOptionsDialog*>(modal);
      QVERIFY(dialog);
      if (!source.isEmpty()) dialog->findChild<QComboBox*>("source")->setCurrentText(source);
      if (!mode.isEmpty()) dialog->findChild<QComboBox*>("mode")->setCurrentText(mode);
      // 0 leaves the resolution as the dialog shows it.
      if (dpi) dialog->findChild<QSpinBox*>("resolution")->setValue(dpi);
      if (grab) QVERIFY(dialog->grab().save("/tmp/orvex-scan-options.png"));
      dialog->accept();
    });
  }

private slots:
  void initTestCase() {
    QVERIFY(fx.use_temporary_folders());
    sane_folder = fx.file("sane");
    QVERIFY(QDir().mkpath(sane_folder));
  }
  void cleanup() {
    // A test may end with the application already stopped. Otherwise the wait comes first, so that
    // a conversion still running does not add a document after the changes were discarded.
    if (fx.app()) {
      wait_idle();
      fx.discard_changes();
    }
    QVERIFY(fx.finish());
  }

  void no_scanner_leaves_the_commands_disabled() {
    // dll.conf names the backends SANE loads, so an empty one yields no device. start() cannot be
    // used here, as it would write "test" into the file.
    QVERIFY(write_file(sane_folder + "/dll.conf", ""));
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane_folder));
    QVERIFY(fx.start());
    // A fixed wait, because the commands may also be disabled before the search ends: a QTRY check
    // would pass at its first look and prove nothing.
    QTest::qWait(300); // the device search has had time to end
    QVERIFY(!fx.command(cmd::Acquire)->isEnabled());
    QVERIFY(!fx.command(cmd::SelectSource)->isEnabled());
    QVERIFY(!scanner()->available());
  }

  void select_source_lists_the_devices_and_remembers_the_choice() {
    QVERIFY(start());
    QTRY_VERIFY(acquire()->isEnabled());
    QVERIFY(fx.command(cmd::SelectSource)->isEnabled());
    QStringList listed;
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<SelectSourceDialog*>(modal);
      QVERIFY(dialog);
      auto* list = dialog->findChild<QListWidget*>("sources");
      for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
      // The second row, so that the stored choice can be told from a mere default of the first
      // device.
      list->setCurrentRow(1);
      QVERIFY(dialog->grab().save("/tmp/orvex-select-source.png"));
      dialog->accept();
    });
    fx.command(cmd::SelectSource)->trigger();
    QTRY_VERIFY(!listed.isEmpty() && !scanner()->busy());
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed[0].contains("test:0") && listed[1].contains("test:1"),
             qPrintable(listed.join(", ")));
    QCOMPARE(ScanController::chosen_device(), QString("test:1"));
    // Kept for the next run, and preselected there.
    QVERIFY(start());
    QTRY_VERIFY(acquire()->isEnabled());
    // Doubles as the sign that the handler has not run. A dialog with no row selected also reports
    // -1, so the wait below then times out and fails.
    int row = -1;
    when_modal([&](QWidget* modal) {
      row = modal->findChild<QListWidget*>("sources")->currentRow();
      // Leaving by Cancel must keep the stored device, which is checked at the end.
      qobject_cast<QDialog*>(modal)->reject();
    });
    fx.command(cmd::SelectSource)->trigger();
    QTRY_VERIFY(row != -1 && !scanner()->busy());
    QCOMPARE(row, 1);
    QCOMPARE(ScanController::chosen_device(), QString("test:1"));
    // Takes the choice out of the settings again, so that later tests do not start with test:1
    // chosen.
    QSettings("ZANT Labs", "Orvex").remove("ScannerDevice");
  }

  void one_page_with_the_options_dialog_then_quick_load() {
    QVERIFY(start());
    QTRY_VERIFY(acquire()->isEnabled());
    QStringList modes;
    double right = 0;
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<ScanOptionsDialog*>(modal);
      QVERIFY(dialog);
      auto* mode = dialog->findChild<QComboBox*>("mode");
      for (int i = 0; i < mode->count(); ++i) modes << mode->itemText(i);
      QCOMPARE(mode->currentText(), QString("Gray"));
      QCOMPARE(dialog->findChild<QSpinBox*>("resolution")->value(), 50);
      right = dialog->findChild<QDoubleSpinBox*>("br-x")->value();
      QVERIFY(dialog->findChild<QDoubleSpinBox*>("tl-x"));
      QVERIFY(dialog->findChild<QComboBox*>("source"));
      // Mode, resolution and bottom edge all get values other than the configured Gray, 50 and
      // 100, so the bitmap's header shows whether the dialog's values reached the device.
      mode->setCurrentText("Color");
      dialog->findChild<QSpinBox*>("resolution")->setValue(60);
      dialog->findChild<QDoubleSpinBox*>("br-y")->setValue(50);
      QVERIFY(dialog->grab().save("/tmp/orvex-scan-options.png"));
      dialog->accept();
    });
    acquire()->trigger();
    QVERIFY(!acquire()->isEnabled()); // no second scan meanwhile
    QVERIFY(wait_idle());
    QVERIFY(all_modals_handled());
    QCOMPARE(modes, (QStringList{"Gray", "Color"}));
    QCOMPARE(right, 80.0);
    QCOMPARE(images.size(), 1);
    QVERIFY(wait_documents(1));
    // 80 x 50 mm at 60 dpi, in colour.
    const Bitmap b = header_of(images[0]);
    QCOMPARE(b.bits, 24);
    // Fractions of a pixel are cut off: 80 / 25.4 * 60 = 188.98 gives 188, and the height 50 /
    // 25.4 * 60 = 118.11 gives 118.
    QCOMPARE(b.width, static_cast<int>(80 / 25.4 * 60));
    QCOMPARE(b.height, static_cast<int>(50 / 25.4 * 60));
    QVERIFY(acquire()->isEnabled());

    // Quick Load: no dialog, the options chosen last.
    fx.command(cmd::QuickLoad)->trigger();
    // No handler is registered this time, so an options dialog would stay open and the test could
    // not go on.
    acquire()->trigger();
    QVERIFY(wait_idle());
    QCOMPARE(images.size(), 2);
    QVERIFY(wait_documents(2));
    const Bitmap quick = header_of(images[1]);
    QCOMPARE(quick.bits, 24);
    QCOMPARE(quick.width, b.width);
    QCOMPARE(quick.height, b.height);
  }

  void feeder_pages_arrive_one_by_one_until_it_is_empty() {
    // The test device's feeder holds ten sheets.
    QVERIFY(start());
    QTRY_VERIFY(acquire()->isEnabled());
    answer_options("Automatic Document Feeder", "", 0);
    acquire()->trigger();
    QVERIFY(wait_idle(30000));
    QCOMPARE(images.size(), 10);
    // The mode was left alone in the dialog, so each sheet comes in the configured 8-bit Gray.
    for (const QByteArray& dib : images) QCOMPARE(header_of(dib).bits, 8);
    QVERIFY(wait_documents(10));
  }

  void cancel_during_the_fourth_feeder_page_keeps_three() {
    QVERIFY(start(kSlowReads));
    QTRY_VERIFY(acquire()->isEnabled());
    answer_options("Automatic Document Feeder", "", 0);
    connect(scanner(), &ScanController::image_scanned, this, [this] {
      // The third image has just been recorded by the slot from start(), so the click falls after
      // page three is complete. The slow reads keep the fourth page from finishing before the
      // cancel takes effect.
      if (images.size() == 3 && scanner()->scanning_window()) {
        QVERIFY(scanner()->scanning_window()->grab().save("/tmp/orvex-scanning.png"));
        scanner()->scanning_window()->findChild<QPushButton*>("cancel")->click();
      }
    });
    acquire()->trigger();
    QVERIFY(wait_idle(30000));
    QCOMPARE(images.size(), 3);
    QVERIFY(wait_documents(3));
  }

  void cancel_mid_scan_leaves_nothing_and_the_program_usable() {
    QVERIFY(start(kSlowReads));
    QTRY_VERIFY(acquire()->isEnabled());
    fx.command(cmd::QuickLoad)->trigger();
    acquire()->trigger();
    // Waits for the status text and not just for the window, so that the cancel hits a page being
    // read. The window is tested first because it is null until the scan shows it.
    QTRY_VERIFY(scanner()->scanning_window() &&
                scanner()->scanning_window()->findChild<QLabel*>("status")->text().startsWith(
                    "Scanning page 1"));
    // The window is application-modal, the main window does not take input.
    QCOMPARE(scanner()->scanning_window()->windowModality(), Qt::ApplicationModal);
    scanner()->scanning_window()->findChild<QPushButton*>("cancel")->click();
    QVERIFY(wait_idle());
    QCOMPARE(images.size(), 0);
    // Time for a document to turn up wrongly; without it the count of 0 might only mean too early
    // a look.
    QTest::qWait(200);
    QCOMPARE(documents(), 0);
    QVERIFY(all_modals_handled()); // no error box
    // And scanning works again.
    QVERIFY(acquire()->isEnabled());
    // Quick Load is still on from the first scan, so no options dialog needs answering.
    acquire()->trigger();
    QVERIFY(wait_idle());
    QCOMPARE(images.size(), 1);
    QVERIFY(wait_documents(1));
  }

  void quitting_during_a_scan_cancels_it() {
    QVERIFY(start(kSlowReads));
    QTRY_VERIFY(acquire()->isEnabled());
    fx.command(cmd::QuickLoad)->trigger();
    acquire()->trigger();
    QTRY_VERIFY(scanner()->scanning_window());
    QElapsedTimer clock;
    clock.start();
    // Called while the slow page is still being read; the limit below fails a stop that takes five
    // seconds or more.
    fx.stop();
    QVERIFY(clock.elapsed() < 5000);
  }

  // What the device sends, and the packed bitmap it must become.
  void every_frame_form_becomes_an_image() {
    struct Case {
      const char* name;
      QByteArray config;
      int bits, width, height; // height -1: whatever the device decides
    };
    // 80 x 100 mm at 50 dpi is 157 x 196 pixels.
    const Case cases[] = {
        {"line art", "depth 1\n", 1, 157, 196},
        {"16-bit grey", "depth 16\n", 8, 157, 196},
        {"colour in three frames", "mode Color\nthree-pass true\n", 24, 157, 196},
        {"a hand scanner's unknown height", "hand-scanner true\n", 8, 216, -1},
    };
    // The application is started anew for each case, because the configuration is written by
    // start(). 16-bit grey must come out as 8 bits per pixel, and the three colour frames as a
    // single 24-bit image.
    for (const Case& c : cases) {
      QVERIFY(start(c.config));
      QTRY_VERIFY(acquire()->isEnabled());
      fx.command(cmd::QuickLoad)->trigger();
      acquire()->trigger();
      QVERIFY(wait_idle());
      QVERIFY2(images.size() == 1, c.name);
      const Bitmap b = header_of(images[0]);
      // The messages carry the case's name, since one test function runs all the cases and a bare
      // failure would not tell which one it was.
      QVERIFY2(b.bits == c.bits, c.name);
      QVERIFY2(b.width == c.width, qPrintable(QString("%1: %2").arg(c.name).arg(b.width)));
      QVERIFY2(c.height < 0 ? b.height > 0 : b.height == c.height,
               qPrintable(QString("%1: %2").arg(c.name).arg(b.height)));
    }
  }
};

// The test object, and the fixture in it, is created after the QApplication and destroyed before
// it.
ORVEX_QTEST_MAIN(ScanTest)
#include "ScanTest.moc"
