// The Edit menu in the running application: Undo and Redo, the Undo List
// and Redo List built from the active document's history, what undoing
// refreshes, the history of a new page, and saving an edited bundle page.
#include "AppFixture.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "EditCommands.h"
#include "QtTestSupport.h"
#include "document/NefoImage.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>

#include <cstring>

namespace {
// A blank 100 x 200 page whose annotation text is laid out differently from
// what the editor writes, so restoring it exactly is visible.
const char kPageText[] = "(metadata (Author \"test\"))\n"
                         "(maparea   \"http://example.org/\"  \"a link\" (rect 10 20 30 40))\n";

// One entry of the Undo List or Redo List: the command number in the action's data and its text.
// Equality needs both, so a right text under a wrong number still fails a comparison.
struct Item {
  int id;
  QString text;
  bool operator==(const Item& o) const { return id == o.id && text == o.text; }
};

// Turns a list into "32900 Background 12, 32901 Background 11" for the message of a failed
// QVERIFY2.
QString describe(const QList<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << QString("%1 %2").arg(i.id).arg(i.text);
  return out.join(", ");
}
} // namespace

// The tests make an edit in two steps: they change the document's settings() and then call
// record_edit() with a text and a kind. They judge the result through the menus, the history
// counts and the settings. Positions in the Edit menu are fixed numbers here, so an entry added
// before the lists means changing items(), choose() and the layout test together.
class UndoMenuTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  // The documents keep the place the program gives their windows.
  bool open(const QString& path) { return fx.open(path, AppFixture::Placement::AsOpened); }

  // Returns an empty string when the file can't be written or opened, so callers must check the
  // result before they use the document.
  QString open_blank_page(const QString& name) {
    const QString path = fx.file(name);
    if (!write_file(path, blank_page(100, 200, kPageText)) || !open(path)) return QString();
    return path;
  }
  // Reads the text held by the page itself, so the tests see what an edit or an undo wrote there
  // and not only the settings.
  QString annotation() const {
    return QString::fromUtf8(static_cast<const char*>(fx.doc()->page()->get_annotation()));
  }

  // The Edit menu as a user finds it: the bar's entry named "&Edit".
  QMenu* edit_menu() const {
    // The bar is searched on every call, because the menu is there only while a document window is
    // open. With none open the result is null.
    for (QAction* a : fx.main_window()->menuBar()->actions())
      if (a->text() == "&Edit") return a->menu();
    return nullptr;
  }
  // Separators count as positions: Undo is 0, Redo 1, a separator 2, so the lists are at 3 and 4.
  // value() gives null for a position past the end, where operator[] would not be allowed.
  QMenu* list_menu(int position) const {
    QMenu* edit = edit_menu();
    return edit && edit->actions().value(position) ? edit->actions()[position]->menu() : nullptr;
  }
  // An empty result means either a list without entries or no such menu. The layout test therefore
  // checks separately that both menus exist.
  QList<Item> items(int position) const {
    QList<Item> out;
    if (QMenu* list = list_menu(position))
      for (QAction* a : list->actions()) out.append({a->data().toInt(), a->text()});
    return out;
  }
  QList<Item> undo_items() const { return items(3); }
  QList<Item> redo_items() const { return items(4); }
  // Index 0 is the entry nearest to the current state; index k takes k + 1 steps at once.
  void choose(int position, int index) {
    QMenu* list = list_menu(position);
    // A failed check here leaves only this helper. The test that called it goes on to its next
    // line, although it is already marked as failed.
    QVERIFY(list && index < list->actions().size());
    list->actions()[index]->trigger();
  }
  // Background colour of edit number n (1-based); 0 is the page's own.
  static int colour(int n) { return n == 0 ? 0xffffff : 0x010203 * n; }
  // The setting must be changed before record_edit() is called, as the recorded step stands for
  // the new state. The colours stay distinct for the numbers used: edit 12 gives 0x0c1824 and edit
  // 20 gives 0x14283c, with no carry from one byte to the next.
  void edit_background(int n) {
    fx.doc()->settings().background = colour(n);
    fx.doc()->record_edit(QString("Background %1").arg(n), UndoKind::Repaint);
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  // Settings are cleared before the application starts, so that nothing stored by an earlier test
  // is there at start-up.
  void init() {
    AppFixture::clear_settings();
    QVERIFY(fx.start(900, 700));
  }

  // Several tests end with a modified document, so the changes are dropped before the application
  // is finished.
  void cleanup() {
    fx.discard_changes();
    QVERIFY(fx.finish());
  }

  void menu_layout_follows_the_active_window() {
    // Without a document the menu is missing altogether, while the Undo command still exists and
    // is merely disabled.
    QVERIFY(!edit_menu());
    QVERIFY(!fx.command(cmd::EditUndo)->isEnabled());
    QVERIFY(!open_blank_page("layout.nefo").isEmpty());
    QMenuBar* bar = fx.main_window()->menuBar();
    QCOMPARE(bar->actions().value(0)->text(), QString("&File"));
    QCOMPARE(bar->actions().value(1)->text(), QString("&Edit"));
    QMenu* edit = edit_menu();
    QVERIFY(edit);
    const QList<QAction*> entries = edit->actions();
    // Undo, Redo, the two lists, the page settings, then Copy.
    QCOMPARE(entries.size(), 12);
    QVERIFY(entries[10]->isSeparator());
    QCOMPARE(entries[11], fx.main_window()->command(cmd::EditCopy));
    QCOMPARE(entries[0]->data().toInt(), cmd::EditUndo);
    // The part after the tab is what the menu draws as the shortcut. The keys that really work are
    // the action's shortcuts, so both are checked.
    QCOMPARE(entries[0]->text(), QString("&Undo\tCtrl+Z"));
    QCOMPARE(entries[0]->shortcuts(),
             QList<QKeySequence>({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
    QCOMPARE(entries[1]->data().toInt(), cmd::EditRedo);
    QCOMPARE(entries[1]->text(), QString("&Redo\tCtrl+Y"));
    QCOMPARE(entries[1]->shortcut(), QKeySequence("Ctrl+Y"));
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3]->text(), QString("Undo List"));
    QCOMPARE(entries[4]->text(), QString("Redo List"));
    QVERIFY(entries[5]->isSeparator());
    // Entries 6 to 9 are the page settings; the first and the last of them are compared.
    QCOMPARE(entries[6]->data().toInt(), cmd::StartupMode);
    QCOMPARE(entries[9]->data().toInt(), cmd::Alignment);
    QVERIFY(entries[3]->menu() && entries[4]->menu());
    // The toolbar's buttons are the same commands.
    QToolBar* tools = fx.main_window()->main_tool_bar();
    // contains() compares pointers, so this proves that menu and toolbar share one action and thus
    // its enabled state.
    QVERIFY(tools->actions().contains(entries[0]));
    QVERIFY(tools->actions().contains(entries[1]));
    // Nothing to undo on a fresh page.
    QVERIFY(!entries[0]->isEnabled());
    QVERIFY(!entries[1]->isEnabled());
    QVERIFY(undo_items().isEmpty() && redo_items().isEmpty());
    fx.frame()->close();
    // The window may go away only once events have run, so the test waits before it looks at the
    // menu bar again.
    QTRY_VERIFY(fx.main_window()->mdi_area()->subWindowList().isEmpty());
    QVERIFY(!edit_menu());
    QVERIFY(!fx.command(cmd::EditUndo)->isEnabled());
  }

  void twelve_edits_in_the_lists() {
    QVERIFY(!open_blank_page("twelve.nefo").isEmpty());
    const QString base = annotation();
    QCOMPARE(base, QString(kPageText));
    QVERIFY(!fx.doc()->IsModified());
    for (int n = 1; n <= 12; ++n) edit_background(n);
    QVERIFY(fx.doc()->IsModified());

    // Ten items, the most recent first.
    QList<Item> expected;
    // k = 0 gives 32900 with "Background 12" and k = 9 gives 32909 with "Background 3". Edits 1
    // and 2 are in the history but not in the list.
    for (int k = 0; k < 10; ++k) expected.append({32900 + k, QString("Background %1").arg(12 - k)});
    QVERIFY2(undo_items() == expected, qPrintable(describe(undo_items())));
    QVERIFY(redo_items().isEmpty());
    QVERIFY(fx.command(cmd::EditUndo)->isEnabled());
    QVERIFY(!fx.command(cmd::EditRedo)->isEnabled());

    // The third item undoes three steps at once.
    choose(3, 2);
    // Edits 12, 11 and 10 are undone, which leaves edit 9 as the current state and nine steps to
    // undo.
    QCOMPARE(fx.doc()->settings().background, colour(9));
    QCOMPARE(fx.doc()->history().undo_count(), 9);
    // The Redo List counts from 32950 and begins with the step that would be redone next, so the
    // edits stand in rising order.
    expected = {{32950, "Background 10"}, {32951, "Background 11"}, {32952, "Background 12"}};
    QVERIFY2(redo_items() == expected, qPrintable(describe(redo_items())));
    QCOMPARE(undo_items().size(), 9);
    QVERIFY(undo_items().first() == (Item{32900, "Background 9"}));
    QVERIFY(fx.command(cmd::EditRedo)->isEnabled());

    // Redo's first item brings back one step.
    choose(4, 0);
    QCOMPARE(fx.doc()->settings().background, colour(10));
    // Edits 11 and 12 remain in the list now, so its second item redoes both.
    choose(4, 1);
    QCOMPARE(fx.doc()->settings().background, colour(12));
    QVERIFY(redo_items().isEmpty());

    // Undo reaches beyond what the list shows, down to the page as opened.
    for (int n = 11; n >= 0; --n) {
      // The state is edit 12 here: the first pass arrives at edit 11, and the twelfth at 0, the
      // white background of the page as opened.
      fx.command(cmd::EditUndo)->trigger();
      QCOMPARE(fx.doc()->settings().background, colour(n));
    }
    QCOMPARE(annotation(), base);
    QVERIFY(!fx.command(cmd::EditUndo)->isEnabled());
    QVERIFY(undo_items().isEmpty());
    // All twelve steps can be redone, but the list stops at ten, as the Undo List does.
    QCOMPARE(redo_items().size(), 10);
    QVERIFY(redo_items().first() == (Item{32950, "Background 1"}));
    // The undone changes still count as changes.
    QVERIFY(fx.doc()->IsModified());
    fx.command(cmd::EditUndo)->trigger(); // nothing left: no effect
    QCOMPARE(fx.doc()->history().redo_count(), 12);

    // A new edit after undoing empties the Redo List.
    fx.command(cmd::EditRedo)->trigger();
    QCOMPARE(fx.doc()->settings().background, colour(1));
    // Edits 2 to 12 were still waiting to be redone. Recording edit 20 drops them, and edit 1
    // stays below it in the Undo List.
    edit_background(20);
    QVERIFY(redo_items().isEmpty());
    QVERIFY(!fx.command(cmd::EditRedo)->isEnabled());
    QVERIFY2(undo_items() == (QList<Item>{{32900, "Background 20"}, {32901, "Background 1"}}),
             qPrintable(describe(undo_items())));
  }

  // Records one edit of each kind, then moves through the history and counts the document's
  // signals: Relayout should give layout_changed, Repaint picture_changed, and Nothing neither of
  // them.
  void undo_refreshes_by_kind() {
    QVERIFY(!open_blank_page("kinds.nefo").isEmpty());
    // The view must be larger than the page. Otherwise a change of alignment would not move the
    // page and the comparison of rectangles would show nothing.
    fx.main_window()->mdi_area()->subWindowList().first()->showMaximized();
    QTRY_VERIFY(fx.view()->layout_state().laid_out);
    // A copy, not a reference, because the view's layout changes below and this is the position to
    // return to.
    const LayoutRect centred = fx.view()->layout_state().page;
    fx.doc()->settings().mode = StartupMode::BlackAndWhite;
    fx.doc()->record_edit("Startup mode changed", UndoKind::Nothing);
    fx.doc()->settings().background = 0x00ff00;
    fx.doc()->record_edit("Background color changed", UndoKind::Repaint);
    fx.doc()->settings().align_h = Alignment::Right;
    fx.doc()->settings().align_v = Alignment::Bottom;
    fx.doc()->record_edit("Alignment changed", UndoKind::Relayout);
    fx.view()->relayout(); // as the dialog that changed the alignment does
    QVERIFY(!(fx.view()->layout_state().page == centred));

    // The rows depend on their order: each starts from the state the row before it left. The first
    // undoes all three edits and expects a single layout signal with no repaint beside it, so the
    // strongest kind stands for the whole jump. The later rows then go one step at a time.
    struct Case {
      const char* what;
      int position, index; // list menu and item
      int layouts, repaints;
    } cases[] = {
        {"undo kinds 3, 1, 0 at once", 3, 2, 1, 0}, {"redo the mode change", 4, 0, 0, 0},
        {"redo the colour change", 4, 0, 0, 1},     {"redo the alignment change", 4, 0, 1, 0},
        {"undo the alignment change", 3, 0, 1, 0},  {"undo the colour change", 3, 0, 0, 1},
    };
    for (const Case& c : cases) {
      // New spies for each row start at zero, so signals from recording the edits or from earlier
      // rows are not counted.
      QSignalSpy layouts(fx.doc(), &CNefoeditDoc::layout_changed);
      QSignalSpy repaints(fx.doc(), &CNefoeditDoc::picture_changed);
      choose(c.position, c.index);
      QVERIFY2(layouts.count() == c.layouts, c.what);
      QVERIFY2(repaints.count() == c.repaints, c.what);
      if (!strcmp(c.what, "undo kinds 3, 1, 0 at once")) {
        QCOMPARE(fx.doc()->settings().mode, StartupMode::Default);
        QCOMPARE(fx.doc()->settings().background, 0xffffff);
        QCOMPARE(fx.doc()->settings().align_h, Alignment::Center);
        // Pending events are run first, so that the view has settled before its rectangle is
        // compared.
        QApplication::processEvents();
        QVERIFY(fx.view()->layout_state().page == centred);
      }
    }
  }

  void undo_restores_settings_the_page_never_had() {
    // The page sets neither start-up zoom nor mode: undoing their changes
    // goes back to "not set", and the next edit does not write them.
    QVERIFY(!open_blank_page("unset.nefo").isEmpty());
    QCOMPARE(fx.doc()->settings().zoom, ZoomCode::Default);
    fx.doc()->settings().zoom = ZoomCode::Z300;
    fx.doc()->record_edit("Startup zoom changed", UndoKind::Nothing);
    fx.doc()->settings().mode = StartupMode::Background;
    fx.doc()->record_edit("Startup mode changed", UndoKind::Nothing);
    // Shows that a set zoom does reach the text; without this, its absence further down would
    // prove nothing.
    QVERIFY(annotation().contains("zoom"));
    // The second item undoes both edits, the mode and then the zoom.
    choose(3, 1);
    QCOMPARE(fx.doc()->settings().zoom, ZoomCode::Default);
    QCOMPARE(fx.doc()->settings().mode, StartupMode::Default);
    // This edit writes the annotation anew from the settings. A zoom or mode that undo had left as
    // an explicit value would turn up in the text.
    fx.doc()->settings().background = 0x0000ff;
    fx.doc()->record_edit("Background color changed", UndoKind::Repaint);
    QVERIFY2(!annotation().contains("zoom") && !annotation().contains("mode"),
             qPrintable(annotation()));
    // Redo is gone, undo still gives the page's own text.
    fx.command(cmd::EditUndo)->trigger();
    // The exact comparison includes the odd spacing of the original, which a text written from the
    // settings would not have.
    QCOMPARE(annotation(), QString(kPageText));
  }

  void keys_and_undo_after_save() {
    const QString path = open_blank_page("keys.nefo");
    QVERIFY(!path.isEmpty());
    edit_background(1);
    edit_background(2);
    fx.main_window()->show();
    fx.main_window()->activateWindow();
    fx.view()->setFocus();
    // The key presses reach Undo and Redo as shortcuts, which need an active window and the focus
    // in the view.
    QTRY_VERIFY(fx.view()->hasFocus());
    QTest::keyClick(fx.view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fx.doc()->settings().background, colour(1));
    QTest::keyClick(fx.view(), Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(fx.doc()->settings().background, colour(0));
    QCOMPARE(fx.doc()->current_page(), 1);
    QTest::keyClick(fx.view(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(fx.doc()->settings().background, colour(1));
    // After a save, undoing makes the document differ from its file again.
    QVERIFY(fx.doc()->save());
    QVERIFY(!fx.doc()->IsModified());
    // The file now holds edit 1 and the undo goes back to the page as opened. After the next save
    // the file holds that page, and Redo makes the difference in the other direction.
    fx.command(cmd::EditUndo)->trigger();
    QVERIFY(fx.doc()->IsModified());
    QVERIFY(fx.doc()->save());
    fx.command(cmd::EditRedo)->trigger();
    QVERIFY(fx.doc()->IsModified());
  }

  void undo_is_ignored_during_a_slide_show() {
    QVERIFY(!open_blank_page("show.nefo").isEmpty());
    edit_background(1);
    // The flag is set directly and no show is started, so the flag alone must stop both the
    // command and the list item.
    fx.app()->state().slide_show_active = true;
    fx.command(cmd::EditUndo)->trigger();
    choose(3, 0);
    QCOMPARE(fx.doc()->settings().background, colour(1));
    fx.app()->state().slide_show_active = false;
    // The same command works once the flag is cleared, so it was the flag and not an empty history
    // that stopped it.
    fx.command(cmd::EditUndo)->trigger();
    QCOMPARE(fx.doc()->settings().background, colour(0));
  }

  void lists_follow_the_active_document() {
    QVERIFY(!open_blank_page("first.nefo").isEmpty());
    // Kept now, because fx.frame() gives the other window once the second document is open.
    CChildFrame* first = fx.frame();
    edit_background(1);
    edit_background(2);
    QVERIFY(!open_blank_page("second.nefo").isEmpty());
    CChildFrame* second = fx.frame();
    QVERIFY(first != second);
    QVERIFY(undo_items().isEmpty());
    QVERIFY(!fx.command(cmd::EditUndo)->isEnabled());
    // Only the active window changes here, with no edit, and the lists and the Undo command must
    // still be brought up to date.
    fx.main_window()->mdi_area()->setActiveSubWindow(first);
    QCOMPARE(undo_items().size(), 2);
    QVERIFY(fx.command(cmd::EditUndo)->isEnabled());
    // Edits of a window in the background leave the shown lists alone.
    second->document()->settings().background = 0x123456;
    // Goes through the second window's own document, as fx.doc() would give the active one.
    second->document()->record_edit("Elsewhere", UndoKind::Repaint);
    QCOMPARE(undo_items().first().text, QString("Background 2"));
    fx.command(cmd::EditUndo)->trigger();
    QCOMPARE(first->document()->settings().background, colour(1));
    // Still one step: the Undo command acted on the active document only.
    QCOMPARE(second->document()->history().undo_count(), 1);
  }

  void another_page_starts_an_empty_history() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(open(conformance("bench/bundle50.nefo")));
    edit_background(1);
    edit_background(2);
    // Two edits and one undo leave an entry in each list, so the page change can be seen to empty
    // both.
    fx.command(cmd::EditUndo)->trigger();
    QCOMPARE(undo_items().size(), 1);
    QCOMPARE(redo_items().size(), 1);
    fx.command(cmd::NextPage)->trigger();
    QVERIFY(fx.wait_ready());
    QCOMPARE(fx.doc()->current_page(), 2);
    QVERIFY(undo_items().isEmpty());
    QVERIFY(redo_items().isEmpty());
    QVERIFY(!fx.command(cmd::EditUndo)->isEnabled());
    QVERIFY(!fx.command(cmd::EditRedo)->isEnabled());
    // The history holds no current text until an edit is recorded on the new page.
    QVERIFY(
        QString::fromUtf8(static_cast<const char*>(fx.doc()->history().get_current())).isEmpty());
  }

  void edited_bundle_page_survives_save_and_reopen() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) QSKIP("conformance folder absent");
    const QString path = fx.file("bundle copy.nefo");
    // QFile::copy() refuses to overwrite an existing file.
    QFile::remove(path);
    QVERIFY(QFile::copy(conformance("bench/bundle50.nefo"), path));
    // The copy takes over the permissions of its source, which may be read-only, and the test has
    // to save it.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(open(path));
    QCOMPARE(fx.doc()->page_count(), 50);
    QStringList texts;
    // Notes the text of each page before the edit. Pages count from 1, so page p is at texts[p -
    // 1].
    for (int p = 1; p <= 50; ++p) {
      fx.doc()->go_to_page(p);
      QVERIFY(fx.wait_ready());
      texts << annotation();
    }
    fx.doc()->go_to_page(3);
    QVERIFY(fx.wait_ready());
    fx.doc()->settings().background = 0x0000ff; // red in the window system's order
    fx.doc()->record_edit("Background color changed", UndoKind::Repaint);
    QVERIFY(fx.doc()->save());
    QVERIFY(!fx.doc()->IsModified());
    fx.frame()->close();
    // The window must be gone before the file is opened again, so that the second half reads what
    // was saved.
    QTRY_VERIFY(fx.main_window()->mdi_area()->subWindowList().isEmpty());

    QVERIFY(open(path));
    QCOMPARE(fx.doc()->page_count(), 50);
    for (int p = 1; p <= 50; ++p) {
      fx.doc()->go_to_page(p);
      QVERIFY(fx.wait_ready());
      QCOMPARE(fx.doc()->current_page(), p);
      if (p == 3) {
        QCOMPARE(fx.doc()->settings().background, 0x0000ff);
        // The setting keeps red in its lowest byte, while the text writes red first: 0x0000ff
        // becomes #ff0000. Lower case makes the check independent of how the hex digits are
        // written.
        QVERIFY2(annotation().toLower().contains("#ff0000"), qPrintable(annotation()));
      } else {
        // The other 49 pages must keep their text character for character, so saving one page must
        // not rewrite the rest.
        QVERIFY2(annotation() == texts[p - 1], qPrintable(QString("page %1").arg(p)));
        QCOMPARE(fx.doc()->settings().background, 0xffffff);
      }
    }
  }
};

ORVEX_QTEST_MAIN(UndoMenuTest)
#include "UndoMenuTest.moc"
