// Editing hyperlinks in the running view with real mouse events: drawing
// rectangles, ovals and polygons, selecting, moving, resizing and deleting
// them, the properties and page-setting dialogs (a typed width out of range
// included), undo and redo through the Edit menu's lists, and saving.
#include "AppFixture.h"
#include "CMainFrame.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "HLinkObject.h"
#include "QtTestSupport.h"
#include "ViewEditor.h"
#include "document/NefoImage.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
// The side of the square blank page, in page pixels. open_page() writes the page with it and at()
// and page_units() divide by it, so the coordinate helpers hold only for pages made with this
// size.
constexpr int kPageSize = 600;

// Clicks the real OK button instead of calling accept(), so the dialog's own checks run and it may
// stay open. The typed-width test depends on that.
void press_ok(QWidget* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  QVERIFY(buttons);
  buttons->button(QDialogButtonBox::Ok)->click();
}

// Returns a copy of the box, so a value taken before a drag keeps the old bounds and can be
// compared with the new ones.
GRect bound_of(const GP<HLinkObject>& link) {
  return link->map_area()->get_shape().get_bound();
}

std::string text_of(const GString& s) {
  return std::string(static_cast<const char*>(s));
}
} // namespace

// Each test opens a page, queues a when_modal() handler before the action that opens a dialog,
// sends mouse events through the helpers and then reads the result from the document's links,
// settings and undo history. The handler has to come first because the triggering call returns
// only after the dialog is closed. Tests that leave unsaved edits call discard_changes() before
// stop().
class HyperlinkEditTest : public QObject {
  Q_OBJECT
  AppFixture fx;

  // Opens a blank page carrying `annotation`, at 300 % (a page pixel is
  // about 1.5 window pixels).
  void open_page(const QByteArray& annotation, const QString& name = "links.nefo") {
    // The file lies in the fixture's folder, so a test can find it again with fx.file() and the
    // same name, as the saving test does.
    const QString path = fx.file(name);
    QVERIFY(write_file(path, blank_page(kPageSize, kPageSize, annotation)));
    QVERIFY(fx.start(900, 800));
    QVERIFY(fx.open(path));
    fx.command(cmd::Zoom300)->trigger();
    // repaint() draws at once instead of waiting for the event loop, so the page has been drawn at
    // the new zoom before a test sends its first mouse event.
    fx.view()->repaint();
  }

  // The view point over a page point (page y grows upwards).
  QPoint at(int x, int y) const {
    // The layout is read on each call, so the result follows zoom and scrolling. With a page 900
    // view pixels wide and high, at(100, 500) lies 150 right of the page's left edge and (600 -
    // 500) * 900 / 600 = 150 below its top.
    const LayoutRect& p = fx.view()->layout_state().page;
    return QPoint(p.left + x * p.width() / kPageSize,
                  p.top + (kPageSize - y) * p.height() / kPageSize);
  }
  // The page displacement of a view displacement of `pixels`.
  int page_units(int pixels) const {
    // Multiplies before dividing, as the integer quotient would otherwise be 0. The result is cut
    // towards zero: on a page 900 view pixels wide, 40 pixels give 24000 / 900 = 26 page units,
    // and -10 would give -6.
    return pixels * kPageSize / fx.view()->layout_state().page.width();
  }

  // Moves the pointer over `p` without a button (from beside it, so the move
  // is never one to where the pointer already is).
  void hover(QPoint p) {
    QTest::mouseMove(fx.view(), p + QPoint(1, 1));
    QTest::mouseMove(fx.view(), p);
  }

  // The second press of a double click, and its release.
  void double_click(QPoint p) {
    // Callers send an ordinary click at the same point first, which supplies the first press of
    // the pair.
    QTest::mouseDClick(fx.view(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(fx.view(), Qt::LeftButton, Qt::NoModifier, p);
  }

  void tool(int id) {
    fx.command(id)->trigger();
    QVERIFY(fx.command(id)->isChecked());
  }

  // Goes through the halfway point so that the view sees more than one move. The tests expect the
  // whole distance from start to end, so the two moves must not be added up: for a drag by (40,
  // 20) the first stop is at (20, 10) and the result is still (40, 20).
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(fx.view(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(fx.view(), (from + to) / 2);
    QTest::mouseMove(fx.view(), to);
    QTest::mouseRelease(fx.view(), Qt::LeftButton, Qt::NoModifier, to);
  }

  // Description 0 is the newest step. With an empty history the result is an empty string, so a
  // comparison fails normally and no entry is asked for that does not exist.
  QString last_step() const {
    const UndoRedo& h = fx.doc()->history();
    return h.undo_count() ? QString::fromUtf8(static_cast<const char*>(h.undo_description(0)))
                          : QString();
  }

  // The Edit menu's Undo List or Redo List.
  QMenu* history_list(const char* name) const { return fx.main_window()->findChild<QMenu*>(name); }

private slots:
  void initTestCase() { QVERIFY(fx.use_temporary_folders()); }
  // Qt Test runs this after each test, also after one that returned early at a failed check.
  void cleanup() { QVERIFY(all_modals_handled()); }

  void rectangles_and_ovals_are_drawn_downwards_and_right() {
    open_page("");
    struct Case {
      int tool;
      int kind;
    };
    // Both rounds drag over the same place, so the oval is started on top of the rectangle just
    // drawn and must still become a new link. That is why the count is compared with the one
    // before the round and not with a fixed number.
    for (Case c :
         {Case{cmd::HyperlinkRect, MapArea::RECT}, Case{cmd::HyperlinkOval, MapArea::OVAL}}) {
      tool(c.tool);
      QCOMPARE(fx.view()->cursor().shape(), Qt::CrossCursor);
      const int before = fx.doc()->links().size();
      when_modal([](QWidget* dialog) {
        QCOMPARE(dialog->windowTitle(), QString("Nefo(tm) Hyperlink Properties"));
        press_ok(dialog);
      });
      drag(at(100, 500), at(300, 400));
      QCOMPARE(fx.doc()->links().size(), before + 1);
      // A new link goes to the end of the list, so the last position is the one just drawn.
      const GP<HLinkObject> made = fx.doc()->links()[fx.doc()->links().lastpos()];
      QCOMPARE(made->shape_kind(), c.kind);
      const GRect b = bound_of(made);
      // Page points are rounded to view pixels and back again on the way, so the edges may be off
      // by up to two page pixels. The drag from y 500 to y 400 runs downwards on the screen, which
      // makes 400 the ymin.
      QVERIFY(qAbs(b.xmin - 100) <= 2 && qAbs(b.xmax - 300) <= 2);
      QVERIFY(qAbs(b.ymin - 400) <= 2 && qAbs(b.ymax - 500) <= 2);
      QCOMPARE(last_step(), QString("Created Hyperlink"));
      QCOMPARE(text_of(made->get_url()), std::string("Enter Your URL here"));
    }
    // Cancel drops the new one; a press on the page's edge makes nothing.
    when_modal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    drag(at(100, 300), at(200, 200));
    QCOMPARE(fx.doc()->links().size(), 2);
    // No handler is queued here because no dialog may open. The press at x = 0 is on the page's
    // left edge, and the drag makes no link although it ends well inside the page.
    drag(at(0, 300), at(100, 200));
    QCOMPARE(fx.doc()->links().size(), 2);
    QVERIFY(!fx.view()->pointer_operation_in_progress());
    fx.discard_changes();
    fx.stop();
  }

  void polygons_are_built_by_clicks_and_closed_by_a_double_click() {
    open_page("");
    tool(cmd::HyperlinkPolygon);
    QTest::mouseClick(fx.view(), Qt::LeftButton, Qt::NoModifier, at(100, 100));
    QTest::mouseMove(fx.view(), at(300, 120));
    QTest::mouseClick(fx.view(), Qt::LeftButton, Qt::NoModifier, at(300, 120));
    QTest::mouseMove(fx.view(), at(200, 300));
    // Between two clicks no button is held, yet the polygon is still being built. The operation
    // ends with the closing double click, not with a release as for a rectangle.
    QVERIFY(fx.view()->pointer_operation_in_progress());
    when_modal([](QWidget* dialog) {
      // No bevels for a polygon.
      QCOMPARE(dialog->findChild<QComboBox*>("display_list")->count(), 3);
      press_ok(dialog);
    });
    // The third corner gets a click and then the double click at the same point. The polygon must
    // come out with 3 points, so the repeated position does not count as a fourth corner.
    QTest::mouseClick(fx.view(), Qt::LeftButton, Qt::NoModifier, at(200, 300));
    double_click(at(200, 300));
    QCOMPARE(fx.doc()->links().size(), 1);
    QCOMPARE(last_step(), QString("Polygon create"));
    // The list holds links of the base type, and the points are reached through HLPoly. The cast
    // also proves that a polygon was made.
    auto* poly = dynamic_cast<HLPoly*>(fx.doc()->links()[fx.doc()->links().firstpos()].get());
    QVERIFY(poly);
    QCOMPARE(poly->poly().get_points(), 3);

    // A bow-tie is refused with its message and dropped.
    when_modal([](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      QVERIFY(message);
      QCOMPARE(message->text(), QString("Illegal Polygon: sides are intersecting"));
      QCOMPARE(message->windowTitle(), QString("Error"));
      message->accept();
    });
    // The corners in order are (350, 350), (500, 500), (500, 350) and (350, 500). The first side
    // follows y = x and the third y = 850 - x, so they cross at (425, 425).
    for (QPoint p : {at(350, 350), at(500, 500), at(500, 350)})
      QTest::mouseClick(fx.view(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseClick(fx.view(), Qt::LeftButton, Qt::NoModifier, at(350, 500));
    double_click(at(350, 500));
    // The polygon from the first half is still the only link, and the refused one leaves no
    // half-built shape waiting for more clicks.
    QCOMPARE(fx.doc()->links().size(), 1);
    QVERIFY(!fx.view()->pointer_operation_in_progress());
    fx.discard_changes();
    fx.stop();
  }

  void existing_hyperlinks_are_selected_moved_resized_and_deleted() {
    // The numbers are x, y, width and height, so the rectangle covers 100 to 300 both ways and the
    // oval 350 to 450. Their centres, (200, 200) and (400, 400), are where the test grabs them.
    open_page("(maparea \"http://a\" \"\" (rect 100 100 200 200) (border #FF0000))\n"
              "(maparea \"http://b\" \"\" (oval 350 350 100 100) (xor))\n");
    QCOMPARE(fx.doc()->links().size(), 2);
    tool(cmd::EditMode);
    const GP<HLinkObject> rect = fx.doc()->links()[fx.doc()->links().firstpos()];
    hover(at(200, 200));
    // Hovering alone makes the link current; no click is needed. The commands triggered later act
    // on this current link.
    QCOMPARE(fx.view()->editor()->current_link(), rect);
    QCOMPARE(fx.view()->cursor().shape(), Qt::SizeAllCursor);

    // Move by 40 view pixels right and 20 down.
    drag(at(200, 200), at(200, 200) + QPoint(40, 20));
    GRect b = bound_of(rect);
    // The comparison is exact because the expected value is cut to whole page units by
    // page_units(). On a page 900 view pixels wide the 40 and 20 pixels become 26 and 13, so xmin
    // goes to 126 and ymin falls to 87, as page y grows upwards.
    QCOMPARE(b.xmin, 100 + page_units(40));
    QCOMPARE(b.ymin, 100 - page_units(20));
    QCOMPARE(last_step(), QString("Move Hyperlink"));
    QCOMPARE(rect->get_style(), int(MapArea::BORDER)); // back from the drag's outline

    // The bottom-right handle: the box grows right and down.
    const QPoint corner = at(b.xmax, b.ymin);
    hover(corner);
    QCOMPARE(fx.view()->cursor().shape(), Qt::SizeFDiagCursor);
    drag(corner, corner + QPoint(30, 30));
    const GRect resized = bound_of(rect);
    // With the same page width 30 pixels are 20 page units: xmax goes from 326 to 346 and ymin
    // from 87 to 67, while the opposite edge ymax stays at 287.
    QCOMPARE(resized.xmax, b.xmax + page_units(30));
    QCOMPARE(resized.ymin, b.ymin - page_units(30));
    QCOMPARE(resized.ymax, b.ymax);
    QCOMPARE(last_step(), QString("Resize Hyperlink"));

    // The oval moves too; the rectangle stays.
    const GP<HLinkObject> oval = fx.doc()->links()[fx.doc()->links().lastpos()];
    hover(at(400, 400));
    QCOMPARE(fx.view()->editor()->current_link(), oval);
    drag(at(400, 400), at(400, 400) + QPoint(-10, 0));
    // A move to the left is cut towards zero like one to the right: 10 pixels are 6 units, so xmin
    // becomes 344 and not 343.
    QCOMPARE(bound_of(oval).xmin, 350 - page_units(10));

    // Delete through the context menu's command.
    hover(at(b.xmin + 20, b.ymin + 20));
    QCOMPARE(fx.view()->editor()->current_link(), rect);
    QVERIFY(fx.command(cmd::HyperlinkDelete)->isEnabled());
    fx.command(cmd::HyperlinkDelete)->trigger();
    QCOMPARE(fx.doc()->links().size(), 1);
    QCOMPARE(last_step(), QString("Hyperlink delete"));

    // Undo through the Undo List: its third item takes back three steps
    // (delete, move of the oval, resize), then the Redo List's first item
    // redoes the resize.
    QMenu* undo_list = history_list("undo_list");
    QVERIFY(undo_list);
    // Newest step first. The last entry is the rectangle's move, the one before the resize, and
    // the second is the oval's.
    const QStringList expected = {"Hyperlink delete", "Move Hyperlink", "Resize Hyperlink",
                                  "Move Hyperlink"};
    QStringList shown;
    for (QAction* a : undo_list->actions()) shown << a->text();
    QCOMPARE(shown, expected);
    undo_list->actions()[2]->trigger();
    QCOMPARE(fx.doc()->links().size(), 2);
    // The link is fetched from the list again, so nothing depends on undo putting back the same
    // object. Reading the first position also shows that the rectangle returned to its old place
    // before the oval.
    GRect back = bound_of(fx.doc()->links()[fx.doc()->links().firstpos()]);
    QCOMPARE(back.xmax, b.xmax); // before the resize
    // The first redo item is the step undone last, the resize. The oval's move and the delete stay
    // undone, so the resize is again the newest step.
    history_list("redo_list")->actions()[0]->trigger();
    back = bound_of(fx.doc()->links()[fx.doc()->links().firstpos()]);
    QCOMPARE(back.xmax, resized.xmax);
    QCOMPARE(last_step(), QString("Resize Hyperlink"));
    fx.discard_changes();
    fx.stop();
  }

  void the_properties_dialog_changes_every_value() {
    open_page("(maparea \"http://a\" \"old\" (rect 100 100 200 200) (xor))\n");
    tool(cmd::EditMode);
    hover(at(200, 200));
    const GP<HLinkObject> link = fx.view()->editor()->current_link();
    QVERIFY(link);
    when_modal([](QWidget* dialog) {
      auto* target_edit = dialog->findChild<QLineEdit*>("target_edit");
      // The annotation gives no target, and the dialog shows that as "_self" in a field that
      // cannot be edited until "Other" is chosen.
      QCOMPARE(target_edit->text(), QString("_self"));
      QVERIFY(!target_edit->isEnabled());
      dialog->findChild<QLineEdit*>("url_edit")->setText("http://new");
      dialog->findChild<QLineEdit*>("description_edit")->setText("new text");
      auto* targets = dialog->findChild<QComboBox*>("target_list");
      targets->setCurrentIndex(3);
      // QComboBox sends activated() only for a choice made by the user, not for setCurrentIndex(),
      // so the test sends the signal itself.
      emit targets->activated(3); // "Other"
      QVERIFY(target_edit->isEnabled());
      target_edit->setText("frame2");
      auto* display = dialog->findChild<QComboBox*>("display_list");
      QCOMPARE(display->count(), 7);
      display->setCurrentIndex(2); // Plain Border: the colour controls
      auto* choose = dialog->findChild<QPushButton*>("choose_colour");
      // isVisibleTo() tells whether the control is shown within the dialog, without depending on
      // the dialog itself being on the screen.
      QVERIFY(choose->isVisibleTo(dialog));
      QVERIFY(!dialog->findChild<QSpinBox*>("width_edit")->isVisibleTo(dialog));
      // A second handler is queued from inside the first, because the colour chooser opens on top
      // of the properties dialog. It must be in place before choose->click(), which returns only
      // once the chooser is closed.
      when_modal([](QWidget* chooser) {
        auto* colours = qobject_cast<QColorDialog*>(chooser);
        QVERIFY(colours);
        colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colours->accept();
      });
      choose->click();
      QCOMPARE(dialog->findChild<QWidget*>("colour_preview")->palette().color(QPalette::Window),
               QColor(0x12, 0x34, 0x56));
      display->setCurrentIndex(3); // Shadow In: the width instead
      QVERIFY(!choose->isVisibleTo(dialog));
      dialog->findChild<QSpinBox*>("width_edit")->setValue(7);
      press_ok(dialog);
    });
    fx.command(cmd::HyperlinkEdit)->trigger();
    QCOMPARE(text_of(link->get_url()), std::string("http://new"));
    QCOMPARE(text_of(link->get_comment()), std::string("new text"));
    QCOMPARE(text_of(link->get_target()), std::string("frame2"));
    QCOMPARE(link->get_style(), int(MapArea::SHADOW_IN));
    // The colour was picked while Plain Border was selected and is kept although the final style
    // is Shadow In. Here red is the highest byte, unlike in the page's background setting.
    QCOMPARE(link->get_border_color(), 0x123456);
    QCOMPARE(link->get_border_width(), 7);
    QCOMPARE(last_step(), QString("Hyperlink edit"));
    QVERIFY(fx.doc()->build_annotation_text().contains("(shadow_in 7"));
    fx.discard_changes();
    fx.stop();
  }

  void a_typed_width_outside_3_to_32_keeps_the_dialog_open() {
    open_page("(maparea \"http://a\" \"\" (rect 100 100 200 200) (shadow_in 5))\n");
    tool(cmd::EditMode);
    hover(at(200, 200));
    const GP<HLinkObject> link = fx.view()->editor()->current_link();
    QVERIFY(link);
    struct Case {
      const char* typed;
      const char* shown; // what the field holds after typing
      bool refused;      // OK warns and the dialog stays open
    };
    // A lone 1 or 2 is taken while typing, since it may be the start of 12 or 20, and is refused
    // only at OK. For "40" the 4 is taken and the 0 is not, which leaves 4, a valid width.
    const Case cases[] = {
        {"2", "2", true},                    // below the range
        {"1", "1", true},    {"", "", true}, // nothing
        {"40", "4", false},                  // the digit that would leave the range is not taken
        {"32", "32", false},
    };
    for (const Case& c : cases) {
      bool warned = false;
      when_modal([&](QWidget* dialog) {
        auto* width = dialog->findChild<QSpinBox*>("width_edit");
        QVERIFY(width->isVisibleTo(dialog));
        // The field is emptied with a key of its own because the case with nothing typed sends no
        // further keys; without it the old width would stay and be accepted.
        width->selectAll();
        QTest::keyClick(width, Qt::Key_Delete);
        QTest::keyClicks(width, c.typed);
        QCOMPARE(width->text(), QString(c.shown));
        // The warning opens inside press_ok(), so its handler is queued just before. It is queued
        // only for refused cases, as otherwise it would wait for a box that does not come.
        if (c.refused)
          when_modal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message);
            QCOMPARE(message->windowTitle(), QString("Orvex"));
            QCOMPARE(message->text(), QString("Please enter an integer between 3 and 32."));
            warned = true;
            message->accept();
          });
        press_ok(dialog);
        QCOMPARE(dialog->isVisible(), c.refused);
        if (!c.refused) return;
        QVERIFY(warned);
        // The field is there to be mended.
        width->selectAll();
        // The text is selected, so the typed 12 replaces it instead of being added to it.
        QTest::keyClicks(width, "12");
        press_ok(dialog);
        QVERIFY(!dialog->isVisible());
      });
      fx.command(cmd::HyperlinkEdit)->trigger();
      QVERIFY(all_modals_handled());
      // Refused cases end with the mended 12 and the others with what the field showed. All rounds
      // edit the same link, so its width goes from 5 through 12, 12, 12 and 4 to 32.
      QCOMPARE(link->get_border_width(), c.refused ? 12 : QString(c.shown).toInt());
    }
    fx.discard_changes();
    fx.stop();
  }

  void page_setting_dialogs_record_only_real_changes() {
    open_page("");
    QMenu* edit = fx.main_window()->findChild<QMenu*>("edit_menu");
    QVERIFY(edit);
    // Finds a menu entry by the command id kept in its data, so the test does not depend on the
    // entry's text or position.
    auto item = [edit](int id) -> QAction* {
      for (QAction* a : edit->actions())
        if (a->data().toInt() == id) return a;
      return nullptr;
    };
    // Only queues the answer, so it is called before the menu entry is triggered. The name and
    // index are captured by value because the handler runs after this function has returned.
    auto choose = [](const char* name, int index) {
      when_modal([name, index](QWidget* dialog) {
        QCOMPARE(dialog->objectName(), QString(name));
        dialog->findChild<QComboBox*>("setting_list")->setCurrentIndex(index);
        press_ok(dialog);
      });
    };
    choose("startup_mode_dialog", 1); // "Black & white"
    item(cmd::StartupMode)->trigger();
    QCOMPARE(fx.doc()->settings().mode, StartupMode::BlackAndWhite);
    QCOMPARE(last_step(), QString("Startup mode changed"));
    choose("startup_mode_dialog", 2); // "Foreground"
    item(cmd::StartupMode)->trigger();
    QCOMPARE(fx.doc()->settings().mode, StartupMode::Foreground);
    choose("startup_zoom_dialog", 8); // "Default": the value it has
    item(cmd::StartupZoom)->trigger();
    // The two mode changes made two steps. Confirming the zoom that was already set adds none, so
    // the count is still 2.
    QCOMPARE(fx.doc()->history().undo_count(), 2);
    choose("startup_zoom_dialog", 6); // "Fit Width"
    item(cmd::StartupZoom)->trigger();
    QCOMPARE(fx.doc()->settings().zoom, ZoomCode::FitWidth);
    QCOMPARE(last_step(), QString("Startup zoom changed"));

    when_modal([](QWidget* dialog) {
      QVERIFY(dialog->findChild<QRadioButton*>("horizontal_center")->isChecked());
      dialog->findChild<QRadioButton*>("horizontal_left")->click();
      dialog->findChild<QRadioButton*>("vertical_top")->click();
      press_ok(dialog);
    });
    item(cmd::Alignment)->trigger();
    QCOMPARE(fx.doc()->settings().align_h, Alignment::Left);
    QCOMPARE(fx.doc()->settings().align_v, Alignment::Top);
    QCOMPARE(last_step(), QString("Alignment changed"));
    QCOMPARE(fx.view()->layout_state().page.left, 0); // the page went left

    when_modal([](QWidget* chooser) {
      auto* colours = qobject_cast<QColorDialog*>(chooser);
      QVERIFY(colours);
      colours->setCurrentColor(QColor(0x10, 0x20, 0x30));
      colours->accept();
    });
    item(cmd::BackgroundColor)->trigger();
    // The setting keeps red in the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
    // The annotation text writes the same colour with red first, as #102030.
    QCOMPARE(fx.doc()->settings().background, 0x302010);
    QCOMPARE(last_step(), QString("Background color changed"));
    const QString text = fx.doc()->build_annotation_text();
    QVERIFY2(text.contains("(mode fore") && text.contains("(zoom width") &&
                 text.contains("(align left top") && text.contains("#102030"),
             qPrintable(text));
    fx.discard_changes();
    fx.stop();
  }

  void the_view_and_nefo_render_draw_hyperlinks_alike() {
#ifdef NEFO_TOOL_PATH
    const QString source = conformance("bench/compound300.nefo");
    if (!QFile::exists(source)) QSKIP("conformance folder absent");
    // Every border style on a real page.
    const QString text = fx.file("styles.txt"), page = fx.file("styles.nefo");
    QVERIFY(write_file(text, "(maparea \"a\" \"\" (rect 150 2700 600 300) (none))\n"
                             "(maparea \"b\" \"\" (rect 900 2700 600 300) (xor))\n"
                             "(maparea \"c\" \"\" (rect 150 2250 600 300) (border #FF0000))\n"
                             "(maparea \"d\" \"\" (rect 900 2250 600 300) (shadow_in 4))\n"
                             "(maparea \"e\" \"\" (rect 150 1800 600 300) (shadow_out 4))\n"
                             "(maparea \"f\" \"\" (rect 900 1800 600 300) (shadow_ein 5))\n"
                             "(maparea \"g\" \"\" (rect 150 1350 600 300) (shadow_eout 5))\n"
                             "(maparea \"h\" \"\" (oval 900 1350 600 300) (border #00FF00))\n"
                             "(maparea \"i\" \"\" (poly 150 300 900 1100 1500 400) (xor))\n"));
    // The tool writes a copy of the page with these annotations to the fixture's folder, so it has
    // to finish before the program can open the result.
    QProcess tool;
    tool.start(NEFO_TOOL_PATH, {"annotations", source, "--set", text, "-o", page});
    QVERIFY(tool.waitForFinished(60000) && tool.exitCode() == 0);
    QVERIFY(fx.start(1100, 1400));
    QVERIFY(fx.open(page));
    fx.command(cmd::Zoom100)->trigger();
    QCOMPARE(fx.doc()->links().size(), 9);
    const LayoutRect p = fx.view()->layout_state().page;
    // The renderer is asked for 850 by 1100 below, so the view must show the page at just that
    // size for the pixels to correspond.
    QCOMPARE(p.width(), 850);
    const QImage shown = fx.view()
                             ->grab(QRect(p.left, p.top, p.width(), p.height()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // Seventeen significant digits carry a double through text unchanged, so the renderer works
    // with the very gamma of the view. A rounded value could change single pixels, and the
    // comparison is exact.
    const QImage expected = nefo_render({page, "--size", "850,1100", "--gamma",
                                         QString::number(CNefoeditView::screen_gamma(), 'g', 17),
                                         "--band-pixels", "500000", "--annotations"},
                                        fx.file("render.png"));
    QVERIFY(!expected.isNull());
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(shown, expected);
    // The same rendering without annotations. Without this check the test would also pass if
    // neither side drew the hyperlinks.
    const QImage plain = nefo_render({page, "--size", "850,1100", "--gamma",
                                      QString::number(CNefoeditView::screen_gamma(), 'g', 17),
                                      "--band-pixels", "500000"},
                                     fx.file("plain.png"));
    QVERIFY(plain != expected); // the hyperlinks are there
    fx.stop();
#else
    QSKIP("no nefo tool");
#endif
  }

  void saved_hyperlinks_and_settings_come_back() {
    open_page("", "saved.nefo");
    tool(cmd::HyperlinkRect);
    when_modal([](QWidget* dialog) {
      dialog->findChild<QComboBox*>("display_list")->setCurrentIndex(5); // Shadow Etched In
      press_ok(dialog);
    });
    drag(at(50, 550), at(250, 450));
    tool(cmd::HyperlinkOval);
    when_modal([](QWidget* dialog) { press_ok(dialog); });
    drag(at(300, 300), at(400, 250));
    // Taken before saving, so that the text built after reopening can be compared with it as a
    // whole, settings included.
    const QString text = fx.doc()->build_annotation_text();
    QVERIFY(fx.doc()->save());
    fx.stop();

    // The program is stopped and started again, so what is checked now was read from the file and
    // is not left over in memory.
    QVERIFY(fx.start(900, 800));
    QVERIFY(fx.open(fx.file("saved.nefo")));
    QCOMPARE(fx.doc()->links().size(), 2);
    QCOMPARE(fx.doc()->build_annotation_text(), text);
    QCOMPARE(fx.doc()->links()[fx.doc()->links().firstpos()]->get_style(),
             int(MapArea::SHADOW_ETCHED_IN));
    fx.stop();
  }
};

ORVEX_QTEST_MAIN(HyperlinkEditTest)
#include "HyperlinkEditTest.moc"
