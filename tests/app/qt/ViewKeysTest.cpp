// Scrolling a page larger than its window with the view's keys and with the
// scroll bars.
#include "AppFixture.h"
#include "CMainFrame.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>

class ViewKeysTest : public QObject {
  Q_OBJECT
  AppFixture fx;
  // Set in init() for each test. It belongs to the application that cleanup() finishes, so it must
  // not be used between tests.
  CNefoeditView* view = nullptr;

  // Finds the bar among the view's children by its direction; null if there is none.
  QScrollBar* bar(Qt::Orientation orientation) const {
    for (QScrollBar* b : view->findChildren<QScrollBar*>())
      if (b->orientation() == orientation) return b;
    return nullptr;
  }
  int hpos() const { return view->layout_state().hpos(); }
  int vpos() const { return view->layout_state().vpos(); }
  // Returns a reference to the live layout, so the tests copy width and height before they scroll.
  const LayoutRect& client() const { return view->layout_state().client; }
  // Events are run after the key, so that the new position is in place when it is read.
  void key(Qt::Key k) {
    QTest::keyClick(view, k);
    QApplication::processEvents();
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    QVERIFY(fx.start(900, 700));
    const QString path = fx.file("large.nefo");
    // 6000 x 6000 pixels at 300 dpi: 2000 x 2000 at 100%.
    QVERIFY(write_file(path, blank_page(6000, 6000)));
    QVERIFY(fx.open(path, AppFixture::Placement::Maximised, 5000));
    view = fx.view();
    QVERIFY(view);
    fx.command(cmd::Zoom100)->trigger();
    QCOMPARE(view->layout_state().page.width(), 2000);
    QCOMPARE(view->layout_state().page.height(), 2000);
    // A client below 1000 leaves more than 1000 pixels to scroll each way, so the single steps
    // below are not cut off at the edge.
    QVERIFY(client().width() < 1000 && client().height() < 1000);
    QCOMPARE(hpos(), 0);
    QCOMPARE(vpos(), 0);
    fx.main_window()->activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
  }

  void cleanup() { QVERIFY(fx.finish()); }

  void keys_scroll_by_parts_of_the_client() {
    const int w = client().width(), h = client().height();
    key(Qt::Key_PageUp); // the top is visible already
    QCOMPARE(vpos(), 0);
    key(Qt::Key_PageDown);
    // Whole-number arithmetic, multiplied first: a height of 600 gives 540, and Down adds 600 / 25
    // = 24 for 564.
    QCOMPARE(vpos(), h * 9 / 10);
    key(Qt::Key_Down);
    QCOMPARE(vpos(), h * 9 / 10 + h / 25);
    key(Qt::Key_Up);
    QCOMPARE(vpos(), h * 9 / 10);
    key(Qt::Key_PageUp);
    QCOMPARE(vpos(), 0);
    key(Qt::Key_Up); // nothing above
    QCOMPARE(vpos(), 0);
    key(Qt::Key_Right);
    QCOMPARE(hpos(), w / 25);
    key(Qt::Key_Right);
    // Each step is rounded down by itself. For a width of 640 a step is 25 and two are 50, while 2
    // * 640 / 25 would give 51.
    QCOMPARE(hpos(), 2 * (w / 25));
    key(Qt::Key_Left);
    QCOMPARE(hpos(), w / 25);

    // Page Down stops at the bottom of the page; there it does nothing.
    const int bottom = 2000 - h;
    // Ten presses cover about nine client heights, enough to reach the bottom from the top for any
    // height from about 200 up.
    for (int i = 0; i < 10; ++i) key(Qt::Key_PageDown);
    QCOMPARE(vpos(), bottom);
    QCOMPARE(view->layout_state().page.bottom, client().bottom);
    key(Qt::Key_PageDown);
    QCOMPARE(vpos(), bottom);
    key(Qt::Key_PageUp);
    QCOMPARE(vpos(), bottom - h * 9 / 10);
  }

  void scroll_bars_step_by_tenths_and_give_the_focus_back() {
    QScrollBar* v = bar(Qt::Vertical);
    QScrollBar* hb = bar(Qt::Horizontal);
    // Both bars show because the page is larger than the client in both directions.
    QVERIFY(v && hb && v->isVisible() && hb->isVisible());
    const int w = client().width(), h = client().height();
    // Something else holds the focus before each action.
    auto* other = new QLineEdit(fx.main_window());
    other->show();
    // Positions add up from row to row. With a height of 600 the vertical bar goes to 60, 600, 540
    // and 0; with a width of 800 the horizontal one goes to 720 and then 640. The last two rows
    // expect no movement.
    struct Case {
      QScrollBar* bar;
      QAbstractSlider::SliderAction action;
      int expected_h, expected_v;
    } cases[] = {
        {v, QAbstractSlider::SliderSingleStepAdd, 0, h / 10},
        {v, QAbstractSlider::SliderPageStepAdd, 0, h / 10 + h * 9 / 10},
        {v, QAbstractSlider::SliderSingleStepSub, 0, h * 9 / 10},
        {v, QAbstractSlider::SliderPageStepSub, 0, 0},
        {hb, QAbstractSlider::SliderPageStepAdd, w * 9 / 10, 0},
        {hb, QAbstractSlider::SliderSingleStepSub, w * 9 / 10 - w / 10, 0},
        // Going to the start or the end is not one of the bars' actions here.
        {hb, QAbstractSlider::SliderToMaximum, w * 9 / 10 - w / 10, 0},
        {v, QAbstractSlider::SliderToMaximum, w * 9 / 10 - w / 10, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
      // Taken away from the view each time, so that the check below shows this action gave it
      // back.
      other->setFocus();
      c.bar->triggerAction(c.action);
      QCOMPARE(hpos(), c.expected_h);
      QVERIFY2(vpos() == c.expected_v, qPrintable(QString("row %1: %2").arg(row).arg(vpos())));
      QVERIFY(view->hasFocus() || QApplication::focusWidget() == view);
      ++row;
    }
    // The thumb scrolls to where it is dragged.
    other->setFocus();
    v->setSliderDown(true);
    v->setSliderPosition(300);
    // Checked while the thumb is still held: the view follows the drag and does not wait for the
    // release.
    QCOMPARE(vpos(), 300);
    v->setSliderDown(false);
    emit v->sliderReleased();
    QCOMPARE(QApplication::focusWidget(), view);
  }
};

ORVEX_QTEST_MAIN(ViewKeysTest)
#include "ViewKeysTest.moc"
