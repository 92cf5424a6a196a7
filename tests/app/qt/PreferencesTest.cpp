// The display preferences in the running application: reading and writing
// the user's settings, dialog 145 and its controls, the gamma preview, and
// the repainting of the views when the screen gamma changes.
#include "AppFixture.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditView.h"
#include "CPreferencesDlg.h"
#include "GammaPreview.h"
#include "PreferencesCommand.h"
#include "QtTestSupport.h"
#include "SettingsPreferenceStore.h"
#include "model/CommandIds.h"
#include "model/GammaScale.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>

#include <cmath>

namespace {
// This constructor uses the native format whatever default format is set, so the tests' settings
// folder takes effect here through the native-format path. The object is built in place for the
// caller, as QSettings cannot be copied.
QSettings plug_in_settings() {
  return QSettings("ZANT Labs", "Nefo Plug-In");
}

// The settings file's text, as another program would read it.
QByteArray read_file_text(const QString& path) {
  // A file that cannot be opened and an empty file both give an empty array, so a later contains()
  // check fails in either case.
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Reads the raw bytes instead of asking QSettings for values, so that tests can check the exact
// spelling on disk, such as two decimals in "ScreenGamma=2.50".
QByteArray settings_file_text() {
  return read_file_text(plug_in_settings().fileName());
}

// Replaces the settings file with `text`.
bool write_settings_file(const QByteArray& text) {
  // QFile creates a missing file but not a missing folder; in that case the result is false.
  return write_file(plug_in_settings().fileName(), text);
}

// Controls are found by their number written as the object name, for example "5000". The result is
// null if there is none, and most callers use it unchecked, so a renamed control crashes the test.
QSlider* slider(QWidget* dialog, int id) {
  return dialog->findChild<QSlider*>(QString::number(id));
}
QCheckBox* check_box(QWidget* dialog, int id) {
  return dialog->findChild<QCheckBox*>(QString::number(id));
}
// A QVERIFY that fails here marks the test as failed but returns from this function alone; the
// calling handler goes on. The window is then closed by the watcher that called the handler.
void press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
  QVERIFY(box && box->button(which));
  box->button(which)->click();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  int paints = 0;
  // Qt repaints a widget whose palette differs between active and inactive
  // windows when its window loses or gains the focus; with equal groups the
  // only repaints left are the ones asked for.
  explicit PaintCounter(QWidget* watched) {
    QPalette palette = watched->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto r = static_cast<QPalette::ColorRole>(role);
      // Copies the active brush of each role over the inactive one, which makes the two groups
      // equal.
      palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
    }
    watched->setPalette(palette);
    watched->installEventFilter(this);
  }
  // Starts counting once the widget has been quiet for a while: repaints
  // already pending (the page still being decoded, the window losing the
  // focus to a dialog) are not counted.
  void restart() {
    // Waits in slices of 200 ms until one passes without a paint, for at most 20 slices or about 4
    // seconds. If the widget never settles, paints keeps the count of the last slice.
    for (int i = 0; i < 20; ++i) {
      paints = 0;
      QTest::qWait(200);
      if (paints == 0) return;
    }
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget, which therefore still paints itself.
    return false;
  }
};
} // namespace

// Each test begins with cleared settings, default preferences and a newly started program. A test
// that needs stored values calls store_gammas, which stops the program, and then starts it again
// so that they are loaded.
class PreferencesTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  CMainFrame* main() const { return fx.main_window(); }
  DisplayPreferences& prefs() const { return DisplayPreferences::program_wide(); }

  // Leaves the program stopped; the caller starts it if it needs it running. The values go to the
  // file at the latest when the local QSettings is destroyed on return, so the next start finds
  // them.
  void store_gammas(const char* screen, const char* printer) {
    fx.stop(); // it would write its own values at quit
    QSettings settings = plug_in_settings();
    settings.beginGroup("Settings");
    settings.setValue("ScreenGamma", QString(screen));
    settings.setValue("PrinterGamma", QString(printer));
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    // The program-wide object lives on from test to test, so it is reset before the start;
    // otherwise values from the previous test could carry over.
    prefs() = DisplayPreferences();
    QVERIFY(fx.start());
  }

  void cleanup() { QVERIFY(fx.finish()); }

  void command_is_in_the_file_menu_and_enabled() {
    QAction* action = main()->command(cmd::Preferences);
    QVERIFY(action && action->isEnabled());
    QCOMPARE(action->text(), QString("Preferences"));
    const QList<QAction*> items = main()->menuBar()->actions().first()->menu()->actions();
    const qsizetype at = items.indexOf(main()->command(cmd::CompressionPreferences));
    // indexOf gives -1 for a missing entry, and the entry may also be the last one. Both are
    // excluded before the item after it is read.
    QVERIFY(at >= 0 && at + 1 < items.size());
    QCOMPARE(items[at + 1], action);
  }

  // Loading accepts 8.0 and 7.5 as they are; it is opening the dialog that brings both down to
  // 5.0, the top of its sliders.
  void stored_gamma_of_8_is_limited_when_the_dialog_opens() {
    store_gammas("8.0", "7.5");
    QVERIFY(fx.start());
    QCOMPARE(prefs().screen_gamma, 8.0);
    QCOMPARE(prefs().printer_gamma, 7.5);
    // The handler is registered before the command runs, because the command does not return until
    // the dialog has been closed.
    when_modal([this](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Nefo(tm) Preferences"));
      // Slider positions are tenths of a gamma: 50 stands for 5.0 and the minimum of 5 for 0.5.
      QCOMPARE(slider(dialog, 5000)->value(), 50);
      QCOMPARE(slider(dialog, 5001)->value(), 50);
      QCOMPARE(slider(dialog, 5000)->minimum(), 5);
      QCOMPARE(slider(dialog, 5000)->maximum(), 50);
      QCOMPARE(slider(dialog, 5001)->tickInterval(), 5);
      QVERIFY(!check_box(dialog, 5003)->isChecked());
      QVERIFY(!check_box(dialog, 5004)->isChecked());
      // Limited at once, before any button.
      QCOMPARE(prefs().screen_gamma, 5.0);
      QCOMPARE(prefs().printer_gamma, 5.0);
      press(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(run_preferences_command(main()), int(QDialog::Rejected));
    QCOMPARE(prefs().screen_gamma, 5.0);
    // Cancel writes nothing; quitting writes the limited values.
    QVERIFY(settings_file_text().contains("ScreenGamma=8.0"));
    fx.stop();
    QVERIFY(settings_file_text().contains("ScreenGamma=5.00"));
  }

  // OK is expected to give Rejected when the screen gamma differs from its value before the
  // dialog. Here the limit alone changed it, from 8.0 to 5.0, with no slider moved.
  void ok_without_moving_the_limited_slider_still_repaints() {
    store_gammas("8.0", "0.00");
    QVERIFY(fx.start());
    when_modal([](QWidget* dialog) { press(dialog, QDialogButtonBox::Ok); });
    QCOMPARE(run_preferences_command(main()), int(QDialog::Rejected));
    QCOMPARE(prefs().screen_gamma, 5.0);
  }

  void match_screen_colors_and_ok_stores_printer_gamma_zero() {
    store_gammas("2.50", "2.00");
    QVERIFY(fx.start());
    when_modal([](QWidget* dialog) {
      QCOMPARE(slider(dialog, 5001)->value(), 20);
      QVERIFY(!check_box(dialog, 5003)->isChecked());
      // With this box checked the printer gamma is saved as 0.00, which means that it follows the
      // screen, and not as the 2.00 its slider showed.
      check_box(dialog, 5003)->setChecked(true);
      check_box(dialog, 5004)->setChecked(true);
      press(dialog, QDialogButtonBox::Ok);
    });
    // Accepted, since the screen gamma is still the 2.50 it was when the dialog opened.
    QCOMPARE(run_preferences_command(main()), int(QDialog::Accepted));
    QCOMPARE(prefs().printer_gamma, 0.0);
    QVERIFY(prefs().printer_hires);
    // Written on OK, before quitting.
    const QByteArray text = settings_file_text();
    QVERIFY2(text.contains("PrinterGamma=0.00"), text.constData());
    QVERIFY2(text.contains("ScreenGamma=2.50"), text.constData());
    QVERIFY2(text.contains("PrinterHires=1"), text.constData());
  }

  // A stored printer gamma of 0.00 opens the dialog with the match box checked. While it is
  // checked either slider moves the other; once it is cleared they move apart, and the preview
  // follows the screen slider alone.
  void moving_a_slider_with_match_checked_moves_the_other() {
    store_gammas("2.50", "0.00");
    QVERIFY(fx.start());
    when_modal([](QWidget* dialog) {
      QSlider* screen = slider(dialog, 5000);
      QSlider* printer = slider(dialog, 5001);
      auto* preview = dialog->findChild<GammaPreview*>("5002");
      QVERIFY(preview);
      QVERIFY(check_box(dialog, 5003)->isChecked());
      QCOMPARE(printer->value(), 25); // follows the screen gamma
      screen->setValue(30);
      QCOMPARE(printer->value(), 30);
      QCOMPARE(preview->gamma(), 3.0);
      printer->setValue(15);
      QCOMPARE(screen->value(), 15);
      QCOMPARE(preview->gamma(), 1.5);
      check_box(dialog, 5003)->setChecked(false);
      screen->setValue(40);
      QCOMPARE(printer->value(), 15);
      printer->setValue(20);
      QCOMPARE(screen->value(), 40);
      QCOMPARE(preview->gamma(), 4.0);
      press(dialog, QDialogButtonBox::Ok);
    });
    // The screen gamma went from 2.5 to 4.0, hence Rejected although OK was pressed.
    QCOMPARE(run_preferences_command(main()), int(QDialog::Rejected));
    QCOMPARE(prefs().screen_gamma, 4.0);
    QCOMPARE(prefs().printer_gamma, 2.0);
  }

  void only_a_changed_screen_gamma_repaints_the_views() {
    if (!QFile::exists(conformance("bench/compound300.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(fx.open(conformance("bench/compound300.nefo")));
    CNefoeditView* shown = fx.view();
    QVERIFY(shown);
    PaintCounter counter(shown);
    const QImage before = shown->grab().toImage();

    // Printer slider only: OK, nothing repainted.
    when_modal([&counter](QWidget* dialog) {
      // The match box is cleared first, or moving the printer slider would take the screen slider
      // with it and change the screen gamma as well.
      check_box(dialog, 5003)->setChecked(false);
      slider(dialog, 5001)->setValue(40);
      // Counting restarts after the slider has moved and just before the button, so that only
      // repaints caused by closing the dialog are counted.
      counter.restart();
      press(dialog, QDialogButtonBox::Ok);
    });
    main()->command(cmd::Preferences)->trigger();
    // A repaint that should not come cannot be waited for, so a late one gets 100 ms to show up.
    QTest::qWait(100);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(prefs().printer_gamma, 4.0);
    QCOMPARE(CNefoeditView::screen_gamma(), 2.5);

    // Screen slider: Cancel result, the view is painted with the new gamma.
    when_modal([&counter](QWidget* dialog) {
      slider(dialog, 5000)->setValue(10);
      counter.restart();
      press(dialog, QDialogButtonBox::Ok);
    });
    main()->command(cmd::Preferences)->trigger();
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(CNefoeditView::screen_gamma(), 1.0);
    // grab() paints the widget through paint events that the counter sees too, so this comparison
    // has to come after the count has been checked.
    QVERIFY(shown->grab().toImage() != before);
  }

  // Cancel gives the same result code as OK with a new screen gamma, and the views are expected to
  // repaint here as well, with the gamma still at 2.5.
  void cancel_repaints_and_keeps_the_values() {
    if (!QFile::exists(conformance("bench/compound300.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(fx.open(conformance("bench/compound300.nefo")));
    PaintCounter counter(fx.view());
    when_modal([&counter](QWidget* dialog) {
      slider(dialog, 5000)->setValue(10);
      counter.restart();
      press(dialog, QDialogButtonBox::Cancel);
    });
    main()->command(cmd::Preferences)->trigger();
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(CNefoeditView::screen_gamma(), 2.5);
  }

  void nothing_happens_during_a_slide_show() {
    fx.app()->state().slide_show_active = true;
    bool dialog_shown = false;
    // A plain timer is used because when_modal would report a failure when no window appears. If a
    // dialog does open, the timer rejects it, as trigger() would otherwise block.
    QTimer::singleShot(0, [&dialog_shown] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog_shown = true;
        dialog->reject();
      }
    });
    main()->command(cmd::Preferences)->trigger();
    // Lets the timer fire while dialog_shown, which it holds by reference, still exists.
    QTest::qWait(20);
    QVERIFY(!dialog_shown);
    fx.app()->state().slide_show_active = false;
  }

  // Works out every pixel of the preview independently and compares it with the painted one: a
  // white surround and a centred square of four quarters, two striped and two plain grey.
  void gamma_preview_pixels() {
    struct Case {
      int position;
      int width, height;
    };
    // The squares have sides of 90, 80 and 110. The width of 91 leaves 81 after the margin, which
    // is rounded down to an even 80 so that the halves are equal.
    const Case cases[] = {{10, 130, 100}, {10, 91, 150}, {25, 120, 120}};
    for (const Case& c : cases) {
      // Declared before the dialog that is given it, and so destroyed after it.
      DisplayPreferences local;
      CPreferencesDlg dialog(local);
      slider(&dialog, 5000)->setValue(c.position);
      auto* preview = dialog.findChild<GammaPreview*>("5002");
      QVERIFY(preview);
      preview->setFixedSize(c.width, c.height);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      const QImage image = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
      QCOMPARE(image.size(), QSize(c.width, c.height));
      const int s = gamma_scale_side(c.width, c.height);
      QCOMPARE(s, (std::min(c.width, c.height) - 10) & ~1);
      const int left = (c.width - s) / 2, top = (c.height - s) / 2;
      const double gamma = c.position / 10.0;
      // Gives 128 at gamma 1.0 and 194 at 2.5, where 0.502 to the power 0.4 is 0.759, times 255 is
      // 193.56, then rounded.
      const int grey = static_cast<int>(std::floor(std::pow(128 / 255.0, 1 / gamma) * 255 + 0.5));
      QCOMPARE(grey == 128, c.position == 10);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const bool inside = x >= left && x < left + s && y >= top && y < top + s;
          int expected = 255;
          if (inside) {
            const int column = x - left, row = s - 1 - (y - top); // rows from the bottom
            // True in the bottom left and top right quarters. There the rows alternate from white
            // at the bottom: row 0 is 255 and row 1 is 0.
            const bool striped = (row < s / 2) == (column < s / 2);
            expected = striped ? (row % 2 == 0 ? 255 : 0) : grey;
          }
          if (image.pixel(x, y) != qRgb(expected, expected, expected))
            QFAIL(qPrintable(QString("pixel %1,%2 of %3x%4 at gamma %5 is %6, not grey %7")
                                 .arg(x)
                                 .arg(y)
                                 .arg(c.width)
                                 .arg(c.height)
                                 .arg(gamma)
                                 .arg(image.pixel(x, y), 0, 16)
                                 .arg(expected)));
        }
      if (c.position == 25) dialog.grab().save(QDir::temp().filePath("orvex_preferences.png"));
      dialog.reject();
    }
  }

  void settings_file_reading_rules() {
    struct Case {
      const char* what;
      QByteArray file;
      double screen, printer;
      bool hires;
      int resolution, mode;
    };
    // A number out of range differs from an unreadable text: a screen gamma of 25 becomes 2.0,
    // while one of the wrong type leaves the default 2.5. Resolution has no such range, so -3 is
    // kept. Entries that are missing, or too big for an int, leave the default.
    const Case cases[] = {
        {"plain values",
         "[Settings]\nScreenGamma=1.80\nPrinterGamma=2.20\nPrinterHires=1\nResolution=40040\n"
         "DisplayMode=40021\n",
         1.8, 2.2, true, 40040, 40021},
        {"out-of-range texts",
         "[Settings]\nScreenGamma=25\nPrinterGamma=0.05\nPrinterHires=0\nResolution=-3\n", 2.0, 0.0,
         false, -3, 40020},
        {"wrong types and unreadable texts",
         "[Settings]\nScreenGamma=@ByteArray(1.5)\nPrinterGamma=2.0x\nPrinterHires=true\n"
         "Resolution=4.5\nDisplayMode=99999999999\n",
         2.5, 0.0, false, 40036, 40020},
        {"lists are not texts", "[Settings]\nScreenGamma=1.5, 2\nPrinterGamma=\"1.5\"\n", 2.5, 1.5,
         false, 40036, 40020},
    };
    for (const Case& c : cases) {
      QVERIFY2(write_settings_file(c.file), c.what);
      // A new store and new preferences for each case, so that nothing read from the previous file
      // remains and an entry that is not taken shows as its default.
      SettingsPreferenceStore store;
      DisplayPreferences read;
      read.load_preferences(store);
      QVERIFY2(read.screen_gamma == c.screen, c.what);
      QVERIFY2(read.printer_gamma == c.printer, c.what);
      QVERIFY2(read.printer_hires == c.hires, c.what);
      QVERIFY2(read.resolution == c.resolution, c.what);
      QVERIFY2(read.display_mode == c.mode, c.what);
    }
  }

  void settings_that_cannot_be_created_are_neither_read_nor_written() {
    store_gammas("1.50", "1.50");
    // A plain file where the settings folder should be: nothing can be made.
    const QString blocked = QDir(fx.settings_folder()).filePath("blocked");
    QVERIFY(write_file(blocked, "not a folder"));
    use_settings_folder(blocked);
    {
      DisplayPreferences kept;
      // Neither the default 2.5 nor the stored 1.5, so a load that changed the value would show.
      kept.screen_gamma = 3.0;
      SettingsPreferenceStore store;
      QVERIFY(!store.open());
      kept.load_preferences(store);
      QCOMPARE(kept.screen_gamma, 3.0);
      kept.save_preferences(store);
    }
    // QSettings paths apply to objects created afterwards, so the folder is put back before the
    // real store is made.
    use_settings_folder(fx.settings_folder());
    QCOMPARE(read_file_text(blocked), QByteArray("not a folder"));
    // The real settings are untouched.
    SettingsPreferenceStore real;
    DisplayPreferences read;
    read.load_preferences(real);
    QCOMPARE(read.screen_gamma, 1.5);
  }

  void values_written_at_quit_are_read_back() {
    prefs().screen_gamma = 3.3;
    prefs().printer_gamma = 1.7;
    prefs().printer_hires = true;
    prefs().resolution = 40040;
    prefs().display_mode = 40022;
    // Stopping the program is what writes the preferences; nothing has saved them before this
    // point.
    fx.stop();
    const QByteArray text = settings_file_text();
    for (const char* line : {"ScreenGamma=3.30", "PrinterGamma=1.70", "PrinterHires=1",
                             "Resolution=40040", "DisplayMode=40022"})
      QVERIFY2(text.contains(line), text.constData());
    SettingsPreferenceStore store;
    DisplayPreferences read;
    read.load_preferences(store);
    QCOMPARE(read.screen_gamma, 3.3);
    QCOMPARE(read.printer_gamma, 1.7);
    QVERIFY(read.printer_hires);
    QCOMPARE(read.resolution, 40040);
    QCOMPARE(read.display_mode, 40022);
  }
};

// The moc output is included after this because a class with Q_OBJECT is defined in a .cpp file.
ORVEX_QTEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
