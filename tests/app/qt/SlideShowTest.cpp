// The slide show in the running application: the view moves into a
// full-screen window with the pointer hidden and comes back to its document
// window at its old place; mouse moves, clicks and keys during the show; the
// ways it ends; application commands stay quiet while it runs.
#include "SlideShow.h"
#include "AppFixture.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QDialog>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
void mouse_move(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

bool cursor_blank(const QWidget* w) {
  return w->cursor().shape() == Qt::BlankCursor;
}
} // namespace

class SlideShowTest : public QObject {
  Q_OBJECT
  AppFixture fx;
  QPointer<CChildFrame> home;
  QPointer<CNefoeditView> page_view;
  // The view inside its document window before the show.
  QRect home_geometry;
  ViewLayout home_layout;
  int home_page = 0;

  CNefoeditDoc* doc() const { return home ? home->document() : nullptr; }
  SlideShow* show() const { return fx.commands()->slide_show(); }
  bool flag() const { return fx.app()->state().slide_show_active; }

  bool open(const QString& path) {
    if (!fx.open(path)) return false;
    home = fx.frame();
    page_view = fx.view();
    return home && page_view;
  }
  // The document of the window the show came from, whichever window is active.
  bool wait_ready() {
    return wait_page_ready([this] { return doc(); });
  }
  bool go(int id, int page) {
    fx.command(id)->trigger();
    return wait_ready() && doc()->current_page() == page;
  }
  void begin() {
    QApplication::processEvents();
    home_geometry = page_view->geometry();
    home_layout = page_view->layout_state();
    home_page = doc()->current_page();
    fx.command(cmd::BeginSlideShow)->trigger();
  }
  void click(Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(page_view, button, Qt::NoModifier, QPoint(50, 50));
    QVERIFY(wait_ready());
  }
  // Full screen with the view filling it, the flag set, the pointer hidden.
  void verify_showing() {
    QVERIFY(flag());
    QVERIFY(show()->running());
    QWidget* window = show()->window();
    QVERIFY(window);
    QCOMPARE(page_view->window(), window);
    QVERIFY(window->isWindow());
    QVERIFY(window->isFullScreen());
    QCOMPARE(window->geometry(), home->screen()->geometry());
    QCOMPARE(page_view->size(), window->size());
    QVERIFY(page_view->layout_state().client.width() > home_layout.client.width());
    QVERIFY(cursor_blank(page_view));
    QVERIFY(!show()->pointer_visible());
    QCOMPARE(home->widget(), nullptr);
  }
  // Back in the document window at the old place, laid out as before.
  void verify_home() {
    QVERIFY(!flag());
    QVERIFY(!show()->running());
    QVERIFY(!show()->window());
    QCOMPARE(home->widget(), page_view.data());
    QCOMPARE(page_view->window(), fx.main_window());
    QCOMPARE(page_view->geometry(), home_geometry);
    // Laid out again for the document window (pages of a bundle differ in
    // size, so the same layout only on the same page).
    const LayoutRect& client = page_view->layout_state().client;
    QVERIFY(client.right <= home_geometry.width() && client.bottom <= home_geometry.height());
    QVERIFY(client.right > home_geometry.width() / 2 && client.bottom > home_geometry.height() / 2);
    if (doc()->current_page() == home_page) {
      QVERIFY(client == home_layout.client);
      QVERIFY(page_view->layout_state().page == home_layout.page);
    }
    QVERIFY(!cursor_blank(page_view));
    QVERIFY(show()->pointer_visible());
    QVERIFY(fx.command(cmd::NextPage)->isEnabled() ==
            (doc()->current_page() < doc()->page_count()));
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    // Smaller than the screen, so the show has more room.
    QVERIFY(fx.start(640, 480));
    if (!QFile::exists(conformance("bench/bundle50.nefo")))
      QSKIP("conformance folder absent: bench/bundle50.nefo is needed");
    QVERIFY(open(conformance("bench/bundle50.nefo")));
  }

  void cleanup() { QVERIFY(fx.finish()); }

  void begin_moves_the_view_to_a_full_screen_window() {
    QVERIFY(fx.command(cmd::BeginSlideShow)->text().startsWith("&Begin slideshow"));
    QCOMPARE(fx.command(cmd::BeginSlideShow)->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(fx.command(cmd::EndSlideShow)->text(), QString("&End show"));
    QCOMPARE(fx.command(cmd::EndSlideShow)->shortcut(), QKeySequence(Qt::Key_Escape));
    QVERIFY(!fx.command(cmd::EndSlideShow)->isEnabled());
    begin();
    verify_showing();
    // The document window stays the one the commands act on.
    QVERIFY(fx.command(cmd::EndSlideShow)->isEnabled());
    QVERIFY(fx.command(cmd::NextPage)->isEnabled());
    QTest::qWait(50);
    show()->window()->grab().save("/tmp/orvex_slide_show.png");

    // Begin again: nothing changes, no second window.
    QWidget* window = show()->window();
    fx.command(cmd::BeginSlideShow)->trigger();
    QVERIFY(!show()->begin(page_view));
    QCOMPARE(show()->window(), window);
    int shows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "slide_show_window") ++shows;
    QCOMPARE(shows, 1);

    fx.command(cmd::EndSlideShow)->trigger();
    verify_home();
    QCOMPARE(doc()->current_page(), 1);
    // Ending twice is harmless too.
    show()->end();
    verify_home();
  }

  void mouse_moves_show_the_pointer_and_page_changes_hide_it() {
    begin();
    for (int i = 1; i <= SlideShow::kMovesBeforePointer; ++i) {
      mouse_move(page_view, QPoint(10 + i, 20));
      QVERIFY2(cursor_blank(page_view), qPrintable(QString("after %1 moves").arg(i)));
    }
    mouse_move(page_view, QPoint(40, 20));
    QVERIFY(!cursor_blank(page_view));
    QVERIFY(show()->pointer_visible());

    // A left click is Next Page, and the page change hides the pointer.
    click();
    QCOMPARE(doc()->current_page(), 2);
    QVERIFY(flag());
    QVERIFY(cursor_blank(page_view));
    QCOMPARE(SlideShow::mouse_moves(), 0);
    // A right click does not turn the page.
    QTimer::singleShot(0, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    click(Qt::RightButton);
    QCOMPARE(doc()->current_page(), 2);
    // The context menu showed the pointer.
    QVERIFY(!cursor_blank(page_view));

    // Keys of the view: Space and Enter go on, Backspace goes back.
    QTest::keyClick(page_view, Qt::Key_Space);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 3);
    QVERIFY(cursor_blank(page_view));
    QTest::keyClick(page_view, Qt::Key_Return);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 4);
    QTest::keyClick(page_view, Qt::Key_Backspace);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 3);
    // The page commands' shortcuts work inside the show's window.
    show()->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(show()->window()));
    QTest::keyClick(page_view, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 50);
    QVERIFY(flag());

    // Esc typed in the view ends the show.
    QTest::keyClick(page_view, Qt::Key_Escape);
    verify_home();
    QCOMPARE(doc()->current_page(), 50);
  }

  void the_last_page_ends_the_show() {
    QVERIFY(go(cmd::LastPage, 50));
    begin();
    verify_showing();
    click();
    verify_home();
    QCOMPARE(doc()->current_page(), 50);

    // The Next Page command too, and only during a show.
    begin();
    fx.command(cmd::NextPage)->trigger();
    verify_home();
    fx.command(cmd::NextPage)->trigger();
    QCOMPARE(doc()->current_page(), 50);
    QVERIFY(!flag());

    // On page 49 the click turns the page, the next click ends.
    QVERIFY(go(cmd::PreviousPage, 49));
    begin();
    click();
    QCOMPARE(doc()->current_page(), 50);
    QVERIFY(flag());
    click();
    verify_home();
  }

  void closing_the_window_ends_the_show() {
    begin();
    verify_showing();
    QVERIFY(show()->window()->close() == false); // the show deletes it itself
    verify_home();
    QVERIFY(page_view->isVisible());
  }

  void application_commands_do_nothing_during_the_show() {
    begin();
    bool dialog_seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&dialog_seen] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dialog_seen = true;
        modal->close();
      }
    });
    watch.start(20);
    fx.main_window()->command(cmd::FileOpen)->trigger();
    fx.app()->on_help_topics();
    fx.app()->on_app_about();
    QTest::qWait(100);
    QVERIFY(!dialog_seen);
    QVERIFY(flag());
    // The document's own commands still work.
    fx.command(cmd::Zoom50)->trigger();
    QCOMPARE(page_view->zoom_code(), zoom::Z50);
    show()->end();
    QVERIFY(!flag());
    QCOMPARE(home->widget(), page_view.data());
    QCOMPARE(page_view->geometry(), home_geometry);
  }

  void dialogs_of_the_show_come_above_its_window() {
    begin();
    QCOMPARE(SlideShow::active_window(), show()->window());
    QWidget* owner = nullptr;
    when_modal([&owner](QWidget* modal) {
      owner = modal->parentWidget();
      qobject_cast<QDialog*>(modal)->reject();
    });
    fx.command(cmd::GotoPage)->trigger();
    QCOMPARE(owner, show()->window());
    QVERIFY(flag());
    show()->end();
    QCOMPARE(SlideShow::active_window(), nullptr);
  }

  void function_key_and_escape() {
    fx.main_window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fx.main_window()));
    page_view->setFocus();
    home_geometry = page_view->geometry();
    home_layout = page_view->layout_state();
    home_page = doc()->current_page();
    QTest::keyClick(page_view, Qt::Key_F2);
    verify_showing();
    QVERIFY(QTest::qWaitForWindowActive(show()->window()));
    QTest::keyClick(show()->window(), Qt::Key_Escape);
    verify_home();
  }

  void closing_the_program_during_the_show() {
    begin();
    QPointer<QWidget> window = show()->window();
    fx.stop();
    QVERIFY(!window);
    QVERIFY(!page_view);
  }
};

ORVEX_QTEST_MAIN(SlideShowTest)
#include "SlideShowTest.moc"
