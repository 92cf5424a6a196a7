// On a screen with two device pixels per window pixel the view renders the
// page in device pixels: at 100% a 2550 x 3300 page at 300 dpi takes 850 x
// 1100 window pixels and shows 1700 x 2200 pixels of the page, exactly what
// `nefo render` writes at that size in the view's bands.
#include "AppFixture.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QMdiArea>

class HighDensityViewTest : public QObject {
  Q_OBJECT
  AppFixture fx;

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void page_is_rendered_in_device_pixels() {
    const QString page = conformance("bench/compound300.nefo");
    if (!QFile::exists(page)) QSKIP("conformance folder absent");
    QVERIFY(fx.start(1100, 1400));
    QVERIFY(fx.open(page, AppFixture::Placement::Maximised, 20000));
    QCOMPARE(fx.view()->devicePixelRatioF(), 2.0);
    fx.command(cmd::Zoom100)->trigger();
    const LayoutRect placed = fx.view()->layout_state().page;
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
      fx.command(m.id)->trigger();
      const QImage shown = fx.view()
                               ->grab(QRect(placed.left, placed.top, 850, 1100))
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
      QCOMPARE(shown.size(), QSize(1700, 2200));
      const QImage expected = nefo_render({page, "--size", "1700,2200", "--mode", m.name, "--gamma",
                                           QString::number(CNefoeditView::screen_gamma(), 'g', 17),
                                           "--band-pixels", QString::number(band_pixels)},
                                          fx.file(QString("%1.ppm").arg(m.name)));
      QVERIFY(!expected.isNull());
      QVERIFY2(shown == expected, m.name);
    }
    fx.stop();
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
