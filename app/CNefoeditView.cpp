/*
 * Shows the document's current page in a scrollable, zoomable widget and turns mouse, wheel and
 * key input into scrolling, page changes, panning or hyperlink editing. The shared state is the
 * layout, which holds the client area and the page's rectangle in window pixels: relayout computes
 * it, scroll_by shifts it, and painting and the scroll bars read it. Signals from the document
 * lead to a new layout and a repaint, delayed while a page is still decoding. Painting goes from
 * the margins to the page, rendered in bands, and then to the hyperlinks on top. The bars are set
 * from the layout under a flag, so that their own signals do not scroll again.
 */
#include "CNefoeditView.h"

#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "ScreenImage.h"
#include "ViewContextMenu.h"
#include "ViewEditor.h"
#include "document/NefoImage.h"
#include "model/DisplayPreferences.h"
#include "model/PageNavigation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Repaints while a page decodes come at most this often.
constexpr int kProgressRepaintMs = 150;
// A band holds about this many pixels.
constexpr int kBandPixels = 500000;

// The lowest byte is red: 0xff8000 gives red 0, green 128 and blue 255.
QColor colour_of(int bgr) {
  return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// Rectangles that do not meet would give negative sizes, so the result is then a default rectangle
// instead.
LayoutRect intersect(const LayoutRect& a, const LayoutRect& b) {
  LayoutRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}
} // namespace

CNefoeditView::CNefoeditView(CNefoeditDoc* document, QWidget* parent)
    : QWidget(parent), doc(document), hbar(new QScrollBar(Qt::Horizontal, this)),
      vbar(new QScrollBar(Qt::Vertical, this)), progress_timer(new QTimer(this)),
      links(new ViewEditor(this)) {
  setObjectName("page_view");
  // Hovering over hyperlinks shows their handles' cursors.
  setMouseTracking(true);
  // Tells Qt not to clear the widget before painting, so paintEvent has to cover each pixel it is
  // asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  hbar->hide();
  vbar->hide();
  connect(hbar, &QScrollBar::valueChanged, this, &CNefoeditView::scroll_bar_moved);
  connect(vbar, &QScrollBar::valueChanged, this, &CNefoeditView::scroll_bar_moved);
  // The action signal comes before the bar's value changes, which lets the handler replace the
  // distance the bar would have moved.
  for (QScrollBar* bar : {hbar, vbar}) {
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, bar](int action) { scroll_bar_action(bar, action); });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this] { setFocus(); });
  }
  progress_timer->setSingleShot(true);
  progress_timer->setInterval(kProgressRepaintMs);
  connect(progress_timer, &QTimer::timeout, this, [this] {
    relayout();
    update();
  });
  show_pan_cursor();
  // The old page's rectangle is thrown away before the new layout is computed, so that the new
  // page does not inherit a scroll position from the one before. Drags in progress are dropped
  // too, as they refer to the old page.
  connect(doc, &CNefoeditDoc::page_changed, this, [this] {
    pan.reset();
    links->reset();
    show_pan_cursor();
    layout.laid_out = false;
    layout.page = {};
    relayout();
    update();
  });
  connect(doc, &CNefoeditDoc::layout_changed, this, [this] {
    relayout();
    update();
  });
  // The timer is not restarted while it runs. Under a steady stream of progress reports the view
  // thus repaints about every 150 ms, where restarting would put the repaint off until the reports
  // pause.
  connect(doc, &CNefoeditDoc::picture_changed, this, [this] {
    if (!progress_timer->isActive()) progress_timer->start();
  });
}

// Bar sizes come from their size hints, since a hidden bar's actual geometry says nothing about
// the room it will need. Without a page the image fields keep their defaults.
LayoutInput CNefoeditView::layout_input() const {
  LayoutInput in;
  in.view_width = width();
  in.view_height = height();
  in.hbar_height = hbar->sizeHint().height();
  in.vbar_width = vbar->sizeHint().width();
  if (GP<NefoImage> page = doc->page()) {
    in.image_width = page->get_width();
    in.image_height = page->get_height();
    in.dpi = page->get_dpi();
  }
  in.zoom = zoom;
  in.align_h = static_cast<int>(doc->settings().align_h);
  in.align_v = static_cast<int>(doc->settings().align_v);
  return in;
}

// The leading colons select the free layout function; without them the name would mean this
// method. Nothing is repainted here, so callers that change the picture also call update.
void CNefoeditView::relayout() {
  ::relayout(layout, layout_input());
  update_scroll_bars();
}

// Setting a range can clamp a bar's value and emit valueChanged while the other bar still holds
// old numbers; the flag keeps that from scrolling the page. The range is what does not fit: a page
// 1000 pixels wide in a client of 800 gives 0 to 200.
void CNefoeditView::update_scroll_bars() {
  updating_bars = true;
  const LayoutRect& c = layout.client;
  hbar->setGeometry(0, c.bottom, c.width(), hbar->sizeHint().height());
  vbar->setGeometry(c.right, 0, vbar->sizeHint().width(), c.height());
  hbar->setRange(0, std::max(0, layout.page.width() - c.width()));
  hbar->setPageStep(c.width());
  hbar->setSingleStep(std::max(1, c.width() / 10));
  hbar->setValue(layout.hpos());
  vbar->setRange(0, std::max(0, layout.page.height() - c.height()));
  vbar->setPageStep(c.height());
  vbar->setSingleStep(std::max(1, c.height() / 10));
  vbar->setValue(layout.vpos());
  hbar->setVisible(layout.hbar);
  vbar->setVisible(layout.vbar);
  updating_bars = false;
}

// The bars hold absolute positions and scroll_by takes distances, so the layout's position is
// subtracted. The bar that did not move contributes 0.
void CNefoeditView::scroll_bar_moved() {
  if (updating_bars) return;
  scroll_by(hbar->value() - layout.hpos(), vbar->value() - layout.vpos());
}

void CNefoeditView::scroll_bar_action(QScrollBar* bar, int action) {
  // Called before the bar takes its new position: lines are a tenth of the
  // client, pages nine tenths, the thumb goes where it is dragged, and the
  // other actions (to the start or the end) are ignored.
  const int client = bar == vbar ? layout.client.height() : layout.client.width();
  // The value is still the old one here, although Qt has already moved the slider position.
  // Setting the position again from the old value overrides Qt's own step: with a client of 800, a
  // line moves 80 and a page 720.
  const int value = bar->value();
  switch (action) {
  case QAbstractSlider::SliderSingleStepAdd:
    bar->setSliderPosition(value + client / 10);
    break;
  case QAbstractSlider::SliderSingleStepSub:
    bar->setSliderPosition(value - client / 10);
    break;
  case QAbstractSlider::SliderPageStepAdd:
    bar->setSliderPosition(value + client * 9 / 10);
    break;
  case QAbstractSlider::SliderPageStepSub:
    bar->setSliderPosition(value - client * 9 / 10);
    break;
  case QAbstractSlider::SliderMove:
    break;
  default:
    bar->setSliderPosition(value);
    break;
  }
  setFocus();
}

// Positive distances move the view right and down, so the page's rectangle moves left and up.
// place_page then corrects the wanted position, and if that leaves the page where it was, nothing
// is drawn or changed.
void CNefoeditView::scroll_by(int dx, int dy) {
  if (layout.page.empty()) return;
  LayoutRect moved = layout.page;
  moved.left -= dx;
  moved.right -= dx;
  moved.top -= dy;
  moved.bottom -= dy;
  moved = place_page(moved, layout.client, static_cast<int>(doc->settings().align_h),
                     static_cast<int>(doc->settings().align_v));
  if (moved == layout.page) return;
  const int shift_x = moved.left - layout.page.left, shift_y = moved.top - layout.page.top;
  layout.page = moved;
  // Move what is on screen and paint only the uncovered strips.
  const LayoutRect& c = layout.client;
  scroll(shift_x, shift_y, QRect(c.left, c.top, c.width(), c.height()));
  // The bars follow the page, for scrolling that did not start from them. The flag stops their
  // signals from calling back into this method.
  updating_bars = true;
  hbar->setValue(layout.hpos());
  vbar->setValue(layout.vpos());
  updating_bars = false;
}

// The code may be a step such as In or Out, which is resolved against the page's size and its
// present width on screen. Without a page, a width of 0 and 300 dpi stand in. A result equal to
// the present zoom changes nothing and emits nothing.
void CNefoeditView::set_zoom(int code) {
  const int next = resolve_zoom(code, doc->page() ? doc->page()->get_width() : 0,
                                doc->page() ? doc->page()->get_dpi() : 300, layout.page.width());
  if (next == zoom) return;
  zoom = next;
  relayout();
  update();
  emit view_state_changed();
}

// The range test relies on Color being the first and Foreground the last of the mode values.
void CNefoeditView::set_display_mode(int next) {
  if (next == mode || next < Color || next > Foreground) return;
  mode = next;
  update();
  emit view_state_changed();
}

double CNefoeditView::screen_gamma() {
  return DisplayPreferences::program_wide().screen_gamma;
}

// Gives a null image when there is nothing to render or the mode's layer is absent. Both edges of
// a band are rounded from the page's origin, not its height: at a ratio of 1.5, a band ending at
// 101 and the next one starting there both round 151.5 to 152, so no gap or overlap appears.
QImage CNefoeditView::render_band(const LayoutRect& band) const {
  GP<NefoImage> page = doc->page();
  if (!page || !layout.laid_out || band.empty()) return {};
  // The page is rendered in device pixels, so that a high-density screen
  // shows it at its full sharpness; window pixels map to device pixels by
  // rounding, which keeps neighbouring bands edge to edge.
  const double ratio = devicePixelRatioF();
  auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
  const int W = device(layout.page.width()), H = device(layout.page.height());
  const int left = device(band.left - layout.page.left),
            right = device(band.right - layout.page.left);
  const int top = device(band.top - layout.page.top),
            bottom = device(band.bottom - layout.page.top);
  if (right <= left || bottom <= top) return {};
  // Page coordinates at screen scale, y upwards from the bottom row.
  const GRect rect(left, H - bottom, right - left, bottom - top);
  const GRect all(0, 0, W, H);
  const double gamma = screen_gamma();
  GP<GPixmap> pixmap;
  GP<GBitmap> bitmap;
  switch (mode) {
  case Color:
    // A page that yields no colour picture is shown from its bitmap instead.
    pixmap = page->get_pixmap(rect, all, gamma);
    if (!pixmap) bitmap = page->get_bitmap(rect, all, 4);
    break;
  case BlackAndWhite:
    bitmap = page->get_bitmap(rect, all, 4);
    break;
  case Background:
    pixmap = page->get_bg_pixmap(rect, all, gamma);
    break;
  case Foreground:
    pixmap = page->get_fg_pixmap(rect, all, gamma);
    break;
  }
  QImage image;
  if (pixmap) image = image_from_pixmap(*pixmap);
  if (bitmap) image = image_from_bitmap(*bitmap);
  image.setDevicePixelRatio(ratio);
  return image;
}

// Works in window pixels and limits the drawing to where the asked area, the client and the page
// overlap.
void CNefoeditView::paint_page(QPainter& painter, const LayoutRect& area) {
  const LayoutRect target = intersect(intersect(area, layout.client), layout.page);
  if (!doc->page() || !layout.laid_out || target.empty()) return;
  // Bands of at most kBandPixels device pixels.
  const double ratio = devicePixelRatioF();
  const long long device_width = std::max(1L, std::lround(target.width() * ratio));
  // A target 1000 pixels wide gives bands of 500 rows at ratio 1. At ratio 2 it is 2000 device
  // pixels wide, which leaves 250 device rows, or 125 window rows. The minimum of 1 keeps the loop
  // moving on very wide pages.
  const int band_height =
      std::max(1, static_cast<int>(static_cast<double>(kBandPixels / device_width) / ratio));
  for (int top = target.top; top < target.bottom; top += band_height) {
    const LayoutRect band{target.left, top, target.right,
                          std::min(target.bottom, top + band_height)};
    QImage pixels;
    try {
      pixels = render_band(band);
    } catch (const GException&) {
      return; // the rest stays unpainted until the next paint
    }
    // A band with no picture, for instance before anything has decoded, shows as blank white
    // paper.
    if (pixels.isNull())
      painter.fillRect(band.left, band.top, band.width(), band.height(), Qt::white);
    else
      painter.drawImage(band.left, band.top, pixels);
  }
}

// Paints the parts in widget coordinates, the page last. The four margin strips may overlap at the
// corners, which does no harm as they share one colour, and a strip of no size is skipped.
void CNefoeditView::paint_area(QPainter& painter, const QRect& r) {
  const LayoutRect& c = layout.client;
  const LayoutRect& p = layout.page;
  const QColor margin = colour_of(doc->settings().background);
  if (p.empty()) {
    painter.fillRect(QRect(c.left, c.top, c.width(), c.height()), margin);
  } else {
    auto fill = [&](int l, int t, int r, int b) {
      if (r > l && b > t) painter.fillRect(QRect(l, t, r - l, b - t), margin);
    };
    fill(c.left, c.top, std::min(p.left, c.right), c.bottom);
    fill(std::max(p.right, c.left), c.top, c.right, c.bottom);
    fill(c.left, c.top, c.right, std::min(p.top, c.bottom));
    fill(c.left, std::max(p.bottom, c.top), c.right, c.bottom);
    painter.setPen(QColor(192, 192, 192));
    // The outline lies just outside the page: for a page from 0 to 100 it runs along -1 and 100,
    // so the page's pixels do not cover it.
    painter.drawRect(p.left - 1, p.top - 1, p.width() + 1, p.height() + 1);
  }
  // The square where the two bars meet belongs to neither of them and has to be filled here.
  if (layout.hbar && layout.vbar)
    painter.fillRect(QRect(c.right, c.bottom, width() - c.right, height() - c.bottom),
                     palette().window());
  // QRect's right and bottom name the last pixel inside, while LayoutRect's lie one past it, hence
  // the added 1.
  paint_page(painter, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void CNefoeditView::paintEvent(QPaintEvent* event) {
  // Each part of the region is painted into an image first: the page, then
  // the hyperlinks drawn over the page's pixels.
  const double ratio = devicePixelRatioF();
  QPainter widget(this);
  for (const QRect& r : event->region()) {
    QImage image(static_cast<int>(std::lround(r.width() * ratio)),
                 static_cast<int>(std::lround(r.height() * ratio)), QImage::Format_RGB32);
    if (image.isNull()) continue;
    image.setDevicePixelRatio(ratio);
    {
      // The inner block ends this painter before the hyperlinks are drawn into the same image. The
      // translation lets the painting code use widget coordinates although the image starts at the
      // region's corner.
      QPainter painter(&image);
      painter.translate(-r.topLeft());
      painter.setClipRect(r);
      paint_area(painter, r);
    }
    links->paint(image, r);
    widget.drawImage(r.topLeft(), image);
  }
}

void CNefoeditView::resizeEvent(QResizeEvent*) {
  relayout();
}

// Keys handled here return without reaching the base class; the rest go on to it. Page Up and Page
// Down scroll nine tenths of the client, and only while the page extends beyond it on that side.
// An arrow key moves a twenty-fifth, which is 40 pixels in a client of 1000.
void CNefoeditView::keyPressEvent(QKeyEvent* event) {
  const LayoutRect& c = layout.client;
  const LayoutRect& p = layout.page;
  switch (event->key()) {
  case Qt::Key_PageUp:
    if (p.top < c.top) scroll_by(0, -c.height() * 9 / 10);
    return;
  case Qt::Key_PageDown:
    if (p.bottom > c.bottom) scroll_by(0, c.height() * 9 / 10);
    return;
  case Qt::Key_Left:
    scroll_by(-c.width() / 25, 0);
    return;
  case Qt::Key_Right:
    scroll_by(c.width() / 25, 0);
    return;
  case Qt::Key_Up:
    scroll_by(0, -c.height() / 25);
    return;
  case Qt::Key_Down:
    scroll_by(0, c.height() / 25);
    return;
  // Page keys of the view (only while it has the focus).
  case Qt::Key_Space:
  case Qt::Key_Return:
  case Qt::Key_Enter:
    page_key(nav::Command::Next);
    return;
  case Qt::Key_Backspace:
    page_key(nav::Command::Previous);
    return;
  case Qt::Key_Home:
    page_key(nav::Command::First);
    return;
  case Qt::Key_End:
    page_key(nav::Command::Last);
    return;
  case Qt::Key_Plus:
    set_zoom(zoom::In);
    return;
  case Qt::Key_Minus:
    set_zoom(zoom::Out);
    return;
  default:
    QWidget::keyPressEvent(event);
  }
}

bool CNefoeditView::pointer_operation_in_progress() const {
  return pan.active() || links->busy();
}

// The range test relies on Rectangle being the first and Pan the last tool. A drag begun with the
// old tool is dropped, so its release is not taken for one of the new tool's.
void CNefoeditView::set_pointer_tool(int next) {
  if (next < Rectangle || next > Pan || next == tool) return;
  tool = next;
  pan.reset();
  links->tool_changed();
  if (tool == Pan) show_pan_cursor();
  emit view_state_changed();
}

// The context menu opens only when no drag is under way and the left button is up. After that the
// hyperlink editor is asked first, unless the tool is Pan, and a press it does not use falls
// through. Panning is off during a slide show.
void CNefoeditView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && !(event->buttons() & Qt::LeftButton) &&
      !pointer_operation_in_progress()) {
    ViewContextMenu::popup(this, event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (tool != Pan && links->press(event)) {
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && tool == Pan && !slide_show_running()) {
    pan.press(qRound(event->position().x()), qRound(event->position().y()));
    show_pan_cursor();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CNefoeditView::mouseMoveEvent(QMouseEvent* event) {
  if (tool != Pan && links->move(event)) {
    event->accept();
    return;
  }
  // Tested apart from the tool, and told whether the left button is still down, since a release
  // may not have reached this widget.
  if (pan.active()) {
    const PanTool::Scroll s = pan.move(qRound(event->position().x()), qRound(event->position().y()),
                                       event->buttons() & Qt::LeftButton);
    if (s.dx || s.dy) scroll_by(s.dx, s.dy);
    show_pan_cursor();
  }
  QWidget::mouseMoveEvent(event);
}

void CNefoeditView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click closes a polygon being drawn; anywhere else it is a
  // press.
  if (tool == Polygon && links->double_click(event)) {
    event->accept();
    return;
  }
  // Qt sends the second press of a quick pair as a double click only, so without this call that
  // press would start no drag.
  mousePressEvent(event);
}

void CNefoeditView::mouseReleaseEvent(QMouseEvent* event) {
  if (tool != Pan && links->release(event)) {
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && pan.active()) {
    pan.release();
    show_pan_cursor();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

bool CNefoeditView::slide_show_running() {
  return CNefoeditApp::instance() && CNefoeditApp::instance()->state().slide_show_active;
}

void CNefoeditView::show_pan_cursor() {
  // The slide show hides the pointer and puts it back itself.
  if (tool != Pan || slide_show_running()) return;
  setCursor(pan.active() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

// A command that leads to the page already shown is dropped, because go_to_page would load it
// again and reset the view.
void CNefoeditView::page_key(nav::Command command) {
  const int current = doc->current_page(), count = doc->page_count();
  if (!nav::enabled(command, current, count)) return;
  const int next = nav::target(command, current, count);
  if (next != current) doc->go_to_page(next);
}

// The event is accepted in each case, so a parent widget does not scroll as well. Three turns of
// 50 with Ctrl held add up to 150: one zoom step, with 30 kept for the next turn.
void CNefoeditView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (event->modifiers() & Qt::ControlModifier) {
    // Each notch zooms one step; fine-grained wheels add up to notches.
    wheel_zoom_rest += event->angleDelta().y();
    for (; wheel_zoom_rest >= 120; wheel_zoom_rest -= 120) set_zoom(zoom::In);
    for (; wheel_zoom_rest <= -120; wheel_zoom_rest += 120) set_zoom(zoom::Out);
    return;
  }
  // Scrolling without Ctrl forgets a partial zoom step, so it cannot count towards a later zoom.
  wheel_zoom_rest = 0;
  const QPoint steps = event->angleDelta() / 120;
  // Turning the wheel up gives positive steps, and the minus sign makes that move the view towards
  // the top: one notch in a client 800 high scrolls by -80.
  scroll_by(-steps.x() * layout.client.width() / 10, -steps.y() * layout.client.height() / 10);
}
