// On a screen with two device pixels per window pixel the view renders the
// page in device pixels: at 100% a 2550 x 3300 page at 300 dpi takes 850 x
// 1100 window pixels and shows 1700 x 2200 pixels of the page, exactly what
// `nefo render` writes at that size in the view's bands.
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "QtTestSupport.h"
#include "core/CommandIds.h"

#include <QMdiArea>
#include <QTemporaryDir>

#include <memory>

class HighDensityViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_dir;
  QTemporaryDir files;
  std::unique_ptr<CNefoeditApp> app;

  CChildFrame* frame() const {
    return qobject_cast<CChildFrame*>(app->main_window()->mdi_area()->activeSubWindow());
  }
  CNefoeditDoc* doc() const { return frame() ? frame()->document() : nullptr; }
  CNefoeditView* view() const {
    return frame() ? qobject_cast<CNefoeditView*>(frame()->widget()) : nullptr;
  }
  QAction* command(int id) const {
    return app->main_window()->findChild<DocumentCommands*>()->action(id);
  }

private slots:
  void initTestCase() {
    QVERIFY(settings_dir.isValid() && files.isValid());
    use_settings_folder(settings_dir.path());
  }

  void page_is_rendered_in_device_pixels() {
    const QString page = QString(ORVEX_CONFORMANCE_DIR) + "/bench/compound300.nefo";
    if (!QFile::exists(page)) QSKIP("conformance folder absent");
    app = std::make_unique<CNefoeditApp>();
    QVERIFY(app->InitInstance({}));
    app->main_window()->resize(1100, 1400);
    QVERIFY(app->open_document(page));
    frame()->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(doc()->page_ready(), 20000);
    QCOMPARE(view()->devicePixelRatioF(), 2.0);
    command(cmd::Zoom100)->trigger();
    const LayoutRect placed = view()->layout_state().page;
    QCOMPARE(placed.width(), 850);
    QCOMPARE(placed.height(), 1100);

    // The view's bands: at most 500000 device pixels, whole window rows.
    const int window_rows = (500000 / 1700) / 2;
    const int band_pixels = window_rows * 2 * 1700;
    struct Mode {
      int id;
      const char* name;
    } modes[] = {{cmd::ModeColor, "color"}, {cmd::ModeBlackAndWhite, "bw"}};
    for (const Mode& m : modes) {
      command(m.id)->trigger();
      const QImage shown = view()
                               ->grab(QRect(placed.left, placed.top, 850, 1100))
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
      QCOMPARE(shown.size(), QSize(1700, 2200));
      const QImage expected = nefo_render({page, "--size", "1700,2200", "--mode", m.name, "--gamma",
                                           QString::number(CNefoeditView::screen_gamma(), 'g', 17),
                                           "--band-pixels", QString::number(band_pixels)},
                                          files.filePath(QString("%1.ppm").arg(m.name)));
      QVERIFY(!expected.isNull());
      QVERIFY2(shown == expected, m.name);
    }
    app.reset();
  }
};

int main(int argc, char** argv) {
  orvex_test_environment();
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication application(argc, argv);
  HighDensityViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HighDensityViewTest.moc"
