// The main window without documents: menu 128, toolbar, status bar, About
// and Help.
#include "AppFixture.h"
#include "QtTestSupport.h"

#include "CMainFrame.h"
#include "CNefoeditApp.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// One menu entry as the tests compare it. A separator has the id 0, which lets the id check leave
// separators out by testing for zero.
struct Item {
  QString text; // "-" for a separator
  int id;
};

// Lists the entries a user would see, in menu order. Hidden actions are skipped, so they neither
// appear in the expected lists nor shift the first and last positions.
QList<Item> items_of(const QList<QAction*>& actions) {
  QList<Item> items;
  for (QAction* a : actions) {
    if (!a->isVisible()) continue;
    if (a->isSeparator())
      items.append({"-", 0});
    else
      items.append({a->text(), a->data().toInt()});
  }
  return items;
}

QStringList texts_of(const QList<Item>& items) {
  QStringList texts;
  for (const Item& item : items)
    if (item.text != "-") texts << item.text;
  return texts;
}

} // namespace

// Receives the URLs the program asks the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  // Filled by the slot below while the recorder is registered as the handler for file URLs. An
  // empty list means that nothing was opened.
  QList<QUrl> urls;
public slots:
  // QDesktopServices calls the handler by its name, given as "open" at registration, so this must
  // stay a slot with that name and a single QUrl argument.
  void open(const QUrl& url) { urls.append(url); }
};

// The program is started before each test and finished after it, so a test may hide bars, change
// settings or close the window without affecting the next. Commands are reached by number through
// frame->command() and triggered as a menu would do it, then the window, the application state or
// a queued dialog handler is checked.
class MainFrameTest : public QObject {
  Q_OBJECT
  AppFixture fx;
  // Set anew in init(), because each test gets a freshly started program with its own main window.
  CMainFrame* frame = nullptr;

  // The title must match in full, with the ampersand that marks the access key, as in "&File". An
  // unknown title gives null.
  QMenu* menu(const QString& title) {
    for (QAction* a : frame->menuBar()->actions())
      if (a->text() == title) return a->menu();
    return nullptr;
  }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }

  void init() {
    QVERIFY(fx.start());
    frame = fx.main_window();
    QVERIFY(frame && frame->isVisible());
  }

  void cleanup() { QVERIFY(fx.finish()); }

  void plain_start_has_no_document() {
    QVERIFY(frame->mdi_area()->subWindowList().isEmpty());
    QCOMPARE(frame->windowTitle(), QString("Orvex"));
  }

  void menu_128_texts_and_ids() {
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, (QStringList{"&File", "&View", "&Help"}));

    const QList<Item> file = items_of(menu("&File")->actions());
    QCOMPARE(texts_of(file),
             (QStringList{"&Open...\tCtrl+O", "Ac&quire...", "S&elect Source...", "Quick &Load",
                          "&Compression Preferences", "Preferences", "Recent File", "E&xit"}));
    QList<int> ids;
    // Separators carry 0 and drop out, which leaves eight ids in the same order as the eight texts
    // above.
    for (const Item& item : file)
      if (item.id) ids << item.id;
    QCOMPARE(ids, (QList<int>{57601, 32829, 32830, 32839, 32838, 32800, 57616, 57665}));

    const QList<Item> view = items_of(menu("&View")->actions());
    QCOMPARE(texts_of(view),
             (QStringList{"&Toolbar", "&Status Bar", "Paste as New Image...\tCtrl+V"}));
    QCOMPARE(view.last().id, 57637);

    const QList<Item> help = items_of(menu("&Help")->actions());
    QCOMPARE(help.first().text, QString("&Help Topics"));
    QCOMPARE(help.first().id, 57667);
    QCOMPARE(help.last().id, 57664); // About is the last item
    QVERIFY(help.last().text.contains("About"));

    // For a human check of the rendering.
    QMenu* file_menu = menu("&File");
    // popup() returns at once, whereas exec() would wait for a choice, so the menu can be grabbed
    // and hidden in the next lines.
    file_menu->popup(QPoint(0, 0));
    QVERIFY(file_menu->grab().save("/tmp/orvex-file-menu.png"));
    file_menu->hide();
  }

  void command_states_and_keys() {
    struct State {
      int id;
      bool enabled;
    };
    // The states while no document is open. On failure the message gives the command's number, as
    // the loop alone would not show which entry was wrong.
    const State states[] = {{57601, true},  {32829, false}, {32830, false}, {32839, true},
                            {32838, true},  {57637, false}, {32800, true},  {57667, true},
                            {57664, true},  {57665, true},  {57616, false}, {57603, false},
                            {57607, false}, {32812, false}, {32774, false}};
    for (const State& s : states) {
      QAction* action = frame->command(s.id);
      QVERIFY2(action, qPrintable(QString::number(s.id)));
      QCOMPARE(action->data().toInt(), s.id);
      QVERIFY2(action->isEnabled() == s.enabled, qPrintable(QString::number(s.id)));
    }
    QCOMPARE(frame->command(57601)->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(frame->command(57637)->shortcut(), QKeySequence("Ctrl+V"));
    QCOMPARE(frame->command(57667)->shortcut(), QKeySequence("Shift+F1"));
    // Exit has its key although its menu text, "E&xit", does not show one.
    QCOMPARE(frame->command(57665)->shortcut(), QKeySequence("Ctrl+Q"));
  }

  // The check mark is the opposite of show_scanner_ui: unchecked with true at the start, checked
  // with false after one trigger, and back again after the second.
  void quick_load_is_checked_while_the_scanner_dialog_is_off() {
    QAction* quick = frame->command(32839);
    QVERIFY(quick->isCheckable());
    QVERIFY(!quick->isChecked());
    QVERIFY(fx.app()->state().show_scanner_ui);
    quick->trigger();
    QVERIFY(quick->isChecked());
    QVERIFY(!fx.app()->state().show_scanner_ui);
    quick->trigger();
    QVERIFY(!quick->isChecked());
    QVERIFY(fx.app()->state().show_scanner_ui);
  }

  void toolbar_order() {
    // 0 stands for a separator, so the list fixes the grouping of the buttons as well as their
    // order.
    const QList<int> expected = {57601, 57603, 32829, 0,     57643, 57644, 57634, 57637, 0,
                                 32845, 0,     57607, 57664, 0,     32771, 32772, 32773, 32859,
                                 32858, 0,     32774, 32775, 0,     32783, 32780, 32779, 32781,
                                 0,     32819, 32816, 32813, 32812, 32818, 32820};
    QList<int> ids;
    for (QAction* a : frame->main_tool_bar()->actions())
      ids << (a->isSeparator() ? 0 : a->data().toInt());
    QCOMPARE(ids, expected);
    QCOMPARE(frame->main_tool_bar()->iconSize(), QSize(16, 15));
    for (QAction* a : frame->main_tool_bar()->actions())
      if (!a->isSeparator()) QVERIFY2(!a->icon().isNull(), qPrintable(a->toolTip()));
    QCOMPARE(frame->toolBarArea(frame->main_tool_bar()), Qt::TopToolBarArea);
  }

  void status_bar_panes() {
    const auto& panes = frame->status_panes();
    QStringList names;
    for (QLabel* pane : panes) names << pane->objectName();
    QCOMPARE(names,
             (QStringList{"message_pane", "page_pane", "cap_pane", "num_pane", "scrl_pane"}));
    QCOMPARE(panes[0]->text(), QString("Ready"));
    QCOMPARE(panes[2]->text(), QString("CAP"));
    QCOMPARE(panes[3]->text(), QString("NUM"));
    QCOMPARE(panes[4]->text(), QString("SCRL"));
    // "Page" and 22 spaces, 26 characters in all. The width is measured with the pane's own font,
    // so the check holds whatever font is in use.
    const QString placeholder = "Page" + QString(22, ' ');
    QVERIFY(panes[1]->width() >= panes[1]->fontMetrics().horizontalAdvance(placeholder));
    // Left to right in that order.
    for (size_t i = 1; i < panes.size(); ++i)
      QVERIFY(panes[i - 1]->mapTo(frame, QPoint()).x() < panes[i]->mapTo(frame, QPoint()).x());
  }

  void a_message_given_before_the_window_shows_hides_the_idle_pane() {
    // As when a document opened at start warns before the window appears.
    frame->hide();
    frame->statusBar()->showMessage("Warning: something is missing");
    // Showing the window again must neither drop the message nor bring back the "Ready" pane in
    // its place.
    frame->show();
    QCOMPARE(frame->statusBar()->currentMessage(), QString("Warning: something is missing"));
    QVERIFY(!frame->status_panes()[0]->isVisible());
    // Gone again once the message is cleared.
    frame->statusBar()->clearMessage();
    QVERIFY(frame->status_panes()[0]->isVisible());
  }

  void bars_follow_the_view_menu() {
    QVERIFY(frame->main_tool_bar()->isVisible());
    // Triggered twice, so both directions are tested: the first hides the bar and clears the check
    // mark, the second brings the bar back.
    frame->command(59392)->trigger();
    QVERIFY(!frame->main_tool_bar()->isVisible());
    QVERIFY(!frame->command(59392)->isChecked());
    frame->command(59392)->trigger();
    QVERIFY(frame->main_tool_bar()->isVisible());
    frame->command(59393)->trigger();
    QVERIFY(!frame->statusBar()->isVisible());
    frame->command(59393)->trigger();
    QVERIFY(frame->statusBar()->isVisible());
  }

  void about_box() {
    QString text;
    when_modal([&](QWidget* modal) {
      QCOMPARE(modal->objectName(), QString("about_dialog"));
      // The texts of all labels are joined, so the version may stand in any of them. The string is
      // checked after the trigger, which returns once the box has been closed.
      for (QLabel* label : modal->findChildren<QLabel*>()) text += label->text();
      modal->grab().save("/tmp/orvex-about.png");
      auto* ok = modal->findChild<QPushButton*>("about_ok");
      QVERIFY(ok);
      QCOMPARE(ok->text(), QString("OK"));
      ok->click();
    });
    frame->command(57664)->trigger();
    QVERIFY(text.contains("Orvex Version 2.0.2"));
  }

  void help_opens_the_manual_next_to_the_program() {
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath("HTMLhelp"));
    const QString manual = program.path() + "/HTMLhelp/contents.html";
    QVERIFY(write_file(manual, "<html></html>"));
    // Help looks for the manual below this folder, so it is set before the command is triggered.
    fx.app()->set_program_dir(program.path());
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    frame->command(57667)->trigger(); // no question box: it would block here
    // The recorder is a local object, so it is unregistered before it goes out of scope. The list
    // must then hold the manual's URL exactly once.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});
  }

  void help_error_when_the_manual_is_missing() {
    QTemporaryDir program;
    // The folder is empty, so there is no manual to find and the command has to ask its question
    // instead.
    fx.app()->set_program_dir(program.path());
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QString title, text;
    QWidget* owner = nullptr;
    when_modal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      title = box->windowTitle();
      text = box->text();
      // The values are copied out while the box exists and compared after the trigger has
      // returned.
      owner = box->parentWidget();
      QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
      box->button(QMessageBox::No)->click();
    });
    frame->command(57667)->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(title, QString("Help Error"));
    QCOMPARE(text, QString(20, ' ') +
                       "Can not start help. You need to install IE3 or later to use Orvex "
                       "help.\nView HTML help from Programs folder. Do you want to open HTML "
                       "help in your Default Browser?");
    QCOMPARE(owner, static_cast<QWidget*>(frame));
    QVERIFY(recorder.urls.isEmpty()); // No: nothing else happens
  }

  void exit_closes_the_main_window() {
    frame->command(57665)->trigger();
    // cleanup() still runs fx.finish() after this, with the window already closed.
    QVERIFY(!frame->isVisible());
  }
};

ORVEX_QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
