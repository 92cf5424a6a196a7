/*
 * Lends a view to a full-screen window and takes it back. begin() saves the view's geometry,
 * cursor and mouse tracking, and end() restores them; in between, an event filter on the view
 * turns clicks and keys into requests and counts mouse moves. A non-null shown_view is what marks
 * a show as running, so both ways out clear it before the view is moved or destroyed. If the
 * document window dies first, abandon() cleans up in place of end().
 */
#include "SlideShow.h"

#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "SlideShowWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>

namespace {
// Program-wide, as the pointer itself is.
int moves_while_hidden = 0;
QPointer<QWidget> running_window;
} // namespace

SlideShow::SlideShow(QObject* parent) : QObject(parent) {}

SlideShow::~SlideShow() {
  // Without a home window there is no place to return the view to.
  if (!running()) return;
  if (home_window)
    end();
  else
    abandon();
}

CNefoeditView* SlideShow::view() const {
  return shown_view;
}

QWidget* SlideShow::window() const {
  return show_window;
}

int SlideShow::mouse_moves() {
  return moves_while_hidden;
}

QWidget* SlideShow::active_window() {
  return running_window;
}

void SlideShow::set_flag(bool on) {
  if (CNefoeditApp* app = CNefoeditApp::instance()) app->state().slide_show_active = on;
}

bool SlideShow::begin(CNefoeditView* view, const QList<QAction*>& shortcuts) {
  if (running() || !view) return false;
  if (view->shape_tool_selected()) {
    QApplication::beep();
    return false;
  }
  set_flag(true);
  shown_view = view;
  home_window = view->parentWidget();
  home_geometry = view->geometry();
  shown_page = view->document()->current_page();
  // Left empty when the view has no cursor of its own, since cursor() would then return an
  // inherited one. show_pointer() unsets the cursor in that case.
  saved_cursor.reset();
  if (view->testAttribute(Qt::WA_SetCursor)) saved_cursor = view->cursor();
  // Taken from the home window before the move, so the show opens on the screen where the document
  // is.
  QScreen* screen = (home_window ? home_window.data() : view)->screen();

  show_window = new SlideShowWindow;
  running_window = show_window;
  show_window->addActions(shortcuts);
  connect(show_window, &SlideShowWindow::close_requested, this, &SlideShow::end);
  if (home_window) connect(home_window, &QObject::destroyed, this, &SlideShow::abandon);
  connect(view->document(), &CNefoeditDoc::state_changed, this, &SlideShow::page_state_changed);
  // Without tracking, Qt reports moves only while a button is held, and the pointer could not be
  // brought back by moving alone.
  had_mouse_tracking = view->hasMouseTracking();
  view->setMouseTracking(true);
  view->installEventFilter(this);

  if (screen) show_window->setGeometry(screen->geometry());
  // The view's resize recomputes its layout for the whole screen.
  show_window->hold(view);
  // The document window lets go of it (after the move, so that it is never
  // a window of its own).
  if (auto* frame = qobject_cast<QMdiSubWindow*>(home_window.data())) frame->setWidget(nullptr);
  show_window->showFullScreen();
  show_window->raise();
  show_window->activateWindow();
  view->setFocus();
  hide_pointer();
  emit started();
  return true;
}

void SlideShow::end() {
  if (!running()) return;
  CNefoeditView* view = shown_view;
  // Has to come before shown_view is cleared, as it restores the cursor through that pointer.
  show_pointer();
  set_flag(false);
  view->removeEventFilter(this);
  view->setMouseTracking(had_mouse_tracking);
  // Without these disconnects, a second show of the same view would be connected twice.
  disconnect(view->document(), nullptr, this, nullptr);
  if (home_window) disconnect(home_window, nullptr, this, nullptr);
  // From here running() is false, so a nested call of end() returns at once.
  shown_view = nullptr;

  // Back into the document window, at the old place and size.
  auto* frame = qobject_cast<QMdiSubWindow*>(home_window.data());
  if (frame)
    frame->setWidget(view);
  else
    view->setParent(home_window);
  view->setGeometry(home_geometry);
  // Changing a widget's parent hides it, so it must be shown again.
  view->show();
  view->relayout();
  view->update();

  SlideShowWindow* window = show_window;
  show_window = nullptr;
  running_window = nullptr;
  window->hide();
  // Not deleted at once, because end() may be running inside a signal from this very window.
  window->deleteLater();

  if (home_window) {
    home_window->window()->activateWindow();
    if (frame && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
  }
  view->setFocus();
  emit ended();
}

void SlideShow::abandon() {
  // The document window went away during the show: its document is gone,
  // so the view goes with the show's window.
  if (!running()) return;
  set_flag(false);
  shown_view = nullptr;
  delete show_window;
  show_window = nullptr;
  running_window = nullptr;
  // Set directly, because the widgets whose cursors show_pointer() would restore are gone.
  pointer_shown = true;
  emit ended();
}

void SlideShow::hide_pointer() {
  moves_while_hidden = 0;
  if (!running()) return;
  pointer_shown = false;
  shown_view->setCursor(Qt::BlankCursor);
  if (show_window) show_window->setCursor(Qt::BlankCursor);
}

void SlideShow::show_pointer() {
  pointer_shown = true;
  if (shown_view) {
    if (saved_cursor)
      shown_view->setCursor(*saved_cursor);
    else
      shown_view->unsetCursor();
  }
  if (show_window) show_window->unsetCursor();
}

void SlideShow::page_state_changed() {
  if (!running()) return;
  const int page = shown_view->document()->current_page();
  // A state change that leaves the page alone must not hide the pointer.
  if (page == shown_page) return;
  shown_page = page;
  hide_pointer();
}

bool SlideShow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != shown_view.data()) return false;
  switch (event->type()) {
  case QEvent::MouseMove:
    // With a limit of 10 the eleventh move shows the pointer, and counting then stops until it is
    // hidden again. The view still receives the moves.
    if (!pointer_shown && ++moves_while_hidden > kMovesBeforePointer) show_pointer();
    return false;
  case QEvent::MouseButtonPress: // the second press of a double click comes as one too
    // Other buttons pass through to the view, while a left press is consumed here.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    emit next_page_requested();
    return true;
  case QEvent::KeyPress:
    // Handled keys are kept from the view; the rest go on to it.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
      end();
      return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit next_page_requested();
      return true;
    default:
      return false;
    }
  default:
    return false;
  }
}
