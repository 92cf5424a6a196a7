// The Edit menu in the running application: Undo and Redo, the Undo List
// and Redo List built from the active document's history, what undoing
// refreshes, the history of a new page, and saving an edited bundle page.
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "EditCommands.h"
#include "QtTestSupport.h"
#include "core/CommandIds.h"
#include "core/PageSettingCodes.h"
#include "document/NefoImage.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstring>
#include <memory>

namespace {
QString conformance(const char* name) {
  return QString(ORVEX_CONFORMANCE_DIR) + "/" + name;
}

// A blank 100 x 200 page whose annotation text is laid out differently from
// what the editor writes, so restoring it exactly is visible.
const char kPageText[] = "(metadata (Author \"test\"))\n"
                         "(maparea   \"http://example.org/\"  \"a link\" (rect 10 20 30 40))\n";

QByteArray blank_page() {
  const QByteArray info("\x00\x64\x00\xc8\x15\x00\x2c\x01\x16\x00", 10);
  return iff_chunk("FORM", "NEFO" + iff_chunk("INFO", info) + iff_chunk("ANTa", kPageText));
}

struct Item {
  int id;
  QString text;
  bool operator==(const Item& o) const { return id == o.id && text == o.text; }
};

QString describe(const QList<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << QString("%1 %2").arg(i.id).arg(i.text);
  return out.join(", ");
}
} // namespace

class UndoMenuTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_dir;
  QTemporaryDir files;
  std::unique_ptr<CNefoeditApp> app;

  CChildFrame* frame() const {
    return qobject_cast<CChildFrame*>(app->main_window()->mdi_area()->activeSubWindow());
  }
  CNefoeditDoc* doc() const { return frame() ? frame()->document() : nullptr; }
  CNefoeditView* view() const {
    return frame() ? qobject_cast<CNefoeditView*>(frame()->widget()) : nullptr;
  }
  QAction* command(int id) const { return app->main_window()->command(id); }
  QAction* page_command(int id) const {
    return app->main_window()->findChild<DocumentCommands*>()->action(id);
  }
  bool open(const QString& path) {
    if (!app->open_document(path)) return false;
    return wait_ready();
  }
  bool wait_ready() {
    for (int i = 0; i < 1000 && !(doc() && doc()->page_ready()); ++i) QTest::qWait(10);
    return doc() && doc()->page_ready();
  }
  QString open_blank_page(const QString& name) {
    const QString path = files.filePath(name);
    if (!write_file(path, blank_page()) || !open(path)) return QString();
    return path;
  }
  QString annotation() const {
    return QString::fromUtf8(static_cast<const char*>(doc()->page()->get_annotation()));
  }

  // The Edit menu as a user finds it: the bar's entry named "&Edit".
  QMenu* edit_menu() const {
    for (QAction* a : app->main_window()->menuBar()->actions())
      if (a->text() == "&Edit") return a->menu();
    return nullptr;
  }
  QMenu* list_menu(int position) const {
    QMenu* edit = edit_menu();
    return edit && edit->actions().value(position) ? edit->actions()[position]->menu() : nullptr;
  }
  QList<Item> items(int position) const {
    QList<Item> out;
    if (QMenu* list = list_menu(position))
      for (QAction* a : list->actions()) out.append({a->data().toInt(), a->text()});
    return out;
  }
  QList<Item> undo_items() const { return items(3); }
  QList<Item> redo_items() const { return items(4); }
  void choose(int position, int index) {
    QMenu* list = list_menu(position);
    QVERIFY(list && index < list->actions().size());
    list->actions()[index]->trigger();
  }
  // Background colour of edit number n (1-based); 0 is the page's own.
  static int colour(int n) { return n == 0 ? 0xffffff : 0x010203 * n; }
  void edit_background(int n) {
    doc()->background = colour(n);
    doc()->record_edit(QString("Background %1").arg(n), 1);
  }

private slots:
  void initTestCase() {
    QVERIFY(settings_dir.isValid() && files.isValid());
    use_settings_folder(settings_dir.path());
  }

  void init() {
    QSettings("ZANT Labs", "Orvex").clear();
    QSettings("ZANT Labs", "Nefo Plug-In").clear();
    app = std::make_unique<CNefoeditApp>();
    QVERIFY(app->InitInstance({}));
    app->main_window()->resize(900, 700);
  }

  void cleanup() {
    if (app) {
      for (QMdiSubWindow* w : app->main_window()->mdi_area()->subWindowList())
        qobject_cast<CChildFrame*>(w)->document()->SetModifiedFlag(false);
    }
    app.reset();
    QVERIFY(all_modals_handled());
  }

  void menu_layout_follows_the_active_window() {
    QVERIFY(!edit_menu());
    QVERIFY(!command(cmd::EditUndo)->isEnabled());
    QVERIFY(!open_blank_page("layout.nefo").isEmpty());
    QMenuBar* bar = app->main_window()->menuBar();
    QCOMPARE(bar->actions().value(0)->text(), QString("&File"));
    QCOMPARE(bar->actions().value(1)->text(), QString("&Edit"));
    QMenu* edit = edit_menu();
    QVERIFY(edit);
    const QList<QAction*> entries = edit->actions();
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries[0]->data().toInt(), cmd::EditUndo);
    QCOMPARE(entries[0]->text(), QString("&Undo\tCtrl+Z"));
    QCOMPARE(entries[0]->shortcuts(),
             QList<QKeySequence>({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
    QCOMPARE(entries[1]->data().toInt(), cmd::EditRedo);
    QCOMPARE(entries[1]->text(), QString("&Redo\tCtrl+Y"));
    QCOMPARE(entries[1]->shortcut(), QKeySequence("Ctrl+Y"));
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3]->text(), QString("Undo List"));
    QCOMPARE(entries[4]->text(), QString("Redo List"));
    QVERIFY(entries[3]->menu() && entries[4]->menu());
    // The toolbar's buttons are the same commands.
    QToolBar* tools = app->main_window()->main_tool_bar();
    QVERIFY(tools->actions().contains(entries[0]));
    QVERIFY(tools->actions().contains(entries[1]));
    // Nothing to undo on a fresh page.
    QVERIFY(!entries[0]->isEnabled());
    QVERIFY(!entries[1]->isEnabled());
    QVERIFY(undo_items().isEmpty() && redo_items().isEmpty());
    frame()->close();
    QTRY_VERIFY(app->main_window()->mdi_area()->subWindowList().isEmpty());
    QVERIFY(!edit_menu());
    QVERIFY(!command(cmd::EditUndo)->isEnabled());
  }

  void twelve_edits_in_the_lists() {
    QVERIFY(!open_blank_page("twelve.nefo").isEmpty());
    const QString base = annotation();
    QCOMPARE(base, QString(kPageText));
    QVERIFY(!doc()->IsModified());
    for (int n = 1; n <= 12; ++n) edit_background(n);
    QVERIFY(doc()->IsModified());

    // Ten items, the most recent first.
    QList<Item> expected;
    for (int k = 0; k < 10; ++k) expected.append({32900 + k, QString("Background %1").arg(12 - k)});
    QVERIFY2(undo_items() == expected, qPrintable(describe(undo_items())));
    QVERIFY(redo_items().isEmpty());
    QVERIFY(command(cmd::EditUndo)->isEnabled());
    QVERIFY(!command(cmd::EditRedo)->isEnabled());

    // The third item undoes three steps at once.
    choose(3, 2);
    QCOMPARE(doc()->background, colour(9));
    QCOMPARE(doc()->history().undo_count(), 9);
    expected = {{32950, "Background 10"}, {32951, "Background 11"}, {32952, "Background 12"}};
    QVERIFY2(redo_items() == expected, qPrintable(describe(redo_items())));
    QCOMPARE(undo_items().size(), 9);
    QVERIFY(undo_items().first() == (Item{32900, "Background 9"}));
    QVERIFY(command(cmd::EditRedo)->isEnabled());

    // Redo's first item brings back one step.
    choose(4, 0);
    QCOMPARE(doc()->background, colour(10));
    choose(4, 1);
    QCOMPARE(doc()->background, colour(12));
    QVERIFY(redo_items().isEmpty());

    // Undo reaches beyond what the list shows, down to the page as opened.
    for (int n = 11; n >= 0; --n) {
      command(cmd::EditUndo)->trigger();
      QCOMPARE(doc()->background, colour(n));
    }
    QCOMPARE(annotation(), base);
    QVERIFY(!command(cmd::EditUndo)->isEnabled());
    QVERIFY(undo_items().isEmpty());
    QCOMPARE(redo_items().size(), 10);
    QVERIFY(redo_items().first() == (Item{32950, "Background 1"}));
    // The undone changes still count as changes.
    QVERIFY(doc()->IsModified());
    command(cmd::EditUndo)->trigger(); // nothing left: no effect
    QCOMPARE(doc()->history().redo_count(), 12);

    // A new edit after undoing empties the Redo List.
    command(cmd::EditRedo)->trigger();
    QCOMPARE(doc()->background, colour(1));
    edit_background(20);
    QVERIFY(redo_items().isEmpty());
    QVERIFY(!command(cmd::EditRedo)->isEnabled());
    QVERIFY2(undo_items() == (QList<Item>{{32900, "Background 20"}, {32901, "Background 1"}}),
             qPrintable(describe(undo_items())));
  }

  void undo_refreshes_by_kind() {
    QVERIFY(!open_blank_page("kinds.nefo").isEmpty());
    app->main_window()->mdi_area()->subWindowList().first()->showMaximized();
    QTRY_VERIFY(view()->layout_state().laid_out);
    const LayoutRect centred = view()->layout_state().page;
    doc()->startup_mode = 1;
    doc()->record_edit("Startup mode changed", 0);
    doc()->background = 0x00ff00;
    doc()->record_edit("Background color changed", 1);
    doc()->align_h = 2;
    doc()->align_v = 4;
    doc()->record_edit("Alignment changed", 3);
    view()->relayout(); // as the dialog that changed the alignment does
    QVERIFY(!(view()->layout_state().page == centred));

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
      QSignalSpy layouts(doc(), &CNefoeditDoc::layout_changed);
      QSignalSpy repaints(doc(), &CNefoeditDoc::picture_changed);
      choose(c.position, c.index);
      QVERIFY2(layouts.count() == c.layouts, c.what);
      QVERIFY2(repaints.count() == c.repaints, c.what);
      if (!strcmp(c.what, "undo kinds 3, 1, 0 at once")) {
        QCOMPARE(doc()->startup_mode, page_codes::kModeDefault);
        QCOMPARE(doc()->background, 0xffffff);
        QCOMPARE(doc()->align_h, 5);
        QApplication::processEvents();
        QVERIFY(view()->layout_state().page == centred);
      }
    }
  }

  void undo_restores_settings_the_page_never_had() {
    // The page sets neither start-up zoom nor mode: undoing their changes
    // goes back to "not set", and the next edit does not write them.
    QVERIFY(!open_blank_page("unset.nefo").isEmpty());
    QCOMPARE(doc()->startup_zoom, page_codes::kZoomDefault);
    doc()->startup_zoom = 40030;
    doc()->record_edit("Startup zoom changed", 0);
    doc()->startup_mode = 2;
    doc()->record_edit("Startup mode changed", 0);
    QVERIFY(annotation().contains("zoom"));
    choose(3, 1);
    QCOMPARE(doc()->startup_zoom, page_codes::kZoomDefault);
    QCOMPARE(doc()->startup_mode, page_codes::kModeDefault);
    doc()->background = 0x0000ff;
    doc()->record_edit("Background color changed", 1);
    QVERIFY2(!annotation().contains("zoom") && !annotation().contains("mode"),
             qPrintable(annotation()));
    // Redo is gone, undo still gives the page's own text.
    command(cmd::EditUndo)->trigger();
    QCOMPARE(annotation(), QString(kPageText));
  }

  void keys_and_undo_after_save() {
    const QString path = open_blank_page("keys.nefo");
    QVERIFY(!path.isEmpty());
    edit_background(1);
    edit_background(2);
    app->main_window()->show();
    app->main_window()->activateWindow();
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc()->background, colour(1));
    QTest::keyClick(view(), Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(doc()->background, colour(0));
    QCOMPARE(doc()->current_page(), 1);
    QTest::keyClick(view(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(doc()->background, colour(1));
    // After a save, undoing makes the document differ from its file again.
    QVERIFY(doc()->save());
    QVERIFY(!doc()->IsModified());
    command(cmd::EditUndo)->trigger();
    QVERIFY(doc()->IsModified());
    QVERIFY(doc()->save());
    command(cmd::EditRedo)->trigger();
    QVERIFY(doc()->IsModified());
  }

  void undo_is_ignored_during_a_slide_show() {
    QVERIFY(!open_blank_page("show.nefo").isEmpty());
    edit_background(1);
    app->state().slide_show_active = true;
    command(cmd::EditUndo)->trigger();
    choose(3, 0);
    QCOMPARE(doc()->background, colour(1));
    app->state().slide_show_active = false;
    command(cmd::EditUndo)->trigger();
    QCOMPARE(doc()->background, colour(0));
  }

  void lists_follow_the_active_document() {
    QVERIFY(!open_blank_page("first.nefo").isEmpty());
    CChildFrame* first = frame();
    edit_background(1);
    edit_background(2);
    QVERIFY(!open_blank_page("second.nefo").isEmpty());
    CChildFrame* second = frame();
    QVERIFY(first != second);
    QVERIFY(undo_items().isEmpty());
    QVERIFY(!command(cmd::EditUndo)->isEnabled());
    app->main_window()->mdi_area()->setActiveSubWindow(first);
    QCOMPARE(undo_items().size(), 2);
    QVERIFY(command(cmd::EditUndo)->isEnabled());
    // Edits of a window in the background leave the shown lists alone.
    second->document()->background = 0x123456;
    second->document()->record_edit("Elsewhere", 1);
    QCOMPARE(undo_items().first().text, QString("Background 2"));
    command(cmd::EditUndo)->trigger();
    QCOMPARE(first->document()->background, colour(1));
    QCOMPARE(second->document()->history().undo_count(), 1);
  }

  void another_page_starts_an_empty_history() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(open(conformance("bench/bundle50.nefo")));
    edit_background(1);
    edit_background(2);
    command(cmd::EditUndo)->trigger();
    QCOMPARE(undo_items().size(), 1);
    QCOMPARE(redo_items().size(), 1);
    page_command(cmd::NextPage)->trigger();
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 2);
    QVERIFY(undo_items().isEmpty());
    QVERIFY(redo_items().isEmpty());
    QVERIFY(!command(cmd::EditUndo)->isEnabled());
    QVERIFY(!command(cmd::EditRedo)->isEnabled());
    QVERIFY(QString::fromUtf8(static_cast<const char*>(doc()->history().get_current())).isEmpty());
  }

  void edited_bundle_page_survives_save_and_reopen() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) QSKIP("conformance folder absent");
    const QString path = files.filePath("bundle copy.nefo");
    QFile::remove(path);
    QVERIFY(QFile::copy(conformance("bench/bundle50.nefo"), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(open(path));
    QCOMPARE(doc()->page_count(), 50);
    QStringList texts;
    for (int p = 1; p <= 50; ++p) {
      doc()->go_to_page(p);
      QVERIFY(wait_ready());
      texts << annotation();
    }
    doc()->go_to_page(3);
    QVERIFY(wait_ready());
    doc()->background = 0x0000ff; // red in the window system's order
    doc()->record_edit("Background color changed", 1);
    QVERIFY(doc()->save());
    QVERIFY(!doc()->IsModified());
    frame()->close();
    QTRY_VERIFY(app->main_window()->mdi_area()->subWindowList().isEmpty());

    QVERIFY(open(path));
    QCOMPARE(doc()->page_count(), 50);
    for (int p = 1; p <= 50; ++p) {
      doc()->go_to_page(p);
      QVERIFY(wait_ready());
      QCOMPARE(doc()->current_page(), p);
      if (p == 3) {
        QCOMPARE(doc()->background, 0x0000ff);
        QVERIFY2(annotation().toLower().contains("#ff0000"), qPrintable(annotation()));
      } else {
        QVERIFY2(annotation() == texts[p - 1], qPrintable(QString("page %1").arg(p)));
        QCOMPARE(doc()->background, 0xffffff);
      }
    }
  }
};

ORVEX_QTEST_MAIN(UndoMenuTest)
#include "UndoMenuTest.moc"
