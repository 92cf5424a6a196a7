// The pan tool in the running view: dragging with the left button moves the
// page with the pointer, within the page's bounds, with the grabbing hand
// while the button is held.
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "QtTestSupport.h"
#include "core/CommandIds.h"

#include <QMdiArea>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

class PanViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_dir;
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
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, view()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view(), &event);
  }

private slots:
  void initTestCase() {
    QVERIFY(settings_dir.isValid());
    use_settings_folder(settings_dir.path());
  }

  void dragging_moves_the_page_with_the_pointer() {
    const QString page = QString(ORVEX_CONFORMANCE_DIR) + "/bench/compound300.nefo";
    if (!QFile::exists(page)) QSKIP("conformance folder absent");
    app = std::make_unique<CNefoeditApp>();
    QVERIFY(app->InitInstance({}));
    app->main_window()->resize(900, 700);
    QVERIFY(app->open_document(page));
    frame()->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(doc()->page_ready(), 20000);
    command(cmd::Zoom300)->trigger(); // the page is far larger than the window
    QCOMPARE(view()->pointer_tool(), int(CNefoeditView::Pan));
    QVERIFY(command(cmd::PanMode)->isChecked());
    QCOMPARE(view()->cursor().shape(), Qt::OpenHandCursor);

    const LayoutRect start = view()->layout_state().page;
    mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(view()->cursor().shape(), Qt::ClosedHandCursor);
    QVERIFY(view()->pointer_operation_in_progress());
    // Pointer left and up by (50, 80): the page follows it.
    mouse(QEvent::MouseMove, {250, 220}, Qt::NoButton, Qt::LeftButton);
    LayoutRect moved = view()->layout_state().page;
    QCOMPARE(moved.left, start.left - 50);
    QCOMPARE(moved.top, start.top - 80);
    // Back right by far more than the page can go: it stops at its edge.
    mouse(QEvent::MouseMove, {2250, 220}, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view()->layout_state().page.left, 0);
    mouse(QEvent::MouseButtonRelease, {2250, 220}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(view()->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(!view()->pointer_operation_in_progress());
    // Moves without the button do nothing.
    const LayoutRect rest = view()->layout_state().page;
    mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    QCOMPARE(view()->layout_state().page.top, rest.top);
    app.reset();
  }
};

ORVEX_QTEST_MAIN(PanViewTest)
#include "PanViewTest.moc"
