// The document object and the page view in the running application: open,
// page commands and their enabling, zoom layout, display modes against the
// what nefo render writes, saving, failed saves and unsaved changes.
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "QtTestSupport.h"
#include "core/CommandIds.h"
#include "document/NefoImage.h"
#include "io/AtomicFileWriter.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {
QString conformance(const char* name) {
  return QString(ORVEX_CONFORMANCE_DIR) + "/" + name;
}

// A blank 100 x 200 page at 300 dpi with an annotation that sets nothing.
QByteArray blank_page() {
  const QByteArray info("\x00\x64\x00\xc8\x15\x00\x2c\x01\x16\x00", 10);
  return iff_chunk("FORM", "NEFO" + iff_chunk("INFO", info) +
                               iff_chunk("ANTa", "(metadata (Author \"test\"))\n"));
}

QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What `nefo render` writes for the whole page placed at W x H, rendered in
// the bands the view paints (500000 pixels from the top of the page).
QImage tool_render(const QString& file, int mode, int W, int H, double gamma, const QString& out) {
  static const char* const modes[] = {"color", "bw", "bg", "fg"};
  return nefo_render({file, "--size", QString("%1,%2").arg(W).arg(H), "--mode", modes[mode],
                      "--gamma", QString::number(gamma, 'g', 17), "--band-pixels", "500000"},
                     out);
}
} // namespace

class DocumentViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_dir;
  QTemporaryDir files;
  std::unique_ptr<CNefoeditApp> app;

  QString file(const QString& name) const { return files.filePath(name); }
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
  bool open(const QString& path) {
    if (!app->open_document(path)) return false;
    frame()->showMaximized();
    return wait_ready();
  }
  bool wait_ready() {
    for (int i = 0; i < 1000 && !(doc() && doc()->page_ready()); ++i) QTest::qWait(10);
    return doc() && doc()->page_ready();
  }
  bool go(int id, int expected_page) {
    command(id)->trigger();
    return wait_ready() && doc()->current_page() == expected_page;
  }
  QString page_pane() const { return app->main_window()->status_panes()[1]->text(); }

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
    app->main_window()->resize(1100, 900);
  }

  void cleanup() {
    if (app) {
      for (QMdiSubWindow* w : app->main_window()->mdi_area()->subWindowList())
        qobject_cast<CChildFrame*>(w)->document()->SetModifiedFlag(false);
    }
    app.reset();
    QVERIFY(all_modals_handled());
  }

  void navigation_and_enabling_at_the_boundaries() {
    if (!QFile::exists(conformance("bench/bundle50.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(open(conformance("bench/bundle50.nefo")));
    QCOMPARE(doc()->page_count(), 50);
    QCOMPARE(page_pane(), QString("Page 1 of 50"));
    QVERIFY(!command(cmd::PreviousPage)->isEnabled());
    QVERIFY(!command(cmd::FirstPage)->isEnabled());
    QVERIFY(!command(cmd::Back10Pages)->isEnabled());
    QVERIFY(command(cmd::NextPage)->isEnabled());
    QVERIFY(command(cmd::GotoPage)->isEnabled());

    QVERIFY(go(cmd::Forward10Pages, 11));
    QVERIFY(command(cmd::Back10Pages)->isEnabled());
    QVERIFY(go(cmd::NextPage, 12));
    QVERIFY(go(cmd::LastPage, 50));
    QCOMPARE(page_pane(), QString("Page 50 of 50"));
    QVERIFY(!command(cmd::NextPage)->isEnabled());
    QVERIFY(!command(cmd::LastPage)->isEnabled());
    QVERIFY(!command(cmd::Forward10Pages)->isEnabled());
    QVERIFY(go(cmd::Back10Pages, 40));
    QVERIFY(command(cmd::Forward10Pages)->isEnabled()); // 40 + 10 = 50 is allowed
    QVERIFY(go(cmd::FirstPage, 1));
    // Keys of the focused view.
    app->main_window()->activateWindow();
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
    QTest::keyClick(view(), Qt::Key_End);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 50);
    QTest::keyClick(view(), Qt::Key_Backspace);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 49);
    QTest::keyClick(view(), Qt::Key_Home);
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 1);

    // Goto Page: a number above the count is refused and the dialog stays.
    when_modal([this](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      QVERIFY(dialog);
      dialog->setIntValue(51);
      when_modal([dialog](QWidget* error) {
        auto* box = qobject_cast<QMessageBox*>(error);
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Enter a number 1 to 50 "));
        box->accept();
        when_modal([](QWidget* again) {
          auto* d = qobject_cast<QInputDialog*>(again);
          QVERIFY(d);
          d->setIntValue(7);
          d->accept();
        });
      });
      dialog->accept();
    });
    command(cmd::GotoPage)->trigger();
    QVERIFY(wait_ready());
    QCOMPARE(doc()->current_page(), 7);
  }

  void zoom_layout_of_a_letter_page() {
    if (!QFile::exists(conformance("bench/compound300.nefo"))) QSKIP("conformance folder absent");
    QVERIFY(open(conformance("bench/compound300.nefo")));
    QCOMPARE(doc()->page()->get_width(), 2550);
    QCOMPARE(doc()->page()->get_height(), 3300);
    QCOMPARE(doc()->page_count(), 1);
    QVERIFY(!command(cmd::GotoPage)->isEnabled());
    struct Case {
      int command, W, H;
    } cases[] = {{cmd::Zoom100, 850, 1100}, {cmd::Zoom75, 638, 825}, {cmd::Zoom300, 2550, 3300}};
    for (const Case& c : cases) {
      command(c.command)->trigger();
      QCOMPARE(view()->layout_state().page.width(), c.W);
      QCOMPARE(view()->layout_state().page.height(), c.H);
      QVERIFY(command(c.command)->isChecked());
    }
    QVERIFY(!command(cmd::ZoomIn)->isEnabled());
    command(cmd::ZoomOut)->trigger();
    QCOMPARE(view()->layout_state().page.width(), 1275);
    command(cmd::FitWidth)->trigger();
    const ViewLayout& fit = view()->layout_state();
    QVERIFY(fit.vbar);
    QCOMPARE(fit.page.width(), view()->width() - (view()->width() - fit.client.width()));
    QCOMPARE(fit.page.left, 0);
  }

  void painted_page_is_what_nefo_render_writes() {
    if (!QFile::exists(conformance("bench/compound300.nefo"))) QSKIP("conformance folder absent");
    app->main_window()->resize(1100, 1400);
    QVERIFY(open(conformance("bench/compound300.nefo")));
    command(cmd::Zoom100)->trigger();
    const int modes[] = {CNefoeditView::Color, CNefoeditView::BlackAndWhite,
                         CNefoeditView::Background, CNefoeditView::Foreground};
    const int ids[] = {cmd::ModeColor, cmd::ModeBlackAndWhite, cmd::ModeBackground,
                       cmd::ModeForeground};
    for (int i = 0; i < 4; ++i) {
      command(ids[i])->trigger();
      QCOMPARE(view()->display_mode(), modes[i]);
      QVERIFY(command(ids[i])->isChecked());
      const LayoutRect page = view()->layout_state().page;
      QCOMPARE(page.width(), 850);
      QVERIFY2(page.top >= 0 && page.bottom <= view()->layout_state().client.bottom,
               "the whole page fits the window");
      const QImage shown = view()
                               ->grab(QRect(page.left, page.top, page.width(), page.height()))
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
      const QImage expected =
          tool_render(conformance("bench/compound300.nefo"), modes[i], 850, 1100,
                      CNefoeditView::screen_gamma(), file(QString("render%1.ppm").arg(i)));
      QCOMPARE(shown.size(), expected.size());
      QVERIFY2(shown == expected, qPrintable(QString("display mode %1 differs").arg(modes[i])));
    }
  }

  void save_and_reopen_keeps_changed_settings() {
    const QString path = file("saved.nefo");
    QVERIFY(write_file(path, blank_page()));
    QVERIFY(open(path));
    QVERIFY(!doc()->IsModified());
    doc()->align_h = 2;
    doc()->align_v = 4;
    doc()->background = 0x0000ff; // red in the window system's order
    doc()->record_edit("Alignment", 3);
    QVERIFY(doc()->IsModified());
    QVERIFY(frame()->windowTitle().endsWith("*"));
    command(cmd::FileSave)->trigger();
    QVERIFY(!doc()->IsModified());
    QVERIFY(!QFile::exists(QString::fromStdString(temporary_path_for(path.toStdString()))));
    frame()->close();
    QTRY_VERIFY(app->main_window()->mdi_area()->subWindowList().isEmpty());

    QVERIFY(open(path));
    QCOMPARE(doc()->align_h, 2);
    QCOMPARE(doc()->align_v, 4);
    QCOMPARE(doc()->background, 0x0000ff);
    // The page sits in the lower right corner of a larger window.
    const ViewLayout& layout = view()->layout_state();
    QCOMPARE(layout.page.right, layout.client.right);
    QCOMPARE(layout.page.bottom, layout.client.bottom);
  }

  void failed_save_leaves_the_original_and_the_document_modified() {
    const QString path = file("kept.nefo");
    QVERIFY(write_file(path, blank_page()));
    QVERIFY(open(path));
    doc()->align_h = 1;
    doc()->record_edit("Alignment", 3);
    // A folder where the temporary file goes: the write fails even as root.
    const QString blocker = QString::fromStdString(temporary_path_for(path.toStdString()));
    QVERIFY(QDir().mkpath(blocker));
    QString reported;
    when_modal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      reported = box->windowTitle();
      box->accept();
    });
    command(cmd::FileSave)->trigger();
    QCOMPARE(reported, QString("Nefo Error"));
    QVERIFY(doc()->IsModified());
    QCOMPARE(read_file(path), blank_page());

    // Closing with Yes and a failing save keeps the window and the edits.
    when_modal([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      QCOMPARE(box->text(), QString("Save Changes to kept.nefo"));
      when_modal([](QWidget* error) { qobject_cast<QMessageBox*>(error)->accept(); });
      box->button(QMessageBox::Yes)->click();
    });
    frame()->close();
    QCOMPARE(app->main_window()->mdi_area()->subWindowList().size(), 1);
    QVERIFY(doc()->IsModified());
    QCOMPARE(read_file(path), blank_page());

    // Quitting the same way keeps the program running with the document.
    app->main_window()->show();
    when_modal([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      when_modal([](QWidget* error) { qobject_cast<QMessageBox*>(error)->accept(); });
      box->button(QMessageBox::Yes)->click();
    });
    app->main_window()->command(cmd::Exit)->trigger();
    QVERIFY(app->main_window()->isVisible());
    QCOMPARE(app->main_window()->mdi_area()->subWindowList().size(), 1);
    QVERIFY(doc()->IsModified());
    QCOMPARE(read_file(path), blank_page());
    QDir(blocker).removeRecursively();
  }

  void window_menu_arranges_and_lists_the_documents() {
    QVERIFY(write_file(file("one.nefo"), blank_page()));
    QVERIFY(write_file(file("two.nefo"), blank_page()));
    QVERIFY(app->open_document(file("one.nefo")));
    QVERIFY(app->open_document(file("two.nefo")));
    QMdiArea* mdi = app->main_window()->mdi_area();
    QCOMPARE(mdi->subWindowList().size(), 2);
    QMenu* window_menu = nullptr;
    for (QAction* top : app->main_window()->menuBar()->actions())
      if (top->text() == "&Window") window_menu = top->menu();
    QVERIFY(window_menu);
    QCOMPARE(window_menu->actions().value(0)->text(), QString("&Cascade"));
    QCOMPARE(window_menu->actions().value(1)->text(), QString("&Tile"));
    QCOMPARE(window_menu->actions().value(2)->text(), QString("&Arrange Icons"));

    command(cmd::WindowTile)->trigger();
    const QRect a = mdi->subWindowList()[0]->geometry(), b = mdi->subWindowList()[1]->geometry();
    QVERIFY2(!a.intersects(b), "tiled windows do not overlap");
    command(cmd::WindowCascade)->trigger();
    QVERIFY(mdi->subWindowList()[0]->geometry().intersects(mdi->subWindowList()[1]->geometry()));

    // One entry per document, the active one checked; choosing one activates it.
    emit window_menu->aboutToShow();
    QStringList entries;
    QAction* first = nullptr;
    for (QAction* entry : window_menu->actions())
      if (entry->text().startsWith('&') && entry->text().contains(".nefo")) {
        entries << entry->text();
        if (!first) first = entry;
      }
    QCOMPARE(entries, (QStringList{"&1 one.nefo", "&2 two.nefo"}));
    QCOMPARE(doc()->GetTitle(), QString("two.nefo"));
    first->trigger();
    QCOMPARE(doc()->GetTitle(), QString("one.nefo"));
    emit window_menu->aboutToShow(); // made again, not added to
    QCOMPARE(window_menu->actions().size(), 3 + 1 + 2);
  }

  void save_modified_cancel_and_no() {
    const QString path = file("asked.nefo");
    QVERIFY(write_file(path, blank_page()));
    QVERIFY(open(path));
    doc()->startup_mode = 1;
    doc()->record_edit("Mode", 0);
    when_modal([](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click();
    });
    frame()->close();
    QCOMPARE(app->main_window()->mdi_area()->subWindowList().size(), 1);
    QVERIFY(doc()->IsModified());
    when_modal([](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    frame()->close();
    QTRY_VERIFY(app->main_window()->mdi_area()->subWindowList().isEmpty());
    QCOMPARE(read_file(path), blank_page());
  }
};

ORVEX_QTEST_MAIN(DocumentViewTest)
#include "DocumentViewTest.moc"
