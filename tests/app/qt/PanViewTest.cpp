// The pan tool in the running view: dragging with the left button moves the
// page with the pointer, within the page's bounds, with the grabbing hand
// while the button is held.
#include "AppFixture.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QMdiArea>
#include <QMouseEvent>

class PanViewTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, fx.view()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(fx.view(), &event);
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void dragging_moves_the_page_with_the_pointer() {
    const QString page = conformance("bench/compound300.nefo");
    if (!QFile::exists(page)) QSKIP("conformance folder absent");
    QVERIFY(fx.start(900, 700));
    QVERIFY(fx.open(page, AppFixture::Placement::Maximised, 20000));
    fx.command(cmd::Zoom300)->trigger(); // the page is far larger than the window
    QCOMPARE(fx.view()->pointer_tool(), int(CNefoeditView::Pan));
    QVERIFY(fx.command(cmd::PanMode)->isChecked());
    QCOMPARE(fx.view()->cursor().shape(), Qt::OpenHandCursor);

    const LayoutRect start = fx.view()->layout_state().page;
    mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(fx.view()->cursor().shape(), Qt::ClosedHandCursor);
    QVERIFY(fx.view()->pointer_operation_in_progress());
    // Pointer left and up by (50, 80): the page follows it.
    mouse(QEvent::MouseMove, {250, 220}, Qt::NoButton, Qt::LeftButton);
    LayoutRect moved = fx.view()->layout_state().page;
    QCOMPARE(moved.left, start.left - 50);
    QCOMPARE(moved.top, start.top - 80);
    // Back right by far more than the page can go: it stops at its edge.
    mouse(QEvent::MouseMove, {2250, 220}, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(fx.view()->layout_state().page.left, 0);
    mouse(QEvent::MouseButtonRelease, {2250, 220}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(fx.view()->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(!fx.view()->pointer_operation_in_progress());
    // Moves without the button do nothing.
    const LayoutRect rest = fx.view()->layout_state().page;
    mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    QCOMPARE(fx.view()->layout_state().page.top, rest.top);
    fx.stop();
  }
};

ORVEX_QTEST_MAIN(PanViewTest)
#include "PanViewTest.moc"
