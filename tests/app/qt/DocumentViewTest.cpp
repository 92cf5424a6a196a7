// The document object and the page view in the running application: open,
// page commands and their enabling, zoom layout, display modes against the
// what nefo render writes, saving, failed saves and unsaved changes.
#include "AppFixture.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "QtTestSupport.h"
#include "document/NefoImage.h"
#include "io/AtomicFileWriter.h"
#include "model/CommandIds.h"
#include "model/CommandTable.h"
#include "model/ViewCommandIds.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

#include <functional>

namespace {
// A file that cannot be opened reads as an empty array, just like an empty file, so callers
// compare with the full expected bytes instead of testing for emptiness.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What `nefo render` writes for the whole page placed at W x H, rendered in
// the bands the view paints (500000 pixels from the top of the page).
QImage tool_render(const QString& file, int mode, int W, int H, double gamma, const QString& out) {
  // The mode argument indexes this table unchecked, so it must be 0 to 3, and the order here has
  // to follow the values of the view's display modes that the caller passes in.
  static const char* const modes[] = {"color", "bw", "bg", "fg"};
  // Seventeen significant digits restore a double exactly, so the tool computes with the very
  // gamma the view uses; a rounded one could shift single pixels and break the exact comparison.
  return nefo_render({file, "--size", QString("%1,%2").arg(W).arg(H), "--mode", modes[mode],
                      "--gamma", QString::number(gamma, 'g', 17), "--band-pixels", "500000"},
                     out);
}
} // namespace

// Qt Test runs init() and cleanup() around each test slot, so the one fixture is started and
// finished anew every time. The tests write the small documents they need themselves, even under a
// name another test uses, and so do not depend on the order they run in.
class DocumentViewTest : public QObject {
  Q_OBJECT
  AppFixture fx;

private slots:
  // Runs once ahead of the first init(), so the folders are set up before settings are cleared or
  // the program starts. If it fails, Qt Test runs none of the test slots.
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    // Cleared before the start, so that the program does not come up with settings an earlier test
    // left.
    AppFixture::clear_settings();
    // The layout tests lean on this size: a page 850 x 1100 is taller than the window, and a blank
    // 100 x 200 page is smaller than it in both directions.
    QVERIFY(fx.start(1100, 900));
  }

  void cleanup() {
    // Some tests end with a modified document on purpose. Closing one brings up the save question,
    // and no handler is waiting to answer it here, so the changes are dropped before the program
    // is finished.
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  // Walks a 50-page bundle from end to end and checks at each stop that exactly the commands with
  // a page to go to are enabled. A jump of ten pages counts as possible only if the full ten pages
  // exist, not if it would have to stop short.
  void navigation_and_enabling_at_the_boundaries() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(fx.open(conformance("bench/bundle50.nefo")));
    QCOMPARE(fx.doc()->page_count(), 50);
    QCOMPARE(fx.page_pane(), QString("Page 1 of 50"));
    QVERIFY(!fx.command(cmd::PreviousPage)->isEnabled());
    QVERIFY(!fx.command(cmd::FirstPage)->isEnabled());
    QVERIFY(!fx.command(cmd::Back10Pages)->isEnabled());
    QVERIFY(fx.command(cmd::NextPage)->isEnabled());
    QVERIFY(fx.command(cmd::GotoPage)->isEnabled());

    // 1 + 10 = 11, the first page from which a jump back by ten lands on a page that exists.
    QVERIFY(fx.go(cmd::Forward10Pages, 11));
    QVERIFY(fx.command(cmd::Back10Pages)->isEnabled());
    QVERIFY(fx.go(cmd::NextPage, 12));
    QVERIFY(fx.go(cmd::LastPage, 50));
    QCOMPARE(fx.page_pane(), QString("Page 50 of 50"));
    QVERIFY(!fx.command(cmd::NextPage)->isEnabled());
    QVERIFY(!fx.command(cmd::LastPage)->isEnabled());
    QVERIFY(!fx.command(cmd::Forward10Pages)->isEnabled());
    QVERIFY(fx.go(cmd::Back10Pages, 40));
    QVERIFY(fx.command(cmd::Forward10Pages)->isEnabled()); // 40 + 10 = 50 is allowed
    QVERIFY(fx.go(cmd::FirstPage, 1));
    // Keys of the focused view.
    fx.main_window()->activateWindow();
    fx.view()->setFocus();
    // Activation and focus may arrive only through the event loop, so this is retried until it
    // holds; the keys below are meant for a view that has the focus.
    QTRY_VERIFY(fx.view()->hasFocus());
    QTest::keyClick(fx.view(), Qt::Key_End);
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 50);
    QTest::keyClick(fx.view(), Qt::Key_Backspace);
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 49);
    QTest::keyClick(fx.view(), Qt::Key_Home);
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 1);

    // Goto Page: a number above the count is refused and the dialog stays.
    when_modal([this](QWidget* modal) {
      // Each handler registers the next one before the step that brings up the next window. A
      // modal window keeps the call that opened it from returning, so a handler set up after that
      // call would come too late and the test would hang.
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      QVERIFY(dialog);
      dialog->setIntValue(51);
      when_modal([dialog](QWidget* error) {
        auto* box = qobject_cast<QMessageBox*>(error);
        QVERIFY(box);
        // The comparison is exact, and the message ends in a blank after the page count.
        QCOMPARE(box->text(), QString("Enter a number 1 to 50 "));
        box->accept();
        when_modal([](QWidget* again) {
          // The same Goto Page dialog is on top again once the error box is gone; this time 7 lies
          // within 1 to 50 and the dialog closes.
          auto* d = qobject_cast<QInputDialog*>(again);
          QVERIFY(d);
          d->setIntValue(7);
          d->accept();
        });
      });
      dialog->accept();
    });
    // Comes back only when the whole chain of windows above has been answered; the page asked for
    // is then waited for.
    fx.command(cmd::GotoPage)->trigger();
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 7);
  }

  void zoom_layout_of_a_letter_page() {
    if (!QFile::exists(conformance("bench/compound300.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(fx.open(conformance("bench/compound300.nefo")));
    QCOMPARE(fx.doc()->page()->get_width(), 2550);
    QCOMPARE(fx.doc()->page()->get_height(), 3300);
    QCOMPARE(fx.doc()->page_count(), 1);
    // With a single page there is nowhere else to go.
    QVERIFY(!fx.command(cmd::GotoPage)->isEnabled());
    // The page has 300 dots per inch and 100 % shows 100 pixels per inch, so 2550 / 3 = 850 and
    // 3300 / 3 = 1100. At 75 % the width comes to 637.5 and is expected to round up to 638, while
    // the height is exactly 825.
    struct Case {
      int command, W, H;
    } cases[] = {{cmd::Zoom100, 850, 1100}, {cmd::Zoom75, 638, 825}, {cmd::Zoom300, 2550, 3300}};
    for (const Case& c : cases) {
      fx.command(c.command)->trigger();
      QCOMPARE(fx.view()->layout_state().page.width(), c.W);
      QCOMPARE(fx.view()->layout_state().page.height(), c.H);
      QVERIFY(fx.command(c.command)->isChecked());
    }
    // Depends on 300 % being the last case of the loop: it is the largest zoom step, so there is
    // nothing further to zoom in to.
    QVERIFY(!fx.command(cmd::ZoomIn)->isEnabled());
    fx.command(cmd::ZoomOut)->trigger();
    // One step down from 300 % is 150 %: 2550 / 2 = 1275.
    QCOMPARE(fx.view()->layout_state().page.width(), 1275);
    // Fit Width of a page taller than the window leaves room for the
    // vertical scroll bar.
    fx.command(cmd::FitWidth)->trigger();
    const ViewLayout& fit = fx.view()->layout_state();
    QVERIFY(fit.vbar);
    QVERIFY(fit.client.width() < fx.view()->width());
    QCOMPARE(fit.page.width(), fit.client.width());
    QCOMPARE(fit.page.left, 0);
  }

  // The counterpart of the letter page: at ten times as wide as it is tall, a page fitted to 1000
  // pixels is only 100 high. No scroll bar is needed, so none may be allowed for in the width.
  void fit_width_of_a_short_page_uses_the_whole_width() {
    const QString path = fx.file("wide.nefo");
    QVERIFY(write_file(path, blank_page(3000, 300)));
    QVERIFY(fx.open(path));
    fx.command(cmd::FitWidth)->trigger();
    const ViewLayout& fit = fx.view()->layout_state();
    QVERIFY(!fit.vbar);
    QVERIFY(!fit.hbar);
    QCOMPARE(fit.client.width(), fx.view()->width());
    QCOMPARE(fit.page.width(), fx.view()->width());
    QVERIFY(fit.page.height() < fit.client.height());
  }

  void painted_page_is_what_nefo_render_writes() {
    if (!QFile::exists(conformance("bench/compound300.nefo"))) QSKIP("conformance folder absent");
    // The window from init() is only 900 high, too low for the 1100 rows of the page at 100 %. A
    // grab shows only what the view paints, so the page must lie wholly inside it.
    fx.main_window()->resize(1100, 1400);
    QVERIFY(fx.open(conformance("bench/compound300.nefo")));
    fx.command(cmd::Zoom100)->trigger();
    // Runs parallel to ids below: entry i of one is the mode that command i of the other must
    // select. The values also go to tool_render, where they pick the mode's name.
    const int modes[] = {CNefoeditView::Color, CNefoeditView::BlackAndWhite,
                         CNefoeditView::Background, CNefoeditView::Foreground};
    const int ids[] = {cmd::ModeColor, cmd::ModeBlackAndWhite, cmd::ModeBackground,
                       cmd::ModeForeground};
    for (int i = 0; i < 4; ++i) {
      fx.command(ids[i])->trigger();
      QCOMPARE(fx.view()->display_mode(), modes[i]);
      QVERIFY(fx.command(ids[i])->isChecked());
      const LayoutRect page = fx.view()->layout_state().page;
      QCOMPARE(page.width(), 850);
      QVERIFY2(page.top >= 0 && page.bottom <= fx.view()->layout_state().client.bottom,
               "the whole page fits the window");
      // Brought to one fixed pixel format, since comparing images takes the format into account as
      // well as the colours.
      const QImage shown = fx.view()
                               ->grab(QRect(page.left, page.top, page.width(), page.height()))
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
      // Each mode writes to a file of its own, so the four renderings remain side by side and none
      // can be mistaken for another.
      const QImage expected =
          tool_render(conformance("bench/compound300.nefo"), modes[i], 850, 1100,
                      CNefoeditView::screen_gamma(), fx.file(QString("render%1.ppm").arg(i)));
      // Checked ahead of the pixels, so that a page drawn at another scale is reported with both
      // sizes and not merely as different.
      QCOMPARE(shown.size(), expected.size());
      QVERIFY2(shown == expected, qPrintable(QString("display mode %1 differs").arg(modes[i])));
    }
  }

  void save_and_reopen_keeps_changed_settings() {
    const QString path = fx.file("saved.nefo");
    QVERIFY(write_file(path, blank_page(100, 200)));
    QVERIFY(fx.open(path));
    QVERIFY(!fx.doc()->IsModified());
    // Assigning through settings() changes just the values; it is after record_edit below that the
    // document has to count as modified and the title has to show the star.
    fx.doc()->settings().align_h = Alignment::Right;
    fx.doc()->settings().align_v = Alignment::Bottom;
    fx.doc()->settings().background = 0x0000ff; // red in the window system's order
    fx.doc()->record_edit("Alignment", UndoKind::Relayout);
    QVERIFY(fx.doc()->IsModified());
    QVERIFY(fx.frame()->windowTitle().endsWith("*"));
    fx.command(cmd::FileSave)->trigger();
    QVERIFY(!fx.doc()->IsModified());
    // A completed save must leave nothing under the name its temporary file had.
    QVERIFY(!QFile::exists(QString::fromStdString(temporary_path_for(path.toStdString()))));
    // No handler is registered, so the saved document has to close without a question. The window
    // may leave the list a little later, hence the retry.
    fx.frame()->close();
    QTRY_VERIFY(fx.main_window()->mdi_area()->subWindowList().isEmpty());

    // Opened afresh, so the settings compared below come from the file and not from the document
    // object that was edited.
    QVERIFY(fx.open(path));
    QCOMPARE(fx.doc()->settings().align_h, Alignment::Right);
    QCOMPARE(fx.doc()->settings().align_v, Alignment::Bottom);
    QCOMPARE(fx.doc()->settings().background, 0x0000ff);
    // The page sits in the lower right corner of a larger window.
    const ViewLayout& layout = fx.view()->layout_state();
    QCOMPARE(layout.page.right, layout.client.right);
    QCOMPARE(layout.page.bottom, layout.client.bottom);
  }

  // Tries three ways to save over the blocked temporary name: the Save command, closing with Yes
  // and quitting with Yes. After each one the file must hold its first bytes and the document must
  // still be modified, so no edits are lost.
  void failed_save_leaves_the_original_and_the_document_modified() {
    const QString path = fx.file("kept.nefo");
    QVERIFY(write_file(path, blank_page(100, 200)));
    QVERIFY(fx.open(path));
    fx.doc()->settings().align_h = Alignment::Left;
    fx.doc()->record_edit("Alignment", UndoKind::Relayout);
    // A folder where the temporary file goes: the write fails even as root.
    const QString blocker = QString::fromStdString(temporary_path_for(path.toStdString()));
    QVERIFY(QDir().mkpath(blocker));
    // Stays empty if no box comes up, which makes the comparison below fail.
    QString reported;
    when_modal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      reported = box->windowTitle();
      box->accept();
    });
    fx.command(cmd::FileSave)->trigger();
    QCOMPARE(reported, QString("Nefo Error"));
    QVERIFY(fx.doc()->IsModified());
    QCOMPARE(read_file(path), blank_page(100, 200));

    // Closing with Yes and a failing save keeps the window and the edits.
    when_modal([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      QCOMPARE(box->text(), QString("Save Changes to kept.nefo"));
      // Registered before Yes is clicked, because the click starts the save that fails and the
      // error box opens from within it.
      when_modal([](QWidget* error) { qobject_cast<QMessageBox*>(error)->accept(); });
      box->button(QMessageBox::Yes)->click();
    });
    fx.frame()->close();
    // Checked without waiting: the refusal has been decided by the time close() returns.
    QCOMPARE(fx.main_window()->mdi_area()->subWindowList().size(), 1);
    QVERIFY(fx.doc()->IsModified());
    QCOMPARE(read_file(path), blank_page(100, 200));

    // Quitting the same way keeps the program running with the document.
    fx.main_window()->show();
    when_modal([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      when_modal([](QWidget* error) { qobject_cast<QMessageBox*>(error)->accept(); });
      box->button(QMessageBox::Yes)->click();
    });
    fx.main_window()->command(cmd::Exit)->trigger();
    QVERIFY(fx.main_window()->isVisible());
    QCOMPARE(fx.main_window()->mdi_area()->subWindowList().size(), 1);
    QVERIFY(fx.doc()->IsModified());
    QCOMPARE(read_file(path), blank_page(100, 200));
    // Removes the folder so that the temporary name is free again.
    QDir(blocker).removeRecursively();
  }

  void menus_and_toolbar_show_the_command_table_texts() {
    QVERIFY(write_file(fx.file("one.nefo"), blank_page(100, 200)));
    QVERIFY(fx.app()->open_document(fx.file("one.nefo")));
    // Every command of the document window's menus, the context menu aside,
    // shows its table text; the toolbar's buttons are the same actions.
    QStringList shown, wrong;
    // A std::function and not a plain lambda, because it calls itself for submenus.
    std::function<void(QMenu*)> visit = [&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (a->menu()) visit(a->menu());
        const int id = a->data().toInt();
        // Actions without a command number, such as separators, give 0 or a number the table does
        // not have and are passed over.
        if (!find_command(id)) continue;
        // The recent-file entries show the files' names once a page shows.
        if (id >= cmd::RecentFile1 && id < cmd::RecentFile1 + cmd::RecentFileCount) continue;
        shown << a->text();
        // Mismatches are collected and not checked on the spot, so one run reports them all.
        if (a->text() != QString::fromUtf8(menu_text(id)))
          wrong << QString("%1 %2").arg(id).arg(a->text());
      }
    };
    for (QAction* top : fx.main_window()->menuBar()->actions())
      if (top->menu()) visit(top->menu());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    // Guards against a walk that reached nothing: with no action visited, the list of wrong texts
    // would be empty too and the check above would pass.
    for (const char* text : {"&Black && white", "+10 Pages", "-10 Pages", "Back&ground",
                             "&Next Page\tCtrl+N", "Startup &Mode...", "P&olygon"})
      QVERIFY2(shown.contains(text), text);
    for (QAction* a : fx.main_window()->main_tool_bar()->actions())
      if (const int id = a->data().toInt()) QCOMPARE(a, fx.command(id));
  }

  void window_menu_arranges_and_lists_the_documents() {
    QVERIFY(write_file(fx.file("one.nefo"), blank_page(100, 200)));
    QVERIFY(write_file(fx.file("two.nefo"), blank_page(100, 200)));
    QVERIFY(fx.app()->open_document(fx.file("one.nefo")));
    QVERIFY(fx.app()->open_document(fx.file("two.nefo")));
    QMdiArea* mdi = fx.main_window()->mdi_area();
    QCOMPARE(mdi->subWindowList().size(), 2);
    QMenu* window_menu = nullptr;
    for (QAction* top : fx.main_window()->menuBar()->actions())
      if (top->text() == "&Window") window_menu = top->menu();
    QVERIFY(window_menu);
    QCOMPARE(window_menu->actions().value(0)->text(), QString("&Cascade"));
    QCOMPARE(window_menu->actions().value(1)->text(), QString("&Tile"));
    QCOMPARE(window_menu->actions().value(2)->text(), QString("&Arrange Icons"));

    fx.command(cmd::WindowTile)->trigger();
    const QRect a = mdi->subWindowList()[0]->geometry(), b = mdi->subWindowList()[1]->geometry();
    QVERIFY2(!a.intersects(b), "tiled windows do not overlap");
    fx.command(cmd::WindowCascade)->trigger();
    QVERIFY(mdi->subWindowList()[0]->geometry().intersects(mdi->subWindowList()[1]->geometry()));

    // One entry per document, the active one checked; choosing one activates it.
    emit window_menu->aboutToShow();
    QStringList entries;
    QAction* first = nullptr;
    // The three arranging commands also begin with an ampersand or lack a file name; asking for
    // both leaves just the documents.
    for (QAction* entry : window_menu->actions())
      if (entry->text().startsWith('&') && entry->text().contains(".nefo")) {
        entries << entry->text();
        if (!first) first = entry;
      }
    QCOMPARE(entries, (QStringList{"&1 one.nefo", "&2 two.nefo"}));
    // The document opened last is the active one, which gives the trigger below something to
    // change.
    QCOMPARE(fx.doc()->GetTitle(), QString("two.nefo"));
    first->trigger();
    QCOMPARE(fx.doc()->GetTitle(), QString("one.nefo"));
    emit window_menu->aboutToShow(); // made again, not added to
    // Three arranging commands, one more entry and two documents make 6; a menu that was added to
    // would have more.
    QCOMPARE(window_menu->actions().size(), 3 + 1 + 2);
  }

  // The order matters: Cancel has to leave the window open and the document modified, or the
  // second close would have no question to answer with No.
  void save_modified_cancel_and_no() {
    const QString path = fx.file("asked.nefo");
    QVERIFY(write_file(path, blank_page(100, 200)));
    QVERIFY(fx.open(path));
    fx.doc()->settings().mode = StartupMode::BlackAndWhite;
    // Even an edit that asks for no update of the view, as this undo kind says, has to mark the
    // document as modified.
    fx.doc()->record_edit("Mode", UndoKind::Nothing);
    when_modal([](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click();
    });
    fx.frame()->close();
    QCOMPARE(fx.main_window()->mdi_area()->subWindowList().size(), 1);
    QVERIFY(fx.doc()->IsModified());
    when_modal([](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    fx.frame()->close();
    QTRY_VERIFY(fx.main_window()->mdi_area()->subWindowList().isEmpty());
    // No closes the window without writing, so the file still has its first bytes.
    QCOMPARE(read_file(path), blank_page(100, 200));
  }
};

ORVEX_QTEST_MAIN(DocumentViewTest)
#include "DocumentViewTest.moc"
