// The page view's context menu and the Page information dialog: the menu's
// items, order and separators, which items are checked and grayed on which
// page and during a slide show, choosing items, the right button; the
// dialog's caption and text.
#include "ViewContextMenu.h"
#include "AppFixture.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "CPageInfoDlg.h"
#include "DocumentCommands.h"
#include "QtTestSupport.h"
#include "SlideShow.h"
#include "document/NefoImage.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// The menu as text: "id text" per item, "-" per separator, a submenu as its
// title followed by its items in braces.
QStringList describe(const QMenu* menu) {
  // A submenu calls this function again for its own items. Its title is written without a number,
  // and ampersands stay in the text, so a changed access key shows up too.
  QStringList out;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator())
      out << "-";
    else if (a->menu())
      out << a->text() + " {" + describe(a->menu()).join(", ") + "}";
    else
      out << QString("%1 %2").arg(a->data().toInt()).arg(a->text());
  }
  return out;
}

// Searches depth first and returns the first match, or null when no item has the id.
QAction* item(const QMenu* menu, int id) {
  for (QAction* a : menu->actions()) {
    if (a->menu())
      if (QAction* found = item(a->menu(), id)) return found;
    // Separators and submenu titles are left out, because an action without data reads as id 0.
    if (!a->isSeparator() && !a->menu() && a->data().toInt() == id) return a;
  }
  return nullptr;
}

// Looks at the top level only and compares the whole title.
QAction* submenu(const QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions())
    if (a->menu() && a->text() == title) return a;
  return nullptr;
}

// Ids of the checked items and of the grayed ones.
QList<int> ids_where(const QMenu* menu, bool (*test)(const QAction*)) {
  // A submenu contributes its items but not itself, so a grayed title does not appear in the
  // result; submenu() serves to check that. Sorting makes the comparison independent of the menu's
  // order.
  QList<int> out;
  for (const QAction* a : menu->actions()) {
    if (a->menu()) out += ids_where(a->menu(), test);
    if (!a->isSeparator() && !a->menu() && test(a)) out << a->data().toInt();
  }
  std::sort(out.begin(), out.end());
  return out;
}
QList<int> checked(const QMenu* m) {
  return ids_where(m, [](const QAction* a) { return a->isChecked(); });
}
QList<int> grayed(const QMenu* m) {
  return ids_where(m, [](const QAction* a) { return !a->isEnabled(); });
}
// Lets a test write the expected ids in any order, to match the sorted result of ids_where().
QList<int> sorted(QList<int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}
} // namespace

// A menu shows the state at the moment it was built, so the tests build a new one after each
// change to the page, the zoom or the mode.
class ViewContextMenuTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  // A blank 100 x 200 page at 300 dpi.
  bool open_one_page() {
    const QString path = fx.file("one.nefo");
    return write_file(path, blank_page(100, 200)) && fx.open(path);
  }
  bool open_bundle() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) return false;
    return fx.open(conformance("bench/bundle50.nefo"));
  }
  // The caller owns the menu that build() returns, and the pointer deletes it. In a call such as
  // checked(menu().get()) the menu lives until the full expression ends, which is enough because
  // the ids are returned by value.
  std::unique_ptr<QMenu> menu() {
    return std::unique_ptr<QMenu>(ViewContextMenu::build(fx.view()));
  }
  // Waits for the page to be ready before checking, so that a menu built afterwards belongs to the
  // new page.
  void go(int page) {
    fx.doc()->go_to_page(page);
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), page);
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    AppFixture::clear_settings();
    QVERIFY(fx.start(900, 700));
  }

  void cleanup() { QVERIFY(fx.finish()); }

  void items_of_a_one_page_document() {
    QVERIFY(open_one_page());
    const auto m = menu();
    // The ids are written as numbers, so a changed constant in the command headers fails here,
    // whereas a comparison by constant would pass.
    const QStringList expected = {
        "Display {32783 &Color, 32780 &Black && white, 32779 &Foreground, 32781 Back&ground}",
        "Zoom {32784 300%, 32792 150%, 32791 100%, 32793 75%, 32794 50%, 32795 25%, -, "
        "32774 Zoom &in, 32775 Zoom &out, -, 32796 Fit &width, 32797 Fit &page}",
        "Navigate {32812 Next Page, 32813 Previous Page, 32818 +10 Pages, 32816 -10 Pages, "
        "32819 First Page, 32820 Last Page, 32848 Goto Page...}",
        "-",
        "Hyperlinks {32806 &Edit, 32808 &Delete}",
        "-",
        "32845 Refresh...",
        "57607 &Print...",
        "32799 Page &information",
    };
    QCOMPARE(describe(m.get()), expected);
    // One page: every page command and Goto Page are grayed; no hyperlink is
    // selected.
    QCOMPARE(grayed(m.get()), sorted({cmd::NextPage, cmd::PreviousPage, cmd::Forward10Pages,
                                      cmd::Back10Pages, cmd::FirstPage, cmd::LastPage,
                                      cmd::GotoPage, cmd::HyperlinkEdit, cmd::HyperlinkDelete}));
    // One item of each group is checked on a freshly opened page: colour display and 100%.
    QCOMPARE(checked(m.get()), sorted({cmd::ModeColor, cmd::Zoom100}));
    // The title stays enabled though both of its items are grayed. Only a slide show disables the
    // submenu as a whole.
    QVERIFY(submenu(m.get(), "Hyperlinks")->isEnabled());
  }

  void checks_follow_the_view() {
    QVERIFY(open_one_page());
    // The state is changed through the main window's commands and not through the menu, so the
    // checks must come from the view. Each command replaces the check of its own group and leaves
    // the other group alone.
    fx.command(cmd::Zoom50)->trigger();
    fx.command(cmd::ModeBlackAndWhite)->trigger();
    QCOMPARE(checked(menu().get()), sorted({cmd::ModeBlackAndWhite, cmd::Zoom50}));
    fx.command(cmd::FitPage)->trigger();
    fx.command(cmd::ModeBackground)->trigger();
    QCOMPARE(checked(menu().get()), sorted({cmd::ModeBackground, cmd::FitPage}));
  }

  void page_commands_grayed_by_page() {
    if (!open_bundle()) QSKIP("conformance folder absent: bench/bundle50.nefo is needed");
    QCOMPARE(fx.doc()->page_count(), 50);
    // No hyperlink is selected on any of these pages, so these two are added to every row.
    const int always[] = {cmd::HyperlinkEdit, cmd::HyperlinkDelete};
    // The rows sit on both sides of each limit. Ten pages back from 11 is page 1, but from 10 it
    // would be page 0; ten forward from 40 is page 50, but from 41 it would be 51. Goto Page is in
    // no row, since it is grayed only for a document of one page.
    struct Case {
      int page;
      QList<int> grayed;
    } cases[] = {
        {1, {cmd::FirstPage, cmd::PreviousPage, cmd::Back10Pages}},
        {2, {cmd::Back10Pages}},
        {10, {cmd::Back10Pages}},
        {11, {}},
        {40, {}},
        {41, {cmd::Forward10Pages}},
        {49, {cmd::Forward10Pages}},
        {50, {cmd::LastPage, cmd::NextPage, cmd::Forward10Pages}},
    };
    for (const Case& c : cases) {
      go(c.page);
      QList<int> expected = c.grayed;
      for (int id : always) expected << id;
      QVERIFY2(grayed(menu().get()) == sorted(expected),
               qPrintable(QString("page %1").arg(c.page)));
    }
  }

  void chosen_items_run_the_commands() {
    if (!open_bundle()) QSKIP("conformance folder absent: bench/bundle50.nefo is needed");
    // The lowest page from which Back10Pages is enabled; a disabled action would ignore trigger().
    go(11);
    {
      const auto m = menu();
      item(m.get(), cmd::Back10Pages)->trigger();
    }
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 1);
    {
      const auto m = menu();
      item(m.get(), cmd::ModeForeground)->trigger();
    }
    // display_mode() is compared as a number, so the enumerator is cast to match.
    QCOMPARE(fx.view()->display_mode(), int(CNefoeditView::Foreground));
    // run() takes the view and an id directly, which tests the command without building a menu.
    ViewContextMenu::run(fx.view(), cmd::Zoom25);
    QCOMPARE(fx.view()->zoom_code(), zoom::Z25);
    ViewContextMenu::run(fx.view(), cmd::LastPage);
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 50);
    // Goto Page through the menu opens its dialog.
    when_modal([](QWidget* modal) {
      QCOMPARE(modal->windowTitle(), QString("Goto Page"));
      qobject_cast<QDialog*>(modal)->reject();
    });
    // The dialog is modal and this call returns only when it is closed, so the handler above must
    // be in place first. Rejecting the dialog leaves the page at 50.
    ViewContextMenu::run(fx.view(), cmd::GotoPage);
    QCOMPARE(fx.doc()->current_page(), 50);
  }

  void during_a_slide_show() {
    QVERIFY(open_one_page());
    SlideShow* show = fx.commands()->slide_show();
    // Kept for the comparison after the show, when the same view must be the current one again.
    CNefoeditView* shown = fx.view();
    QVERIFY(show->begin(shown));
    const std::unique_ptr<QMenu> m(ViewContextMenu::build(shown));
    QVERIFY(!submenu(m.get(), "Hyperlinks")->isEnabled());
    QVERIFY(!item(m.get(), cmd::FilePrint)->isEnabled());
    QVERIFY(!item(m.get(), cmd::PageInformation)->isEnabled());
    // What changes only the display, and moving between pages, stays available during the show.
    QVERIFY(item(m.get(), cmd::Refresh)->isEnabled());
    QVERIFY(item(m.get(), cmd::ModeColor)->isEnabled());
    QVERIFY(submenu(m.get(), "Navigate")->isEnabled());
    // The view's commands still act on the shown view.
    ViewContextMenu::run(show->view(), cmd::Zoom300);
    QCOMPARE(show->view()->zoom_code(), zoom::Z300);
    show->end();
    QCOMPARE(fx.view(), shown);
    // Needs a new menu, because m still shows the state during the show.
    QVERIFY(item(menu().get(), cmd::PageInformation)->isEnabled());
  }

  void right_button_shows_the_menu_where_clicked() {
    QVERIFY(open_one_page());
    QApplication::processEvents();
    const QPoint at(120, 80);
    QPoint shown_at;
    QStringList titles;
    // The timer is set before the click and fires while the menu is open, where it notes position
    // and items and closes it. The checks after the click rely on this having happened.
    QTimer::singleShot(0, [&] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!popup) return;
      shown_at = popup->pos();
      titles = describe(popup).mid(0, 3);
      popup->close();
    });
    QTest::mouseClick(fx.view(), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(shown_at, fx.view()->mapToGlobal(at));
    // The list stays empty if no popup was found, so the size is checked before the first element
    // is read.
    QCOMPARE(titles.size(), 3);
    QVERIFY(titles[0].startsWith("Display {"));

    // Not while the left button is down; the left button alone shows nothing.
    bool popped = false;
    // Notes any popup and closes it, so that a failure is reported and does not leave a menu open.
    QTimer::singleShot(0, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popped = true;
        popup->close();
      }
    });
    QTest::mousePress(fx.view(), Qt::LeftButton, Qt::NoModifier, at);
    // Built by hand because the event must report both buttons as held: the right one just
    // pressed, the left one still down.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(at), fx.view()->mapToGlobal(QPointF(at)),
                      Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(fx.view(), &right);
    QTest::mouseRelease(fx.view(), Qt::LeftButton, Qt::NoModifier, at);
    // With no menu open nothing has run the timer yet. The wait lets it fire before the flag is
    // read.
    QTest::qWait(20);
    QVERIFY(!popped);
  }

  void page_information_shows_the_description() {
    QVERIFY(open_one_page());
    // The command is spelled with a capital I, unlike the context menu's item and the dialog's
    // caption.
    QCOMPARE(fx.command(cmd::PageInformation)->text(), QString("Page &Information"));
    const QString description =
        QString::fromUtf8(static_cast<const char*>(fx.doc()->page()->get_description()));
    QVERIFY(description.startsWith("Nefo Page (100x200) :\n\n"));
    QString seen_title, seen_text;
    bool read_only = false;
    // The values are copied out while the dialog exists and compared after it has closed.
    when_modal([&](QWidget* modal) {
      auto* dialog = qobject_cast<CPageInfoDlg*>(modal);
      QVERIFY(dialog);
      seen_title = dialog->windowTitle();
      auto* edit = dialog->findChild<QPlainTextEdit*>("edit_1000");
      QVERIFY(edit);
      seen_text = edit->toPlainText();
      read_only = edit->isReadOnly();
      dialog->grab().save("/tmp/orvex_page_info.png");
      // Closes the dialog, which lets run() return.
      dialog->accept();
    });
    ViewContextMenu::run(fx.view(), cmd::PageInformation);
    QCOMPARE(seen_title, QString("Page information"));
    QCOMPARE(seen_text, description);
    QVERIFY(read_only);
  }

  void page_information_dialog_text() {
    // The text arrives with CR LF line ends and is read back with LF only. In the second row the
    // bytes c3 a9 are valid UTF-8 for one letter. In the third, e9 followed by a space is not
    // valid, so the whole string is read byte by byte.
    struct Case {
      std::string prepared;
      QString shown;
    } cases[] = {
        {"a\r\nb\r\n\r\nc", "a\nb\n\nc"},
        {"caf\xc3\xa9\r\n", QString::fromUtf8("caf\xc3\xa9\n")},
        // Not UTF-8: each byte is a Latin-1 character.
        {"caf\xe9 \xff", QString::fromLatin1("caf\xe9 \xff")},
    };
    for (const Case& c : cases) {
      // The dialog is built directly and never shown, so no handler for a modal window is needed.
      CPageInfoDlg dialog(c.prepared);
      QCOMPARE(dialog.windowTitle(), QString("Page information"));
      QCOMPARE(dialog.edit()->toPlainText(), c.shown);
      QVERIFY(dialog.edit()->isReadOnly());
    }
  }
};

ORVEX_QTEST_MAIN(ViewContextMenuTest)
#include "ViewContextMenuTest.moc"
