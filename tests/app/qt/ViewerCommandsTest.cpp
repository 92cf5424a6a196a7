// The view as users drive it: Ctrl+wheel zooms, the fit zooms follow the
// view's size in a window and in the slide show, Print says it is not there
// yet, the Open dialog starts in the last folder, and help without a browser
// opens the manual in a window of its own.
#include "AppFixture.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "HelpWindow.h"
#include "QtTestSupport.h"
#include "SlideShow.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QWheelEvent>

namespace {
void wheel(QWidget* view, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF at(view->width() / 2.0, view->height() / 2.0);
  QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &event);
}

// At Fit Page the page touches two opposite sides of the view and fits in.
bool fits(const CNefoeditView* view) {
  const LayoutRect& page = view->layout_state().page;
  const int w = view->width(), h = view->height();
  return page.width() <= w && page.height() <= h &&
         (page.width() >= w - 1 || page.height() >= h - 1);
}
} // namespace

class ViewerCommandsTest : public QObject {
  Q_OBJECT
  AppFixture fx;

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    QVERIFY(fx.start(900, 700));
    QVERIFY(write_file(fx.file("page.nefo"), blank_page(2550, 3300)));
    QVERIFY(fx.open(fx.file("page.nefo")));
  }

  void cleanup() {
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  void control_wheel_zooms_plain_wheel_scrolls() {
    fx.command(cmd::Zoom100)->trigger();
    CNefoeditView* view = fx.view();
    const int top = view->layout_state().page.top;
    wheel(view, -120, Qt::NoModifier);
    QCOMPARE(view->zoom_code(), zoom::Z100);
    QVERIFY(view->layout_state().page.top < top);

    struct Turn {
      int delta, zoom;
    } turns[] = {
        {120, zoom::Z150},  // one notch up: in
        {-120, zoom::Z100}, // one down: out
        {60, zoom::Z100},   // half a notch: nothing yet
        {60, zoom::Z150},   // the other half
        {-240, zoom::Z75},  // two notches at once
    };
    for (const Turn& t : turns) {
      wheel(view, t.delta, Qt::ControlModifier);
      QCOMPARE(view->zoom_code(), t.zoom);
    }
  }

  void fit_page_follows_the_size_of_the_view() {
    fx.command(cmd::FitPage)->trigger();
    CNefoeditView* view = fx.view();
    QVERIFY(fits(view));
    // The window smaller, then the main window larger.
    fx.frame()->showNormal();
    fx.frame()->setGeometry(0, 0, 300, 250);
    QTRY_VERIFY(fits(view));
    fx.frame()->showMaximized();
    fx.main_window()->resize(1200, 900);
    QTRY_VERIFY(fits(view));
    const int in_window = view->layout_state().page.height();

    // The slide show: the page fills the screen, and is back after it.
    fx.command(cmd::BeginSlideShow)->trigger();
    QVERIFY(fx.commands()->slide_show()->running());
    QTRY_COMPARE(view->size(), view->screen()->geometry().size());
    QVERIFY(fits(view));
    fx.command(cmd::EndSlideShow)->trigger();
    QTRY_VERIFY(fits(view));
    QCOMPARE(view->layout_state().page.height(), in_window);
  }

  void display_menu_checks_the_current_mode() {
    for (int id : {cmd::ModeBlackAndWhite, cmd::ModeColor}) {
      fx.command(id)->trigger();
      for (int other :
           {cmd::ModeColor, cmd::ModeBlackAndWhite, cmd::ModeBackground, cmd::ModeForeground}) {
        QAction* item = fx.command(other);
        QCOMPARE(item->isChecked(), other == id);
        // A menu item with its icon shown draws no check mark.
        QVERIFY(!item->isIconVisibleInMenu());
      }
    }
  }

  void print_opens_the_print_dialog() {
    QAction* print = fx.command(cmd::FilePrint);
    QVERIFY(print->isEnabled());
    QString title;
    when_modal([&title](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      QVERIFY(dialog);
      title = dialog->objectName();
      dialog->reject();
    });
    print->trigger();
    QCOMPARE(title, QString("print_dialog"));
  }

  void open_dialog_starts_in_the_last_folder() {
    QString folder;
    QStringList filters;
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      folder = dialog->directory().absolutePath();
      filters = dialog->nameFilters();
      dialog->reject();
    });
    fx.command(cmd::FileOpen)->trigger();
    QCOMPARE(folder, QFileInfo(fx.file("page.nefo")).absolutePath());
    QCOMPARE(filters.last(), QString("All Files (*.*)"));
  }

  void help_without_a_browser_opens_a_window_of_its_own() {
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath("HTMLhelp"));
    QVERIFY(write_file(program.path() + "/HTMLhelp/contents.html",
                       "<html><head><title>Manual</title></head><body>Words</body></html>"));
    fx.app()->set_program_dir(program.path());
    // The offscreen platform starts no browser.
    fx.command(cmd::HelpTopics)->trigger();
    auto* help = fx.main_window()->findChild<HelpWindow*>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->browser()->toPlainText().contains("Words"));
    // Asked again: the same window.
    fx.command(cmd::HelpTopics)->trigger();
    QCOMPARE(fx.main_window()->findChildren<HelpWindow*>().size(), 1);
  }
};

ORVEX_QTEST_MAIN(ViewerCommandsTest)
#include "ViewerCommandsTest.moc"
