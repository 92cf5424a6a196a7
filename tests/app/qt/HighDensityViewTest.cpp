// On a screen with two device pixels per window pixel the view renders the
// page in device pixels: at 100% a 2550 x 3300 page at 300 dpi takes 850 x
// 1100 window pixels and shows 1700 x 2200 pixels of the page, exactly what
// `nefo render` writes at that size in the view's bands. Hyperlink borders,
// bevels, handles and the grab radius keep their sizes in window pixels.
#include "AppFixture.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "ViewEditor.h"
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

  void hyperlinks_keep_their_screen_sizes() {
    // A blank 600 x 600 page at 300 %: one page pixel is one window pixel
    // and two device pixels. Four 200 x 200 hyperlinks, one per style kind.
    const QString path = fx.file("links.nefo");
    QVERIFY(
        write_file(path, blank_page(600, 600,
                                    "(maparea \"a\" \"\" (rect 50 350 200 200) (none))\n"
                                    "(maparea \"b\" \"\" (rect 350 350 200 200) (xor))\n"
                                    "(maparea \"c\" \"\" (rect 50 50 200 200) (border #FF0000))\n"
                                    "(maparea \"d\" \"\" (rect 350 50 200 200) (shadow_in 4))\n")));
    QVERIFY(fx.start(900, 900));
    QVERIFY(fx.open(path));
    fx.command(cmd::Zoom300)->trigger();
    const LayoutRect p = fx.view()->layout_state().page;
    QCOMPARE(p.width(), 600);
    const QImage shown = fx.view()
                             ->grab(QRect(p.left, p.top, p.width(), p.height()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(1200, 1200));
    if (qEnvironmentVariableIsSet("ORVEX_TEST_GRAB"))
      shown.save(qEnvironmentVariable("ORVEX_TEST_GRAB"));
    const QRgb white = qRgb(255, 255, 255);
    // Pixels that are not white on a row or a column of the grab.
    auto row = [&](int y, int x0, int x1) {
      int n = 0;
      for (int x = x0; x < x1; ++x) n += shown.pixel(x, y) != white;
      return n;
    };
    auto column = [&](int x, int y0, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y) n += shown.pixel(x, y) != white;
      return n;
    };
    struct Case {
      const char* style;
      int left, top; // the box's top-left corner in device pixels
      int border;    // device pixels of border across each edge
    } cases[] = {
        {"none", 100, 100, 0},
        {"xor", 700, 100, 1},
        {"border", 100, 700, 1},
        {"shadow_in 4", 700, 700, 8}, // four screen pixels wide
    };
    for (const Case& c : cases) {
      // Across the left edge 100 device pixels below the top, and across
      // the top edge 100 device pixels right of the left, clear of every
      // handle.
      QCOMPARE(row(c.top + 100, c.left - 20, c.left + 20), c.border);
      QCOMPARE(column(c.left + 100, c.top - 20, c.top + 20), c.border);
      // The top-left bracket: 3 screen pixels thick, 12 long beside the
      // box (and as long again as it is thick above the corner).
      QCOMPARE(column(c.left - 3, c.top - 20, c.top + 60), 6 + 24);
      QCOMPARE(row(c.top - 3, c.left - 20, c.left + 60), 6 + 24);
      QVERIFY2(shown.pixel(c.left - 7, c.top - 7) == white, c.style);
    }
    // The plain border keeps its colour.
    for (int x = 80; x < 120; ++x)
      if (shown.pixel(x, 800) != white) QCOMPARE(shown.pixel(x, 800), qRgb(255, 0, 0));
    // The grab radius is 8 screen pixels: 5 window pixels up and left of
    // the corner (14 device pixels away) takes the top-left handle.
    fx.command(cmd::EditMode)->trigger();
    const QPoint corner(p.left + 50, p.top + 50);
    QTest::mouseMove(fx.view(), corner - QPoint(20, 20));
    QTest::mouseMove(fx.view(), corner - QPoint(5, 5));
    QCOMPARE(fx.view()->cursor().shape(), Qt::SizeFDiagCursor);
    QVERIFY(fx.view()->editor()->current_link());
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
