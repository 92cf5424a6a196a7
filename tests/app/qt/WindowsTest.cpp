// Document windows in the main window: where they open, Cascade and Tile,
// Close and its keys, quitting, the main window's place kept between runs,
// and the titles and recent files after Save As.
#include "AppFixture.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>

namespace {
// Every part of the window lies in the visible work area.
bool inside_work_area(QMdiSubWindow* window) {
  const QRect area(QPoint(0, 0), window->mdiArea()->viewport()->size());
  return area.contains(window->geometry());
}
} // namespace

class WindowsTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  QMdiArea* mdi() const { return fx.main_window()->mdi_area(); }
  QList<QMdiSubWindow*> windows() const { return mdi()->subWindowList(); }
  // Keys go to the active document's page view.
  bool focus_view() {
    fx.main_window()->activateWindow();
    fx.view()->setFocus();
    return QTest::qWaitFor([this] { return fx.view()->hasFocus(); });
  }
  bool open_as_placed(const QString& name) {
    const QString path = fx.file(name);
    return write_file(path, blank_page(300, 400)) && fx.open(path, AppFixture::Placement::AsOpened);
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    QVERIFY(fx.start(900, 700));
  }

  void cleanup() {
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  void first_window_maximised_later_ones_follow_the_active_one() {
    QVERIFY(open_as_placed("one.nefo"));
    QVERIFY(fx.frame()->isMaximized());
    QVERIFY(open_as_placed("two.nefo"));
    QVERIFY(fx.frame()->isMaximized());

    // The active window made normal: the next one opens beside it, normal
    // and inside the work area, also when the main window is small.
    fx.frame()->showNormal();
    fx.frame()->setGeometry(0, 0, 400, 300);
    fx.main_window()->resize(520, 420);
    QApplication::processEvents();
    for (const char* name : {"three.nefo", "four.nefo", "five.nefo", "six.nefo"}) {
      QMdiSubWindow* before = fx.frame();
      QVERIFY(open_as_placed(name));
      QMdiSubWindow* placed = fx.frame();
      QVERIFY(placed != before);
      QVERIFY2(!placed->isMaximized(), name);
      QVERIFY2(inside_work_area(placed), name);
      QVERIFY(placed->width() > 100 && placed->height() > 100);
    }
    QCOMPARE(windows().size(), 6);
  }

  void cascade_and_tile_leave_every_window_usable() {
    for (const char* name : {"a.nefo", "b.nefo", "c.nefo", "d.nefo"}) QVERIFY(open_as_placed(name));
    QMdiSubWindow* active = fx.frame();
    struct Arrangement {
      int id;
      const char* name;
    } arrangements[] = {{cmd::WindowCascade, "cascade"}, {cmd::WindowTile, "tile"}};
    for (const Arrangement& a : arrangements) {
      fx.command(a.id)->trigger();
      QApplication::processEvents();
      const QSize area = mdi()->viewport()->size();
      for (QMdiSubWindow* w : windows()) {
        QVERIFY2(!w->isMaximized() && !w->isMinimized(), a.name);
        QVERIFY2(inside_work_area(w), a.name);
        // Not a bare title bar: the page view has room.
        QVERIFY2(w->widget()->height() > area.height() / 4, a.name);
        QVERIFY2(w->widget()->width() > area.width() / 4, a.name);
      }
      QCOMPARE(mdi()->activeSubWindow(), active);
    }
    // The cascade: the active window on top, every title bar in sight.
    fx.command(cmd::WindowCascade)->trigger();
    QList<int> tops;
    for (QMdiSubWindow* w : windows()) tops << w->y();
    std::sort(tops.begin(), tops.end());
    for (int i = 1; i < tops.size(); ++i) QVERIFY(tops[i] > tops[i - 1]);
    QCOMPARE(mdi()->subWindowList(QMdiArea::StackingOrder).last(), active);
    fx.main_window()->grab().save("/tmp/orvex-cascade.png");
  }

  void close_command_and_its_keys() {
    QVERIFY(open_as_placed("one.nefo"));
    QVERIFY(open_as_placed("two.nefo"));
    QAction* close = fx.command(cmd::FileClose);
    QVERIFY(close);
    QCOMPARE(close->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+W"), QKeySequence("Ctrl+F4")}));
    // In the File menu after Open while a document is open.
    QMenu* file = fx.main_window()->menuBar()->actions().value(0)->menu();
    QCOMPARE(file->actions().value(1), close);

    // Unsaved changes are asked about; Cancel keeps the window.
    fx.doc()->SetModifiedFlag(true);
    when_modal([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      QCOMPARE(box->text(), QString("Save Changes to two.nefo"));
      box->button(QMessageBox::Cancel)->click();
    });
    close->trigger();
    QCOMPARE(windows().size(), 2);
    fx.doc()->SetModifiedFlag(false);

    // The keys, pressed in the page view.
    QVERIFY(focus_view());
    QTest::keyClick(fx.view(), Qt::Key_W, Qt::ControlModifier);
    QTRY_COMPARE(windows().size(), 1);
    QCOMPARE(fx.doc()->GetTitle(), QString("one.nefo"));
    QVERIFY(focus_view());
    QTest::keyClick(fx.view(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(windows().isEmpty());
    QVERIFY(!close->isEnabled() || !file->actions().contains(close));
  }

  void control_q_quits() {
    QVERIFY(open_as_placed("one.nefo"));
    QCOMPARE(fx.main_window()->command(cmd::Exit)->shortcut(), QKeySequence("Ctrl+Q"));
    QVERIFY(focus_view());
    QTest::keyClick(fx.view(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!fx.main_window()->isVisible());
    QVERIFY(windows().isEmpty());
  }

  void main_window_place_is_kept_between_runs() {
    fx.main_window()->setGeometry(40, 50, 610, 470);
    QVERIFY(fx.main_window()->close());
    QVERIFY(fx.start());
    QCOMPARE(fx.main_window()->geometry(), QRect(40, 50, 610, 470));
    QVERIFY(!fx.main_window()->isMaximized());

    fx.main_window()->showMaximized();
    QTRY_VERIFY(fx.main_window()->isMaximized());
    QVERIFY(fx.main_window()->close());
    QVERIFY(fx.start());
    QVERIFY(fx.main_window()->isMaximized());
    // Back to normal: the size before maximising.
    fx.main_window()->showNormal();
    QTRY_COMPARE(fx.main_window()->size(), QSize(610, 470));
  }

  void save_as_renames_title_and_recent_file() {
    QVERIFY(open_as_placed("first.nefo"));
    QCOMPARE(fx.main_window()->windowTitle(), QString("Orvex - first.nefo"));
    const QString renamed = fx.file("renamed.nefo");
    when_modal([renamed](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      dialog->selectFile(renamed);
      QTRY_COMPARE_WITH_TIMEOUT(dialog->selectedFiles(), QStringList{renamed}, 30000);
      static_cast<QDialog*>(dialog)->accept();
    });
    fx.command(cmd::FileSaveAs)->trigger();
    QVERIFY(QFile::exists(renamed));
    QTRY_COMPARE(fx.main_window()->windowTitle(), QString("Orvex - renamed.nefo"));
    QCOMPARE(fx.frame()->windowTitle(), QString("renamed.nefo"));
    QCOMPARE(fx.main_window()->command(cmd::RecentFile1)->text(), "&1 " + renamed);
    QCOMPARE(fx.main_window()->command(cmd::RecentFile1 + 1)->text(),
             "&2 " + fx.file("first.nefo"));
    QCOMPARE(QSettings("ZANT Labs", "Orvex").value("Recent File List/File1").toString(), renamed);
  }
};

ORVEX_QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
