/*
 * Lets the user create, pick, move and reshape hyperlink areas with the mouse, and carries out the
 * commands that edit hyperlinks and page settings. Mouse positions become device pixels and then
 * page coordinates through the mapper that context rebuilds from the current layout. Shape changes
 * run inside change, which gathers the touched screen areas and asks the view to repaint them;
 * paint then draws the links over the page. `current` is the link under the pointer or being
 * worked on, while new_object stays outside the document until finish_creation appends it. Edits
 * are recorded for undo after they have been made.
 */
#include "ViewEditor.h"

#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "HyperlinkPropertiesDlg.h"
#include "PageSettingDialogs.h"
#include "PixelSurface.h"
#include "core/GException.h"
#include "document/NefoImage.h"

#include <QColorDialog>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStringDecoder>

#include <cmath>

namespace {
// What each change is called in the Undo and Redo lists.
const char kCreated[] = "Created Hyperlink";
const char kPolygonCreated[] = "Polygon create";
const char kMoved[] = "Move Hyperlink";
const char kResized[] = "Resize Hyperlink";
const char kVertexMoved[] = "Reposition Vertex";
const char kDeleted[] = "Hyperlink delete";
const char kEdited[] = "Hyperlink edit";
const char kModeChanged[] = "Startup mode changed";
const char kZoomChanged[] = "Startup zoom changed";
const char kAlignmentChanged[] = "Alignment changed";
const char kBackgroundChanged[] = "Background color changed";
const char kIllegalPolygon[] = "Illegal Polygon: sides are intersecting";

bool slide_show_running() {
  return CNefoeditApp::instance() && CNefoeditApp::instance()->state().slide_show_active;
}

// 8-bit texts show as UTF-8 when they are valid UTF-8, else as Latin-1.
QString shown_text(const GString& text) {
  const QByteArray bytes(static_cast<const char*>(text));
  // Stateless decoding reports a sequence cut off at the end as an error instead of waiting for
  // more bytes. Latin-1 then accepts any byte: a lone E9 shows as an accented e.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

// An unedited text keeps its bytes; an edited one is written as UTF-8.
QByteArray stored_text(const QString& edited, const GString& original) {
  // Without this test, merely confirming a dialog would rewrite Latin-1 texts: the byte E9 would
  // come back as the two bytes C3 A9.
  if (edited == shown_text(original)) return QByteArray(static_cast<const char*>(original));
  return edited.toUtf8();
}

Qt::CursorShape cursor_for(int code) {
  switch (code) {
  case kInside:
    return Qt::SizeAllCursor;
  case kTopLeft:
  case kBottomRight:
    return Qt::SizeFDiagCursor;
  case kTop:
  case kBottom:
    return Qt::SizeVerCursor;
  case kTopRight:
  case kBottomLeft:
    return Qt::SizeBDiagCursor;
  case kRight:
  case kLeft:
    return Qt::SizeHorCursor;
  case kVertex:
    return Qt::PointingHandCursor;
  default:
    return Qt::ArrowCursor;
  }
}

// Rounds outward, so that every touched device pixel lies inside the logical rectangle. At a ratio
// of 1.5, a span from 10 to 20 becomes 6 to 14, a width of 8.
QRect logical_rect(const ScreenRect& r, double ratio) {
  const int left = static_cast<int>(std::floor(r.left / ratio));
  const int top = static_cast<int>(std::floor(r.top / ratio));
  const int right = static_cast<int>(std::ceil(r.right / ratio));
  const int bottom = static_cast<int>(std::ceil(r.bottom / ratio));
  return QRect(left, top, right - left, bottom - top);
}
} // namespace

ViewEditor::ViewEditor(CNefoeditView* view) : QObject(view), view(view) {}

bool ViewEditor::page_editable() const {
  return view->document()->page_ready() && !slide_show_running();
}

// Fills `ctx` for drawing, hit tests or plain mapping; the surface may be null when nothing is
// drawn. It fails when there is no page, no layout or an empty size. `ctx` points at the shared
// mapper member, so it must not outlive the editor, and a later call resets the mapping for
// earlier contexts as well.
bool ViewEditor::context(DrawContext& ctx, DrawSurface* surface) {
  GP<NefoImage> page = view->document()->page();
  const ViewLayout& layout = view->layout_state();
  if (!page || !layout.laid_out || layout.page.empty()) return false;
  const double ratio = view->devicePixelRatioF();
  auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
  // The edges are rounded first and the size is taken from them, as paint rounds its page
  // rectangle. At a ratio of 1.25, edges 2 and 4 become 3 and 5, a width of 2, where rounding the
  // width by itself would give 3.
  const GRect on_screen(device(layout.page.left), device(layout.page.top),
                        device(layout.page.right) - device(layout.page.left),
                        device(layout.page.bottom) - device(layout.page.top));
  if (on_screen.isempty() || page->get_width() <= 0 || page->get_height() <= 0) return false;
  mapper = GRectMapper();
  mapper.set_input(on_screen);
  mapper.set_output(GRect(0, 0, page->get_width(), page->get_height()));
  // Screen y grows downward and page y upward, so the vertical axis is flipped.
  mapper.mirror_y();
  ctx.surface = surface;
  ctx.mapper = &mapper;
  ctx.page_width = page->get_width();
  ctx.page_height = page->get_height();
  ctx.scale = std::max(1, static_cast<int>(std::lround(ratio)));
  return true;
}

void ViewEditor::paint(QImage& image, const QRect& area) {
  if (slide_show_running()) return;
  CNefoeditDoc* doc = view->document();
  if (doc->links().isempty() && !new_object) return;
  const double ratio = view->devicePixelRatioF();
  // A deep copy, taken before any link is drawn, so the surface has the untouched page pixels
  // beside the ones it writes.
  const QImage page_pixels = image.copy();
  DrawContext ctx;
  const ViewLayout& layout = view->layout_state();
  const ScreenRect page_rect{static_cast<int>(std::lround(layout.page.left * ratio)),
                             static_cast<int>(std::lround(layout.page.top * ratio)),
                             static_cast<int>(std::lround(layout.page.right * ratio)),
                             static_cast<int>(std::lround(layout.page.bottom * ratio))};
  // The row length is passed in 32-bit pixels rather than bytes, so the image must use a four-byte
  // format. The position of `area` is scaled to device pixels, which places the image within the
  // view.
  PixelSurface surface(reinterpret_cast<uint32_t*>(image.bits()),
                       reinterpret_cast<const uint32_t*>(page_pixels.constBits()), image.width(),
                       image.height(), static_cast<int>(image.bytesPerLine() / 4),
                       static_cast<int>(std::lround(area.left() * ratio)),
                       static_cast<int>(std::lround(area.top() * ratio)), page_rect);
  if (!context(ctx, &surface)) return;
  try {
    GList<GP<HLinkObject>>& links = doc->links();
    for (GPosition pos = links.firstpos(); pos; ++pos) links[pos]->draw(ctx);
    // The object being created is not in the document's list, so it needs its own call, and comes
    // last to lie on top.
    if (new_object) new_object->draw(ctx);
  } catch (const GException&) {
    // Whatever could not be drawn stays undrawn, as a page band would.
  }
}

// Runs `apply` against a surface that collects damaged rectangles, then has the view repaint them;
// the visible pixels come later from paint. When no context can be made, `apply` is not called at
// all, so results that callers fetch through captured variables keep their starting values. After
// an error is shown, the damage gathered so far is still repainted.
template <class F> void ViewEditor::change(F&& apply) {
  DamageSurface damage;
  DrawContext ctx;
  if (!context(ctx, &damage)) return;
  try {
    apply(ctx);
  } catch (const GException& e) {
    show_error(QString::fromUtf8(e.get_message()));
  }
  const double ratio = view->devicePixelRatioF();
  QRegion region;
  for (const ScreenRect& r : damage.rects()) region += logical_rect(r, ratio);
  view->update(region);
}

QPoint ViewEditor::device_point(QMouseEvent* event) const {
  const double ratio = view->devicePixelRatioF();
  return QPoint(static_cast<int>(std::lround(event->position().x() * ratio)),
                static_cast<int>(std::lround(event->position().y() * ratio)));
}

// Maps the device pixel as a square of one by one and takes its lowest page corner. With
// strictly_inside the page's edges are refused too: on a page 100 wide, x must be 1 to 99. The
// coordinates are filled in even when that test fails, but not when there is no context.
bool ViewEditor::page_point(const QPoint& p, int& x, int& y, bool strictly_inside) {
  DrawContext ctx;
  if (!context(ctx, nullptr)) return false;
  GRect square(p.x(), p.y(), 1, 1);
  mapper.map(square);
  x = square.xmin;
  y = square.ymin;
  if (!strictly_inside) return true;
  return x > 0 && x < ctx.page_width && y > 0 && y < ctx.page_height;
}

// Both ends are mapped and then subtracted, rather than scaling the distance. Successive steps
// thus add up without a growing rounding error: from a to b and on to c, the mapped value of b
// cancels out, as long as the layout stays the same.
QPoint ViewEditor::page_delta(const QPoint& from, const QPoint& to) {
  DrawContext ctx;
  if (!context(ctx, nullptr)) return {};
  int x0 = from.x(), y0 = from.y(), x1 = to.x(), y1 = to.y();
  mapper.map(x0, y0);
  mapper.map(x1, y1);
  return QPoint(x1 - x0, y1 - y0);
}

void ViewEditor::update_cursor() {
  if (slide_show_running()) return;
  const int tool = view->pointer_tool();
  // The range test relies on the creation tools having neighbouring enum values from Rectangle to
  // Polygon.
  if (tool >= CNefoeditView::Rectangle && tool <= CNefoeditView::Polygon) {
    view->setCursor(Qt::CrossCursor);
    return;
  }
  if (tool == CNefoeditView::Pan) return; // the view's hand cursors
  view->setCursor(cursor_for(current || drag_code ? cursor_code : kNoHandle));
}

// Takes one of three paths: it adds a vertex to an unfinished polygon, starts a new object, or
// begins a drag on the link that hover has made current. Left presses with the edit and creation
// tools return true even if nothing comes of them; other tools and buttons, and a page that cannot
// be edited, return false.
bool ViewEditor::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !page_editable()) return false;
  const int tool = view->pointer_tool();
  const QPoint p = device_point(event);
  int x = 0, y = 0;
  if (tool == CNefoeditView::Rectangle || tool == CNefoeditView::Oval ||
      tool == CNefoeditView::Polygon) {
    last = p;
    const bool inside = page_point(p, x, y, true);
    if (tool == CNefoeditView::Polygon && new_object) {
      if (inside)
        change([&](const DrawContext& ctx) {
          // Erasing before the change and drawing after it puts both the old and the new outline
          // into the repainted area.
          new_object->erase(ctx);
          new_object->add_vertex(x, y);
          // poly_vertex is the index of the vertex that follows the pointer. It starts at 1, as
          // vertex 0 is fixed by the first click, and each further click inside the page fixes one
          // and moves on to the next.
          ++poly_vertex;
          new_object->draw(ctx);
        });
      return true;
    }
    if (!inside) return true;
    new_object = tool == CNefoeditView::Rectangle ? HLinkObject::new_rect(x, y)
                 : tool == CNefoeditView::Oval    ? HLinkObject::new_oval(x, y)
                                                  : HLinkObject::new_poly(x, y);
    poly_vertex = tool == CNefoeditView::Polygon ? 1 : 0;
    current = new_object;
    change([&](const DrawContext& ctx) { new_object->draw(ctx); });
    return true;
  }
  if (tool != CNefoeditView::Edit || !current) return tool == CNefoeditView::Edit;
  DrawContext ctx;
  if (!context(ctx, nullptr)) return true;
  int code = kNoHandle, index = 0;
  // The link is tested again at the pressed point, which yields the handle and, for a vertex, its
  // index. A hit can come without a handle, and then no drag begins.
  if (!current->hit_test(ctx, p.x(), p.y(), code, index)) return true;
  last = p;
  cursor_code = code;
  update_cursor();
  drag_code = code;
  drag_vertex = index;
  if (code == kNoHandle) return true;
  page_point(p, x, y, false);
  change([&](const DrawContext& c) { current->begin_drag(c, x, y); });
  emit view->view_state_changed();
  return true;
}

bool ViewEditor::move(QMouseEvent* event) {
  if (slide_show_running() || view->pointer_tool() == CNefoeditView::Pan) return false;
  const QPoint p = device_point(event);
  const bool held = event->buttons() & Qt::LeftButton;
  const int tool = view->pointer_tool();
  // A polygon follows the pointer between clicks, so the button state does not matter here.
  if (new_object && tool == CNefoeditView::Polygon) {
    int x = 0, y = 0;
    if (page_point(p, x, y, true))
      change([&](const DrawContext& ctx) {
        new_object->erase(ctx);
        new_object->move_vertex(poly_vertex, x, y);
        new_object->draw(ctx);
      });
    return true;
  }
  if (new_object) {
    if (!held) return true;
    const QPoint d = page_delta(last, p);
    last = p;
    // A new rectangle or oval is sized by dragging its bottom right handle by the distance since
    // the last event.
    change([&](const DrawContext& ctx) { new_object->modify(ctx, kBottomRight, d.x(), d.y()); });
    return true;
  }
  if (drag_code != kNoHandle) {
    if (!held) {
      // The release went missing: handled as one.
      end_drag(true);
      return true;
    }
    update_cursor();
    if (drag_code == kVertex) {
      int x = 0, y = 0;
      // The result can be ignored: if the mapping fails for want of a context, change finds none
      // either and leaves the vertex alone.
      page_point(p, x, y, false);
      // A vertex is given its new page position, while the other handles are given the distance
      // moved since the last event.
      change([&](const DrawContext& ctx) { current->modify(ctx, kVertex, x, y, drag_vertex); });
    } else {
      const QPoint d = page_delta(last, p);
      change([&](const DrawContext& ctx) { current->modify(ctx, drag_code, d.x(), d.y()); });
    }
    last = p;
    return true;
  }
  if (!held) hover(p);
  return true;
}

// Searches the links afresh at each move without a button. The first link hit sets the cursor, but
// only one that offers a handle becomes current and ends the search, so the two may come from
// different links.
void ViewEditor::hover(const QPoint& p) {
  const GP<HLinkObject> before = current;
  current = nullptr;
  cursor_code = kNoHandle;
  DrawContext ctx;
  if (page_editable() && context(ctx, nullptr)) {
    GList<GP<HLinkObject>>& links = view->document()->links();
    bool cursor_set = false;
    for (GPosition pos = links.firstpos(); pos; ++pos) {
      int code = kNoHandle, index = 0;
      if (!links[pos]->hit_test(ctx, p.x(), p.y(), code, index)) continue;
      if (!cursor_set) {
        cursor_code = code;
        cursor_set = true;
      }
      if (code != kNoHandle) {
        current = links[pos];
        break;
      }
    }
  }
  update_cursor();
  // Edit and Delete follow the hyperlink under the pointer.
  if (current != before) emit view->view_state_changed();
}

bool ViewEditor::release(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || slide_show_running()) return false;
  const int tool = view->pointer_tool();
  // Letting go ends a rectangle or oval only; a polygon continues until a double click.
  if (new_object && (tool == CNefoeditView::Rectangle || tool == CNefoeditView::Oval)) {
    finish_creation(kCreated);
    return true;
  }
  if (drag_code != kNoHandle) {
    end_drag(true);
    return true;
  }
  return tool != CNefoeditView::Pan;
}

// The drag code is cleared first, because the message box below runs its own event loop and mouse
// moves arriving there must not continue the drag. A copy of the code remains to choose the undo
// text. A refused polygon, or a link no longer in the document, is not recorded.
void ViewEditor::end_drag(bool record) {
  const int code = drag_code;
  drag_code = kNoHandle;
  GP<HLinkObject> link = current;
  if (!link) return;
  bool valid = true;
  change([&](const DrawContext& ctx) { valid = link->end_drag(ctx); });
  update_cursor();
  emit view->view_state_changed();
  if (!valid) {
    QMessageBox::critical(view, "Error", kIllegalPolygon);
    return;
  }
  if (!record || !view->document()->has_link(link)) return;
  view->document()->record_edit(code == kInside   ? kMoved
                                : code == kVertex ? kVertexMoved
                                                  : kResized,
                                UndoKind::Repaint);
}

bool ViewEditor::double_click(QMouseEvent* event) {
  // Qt delivers the second press of a quick pair as a double click instead of a press, so the
  // other tools treat it as an ordinary one.
  if (view->pointer_tool() != CNefoeditView::Polygon || slide_show_running()) return press(event);
  if (event->button() != Qt::LeftButton || !new_object) return true;
  if (poly_vertex == 1) {
    // Only the two starting vertices: nothing was drawn yet.
    drop_new_object();
    return true;
  }
  // The first press of the double click has already added its vertex through press. For a
  // triangle, clicks at A and B and a double click at C have brought poly_vertex to 3 by now.
  poly_vertex = 0;
  int closed = 0;
  change([&](const DrawContext& ctx) {
    new_object->erase(ctx);
    closed = new_object->close();
  });
  if (closed < 0) {
    // The object is dropped before the message box opens, so nothing half made is left while its
    // event loop runs.
    drop_new_object();
    QMessageBox::critical(view, "Error", kIllegalPolygon);
    return true;
  }
  finish_creation(kPolygonCreated);
  return true;
}

// Abandons the object without an undo entry. It is erased while still held, so that the place it
// covered is repainted.
void ViewEditor::drop_new_object() {
  if (new_object) change([&](const DrawContext& ctx) { new_object->erase(ctx); });
  if (current == new_object) current = nullptr;
  new_object = nullptr;
  poly_vertex = 0;
  emit view->view_state_changed();
}

// Asks for the properties of the drawn shape and adds it to the document only if they are
// accepted. new_object stays set while the dialog is open, so paint goes on showing the shape and
// a reset in the meantime can be noticed. The local reference keeps the link alive after
// drop_new_object lets go of it.
void ViewEditor::finish_creation(const char* description) {
  GP<HLinkObject> link = new_object;
  CNefoeditDoc* doc = view->document();
  const int page = doc->current_page();
  change([&](const DrawContext& ctx) { link->draw(ctx); });
  const bool ok = open_properties(*link);
  // The dialog's loop may have changed the page or dropped the object.
  const bool still_ours = new_object == link && doc->current_page() == page && doc->page_ready();
  drop_new_object();
  if (!ok || !still_ours) return;
  doc->links().append(link);
  change([&](const DrawContext& ctx) { link->draw(ctx); });
  doc->record_edit(description, UndoKind::Repaint);
}

// Returns false on cancel or when a value is refused with an exception, so callers record an edit
// only after true.
bool ViewEditor::open_properties(HLinkObject& link) {
  HyperlinkValues values;
  values.url = shown_text(link.get_url());
  values.comment = shown_text(link.get_comment());
  values.target = shown_text(link.get_target());
  values.style = link.get_style();
  const int c = link.get_border_color();
  // A border colour keeps red in the high byte: 0xFF8000 is red 255, green 128, blue 0.
  values.colour = QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
  values.width = link.get_border_width();
  HyperlinkPropertiesDlg dialog(values, link.shape_kind() == MapArea::RECT, view);
  if (dialog.exec() != QDialog::Accepted) return false;
  const HyperlinkValues chosen = dialog.values();
  try {
    link.set_style(chosen.style);
    link.set_url(stored_text(chosen.url, link.get_url()).constData());
    link.set_comment(stored_text(chosen.comment, link.get_comment()).constData());
    link.set_target(stored_text(chosen.target, link.get_target()).constData());
    link.set_border_color(chosen.colour.red() << 16 | chosen.colour.green() << 8 |
                          chosen.colour.blue());
    link.set_border_width(chosen.width);
  } catch (const GException& e) {
    show_error(QString::fromUtf8(e.get_message()));
    return false;
  }
  return true;
}

// Forgets the work in progress without erasing, signalling or recording, unlike drop_new_object.
// The last point and the vertex index may keep old values, since press sets them again before a
// drag uses them.
void ViewEditor::reset() {
  current = nullptr;
  new_object = nullptr;
  drag_code = kNoHandle;
  poly_vertex = 0;
  cursor_code = kNoHandle;
}

void ViewEditor::tool_changed() {
  if (new_object) drop_new_object();
  update_cursor();
}

void ViewEditor::edit_current() {
  CNefoeditDoc* doc = view->document();
  if (busy() || !page_editable() || !doc->has_link(current)) return;
  // The local reference holds on to the link, since `current` can change while the dialog's event
  // loop runs. For the same reason the document is asked again afterwards whether it still has the
  // link.
  GP<HLinkObject> link = current;
  // The old look goes before the dialog changes it.
  change([&](const DrawContext& ctx) {
    link->erase(ctx);
    link->draw(ctx);
  });
  if (!open_properties(*link) || !doc->has_link(link)) return;
  view->update();
  doc->record_edit(kEdited, UndoKind::Repaint);
}

void ViewEditor::delete_current() {
  CNefoeditDoc* doc = view->document();
  if (busy() || !page_editable() || !doc->has_link(current)) return;
  GP<HLinkObject> link = current;
  // This only schedules the repaint; by the time paint runs, the link is off the list and the bare
  // page shows.
  change([&](const DrawContext& ctx) { link->erase(ctx); });
  doc->remove_link(link);
  doc->record_edit(kDeleted, UndoKind::Repaint);
  current = nullptr;
  update_cursor();
}

// The dialog works on a copy, so a cancelled choice leaves the document's value untouched and
// records nothing.
template <class Code>
void ViewEditor::change_setting(Code& value, bool (*choose)(QWidget*, Code&),
                                const char* description) {
  if (busy() || !page_editable()) return;
  Code chosen = value;
  if (!choose(view, chosen)) return;
  value = chosen;
  view->document()->record_edit(description, UndoKind::Nothing);
}

void ViewEditor::startup_mode() {
  change_setting(view->document()->settings().mode, choose_startup_mode, kModeChanged);
}

void ViewEditor::startup_zoom() {
  change_setting(view->document()->settings().zoom, choose_startup_zoom, kZoomChanged);
}

void ViewEditor::alignment() {
  CNefoeditDoc* doc = view->document();
  if (busy() || !page_editable()) return;
  // Two values change together here and move the page within the view, so the layout is redone
  // before the repaint and the undo entry asks for the same.
  PageSettings& settings = doc->settings();
  Alignment h = settings.align_h, v = settings.align_v;
  if (!choose_alignment(view, h, v)) return;
  settings.align_h = h;
  settings.align_v = v;
  view->relayout();
  view->update();
  doc->record_edit(kAlignmentChanged, UndoKind::Relayout);
}

void ViewEditor::background_colour() {
  CNefoeditDoc* doc = view->document();
  if (busy() || !page_editable()) return;
  // The background keeps red in the low byte, the reverse of a link's border colour: 0x0080FF is
  // red 255, green 128, blue 0. The packing below must keep this order.
  const int bgr = doc->settings().background;
  QColorDialog dialog(QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff), view);
  dialog.setObjectName("background_chooser");
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  if (!chosen.isValid()) return;
  const int next = chosen.blue() << 16 | chosen.green() << 8 | chosen.red();
  // Confirming the same colour changes nothing and adds no undo entry.
  if (next == bgr) return;
  doc->settings().background = next;
  view->update();
  doc->record_edit(kBackgroundChanged, UndoKind::Repaint);
}
